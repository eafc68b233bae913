/*
 * Drives the Google and Apple sign-in buttons of a small scene from the tap to the player data,
 * the panels and the log. ProviderScene holds the scene, its accessors and the scripted provider
 * clients. One fixture built on it signs in through a local server over real connections; the
 * other uses a scripted identity service and transport, to play out cancelled, failed and
 * incomplete provider answers. A test sets the provider's answer, taps, lets the engine run and
 * then checks flags, data and log. Services must be registered before the scene is loaded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/add_manager.h"
#include "core/apple_sign_in_script_ios.h"
#include "core/firebase_sign_in_script.h"
#include "core/google_sign_in_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/native/http_identity_service.h"
#include "engine/native/natives.h"
#include "engine/net/curl_transport.h"
#include "engine/platform/prefs.h"
#include "engine/scene/world.h"
#include "protocol/identity.h"
#include "server/all_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "support/scripted_identity_service.h"
#include "support/scripted_provider_sign_in.h"
#include "support/scripted_transport.h"

using namespace sheep;
using testing_support::EngineTest;
using Google = eng::ScriptedGoogleSignIn;
using Apple = eng::ScriptedAppleSignIn;

namespace {

// The tests look for this text in the log to tell whether the banner came up, rather than for a
// scene object.
constexpr const char* kBanner = "sign-in-failed banner shown";

// The sign-in scene with both provider components, on the given servers.
void BuildProviderScene(eng::SceneBuilder& b, std::vector<std::string> websites, std::vector<std::string> apps) {
  // Has to run first: the Hub looked up below must already be in the scene, since the provider
  // components are attached to its MainScript.
  testing_support::BuildSignInScene(b, std::move(websites), std::move(apps));
  eng::Node& node = b.Object("Providers");
  MainScript& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
  AddManager(node, hub, &MainScript::googleSignInScript);
  AddManager<AppleSignInScript_ios>(node, hub);
}

// What the scene and its checks share, whatever serves the identity service.
class ProviderScene : public EngineTest {
 protected:
  void LoadScene(std::vector<std::string> websites, std::vector<std::string> apps) {
    // The lambda holds its own copies of the address lists, because the scene can be loaded again
    // by name after LoadScene has returned.
    eng::World::RegisterScene("ProviderSignInTest", [websites, apps](eng::SceneBuilder& b) {
      BuildProviderScene(b, websites, apps);
    });
    engine->world().LoadSceneNow("ProviderSignInTest");
    engine->Step();
  }
  void RegisterProviders() {
    // The registry and the test share the same two objects, so an answer set on google or apple
    // later in a test reaches the scripts.
    eng::Natives::Set<eng::GoogleSignIn>(google);
    eng::Natives::Set<eng::AppleSignInManager>(apple);
  }
  // Looks the object up on each call, as the accessors below do, so a test that reloads the scene
  // gets the new components and not stale references.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  GoogleSignInScript& googleScript() { return *engine->world().FindRoot("Providers")->Get<GoogleSignInScript>(); }
  AppleSignInScript_ios& appleScript() { return *engine->world().FindRoot("Providers")->Get<AppleSignInScript_ios>(); }
  ProviderSignInScript& script(bool isApple) {
    return isApple ? static_cast<ProviderSignInScript&>(appleScript()) : googleScript();
  }
  void Tap(bool isApple) {
    if (isApple)
      appleScript().SignInWithAppleButtonPressed();
    else
      googleScript().OnSignIn();
  }
  PlayerData& data() { return hub().GetPlayerData(); }
  bool MainShown() { return engine->world().FindPath("Canvas/Main")->activeSelf(); }

  std::shared_ptr<Google> google = std::make_shared<Google>();
  std::shared_ptr<Apple> apple = std::make_shared<Apple>();
};

// ---- against the local server ------------------------------------------------------

class ProviderSignInServerTest : public ProviderScene {
 protected:
  void SetUp() override {
    sheep::server::RegisterAllRoutes(server.server());
    // Puts the engine on the system clock because the replies come over real connections. The
    // transport is set after that, on the restarted engine, and is shared with the identity
    // service.
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    auto transport = std::make_shared<eng::CurlTransport>();
    engine->SetTransport(transport);
    eng::Natives::Clear();
    identity = std::make_shared<eng::HttpIdentityService>(
        eng::HttpIdentityService::Options{.baseUrl = server->IdentityBase(), .transport = transport});
    eng::Natives::Set<eng::IdentityService>(identity);
    RegisterProviders();
    LoadScene({server->WebsiteBase(0), server->WebsiteBase(1)}, {server->AppBase(0), server->AppBase(1)});
  }
  // The registry is static and not part of the fixture, so it is emptied to keep these services
  // out of the next test.
  void TearDown() override { eng::Natives::Clear(); }

  LocalServerFixture server;
  std::shared_ptr<eng::HttpIdentityService> identity;
};

TEST_F(ProviderSignInServerTest, EachProviderSignsInChecksTheUserAndShowsTheMainPanels) {
  for (bool isApple : {false, true}) {
    SCOPED_TRACE(isApple ? "Apple" : "Google");
    // Another player on the same device: the first one's sign-in and record are gone.
    identity->SignOut();
    // Both providers run in the same scene. With the first player's flags and record still in
    // place, the second wait and the checks after it could be met by old data.
    data().was_signed_in = false;
    data().allow_ever_using_firebase_sign_in = false;
    data().user.reset();
    eng::LogCapture log;
    Tap(isApple);
    // Signed in, and the user record is that of the new identity user.
    ASSERT_TRUE(engine->RunUntil(
        [&] {
          // Comparing user_id with the uid makes the wait last until the record of this very
          // player has arrived, not just until some record is there.
          auto user = identity->CurrentUser();
          return script(isApple).firebase_sign_in_successful && user && data().was_signed_in && data().user &&
                 data().user->user_id == user->uid;
        },
        30));
    EXPECT_TRUE(data().allow_ever_using_firebase_sign_in);
    EXPECT_TRUE(data().was_signed_in_with_firebase);
    EXPECT_TRUE(account().user_signed_in);
    EXPECT_TRUE(MainShown());
    auto user = identity->CurrentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->displayName, isApple ? "Ada Apple" : "Gwen Google");
    EXPECT_FALSE(log.Contains(kBanner));
    for (const char* secret : {protocol::identity::kStandInProviderIdTokenPrefix,
                               protocol::identity::kStandInProviderCodePrefix})
      EXPECT_FALSE(log.Contains(secret)) << secret;
    if (isApple) {
      ASSERT_EQ(appleScript().rawNonce.size(), 32u);
      EXPECT_FALSE(log.Contains(appleScript().rawNonce));
    }
  }
}

TEST_F(ProviderSignInServerTest, TheSameProviderAccountKeepsItsUidAcrossSignIns) {
  googleScript().OnSignIn();
  ASSERT_TRUE(engine->RunUntil([&] { return googleScript().firebase_sign_in_successful; }, 30));
  std::string first = identity->CurrentUser()->uid;
  identity->SignOut();
  googleScript().OnSignIn();
  // After SignOut there is no current user, while the success flag could still be set from the
  // first round, so the wait asks for both.
  ASSERT_TRUE(
      engine->RunUntil([&] { return googleScript().firebase_sign_in_successful && identity->CurrentUser(); }, 30));
  EXPECT_EQ(identity->CurrentUser()->uid, first);
}

// The server takes only what a stand-in provider issued for this sign-in.
TEST_F(ProviderSignInServerTest, ARefusedCredentialSetsTheErrorShowsTheBannerAndLeavesThePanels) {
  struct Case {
    const char* what;
    bool isApple;
    Google::Answer google;
    Apple::Answer apple;
  } cases[] = {
      {"forged Google id token", false, Google::Answer::ForgedUser, Apple::Answer::AppleId},
      {"Apple token for another nonce", true, Google::Answer::User, Apple::Answer::WrongNonce},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    google->SetAnswer(c.google);
    apple->SetLoginAnswer(c.apple);
    eng::LogCapture log;
    Tap(c.isApple);
    ASSERT_TRUE(engine->RunUntil([&] { return script(c.isApple).firebase_sign_in_error; }, 30));
    // The error flag ends the wait; the extra time lets a late change to the log or the panels
    // show before they are checked.
    engine->RunFor(0.2);
    EXPECT_TRUE(log.Contains(kBanner));
    EXPECT_FALSE(script(c.isApple).firebase_sign_in_successful);
    EXPECT_FALSE(identity->CurrentUser());
    EXPECT_FALSE(MainShown());
    EXPECT_FALSE(data().was_signed_in);
  }
}

// ---- the provider clients' own outcomes ----------------------------------------------

class ProviderSignInTest : public ProviderScene {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    identity = std::make_shared<eng::ScriptedIdentityService>(eng::ScriptedIdentityService::Delivery::Inline);
    eng::Natives::Set<eng::IdentityService>(identity);
    RegisterProviders();
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    // Answers any request with 404, so the tests on this fixture rest on the scripted provider and
    // identity objects, not on server data.
    net->On("*", "*").Reply(404, "");
    engine->SetTransport(net);
    LoadScene({"https://a.test", "https://b.test"}, {"https://app1.test", "https://app2.test"});
  }
  void TearDown() override { eng::Natives::Clear(); }

  std::shared_ptr<eng::ScriptedIdentityService> identity;
  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(ProviderSignInTest, AProviderSignInThatGivesNoUsableCredentialShowsTheBannerAndChangesNothing) {
  struct Case {
    const char* what;
    bool isApple;
    Google::Answer google;
    Apple::Answer apple;
  } cases[] = {
      {"Google picker cancelled", false, Google::Answer::Cancel, {}},
      {"Google client failed", false, Google::Answer::Fault, {}},
      {"Google user without auth code", false, Google::Answer::UserWithoutAuthCode, {}},
      {"Google user without id token", false, Google::Answer::UserWithoutIdToken, {}},
      {"Apple login failed", true, {}, Apple::Answer::Error},
      {"Apple password credential", true, {}, Apple::Answer::PasswordCredential},
      {"Apple credential without code", true, {}, Apple::Answer::WithoutAuthorizationCode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    google->SetAnswer(c.google);
    apple->SetLoginAnswer(c.apple);
    eng::LogCapture log;
    Tap(c.isApple);
    engine->RunFor(0.5);
    EXPECT_TRUE(log.Contains(kBanner));
    // Counts over the whole loop and stays 0: when the provider fails or a needed part of its
    // answer is missing, no credential is passed on to the identity service.
    EXPECT_EQ(identity->credentialSignIns(), 0);
    EXPECT_FALSE(data().allow_ever_using_firebase_sign_in);
    // In the server test the error flag is set when a credential is refused. Here none got that
    // far, so both flags stay false and the banner alone tells of the failure.
    EXPECT_FALSE(script(c.isApple).firebase_sign_in_successful || script(c.isApple).firebase_sign_in_error);
    EXPECT_FALSE(MainShown());
  }
  EXPECT_EQ(google->signIns(), 4);
  EXPECT_EQ(apple->logins().size(), 3u);
}

TEST_F(ProviderSignInTest, TheGoogleFailureIsLoggedWithItsStatusCode) {
  google->SetAnswer(Google::Answer::Fault);
  eng::LogCapture log;
  googleScript().OnSignIn();
  engine->RunFor(0.5);
  EXPECT_TRUE(log.Contains("status 8: the picker broke"));
}

TEST_F(ProviderSignInTest, TheFirstSignInInstallsTheConfigurationAndAConfigurationErrorDoesNotStopIt) {
  google->FailConfiguration("already configured");
  eng::LogCapture log;
  googleScript().OnSignIn();
  engine->RunFor(0.5);
  EXPECT_TRUE(log.Contains("already configured"));
  EXPECT_EQ(google->signIns(), 1) << "the sign-in goes on";

  googleScript().OnSignIn();
  engine->RunFor(0.5);
  // The failed attempt on the first tap isn't counted and the second tap tried again, so the count
  // is 1 after two taps. The third tap finds a configuration and leaves it alone.
  ASSERT_EQ(google->configurationsInstalled(), 1);
  auto installed = google->Configuration();
  EXPECT_EQ(installed->WebClientId, GoogleSignInScript::kWebClientId);
  // Both are requested because a Google user without the id token or without the auth code is
  // turned down with the banner.
  EXPECT_TRUE(installed->RequestIdToken);
  EXPECT_TRUE(installed->RequestAuthCode);
  EXPECT_FALSE(installed->RequestProfile);
  EXPECT_FALSE(installed->UseGameSignIn);
  googleScript().OnSignIn();
  engine->RunFor(0.5);
  EXPECT_EQ(google->configurationsInstalled(), 1) << "an installed configuration stays";
  EXPECT_TRUE(googleScript().firebase_sign_in_successful);
}

TEST_F(ProviderSignInTest, TheAppleLoginAsksForNameAndMailWithTheDigestOfTheKeptNonce) {
  appleScript().SignInWithAppleButtonPressed();
  engine->RunFor(0.5);
  auto logins = apple->logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_TRUE(logins[0].includeFullName);
  EXPECT_TRUE(logins[0].includeEmail);
  EXPECT_TRUE(logins[0].state.empty());
  EXPECT_EQ(appleScript().rawNonce.size(), 32u);
  // Apple gets just the SHA-256 digest, while the script keeps the raw nonce, so that the identity
  // service can hash it and compare the result with the token's.
  EXPECT_EQ(logins[0].nonce, AppleSignInScript_ios::Sha256Hex(appleScript().rawNonce));
  EXPECT_TRUE(appleScript().firebase_sign_in_successful) << "the scripted service checks the nonce too";
}

TEST(AppleNonceTest, NoncesAreDrawnFromTheSetAndDigestsAreLowercaseHex) {
  auto a = AppleSignInScript_ios::GenerateNonce(32);
  auto b = AppleSignInScript_ios::GenerateNonce(32);
  ASSERT_TRUE(a.nonce && b.nonce);
  EXPECT_EQ(a.nonce->size(), 32u);
  EXPECT_NE(*a.nonce, *b.nonce);
  for (char ch : *a.nonce) EXPECT_NE(AppleSignInScript_ios::kNonceCharacterSet.find(ch), std::string_view::npos) << ch;
  EXPECT_EQ(AppleSignInScript_ios::GenerateNonce(1).nonce->size(), 1u);
  // A length below 1 gives no nonce and an error text instead of an exception, so a caller has to
  // test nonce before using it.
  for (int bad : {0, -1}) {
    auto none = AppleSignInScript_ios::GenerateNonce(bad);
    EXPECT_FALSE(none.nonce) << bad;
    EXPECT_FALSE(none.error.empty()) << bad;
  }
  // The well-known SHA-256 digest of "abc": 64 lowercase hex digits for 32 bytes.
  EXPECT_EQ(AppleSignInScript_ios::Sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(ProviderSignInTest, RevokedAppleCredentialsResetTheUserDataAndTheResetSignsOutOfGoogle) {
  data().was_signed_in = true;
  data().allow_ever_using_firebase_sign_in = true;
  eng::LogCapture log;
  // PrepareAppleSignIn has not been called by this test, which decides the outcome: unprepared, a
  // revoke resets the data; prepared, as in a later test, it just forgets the stored user.
  apple->Revoke();
  engine->RunFor(0.5);
  EXPECT_TRUE(log.Contains("Apple credentials revoked; resetting"));
  EXPECT_FALSE(data().was_signed_in);
  EXPECT_FALSE(data().allow_ever_using_firebase_sign_in);
  // The test made no Google sign-in, yet the reset signs out of Google anyway.
  EXPECT_EQ(google->signOuts(), 1);
  EXPECT_EQ(google->configurationsInstalled(), 1) << "a sign-out installs the configuration first";
}

TEST_F(ProviderSignInTest, ThePlainGoogleTokenSignInOnlyLogsItsOutcome) {
  auto& plain = engine->world().FindRoot("Providers")->Add<FirebaseSignInScript>();
  auto user = eng::StandInGoogleSignIn::MakeUser("g-9", "Gus", "gus@example.test",
                                                 {.RequestIdToken = true, .RequestAuthCode = true});
  eng::LogCapture log;
  // A bad id token must fail even with a good auth code; the second call passes the matching pair.
  // Both outcomes land in the same capture.
  plain.FirebaseSignInWithGoogleTokens("not a token", user.AuthCode);
  engine->RunFor(0.2);
  EXPECT_TRUE(log.Contains("FirebaseSignInScript: sign-in failed"));
  plain.FirebaseSignInWithGoogleTokens(user.IdToken, user.AuthCode);
  engine->RunFor(0.2);
  EXPECT_TRUE(log.Contains("FirebaseSignInScript: signed in: user 'Gus' (p-g-9)"));
  EXPECT_FALSE(log.Contains(kBanner));
  EXPECT_FALSE(data().allow_ever_using_firebase_sign_in);
}

TEST_F(ProviderSignInTest, AGoogleSignOutErrorIsSwallowed) {
  google->FailSignOut("no session");
  eng::LogCapture log;
  googleScript().GoogleSignOut();
  EXPECT_TRUE(log.Contains("no session"));
  // The failed attempt still counts, which shows that the provider was really called.
  EXPECT_EQ(google->signOuts(), 1);
}

TEST_F(ProviderSignInTest, PreparingAppleSignInKeepsOrForgetsTheStoredUserByItsCredentialState) {
  using State = eng::AppleCredentialState;
  struct Case {
    const char* what;
    bool stored;
    std::optional<State> state;
    bool keptAfter;
  } cases[] = {
      {"no stored user: the quick login stores it", false, State::Authorized, true},
      {"authorized", true, State::Authorized, true},
      {"transferred", true, State::Transferred, true},
      {"revoked", true, State::Revoked, false},
      {"not found", true, State::NotFound, false},
      {"state check failed", true, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Preferences last from one case to the next, so the key is cleared first.
    eng::Prefs::Delete(AppleSignInScript_ios::AppleUserIdKey);
    if (c.stored) eng::Prefs::SetString(AppleSignInScript_ios::AppleUserIdKey, "apple-user-1");
    // An empty state makes the credential check itself fail. That says nothing about the user, so
    // the stored id must stay, whereas Revoked and NotFound remove it.
    apple->SetCredentialState(c.state);
    appleScript().PrepareAppleSignIn();
    engine->RunFor(0.2);
    EXPECT_EQ(eng::Prefs::Has(AppleSignInScript_ios::AppleUserIdKey), c.keptAfter);
  }
  // Prepared, a revoke forgets the stored user instead of resetting the data.
  data().was_signed_in = true;
  // The last case of the loop leaves a stored user behind, so its absence after the revoke is a
  // real change.
  apple->Revoke();
  engine->RunFor(0.5);
  EXPECT_FALSE(eng::Prefs::Has(AppleSignInScript_ios::AppleUserIdKey));
  EXPECT_TRUE(data().was_signed_in);
}

TEST_F(ProviderSignInTest, WhereApplePlatformSupportIsMissingTheAppleControlDoesNothing) {
  apple->SetSupported(false);
  // The scene that SetUp loaded still has Apple support, so it is loaded anew to let the script
  // start without it.
  engine->world().LoadSceneNow("ProviderSignInTest");
  engine->Step();
  EXPECT_FALSE(appleScript().appleAuthManager);
  eng::LogCapture log;
  appleScript().SignInWithAppleButtonPressed();
  appleScript().PrepareAppleSignIn();
  engine->RunFor(0.5);
  EXPECT_TRUE(apple->logins().empty());
  EXPECT_FALSE(log.Contains(kBanner));
}

}  // namespace
