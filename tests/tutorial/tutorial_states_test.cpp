// The report of a finished feature tutorial: the saved states change first,
// a repeat within 30 s is not sent, a failure lets the next report out at
// once, and the server's answer replaces the states.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "protocol/tutorials.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "tutorial/tutorial_manager_script.h"

using namespace sheep;
using testing_support::FieldOf;
namespace wire = protocol::tutorials;

namespace {

constexpr const char* kApp = "https://app1.test";
constexpr const char* kRoad = "build_road";

class TutorialStatesTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("TutorialStates", [](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, {"https://web1.test"}, {kApp});
      MainScript& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
      AddManager(b.Object("Tutorial"), hub, &MainScript::tutorialManagerScript);
    });
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("TutorialStates");
    engine->Step();
    account().appserverurl = kApp;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user = testing_support::UserRecord("w-u1", "u1");
    data().appUser = AppUserObject{};
    data().user_tutorial_finished_states = eng::json::Json{{kRoad, false}, {"show_market", true}};
  }
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  TutorialManagerScript& tutorial() { return *engine->world().FindRoot("Tutorial")->Get<TutorialManagerScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  int Sent() const {
    int n = 0;
    for (const auto& r : net->sent()) n += r.url.ends_with(wire::kSetFinishedStatePath) ? 1 : 0;
    return n;
  }
  bool Saved(const char* name) { return data().user_tutorial_finished_states->value(name, false); }
  void Report(const std::string& name, bool state) {
    tutorial().SetUserFinishedTutorialStateRequestToServer(name, state);
    engine->RunFor(0.5);
  }

  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(TutorialStatesTest, TheServersStatesReplaceTheSavedOnesAndARepeatWithinThirtySecondsIsNotSent) {
  net->On("POST", std::string("*") + wire::kSetFinishedStatePath)
      .Reply(200, R"({"user_tutorial_finished_states":{"build_road":true,"show_market":false}})");
  Report(kRoad, true);
  ASSERT_EQ(Sent(), 1);
  const auto form = net->LastSentTo(wire::kSetFinishedStatePath).form;
  EXPECT_EQ(FieldOf(form, wire::kFieldTutorialName), kRoad);
  EXPECT_EQ(FieldOf(form, wire::kFieldState), "true");
  EXPECT_TRUE(Saved(kRoad));
  EXPECT_FALSE(Saved("show_market")) << "the server's record wins whole";

  data().user_tutorial_finished_states = eng::json::Json{{kRoad, false}};
  engine->RunFor(9.5);
  Report(kRoad, true);
  EXPECT_EQ(Sent(), 1) << "10 s later: not sent";
  EXPECT_TRUE(Saved(kRoad)) << "but set here";
  Report(kRoad, false);
  EXPECT_EQ(Sent(), 2) << "a false state is never held back";
  EXPECT_EQ(FieldOf(net->LastSentTo(wire::kSetFinishedStatePath).form, wire::kFieldState), "false");
  Report(kRoad, true);
  EXPECT_EQ(Sent(), 2) << "and does not reset the memory of the true one";
  engine->RunFor(20);
  Report(kRoad, true);
  EXPECT_EQ(Sent(), 3) << "31 s after the first";
}

TEST_F(TutorialStatesTest, AFailedReportLetsTheNextOneOutAtOnceAndAnUnknownNameIsStillSent) {
  net->On("POST", std::string("*") + wire::kSetFinishedStatePath)
      .Reply(400, R"({"errors":{"code":"unknown_tutorial","message":"no"}})")
      .Times(1);
  net->On("POST", std::string("*") + wire::kSetFinishedStatePath).Reply(200, R"({"user_tutorial_finished_states":{}})");
  Report(kRoad, true);
  ASSERT_EQ(Sent(), 1);
  EXPECT_TRUE(Saved(kRoad)) << "a refusal leaves the local change";
  Report(kRoad, true);
  EXPECT_EQ(Sent(), 2) << "1 s after a failure";

  data().user_tutorial_finished_states = eng::json::Json{{kRoad, false}};
  eng::LogCapture log;
  tutorial().SetUserFinishedTutorialStateRequestToServer("no_such_tutorial", true);
  EXPECT_NE(log.All().find("no_such_tutorial"), std::string::npos);
  EXPECT_EQ(*data().user_tutorial_finished_states, (eng::json::Json{{kRoad, false}}));
  engine->RunFor(0.5);
  EXPECT_EQ(Sent(), 3) << "the server decides";
}

}  // namespace
