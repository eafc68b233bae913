#pragma once
// The app's own scene as a signed-in player who has played every tutorial
// sees it: the main menu shown, the sign-in panel gone.
#include <cstdlib>
#include <filesystem>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/game_client_basic_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/platform/assets.h"
#include "engine/scene/world.h"
#include "farm/farm_manager_script.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"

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
    // ... and who answered the consent step's age question before.
    hub().GetPlayerData().under_age_18_state_from_consent_screen = -1;
    hub().SignInPanelTransform->SetActive(false);
    hub().farmManagerScript->OpenMainMenuPanel(true);
    engine->Step();
  }
  // A guest signed in against a scripted app server at app1.test, with empty
  // account records; with a game client, its credentials in use as well.
  void SignInAgainstScriptedServer(bool withGameClient = false) {
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    sheep::PlayerData& data = hub().GetPlayerData();
    sheep::UserBaseFunctionsScript& account = *hub().userBaseScript;
    account.appserverurl = "https://app1.test";
    SignInGuestWithFreshToken(data, account);
    data.user = UserRecord("w-u1", "u1");
    data.appUser = sheep::AppUserObject{};
    if (!withGameClient) return;
    sheep::UserGameClientBasic credentials{"u1", "gc_1", "secret-of-the-game-client-0123456789", 10, 5};
    data.savedUserGameClientBasicList = {credentials};
    hub().gameClientBasicScript->userGameClientBasicInUse = credentials;
  }
  std::shared_ptr<eng::ScriptedTransport> net;
  // Empty when the source folder is not known (a run outside ctest).
  std::filesystem::path projectAssets;
  sheep::MainScript& hub() { return *engine->world().FindRoot("MainScript")->Get<sheep::MainScript>(); }
};

}  // namespace testing_support
