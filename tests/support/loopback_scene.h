#pragma once
// A game scene against the local server stand-in over loopback: the system
// clock, the real transport, and a guest the server knows, restored on the
// client as signed in before. The test registers the routes it wants first.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/main_script.h"
#include "engine/native/natives.h"
#include "engine/net/curl_transport.h"
#include "engine/runtime/clock.h"
#include "engine/scene/world.h"
#include "server/road_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"

namespace testing_support {

// The guest on both sides: the server's refresh token and user, the client's saved uid.
struct LoopbackGuest {
  std::string refreshToken;
  std::string uid;
  std::string userId;
};

class LoopbackSceneTest : public EngineTest {
 protected:
  // Adds the guest to the server, restarts the engine for loopback, then loads
  // the scene `build` makes under `name` and restores the guest in it. The
  // first frame is the caller's, after any seeding of the server.
  void LoadLoopbackScene(const std::string& name, const LoopbackGuest& guest,
                         std::function<void(eng::SceneBuilder&)> build) {
    sheep::server::AddGuest(server->state(), guest.refreshToken, guest.userId);
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    engine->SetTransport(std::make_shared<eng::CurlTransport>());
    eng::Natives::Clear();
    eng::World::RegisterScene(name, std::move(build));
    engine->world().LoadSceneNow(name);
    RestoreSignedInGuest(hub().GetPlayerData(), guest.refreshToken, guest.uid, guest.userId);
  }
  void TearDown() override { eng::Natives::Clear(); }

  sheep::MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<sheep::MainScript>(); }

  LocalServerFixture server;
};

}  // namespace testing_support
