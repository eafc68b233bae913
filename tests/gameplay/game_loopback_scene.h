#pragma once
// The account, the game client and the game-play manager against the local
// server over loopback, for the game's session and continue calls.
#include <string>

#include "core/add_manager.h"
#include "core/currency_functions_script.h"
#include "core/game_client_basic_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "gameplay/game_play_manager_script.h"
#include "server/all_routes.h"
#include "support/account_test_support.h"
#include "support/loopback_scene.h"

namespace testing_support {

struct GameLoopbackOptions {
  LoopbackGuest guest;
  // The currency functions too, for calls that pay.
  bool currencies = false;
};

class GameLoopbackTest : public LoopbackSceneTest {
 protected:
  // Every route on one website and one app server, and the scene under `name`.
  void LoadGameScene(const std::string& name, const GameLoopbackOptions& options) {
    sheep::server::RegisterAllRoutes(server.server());
    LoadLoopbackScene(name, options.guest, [this, currencies = options.currencies](eng::SceneBuilder& b) {
      BuildManualAccountScene(b, {server->WebsiteBase(0)}, {server->AppBase(0)});
      sheep::MainScript& hub = *b.world().FindRoot("Hub")->Get<sheep::MainScript>();
      sheep::AddManager(b.Object("GameClient"), hub, &sheep::MainScript::gameClientBasicScript);
      if (currencies)
        sheep::AddManager(b.Object("Currencies"), hub, *hub.userBaseScript,
                          &sheep::UserBaseFunctionsScript::currencyFunctionsScript);
      sheep::AddManager(b.Object("Game"), hub, &sheep::MainScript::gamePlayManagerScript);
    });
  }

  sheep::GameClientBasicScript& client() {
    return *engine->world().FindRoot("GameClient")->Get<sheep::GameClientBasicScript>();
  }
  sheep::GamePlayManagerScript& game() {
    return *engine->world().FindRoot("Game")->Get<sheep::GamePlayManagerScript>();
  }
};

}  // namespace testing_support
