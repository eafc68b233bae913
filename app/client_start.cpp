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
  // The world logs a builder's failure and goes on. While the caller waits
  // for it, the wrapper keeps the failure instead, so the caller's line is
  // the only one that says it; later loads fail as they would have.
  struct Report {
    bool reporting = false;
    std::optional<std::string> failure;
  };
  auto report = std::make_shared<Report>();
  eng::World::RegisterScene(std::string(name), [build = it->second, report](eng::SceneBuilder& b) {
    report->failure.reset();
    try {
      build(b);
    } catch (const std::exception& e) {
      report->failure = FirstLine(e.what());
      if (!report->reporting) throw;
    }
  });
  report->reporting = true;
  world.LoadSceneNow(name);
  report->reporting = false;
  return report->failure;
}

}  // namespace sheep::app
