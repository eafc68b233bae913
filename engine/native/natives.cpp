#include "engine/native/natives.h"

#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace eng {

void NativeKits::SetRaw(std::type_index type, std::shared_ptr<void> impl) {
  std::lock_guard lk(m_);
  table_[type] = std::move(impl);
}

std::shared_ptr<void> NativeKits::GetRaw(std::type_index type) const {
  std::lock_guard lk(m_);
  auto it = table_.find(type);
  return it == table_.end() ? nullptr : it->second;
}

void NativeKits::Clear() {
  std::map<std::type_index, std::shared_ptr<void>> dropped;
  std::lock_guard lk(m_);
  dropped.swap(table_);
}

}  // namespace eng

namespace eng::Natives {

void SetRaw(std::type_index type, std::shared_ptr<void> impl) {
  if (Engine* e = Engine::Current()) {
    e->natives().SetRaw(type, std::move(impl));
    return;
  }
  Log::Error("native stand-in not registered: no engine runs");
}

std::shared_ptr<void> GetRaw(std::type_index type) {
  Engine* e = Engine::Current();
  return e ? e->natives().GetRaw(type) : nullptr;
}

void Clear() {
  if (Engine* e = Engine::Current()) e->natives().Clear();
}

}  // namespace eng::Natives
