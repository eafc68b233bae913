/*
 * Sends requests over HTTP to a running local server and checks which callers, repeats and
 * scripted faults its routes accept. Two tests follow tokens: a refresh token is traded for a
 * guest token that VerifyCaller accepts, and a signed identity token becomes the user handed to a
 * route. Two more wrap their own routes with the gate that RegisterRoadRoutes returns, then check
 * that a repeated request id gets the same answer and that scripted replies take the place of real
 * ones. Handlers run on the server's threads, so the tests share atomics, futures and Counter with
 * them to fix the order of events.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/base/crypto.h"
#include "protocol/common.h"
#include "protocol/identity.h"
#include "protocol/website.h"
#include "server/road_routes.h"
#include "server/tokens.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace website = protocol::website;

// Far longer than any of these requests takes; a wait that reaches it fails the test.
constexpr auto kPatience = std::chrono::seconds(10);

// `part` signed as the scripted stand-in identity service signs its tokens.
std::string StandInSigned(const std::string& part) {
  // The signature covers the whole of `part`, prefix included, and follows it after one more dot.
  // Signing malformed parts this way lets a test show that a refusal comes from the contents and
  // not from a bad signature.
  return part + "." +
         eng::crypto::HexEncode(eng::crypto::HmacSha256(protocol::identity::kStandInSigningText, part));
}

// Counted by the routes' threads, awaited by the test.
class Counter {
 public:
  void Add() {
    std::lock_guard lock(m_);
    ++n_;
    changed_.notify_all();
  }
  int value() {
    std::lock_guard lock(m_);
    return n_;
  }
  // False when `n` was not reached within kPatience.
  bool WaitFor(int n) {
    std::unique_lock lock(m_);
    // The predicate is checked before the first wait and after each wakeup, so a count reached
    // before the call returns true at once and a spurious wakeup does not end the wait early.
    return changed_.wait_for(lock, kPatience, [&] { return n_ >= n; });
  }

 private:
  std::mutex m_;
  std::condition_variable changed_;
  int n_ = 0;
};

class RoadRoutesTest : public ::testing::Test {
 protected:
  // Returns a new client by value, so requests sent from parallel threads do not share one client
  // object.
  httplib::Client Client() { return fixture_.Client(); }
  State& state() { return fixture_->state(); }

  LocalServerFixture fixture_;
};

TEST_F(RoadRoutesTest, GuestRenewalIssuesATokenForTheRefreshTokensUserOnly) {
  RegisterRoadRoutes(fixture_.server());
  AddGuest(state(), "refresh-1", "u1");
  std::string path = std::string("/web2") + website::kGuestRenewalPath;

  auto ok = Client().Post(path, httplib::Params{{website::kFieldGuestRefreshToken, "refresh-1"}});
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->status, 200);
  json answer = json::parse(ok->body);
  EXPECT_EQ(answer[protocol::kSuccessPath], protocol::kSuccessMarker);
  std::string token = answer[protocol::kFieldGuestToken];
  // The new token goes straight to VerifyCaller, without another HTTP request, so the test sees
  // the caller record itself: both the user and the guest mark.
  Request withToken;
  withToken.form = {{protocol::kFieldGuestToken, token}};
  auto caller = VerifyCaller(state(), withToken);
  ASSERT_TRUE(caller);
  EXPECT_EQ(caller->user_id, "u1");
  EXPECT_TRUE(caller->guest);

  // A missing refresh token is refused just like an unknown one, with 401. In the last case the
  // token is good but belongs to u1 while the form names u2, hence 403 and a different code.
  struct Case {
    httplib::Params form;
    int status;
    const char* code;
  } refusals[] = {
      {{{website::kFieldGuestRefreshToken, "refresh-unknown"}}, 401, website::kCodeInvalidRefreshToken},
      {{}, 401, website::kCodeInvalidRefreshToken},
      {{{website::kFieldGuestRefreshToken, "refresh-1"}, {protocol::kFieldUserId, "u2"}},
       403,
       protocol::kCodeUserMismatch},
  };
  for (const auto& c : refusals) {
    auto r = Client().Post(path, c.form);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(json::parse(r->body)["errors"]["code"], c.code);
  }
  // The state keeps digests, never the tokens themselves.
  std::string stored = state().Snapshot().dump();
  EXPECT_EQ(stored.find("refresh-1"), std::string::npos);
  EXPECT_EQ(stored.find(token), std::string::npos);
}

TEST_F(RoadRoutesTest, SignedInRoutesTakeTheUserFromTheTokenAndRefuseAnotherUserId) {
  // Only fb-9 is linked, so its token must yield u9. The unlinked fb-10 has no such record and
  // must come out as its own user id.
  LinkIdentityUser(state(), "fb-9", "u9");
  fixture_->AddAppRoute("/who", AuthenticatedRoute(state(), [](const Request&, const RoadCaller& caller) {
                          return JsonReply({{"user", caller.user_id}});
                        }));
  std::string linked = MintStandInIdToken("fb-9", 1);
  std::string unlinked = MintStandInIdToken("fb-10", 1);
  // Each row changes one thing about the credentials. A matching user id beside the token is
  // accepted and a different one gives 403, while a user id without a token gives 401. The rows
  // built with StandInSigned carry a correct signature, so their 401s come from the missing or
  // non-numeric serial or from the other token prefix.
  struct Case {
    httplib::Params form;
    int status;
    std::string user;
  } cases[] = {
      {{{protocol::kFieldIdentityToken, linked}}, 200, "u9"},
      {{{protocol::kFieldIdentityToken, linked}, {protocol::kFieldUserId, "u9"}}, 200, "u9"},
      {{{protocol::kFieldIdentityToken, unlinked}}, 200, "fb-10"},
      {{{protocol::kFieldIdentityToken, linked}, {protocol::kFieldUserId, "u8"}}, 403, ""},
      {{{protocol::kFieldIdentityToken, linked + "0"}}, 401, ""},  // signature broken
      {{{protocol::kFieldIdentityToken, "sit1.Zm9v.1.00"}}, 401, ""},
      {{{protocol::kFieldIdentityToken, StandInSigned("sit1.Zm9v.7")}}, 200, "foo"},
      {{{protocol::kFieldIdentityToken, StandInSigned("sit1.Zm9v")}}, 401, ""},    // no serial
      {{{protocol::kFieldIdentityToken, StandInSigned("sit1.Zm9v.x")}}, 401, ""},  // serial not a number
      {{{protocol::kFieldIdentityToken, StandInSigned("sct1.Zm9v")}}, 401, ""},    // a custom token
      {{{protocol::kFieldUserId, "u9"}}, 401, ""},
      {{{protocol::kFieldGuestToken, "gat_made_up"}}, 401, ""},
  };
  for (const auto& c : cases) {
    auto r = Client().Post("/app1/who", c.form);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    if (c.status == 200) {
      EXPECT_EQ(json::parse(r->body)["user"], c.user);
    }
  }
}

TEST_F(RoadRoutesTest, ARequestIdIsAppliedAtMostOnce) {
  auto gate = RegisterRoadRoutes(fixture_.server());
  std::atomic<int> applied{0};
  std::promise<void> release;
  // Shared, so that if both attempts did enter the route, each could wait on the same release and
  // the count would then reveal the double run.
  std::shared_future<void> released = release.get_future().share();
  Counter entered;
  fixture_->AddAppRoute("/buy", gate->Guard(LocalServer::Kind::App, [&](const Request& r) {
                          entered.Add();
                          // Bounded, so a failed test cannot hold the server's thread.
                          if (r.Field("hold") == "1") released.wait_for(kPatience);
                          return JsonReply({{"applied", ++applied}});
                        }));
  // The first call sees 1 and answers 500; the next sees 0 and succeeds. The two requests are sent
  // one after the other, so a plain int is enough here.
  int failures = 1;
  fixture_->AddAppRoute("/flaky", gate->Guard(LocalServer::Kind::App, [&](const Request&) {
                          if (failures-- > 0) return ErrorAnswer(500, "internal_error", "try again");
                          return JsonReply({{"ok", true}});
                        }));

  // The first attempt is still being handled when the second (on the other server) arrives.
  httplib::Params first{{protocol::kFieldRequestId, "rid-1"}, {"hold", "1"}};
  auto slow = std::async(std::launch::async, [&] { return Client().Post("/app1/buy", first); });
  // Waiting for the handler to be entered keeps the second attempt from overtaking the first. This
  // is an EXPECT so that a failure still goes on to release the handler and collect both futures.
  EXPECT_TRUE(entered.WaitFor(1)) << "the first attempt never reached the route";
  auto again = std::async(std::launch::async, [&] { return Client().Post("/app2/buy", first); });
  release.set_value();
  auto a = slow.get();
  auto b = again.get();
  ASSERT_TRUE(a && b);
  // The answer carries the run count, so equal bodies mean that the second attempt received the
  // first one's answer. A second run would have said 2 instead of 1.
  EXPECT_EQ(a->body, b->body);
  EXPECT_EQ(applied.load(), 1);

  // A different id runs the route again, taking the count from 1 to 2. A request without an id has
  // nothing to be matched by, so it runs too and makes it 3.
  auto other = Client().Post("/app1/buy", httplib::Params{{protocol::kFieldRequestId, "rid-2"}});
  ASSERT_TRUE(other);
  EXPECT_EQ(applied.load(), 2);
  auto noId = Client().Post("/app1/buy", httplib::Params{});
  ASSERT_TRUE(noId);
  EXPECT_EQ(applied.load(), 3);

  // A failure of the server itself is not kept: the retry runs the route again.
  auto failed = Client().Post("/app1/flaky", httplib::Params{{protocol::kFieldRequestId, "rid-3"}});
  auto retried = Client().Post("/app1/flaky", httplib::Params{{protocol::kFieldRequestId, "rid-3"}});
  ASSERT_TRUE(failed && retried);
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(retried->status, 200);
}

TEST_F(RoadRoutesTest, TheControlPathIsOffUnlessAskedFor) {
  RegisterRoadRoutes(fixture_.server());
  // The form is one that the control path accepts when switched on, so the 404 comes from the path
  // being absent and not from a bad request.
  auto r = Client().Post(std::string("/identity") + kControlPath,
                         httplib::Params{{"action", "script"}, {"server", "app"}, {"path", "/x"}, {"status", "500"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
}

TEST_F(RoadRoutesTest, TheControlPathScriptsStatusesBodiesDelaysAndDroppedConnections) {
  auto gate = RegisterRoadRoutes(fixture_.server(), {.control = true});
  Counter ran;
  fixture_->AddAppRoute("/x", gate->Guard(LocalServer::Kind::App, [&](const Request&) {
                          ran.Add();
                          return JsonReply({{"real", true}});
                        }));
  // ASSERT macros return from the enclosing void function, here the lambda. A failed control call
  // is therefore recorded, but the test itself carries on.
  auto control = [&](httplib::Params form) {
    auto r = Client().Post(std::string("/identity") + kControlPath, form);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
  };

  // The script names the kind of server, not one base, and is used up after one request. The first
  // request gets the teapot and the next reaches the route, so `ran` is 1 after both.
  control({{"action", "script"}, {"server", "app"}, {"path", "/x"}, {"status", "418"}, {"body", "teapot"},
           {"times", "1"}});
  auto scripted = Client().Post("/app1/x", httplib::Params{});
  ASSERT_TRUE(scripted);
  EXPECT_EQ(scripted->status, 418);
  EXPECT_EQ(scripted->body, "teapot");
  auto real = Client().Post("/app2/x", httplib::Params{});
  ASSERT_TRUE(real);
  EXPECT_EQ(real->status, 200);
  EXPECT_EQ(ran.value(), 1);

  control({{"action", "script"}, {"server", "app"}, {"path", "/x"}, {"drop", "1"}, {"times", "1"}});
  auto dropped = Client().Post("/app1/x", httplib::Params{});
  EXPECT_FALSE(dropped) << "the connection closes without an answer";
  EXPECT_EQ(ran.value(), 1) << "a refused request does not run";

  // A delay past any client's patience; clearing the scripts lets it go at once.
  control({{"action", "script"}, {"server", "app"}, {"path", "/x"}, {"delay_ms", "60000"}});
  auto started = std::chrono::steady_clock::now();
  // Runs on its own thread because the answer is held back. The read timeout of 120 seconds
  // exceeds the scripted 60, so the client cannot give up first and be mistaken for a released
  // answer.
  auto late = std::async(std::launch::async, [&] {
    httplib::Client client("127.0.0.1", fixture_.port());
    client.set_read_timeout(120);
    return client.Post("/app1/x", httplib::Params{});
  });
  EXPECT_TRUE(ran.WaitFor(2)) << "the delayed request never reached the route";
  // A zero wait only polls the future. Together with the count of 2 it shows that the delay comes
  // after the route has run, not before.
  EXPECT_NE(late.wait_for(std::chrono::milliseconds(0)), std::future_status::ready)
      << "the route ran; its answer waits";
  control({{"action", "clear"}});
  auto answer = late.get();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  // Half the scripted 60 seconds: an answer inside this limit must have been let go by the clear,
  // not by the delay running out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

  // The server name must be a known one. An unknown name is answered with 400 instead of being
  // stored as a script that matches nothing.
  auto bad = Client().Post(std::string("/identity") + kControlPath,
                           httplib::Params{{"action", "script"}, {"server", "moon"}, {"path", "/x"}});
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

}  // namespace
}  // namespace sheep::server
