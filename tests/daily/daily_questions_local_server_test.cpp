// The daily-question box against the local server: a save and its counter,
// the reload when the counters differ, the comparison with a friend, and the
// privacy post with both flags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_questions_box_script.h"
#include "engine/net/curl_transport.h"
#include "engine/scene/world.h"
#include "protocol/daily_questions.h"
#include "server/all_routes.h"
#include "server/daily_question_routes.h"
#include "server/daily_settings_routes.h"
#include "server/road_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"

using namespace sheep;
namespace wire = protocol::daily_questions;

namespace {

// The one account id the tests share: the guest is added to the server's state under it, and the
// friend list and the privacy settings are addressed by it.
const std::string kUser = "u7";

// Each test begins with a guest already signed in. SetUp starts the routes, builds the scene and
// waits for the user check, so a test body can read data().appUser without testing it first.
class DailyQuestionsLocalServerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    // The routes and the guest must exist before the user check near the end of SetUp makes its
    // calls.
    server::RegisterAllRoutes(server.server());
    ASSERT_TRUE(server::AddGuest(server->state(), "refresh-secret-7", kUser));
    // Answers come over real sockets, so the engine runs on the system clock and the limits given
    // to RunUntil are real seconds.
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    engine->SetTransport(std::make_shared<eng::CurlTransport>());
    std::vector<std::string> websites{server->WebsiteBase(0)}, apps{server->AppBase(0)};
    // The base addresses are captured by value, so the registered builder does not depend on
    // SetUp's locals staying alive.
    eng::World::RegisterScene("DailyQuestionsLocalServerTest", [websites, apps](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, websites, apps);
      auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
      // The box is added after the account scene because it attaches to the Hub object that scene
      // creates.
      AddManager(b.Object("DailyBox"), hub, &MainScript::dailyQuestionsBoxScript);
    });
    engine->world().LoadSceneNow("DailyQuestionsLocalServerTest");
    engine->Step();
    // The flag and the token stand for a device that signed in as a guest earlier. The token must
    // equal the one given to AddGuest, and both must be in place before the check starts.
    data().was_signed_in_as_guest = true;
    data().guestRefreshToken = "refresh-secret-7";
    eng::RoutineHandle check = account().StartRoutine(account().StartUserCheck(true), "check");
    // The end of the routine alone would not show success, so both records must also be present.
    // The tests dereference appUser.
    ASSERT_TRUE(engine->RunUntil([&] { return !check.Running() && data().user && data().appUser; }, 30));
  }
  // The hub is looked up again on each call, so no reference is held across the scene load.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *hub().userBaseScript; }
  PlayerData& data() { return hub().GetPlayerData(); }
  DailyQuestionsBoxScript& box() { return *hub().dailyQuestionsBoxScript; }

  LocalServerFixture server;
};

TEST_F(DailyQuestionsLocalServerTest, ASaveCountsAndAMismatchReloadsEveryAnswer) {
  box().RedrawTodayAnswers();
  // Question 0 gets answer 3, the pair looked for again after the reload.
  box().AnswerDailyQuestionCall(0, 3, false);
  ASSERT_TRUE(engine->RunUntil([&] { return data().daily_question_answers_save_counter == 1; }, 20));
  EXPECT_EQ(data().appUser->pellowvarne_user.daily_question_answers_save_counter, 0) << "the record is one behind";

  // A data reset on this device: the next check finds the counters apart and reloads.
  data().dailyQuestionAnswers.clear();
  // With the local counter at 0 and the record raised to 1 by hand, the two differ, which is what
  // sets off the reload. Equal counters would leave the cleared answers empty.
  data().daily_question_answers_save_counter = 0;
  data().appUser->pellowvarne_user.daily_question_answers_save_counter = 1;
  box().CheckIfSavedAnswersSameAsServer();
  ASSERT_TRUE(engine->RunUntil([&] { return data().daily_question_answers_save_counter == 1; }, 20));
  // One entry, not two: the reload brings back the single saved answer without doubling it.
  ASSERT_EQ(data().dailyQuestionAnswers[0].size(), 1u);
  EXPECT_EQ(data().dailyQuestionAnswers[0][0].answer_index, 3);
  EXPECT_EQ(data().dailyQuestionAnswers[0][0].local_datetime.Date(), box().questionDate.Date());
}

TEST_F(DailyQuestionsLocalServerTest, TheComparisonShowsAFriendsAnswersAndPrivacyPostsBothFlags) {
  const std::string friendToken = server.AddSignedInGuest("refresh-u8", "u8");
  // The first ten characters of an ISO 8601 time are its date, as in 2024-05-01, the form the
  // answer route is given here.
  const std::string today = box().questionDate.ToIso8601().substr(0, 10);
  // Posted with the friend's own token, so the answer is stored for u8 and not for the user signed
  // in on this device.
  RouteAnswer saved = server.PostAppAsGuest(
      wire::kAnswerPath, {{wire::kFieldQuestionIndex, "4"}, {wire::kFieldAnswerIndex, "2"}, {wire::kFieldAnswerDate, today}},
      friendToken, protocol::kClientAppId);
  ASSERT_EQ(saved.status, 200);
  // The friendship is set before the fetch below, since the comparison can list u8 only once the
  // server links the two.
  ASSERT_TRUE(server::SetDailyQuestionFriends(server->state(), kUser,
                                              {{"u8", "Bea", server->WebsiteBase(0) + "/pictures/bea.png", "bea"}}));
  // The set-up's own fetch goes first; one made while it waits would be dropped as a duplicate.
  ASSERT_TRUE(engine->RunUntil([&] { return box().currentGlobalAnswers.has_value(); }, 20));
  engine->Step();
  // Moves the recorded time of the last fetch below zero, so the one that has just ended does not
  // count as recent when the next is asked for.
  box().lastGlobalAnswersFetchTime = -60;
  box().FetchGlobalAnswersFromServer();
  // A value is already there from the first fetch, so the wait is for a non-empty friend list. On
  // a timeout the message prints the answers held at that moment.
  ASSERT_TRUE(engine->RunUntil(
      [&] { return box().currentGlobalAnswers && !box().currentGlobalAnswers->daily_question_answers_of_friends.empty(); },
      20))
      << (box().currentGlobalAnswers ? eng::json::Dump(eng::json::Write(*box().currentGlobalAnswers)) : "none");
  const FriendDailyAnswerObject& bea = box().currentGlobalAnswers->daily_question_answers_of_friends[0];
  EXPECT_EQ(bea.profile_name, "Bea");
  EXPECT_EQ(bea.question_4_answer, 2);
  // Question 0 was not answered by the friend, and -1 marks that; 0 would be a real answer index.
  EXPECT_EQ(bea.question_0_answer, -1);
  EXPECT_TRUE(data().global_daily_answers_result) << "kept for the next run";

  box().SetKeepAnswersOutOfGlobalData(true);
  box().SetHideAnswersFromFriends(true);
  // Waits on the server's own state, not on the box, and needs both flags together. A second post
  // that cleared the first flag would make this time out.
  ASSERT_TRUE(engine->RunUntil(
      [&] {
        // There may be no stored settings until a post arrives, so the result is tested before its
        // flags are read.
        auto s = server::FindDailyQuestionSettings(server->state(), kUser);
        return s && s->keep_answers_out_of_global_daily_questions_data && s->hide_daily_question_answers_from_friends;
      },
      20));
}

}  // namespace
