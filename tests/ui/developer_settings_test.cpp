/*
 * Drives the hidden developer panel through a small scene: corner taps open it, moderator items
 * and key store lines are filled on opening, and ForceServers pins the account and sign-in layers
 * to one address. SetUp registers a scene builder, loads it, steps once so the managers start, and
 * then looks the components up again by object name. Tests change hub, key store or panel state
 * after SetUp and before OpenPanel, because that state belongs to the scene just built. Network
 * calls go to a scripted transport, whose log of sent requests shows which hosts were tried.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/secure_store_keys_script.h"
#include "core/url_sign_in_script.h"
#include "core/user_base_functions_script.h"
#include "engine/input/input_script.h"
#include "engine/native/natives.h"
#include "engine/platform/prefs.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/developer_settings_manager.h"

using namespace sheep;
using Dev = sheep::DeveloperSettingsManager;

namespace {

constexpr const char* kWeb1 = "https://web1.test";
constexpr const char* kWeb2 = "https://web2.test";
constexpr const char* kApp1 = "https://app1.test";
constexpr const char* kApp2 = "https://app2.test";

// Taps on the default 1080 × 1920 screen, origin bottom-left.
constexpr eng::Vec2 kLeft{100, 1800}, kRight{1000, 1800};

// The type is taken by value so that the coroutine frame owns it while suspended. The account is a
// plain pointer and must outlive the call. The flag is raised once the awaited call finishes, and
// its result is ignored, so a refused call counts as done too.
eng::Task<> CallRoad(UserBaseFunctionsScript* account, std::string type, std::shared_ptr<bool> done) {
  auto call = account->ModularApiCall(std::move(type), "/probe", {}, {});
  co_await call;
  *done = true;
}

// Hub, account layer, URL sign-in, key store and the developer panel; the
// answers come from a scripted transport.
class DeveloperSettingsTest : public testing_support::EngineTest {
 protected:
  // Table tests call this again for each row to get a fresh engine and scene. Pointers taken
  // before such a call belong to the previous scene, which is why the fields are looked up anew at
  // the end.
  void SetUp() override {
    eng::Natives::Clear();
    eng::EngineConfig config;
    config.frameStep = 0.05;
    Restart(config);
    // Copies the clock held after Restart, so the transport reads its time from the engine set up
    // just above.
    net = std::make_shared<eng::ScriptedTransport>([c = clock] { return c->RealNow(); });
    engine->SetTransport(net);
    // The builder runs when the scene is loaded, not here. Its local hub, account, url, keys and
    // dev are references inside the lambda and do not set the fixture fields of the same names.
    eng::World::RegisterScene("DeveloperSettingsTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      hub.websiteserverurl_array_predifined_live = {kWeb1, kWeb2};
      hub.appserverurl_array_predifined_live = {kApp1, kApp2};
      auto& account = AddManager<testing_support::ManualAccount>(b.Object("Account"), hub, &MainScript::userBaseScript);
      auto& url = AddManager<UrlSignInScript>(b.Object("UrlSignIn"), hub, account,
                                              &UserBaseFunctionsScript::urlsigninscript);
      url.SetEnabled(false);  // its start step would begin a sign-in
      auto& keys = b.Add<SecureStoreKeysScript>(b.Object("Keys"));
      hub.secureStoreKeysScript = &keys;
      auto& dev = AddManager<Dev>(b.Object("Dev"), hub);
      eng::Node& canvas = b.Ui("Canvas");
      // The panel starts inactive, so a test that finds it active knows the taps opened it.
      eng::Node& panel = b.Ui("Panel", &canvas, false);
      dev.developerSettingsPanel = &panel;
      // Unlike the panel, this item is not created inactive, so a hidden result shows that the
      // manager switched it off.
      eng::Node& moderator = b.Ui("Moderator", &panel);
      dev.onlyForModerators.push_back(&moderator);
      dev.infoText_saveSystemKeystore = &b.Add<eng::ui::Text>(b.Ui("Line1", &panel));
      dev.infoText_saveEncodedKey = &b.Add<eng::ui::Text>(b.Ui("Line2", &panel));
      dev.infoText_saveDecodedKey = &b.Add<eng::ui::Text>(b.Ui("Line3", &panel));
    });
    engine->world().LoadSceneNow("DeveloperSettingsTest");
    engine->Step();
    hub = engine->world().FindRoot("Hub")->Get<MainScript>();
    account = engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
    url = engine->world().FindRoot("UrlSignIn")->Get<UrlSignInScript>();
    keys = engine->world().FindRoot("Keys")->Get<SecureStoreKeysScript>();
    dev = engine->world().FindRoot("Dev")->Get<Dev>();
  }
  void TearDown() override { eng::Natives::Clear(); }

  eng::Node* panel() const { return dev->developerSettingsPanel.get(); }
  eng::Node* moderatorItems() const { return dev->onlyForModerators[0].get(); }
  // Lines count from 1, as in the scene: Line(1) reads lines[0]. The argument must be 1, 2 or 3,
  // since the index is not checked.
  std::string Line(int n) const {
    const eng::Ref<eng::ui::Text>* lines[] = {&dev->infoText_saveSystemKeystore, &dev->infoText_saveEncodedKey,
                                              &dev->infoText_saveDecodedKey};
    return (*lines[n - 1])->text();
  }

  // A press and release in one frame, `after` seconds later.
  void Tap(eng::Vec2 at, double after = 0.1) {
    // The wait comes before the tap, so the spacing between two taps is this time plus the frames
    // the tap itself uses.
    engine->RunFor(after);
    eng::InputScript in;
    in.Tap(at);
    // Plays the queued frames to the end before the input script goes out of scope.
    engine->Step(static_cast<int>(in.framesPending()));
  }
  void OpenPanel() {
    for (int i = 0; i < 3; ++i) {
      Tap(kLeft);
      Tap(kRight);
    }
    // A failed ASSERT returns from this helper alone; the calling test goes on to its next
    // statement.
    ASSERT_TRUE(panel()->activeSelf());
  }

  // The addresses one call on the road went to.
  std::vector<std::string> RoadHosts(const std::string& type) {
    size_t before = net->sent().size();
    // Shared with the coroutine, so the flag still exists if the wait times out and this function
    // returns while the call is pending.
    auto done = std::make_shared<bool>(false);
    eng::Spawn(CallRoad(account, type, done));
    EXPECT_TRUE(engine->RunUntil([&] { return *done; }, 120));
    std::vector<std::string> hosts;
    const auto sent = net->sent();
    for (size_t i = before; i < sent.size(); ++i) {
      const std::string& u = sent[i].url;
      hosts.push_back(u.substr(0, u.find('/', std::string("https://").size())));
    }
    return hosts;
  }

  std::shared_ptr<eng::ScriptedTransport> net;
  // These point into the loaded scene and own nothing; a further SetUp replaces them.
  MainScript* hub = nullptr;
  UserBaseFunctionsScript* account = nullptr;
  UrlSignInScript* url = nullptr;
  SecureStoreKeysScript* keys = nullptr;
  Dev* dev = nullptr;
};

// An opening needs six counted taps that alternate sides and begin on the left. A repeated side or
// a tap outside the corners adds nothing: L L R L R L counts as five and stays closed, and one
// more R makes six. At 0.5 s apart six taps span about 2.5 s, so the closed rows fail on position
// or order and not on time.
TEST_F(DeveloperSettingsTest, SixAlternatingCornerTapsWithinFourSecondsOpenThePanel) {
  struct Case {
    const char* what;
    std::vector<eng::Vec2> taps;
    double gap;  // seconds between taps
    bool opens;
  } cases[] = {
      {"left, right three times", {kLeft, kRight, kLeft, kRight, kLeft, kRight}, 0.5, true},
      {"starting on the right is not counted", {kRight, kLeft, kRight, kLeft, kRight, kLeft}, 0.5, false},
      {"a tap just below the corner", {kLeft, kRight, {100, 1740}, kRight, kLeft, kRight}, 0.5, false},
      {"a tap just inside the right edge", {kLeft, kRight, kLeft, {870, 1800}, kLeft, kRight}, 0.5, false},
      {"a repeated left tap counts once", {kLeft, kLeft, kRight, kLeft, kRight, kLeft}, 0.4, false},
      {"the repeated tap and the sixth", {kLeft, kLeft, kRight, kLeft, kRight, kLeft, kRight}, 0.4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (eng::Vec2 at : c.taps) Tap(at, c.gap);
    EXPECT_EQ(panel()->activeSelf(), c.opens);
    // The record of taps is bounded: older ones must drop out instead of piling up.
    EXPECT_LE(dev->tapTimes().size(), 6u);
  }
}

TEST_F(DeveloperSettingsTest, ASlowStartIsForgivenWhenTheLastSixTapsAreQuick) {
  // A pause after the first tap: the six span 4.4 s, the oldest is too old.
  Tap(kLeft);
  Tap(kRight, 2.0);
  // Leaving out the frames of the taps themselves, they fall at 0, 2.0, 2.6, 3.2, 3.8 and 4.4 s.
  // The seventh comes at 5.0 s, 3.0 s after the second, so the last six qualify even though that
  // run begins on the right.
  for (eng::Vec2 at : {kLeft, kRight, kLeft, kRight}) Tap(at, 0.6);
  EXPECT_FALSE(panel()->activeSelf());
  // A seventh tap is within 4 s of the second.
  Tap(kLeft, 0.6);
  EXPECT_TRUE(panel()->activeSelf());
  // Opening clears the record, so these taps cannot count towards another opening.
  EXPECT_TRUE(dev->tapTimes().empty());
}

// The threshold lies between 1 and 2: level 1 hides the items, level 2 shows them. A missing user
// record hides them as well, unless the development build flag is set.
TEST_F(DeveloperSettingsTest, ModeratorItemsFollowTheServersAdminLevel) {
  struct Case {
    std::optional<int> adminLevel;  // none: no user record
    bool developmentBuild;
    bool shown;
  } cases[] = {{std::nullopt, false, false}, {0, false, false}, {1, false, false},
               {2, false, true},           {5, false, true},  {std::nullopt, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.adminLevel.value_or(-1) << " dev " << c.developmentBuild);
    SetUp();
    if (c.adminLevel) {
      // The user record is optional and has to exist before its level is written. Rows without a
      // level leave it as SetUp did.
      hub->GetPlayerData().user = GetUserResultObject{};
      hub->GetPlayerData().user->admin_level = *c.adminLevel;
    }
    dev->developmentBuild = c.developmentBuild;
    OpenPanel();
    EXPECT_EQ(moderatorItems()->activeSelf(), c.shown);
  }
}

TEST_F(DeveloperSettingsTest, KeyStoreLinesTellTheStoreAndOnlyTheLengthsOfTheKeys) {
  const std::string wrapped = "wrapped-secret-value-0123456789";  // 31 characters
  const std::string key = "passphrase-secret-42";                 // 20 characters
  struct Case {
    bool initialized;
    secureKeyStoreType store;
    bool withKeys;
    std::string line1, line2, line3;
  } cases[] = {
      {false, secureKeyStoreType::AndroidKeystore, true, "Key store: not initialized", "kept", "kept"},
      {true, secureKeyStoreType::AndroidKeystore, true, "Key store: platform key store",
       "Stored key: present, 31 characters", "Key in memory: loaded, 20 characters"},
      {true, secureKeyStoreType::iOSKeychain, false, "Key store: platform key store", "Stored key: none",
       "Key in memory: none"},
      {true, secureKeyStoreType::deviceUniqueIdentifierUsed, true, "Key store: device identifier", "kept", "kept"},
      {true, secureKeyStoreType::saveSystemFallback, true, "Key store: save system fallback", "kept", "kept"},
      {true, secureKeyStoreType::Null, true, "Key store: none", "kept", "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line1);
    SetUp();
    keys->initialized = c.initialized;
    keys->currentStoreType = c.store;
    keys->saveDataCustomEncryptionKey = c.withKeys ? key : "";
    if (c.withKeys)
      eng::Prefs::SetString(SecureStoreKeysScript::kWrappedKeyPref, wrapped);
    else
      eng::Prefs::Delete(SecureStoreKeysScript::kWrappedKeyPref);
    // A marker text tells a line that was left alone from one that was rewritten.
    dev->infoText_saveEncodedKey->SetText("kept");
    dev->infoText_saveDecodedKey->SetText("kept");
    OpenPanel();
    EXPECT_EQ(Line(1), c.line1);
    EXPECT_EQ(Line(2), c.line2);
    EXPECT_EQ(Line(3), c.line3);
  }
}

TEST_F(DeveloperSettingsTest, PinnedServersCarryTheRoadAloneUntilRestored) {
  // With each request refused, the call has to use up its retries, which is what reveals whether a
  // later attempt leaves the pinned server.
  net->On("*", "*").Fail("refused");
  testing_support::SignInGuestWithFreshToken(hub->GetPlayerData(), *account);
  dev->ForceServers(Dev::kAppServer2);
  dev->ForceServers(Dev::kWebsite2);
  EXPECT_EQ(account->appserverurl, kApp2);
  EXPECT_EQ(url->websiteurl, kWeb2);
  // Pinning shrinks the list to one entry as well as setting the current address, so moving on
  // through the list leads back to the same server.
  EXPECT_EQ(url->websiteurl_array, std::vector<std::string>{kWeb2});
  struct Road {
    const char* type;
    const char* pinned;
  } roads[] = {{UserBaseFunctionsScript::ServerTypeAppServer, kApp2}, {UserBaseFunctionsScript::ServerTypeWebsite, kWeb2}};
  for (const Road& r : roads) {
    std::vector<std::string> hosts = RoadHosts(r.type);
    EXPECT_GT(hosts.size(), 1u) << r.type;  // every attempt, not just the first, stays on the pin
    for (const std::string& h : hosts) EXPECT_EQ(h, r.pinned) << r.type;
  }

  dev->ForceServers(Dev::kRestoreServers);
  EXPECT_EQ(account->appserverurl_array, (std::vector<std::string>{kApp1, kApp2}));
  EXPECT_EQ(account->websiteurl_array, (std::vector<std::string>{kWeb1, kWeb2}));
  EXPECT_EQ(url->websiteurl_array, (std::vector<std::string>{kWeb1, kWeb2}));
  EXPECT_EQ(account->appserverurl, kApp2);  // the current address stays until the road moves on
}

TEST_F(DeveloperSettingsTest, PinningPicksOnlyConfiguredAddresses) {
  // A copy, so later changes to the account's list do not alter the expected value.
  const std::vector<std::string> before = account->appserverurl_array;
  // Unknown identifiers and positions beyond the list change nothing.
  dev->initial_appserverurl_array = {kApp1};
  dev->ForceServers(Dev::kAppServer2);
  dev->ForceServers("https://evil.test");
  dev->ForceServers("");
  EXPECT_EQ(account->appserverurl_array, before);
  // A foreign address slipped into the public list is refused, also on restore.
  dev->initial_appserverurl_array = {"https://evil.test", kApp1};
  dev->initial_websiteurl_array = {"https://evil.test"};
  // Position one now holds the foreign address in both lists, so both pins must be refused and the
  // lists stay as they were.
  dev->ForceServers(Dev::kAppServer1);
  dev->ForceServers(Dev::kWebsite1);
  EXPECT_EQ(account->appserverurl_array, before);
  EXPECT_NE(account->appserverurl, "https://evil.test");
  EXPECT_NE(account->websiteurl, "https://evil.test");
  dev->ForceServers(Dev::kRestoreServers);
  // Restoring filters the entries one by one: the foreign app address is dropped and kApp1 stays.
  // The website list has no acceptable entry, and the account must still end up with both
  // configured addresses, not an empty list.
  EXPECT_EQ(account->appserverurl_array, std::vector<std::string>{kApp1});
  EXPECT_EQ(account->websiteurl_array, (std::vector<std::string>{kWeb1, kWeb2}));
}

}  // namespace
