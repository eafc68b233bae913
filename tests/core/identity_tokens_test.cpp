/*
 * Checks how a call through ModularApiCall comes by its token: a guest token from a renewal post,
 * an identity token from the identity service, or both. A call with no usable token waits for a
 * token pass and ends with an automatic error if none can be had. Start spawns RunCall and hands
 * back an Outcome at once, while Call also runs the engine until that outcome is done. The timing
 * rules are tested by moving the manual clock and counting token requests, renewals and posts. The
 * last test leaves the client out and checks how the scripted identity service hands a result from
 * its worker to the main thread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/async/main_thread.h"
#include "engine/core/log.h"
#include "support/scripted_identity_service.h"
#include "engine/native/natives.h"
#include "support/scripted_transport.h"
#include "engine/scene/world.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"

using namespace sheep;
using testing_support::EngineTest;
using testing_support::FieldOf;
using Kind = ApiCallErrorType;
using Answer = eng::ScriptedIdentityService::TokenAnswer;

namespace {

constexpr const char* kRenewed = R"({"result":"success","guest_access_token":"guest-token-new"})";

// Held through a shared pointer by both the test and the routine, so it stays valid whichever of
// them ends first.
struct Outcome {
  ModularApiCallResult r;
  bool done = false;
};

// The form comes in built: g++ 12 cannot compile a braced map inside a co_await expression.
eng::Task<> RunCall(UserBaseFunctionsScript* account, std::shared_ptr<Outcome> out, FormFields form, bool store) {
  // The outcome and the form are taken by value and so live in the coroutine's frame during the
  // wait. The account is a raw pointer and must outlive the call.
  out->r = co_await account->ModularApiCall(UserBaseFunctionsScript::ServerTypeAppServer, "/p", std::move(form),
                                            {.auto_add_to_failed_requests = store,
                                             .show_internal_and_request_errors = true});
  // Set last, so whoever sees done can rely on r being complete.
  out->done = true;
}

class TokenTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    // Completions go through the main-thread queue as always, but from this
    // thread, so the manual clock's frames cannot outrun a worker.
    identity = std::make_shared<eng::ScriptedIdentityService>(eng::ScriptedIdentityService::Delivery::Inline);
    eng::Natives::Set<eng::IdentityService>(identity);
    eng::World::RegisterScene("TokenTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      auto& account = AddManager(b.Object("Account"), hub, &MainScript::userBaseScript);
      // Disabled: its creation step runs, its start-up routines (user check, polls,
      // first call) do not; the road works without them.
      account.SetEnabled(false);
      hub.websiteserverurl_array_predifined_live = {"https://a.test", "https://b.test"};
      hub.appserverurl_array_predifined_live = {"https://app1.test", "https://app2.test"};
    });
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("TokenTest");
    engine->Step();
    // With the start-up routines off, the test chooses the current servers itself. Renewals go to
    // the website server and the calls to the app server.
    account().websiteurl = "https://a.test";
    account().appserverurl = "https://app1.test";
  }
  void TearDown() override { eng::Natives::Clear(); }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }

  // The state a returning guest starts with: the flags and a refresh token but no access token, so
  // the first call needs a renewal.
  void Guest() {
    data().was_signed_in = data().was_signed_in_as_guest = true;
    data().guestRefreshToken = "refresh-secret-3";
  }
  // The sign-in has to be known in three places: the saved flags, the account's own flags and the
  // identity service. One test takes the user away from the service alone.
  void IdentityUser() {
    data().was_signed_in = data().was_signed_in_with_firebase = true;
    account().user_checked = account().user_signed_in = true;
    identity->SetSignedInUser("fb-1");
  }
  void Records() {
    GetUserResultObject user;
    user.user_id = "u1";
    data().user = user;
    data().appUser = AppUserObject{};
  }
  // Returns without waiting, so a test can look at what has been sent while the call is still
  // pending. The store flag decides whether a failed call is put among the failed requests.
  std::shared_ptr<Outcome> Start(bool store = false) {
    auto out = std::make_shared<Outcome>();
    eng::Spawn(RunCall(&account(), out, FormFields{{"k", "v"}}, store), "call");
    return out;
  }
  // If the call is not over within 60 s the check fails, and the result given back is a default
  // one.
  ModularApiCallResult Call(bool store = false) {
    auto out = Start(store);
    EXPECT_TRUE(engine->RunUntil([&] { return out->done; }, 60));
    return out->r;
  }
  std::vector<eng::ScriptedTransport::SentRequest> SentTo(const std::string& suffix) const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (auto& s : net->sent())
      if (s.url.ends_with(suffix)) out.push_back(s);
    return out;
  }

  std::shared_ptr<eng::ScriptedIdentityService> identity;
  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(TokenTest, AGuestsFirstRequestWaitsForTheRenewalAndSendsTheNewToken) {
  Guest();
  Records();
  net->On("POST", "*/auth/guest/renew").Reply(200, kRenewed).After(0.5);
  net->On("POST", "*/p").Reply(200, "{}");
  ModularApiCallResult r = Call();
  // Null is the value for a call that ended without an error.
  EXPECT_EQ(r.apiCallErrorType, Kind::Null);

  auto renewals = SentTo(road::kGuestRenewalPath);
  ASSERT_EQ(renewals.size(), 1u);
  EXPECT_EQ(renewals[0].url, std::string("https://a.test") + road::kGuestRenewalPath);
  EXPECT_EQ(FieldOf(renewals[0].form, road::kFieldGuestRefreshToken), "refresh-secret-3");
  EXPECT_EQ(FieldOf(renewals[0].form, road::kFieldAppId), hub().appid);
  EXPECT_EQ(FieldOf(renewals[0].form, road::kFieldAppVisibility), hub().app_visibility_code);
  EXPECT_NE(FieldOf(renewals[0].form, road::kFieldAppVersion), "<absent>");
  auto calls = SentTo("/p");
  ASSERT_EQ(calls.size(), 1u);
  // The renewal takes 0.5 s, so a call sent at least that much later did wait for its answer.
  EXPECT_GE(calls[0].time, renewals[0].time + 0.5);
  EXPECT_EQ(FieldOf(calls[0].form, road::kFieldGuestToken), "guest-token-new");
  // A player who is only a guest has no identity token, and the field is then left out.
  EXPECT_EQ(FieldOf(calls[0].form, road::kFieldIdentityToken), "<absent>");
  EXPECT_TRUE(account().guest_signed_in);
  EXPECT_TRUE(account().guestAccessToken_ready);
  EXPECT_FALSE(account().tokenCheckRunning);
}

TEST_F(TokenTest, SixteenMinutesAfterTheLastChangeThePassIsForcedButTheRequestGoesAtOnce) {
  // Signed in both ways, so one pass handles both tokens and the test can count the work done for
  // each.
  Guest();
  IdentityUser();
  Records();
  net->On("POST", "*/auth/guest/renew").Reply(200, kRenewed).Times(1);
  // The second renewal takes 2 s, which makes it visible whether the third call waits for the pass
  // or goes ahead.
  net->On("POST", "*/auth/guest/renew").Reply(200, R"({"result":"success","guest_access_token":"guest-token-3"})").After(2);
  net->On("POST", "*/p").Reply(200, "{}");

  Call();  // the first pass of the run is forced: nothing has changed a token yet
  EXPECT_EQ(identity->forcedTokenRequests(), 1);
  EXPECT_EQ(SentTo(road::kGuestRenewalPath).size(), 1u);
  std::string firstToken = account().firebase_idToken;
  EXPECT_EQ(firstToken, identity->currentToken());

  // Ten minutes on, the identity service is still asked, so the total becomes 2, but without
  // force. The guest token is younger than 20 minutes and is kept.
  clock->Advance(10 * 60);
  Call();  // not forced, and the guest token is fresh: no renewal
  EXPECT_EQ(identity->tokenRequests(), 2);
  EXPECT_EQ(identity->forcedTokenRequests(), 1);
  EXPECT_EQ(SentTo(road::kGuestRenewalPath).size(), 1u);

  // 10 min and 6 min 1 s make 16 min 1 s since the tokens last changed, just past the limit for a
  // forced pass. The guest token is still under 20 minutes old, so the renewal below can only come
  // from the force.
  clock->Advance(6 * 60 + 1);
  auto out = Start();
  engine->Step();
  EXPECT_EQ(identity->forcedTokenRequests(), 2);
  ASSERT_EQ(SentTo(road::kGuestRenewalPath).size(), 2u);  // renewed without the 20-minute shortcut
  auto calls = SentTo("/p");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].time, SentTo(road::kGuestRenewalPath)[1].time) << "the request did not wait for the pass";
  // The call takes the token at hand, since the pass that will replace it has only just begun.
  EXPECT_EQ(FieldOf(calls[2].form, road::kFieldIdentityToken), firstToken);
  // The call may finish long before the renewal does, so the wait covers both.
  ASSERT_TRUE(engine->RunUntil([&] { return out->done && account().guestAccessToken == "guest-token-3"; }, 10));
  EXPECT_NE(account().firebase_idToken, firstToken);
  EXPECT_EQ(account().firebase_idToken, identity->currentToken());
}

TEST_F(TokenTest, APassStartsAtMostOnceInFiveSecondsWhileItsStarterWaits) {
  IdentityUser();
  Records();
  net->On("POST", "*/p").Reply(200, "{}");
  // The service keeps its answers back until ReleaseHeld, so the pass stays open while more calls
  // arrive.
  identity->SetTokenAnswer(Answer::Hold);
  auto a = Start();
  engine->RunFor(3);
  auto b = Start();  // 3 s later: joins the running pass
  engine->Step();
  // The second call comes at 3 s, within the five seconds, and shares the first one's token
  // request.
  EXPECT_EQ(identity->tokenRequests(), 1);
  engine->RunFor(3);
  auto c = Start();  // 6 s after the first: a new pass
  engine->Step();
  EXPECT_EQ(identity->tokenRequests(), 2);
  // None of the three calls may post while there is no token to send.
  EXPECT_TRUE(net->sent().empty());
  identity->ReleaseHeld();
  ASSERT_TRUE(engine->RunUntil([&] { return a->done && b->done && c->done; }, 5));
  for (auto* o : {a.get(), b.get(), c.get()}) {
    EXPECT_EQ(o->r.apiCallErrorType, Kind::Null);
  }
  // Calls that joined a pass and calls that started one get the same result: each posts once.
  EXPECT_EQ(SentTo("/p").size(), 3u);
  EXPECT_FALSE(account().tokenCheckRunning);
}

TEST_F(TokenTest, ARenewalWithoutTheSuccessMarkerFailsTheRequestsUntilALaterPassWorks) {
  Guest();
  Records();
  // The answer holds a token, but without the success result it must not be used. Times(1) lets
  // the next renewal reach the good answer.
  net->On("POST", "*/auth/guest/renew").Reply(200, R"({"result":"failed","guest_access_token":"x"})").Times(1);
  net->On("POST", "*/auth/guest/renew").Reply(200, kRenewed);
  net->On("POST", "*/p").Reply(200, "{}");
  eng::LogCapture log;
  ModularApiCallResult r = Call(/*store=*/true);
  EXPECT_EQ(r.apiCallErrorType, Kind::AutoError);
  EXPECT_EQ(r.auto_error, road::kAutoErrorNoToken);
  // The test asked for failed calls to be stored, and the result says that this was done.
  EXPECT_TRUE(r.auto_sent_to_failed_requests);
  EXPECT_TRUE(account().guestAccessToken_error);
  EXPECT_TRUE(log.Contains("server-problem banner"));
  // The request itself never went out; it failed while still waiting for its token.
  EXPECT_TRUE(SentTo("/p").empty());

  // The earlier error must not stick: this call gets a token from a new renewal and goes through.
  ModularApiCallResult later = Call();
  EXPECT_EQ(later.apiCallErrorType, Kind::Null);
  EXPECT_EQ(FieldOf(SentTo("/p").at(0).form, road::kFieldGuestToken), "guest-token-new");
}

TEST_F(TokenTest, ARenewalWithNoAnswerRotatesAndReportsTheConnection) {
  Guest();
  Records();
  net->On("POST", "*/auth/guest/renew").Fail("refused");
  eng::LogCapture log;
  ModularApiCallResult r = Call();
  EXPECT_EQ(r.apiCallErrorType, Kind::AutoError);
  auto renewals = SentTo(road::kGuestRenewalPath);
  // Four posts shared between two website servers, beginning at a.test, so the second one goes to
  // b.test.
  ASSERT_EQ(renewals.size(), 4u);
  EXPECT_TRUE(renewals[1].url.starts_with("https://b.test"));
  EXPECT_TRUE(account().connectionErrorShown);
  EXPECT_TRUE(log.Contains("finding out why"));
}

TEST_F(TokenTest, WithoutASignInThatCouldGiveATokenTheCallEndsInsteadOfWaitingForEver) {
  // No row leaves a way to a token: the refresh token is missing in each, and the identity user,
  // where there is one, was never examined.
  struct Case {
    const char* what;
    bool identity;     // was signed in with the identity service
    bool checked;      // its user was examined
    bool guest;        // was signed in as a guest
    bool refreshToken; // and holds a refresh token
  } cases[] = {
      {"signed in neither way", false, false, false, false},
      {"identity service never prepared", true, false, false, false},
      {"guest without a refresh token", false, false, true, false},
  };
  // The transport would answer any post, so an empty list of sent requests at the end shows that
  // the client itself held them back.
  net->On("POST", "*").Reply(200, "{}");
  for (const auto& c : cases) {
    // The rows share one scene, so each one writes the four settings in full and inherits nothing
    // from the row before.
    data().was_signed_in_with_firebase = c.identity;
    account().user_checked = c.checked;
    data().was_signed_in_as_guest = c.guest;
    if (c.refreshToken) data().guestRefreshToken = "r"; else data().guestRefreshToken.reset();
    Records();
    double start = clock->RealNow();
    ModularApiCallResult r = Call(/*store=*/true);
    EXPECT_EQ(r.apiCallErrorType, Kind::AutoError) << c.what;
    EXPECT_EQ(r.auto_error, road::kAutoErrorNoToken) << c.what;
    // The call gives up after the fixed wait for players without a sign-in; the half second allows
    // for the checks and frames around it.
    EXPECT_NEAR(clock->RealNow() - start, road::kNoSignInTokenWaitSeconds, 0.5) << c.what;
    engine->RunFor(6);  // past the start guard of this pass
  }
  EXPECT_TRUE(net->sent().empty());
  // Each of the three calls asked to be stored on failure, so each row leaves one entry.
  EXPECT_EQ(data().failedServerRequests.size(), 3u);
}

TEST_F(TokenTest, WhileTheServiceHasNoUserYetThePassTriesAgainEveryHalfSecond) {
  IdentityUser();
  Records();
  // Takes the user from the service alone and leaves the flags set by IdentityUser as they are.
  identity->SignOut();  // signed in by our flags, but the service does not know the user yet
  net->On("POST", "*/p").Reply(200, "{}");
  auto out = Start();
  // 1.2 s is long enough for two half-second retries. With no user to ask for, none of them may
  // reach the service as a token request.
  engine->RunFor(1.2);
  EXPECT_FALSE(out->done);
  EXPECT_EQ(identity->tokenRequests(), 0);
  identity->SetSignedInUser("fb-1");
  // Once the user is there, a retry within the next half second finds it, so 2 s leave ample room.
  ASSERT_TRUE(engine->RunUntil([&] { return out->done; }, 2));
  EXPECT_EQ(out->r.apiCallErrorType, Kind::Null);
  EXPECT_EQ(FieldOf(SentTo("/p").at(0).form, road::kFieldIdentityToken), identity->currentToken());
}

TEST_F(TokenTest, CancelledOrFailedTokenRequestsGiveAnIdentityError) {
  IdentityUser();
  Records();
  // A cancelled request and a failed one must look the same to the caller: an error flag and no
  // token ready.
  for (Answer answer : {Answer::Cancel, Answer::Fault}) {
    identity->SetTokenAnswer(answer);
    // Moves past the five-second start guard, so that the second answer is met by a pass of its
    // own.
    engine->RunFor(6);
    ModularApiCallResult r = Call();
    EXPECT_EQ(r.apiCallErrorType, Kind::AutoError);
    EXPECT_TRUE(account().idToken_error);
    EXPECT_FALSE(account().idToken_ready);
  }
  EXPECT_TRUE(net->sent().empty());
}

// The service settles the promise on its worker thread; the awaiting routine
// goes on on the main thread only when a frame drains the hand-over queue.
eng::Task<> AwaitToken(eng::Promise<eng::IdTokenResult> promise, eng::IdTokenResult* out, bool* onMain) {
  *out = co_await promise;
  *onMain = eng::MainThread::IsMain();
}

TEST_F(TokenTest, TheServiceCompletesOffTheMainThreadAndHandsOverToIt) {
  // Used directly and not registered with the natives, so the client takes no part in this test.
  auto threaded = std::make_shared<eng::ScriptedIdentityService>(eng::ScriptedIdentityService::Delivery::WorkerThread);
  threaded->SetSignedInUser("fb-1");
  eng::Promise<eng::IdTokenResult> promise = threaded->GetIdToken(true);
  eng::IdTokenResult result;
  bool onMain = false;
  // The routine writes through pointers to locals of this test, so it has to finish before the
  // test returns; the Step below lets it do so.
  eng::Spawn(AwaitToken(promise, &result, &onMain), "await token");
  // Settled, and its hand-over queued, by the worker while no frame runs.
  for (int spin = 0; spin < 50'000'000 && !(promise.Settled() && eng::MainThread::Pending() > 0); ++spin)
    std::this_thread::yield();
  // Settled means that the worker has delivered the value; Ready becomes true only when a frame on
  // the main thread takes it over. Between the two, the awaiting routine must not go on.
  ASSERT_TRUE(promise.Settled());
  EXPECT_FALSE(promise.Ready());
  engine->Step();
  EXPECT_TRUE(promise.Ready());
  EXPECT_TRUE(onMain);
  EXPECT_EQ(result.outcome, eng::IdentityOutcome::Completed);
  // The scripted token can be traced back to its user, and one added character is enough to make
  // it give no user at all.
  EXPECT_EQ(eng::ScriptedIdentityService::VerifyIdToken(result.token), "fb-1");
  EXPECT_EQ(eng::ScriptedIdentityService::VerifyIdToken(result.token + "x"), std::nullopt);
  EXPECT_EQ(eng::ScriptedIdentityService::UidOfCustomToken(eng::ScriptedIdentityService::MintCustomToken("c-7")),
            "c-7");
}

}  // namespace
