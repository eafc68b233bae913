#pragma once
// The app's main scene running on the manual clock in a data folder of its
// own, which the benchmarks of whole frames start from; the folder goes with it.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

struct MainSceneBenchFixture {
  // `name` keeps the folders of different programs apart; the scene runs
  // `settleSeconds` before the hub is looked up.
  MainSceneBenchFixture(const std::string& name, double settleSeconds) {
    folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    eng::EngineConfig config;
    config.dataFolder = folder;
    engine = std::make_unique<eng::Engine>(config);
    sheep::app::RegisterMainScene(sheep::app::ClientOptions{});
    engine->world().LoadSceneNow(sheep::app::kMainSceneName);
    engine->RunFor(settleSeconds);
    hub = engine->world().FindRoot("MainScript")->Get<sheep::MainScript>();
  }
  ~MainSceneBenchFixture() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  MainSceneBenchFixture(const MainSceneBenchFixture&) = delete;
  MainSceneBenchFixture& operator=(const MainSceneBenchFixture&) = delete;

  std::filesystem::path folder;
  std::unique_ptr<eng::Engine> engine;
  sheep::MainScript* hub = nullptr;
};
