#include "engine/native/natives.h"

#include <map>
#include <mutex>

namespace eng::Natives {
namespace {
std::mutex g_m;
std::map<std::type_index, std::shared_ptr<void>>& Table() {
  static std::map<std::type_index, std::shared_ptr<void>> t;
  return t;
}
}  // namespace

void SetRaw(std::type_index type, std::shared_ptr<void> impl) {
  std::lock_guard lk(g_m);
  Table()[type] = std::move(impl);
}

std::shared_ptr<void> GetRaw(std::type_index type) {
  std::lock_guard lk(g_m);
  auto it = Table().find(type);
  return it == Table().end() ? nullptr : it->second;
}

void Clear() {
  std::lock_guard lk(g_m);
  Table().clear();
}

}  // namespace eng::Natives
