/*
 * Checks the rule that tells a new request counter from an old one, and the route that hands out
 * the credentials such a counter belongs to. The first test calls GameClientNonceFollows directly;
 * the second goes through a local server with a fixed clock, so the expected month never changes.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "protocol/application.h"
#include "protocol/common.h"
#include "server/game_client_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::application;

// The highest counter value accepted. After it the count goes on at 1, not at 0.
constexpr int64_t kTop = wire::kGameClientNonceModulus;

// Distance is counted forward around the range: from kTop - 3 to 2 is five steps, so 2 is new,
// while from 1 to kTop is almost a full round and counts as old. Exactly half the range still
// passes and one more fails. A latest of 0 accepts even kTop, and a counter of 0, below 0 or above
// kTop is refused.
TEST(GameClientNonceTest, ACounterIsNewWhenItIsAheadOfTheLatestByAtMostHalfTheRange) {
  struct Case {
    int64_t latest, nonce;
    bool fresh;
  } cases[] = {
      {0, 1, true},           {0, kTop, true},      {5, 6, true},
      {5, 900, true},         {5, 5, false},        {5, 4, false},
      {kTop - 1, kTop, true}, {kTop, 1, true},      {kTop - 3, 2, true},
      {1, kTop, false},       {2, kTop - 5, false}, {5, 0, false},
      {5, kTop + 1, false},   {5, -1, false},       {5, 5 + kTop / 2, true},
      {5, 6 + kTop / 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.latest) + " then " + std::to_string(c.nonce));
    EXPECT_EQ(GameClientNonceFollows(c.latest, c.nonce), c.fresh);
  }
}

TEST(GameClientRoutesTest, OnlyASignedInCallerGetsCredentialsWithTheMonthOfTheServerClock) {
  LocalServerFixture fixture;
  RegisterRoadRoutes(fixture.server());
  // 2027-03-23 UTC.
  RegisterGameClientRoutes(fixture.server(), RegisterRoadRoutes(fixture.server()), {.nowMs = [] { return int64_t{1'805'760'000'000}; }});
  std::string token = fixture.AddSignedInGuest("refresh-u1", "u1");
  ASSERT_FALSE(token.empty());
  const std::string path = std::string("/app1") + wire::kGameClientBasicPath;

  auto unsigned_ = fixture.Client().Post(path, httplib::Params{{protocol::kFieldAppId, "com.app"}});
  ASSERT_TRUE(unsigned_);
  EXPECT_EQ(unsigned_->status, 401);

  json first, second;
  // Two identical calls with the same token and app, so any difference between the answers comes
  // from the server.
  for (json* out : {&first, &second}) {
    auto r = fixture.Client().Post(path, httplib::Params{{protocol::kFieldGuestToken, token},
                                                         {protocol::kFieldAppId, "com.app"}});
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    *out = json::parse(r->body);
  }
  EXPECT_EQ(first.value("user_id", ""), "u1");
  EXPECT_EQ(first.value("month", 0), 3);
  EXPECT_EQ(first.value("request_nonce", -1), 0);
  // Each call hands out a fresh id and secret instead of repeating the pair given before.
  EXPECT_NE(first.value("client_id", ""), second.value("client_id", ""));
  EXPECT_NE(first.value("client_secret_key", ""), second.value("client_secret_key", ""));
  // Long enough that the last 16 characters of the key text are the secret's.
  EXPECT_GE(first.value("client_secret_key", "").size(), 32u);
}

}  // namespace
}  // namespace sheep::server
