// The other-settings dialog and the daily question's privacy dialog it leads
// to, against the local server.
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
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "server/all_routes.h"
#include "server/daily_settings_routes.h"
#include "server/road_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "ui/easy_find_in_parent.h"
#include "ui/other_app_settings_script.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/translations_suggestion_manager.h"

using namespace sheep;
using testing_support::CheckboxRow;
using testing_support::ButtonWithText;
using testing_support::TextsUnder;

namespace {

// The id the guest is registered under on the server, and the one its saved settings are looked up
// by.
const std::string kUser = "u5";
using Box = DailyQuestionsBoxScript;

// Fixture that signs a guest in against the local server and builds a scene whose hub has the
// settings, daily-question and suggestion managers. A test starts with the user and app-user
// records loaded and with no dialog open, so dialogs can be counted from zero.
class OtherAppSettingsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    server::RegisterAllRoutes(server.server());
    ASSERT_TRUE(server::AddGuest(server->state(), "refresh-secret-5", kUser));
    // Replies from the local server arrive in real time, so the engine runs on the system clock.
    // The transport is set afterwards because Restart makes a new engine.
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    engine->SetTransport(std::make_shared<eng::CurlTransport>());
    std::vector<std::string> websites{server->WebsiteBase(0)}, apps{server->AppBase(0)};
    // The address lists are captured by value, since the scene builder is kept by the registration
    // and runs after this statement.
    eng::World::RegisterScene("OtherAppSettingsTest", [websites, apps](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, websites, apps);
      // The account scene must be built first: it creates the Hub that is looked up here and that
      // the three managers are attached to.
      auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
      AddManager(b.Object("OtherSettings"), hub, &MainScript::otherAppSettingsScript);
      AddManager(b.Object("DailyBox"), hub, &MainScript::dailyQuestionsBoxScript);
      AddManager(b.Object("Suggestions"), hub, &MainScript::translationsSuggestionManager);
    });
    engine->world().LoadSceneNow("OtherAppSettingsTest");
    engine->Step();
    // Both values have to be in place before the check starts. The token must match the one
    // registered on the server above, or the guest is not recognised.
    data().was_signed_in_as_guest = true;
    data().guestRefreshToken = "refresh-secret-5";
    eng::RoutineHandle check = account().StartRoutine(account().StartUserCheck(true), "check");
    // The end of the routine is not enough, as it may also end without a sign-in. The tests need
    // both records, and productUser dereferences appUser.
    ASSERT_TRUE(engine->RunUntil([&] { return !check.Running() && data().user && data().appUser; }, 30));
    // Closes whatever the sign-in left open. Entries can be empty handles, hence the check before
    // the dereference.
    for (auto& d : dialogs().allCreatedCurrentWarnings)
      if (d.get()) eng::Destroy(*d);
    engine->Step();
  }

  // Looked up on each call and not checked for null, so the scene has to be loaded first.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *hub().userBaseScript; }
  TolvernWarningManager& dialogs() { return *hub().tolvernWarningManager; }
  PlayerData& data() { return hub().GetPlayerData(); }
  // Valid only while data().appUser is set.
  AppUserObject_user& productUser() { return data().appUser->pellowvarne_user; }
  // The texts of a dialog's rows, one a line (the frame's close button left out).
  static std::string RowTexts(eng::Node* dialog) {
    std::string all;
    // A null dialog, a node without the frame component and a frame without a content part all
    // give an empty string. A comparison then fails with a readable message instead of a crash.
    auto* frame = dialog ? dialog->Get<EasyFindInParent>() : nullptr;
    eng::Node* content = frame ? frame->Part(TolvernWarningManager::kContentPart) : nullptr;
    if (!content) return all;
    for (eng::Node* row : content->Children())
      if (row->name != "HeaderStrip" && row->name != "Ornament" && row->name != "CloseButton") all += TextsUnder(row);
    return all;
  }
  size_t OpenDialogs() { return dialogs().allCreatedCurrentWarnings.size(); }
  // The newest dialog is at the back of the list; null when none is open.
  eng::Node* LastDialog() {
    auto& open = dialogs().allCreatedCurrentWarnings;
    return open.empty() ? nullptr : open.back().get();
  }
  void Tap(eng::Node* dialog, const std::string& label) {
    eng::ui::Button* button = ButtonWithText(dialog, label);
    // In a helper, ASSERT leaves the helper and not the test, so the calling test goes on after a
    // missing button.
    ASSERT_NE(button, nullptr) << label << " in\n" << TextsUnder(dialog);
    // Runs the button's handlers directly, without pointer input. The step after it lets dialogs
    // close and open before the caller counts them.
    button->onClick();
    engine->Step();
  }
  // Clicks the box; returns whether the mark shows afterwards.
  bool Toggle(eng::Node* dialog, const std::string& sentence) {
    EasyFindInParent* row = CheckboxRow(dialog, sentence);
    // ASSERT cannot be used in a function that returns a value, so a missing row is reported here
    // and left by the return below.
    EXPECT_NE(row, nullptr) << sentence << " in\n" << TextsUnder(dialog);
    if (!row) return false;
    // Part 1 of a row carries the button and part 2 is the mark, whose active state means ticked.
    row->Part(1)->Get<eng::ui::Button>()->onClick();
    engine->Step();
    return row->Part(2)->activeSelf();
  }
  // A missing row also gives false, so a false result alone does not prove that the row exists.
  bool Ticked(eng::Node* dialog, const std::string& sentence) {
    EasyFindInParent* row = CheckboxRow(dialog, sentence);
    return row && row->Part(2)->activeSelf();
  }

  LocalServerFixture server;
};

TEST_F(OtherAppSettingsTest, FiveRowsAndTheSwitchChangesAtOnceWithoutClosing) {
  hub().otherAppSettingsScript->OpenOtherAppSettingsMain();
  engine->Step();
  eng::Node* first = LastDialog();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(RowTexts(first), std::string("Other settings\n") + Box::kSettingsHeaderText + "\n" +
                                   TranslationsSuggestionManager::kHelpHeaderText + "\nSkip all tutorials\nClose\n");
  ASSERT_FALSE(data().skipAllTutorials);
  EXPECT_FALSE(Ticked(first, "Skip all tutorials"));

  // Toggle returns the state after the click, so true means the mark is now shown.
  EXPECT_TRUE(Toggle(first, "Skip all tutorials"));
  EXPECT_TRUE(data().skipAllTutorials);
  EXPECT_EQ(OpenDialogs(), 1u) << "the switch does not close the dialog";

  // A second open while the first stays: two dialogs, the new one showing the stored value.
  hub().otherAppSettingsScript->OpenOtherAppSettingsMain();
  engine->Step();
  ASSERT_EQ(OpenDialogs(), 2u);
  // The new dialog takes its mark from the stored setting, which the first dialog has just
  // changed.
  EXPECT_TRUE(Ticked(LastDialog(), "Skip all tutorials"));
  EXPECT_FALSE(Toggle(LastDialog(), "Skip all tutorials"));
  EXPECT_FALSE(data().skipAllTutorials);

  Tap(LastDialog(), "Close");
  EXPECT_EQ(OpenDialogs(), 1u);
}

TEST_F(OtherAppSettingsTest, EachWayOutClosesThisDialogAndOpensTheOther) {
  hub().otherAppSettingsScript->OpenOtherAppSettingsMain();
  engine->Step();
  Tap(LastDialog(), TranslationsSuggestionManager::kHelpHeaderText);
  // One dialog both before and after the tap: the settings dialog closed and the help dialog took
  // its place.
  ASSERT_EQ(OpenDialogs(), 1u);
  EXPECT_NE(TextsUnder(LastDialog()).find(TranslationsSuggestionManager::kHelpText), std::string::npos);
  // The demo flag stays on while the help dialog is open, and the dialog's own button turns it off
  // again.
  EXPECT_TRUE(hub().translationsSuggestionManager->keepDisplayingDemo);
  Tap(LastDialog(), TranslationsSuggestionManager::kHelpButtonText);
  EXPECT_EQ(OpenDialogs(), 0u);
  EXPECT_FALSE(hub().translationsSuggestionManager->keepDisplayingDemo);

  // To the privacy dialog and back: the way back builds the dialog afresh.
  hub().otherAppSettingsScript->OpenOtherAppSettingsMain();
  engine->Step();
  Tap(LastDialog(), Box::kSettingsHeaderText);
  ASSERT_EQ(OpenDialogs(), 1u);
  EXPECT_EQ(RowTexts(LastDialog()), std::string(Box::kSettingsHeaderText) + "\n" + Box::kKeepOutText + "\n" +
                                          Box::kHideText + "\n" + Box::kMoreSettingsText + "\n" + Box::kDismissText +
                                          "\n");
  // Changed directly in the data while no settings dialog exists. The tick found on the way back
  // therefore has to come from the current value and not from the earlier dialog.
  data().skipAllTutorials = true;
  Tap(LastDialog(), Box::kMoreSettingsText);
  ASSERT_EQ(OpenDialogs(), 1u);
  // A match at position 0 means that the text begins with the settings title.
  EXPECT_EQ(RowTexts(LastDialog()).rfind("Other settings\n", 0), 0u) << RowTexts(LastDialog());
  EXPECT_TRUE(Ticked(LastDialog(), "Skip all tutorials"));
}

TEST_F(OtherAppSettingsTest, PrivacyTogglesChangeTheFlagsAndSaveBothOnTheServer) {
  // One flag is on from the start, so the two rows must show different states and the first save
  // has to carry a flag nobody clicked.
  productUser().hide_daily_question_answers_from_friends = true;
  // The hub holds the box by its base type.
  auto* box = dynamic_cast<DailyQuestionsBoxScript*>(hub().dailyQuestionsBoxScript.get());
  ASSERT_NE(box, nullptr);
  box->OpenDailyQuestionSettings();
  engine->Step();
  eng::Node* dialog = LastDialog();
  EXPECT_FALSE(Ticked(dialog, Box::kKeepOutText));
  EXPECT_TRUE(Ticked(dialog, Box::kHideText));

  EXPECT_TRUE(Toggle(dialog, Box::kKeepOutText));
  EXPECT_TRUE(productUser().keep_answers_out_of_global_daily_questions_data);
  // False as long as the server has no record for the user, so it can be polled while the save is
  // still under way.
  auto saved = [&](bool keepOut, bool hide) {
    auto s = server::FindDailyQuestionSettings(server->state(), kUser);
    return s && s->keep_answers_out_of_global_daily_questions_data == keepOut &&
           s->hide_daily_question_answers_from_friends == hide;
  };
  // Just the keep-out box was clicked, yet the hide flag must arrive as true as well, because a
  // save sends both.
  ASSERT_TRUE(engine->RunUntil([&] { return saved(true, true); }, 20)) << "both flags as they stand";

  EXPECT_FALSE(Toggle(dialog, Box::kHideText));
  EXPECT_FALSE(productUser().hide_daily_question_answers_from_friends);
  // The second save turns one flag off and must leave the other on.
  ASSERT_TRUE(engine->RunUntil([&] { return saved(true, false); }, 20));
  EXPECT_EQ(OpenDialogs(), 1u) << "toggling keeps the dialog";
  Tap(dialog, Box::kDismissText);
  EXPECT_EQ(OpenDialogs(), 0u);

  // Without an app-user record there are no flags to show.
  data().appUser.reset();
  box->OpenDailyQuestionSettings();
  EXPECT_EQ(OpenDialogs(), 0u);
}

}  // namespace
