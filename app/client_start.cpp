#include "app/client_start.h"

#include <memory>

#include "core/save_system.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/scene/world.h"

namespace sheep::app {
namespace {
std::string FirstLine(std::string text) {
  if (auto end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
  return text;
}
}  // namespace

std::optional<std::string> PrepareDataFolder(const std::filesystem::path& folder) {
  if (std::error_code ec = eng::files::PrepareWritableFolder(folder))
    return "data folder " + folder.string() + " cannot be used: " + ec.message();
  return std::nullopt;
}

size_t SweepInterruptedWrites() {
  const std::filesystem::path data = eng::files::PersistentData();
  size_t removed = 0;
  for (const auto& folder : {data, SaveSystem::GetSaveDirectory(), SaveSystem::GetBackupSaveDirectory(),
                             data / SaveTextTool::kToolText})
    removed += eng::files::RemoveStaleTemporaries(folder);
  if (removed > 0) eng::Log::Info("removed " + std::to_string(removed) + " temporary files of interrupted writes");
  return removed;
}

std::optional<std::string> LoadSceneReportingFailure(std::string_view name) {
  eng::World& world = eng::World::Current();
  auto it = world.scenes().find(name);
  if (it == world.scenes().end()) return "no scene named '" + std::string(name) + "'";
  // The world logs a builder's failure and goes on; the wrapper keeps it for
  // the caller and passes it on unchanged.
  auto failure = std::make_shared<std::optional<std::string>>();
  eng::World::RegisterScene(std::string(name), [build = it->second, failure](eng::SceneBuilder& b) {
    failure->reset();
    try {
      build(b);
    } catch (const std::exception& e) {
      *failure = FirstLine(e.what());
      throw;
    }
  });
  world.LoadSceneNow(name);
  return *failure;
}

}  // namespace sheep::app
