/*
 * Checks which of a player's names is shown where, and when the birthday, new-year and greeting
 * banners appear. The fixture builds a scene with a hub, an account script, a greetings table, a
 * banner manager and a settings panel; the tests edit the hub's player data directly and then call
 * the account script. Results are read back from the panel's elements, the banner stack and the
 * captured log. Player data carries over between cases of one test unless Fresh() resets it, and
 * scripted random draws fix which heading and body come up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/daily_notifications_database.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/date_time.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/display_notification_manager.h"
#include "ui/localized_text_paragraph.h"
#include "ui/notification_templates.h"

using namespace sheep;
using nlohmann::json;
using testing_support::TextsUnder;

namespace {

// A zone other than UTC, so that using the wrong clock shows up as a wrong hour. The dates passed
// to At() fall in winter time, when Berlin is one hour ahead.
constexpr const char* kZone = "Europe/Berlin";

// Takes a path below the panel: "UserNameFrame/UserName" becomes
// "Canvas/Panel/UserNameFrame/UserName". Callers use the result without a null check, so the name
// must be one that SetUp built.
eng::Node* Panel(const char* name) { return eng::World::Current().FindPath(std::string("Canvas/Panel/") + name); }

class NamesAndGreetingsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    // Providers are set through static calls, so one left by another test, such as a scripted app
    // version, could reach this one.
    eng::Natives::Clear();
    eng::World::RegisterScene("NamesAndGreetingsTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      auto& account = AddManager<testing_support::ManualAccount>(b.Object("Account"), hub, &MainScript::userBaseScript);
      hub.websiteserverurl_array_predifined_live = {"https://a.test", "https://b.test"};
      hub.appserverurl_array_predifined_live = {"https://app1.test", "https://app2.test"};
      account.dailyNotificationsDatabase = &b.Add<DailyNotificationsDatabase>(b.Object("Greetings"));
      eng::Node& canvas = b.Ui("Canvas");
      canvas.Add<eng::ui::Canvas>();
      auto& banners = b.Add<DisplayNotificationManager>(b.Object("Banners"));
      BuildNotificationTemplates(canvas, banners);
      hub.displaynotificationmanager = &banners;
      // The settings panel's name block.
      eng::Node& panel = b.Ui("Panel", &canvas);
      // Returns the new element's Text, so the account script's field and a later lookup by path
      // mean the same element.
      auto text = [&](const char* name, eng::Node* parent) { return &b.Ui(name, parent).Add<eng::ui::Text>(); };
      account.settingsPanelVisibleNameText = text("VisibleName", &panel);
      // The user name sits in a frame of its own, because the frame and the text inside it are
      // shown and hidden separately.
      account.settingsPanelUserNameText = text("UserName", &b.Ui("UserNameFrame", &panel));
      account.settingsPanelTolvernLevelAndPointsText = text("Level", &panel);
      account.settingsPanelUserIDText = text("UserId", &panel);
      account.settingsPanelAppVersionText = text("Version", &panel);
      account.settingsPanelLetsGiveYouAUsername = &b.Ui("Prompt", &panel);
    });
    Load();
  }
  void TearDown() override { eng::Natives::Clear(); }

  // The scene as the app starts it, on the player data saved last.
  void Load() {
    engine->world().LoadSceneNow("NamesAndGreetingsTest");
    engine->Step();
  }
  // Resets the data after the load, not before it, because loading brings back what was saved last
  // and data() must refer to the new scene's hub. The reload also gives an empty banner stack.
  void Fresh() {
    Load();
    data() = PlayerData();
  }

  // Looked up on each call: Load() rebuilds the scene, so a reference kept across it would point
  // at an old object.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  DisplayNotificationManager& banners() { return *engine->world().FindRoot("Banners")->Get<DisplayNotificationManager>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  eng::ui::Text& PanelText(const char* name) {
    return *engine->world().FindPath(std::string("Canvas/Panel/") + name)->Get<eng::ui::Text>();
  }
  bool Shown(const char* name) { return Panel(name)->activeSelf(); }

  // The device's local wall time (Berlin) becomes this.
  void At(int year, int month, int day, int hour, int minute = 0) {
    clock->SetTimeZone(kZone);
    // Turns the local time into UTC, which is what the device clock is set in: 13:00 on 10 March
    // becomes 12:00 UTC. The result is dereferenced at once, so the local time must exist in the
    // zone.
    eng::DateTime utc = *eng::FromZone(eng::DateTime(year, month, day, hour, minute), kZone);
    clock->SetDeviceUtcMs(utc.ToUnixMs());
  }
  // Replaces the whole user record. Points, birthday or a changed user id must therefore be set
  // after this call, or they are lost.
  void SetUser(std::string full, std::string visible, std::string tied, std::string userName, std::string tag = "") {
    GetUserResultObject user;
    user.uid = "w-u1";
    user.user_id = "u1";
    user.full_name = std::move(full);
    user.visible_name = std::move(visible);
    user.visible_name_tied = std::move(tied);
    user.user_name = std::move(userName);
    user.user_name_tag = std::move(tag);
    data().user = user;
  }
  // The greeting with scripted draws: heading first, then body.
  void Greet(std::vector<double> draws = {0, 0}) {
    // The draws have to be in place before the banner call uses them. A draw of 0 takes the first
    // text that fits, a draw of 1 the last.
    eng::GameRandom().Script(std::move(draws));
    account().ShowGreetingBanner();
    engine->Step();
  }
  // Gives an empty string when there is no banner, so a text search on it fails as a normal
  // expectation.
  std::string LastBanner() {
    return banners().bannerStack.empty() ? "" : TextsUnder(banners().bannerStack.back().get());
  }
  // The banners shown in order, by their log names.
  std::vector<std::string> BannersShown(const eng::LogCapture& log) {
    std::vector<std::string> out;
    for (const eng::LogLine& line : log.Lines()) {
      const std::string& t = line.text;
      // Cuts the name out between the nine characters of "account: " and " banner shown". In
      // "account: new-year banner shown" the second part starts at 17, so 17 - 9 = 8 characters
      // are taken: "new-year".
      if (auto at = t.find(" banner shown"); at != std::string::npos && t.starts_with("account: "))
        out.push_back(t.substr(9, at - 9));
    }
    return out;
  }
};

// The main element takes the full name when the tie says "full_name", and the visible name for the
// other tie tested. With neither name set, the user name moves up into it and its own text is
// hidden, though the frame stays. Frame and prompt are opposites: the prompt shows when there is
// no user name.
TEST_F(NamesAndGreetingsTest, TheNameBlockShowsTheRightNameInTheRightElement) {
  struct Case {
    const char* name;
    // The loop reads indexes 0 to 4, so a row needs five strings, empty ones included.
    std::vector<std::string> user;  // full, visible, tied, user name, tag
    const char* visibleText;        // null: hidden
    // Rich text is expected just where the main element holds the coloured tag; a full or visible
    // name is shown as plain text.
    bool visibleRich;
    const char* userNameText;  // null: hidden
    bool frame, prompt;
  } cases[] = {
      {"only a user name", {"", "", "", "dolly", "0042"}, "dolly<color=#8C8C8C>#0042", true, nullptr, true, false},
      {"no name at all", {"", "", "", "", ""}, nullptr, false, nullptr, false, true},
      {"tied to the full name", {"Dolly Fleece", "Dolly", "full_name", "dolly", "0042"}, "Dolly Fleece", false,
       "dolly<color=#8C8C8C>#0042", true, false},
      {"tied to anything else", {"Dolly Fleece", "Dolly", "visible", "dolly", "0042"}, "Dolly", false,
       "dolly<color=#8C8C8C>#0042", true, false},
      {"a full name without a user name", {"Dolly Fleece", "", "", "", ""}, "Dolly Fleece", false, nullptr, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reload matters as much as the empty data: elements hidden by the previous case are back
    // in their built state.
    Fresh();
    SetUser(c.user[0], c.user[1], c.user[2], c.user[3], c.user[4]);
    data().user->points_info.level_str = "Level 3";
    data().user->points_info.points_str = "1200";
    account().ShowUserNameOnNeededPanels();
    EXPECT_EQ(Shown("VisibleName"), c.visibleText != nullptr);
    if (c.visibleText) {
      EXPECT_EQ(PanelText("VisibleName").text(), c.visibleText);
      EXPECT_EQ(PanelText("VisibleName").richText, c.visibleRich);
    }
    EXPECT_EQ(Shown("UserNameFrame/UserName"), c.userNameText != nullptr);
    if (c.userNameText) {
      EXPECT_EQ(PanelText("UserNameFrame/UserName").text(), c.userNameText);
    }
    EXPECT_EQ(Shown("UserNameFrame"), c.frame);
    EXPECT_EQ(Shown("Prompt"), c.prompt);
    EXPECT_TRUE(PanelText("VisibleName").bold);
    EXPECT_TRUE(PanelText("UserNameFrame/UserName").bold);
    EXPECT_EQ(PanelText("Level").text(), "Level 3 (1200 points)");
    EXPECT_EQ(PanelText("UserId").text(), "User ID: u1");
    EXPECT_EQ(PanelText("Version").text(), "Version 1.0.0");
  }
}

// One call has to wait until the user record has an id, then fill the block by itself.
TEST_F(NamesAndGreetingsTest, TheNameBlockWaitsForAUserIdAndFillsAVersionParagraph) {
  eng::DeviceInfo device;
  device.appVersion = "2.3.4";
  // Must be set before the name block is asked for, as the version text is taken from this
  // provider.
  eng::Natives::Set<eng::DeviceInfoProvider>(std::make_shared<eng::ScriptedDeviceInfo>(device));
  // With a paragraph on the element, the version goes in through its {app_version} placeholder.
  auto& paragraph = Panel("Version")->Add<LocalizedTextParagraph>();
  paragraph.LocalizationKeys = {"settings_app_version"};
  paragraph.OriginalEnglishTexts = {"Version {app_version}"};
  SetUser("Dolly Fleece", "", "", "dolly", "0042");
  data().user->user_id.clear();
  data().user->points_info.level_str = "Level 3";  // no points: no level line

  // Called once. The text that appears after the id is set comes from this same call, still
  // waiting.
  account().ShowUserNameOnNeededPanels();
  engine->Step(3);
  EXPECT_EQ(PanelText("VisibleName").text(), "");
  data().user->user_id = "u1";
  engine->Step();
  EXPECT_EQ(PanelText("VisibleName").text(), "Dolly Fleece");
  EXPECT_EQ(PanelText("Level").text(), "");
  EXPECT_EQ(PanelText("Version").text(), "Version 2.3.4");
}

// The order is: full name if tied to it, visible name, full name, user name, then "User " and the
// id. The caller's fallback is used when the record or its id is missing. The tag flag changes the
// user name alone: "dolly#0042" or "dolly".
TEST_F(NamesAndGreetingsTest, TheDisplayNameFallsBackInItsOrder) {
  struct Case {
    const char* name;
    bool record;
    std::vector<std::string> user;  // user id, full, visible, tied, user name, tag
    const char* withTag;
    const char* withoutTag;
  } cases[] = {
      {"no user record", false, {}, "fallback", "fallback"},
      {"no user id", true, {"", "Dolly Fleece", "", "", "dolly", "1"}, "fallback", "fallback"},
      {"tied to the full name", true, {"u1", "Dolly Fleece", "Dolly", "full_name", "dolly", "1"}, "Dolly Fleece",
       "Dolly Fleece"},
      {"a visible name", true, {"u1", "Dolly Fleece", "Dolly", "", "dolly", "1"}, "Dolly", "Dolly"},
      {"a full name only", true, {"u1", "Dolly Fleece", "", "", "dolly", "1"}, "Dolly Fleece", "Dolly Fleece"},
      {"a user name", true, {"u1", "", "", "", "dolly", "0042"}, "dolly#0042", "dolly"},
      {"no name at all", true, {"u1", "", "", "", "", ""}, "User u1", "User u1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data().user.reset();
    if (c.record) {
      SetUser(c.user[1], c.user[2], c.user[3], c.user[4], c.user[5]);
      // SetUser writes "u1" as the id, so the row's own id, which may be empty, has to be put in
      // afterwards.
      data().user->user_id = c.user[0];
    }
    EXPECT_EQ(account().GetUserDisplayName(true, "fallback"), c.withTag);
    EXPECT_EQ(account().GetUserDisplayName(false, "fallback"), c.withoutTag);
  }
}

// From 08:00 to 13:00 is 300 minutes, too soon; to 14:01 is 361, enough. A clock at 07:00 gives
// -60 minutes and still greets, so a clock set back does not silence the greeting.
TEST_F(NamesAndGreetingsTest, TheGreetingComesAtMostEvery360MinutesOfLocalTime) {
  struct Case {
    const char* name;
    bool greetedBefore;
    int hour, minute;  // now, on the day of the 08:00 greeting
    bool shown;
  } cases[] = {
      {"never greeted", false, 8, 0, true},
      {"300 minutes later", true, 13, 0, false},
      {"361 minutes later", true, 14, 1, true},
      {"a clock set back before the last greeting", true, 7, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetUser("Dolly Fleece", "", "", "");
    const eng::DateTime last(2026, 3, 10, 8, 0);
    if (c.greetedBefore) data().lastdaygoodmorningshown = last;
    At(2026, 3, 10, c.hour, c.minute);
    eng::LogCapture log;
    Greet();
    EXPECT_EQ(BannersShown(log), c.shown ? std::vector<std::string>{"greeting"} : std::vector<std::string>{});
    const eng::DateTime now(2026, 3, 10, c.hour, c.minute);
    // The stored time is local wall time, 14:01 and not 13:01 UTC, and it moves only when a banner
    // was shown.
    EXPECT_EQ(data().lastdaygoodmorningshown, c.shown ? now : last);
  }
}

TEST_F(NamesAndGreetingsTest, HeadingAndBodyComeFromTheTableByLocalHourAndFirstGreeting) {
  SetUser("Dolly Fleece", "", "", "dolly");
  // 22:00 in Berlin is 21:00 UTC: the night bodies fit only by local time.
  At(2026, 3, 10, 22);
  Greet({0, 1});  // the first heading; the last body that fits
  EXPECT_NE(LastBanner().find("Hello, Dolly Fleece!"), std::string::npos) << LastBanner();
  EXPECT_NE(LastBanner().find("Have fun with your sheep."), std::string::npos) << "a first-greeting body";

  // A day later the pause is over, and because a greeting has already been given, the last fitting
  // body is a different one.
  At(2026, 3, 11, 22);
  Greet({0, 1});
  EXPECT_NE(LastBanner().find("Nice to have you back."), std::string::npos) << LastBanner();

  // Without a name the plain heading; without a table the default texts.
  data().user->full_name.clear();
  data().user->user_name.clear();
  // Without a table the account script has to fall back to its built-in texts instead of failing.
  account().dailyNotificationsDatabase = nullptr;
  At(2026, 3, 12, 9);
  Greet();
  EXPECT_NE(LastBanner().find("Hello!"), std::string::npos) << LastBanner();
  EXPECT_NE(LastBanner().find("Good to have you on the farm."), std::string::npos);
}

// A birthday matches by month and day, whatever its year, and text that is no date is skipped
// without stopping the greeting. The new-year banner needs 1 January as well as an older stored
// year: on 10 March 2027 the stored 2026 alone brings nothing.
TEST_F(NamesAndGreetingsTest, BirthdayAndNewYearComeBeforeTheGreetingAndTheNewYearOncePerYear) {
  struct Case {
    const char* name;
    const char* birthday;
    int month, day;
    std::vector<std::string> banners;
  } cases[] = {
      {"on the birthday", "1990-03-10", 3, 10, {"birthday", "greeting"}},
      {"a day after it", "1990-03-10", 3, 11, {"greeting"}},
      {"a birthday that is no date", "soon", 3, 10, {"greeting"}},
      {"on new year's day", "", 1, 1, {"new-year", "greeting"}},
      {"a birthday on new year's day", "2001-01-01", 1, 1, {"birthday", "new-year", "greeting"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetUser("Dolly Fleece", "", "", "");
    data().user->birthday = c.birthday;
    data().lastyearhappynewyearshown = 2026;
    At(2027, c.month, c.day, 10);
    eng::LogCapture log;
    Greet();
    EXPECT_EQ(BannersShown(log), c.banners);
  }
  // Reads the banners of the last row, whose scene is still loaded. That row must stay last, as it
  // shows both a birthday and a new-year banner.
  EXPECT_NE(TextsUnder(banners().bannerStack[0].get()).find("Happy birthday, Dolly Fleece!"), std::string::npos);
  EXPECT_NE(TextsUnder(banners().bannerStack[1].get()).find("Happy new year, Dolly Fleece!"), std::string::npos);
  EXPECT_EQ(data().lastyearhappynewyearshown, 2027);

  // Saved and started again on the same day, past the greeting's pause: no second new-year banner.
  data().user->birthday.clear();
  // Load() starts from saved data, so the year 2027 has to be saved first to survive the restart.
  hub().SavePlayerDataNow();
  Load();
  // 16:30 is 390 minutes after the greeting at 10:00, so the greeting is due again and the
  // new-year banner is the one held back.
  At(2027, 1, 1, 16, 30);
  eng::LogCapture log;
  Greet();
  EXPECT_EQ(BannersShown(log), std::vector<std::string>{"greeting"});
}

TEST_F(NamesAndGreetingsTest, AReturningPlayersUserCheckGreetsOncePerRun) {
  auto net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
  engine->SetTransport(net);
  account().websiteurl = "https://a.test";
  testing_support::SignInGuestWithFreshToken(data(), account());
  SetUser("Dolly Fleece", "", "", "");
  At(2026, 3, 10, 9);
  json answer = {{"uid", "w-u1"}, {"user_id", "u1"}, {"user_result", "greet"}, {"full_name", "Dolly Fleece"}};
  // A token renewal gets an answer too, so the check can go on if it renews first.
  net->On("POST", std::string("*") + road::kGuestRenewalPath)
      .Reply(200, json{{road::kSuccessPath, road::kSuccessMarker}, {road::kFieldGuestToken, "guest-token-2"}}.dump());
  net->On("POST", std::string("*") + account_calls::kUserCheckPath).Reply(200, answer.dump());
  eng::LogCapture log;
  // Despite its name, the counter stands for user checks: both happen in one run of the app, with
  // no restart between them. The server gives the same answer twice, so it is the client that
  // holds back the second greeting.
  for (int run = 0; run < 2; ++run) {
    eng::RoutineHandle h = account().StartRoutine(account().StartUserCheck(false), "check");
    // Stops the test if a check hangs, since the banner count would mean nothing then.
    ASSERT_TRUE(engine->RunUntil([&] { return !h.Running(); }, 60));
  }
  EXPECT_EQ(BannersShown(log), std::vector<std::string>{"greeting"}) << log.All();
}

}  // namespace
