// The daily-question box in the app's scene: it opens by taps from the main
// menu, shows today's answers with the graphs and scores, the calendar of one
// question and the comparison with a friend; the screenshots are kept when
// SHEEP_KEEP_SCREENSHOTS names a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/signed_in_main_scene.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_questions_box_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/text/culture.h"
#include "protocol/daily_questions.h"
#include "ui/display_notification_manager.h"
#include "support/account_test_support.h"
#include "support/scripted_transport.h"

using namespace sheep;
namespace wire = protocol::daily_questions;

namespace {

constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";
constexpr const char* kBox = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/DailyQuestionsPanel/";

class DailyQuestionsSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  // The order matters: the clock is set before signing in, the answers go into the player data
  // that signing in has filled, and the notices are removed last.
  void SetUp() override {
    SignedInMainSceneTest::SetUp();
    clock->SetTimeZone("UTC");
    // Pins the device to the afternoon of 18 March 2026 in UTC, so the local date and the UTC date
    // agree and the newest answers below belong to today.
    clock->SetDeviceUtcMs(eng::DateTime(2026, 3, 18, 15, 0, 0, eng::DateTime::Kind::Utc).ToUnixMs());
    SignInAgainstScriptedServer();
    PlayerData& data = hub().GetPlayerData();
    // appUser is dereferenced without a check, so this has to come after the sign-in.
    data.appUser->top_vip_tier = 1;
    // Two months of answers.
    for (int day = 0; day < 60; ++day) {
      // Counts back from today: day 0 is 18 March and day 59 is 18 January.
      const eng::DateTime date = eng::DateTime(2026, 3, 18).AddDays(-day);
      // Each question misses every fourth day, shifted by its index, which leaves it 45 answers in
      // 60 days with gaps in between. Today, day 0, lacks questions 0 and 4. The answer index
      // wraps at 5, or at 12 for question 3: on day 7 that question gets 7 * 4 = 28, and 28 % 12 =
      // 4.
      for (int q = 0; q < 5; ++q)
        if ((day + q) % 4 != 0)
          data.dailyQuestionAnswers[q].emplace_back(std::nullopt, date, q, (day * (q + 1)) % (q == 3 ? 12 : 5));
    }
    // The percentages of each question add up to 100, as with 10 + 60 + 30 for question 0. Of the
    // two friends, Bea has answered everything and Cid has -1 throughout; the comparison test
    // expects a row for both, so a friend without answers must not be dropped.
    net->On("POST", std::string("*") + wire::kGlobalAnswersPath)
        .Reply(200, R"({"daily_question_answers_global":[
            {"question_index":0,"answer_index":0,"percentage":10},{"question_index":0,"answer_index":3,"percentage":60},
            {"question_index":0,"answer_index":4,"percentage":30},{"question_index":1,"answer_index":2,"percentage":100},
            {"question_index":2,"answer_index":3,"percentage":70},{"question_index":2,"answer_index":4,"percentage":30},
            {"question_index":3,"answer_index":8,"percentage":100},{"question_index":4,"answer_index":2,"percentage":100}],
          "daily_question_answers_of_friends":[{"user_id":"u2","profile_name":"Bea","photo_url":"",
            "public_profile_url":"bea","question_0_answer":4,"question_1_answer":1,"question_2_answer":3,
            "question_3_answer":7,"question_4_answer":0},
            {"user_id":"u3","profile_name":"Cid","photo_url":"","public_profile_url":"",
            "question_0_answer":-1,"question_1_answer":-1,"question_2_answer":-1,"question_3_answer":-1,
            "question_4_answer":-1}]})");
    net->On("*", "*").Reply(200, "{}");  // the rest of the start-up, so no new server notice covers the box
    ClearBanners();
  }
  // The notices the start-up showed before this server answered lie over the box's top buttons.
  void ClearBanners() {
    // Removes what hangs under the notification parent but spares the prototype, which lives among
    // the same children. The frame afterwards runs even when there is no parent.
    DisplayNotificationManager& banners = *hub().displaynotificationmanager;
    if (eng::Node* parent = banners.notificationparent.get())
      for (eng::Node* child : parent->Children())
        if (child != banners.notificationprototype.get()) eng::Destroy(*child);
    engine->Step();
  }
  DailyQuestionsBoxScript& box() { return *hub().dailyQuestionsBoxScript; }
  // Unlike a path below the holder, this one is given in full from the canvas, so callers put
  // kHolder or kBox in front.
  void Tap(const std::string& path) {
    ASSERT_TRUE(eng::InputScript().TapNode(path)) << path;
    engine->Step(3);
  }
  // The screen is captured only when the variable is set, so an ordinary run skips that work.
  void KeepScreenshot(const char* name) {
    if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
      eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / name);
  }
};

TEST_F(DailyQuestionsSceneTest, TheBoxItsCalendarAndTheComparisonOpenByTaps) {
  Tap(std::string(kHolder) + "MainPanel/DailyQuestionsButton");
  ASSERT_TRUE(hub().DailyQuestionsPanelTransform->activeInHierarchy());
  EXPECT_TRUE(box().dailyQuestionsMainViewPanel->activeInHierarchy());
  // The pool holds a bar for each day of the window, not for each answer: question 0 has 45
  // answers over 60 days, yet 30 bars are expected.
  EXPECT_EQ(box().graphBarPools["history_0"].size(), 30u) << "30 days a graph";
  // With answers in place the score must have replaced its placeholder; the exact number is left
  // open.
  EXPECT_NE(box().overallScoreNumberText->text(), DailyQuestionsBoxScript::kScorePlaceholder);
  engine->RunFor(0.5);
  KeepScreenshot("daily_questions_box.png");

  Tap(std::string(kBox) + "MainView/TodayTab/History0");
  ASSERT_TRUE(box().dailyQuestionsHistoryViewPanel->activeInHierarchy());
  // Six weeks of seven days, whatever the month. Five weeks would not do, since 31 days that begin
  // on the last weekday need 6 + 31 = 37 cells.
  EXPECT_EQ(box().calendarDayCells.size(), 42u);
  // Compared with the current culture's own name, so the check does not depend on the language of
  // the machine.
  EXPECT_EQ(box().day_of_the_Week_texts[0]->text(), eng::culture::Current().abbreviatedDayNames[0]);
  KeepScreenshot("daily_questions_calendar.png");
  // Notices lie over the top buttons of the box and would catch the tap meant for the close
  // button.
  ClearBanners();
  Tap(std::string(kBox) + "CloseButtonForHistoryView");
  EXPECT_TRUE(box().dailyQuestionsMainViewPanel->activeInHierarchy()) << "back to the main view";

  Tap(std::string(kBox) + "MainView/CompareTabButton");
  Tap(std::string(kBox) + "MainView/CompareTab/FriendsTab");
  ASSERT_TRUE(box().friendAnswersPanel->activeInHierarchy());
  ASSERT_EQ(box().friendAnswerRows.size(), 2u);
  EXPECT_FALSE(box().noCurrentFriendResultsText->activeSelf());
  KeepScreenshot("daily_questions_comparison.png");
}

}  // namespace
