/*
 * Gives each test an engine on a manual clock and a data folder of its own, and can replace that
 * engine in mid-test to imitate an app restart. The folder outlives every engine of the test,
 * which is how saved data reaches the next one.
 */
#include "support/engine_fixture.h"

#include <atomic>
#include <memory>
#include <unistd.h>

#include "engine/native/device_info.h"
#include "engine/native/natives.h"

namespace testing_support {

// The process id separates test programs running at once, and the counter separates calls within
// one. Removing first clears what an earlier process with the same id may have left.
std::filesystem::path MakeTempFolder(const std::string& hint) {
  static std::atomic<int> seq{0};
  auto p = std::filesystem::temp_directory_path() /
           ("sheep-" + hint + "-" + std::to_string(::getpid()) + "-" + std::to_string(++seq));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

void UseScreenSize(int width, int height) {
  eng::DeviceInfo d;
  d.screenWidth = width;
  d.screenHeight = height;
  eng::Natives::Set<eng::DeviceInfoProvider>(std::make_shared<eng::ScriptedDeviceInfo>(d));
}

EngineTest::EngineTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dataFolder = MakeTempFolder(info ? info->name() : "test");
  Restart();
}

EngineTest::~EngineTest() {
  engine.reset();
  std::error_code ec;
  std::filesystem::remove_all(dataFolder, ec);
}

// The scenes and natives are copied before the reset, since they belong to the old engine, which
// is gone before the new one opens the folder. When config brings its own clock, the clock member
// is still replaced but does not drive the engine.
void EngineTest::Restart(eng::EngineConfig config) {
  // The same app on the same device: its scenes and native stand-ins carry
  // over to the new run.
  eng::World::SceneTable scenes;
  if (engine) {
    scenes = engine->world().scenes();
    if (!config.natives) config.natives = engine->config().natives;
  }
  engine.reset();
  clock = std::make_shared<eng::ManualClock>();
  if (!config.clock) config.clock = clock;
  config.dataFolder = dataFolder;
  engine = std::make_unique<eng::Engine>(std::move(config));
  for (auto& [name, build] : scenes) eng::World::RegisterScene(name, std::move(build));
}

}  // namespace testing_support
