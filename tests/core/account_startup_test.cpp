/*
 * Runs the account's start-up against a scripted identity service and a scripted transport, and
 * checks who ends up signed in, which requests go out and when the scene is loaded again. Launch
 * builds a new engine run and scene for one set of saved player data, so a test can loop over
 * cases by calling it once per case. The order inside Launch matters: services come before the
 * scene, saved data after it, and the start steps run last. Tests then advance frames and read the
 * account component, the player data and the sent requests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/async/main_thread.h"
#include "engine/core/log.h"
#include "support/scripted_identity_service.h"
#include "engine/native/natives.h"
#include "support/scripted_transport.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "ui/display_notification_manager.h"

using namespace sheep;
using testing_support::EngineTest;
using Status = eng::IdentityDependencyStatus;

namespace {

// What the saved player data says about earlier sign-ins.
struct Saved {
  bool was_signed_in = false;
  bool with_identity = false;
  // Also makes Launch store a guest refresh token, which the scripted renewal route exchanges for
  // an access token.
  bool as_guest = false;
  bool allow_identity = false;
  // Makes Launch store a user with the id "u1". The settings refresh loop runs only while such a
  // record exists.
  bool user_record = false;
};

class AccountStartupTest : public EngineTest {
 protected:
  // The registered natives outlive a single fixture, so they are cleared to keep this identity
  // service out of the next test.
  void TearDown() override { eng::Natives::Clear(); }

  // Starts the scene on player data saved as `saved`; `prepare` scripts the
  // identity service before the scene's creation.
  void Launch(Saved saved, std::function<void(eng::ScriptedIdentityService&)> prepare = {}, double frameStep = 1.0 / 60) {
    eng::EngineConfig config;
    // Tests that cover many minutes pass 0.25 here: 1000 s is then 4000 frames instead of 60,000.
    config.frameStep = frameStep;
    Restart(config);
    // Scenes belong to the engine: each run registers its own.
    eng::World::RegisterScene("AccountStartupTest", [](eng::SceneBuilder& b) {
      testing_support::BuildSignInScene(b, {"https://a.test", "https://b.test"},
                                        {"https://app1.test", "https://app2.test"});
    });
    eng::Natives::Clear();
    // The delivery mode is read at this point, so a test that wants the worker thread must set it
    // before calling Launch.
    identity = std::make_shared<eng::ScriptedIdentityService>(delivery);
    // Runs before the scene exists, so a signed-in user, a dependency status or scripted random
    // draws are in place when the components first ask for them.
    if (prepare) prepare(*identity);
    eng::Natives::Set<eng::IdentityService>(identity);
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    net->On("POST", std::string("*") + road::kGuestRenewalPath)
        .Reply(200, R"({"result":"success","guest_access_token":"access-1"})");
    // Requests other than the guest renewal get an empty 404, so no account record ever arrives
    // from a server; what the data holds comes from Launch.
    net->On("*", "*").Reply(404, "");
    engine->SetTransport(net);
    engine->world().LoadSceneNow("AccountStartupTest");
    // The player data is reached through the hub, so it can be filled only after the scene is
    // loaded, and must be filled before the step below, in which the start steps read it.
    PlayerData& d = data();
    d.was_signed_in = saved.was_signed_in;
    d.was_signed_in_with_firebase = saved.with_identity;
    d.was_signed_in_as_guest = saved.as_guest;
    d.allow_ever_using_firebase_sign_in = saved.allow_identity;
    if (saved.as_guest) d.guestRefreshToken = "refresh-1";
    if (saved.user_record) {
      GetUserResultObject user;
      user.user_id = "u1";
      d.user = user;
    }
    // Set to true on purpose, so that a test can see the start steps clear it.
    d.signed_in = true;
    engine->Step();  // the start steps
  }

  // Looked up anew on each call, because a data reset loads the scene again and replaces the
  // components. A reference kept across such a reload would dangle.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  // Waits (without frames) until a worker has posted to the main thread, then runs a frame.
  void StepOnceHandedOver() {
    // The spin is bounded, so a worker that never posts leads to failed expectations instead of a
    // test that hangs.
    for (int spin = 0; spin < 50'000'000 && eng::MainThread::Pending() == 0; ++spin) std::this_thread::yield();
    engine->Step();
  }
  // Counts by the end of the URL, so the result doesn't depend on which server the account drew.
  size_t SentTo(const std::string& suffix) const {
    size_t n = 0;
    for (auto& s : net->sent()) n += s.url.ends_with(suffix);
    return n;
  }

  // Inline keeps the frame of each completion exact; one test takes the worker.
  eng::ScriptedIdentityService::Delivery delivery = eng::ScriptedIdentityService::Delivery::Inline;
  std::shared_ptr<eng::ScriptedIdentityService> identity;
  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(AccountStartupTest, TheInitialDrawPicksTheFirstServerAboveItsThreshold) {
  // The rows sit directly on both sides of each threshold: a website draw of 20 still gives the
  // second server and 21 the first, and for the app server the same happens between 50 and 51.
  struct Case {
    double websiteDraw, appDraw;  // mapped to 1..100
    const char* website;
    const char* app;
  } cases[] = {
      {0.195, 0.495, "https://b.test", "https://app2.test"},  // n = 20, m = 50
      {0.205, 0.505, "https://a.test", "https://app1.test"},  // n = 21, m = 51
  };
  for (const auto& c : cases) {
    // The draws go to the new run's generator, before its scene is made.
    Launch({}, [&](eng::ScriptedIdentityService&) { eng::GameRandom().Script({c.websiteDraw, c.appDraw}); });
    EXPECT_EQ(account().websiteurl, c.website);
    EXPECT_EQ(account().appserverurl, c.app);
    EXPECT_EQ(account().websiteurl_array_default, account().websiteurl_array);
    EXPECT_EQ(account().appserverurl_array_default.size(), 2u);
  }
}

TEST_F(AccountStartupTest, RotationMovesOnceInAGuardTimeAndWrapsToTheFirst) {
  Launch({});
  UserBaseFunctionsScript& a = account();
  struct Case {
    const char* what;
    std::vector<std::string> list;
    std::string from;
    std::string to;
  } cases[] = {
      {"next entry", {"https://a.test", "https://b.test", "https://c.test"}, "https://a.test", "https://b.test"},
      {"last wraps to first", {"https://a.test", "https://b.test"}, "https://b.test", "https://a.test"},
      {"unknown gives first", {"https://a.test", "https://b.test"}, "https://gone.test", "https://a.test"},
      {"empty list stays", {}, "https://a.test", "https://a.test"},
  };
  for (const auto& c : cases) {
    // Longer than the 0.3 s guard time, so the rotation of the previous case can't block this one.
    engine->RunFor(0.35);
    a.websiteurl_array = c.list;
    a.websiteurl = c.from;
    a.appserverurl_array = c.list;
    a.appserverurl = c.from;
    a.RotateWebsiteServer();
    // Runs in the same frame as the website rotation, and both must move: the guard of one list
    // must not hold back the other.
    a.RotateAppServer();
    EXPECT_EQ(a.websiteurl, c.to) << c.what;
    EXPECT_EQ(a.appserverurl, c.to) << c.what;
  }
  // A second rotation within 0.3 s does nothing; after that it moves again.
  a.websiteurl_array = {"https://a.test", "https://b.test"};
  a.websiteurl = "https://a.test";
  engine->RunFor(0.35);
  a.RotateWebsiteServer();
  engine->RunFor(0.2);
  a.RotateWebsiteServer();
  EXPECT_EQ(a.websiteurl, "https://b.test");
  engine->RunFor(0.15);
  // This is 0.35 s after the first rotation but only 0.15 s after the blocked one. It moves, and
  // wraps to the first entry, only if a blocked attempt doesn't restart the guard time.
  a.RotateWebsiteServer();
  EXPECT_EQ(a.websiteurl, "https://a.test");
}

TEST_F(AccountStartupTest, ANewPlayerSendsNoAccountRequestsAndTheRefreshLoopWaitsForAUser) {
  eng::LogCapture log;
  Launch({}, {}, 0.25);
  EXPECT_FALSE(data().signed_in) << "cleared at start";
  ASSERT_TRUE(engine->RunUntil([&] { return account().user_checked; }, 1));
  EXPECT_FALSE(account().user_signed_in);
  // Longer than the 900 s refresh interval, so a loop that ran without a user would have logged by
  // now.
  engine->RunFor(1000);
  EXPECT_EQ(SentTo(account_calls::kUserCheckPath), 0u);
  EXPECT_EQ(SentTo(account_calls::kFirstCallPath), 0u);
  // Also shows that requests do reach the transport, which gives the zero counts above their
  // meaning.
  EXPECT_GE(SentTo(account_calls::kGeneralInfoPath), 1u) << "the general-info poll waits for nothing";
  EXPECT_FALSE(log.Contains("settings refresh due"));
  EXPECT_FALSE(engine->world().SceneLoadPending());
}

TEST_F(AccountStartupTest, WithAFailedDependencyCheckOnlyAGuestGetsAUserCheck) {
  for (bool guest : {false, true}) {
    Saved saved{.was_signed_in = true, .with_identity = !guest, .as_guest = guest, .allow_identity = !guest};
    Launch(saved, [](eng::ScriptedIdentityService& s) {
      // The service holds a signed-in user, but with this status the account never takes the
      // service, so firebase_auth stays empty and user_checked stays false in both rounds.
      s.SetDependencyStatus(Status::UnavailableMissing);
      s.SetSignedInUser("fb-1");
    });
    engine->RunFor(3);
    EXPECT_FALSE(account().user_checked);
    EXPECT_FALSE(account().firebase_auth);
    // The guest's check depends on the guest token and not on the identity service, so it goes out
    // exactly once even here. The identity player has no other way in and sends none.
    EXPECT_EQ(SentTo(account_calls::kUserCheckPath), guest ? 1u : 0u) << (guest ? "guest" : "identity");
    EXPECT_FALSE(engine->world().SceneLoadPending());
  }
}


TEST_F(AccountStartupTest, TheIdentityUserFoundAtStartIsKeptOnlyWhenAllowed) {
  struct Case {
    const char* what;
    Saved saved;
    bool keptSignedIn;
  } cases[] = {
      {"allowed", {.was_signed_in = true, .with_identity = true, .allow_identity = true}, true},
      {"never allowed, guest", {.was_signed_in = true, .as_guest = true}, false},
  };
  for (const auto& c : cases) {
    Launch(c.saved, [](eng::ScriptedIdentityService& s) { s.SetSignedInUser("fb-1"); });
    ASSERT_TRUE(engine->RunUntil([&] { return account().user_checked; }, 1)) << c.what;
    engine->Step(2);
    EXPECT_EQ(account().user_signed_in, c.keptSignedIn) << c.what;
    EXPECT_EQ(data().was_signed_in_with_firebase, c.keptSignedIn) << c.what;
    // Dropping the user on the account's side is not enough: when it isn't kept, the service
    // itself must be signed out too.
    EXPECT_EQ(identity->CurrentUser() != nullptr, c.keptSignedIn) << c.what;
    // The service is taken in both cases; what differs is only whether its user is kept.
    EXPECT_EQ(account().firebase_auth, identity) << c.what;
    EXPECT_FALSE(engine->world().SceneLoadPending()) << c.what << ": a guest is not reset";
  }
}

// No user is scripted in the service, so each case starts signed out. A reset follows when the
// saved data says the player was signed in and not as a guest, which includes a record that names
// neither way.
TEST_F(AccountStartupTest, ASignedOutIdentityPlayerIsResetAndAGuestIsNot) {
  struct Case {
    const char* what;
    Saved saved;
    bool reset;
  } cases[] = {
      {"identity player", {.was_signed_in = true, .with_identity = true, .allow_identity = true}, true},
      {"signed in, neither way", {.was_signed_in = true}, true},
      {"guest", {.was_signed_in = true, .as_guest = true}, false},
      {"never signed in", {}, false},
  };
  for (const auto& c : cases) {
    Launch(c.saved);
    ASSERT_TRUE(engine->RunUntil([&] { return account().user_checked; }, 1)) << c.what;
    EXPECT_FALSE(data().was_signed_in_with_firebase) << c.what;
    // The data reset ends by loading the scene again about 3 s later.
    uint64_t loads = engine->world().sceneLoads();
    // Leaves room for the delay of about 3 s before the reload. The count was read after Launch,
    // so Launch's own load isn't taken for a reset.
    engine->RunFor(5);
    EXPECT_EQ(engine->world().sceneLoads() > loads, c.reset) << c.what;
  }
}

TEST_F(AccountStartupTest, StateChangesOfTheServiceSignInAndOutOnTheMainThread) {
  delivery = eng::ScriptedIdentityService::Delivery::WorkerThread;
  Launch({.was_signed_in = true, .as_guest = true});
  engine->Step();  // the dependency check goes out
  StepOnceHandedOver();
  ASSERT_TRUE(account().user_checked);
  ASSERT_EQ(account().firebase_auth, identity);
  identity->SignInWithCustomToken(eng::ScriptedIdentityService::MintCustomToken("fb-2"));
  // The worker signs in; the notice reaches the account only in a frame.
  for (int spin = 0; spin < 50'000'000 && eng::MainThread::Pending() == 0; ++spin) std::this_thread::yield();
  // The notice is already queued here but no frame has run, so a change now would mean that the
  // handler ran on the worker's thread.
  EXPECT_FALSE(account().user_signed_in);
  StepOnceHandedOver();
  ASSERT_TRUE(account().user_signed_in);
  EXPECT_TRUE(data().was_signed_in_with_firebase);
  ASSERT_TRUE(account().firebase_user);
  EXPECT_EQ(account().firebase_user->uid, "fb-2");
  EXPECT_TRUE(account().user_checked);

  // Read before the sign-out, so that the later comparison sees only the reload that the sign-out
  // causes.
  uint64_t loads = engine->world().sceneLoads();
  identity->SignOut();
  ASSERT_TRUE(engine->RunUntil([&] { return !account().user_signed_in; }, 2));
  EXPECT_FALSE(data().was_signed_in_with_firebase);
  EXPECT_FALSE(account().firebase_user);
  engine->RunFor(5);
  // The player was launched as a guest, but the sign-in in between set
  // was_signed_in_with_firebase, so this sign-out does lead to a reset.
  EXPECT_GT(engine->world().sceneLoads(), loads) << "the identity player's data is reset";
  // The reloaded scene listens once; the old component listens no more.
  EXPECT_EQ(identity->stateChanged.RuntimeCount(), 1u);
}

TEST_F(AccountStartupTest, SignOutEndsTheSessionAndTheAllowanceAlsoBeforeTheServiceIsPrepared) {
  Launch({.was_signed_in = true, .with_identity = true, .allow_identity = true},
         [](eng::ScriptedIdentityService& s) { s.SetSignedInUser("fb-1"); });
  // Pins the premise: after Launch's single step the account hasn't taken the service yet, so
  // SignOut must reach it without firebase_auth.
  ASSERT_FALSE(account().firebase_auth);
  account().SignOut();
  EXPECT_FALSE(identity->CurrentUser());
  EXPECT_FALSE(data().allow_ever_using_firebase_sign_in);
}

TEST_F(AccountStartupTest, SettingsAreRefreshedEvery900SecondsAndOnceOnReturnFromTheProfilePage) {
  eng::LogCapture log;
  Launch({.was_signed_in = true, .as_guest = true, .user_record = true}, {}, 0.25);
  auto refreshes = [&] {
    int n = 0;
    for (auto& line : log.Lines()) n += line.text.find("settings refresh due") != std::string::npos;
    return n;
  };
  // The times add up to 899, 901 and 1801 s, just before the first refresh, just after it and just
  // after the second.
  engine->RunFor(899);
  EXPECT_EQ(refreshes(), 0);
  engine->RunFor(2);
  EXPECT_EQ(refreshes(), 1);
  engine->RunFor(900);
  EXPECT_EQ(refreshes(), 2);

  account().WentForProfileSettingsChanges();
  engine->SetFocus(false);
  engine->SetFocus(true);
  engine->SetFocus(false);
  engine->SetFocus(true);
  // Two returns of focus add one refresh, not two: the first return uses up the mark set by
  // WentForProfileSettingsChanges.
  EXPECT_EQ(refreshes(), 3);

  // Without a user record the loop ends after the wait under way.
  data().user.reset();
  // Brings the time to 2701 s. The wait that began at about 1800 s still ends in a refresh, the
  // fourth, and only then does the loop stop, so the next 1800 s add nothing.
  engine->RunFor(900);
  EXPECT_EQ(refreshes(), 4);
  engine->RunFor(1800);
  EXPECT_EQ(refreshes(), 4);
}

TEST(FirstUserSettingsTest, AnEmptySettingsListReadsAsTheDefaultEntry) {
  GetUserResultObject user;
  user.user_settings.clear();
  EXPECT_FALSE(FirstUserSettings(user).parental_setting_no_purchases);
  user.user_settings.resize(2);
  // Only the first of the two entries is changed, so a true result shows that entry 0 is the one
  // read.
  user.user_settings[0].parental_setting_no_purchases = true;
  EXPECT_TRUE(FirstUserSettings(user).parental_setting_no_purchases);
}

}  // namespace
