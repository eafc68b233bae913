/*
 * Runs the general-info poll of the account script against scripted HTTP answers and checks what
 * it leaves behind: the hub's server clock, the update dialogs, the maintenance entries and the
 * connection flags. SetUp registers browser and device fakes and a scene, and Fresh then loads
 * that scene with a new transport. A test queues its answers first, since the poll sends as soon
 * as its routine starts, then runs it and reads the state through the accessors. The last test
 * also loads the client settings file directly, because the poll's one-time code takes its secret
 * and step from there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/client_secrets_settings.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/totp.h"
#include "engine/core/log.h"
#include "engine/native/browser.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "support/scripted_transport.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "ui/dialog_templates.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
using namespace sheep::account_calls;
using nlohmann::json;
using testing_support::EngineTest;
using testing_support::TextsUnder;
using testing_support::ButtonWithText;
using testing_support::FieldOf;
using testing_support::ManualAccount;

namespace {

// Two servers of each kind let a test see both the rotation within a kind and the move from one
// kind to the other.
constexpr const char* Web1 = "https://web1.test";
constexpr const char* Web2 = "https://web2.test";
constexpr const char* App1 = "https://app1.test";
constexpr const char* App2 = "https://app2.test";

class GeneralInfoTest : public EngineTest {
 protected:
  // The fakes are registered before Fresh loads the scene, so a lookup made while the scene starts
  // already finds them.
  void SetUp() override {
    eng::Natives::Clear();
    browser = std::make_shared<eng::ScriptedBrowser>();
    eng::Natives::Set<eng::BrowserOpener>(browser);
    device = std::make_shared<eng::ScriptedDeviceInfo>();
    eng::Natives::Set<eng::DeviceInfoProvider>(device);
    eng::World::RegisterScene("GeneralInfoTest", [](eng::SceneBuilder& b) {
      // The hub comes first because both AddManager calls take it, together with the hub member
      // that belongs to the new manager.
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      AddManager<ManualAccount>(b.Object("Account"), hub, &MainScript::userBaseScript);
      hub.websiteserverurl_array_predifined_live = {Web1, Web2};
      hub.appserverurl_array_predifined_live = {App1, App2};
      eng::Node& canvas = b.Ui("Canvas");
      canvas.Add<eng::ui::Canvas>();
      auto& dialogs = AddManager(b.Object("Dialogs"), hub, &MainScript::tolvernWarningManager);
      BuildDialogTemplates(canvas, dialogs);
    });
    Fresh();
  }
  void TearDown() override { eng::Natives::Clear(); }

  // Starts over inside one test: a new transport has no rules and no recorded requests, and the
  // reload builds the components anew. The transport is set before the load, so a request sent
  // while the scene starts goes to the new one.
  void Fresh() {
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("GeneralInfoTest");
    engine->Step();
  }

  // Looked up on each call rather than kept, because Fresh replaces the scene and a reference from
  // before it would belong to the old one.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  TolvernWarningManager& dialogs() { return *engine->world().FindRoot("Dialogs")->Get<TolvernWarningManager>(); }
  PlayerData& data() { return hub().GetPlayerData(); }

  eng::RoutineHandle StartPoll() { return account().StartRoutine(account().GeneralInfoRoutine(), "poll"); }
  // The 120 seconds are an upper limit on the engine's clock; the wait ends as soon as the routine
  // does. A failed ASSERT leaves this helper but not the test that called it.
  void RunPoll() {
    eng::RoutineHandle h = StartPoll();
    ASSERT_TRUE(engine->RunUntil([&] { return !h.Running(); }, 120));
  }
  // One answer for one request, whichever server it goes to. Times(1) uses the rule up, so a
  // second poll in the same test needs an answer of its own.
  void Answer(json body) { net->On("POST", std::string("*") + kGeneralInfoPath).Reply(200, body.dump()).Times(1); }
  // Finds the kind of each open dialog by searching its texts, in the order of creation. A dialog
  // with neither header adds nothing to the list.
  std::vector<std::string> DialogHeaders() {
    std::vector<std::string> out;
    for (auto& d : dialogs().allCreatedCurrentWarnings) {
      std::string texts = TextsUnder(d.get());
      for (const char* header : {"Update required", "Update available"})
        if (texts.find(header) != std::string::npos) out.push_back(header);
    }
    return out;
  }

  std::shared_ptr<eng::ScriptedTransport> net;
  std::shared_ptr<eng::ScriptedBrowser> browser;
  std::shared_ptr<eng::ScriptedDeviceInfo> device;
};

TEST_F(GeneralInfoTest, TheAnswerSetsTheServerClockWhichThenIgnoresTheDeviceClock) {
  // Before any answer the game runs on the device's clock.
  EXPECT_FALSE(hub().IsServerTimeKnown());
  clock->SetDeviceUtcMs(1'700'000'000'000);
  // With no server time known, the corrected time is the device's time without any change.
  EXPECT_EQ(hub().GetServerCorrectedUnixMs(), 1'700'000'000'000);

  const int64_t v = 1'800'000'000'000;
  net->On("POST", "*").Reply(200, json{{kServerTimePath, v}}.dump()).After(0.4).Times(1);
  eng::LogCapture log;
  eng::RoutineHandle h = StartPoll();  // sends now
  clock->Advance(0.4);
  engine->Frame();  // the answer comes exactly 0.4 s after the first attempt
  ASSERT_FALSE(h.Running());
  // The request leaves at 0 s and the answer comes at 0.4 s. The server's time is taken as read
  // halfway, so it is 0.2 s old on arrival and 200 ms are added.
  EXPECT_EQ(account().unix_time_when_started, v + 200);  // half the round trip
  EXPECT_TRUE(hub().IsServerTimeKnown());

  engine->RunFor(2);
  clock->SetDeviceUtcMs(0);  // the player moves the phone's clock
  // After 2 s of running the clock must stand 2000 ms past its start; the 20 ms leave room for
  // frame steps. If the device clock, now 0, were still read, the difference would be enormous.
  EXPECT_NEAR(static_cast<double>(hub().GetServerCorrectedUnixMs() - (v + 200)), 2000, 20);

  // The code: 10 digits of HMAC-SHA-256 over the default secret, at the device's time.
  auto sent = net->sent();
  ASSERT_EQ(sent.size(), 1u);
  // The generator takes seconds, so the 1'700'000'000'000 ms set above become 1'700'000'000. The
  // code has to come from the device's time, since the server's time arrives only with the answer.
  std::string code = FieldOf(sent[0].form, kFieldOneTimeCode);
  EXPECT_EQ(code, eng::Totp::Generate(kDefaultGeneralInfoCodeSecret, 1'700'000'000, 10, 30,
                                      eng::TotpAlgorithm::Sha256));
  EXPECT_EQ(FieldOf(sent[0].form, road::kFieldIdentityToken), "<absent>");
  EXPECT_EQ(FieldOf(sent[0].form, road::kFieldUserId), "<absent>");
  // The capture began before the poll started, so it covers both the sending and the handling of
  // the answer.
  EXPECT_FALSE(log.Contains(code));
  EXPECT_FALSE(log.Contains(kDefaultGeneralInfoCodeSecret));

  // A later answer without a time: the device's time becomes the clock.
  net->On("POST", "*").Reply(200, "{}");
  clock->SetDeviceUtcMs(1'750'000'000'000);
  RunPoll();
  EXPECT_NEAR(static_cast<double>(hub().GetServerCorrectedUnixMs() - 1'750'000'000'000), 0, 50);
}

TEST_F(GeneralInfoTest, UnansweredAttemptsGoRoundEveryServerAndChangeNothing) {
  eng::GameRandom().Script({1.0});  // start at the second website server
  // Rules are tried in the order they were added, so the one for the second website server must
  // come before the catch-all. An error status and a refused connection both make the poll move
  // on.
  net->On("POST", std::string(Web2) + "*").Reply(503, R"({"errors":{"code":"server_error"}})");
  net->On("POST", "*").Fail("connection refused");
  RunPoll();
  std::vector<std::string> urls;
  for (auto& r : net->sent()) urls.push_back(r.url);
  // The servers form one ring: Web1, Web2, App1, App2. Starting at the second gives Web2, App1,
  // App2 and then wraps round to Web1, with one attempt each.
  EXPECT_EQ(urls, (std::vector<std::string>{std::string(Web2) + kGeneralInfoPath, std::string(App1) + kGeneralInfoPath,
                                            std::string(App2) + kGeneralInfoPath,
                                            std::string(Web1) + kGeneralInfoPath}));
  EXPECT_FALSE(hub().IsServerTimeKnown());
  EXPECT_FALSE(account().websiteApiConnectionsWorking);
  EXPECT_TRUE(dialogs().allCreatedCurrentWarnings.empty());
}

// Versions are compared part by part as numbers. For 1.10.0 against 1.9.9 the second parts are 10
// and 9, so no update is due, although a comparison as text would put 1.10.0 first.
TEST_F(GeneralInfoTest, VersionNoticesCompareNumbers) {
  // An empty required or suggested version is left out of the answer, and an empty ignored one
  // leaves the player data as loaded. An ignored version silences just itself: with 1.1.0 ignored,
  // a suggested 1.1.0 stays quiet but 1.2.0 opens a dialog.
  struct Case {
    const char* app;
    const char* required;
    const char* suggested;
    const char* ignored;
    std::vector<std::string> dialogs;
  } cases[] = {
      {"1.2", "1.2.1", "", "", {"Update required"}},  // 1.2 is 1.2.0
      {"1.10.0", "1.9.9", "", "", {}},
      {"1", "1.0.1", "", "", {"Update required"}},
      {"1.0.0", "1.x.0", "", "", {}},  // a part that is no number counts as 0
      {"1.0.0", "", "1.1.0", "1.1.0", {}},
      {"1.0.0", "", "1.2.0", "1.1.0", {"Update available"}},
      {"1.0.0", "2.0.0", "2.1.0", "", {"Update required", "Update available"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.app) + " / " + c.required + " / " + c.suggested);
    // Set before Fresh, so the row's version holds from the moment the new scene starts.
    device->info.appVersion = c.app;
    Fresh();
    // This has to follow Fresh, because the player data is reached through the newly loaded hub.
    if (*c.ignored) data().ignored_suggested_app_version = c.ignored;
    json versions = json::object();
    if (*c.required) versions["required"] = c.required;
    if (*c.suggested) versions["suggested"] = c.suggested;
    Answer({{kServerTimePath, 1'800'000'000'000}, {"app_versions", versions}});
    RunPoll();
    EXPECT_EQ(DialogHeaders(), c.dialogs);
  }
}

TEST_F(GeneralInfoTest, TheUpdateButtonsOpenTheStorePageAndNotNowIgnoresThatVersion) {
  device->info.appVersion = "1.0.0";
  Answer({{kServerTimePath, 1'800'000'000'000}, {"app_versions", {{"required", "1.1.0"}, {"suggested", "1.2.0"}}}});
  RunPoll();
  ASSERT_EQ(dialogs().allCreatedCurrentWarnings.size(), 2u);
  // These raw pointers are good only while the manager's list holds the dialogs; the suggested one
  // is not used again after its "Not now" click.
  eng::Node* required = dialogs().allCreatedCurrentWarnings[0].get();
  eng::Node* suggested = dialogs().allCreatedCurrentWarnings[1].get();
  EXPECT_NE(TextsUnder(required).find("1.0.0"), std::string::npos);
  EXPECT_NE(TextsUnder(required).find("1.1.0"), std::string::npos);
  EXPECT_EQ(ButtonWithText(required, "Not now"), nullptr);  // no way out of the required update

  ASSERT_NE(ButtonWithText(required, "Update"), nullptr);
  ButtonWithText(required, "Update")->onClick();
  engine->Step();
  ASSERT_EQ(browser->opened().size(), 1u);
  EXPECT_EQ(browser->opened()[0], "https://play.google.com/store/apps/details?id=" + hub().appid);
  EXPECT_EQ(dialogs().allCreatedCurrentWarnings.size(), 2u);  // still open

  ASSERT_NE(ButtonWithText(suggested, "Not now"), nullptr);
  ButtonWithText(suggested, "Not now")->onClick();
  engine->Step();
  // "Not now" stores the version that was offered, the value a later poll compares with its
  // suggestion, and closes that one dialog.
  EXPECT_EQ(data().ignored_suggested_app_version, "1.2.0");
  EXPECT_EQ(dialogs().allCreatedCurrentWarnings.size(), 1u);
}

TEST_F(GeneralInfoTest, MaintenanceEntriesAreKeptAndTheWebsiteCountsAsWorking) {
  // The second entry below carries nothing but an id; missing fields must not cause an entry to be
  // dropped.
  json entry = {{"maintenance_id", "17"}, {"server_domain", "web1.test"}, {"maintenance_type", "maintenance"},
                {"discourage_clients", true}, {"title", "Shearing the servers"}};
  Answer({{kServerTimePath, 1'800'000'000'000}, {"maintenance_info", json::array({entry, {{"maintenance_id", "18"}}})}});
  // Set by hand so that the test can see a successful poll clear it.
  account().connectionErrorShown = true;
  RunPoll();
  ASSERT_EQ(account().current_maintenance_info.size(), 2u);
  EXPECT_EQ(account().current_maintenance_info[0].maintenance_id, "17");
  EXPECT_EQ(account().current_maintenance_info[0].server_domain, "web1.test");
  EXPECT_TRUE(account().current_maintenance_info[0].discourage_clients);
  EXPECT_TRUE(account().websiteApiConnectionsWorking);
  EXPECT_FALSE(account().connectionErrorShown);

  // An answer that is no JSON object keeps the entries it cannot read.
  net->On("POST", "*").Reply(200, "[1, 2]");
  eng::LogCapture log;
  RunPoll();
  EXPECT_EQ(account().current_maintenance_info.size(), 2u);
  EXPECT_TRUE(log.Contains("the maintenance entries stay as they were"));
}

TEST_F(GeneralInfoTest, TheCodeSecretAndStepAreSettingsWithBuiltInDefaults) {
  const auto file = dataFolder / "client_settings.json";
  // Each bad value costs one warning and falls back on its own default: an empty secret with a
  // step of 0 gives two, a secret of the wrong type gives one. A missing file or key is normal and
  // gives none.
  struct Case {
    const char* text;  // nullptr: no file
    std::string secret;
    int64_t step;
    int warnings;
  } cases[] = {
      {nullptr, kDefaultGeneralInfoCodeSecret, 30, 0},
      {R"({"generalInfoCodeSecret": "meadow-secret-x", "generalInfoCodeStepSeconds": 60})", "meadow-secret-x", 60, 0},
      {R"({"defaultSavePassphrase": "other"})", kDefaultGeneralInfoCodeSecret, 30, 0},
      {R"({"generalInfoCodeSecret": "", "generalInfoCodeStepSeconds": 0})", kDefaultGeneralInfoCodeSecret, 30, 2},
      {R"({"generalInfoCodeSecret": {"a": 1}})", kDefaultGeneralInfoCodeSecret, 30, 1},
      {"not json", kDefaultGeneralInfoCodeSecret, 30, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no file");
    std::filesystem::remove(file);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Load reads it.
    if (c.text) std::ofstream(file) << c.text;
    eng::LogCapture log;
    ClientSecretsSettings s = ClientSecretsSettings::Load(file);
    EXPECT_EQ(s.generalInfoCodeSecret, c.secret);
    EXPECT_EQ(s.generalInfoCodeStepSeconds, c.step);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), c.warnings);
    EXPECT_FALSE(log.Contains("meadow-secret-x"));
  }

  // The poll's generator reads the same file at start.
  std::ofstream(file, std::ios::trunc) << R"({"generalInfoCodeSecret": "meadow-secret-x", "generalInfoCodeStepSeconds": 60})";
  clock->SetDeviceUtcMs(1'700'000'000'000);
  // The scene was loaded before this file was written, so the generator is made again to pick up
  // the new settings.
  account().CreateOneTimeCodeGenerator();
  net->On("POST", "*").Reply(200, "{}");
  RunPoll();
  // The step changes the counter behind the code: 1'700'000'000 / 60 gives 28'333'333, while a
  // step of 30 would give 56'666'666.
  EXPECT_EQ(FieldOf(net->sent().back().form, kFieldOneTimeCode),
            eng::Totp::Generate("meadow-secret-x", 1'700'000'000, 10, 60, eng::TotpAlgorithm::Sha256));
}

}  // namespace
