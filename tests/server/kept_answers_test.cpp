#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/common.h"
#include "protocol/identity.h"
#include "protocol/website.h"
#include "protocol/market.h"
#include "server/account_routes.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/market_routes.h"
#include "server/road_routes.h"
#include "server/state.h"
#include "server/all_routes.h"
#include "server/identity_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace website = protocol::website;
namespace identity = protocol::identity;

const std::string kSignIn = std::string("/web1") + website::kGuestSignInPath;
const std::string kUserCheck = std::string("/web2") + website::kUserCheckPath;

// Replays of a request id: who gets the kept answer, and with which fields.
class KeptAnswersTest : public ::testing::Test {
 protected:
  KeptAnswersTest() { RegisterAllRoutes(fixture_.server()); }

  struct Answer {
    int status = 0;
    std::string body;
    json record;
  };
  Answer Post(const std::string& path, const httplib::Params& form) {
    auto r = fixture_.Client().Post(path, form);
    if (!r) return {};
    return {r->status, r->body, json::parse(r->body, nullptr, false)};
  }

  LocalServerFixture fixture_;
};

TEST_F(KeptAnswersTest, AKeptAnswerGoesOnlyToItsOwnCallerForTheSameFields) {
  std::string refreshA = fixture_.NewGuestRefreshToken("com.test");
  std::string tokenA = fixture_.GuestToken(refreshA);
  std::string renewedA = fixture_.GuestToken(refreshA);
  std::string tokenB = fixture_.GuestToken(fixture_.NewGuestRefreshToken("com.test"));
  httplib::Params form{{protocol::kFieldRequestId, "rid-7"},
                       {protocol::kFieldAppId, "com.test"},
                       {website::kFieldWebviewKeyRequest, website::kWebviewKeyRequestValue}};
  auto with = [&](httplib::Params extra) {
    httplib::Params all = form;
    all.insert(extra.begin(), extra.end());
    return all;
  };
  Answer first = Post(kUserCheck, with({{protocol::kFieldGuestToken, tokenA}}));
  ASSERT_EQ(first.status, 200) << first.body;
  std::string userA = first.record["user_id"];
  std::string keyA = first.record["webview_secret_key"];

  const struct {
    const char* what;
    httplib::Params form;
    int status;
    const char* code;
  } replays[] = {
      {"no token", form, 401, protocol::kCodeInvalidToken},
      {"a forged token", with({{protocol::kFieldGuestToken, "gat_forged"}}), 401, protocol::kCodeInvalidToken},
      {"another user's id", with({{protocol::kFieldGuestToken, tokenA}, {protocol::kFieldUserId, "someone"}}), 403,
       protocol::kCodeUserMismatch},
      {"other fields", with({{protocol::kFieldGuestToken, tokenA}, {website::kFieldLanguage, "fr"}}), 409,
       protocol::kCodeRequestIdReused},
      {"another user", with({{protocol::kFieldGuestToken, tokenB}}), 200, nullptr},
  };
  for (const auto& c : replays) {
    Answer a = Post(kUserCheck, c.form);
    EXPECT_EQ(a.status, c.status) << c.what;
    if (c.code) {
      EXPECT_EQ(a.record["errors"]["code"], c.code) << c.what;
    }
    EXPECT_EQ(a.body.find(keyA), std::string::npos) << c.what;
    EXPECT_EQ(a.body.find(userA), std::string::npos) << c.what;
  }

  // The same caller retrying, with a renewed token, its own user id, and (a
  // stored request sent again after an update) a newer app version: the kept
  // answer, not a second check (which would make a new key).
  Answer retried = Post(kUserCheck, with({{protocol::kFieldGuestToken, renewedA}, {protocol::kFieldUserId, userA}}));
  EXPECT_EQ(retried.status, 200);
  EXPECT_EQ(retried.body, first.body);
  Answer afterUpdate = Post(kUserCheck, with({{protocol::kFieldGuestToken, renewedA}, {protocol::kFieldAppVersion, "9.9"}}));
  EXPECT_EQ(afterUpdate.status, 200);
  EXPECT_EQ(afterUpdate.body, first.body);
}

TEST_F(KeptAnswersTest, CallsWithoutACallerAreBoundToTheirFields) {
  httplib::Params form{{protocol::kFieldRequestId, "rid-1"}, {protocol::kFieldAppId, "com.test"}};
  Answer first = Post(kSignIn, form);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(Post(kSignIn, form).body, first.body) << "a retry gets the kept answer";

  std::string custom = MintCustomToken(fixture_->state(), "uid-1");
  std::string identitySignIn = std::string("/identity") + identity::kSignInWithCustomTokenPath;
  Answer session = Post(identitySignIn, {{protocol::kFieldRequestId, "rid-2"}, {identity::kFieldCustomToken, custom}});
  ASSERT_EQ(session.status, 200);
  std::string refreshToken = session.record[identity::kKeyRefreshToken];

  const struct {
    const char* what;
    std::string path;
    httplib::Params form;
  } refused[] = {
      {"another app id", kSignIn, {{protocol::kFieldRequestId, "rid-1"}, {protocol::kFieldAppId, "com.other"}}},
      {"no app id", kSignIn, {{protocol::kFieldRequestId, "rid-1"}}},
      {"no custom token", identitySignIn, {{protocol::kFieldRequestId, "rid-2"}}},
      {"another custom token", identitySignIn,
       {{protocol::kFieldRequestId, "rid-2"}, {identity::kFieldCustomToken, MintCustomToken(fixture_->state(), "uid-2")}}},
  };
  for (const auto& c : refused) {
    Answer a = Post(c.path, c.form);
    EXPECT_EQ(a.status, 409) << c.what;
    EXPECT_EQ(a.record["errors"]["code"], protocol::kCodeRequestIdReused) << c.what;
    EXPECT_EQ(a.body.find(first.record[website::kFieldGuestRefreshToken].get<std::string>()), std::string::npos);
    EXPECT_EQ(a.body.find(refreshToken), std::string::npos) << c.what;
  }
  EXPECT_EQ(UserCount(fixture_->state()), 1u);
}

TEST_F(KeptAnswersTest, ARequestIdOutsideItsShapeIsRefusedAndNothingIsKeptOrRun) {
  const struct {
    const char* what;
    std::string id;
    int status;
  } cases[] = {
      {"the client's 32 hex digits", "0123456789abcdef0123456789abcdef", 200},
      {"64 of every allowed character", std::string(31, 'A') + "_-" + std::string(31, '9'), 200},
      {"65 characters", std::string(65, 'a'), 400},
      {"4 MB, past the body limit", std::string(4 * 1024 * 1024, 'a'), 413},
      {"a space", "rid 1", 400},
      {"a letter outside ASCII", "rid-\xc3\xa9", 400},
      {"a line break", "rid\n1", 400},
  };
  size_t users = 0;
  for (const auto& c : cases) {
    Answer a = Post(kSignIn, {{protocol::kFieldRequestId, c.id}, {protocol::kFieldAppId, "com.test"}});
    EXPECT_EQ(a.status, c.status) << c.what;
    if (c.status == 200) ++users;
    if (c.status == 400) {
      EXPECT_EQ(a.record["errors"]["code"], protocol::kCodeInvalidRequestId) << c.what;
    }
    EXPECT_EQ(UserCount(fixture_->state()), users) << c.what << ": a refused id signs nobody in";
  }
}

// A paid request whose answer was lost is sent again, maybe after the server
// restarted: it gets its kept answer and is charged once.
TEST(KeptAnswersAcrossRestarts, APaidRequestAgainAfterARestartGetsItsAnswerAndIsChargedOnce) {
  TempFolder folder;
  const auto file = folder.path() / "state.db";
  const std::string path = std::string("/app1") + protocol::market::kBuyCurrencyWithGemPath;
  auto serve = [&](auto&& use) {
    auto state = std::make_shared<State>(file);
    LocalServerFixture fixture(state);
    RegisterMarketRoutes(fixture.server(), RegisterRoadRoutes(fixture.server()));
    use(fixture, *state);
  };
  auto gems = [](State& state) {
    eng::Decimal amount;
    state.Update([&](Records& doc) { amount = CurrencyBalance(AppAccountRecordIn(doc, "u1", "com.test"), "gem"); });
    return amount;
  };
  httplib::Params form{{protocol::market::kFieldBuyCurrencyType, "0"},
                       {protocol::market::kFieldWithCurrencyType, "1"},
                       {protocol::market::kFieldUseCurrencyAmount, "2"},
                       {protocol::kFieldAppId, "com.test"},
                       {protocol::kFieldRequestId, "rid-paid-1"}};
  RouteAnswer first;
  serve([&](LocalServerFixture& fixture, State& state) {
    form.emplace(protocol::kFieldGuestToken, fixture.AddSignedInGuest("refresh-u1", "u1"));
    state.Update([](Records& doc) { AppAccountRecordIn(doc, "u1", "com.test")["currencies"] = {{"gem", "20"}}; });
    first = fixture.PostForm(path, form);
  });
  ASSERT_EQ(first.status, 200) << first.body.dump();
  serve([&](LocalServerFixture& fixture, State& state) {
    RouteAnswer again = fixture.PostForm(path, form);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(gems(state), eng::Decimal(18));
  });
}

// Kept answers are bounded per user, so no other caller's requests push one
// out, and they go once older than the client keeps its requests.
TEST(KeptAnswerRows, AreBoundedPerUserAndByAge) {
  constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;
  int64_t nowMs = 1'800'000'000'000;
  State state(StateOptions{.nowMs = [&] { return nowMs; }, .keptAnswerDays = 120, .keptAnswersPerUser = 5001});
  auto keep = [&](const std::string& user, const std::string& id) {
    state.Update([&](Records& doc) { doc.Keep({"app", "/buy", user, id}, {"f", 200, "{}", "application/json", {}}, state.Bounds()); });
  };
  auto kept = [&](const std::string& user, const std::string& id) {
    bool found = false;
    state.Read([&](const Records& doc) { found = doc.FindKept({"app", "/buy", user, id}).has_value(); });
    return found;
  };
  keep("u1", "paid");
  state.Update([&](Records& doc) {
    for (int i = 0; i < 5002; ++i) doc.Keep({"app", "/buy", "u2", "r" + std::to_string(i)}, {"f", 200, "", "", {}}, state.Bounds());
  });
  EXPECT_TRUE(kept("u1", "paid")) << "another user's requests evict nothing of this one's";
  EXPECT_FALSE(kept("u2", "r0")) << "a user's own oldest goes past the bound";
  EXPECT_TRUE(kept("u2", "r1"));
  EXPECT_TRUE(kept("u2", "r5001"));

  nowMs += 119 * kDayMs;
  keep("u3", "later");
  EXPECT_TRUE(kept("u1", "paid"));
  nowMs += 2 * kDayMs;
  keep("u3", "much-later");
  EXPECT_FALSE(kept("u1", "paid")) << "older than 120 days";
  EXPECT_TRUE(kept("u3", "later"));
}

// A handler that changes the state and then refuses: none of its change
// stays, with or without a request id, and the refusal is kept as its answer.
TEST(GatedChanges, ARefusalRollsBackWhatTheRouteChanged) {
  LocalServerFixture fixture;
  auto gate = RegisterRoadRoutes(fixture.server());
  int runs = 0;
  fixture->AddAppRoute("/spend",
                       gate->Guard(LocalServer::Kind::App,
                                   [&](const Request& request) {
                                     ++runs;
                                     fixture->state().Update([](Records& doc) { doc.At("t", "s", "spent") = true; });
                                     fixture->state().Update([](Records& doc) { doc.At("t", "s", "count") = 1; });
                                     return request.Field("refuse") == "1" ? ErrorAnswer(409, "short", "not enough")
                                                                           : JsonReply({{"ok", true}});
                                   }),
                       {.postOnly = true});
  const json before = fixture->state().Snapshot();
  for (const char* id : {"", "rid-1", "rid-1"}) {
    RouteAnswer a = fixture.PostForm("/app1/spend", {{"refuse", "1"}, {protocol::kFieldRequestId, id}});
    EXPECT_EQ(a.status, 409) << id;
    EXPECT_EQ(fixture->state().Snapshot(), before) << id;
  }
  EXPECT_EQ(runs, 2) << "the refused request id was answered from its kept answer";
  RouteAnswer ok = fixture.PostForm("/app1/spend", {{protocol::kFieldRequestId, "rid-2"}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(fixture->state().Snapshot()["t"]["s"], json({{"count", 1}, {"spent", true}}));
}

}  // namespace
}  // namespace sheep::server
