#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/modular_api_call_result.h"
#include "engine/native/identity_service.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
using Identity = eng::ScriptedIdentityService;

class RoadRoutesTest : public ::testing::Test {
 protected:
  httplib::Client Client() {
    httplib::Client client("127.0.0.1", fixture_.port());
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    return client;
  }
  State& state() { return fixture_->state(); }

  LocalServerFixture fixture_;
};

TEST_F(RoadRoutesTest, GuestRenewalIssuesATokenForTheRefreshTokensUserOnly) {
  RegisterRoadRoutes(fixture_.server());
  AddGuest(state(), "refresh-1", "u1");
  std::string path = std::string("/web2") + road::kGuestRenewalPath;

  auto ok = Client().Post(path, httplib::Params{{road::kFieldGuestRefreshToken, "refresh-1"}});
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->status, 200);
  json answer = json::parse(ok->body);
  EXPECT_EQ(answer[road::kSuccessPath], road::kSuccessMarker);
  std::string token = answer[road::kFieldGuestToken];
  Request withToken;
  withToken.form = {{road::kFieldGuestToken, token}};
  auto caller = VerifyCaller(state(), withToken);
  ASSERT_TRUE(caller);
  EXPECT_EQ(caller->user_id, "u1");
  EXPECT_TRUE(caller->guest);

  struct Case {
    httplib::Params form;
    int status;
    const char* code;
  } refusals[] = {
      {{{road::kFieldGuestRefreshToken, "refresh-unknown"}}, 401, road::kCodeInvalidRefreshToken},
      {{}, 401, road::kCodeInvalidRefreshToken},
      {{{road::kFieldGuestRefreshToken, "refresh-1"}, {road::kFieldUserId, "u2"}}, 403, road::kCodeUserMismatch},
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
  LinkIdentityUser(state(), "fb-9", "u9");
  fixture_->AddAppRoute("/who", AuthenticatedRoute(state(), [](const Request&, const RoadCaller& caller) {
                          return JsonReply({{"user", caller.user_id}});
                        }));
  std::string linked = Identity::MintIdToken("fb-9", 1);
  std::string unlinked = Identity::MintIdToken("fb-10", 1);
  struct Case {
    httplib::Params form;
    int status;
    std::string user;
  } cases[] = {
      {{{road::kFieldIdentityToken, linked}}, 200, "u9"},
      {{{road::kFieldIdentityToken, linked}, {road::kFieldUserId, "u9"}}, 200, "u9"},
      {{{road::kFieldIdentityToken, unlinked}}, 200, "fb-10"},
      {{{road::kFieldIdentityToken, linked}, {road::kFieldUserId, "u8"}}, 403, ""},
      {{{road::kFieldIdentityToken, linked + "0"}}, 401, ""},  // signature broken
      {{{road::kFieldIdentityToken, "sit1.Zm9v.1.00"}}, 401, ""},
      {{{road::kFieldUserId, "u9"}}, 401, ""},
      {{{road::kFieldGuestToken, "gat_made_up"}}, 401, ""},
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
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> entered{false};
  fixture_->AddAppRoute("/buy", gate->Guard(LocalServer::Kind::App, [&](const Request& r) {
                          entered = true;
                          if (r.Field("hold") == "1") released.wait();
                          return JsonReply({{"applied", ++applied}});
                        }));
  int failures = 1;
  fixture_->AddAppRoute("/flaky", gate->Guard(LocalServer::Kind::App, [&](const Request&) {
                          if (failures-- > 0) return ErrorAnswer(500, "internal_error", "try again");
                          return JsonReply({{"ok", true}});
                        }));

  // The first attempt is still being handled when the second (on the other server) arrives.
  httplib::Params first{{road::kFieldRequestId, "rid-1"}, {"hold", "1"}};
  auto slow = std::async(std::launch::async, [&] { return Client().Post("/app1/buy", first); });
  while (!entered) std::this_thread::yield();
  auto again = std::async(std::launch::async,
                          [&] { return Client().Post("/app2/buy", httplib::Params{{road::kFieldRequestId, "rid-1"}}); });
  release.set_value();
  auto a = slow.get();
  auto b = again.get();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->body, b->body);
  EXPECT_EQ(applied.load(), 1);

  auto other = Client().Post("/app1/buy", httplib::Params{{road::kFieldRequestId, "rid-2"}});
  ASSERT_TRUE(other);
  EXPECT_EQ(applied.load(), 2);
  auto noId = Client().Post("/app1/buy", httplib::Params{});
  ASSERT_TRUE(noId);
  EXPECT_EQ(applied.load(), 3);

  // A failure of the server itself is not kept: the retry runs the route again.
  auto failed = Client().Post("/app1/flaky", httplib::Params{{road::kFieldRequestId, "rid-3"}});
  auto retried = Client().Post("/app1/flaky", httplib::Params{{road::kFieldRequestId, "rid-3"}});
  ASSERT_TRUE(failed && retried);
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(retried->status, 200);
}

TEST_F(RoadRoutesTest, TheControlPathIsOffUnlessAskedFor) {
  RegisterRoadRoutes(fixture_.server());
  auto r = Client().Post(std::string("/identity") + kControlPath,
                         httplib::Params{{"action", "script"}, {"server", "app"}, {"path", "/x"}, {"status", "500"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
}

TEST_F(RoadRoutesTest, TheControlPathScriptsStatusesBodiesDelaysAndDroppedConnections) {
  auto gate = RegisterRoadRoutes(fixture_.server(), {.control = true});
  std::atomic<int> ran{0};
  fixture_->AddAppRoute("/x", gate->Guard(LocalServer::Kind::App, [&](const Request&) {
                          ++ran;
                          return JsonReply({{"real", true}});
                        }));
  auto control = [&](httplib::Params form) {
    auto r = Client().Post(std::string("/identity") + kControlPath, form);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
  };

  control({{"action", "script"}, {"server", "app"}, {"path", "/x"}, {"status", "418"}, {"body", "teapot"},
           {"times", "1"}});
  auto scripted = Client().Post("/app1/x", httplib::Params{});
  ASSERT_TRUE(scripted);
  EXPECT_EQ(scripted->status, 418);
  EXPECT_EQ(scripted->body, "teapot");
  auto real = Client().Post("/app2/x", httplib::Params{});
  ASSERT_TRUE(real);
  EXPECT_EQ(real->status, 200);
  EXPECT_EQ(ran.load(), 1);

  control({{"action", "script"}, {"server", "app"}, {"path", "/x"}, {"drop", "1"}, {"times", "1"}});
  auto dropped = Client().Post("/app1/x", httplib::Params{});
  EXPECT_FALSE(dropped) << "the connection closes without an answer";
  EXPECT_EQ(ran.load(), 1) << "a refused request does not run";

  // A delay past any client's patience; clearing the scripts lets it go at once.
  control({{"action", "script"}, {"server", "app"}, {"path", "/x"}, {"delay_ms", "60000"}});
  auto started = std::chrono::steady_clock::now();
  auto late = std::async(std::launch::async, [&] {
    httplib::Client client("127.0.0.1", fixture_.port());
    client.set_read_timeout(120);
    return client.Post("/app1/x", httplib::Params{});
  });
  while (ran.load() < 2) std::this_thread::yield();  // the route ran; its answer waits
  EXPECT_NE(late.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
  control({{"action", "clear"}});
  auto answer = late.get();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

  auto bad = Client().Post(std::string("/identity") + kControlPath,
                           httplib::Params{{"action", "script"}, {"server", "moon"}, {"path", "/x"}});
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

}  // namespace
}  // namespace sheep::server
