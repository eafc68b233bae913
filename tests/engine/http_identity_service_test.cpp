/*
 * Drives the HTTP identity client through sign-in, token refresh and sign-out, mostly against a
 * local server over real sockets. Where the moment of an answer matters, a scripted transport
 * takes the server's place. Calls return promises, which the fixture's Await turns into plain
 * values by stepping the engine. The client's clock is a plain number, so tokens age without
 * waiting. A last test checks which server routes accept the scripted service's tokens.
 */
#include "engine/native/http_identity_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/async/main_thread.h"
#include "engine/async/promise.h"
#include "engine/async/scheduler.h"
#include "support/scripted_identity_service.h"
#include "engine/net/curl_transport.h"
#include "protocol/common.h"
#include "protocol/identity.h"
#include "server/all_routes.h"
#include "server/identity_routes.h"
#include "server/road_routes.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "support/scripted_transport.h"

namespace eng {
namespace {

using nlohmann::json;
namespace server = sheep::server;
namespace wire = protocol::identity;

// Waits for the promise and stores its value in a shared slot. The coroutine co-owns the slot, so
// if Await has given up by then, a late answer still writes to live memory.
template <class T>
Task<> Into(Promise<T> promise, std::shared_ptr<std::optional<T>> out) {
  T value = co_await promise;
  *out = std::move(value);
}

class HttpIdentityServiceTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    // The answers come over real sockets, so the engine runs on the system clock.
    Restart(EngineConfig{std::make_shared<SystemClock>()});
    server::RegisterAllRoutes(server_.server());
    auto transport = std::make_shared<CurlTransport>(CurlTransport::Options{10, 10});
    // The clock callback reads clientNow_ at each call, so a test can age the tokens by raising
    // that number.
    service_ = std::make_unique<HttpIdentityService>(HttpIdentityService::Options{
        .baseUrl = server_->IdentityBase(), .transport = transport, .now = [this] { return clientNow_; }});
    service_->stateChanged.Add([this] {
      ++stateChanges_;
      // Stays false once any notification has come from another thread.
      changedOnMain_ = changedOnMain_ && MainThread::IsMain();
    });
  }
  // Starts the waiting coroutine and steps the engine until the slot is filled. On a timeout the
  // expectation fails and a default value comes back, so the empty slot is not dereferenced.
  template <class T>
  T Await(Promise<T> promise) {
    auto out = std::make_shared<std::optional<T>>();
    Spawn(Into(promise, out));
    EXPECT_TRUE(engine->RunUntil([&] { return out->has_value(); }, 20));
    return out->value_or(T{});
  }

  // Declared before the service and so destroyed after it; the server is still there while the
  // service is torn down.
  LocalServerFixture server_;
  std::unique_ptr<HttpIdentityService> service_;
  double clientNow_ = 100;
  int stateChanges_ = 0;
  bool changedOnMain_ = true;
};

TEST_F(HttpIdentityServiceTest, SignsInRefreshesWhenDueOrForcedAndSignsOut) {
  EXPECT_EQ(Await(service_->CheckAndFixDependencies()), IdentityDependencyStatus::Available);
  auto signIn = Await(service_->SignInWithCustomToken(server::MintCustomToken(server_->state(), "u5")));
  ASSERT_EQ(signIn.outcome, IdentityOutcome::Completed) << signIn.error;
  ASSERT_TRUE(service_->CurrentUser());
  EXPECT_EQ(service_->CurrentUser()->uid, "u5");
  EXPECT_EQ(signIn.user, service_->CurrentUser());
  // The notification is counted after a few frames rather than straight after the sign-in.
  engine->Step(2);
  EXPECT_EQ(stateChanges_, 1);
  EXPECT_TRUE(changedOnMain_);

  auto first = Await(service_->GetIdToken(false));
  ASSERT_EQ(first.outcome, IdentityOutcome::Completed);
  // Asking the server's own state proves that the token is genuine and belongs to this user.
  EXPECT_EQ(server::VerifyIdToken(server_->state(), first.token), "u5");
  EXPECT_EQ(Await(service_->GetIdToken(false)).token, first.token) << "a fresh token is kept";
  auto forced = Await(service_->GetIdToken(true));
  EXPECT_NE(forced.token, first.token);
  // Of a lifetime of 3600 seconds 299 are left, so even an unforced request must bring a new
  // token.
  clientNow_ += 3600 - 299;  // inside the refresh margin
  auto due = Await(service_->GetIdToken(false));
  EXPECT_NE(due.token, forced.token);
  EXPECT_EQ(server::VerifyIdToken(server_->state(), due.token), "u5");

  service_->SignOut();
  // The user is gone as soon as SignOut returns, before any frame has run.
  EXPECT_FALSE(service_->CurrentUser());
  engine->Step(2);
  EXPECT_EQ(stateChanges_, 2);
  EXPECT_EQ(Await(service_->GetIdToken(false)).outcome, IdentityOutcome::Faulted);
  // The server revokes the session's refresh token.
  ASSERT_TRUE(engine->RunUntil(
      [&] { return !server_->state().Snapshot()["identity"]["refresh_tokens"].size(); }, 10));
}

TEST_F(HttpIdentityServiceTest, RefusedOrUnreachableSignInsLeaveNoSession) {
  auto refused = Await(service_->SignInWithCustomToken("not-a-token"));
  EXPECT_EQ(refused.outcome, IdentityOutcome::Faulted);
  EXPECT_NE(refused.error.find(wire::kCodeInvalidCustomToken), std::string::npos);
  // The refused token itself must not show up in the error text.
  EXPECT_EQ(refused.error.find("not-a-token"), std::string::npos);

  // Minted while the server still runs, so the token is good and the failure comes from the lost
  // connection.
  std::string custom = server::MintCustomToken(server_->state(), "u6");
  server_->Stop();
  auto unreachable = Await(service_->SignInWithCustomToken(custom));
  EXPECT_EQ(unreachable.outcome, IdentityOutcome::Faulted);
  EXPECT_FALSE(service_->CurrentUser());
  EXPECT_EQ(stateChanges_, 0);
}

TEST_F(HttpIdentityServiceTest, AnAnswerThatArrivesAfterTheSignOutRevivesNoSession) {
  auto net = std::make_shared<ScriptedTransport>([this] { return clientNow_; });
  engine->SetTransport(net);
  HttpIdentityService service({.baseUrl = "https://id.test", .transport = net, .now = [this] { return clientNow_; }});
  // One object serves both replies. dump() makes a string at once, so changing the token to id-2
  // later leaves the first reply at id-1.
  json session = {{wire::kKeyIdToken, "id-1"}, {wire::kKeyRefreshToken, "r-1"}, {wire::kKeyExpiresIn, 3600},
                  {wire::kKeyLocalId, "u1"}};
  net->On("POST", std::string("*") + wire::kSignInWithCustomTokenPath).Reply(200, session.dump());
  session[wire::kKeyIdToken] = "id-2";
  net->On("POST", std::string("*") + wire::kTokenPath).Reply(200, session.dump());
  // Registered after the two specific routes, this catch-all answers the sign-out request.
  net->On("POST", "*").Reply(200, "{}");
  ASSERT_EQ(Await(service.SignInWithCustomToken("c")).outcome, IdentityOutcome::Completed);

  // No frame runs between these two calls, so the refresh is still open when the session ends.
  auto late = service.GetIdToken(true);
  service.SignOut();
  auto result = Await(late);
  // The server did answer with id-2, but the session it belonged to is over, so the result is a
  // fault without a token.
  EXPECT_EQ(result.outcome, IdentityOutcome::Faulted);
  EXPECT_TRUE(result.token.empty());
  EXPECT_FALSE(service.CurrentUser());
  EXPECT_EQ(Await(service.GetIdToken(false)).outcome, IdentityOutcome::Faulted);
  // The revocation names the session's refresh token.
  auto sent = net->sent();
  // Sign-in, refresh and revocation, in that order; the token request made after the sign-out sent
  // nothing.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_TRUE(sent[2].url.ends_with(wire::kSignOutPath));
  EXPECT_EQ(sent[2].form, (NameValues{{wire::kFieldRefreshToken, "r-1"}}));
}

// The scripted service's tokens are what the local server knows as the
// stand-in's: the road takes its identity tokens (for a linked user too), the
// identity service and the verified routes take none of them.
TEST(ScriptedIdentityTokensAtTheLocalServer, OnlyTheRoadTakesThem) {
  LocalServerFixture fixture;
  server::RegisterAllRoutes(fixture.server());
  server::State& state = fixture->state();
  // Only fb-3 is linked, to u3. The unlinked fb-4 shows up on the road under its own id.
  server::LinkIdentityUser(state, "fb-3", "u3");
  // Replies with the user the route resolved, which makes the link visible to the test.
  auto echo = [](const server::Request&, const server::RoadCaller& caller) {
    return server::JsonReply({{"user", caller.user_id}});
  };
  fixture->AddAppRoute("/road", server::AuthenticatedRoute(state, echo));
  fixture->AddAppRoute("/verified", server::VerifiedRoute(state, echo));
  auto client = fixture.Client();

  struct Case {
    std::string uid, path;
    int status;
    const char* user;
  } cases[] = {
      {"fb-3", "/app1/road", 200, "u3"},
      {"fb-4", "/app2/road", 200, "fb-4"},
      {"fb-3", "/app1/verified", 401, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid + " " + c.path);
    auto r = client.Post(
        c.path, httplib::Params{{protocol::kFieldIdentityToken, ScriptedIdentityService::MintIdToken(c.uid, 4)}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    // Refusals have no expected user, so their body is left unread.
    if (c.user) {
      EXPECT_EQ(json::parse(r->body)["user"], c.user);
    }
  }

  auto signIn =
      client.Post(std::string("/identity") + wire::kSignInWithCustomTokenPath,
                  httplib::Params{{wire::kFieldCustomToken, ScriptedIdentityService::MintCustomToken("fb-3")}});
  ASSERT_TRUE(signIn);
  EXPECT_EQ(signIn->status, 401);
  EXPECT_EQ(json::parse(signIn->body)["errors"]["code"], wire::kCodeInvalidCustomToken);
}

}  // namespace
}  // namespace eng
