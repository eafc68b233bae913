/*
 * Loads the app's main scene and checks its settings panel from two sides. The first test compares
 * the references held by the account script with the nodes found by path, then clicks the panel's
 * buttons and looks at the dialogs and the busy mark that follow. The second fills the panel with
 * known texts and badges, captures the screen and judges the pixels. Both go through the fixture,
 * which loads the scene and steps one frame before a test looks anything up.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
using testing_support::TextsUnder;

namespace {

class SettingsPanelSceneTest : public testing_support::EngineTest {
 protected:
  // The scene is loaded by name, so it has to be registered first. The step lets one frame run
  // before a test reads references.
  void SetUp() override {
    app::RegisterMainScene(app::ClientOptions{});
    engine->world().LoadSceneNow(app::kMainSceneName);
    engine->Step();
  }
  // Neither the root lookup nor the script lookup is checked for null, so this works only once
  // SetUp has loaded the scene.
  UserBaseFunctionsScript& account() {
    return *engine->world().FindRoot("UserBaseFunctionsScript")->Get<UserBaseFunctionsScript>();
  }
  MainScript& hub() { return *engine->world().FindRoot("MainScript")->Get<MainScript>(); }
  // Paths are relative to the canvas's inner holder: Find("SettingsPanel/RefreshButton") searches
  // below CanvasInnerHolder. Callers compare the result with nullptr before they use it.
  eng::Node* Find(const std::string& path) { return engine->world().FindPath("MainUICanvas/ParentSafeArea/CanvasInnerHolder/" + path); }
  // Calls onClick directly instead of sending a tap, so it proves the wiring but not that the
  // button can be hit on screen. A failed ASSERT_NE leaves only this helper; the calling test runs
  // on.
  void Click(const std::string& path) {
    eng::Node* node = Find(path);
    ASSERT_NE(node, nullptr) << path;
    node->Get<eng::ui::Button>()->onClick();
    engine->Step();
  }
  size_t OpenDialogs() { return hub().tolvernWarningManager->allCreatedCurrentWarnings.size(); }
};

TEST_F(SettingsPanelSceneTest, ThePanelsPlacesAndButtonsAreWiredToTheAccountLayer) {
  const std::string panel = "SettingsPanel/";
  const std::string button = "TopPanel/Bar/SettingsButton/";
  struct Field {
    // A pointer to member lets one table pair each field with its path; the loop reads the field
    // from the live account with the .* operator.
    eng::Ref<eng::Node> UserBaseFunctionsScript::*field;
    std::string path;
  } fields[] = {
      {&UserBaseFunctionsScript::notifications_icon_on_settings_icon, button + "NotificationBadge"},
      {&UserBaseFunctionsScript::maintenance_icon_on_setting_button, button + "MaintenanceIcon"},
      {&UserBaseFunctionsScript::maintenance_icon_idle_on_setting_button, button + "MaintenanceIdleIcon"},
      {&UserBaseFunctionsScript::notifications_icon_in_settings_panel_friends_button, panel + "FriendsButton/Badge"},
      {&UserBaseFunctionsScript::notifications_icon_in_settings_panel_notifications_button,
       panel + "NotificationsButton/Badge"},
      {&UserBaseFunctionsScript::notifications_icon_in_settings_panel_tickets_button, panel + "TicketsButton/Badge"},
  };
  for (const Field& f : fields) {
    // The node must exist before the comparison: an unset field and a missing node are both null
    // and would otherwise count as equal.
    ASSERT_NE(Find(f.path), nullptr) << f.path;
    EXPECT_EQ((account().*f.field).get(), Find(f.path)) << f.path;
  }
  for (const char* place : {"ProfilePicture", "NameBlock/VisibleNameText", "NameBlock/UserNameFrame/UserNameText",
                            "NameBlock/NamePrompt", "NameBlock/LevelPointsText", "NameBlock/UserIdText",
                            "NameBlock/AppVersionText"})
    EXPECT_NE(Find(panel + place), nullptr) << place;
  // This field refers to a text component, so the address of its node is compared, where the plain
  // node references use get().
  EXPECT_EQ(&account().settingsPanelUserNameText->node(), Find(panel + "NameBlock/UserNameFrame/UserNameText"));
  EXPECT_EQ(account().settingsPanelLetsGiveYouAUsername.get(), Find(panel + "NameBlock/NamePrompt"));
  // The size is asserted first because the next check indexes element 0.
  ASSERT_EQ(account().currentUserProfileRawImageObjects.size(), 1u);
  EXPECT_EQ(&account().currentUserProfileRawImageObjects[0]->node(), Find(panel + "ProfilePicture"));
  eng::Node* notice = Find(panel + "MaintenanceNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(account().maintenance_info_panel_in_settings.get(), notice);
  EXPECT_NE(notice->Get<eng::ui::Button>(), nullptr);
  ASSERT_NE(notice->Get<EasyFindInParent>(), nullptr);
  // Each link is asserted before the next one is followed, since a null anywhere in this chain
  // would crash the last check.
  ASSERT_NE(notice->Get<EasyFindInParent>()->Part(0), nullptr);
  EXPECT_NE(notice->Get<EasyFindInParent>()->Part(0)->Get<LocalizedTextParagraph>(), nullptr);

  // The prefix ends in a slash for joining child names; cutting the last character leaves
  // "TopPanel/Bar/SettingsButton", the button itself.
  Click(button.substr(0, button.size() - 1));
  EXPECT_TRUE(hub().SettingsPanelTransform->activeSelf()) << "the settings button opens the panel";
  Click(panel + "LogOutButton");
  EXPECT_NE(TextsUnder(hub().tolvernWarningManager->allCreatedCurrentWarnings.back().get()).find("Log out"),
            std::string::npos);
  Click(panel + "DeleteAccountButton");
  // The log-out dialog was never closed, so the second dialog makes two entries, and back() then
  // gives the newer one.
  EXPECT_EQ(OpenDialogs(), 2u);
  EXPECT_NE(TextsUnder(hub().tolvernWarningManager->allCreatedCurrentWarnings.back().get()).find("Delete account"),
            std::string::npos);

  Click(panel + "RefreshButton");
  eng::Node* busy = Find(panel + "RefreshButton/RefreshBusy");
  EXPECT_TRUE(busy->activeSelf());
  // The busy mark shows one frame after the click and must be gone 3.1 s later, which bounds how
  // long it may stay.
  engine->RunFor(3.1);
  EXPECT_FALSE(busy->activeSelf());
}

TEST_F(SettingsPanelSceneTest, ThePanelReachesThePicture) {
  // The panels are switched on directly, so this test does not depend on the settings button
  // working.
  hub().SettingsPanelTransform->SetActive(true);
  hub().TopPanelTransform->SetActive(true);
  const std::string panel = "SettingsPanel/NameBlock/";
  // Texts and badges are set by hand, so the picture has known content without any account being
  // signed in.
  Find(panel + "VisibleNameText")->Get<eng::ui::Text>()->SetText("Dolly Fleece");
  Find(panel + "UserNameFrame/UserNameText")->Get<eng::ui::Text>()->SetText("dolly#0042");
  Find(panel + "LevelPointsText")->Get<eng::ui::Text>()->SetText("Level 7 - 1234 points");
  Find(panel + "UserIdText")->Get<eng::ui::Text>()->SetText("User ID: u42");
  account().notifications_icon_in_settings_panel_friends_button->SetActive(true);
  account().notifications_icon_on_settings_icon->SetActive(true);
  engine->RunFor(0.5);

  auto picture = eng::CaptureScreen();
  ASSERT_TRUE(picture);
  // Writing the file is optional and only for looking at; the checks below use the picture in
  // memory.
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "settings_panel.png");
  // Dark ink: the texts of the panel and its buttons.
  int ink = 0;
  // Every third pixel of every third row is read, about one in nine, which is enough for a count.
  for (int y = 0; y < picture->height(); y += 3)
    for (int x = 0; x < picture->width(); x += 3) {
      eng::Rgba8 c = picture->PixelAt(x, y);
      // The comparison adds 0 or 1. A grey of 60 sums to 180 and counts as ink; a grey of 70 sums
      // to 210 and does not.
      ink += c.r + c.g + c.b < 200;
    }
  EXPECT_GT(ink, 200);
  // A badge shows in its own red.
  auto corners = account().notifications_icon_in_settings_panel_friends_button->rect()->WorldCorners();
  // Corners 0 and 2 lie opposite each other, so their mean is the badge's centre.
  int cx = static_cast<int>((corners[0].x + corners[2].x) / 2);
  // World y grows upwards and picture rows grow downwards, hence the flip: in a picture 1000 high,
  // corners at 700 and 740 give row 280.
  int cy = picture->height() - static_cast<int>((corners[0].y + corners[2].y) / 2);
  eng::Rgba8 badge = picture->PixelAt(cx, cy);
  // Both bounds are needed: a white pixel would pass the red one but fails the green one.
  EXPECT_GT(badge.r, 180);
  EXPECT_LT(badge.g, 100);
}

}  // namespace
