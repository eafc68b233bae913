#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "protocol/common.h"
#include "protocol/website.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
using testing_support::ButtonWithText;
using testing_support::EngineTest;
using testing_support::TextsUnder;

namespace {

class SettingsPanelTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("SettingsPanelTest", [](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, {"https://web1.test"}, {"https://app1.test"});
      for (const char* name : {"OuterBadge", "FriendsBadge", "NotificationsBadge", "TicketsBadge", "AlertIcon",
                               "IdleIcon", "Holder"})
        b.Ui(name, nullptr, false);
    });
    engine->SetTransport(net);
    Load();
  }
  // A fresh scene: no routine of an earlier load is left.
  void Load() {
    engine->world().LoadSceneNow("SettingsPanelTest");
    engine->Step();
    account().notifications_icon_on_settings_icon = Node("OuterBadge");
    account().notifications_icon_in_settings_panel_friends_button = Node("FriendsBadge");
    account().notifications_icon_in_settings_panel_notifications_button = Node("NotificationsBadge");
    account().notifications_icon_in_settings_panel_tickets_button = Node("TicketsBadge");
    account().maintenance_icon_on_setting_button = Node("AlertIcon");
    account().maintenance_icon_idle_on_setting_button = Node("IdleIcon");
    engine->RunFor(10);  // well past the start, so no time reads as "never"
  }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  TolvernWarningManager& dialogs() { return *engine->world().FindRoot("Dialogs")->Get<TolvernWarningManager>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  eng::Node* Node(const char* name) { return engine->world().FindRoot(name); }
  bool Shown(const char* name) { return Node(name)->activeSelf(); }
  void SetUser(const std::string& json) {
    data().user = eng::json::Read<GetUserResultObject>(nlohmann::ordered_json::parse(json));
  }
  size_t SentTo(const char* path) const {
    size_t n = 0;
    for (const auto& s : net->sent()) n += s.url.ends_with(path);
    return n;
  }

  std::shared_ptr<eng::ScriptedTransport> net =
      std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
};

TEST_F(SettingsPanelTest, OpeningHidesTheOuterBadgeForNinetySecondsWhileInnerBadgesFollowTheirFlags) {
  account().RefreshNotificationBadges();
  EXPECT_FALSE(Shown("OuterBadge")) << "no user record: nothing changes";

  SetUser(R"({"user_id":"u1","friend_notifications_exist":true})");
  account().RefreshNotificationBadges();
  EXPECT_TRUE(Shown("OuterBadge"));
  EXPECT_TRUE(Shown("FriendsBadge"));
  EXPECT_FALSE(Shown("NotificationsBadge"));
  EXPECT_FALSE(Shown("TicketsBadge"));

  account().OpeningSettingsFromButton();
  EXPECT_FALSE(Shown("OuterBadge"));
  EXPECT_TRUE(Shown("FriendsBadge")) << "the in-panel badges have no quiet time";
  engine->RunFor(60);
  account().RefreshNotificationBadges();
  EXPECT_FALSE(Shown("OuterBadge")) << "60 s later";

  SetUser(R"({"user_id":"u1","ticket_notifications_exist":true})");
  account().RefreshNotificationBadges();
  EXPECT_FALSE(Shown("FriendsBadge"));
  EXPECT_TRUE(Shown("TicketsBadge"));
  EXPECT_FALSE(Shown("OuterBadge"));
  engine->RunFor(31);
  account().RefreshNotificationBadges();
  EXPECT_TRUE(Shown("OuterBadge")) << "91 s later, a flag still set";

  // Opening while the badge is hidden does not restart the quiet time.
  SetUser(R"({"user_id":"u1"})");
  account().RefreshNotificationBadges();
  account().OpeningSettingsFromButton();
  SetUser(R"({"user_id":"u1","unread_notifications_exist":true})");
  account().RefreshNotificationBadges();
  EXPECT_TRUE(Shown("OuterBadge"));
  EXPECT_TRUE(Shown("NotificationsBadge"));
  SetUser(R"({"user_id":"u1"})");
  account().RefreshNotificationBadges();
  for (const char* badge : {"OuterBadge", "FriendsBadge", "NotificationsBadge", "TicketsBadge"})
    EXPECT_FALSE(Shown(badge)) << badge;
}

TEST_F(SettingsPanelTest, OpeningRecordsWholeNumberMaintenanceIdsOnceAndSwapsTheAlertIcon) {
  for (const char* id : {"12", "x12", "12x", "", "3.5", "12", "7"}) {
    GeneralInfo_MaintenanceInfo entry;
    entry.maintenance_id = id;
    account().current_maintenance_info.push_back(entry);
  }
  Node("AlertIcon")->SetActive(true);
  account().OpeningSettingsFromButton();
  EXPECT_FALSE(Shown("AlertIcon"));
  EXPECT_TRUE(Shown("IdleIcon"));
  account().OpeningSettingsFromButton();
  account().OpeningSettingsFromButton();
  EXPECT_EQ(data().seenMaintenanceInfoIds, (std::vector<int>{12, 7}));

  // Without the alert showing, the idle icon is left as it is.
  Node("IdleIcon")->SetActive(false);
  account().OpeningSettingsFromButton();
  EXPECT_FALSE(Shown("IdleIcon"));
}

TEST_F(SettingsPanelTest, AThrottledRefreshSoonAfterTheLastIsSkippedOnlyWithoutTokenAndHolder) {
  struct Case {
    const char* what;
    bool guestToken, identityTokenWithError, holder, runs;
  } cases[] = {
      {"not signed in, no holder", false, false, false, false},
      {"identity token known bad", false, true, false, false},
      {"usable guest token", true, false, false, true},
      {"holder given", false, false, true, true},
  };
  net->On("*", "*").Hang();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load();
    double last = eng::Time::time() - 2;
    account().lastSettingsRefreshTime = last;
    account().guest_signed_in = c.guestToken;
    account().user_signed_in = account().idToken_error = c.identityTokenWithError;
    size_t polls = SentTo(protocol::kGeneralInfoPath);
    eng::Node* holder = c.holder ? Node("Holder") : nullptr;
    account().StartRoutine(account().RefreshSettingsPanelRoutine(holder, false, true), "throttled");
    engine->RunFor(1);
    EXPECT_EQ(account().lastSettingsRefreshTime != last, c.runs);
    EXPECT_EQ(SentTo(protocol::kGeneralInfoPath) > polls, c.runs);
  }
}

TEST_F(SettingsPanelTest, TheRefreshControlHidesItsHolderAfterThreeSecondsWhenEveryCallFails) {
  testing_support::SignInGuestWithFreshToken(data(), account());
  SetUser(R"({"user_id":"u1"})");
  data().appUser.emplace();
  net->On("*", "*").Fail("refused");
  Node("Holder")->SetActive(true);
  account().RefreshSettingsPanel(Node("Holder"));
  engine->RunFor(2.9);
  EXPECT_TRUE(Shown("Holder"));
  EXPECT_GT(SentTo(protocol::website::kUserCheckPath), 0u) << "the refresh ran";
  engine->RunFor(0.2);
  EXPECT_FALSE(Shown("Holder"));
}

TEST_F(SettingsPanelTest, TheDelayedRefreshRunsAfterItsWait) {
  net->On("*", "*").Hang();
  account().StartDelayedSettingsRefresh(5);
  engine->RunFor(4.9);
  EXPECT_EQ(SentTo(protocol::kGeneralInfoPath), 0u);
  engine->RunFor(0.2);
  EXPECT_GT(SentTo(protocol::kGeneralInfoPath), 0u);
}

TEST_F(SettingsPanelTest, ASuccessfulSignInCheckRefreshesTheBadgesAndTheAccountFiveSecondsLater) {
  testing_support::SignInGuestWithFreshToken(data(), account());
  net->On("POST", std::string("*") + protocol::website::kGuestRenewalPath)
      .Reply(200, nlohmann::json{{protocol::kSuccessPath, protocol::kSuccessMarker},
                                 {protocol::kFieldGuestToken, "guest-token-2"}}
                      .dump());
  net->On("POST", std::string("*") + protocol::website::kUserCheckPath)
      .Reply(200, R"({"uid":"w-u1","user_id":"u1","friend_notifications_exist":true})");
  net->On("*", "*").Hang();
  eng::RoutineHandle check = account().StartRoutine(account().StartUserCheck(true), "check");
  ASSERT_TRUE(engine->RunUntil([&] { return !check.Running(); }, 30));
  ASSERT_TRUE(data().user);
  EXPECT_TRUE(Shown("OuterBadge"));
  EXPECT_TRUE(Shown("FriendsBadge"));
  size_t polls = SentTo(protocol::kGeneralInfoPath);
  engine->RunFor(4.5);
  EXPECT_EQ(SentTo(protocol::kGeneralInfoPath), polls);
  engine->RunFor(1);
  EXPECT_GT(SentTo(protocol::kGeneralInfoPath), polls) << "the delayed settings refresh ran";
}

TEST_F(SettingsPanelTest, TheLogOutPromptExplainsByAccountKindAndLogsOutOnlyOnItsButton) {
  struct Case {
    const char* user;  // none: no user record
    bool guestText;
  } cases[] = {{nullptr, false}, {R"({"uid":"w-u7","user_id":"u7"})", false}, {R"({"uid":"w-g7","user_id":"g7"})", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user ? c.user : "no user");
    if (c.user) SetUser(c.user); else data().user.reset();
    account().LogOutPrompt();
    ASSERT_EQ(dialogs().allCreatedCurrentWarnings.size(), 1u);
    eng::Node* dialog = dialogs().allCreatedCurrentWarnings.back().get();
    std::string texts = TextsUnder(dialog);
    EXPECT_EQ(texts.find("You are playing as a guest") != std::string::npos, c.guestText) << texts;
    EXPECT_EQ(texts.find("Your flock stays with your account") != std::string::npos, !c.guestText) << texts;
    ASSERT_NE(ButtonWithText(dialog, "Cancel"), nullptr);
    ButtonWithText(dialog, "Cancel")->onClick();
    engine->Step();
    EXPECT_TRUE(dialogs().allCreatedCurrentWarnings.empty());
  }

  data().was_signed_in = true;
  data().guestRefreshToken = "refresh-secret";
  account().LogOutPrompt();
  eng::Node* dialog = dialogs().allCreatedCurrentWarnings.back().get();
  ASSERT_NE(ButtonWithText(dialog, UserBaseFunctionsScript::kLogOutLabel), nullptr);
  ButtonWithText(dialog, UserBaseFunctionsScript::kLogOutLabel)->onClick();
  engine->Step();
  EXPECT_FALSE(data().was_signed_in) << "the user's data reset ran";
  EXPECT_FALSE(data().guestRefreshToken.has_value());
}

}  // namespace
