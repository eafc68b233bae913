/*
 * Checks which banner the account's connection diagnosis shows, and how soon, with host look-ups
 * and pings scripted. SetUp registers both services and builds a scene with the server lists, the
 * account and the banner templates. A test then scripts which addresses answer, passes in the
 * servers a failure was about, advances the clock and reads the keys of the newest banner.
 * Addresses without a scripted answer stay silent, so a test that scripts none plays an offline
 * device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/native/natives.h"
#include "support/scripted_host_probe.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "support/engine_fixture.h"
#include "ui/display_notification_manager.h"
#include "ui/localized_text.h"
#include "ui/notification_templates.h"

using namespace sheep;
using testing_support::EngineTest;

namespace {

// Banners by their header and body keys.
constexpr const char* kServersUnreachableKey = "road_servers_unreachable_title";
constexpr const char* kNoInternetKey = "road_no_internet_text";

const std::vector<std::string> kWebsites = {"https://web1.test", "https://web2.test/api"};
const std::vector<std::string> kAppServers = {"https://app1.test:8443"};

// Servers resolve to 10.0.0.x; public hosts are pinged by address.
const std::map<std::string, std::string> kAddresses = {
    {"web1.test", "10.0.0.1"}, {"web2.test", "10.0.0.2"}, {"app1.test", "10.0.1.1"}};

class ConnectionDiagnosisTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    // Both scripted services run on the engine's clock, so a reply "after 0.3 s" arrives as the
    // test advances frames, not in real time.
    auto now = [c = clock] { return c->RealNow(); };
    lookup = std::make_shared<eng::ScriptedHostLookup>(now);
    pinger = std::make_shared<eng::ScriptedPinger>(now);
    for (const auto& [host, address] : kAddresses) lookup->Answer(host, {address});
    eng::Natives::Set<eng::HostLookup>(lookup);
    eng::Natives::Set<eng::Pinger>(pinger);

    eng::World::RegisterScene("ConnectionDiagnosisTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      hub.websiteserverurl_array_predifined_live = kWebsites;
      hub.appserverurl_array_predifined_live = kAppServers;
      AddManager(b.Object("Account"), hub, &MainScript::userBaseScript);
      eng::Node& canvas = b.Ui("Canvas");
      canvas.Add<eng::ui::Canvas>();
      auto& banners = b.Add<DisplayNotificationManager>(b.Object("Notifications"));
      BuildNotificationTemplates(canvas, banners);
      hub.displaynotificationmanager = &banners;
    });
    engine->world().LoadSceneNow("ConnectionDiagnosisTest");
    // These raw pointers are good only for the scene just loaded; calling SetUp again replaces
    // them.
    account = engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
    banners = engine->world().FindRoot("Notifications")->Get<DisplayNotificationManager>();
    engine->Step();
  }
  void TearDown() override { eng::Natives::Clear(); }

  size_t BannerCount() const { return banners->notificationparent->childCount(); }
  // Header and body keys of the newest banner.
  std::pair<std::string, std::string> NewestKeys() const {
    // The newest banner is the first child. At least one banner must be up, so tests check
    // BannerCount first.
    eng::Node* banner = banners->notificationparent->child(0);
    auto key = [banner](const char* part) {
      eng::Node* n = banner->Find(std::string(DisplayNotificationManager::kBodyName) + "/" + part);
      auto* text = n ? n->Get<LocalizedText>() : nullptr;
      // A missing part or label gives an empty key, which shows up as a failed comparison and not
      // as a crash.
      return text ? text->LocalizationKey : std::string();
    };
    return {key(DisplayNotificationManager::kTwoLineHeaderName), key(DisplayNotificationManager::kTwoLineTextName)};
  }

  std::shared_ptr<eng::ScriptedHostLookup> lookup;
  std::shared_ptr<eng::ScriptedPinger> pinger;
  UserBaseFunctionsScript* account = nullptr;
  DisplayNotificationManager* banners = nullptr;
};

TEST_F(ConnectionDiagnosisTest, OfflineShowsTheNoInternetBannerAfterThreeAndAHalfSeconds) {
  account->CheckAndShowInternetConnectionError(kWebsites);
  // The two runs end at 3.4 s and 3.6 s and so enclose the 3.5 s at which the diagnosis gives up
  // waiting.
  engine->RunFor(3.4);
  EXPECT_EQ(BannerCount(), 0u);
  engine->RunFor(0.2);
  ASSERT_EQ(BannerCount(), 1u);
  EXPECT_EQ(NewestKeys(), std::make_pair(std::string(road::kErrorTitleKey), std::string(kNoInternetKey)));
  engine->RunFor(5);
  EXPECT_EQ(BannerCount(), 1u);
}

// An answer from one of the servers concerned means a server problem. An answer from another
// server or from a public host means that the servers are unreachable, and no answer in time means
// offline.
TEST_F(ConnectionDiagnosisTest, TheBannerSaysWhetherTheServersFailAreUnreachableOrTheDeviceIsOffline) {
  const std::pair<std::string, std::string> serverProblem{road::kServerProblemKey, road::kServerProblemKey};
  const std::pair<std::string, std::string> unreachable{kServersUnreachableKey, road::kServersUnavailableTextKey};
  const std::pair<std::string, std::string> offline{road::kErrorTitleKey, kNoInternetKey};
  struct Case {
    const char* name;
    std::vector<std::string> about;
    std::map<std::string, double> answering;  // address -> reply after seconds
    std::pair<std::string, std::string> banner;
    // A server's reply at 0.3 s must settle the matter by 0.6 s. Cases without a timely server
    // reply may take the full wait of 3.5 s, and a reply at 3.6 s comes too late to count.
    double latest;  // the banner is up by then
  };
  const std::vector<Case> cases = {
      {"a website answers, the website failed", kWebsites, {{"10.0.0.2", 0.3}}, serverProblem, 0.6},
      {"the app server answers, the website failed", kWebsites, {{"10.0.1.1", 0.3}}, unreachable, 0.6},
      {"an app server with a port answers, it failed", kAppServers, {{"10.0.1.1", 0.3}}, serverProblem, 0.6},
      {"only a public host answers", kWebsites, {{"8.8.8.8", 0.2}}, unreachable, 3.6},
      {"no servers concerned, a server answers", {}, {{"10.0.0.1", 0.3}}, unreachable, 0.6},
      {"no servers concerned, nothing answers", {}, {}, offline, 3.6},
      {"a server answers too late", kWebsites, {{"10.0.0.1", 3.6}}, offline, 3.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case a new scene and a pinger without answers; a banner left from the case before
    // would end the wait below at once.
    SetUp();
    for (const auto& [address, after] : c.answering) pinger->Answer(address, after);
    double start = clock->RealNow();
    account->CheckAndShowInternetConnectionError(c.about);
    ASSERT_TRUE(engine->RunUntil([&] { return BannerCount() > 0; }, 10));
    EXPECT_LE(clock->RealNow() - start, c.latest);
    EXPECT_EQ(NewestKeys(), c.banner);
    // Runs past the 3.5 s limit, so that an early verdict followed by a second banner at the
    // time-out would be caught.
    engine->RunFor(4);
    EXPECT_EQ(BannerCount(), 1u);
  }
}

TEST_F(ConnectionDiagnosisTest, AServerThatDoesNotResolveIsSkippedTheOthersStillCount) {
  // Replaces the address given in SetUp with an empty list, so this host no longer resolves.
  lookup->Answer("web1.test", {});
  pinger->Answer("10.0.0.2", 0.2);
  // Only web1 is concerned. The answer comes from web2, another website, and therefore counts as
  // the servers being unreachable, not as a server problem.
  account->CheckAndShowInternetConnectionError({kWebsites[0]});
  ASSERT_TRUE(engine->RunUntil([&] { return BannerCount() > 0; }, 10));
  EXPECT_EQ(NewestKeys().first, kServersUnreachableKey);
  std::vector<std::string> pinged = pinger->pinged();
  EXPECT_EQ(std::count(pinged.begin(), pinged.end(), "10.0.0.2"), 1);
  EXPECT_EQ(pinged.size(), 2u + 3u);  // two resolved servers, three public hosts
}

TEST_F(ConnectionDiagnosisTest, WithoutLookUpOrPingerNothingIsShown) {
  // Cleared after the scene was made, so the diagnosis must cope with services that are gone by
  // the time it is asked.
  eng::Natives::Clear();
  account->CheckAndShowInternetConnectionError(kWebsites);
  // Runs past the 3.5 s wait, so a late offline banner would be seen as well.
  engine->RunFor(5);
  EXPECT_EQ(BannerCount(), 0u);
}

}  // namespace
