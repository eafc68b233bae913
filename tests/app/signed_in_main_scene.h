#pragma once
// The app's own scene as a signed-in player who has played every tutorial
// sees it: the main menu shown, the sign-in panel gone.
#include <cstdlib>
#include <filesystem>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "engine/platform/assets.h"
#include "engine/scene/world.h"
#include "farm/farm_manager_script.h"
#include "support/engine_fixture.h"

namespace testing_support {

class SignedInMainSceneTest : public EngineTest {
 protected:
  void SetUp() override {
    sheep::app::RegisterMainScene(sheep::app::ClientOptions{});
    // The project's pictures, wherever ctest runs from: it names the source folder.
    if (const char* source = std::getenv("SHEEP_SOURCE_DIR"); source && *source) {
      projectAssets = std::filesystem::path(source) / "assets";
      eng::assets::SetFolder(projectAssets);
    }
    engine->world().LoadSceneNow(sheep::app::kMainSceneName);
    engine->Step();
    hub().GetPlayerData().skipAllTutorials = true;
    hub().SignInPanelTransform->SetActive(false);
    hub().farmManagerScript->OpenMainMenuPanel(true);
    engine->Step();
  }
  // Empty when the source folder is not known (a run outside ctest).
  std::filesystem::path projectAssets;
  sheep::MainScript& hub() { return *engine->world().FindRoot("MainScript")->Get<sheep::MainScript>(); }
};

}  // namespace testing_support
