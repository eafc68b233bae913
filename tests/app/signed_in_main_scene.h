#pragma once
// The app's own scene as a signed-in player who has played every tutorial
// sees it: the main menu shown, the sign-in panel gone.
#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "engine/scene/world.h"
#include "farm/farm_manager_script.h"
#include "support/engine_fixture.h"

namespace testing_support {

class SignedInMainSceneTest : public EngineTest {
 protected:
  void SetUp() override {
    sheep::app::RegisterMainScene(sheep::app::ClientOptions{});
    engine->world().LoadSceneNow(sheep::app::kMainSceneName);
    engine->Step();
    hub().GetPlayerData().skipAllTutorials = true;
    hub().SignInPanelTransform->SetActive(false);
    hub().farmManagerScript->OpenMainMenuPanel(true);
    engine->Step();
  }
  sheep::MainScript& hub() { return *engine->world().FindRoot("MainScript")->Get<sheep::MainScript>(); }
};

}  // namespace testing_support
