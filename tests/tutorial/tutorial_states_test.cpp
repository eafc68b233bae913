// The feature tutorials' states at the server: fetched at start unless all
// are finished; a report changes the saved states first, a repeat within
// 30 s is not sent, a failure lets the next report out at once, and the
// server's answer merges in with a finish winning.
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

// A signed-in guest with a tutorial manager, and a transport that answers from a script and keeps
// what was sent. The tests count those requests and compare the saved states before and after an
// answer.
class TutorialStatesTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("TutorialStates", [](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, {"https://web1.test"}, {kApp});
      MainScript& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
      AddManager(b.Object("Tutorial"), hub, &MainScript::tutorialManagerScript);
    });
    // Runs on the engine's clock, so a scripted delay passes as the test moves the engine forward
    // and not in waiting time.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    // Set before the scene loads, so requests made while it starts already go to the script.
    engine->SetTransport(net);
    engine->world().LoadSceneNow("TutorialStates");
    engine->Step();
    account().appserverurl = kApp;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user = testing_support::UserRecord("w-u1", "u1");
    data().appUser = AppUserObject{};
    // Starts with a record in which nothing is finished. Saved dereferences this optional, so it
    // has to hold a value.
    data().user_tutorial_finished_states = States({});
  }
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  TutorialManagerScript& tutorial() { return *engine->world().FindRoot("Tutorial")->Get<TutorialManagerScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  // Counts the reports sent since the test began, whichever host they went to, so the tests
  // compare running totals.
  int Sent() const {
    int n = 0;
    for (const auto& r : net->sent()) n += r.url.ends_with(wire::kSetFinishedStatePath) ? 1 : 0;
    return n;
  }
  // Needs a states record and a name that is one of its fields; both pointers are dereferenced
  // unchecked.
  bool Saved(const char* name) { return *data().user_tutorial_finished_states->FindBoolField(name); }
  static UserTutorialFinishedStatesResult States(std::initializer_list<const char*> finished) {
    UserTutorialFinishedStatesResult states;
    for (const char* name : finished) *states.FindBoolField(name) = true;
    return states;
  }
  // Sends a report and runs 0.5 s, long enough for an undelayed answer to be merged. Timings in
  // the tests have to count that half second for each call.
  void Report(const std::string& name, bool state) {
    tutorial().SetUserFinishedTutorialStateRequestToServer(name, state);
    engine->RunFor(0.5);
  }

  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(TutorialStatesTest, TheServersStatesMergeInAndARepeatWithinThirtySecondsIsNotSent) {
  net->On("POST", std::string("*") + wire::kSetFinishedStatePath)
      .Reply(200, R"({"user_tutorial_finished_states":{"build_road":true,"show_market":true}})");
  Report(kRoad, true);
  ASSERT_EQ(Sent(), 1);
  const auto form = net->LastSentTo(wire::kSetFinishedStatePath).form;
  EXPECT_EQ(FieldOf(form, wire::kFieldTutorialName), kRoad);
  EXPECT_EQ(FieldOf(form, wire::kFieldState), "true");
  EXPECT_TRUE(Saved(kRoad));
  EXPECT_TRUE(Saved("show_market")) << "the server's finishes come in";

  // Forgets the finish locally, so the check below shows that a held-back repeat still sets the
  // state here.
  data().user_tutorial_finished_states = States({});
  engine->RunFor(9.5);
  Report(kRoad, true);
  EXPECT_EQ(Sent(), 1) << "10 s later: not sent";
  EXPECT_TRUE(Saved(kRoad)) << "but set here";
  Report(kRoad, false);
  EXPECT_EQ(Sent(), 2) << "a false state is never held back";
  EXPECT_EQ(FieldOf(net->LastSentTo(wire::kSetFinishedStatePath).form, wire::kFieldState), "false");
  Report(kRoad, true);
  EXPECT_EQ(Sent(), 2) << "and does not reset the memory of the true one";
  // The reports before this began at 0, 10, 10.5 and 11 s, so the next one goes out at 31.5 s. If
  // the held-back repeats at 10 or 11 s had restarted the 30 s, it would still be held back; the
  // time runs from the one that was sent.
  engine->RunFor(20);
  Report(kRoad, true);
  EXPECT_EQ(Sent(), 3) << "31 s after the first";
}

TEST_F(TutorialStatesTest, AFailedReportLetsTheNextOneOutAtOnceAndAnUnknownNameIsStillSent) {
  const std::string path = std::string("*") + wire::kSetFinishedStatePath;
  const long failures[] = {400, 500};
  for (long status : failures) {
    // Queues one failure and then one success per status, matching the two reports each round
    // below sends. The open-ended answer after the loop serves the unknown name at the end.
    net->On("POST", path).Reply(status, R"({"errors":{"code":"some_code","message":"no"}})").Times(1);
    net->On("POST", path).Reply(200, R"({"user_tutorial_finished_states":{}})").Times(1);
  }
  net->On("POST", path).Reply(200, R"({"user_tutorial_finished_states":{}})");
  int sent = 0;
  for (long status : failures) {
    // The round before ended with a successful report of the same name. Without this reset the 30
    // s rule would hold back this round's first report.
    tutorial().lastSentFinishedTutorialName.reset();
    data().user_tutorial_finished_states = States({});
    Report(kRoad, true);
    ASSERT_EQ(Sent(), sent + 1) << status;
    EXPECT_TRUE(Saved(kRoad)) << status << ": a failure leaves the local change";
    engine->RunFor(0.5);
    // Same name and state as the failed report, well inside 30 s. It goes out because a failure
    // does not count as sent.
    Report(kRoad, true);
    EXPECT_EQ(Sent(), sent + 2) << status << ": 1 s after a failure";
    sent = Sent();
  }

  data().user_tutorial_finished_states = States({});
  // Captures from here on, so the name found in the log comes from this call and not from the
  // rounds above.
  eng::LogCapture log;
  tutorial().SetUserFinishedTutorialStateRequestToServer("no_such_tutorial", true);
  EXPECT_NE(log.All().find("no_such_tutorial"), std::string::npos);
  // An unknown name has no field to set, so the saved states stay as they were, yet the request
  // goes out.
  EXPECT_EQ(*data().user_tutorial_finished_states, States({}));
  engine->RunFor(0.5);
  EXPECT_EQ(Sent(), sent + 1) << "the server decides";
}

TEST_F(TutorialStatesTest, AnOlderAnswerCannotUndoALaterFinish) {
  // The first report's answer arrives after the second was set here.
  net->On("POST", std::string("*") + wire::kSetFinishedStatePath)
      .Reply(200, R"({"user_tutorial_finished_states":{"build_road":true}})")
      .After(2)
      .Times(1);
  net->On("POST", std::string("*") + wire::kSetFinishedStatePath)
      .Reply(200, R"({"user_tutorial_finished_states":{"build_road":true,"show_market":true}})");
  tutorial().SetUserFinishedTutorialStateRequestToServer(kRoad, true);
  // The first answer is due at 2 s, so it is still on its way when the second report is made at
  // 0.5 s.
  engine->RunFor(0.5);
  tutorial().SetUserFinishedTutorialStateRequestToServer("show_market", true);
  // Runs to 3.5 s, past the late answer. Had that answer replaced the states instead of merging,
  // show_market would be lost at 2 s.
  engine->RunFor(3);
  EXPECT_TRUE(Saved(kRoad));
  EXPECT_TRUE(Saved("show_market")) << "the late answer without it leaves it finished";
}

TEST_F(TutorialStatesTest, AtStartTheStatesAreFetchedUnlessAllAreFinished) {
  net->On("POST", std::string("*") + wire::kFinishedStatesPath)
      .Reply(200, R"({"user_tutorial_finished_states":{"build_road":true}})");
  auto fetches = [&] {
    int n = 0;
    for (const auto& r : net->sent()) n += r.url.ends_with(wire::kFinishedStatesPath) ? 1 : 0;
    return n;
  };
  // The counts below are measured from here, so requests made during the set-up do not matter.
  const int before = fetches();
  UserTutorialFinishedStatesResult all;
  // Sets every state through the field list instead of by name, so a state added later is covered
  // without changing the test.
  eng::json::ForEachField<UserTutorialFinishedStatesResult>([&](const auto& f) { all.*(f.member) = true; });
  data().user_tutorial_finished_states = all;
  tutorial().CheckTutorialStatesAtStart();
  engine->RunFor(0.5);
  EXPECT_EQ(fetches(), before);
  EXPECT_TRUE(tutorial().recheckRoutine.Running()) << "the check ran at once";

  // show_market is finished here but missing from the answer. After a report it would survive the
  // merge; after this fetch it is gone.
  data().user_tutorial_finished_states = States({"show_market"});
  tutorial().CheckTutorialStatesAtStart();
  engine->RunFor(0.5);
  EXPECT_EQ(fetches(), before + 1);
  EXPECT_EQ(*data().user_tutorial_finished_states, States({kRoad})) << "a fetch replaces the states whole";
}

}  // namespace
