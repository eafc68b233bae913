// The paid continue: priced by the session's own count, gems taken all or
// nothing, three at most, and each continue paid once.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/common.h"
#include "protocol/game_sessions.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/game_continue_routes.h"
#include "server/identity_routes.h"
#include "server/road_routes.h"
#include "server/tokens.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::game_sessions;
constexpr const char* kApp = "com.test.app";
constexpr int64_t kNowMs = 1'805'796'000'000;

class GameContinueRoutesTest : public ::testing::Test {
 protected:
  GameContinueRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterGameContinueRoutes(fixture_.server(), gate, {.nowMs = [] { return kNowMs; }});
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    EXPECT_FALSE(token_.empty());
    SetGems("40");
    OpenSession("gs_jump", 1, kNowMs - 60'000);
  }
  State& state() { return fixture_->state(); }
  void SetGems(const char* gems) {
    state().Update([&](Records& doc) { AppAccountRecordIn(doc, "u1", kApp)["currencies"] = {{"gem", gems}}; });
  }
  // A session record as the session call leaves it.
  void OpenSession(const std::string& key, int type, int64_t openedMs, const std::string& user = "u1") {
    state().Update([&](Records& doc) {
      doc.At("game_sessions", "sessions", user)[Digest(key)] = {{"game_type", type}, {"opened_ms", openedMs}, {"used", false}};
    });
  }
  using Answer = RouteAnswer;
  Answer Continue(const std::string& number, const std::string& requestId, const std::string& key = "gs_jump") {
    httplib::Params form{{wire::kFieldTimesContinueUsed, number}, {wire::kFieldGameTempRandomKey, key},
                         {protocol::kFieldGuestToken, token_}, {protocol::kFieldAppId, kApp},
                         {protocol::kFieldRequestId, requestId}};
    return fixture_.PostForm(std::string("/app1") + wire::kContinueGameWithGemPath, form);
  }
  eng::Decimal Gems() {
    eng::Decimal amount;
    state().Update([&](Records& doc) { amount = CurrencyBalance(AppAccountRecordIn(doc, "u1", kApp), "gem"); });
    return amount;
  }

  LocalServerFixture fixture_;
  std::string token_;
};

TEST_F(GameContinueRoutesTest, ContinuesCostFiveTenAndTwentyAndThereIsNoFourth) {
  struct Step {
    const char* number;
    int status;
    const char* code;
    int gemsAfter;
  } steps[] = {{"1", 200, "", 35}, {"2", 200, "", 25}, {"3", 200, "", 5}};
  int id = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.number);
    Answer a = Continue(s.number, "rid-" + std::to_string(++id));
    EXPECT_EQ(a.status, s.status) << a.body.dump();
    EXPECT_EQ(Gems(), eng::Decimal(static_cast<int64_t>(s.gemsAfter)));
    const json updated = a.body.value("updated_currency_info", json::array());
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].value("name", ""), "gem");
    EXPECT_EQ(updated[0].value("count", ""), std::to_string(s.gemsAfter));
  }
  // The form can name no fourth continue, and the session has none left.
  EXPECT_EQ(Continue("4", "rid-4").code, wire::kCodeInvalidGameForm);
  EXPECT_EQ(Gems(), eng::Decimal(int64_t{5}));
}

TEST_F(GameContinueRoutesTest, TheServerPricesByItsOwnCountAndPaysEachNumberOnce) {
  // The second continue arrives first (the first was stored for later): it costs
  // the first price, and the first then costs the second.
  EXPECT_EQ(Continue("2", "rid-a").status, 200);
  EXPECT_EQ(Gems(), eng::Decimal(int64_t{35}));
  EXPECT_EQ(Continue("1", "rid-b").status, 200);
  EXPECT_EQ(Gems(), eng::Decimal(int64_t{25}));
  // The same number again under another id takes nothing.
  Answer again = Continue("1", "rid-c");
  EXPECT_EQ(again.status, 200);
  EXPECT_TRUE(again.body.value("updated_currency_info", json::array()).empty());
  EXPECT_EQ(Gems(), eng::Decimal(int64_t{25}));
  // A retried request id (the answer was lost) gets its first answer and charges nothing more.
  Answer first = Continue("3", "rid-d");
  Answer retried = Continue("3", "rid-d");
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(retried.status, 200);
  EXPECT_EQ(retried.body, first.body);
  EXPECT_EQ(Gems(), eng::Decimal(int64_t{5}));
}

TEST_F(GameContinueRoutesTest, ShortBalancesAndForeignSessionsAreRefusedWithoutACharge) {
  SetGems("4");
  Answer poor = Continue("1", "rid-1");
  EXPECT_EQ(poor.status, 402);
  EXPECT_EQ(poor.code, protocol::kCodeNotEnoughCurrency);
  EXPECT_EQ(Gems(), eng::Decimal(int64_t{4}));
  // Exactly the price suffices, and the refused try did not count as a continue.
  SetGems("5");
  EXPECT_EQ(Continue("1", "rid-2").status, 200);
  EXPECT_EQ(Gems(), eng::Decimal(int64_t{0}));

  SetGems("40");
  OpenSession("gs_other", 1, kNowMs, "u2");
  OpenSession("gs_old", 1, kNowMs - 13LL * 3600 * 1000);
  OpenSession("gs_watch", 5, kNowMs);
  struct Case {
    const char* key;
    const char* code;
  } cases[] = {{"gs_other", wire::kCodeGameSessionInvalid},
               {"gs_old", wire::kCodeGameSessionInvalid},
               {"", wire::kCodeGameSessionInvalid},
               {"gs_watch", wire::kCodeNoContinueLeft}};
  int id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Continue("1", "rid-" + std::to_string(++id), c.key).code, c.code);
  }
  EXPECT_EQ(Continue("x", "rid-x").code, wire::kCodeInvalidGameForm);
  EXPECT_EQ(Gems(), eng::Decimal(int64_t{40}));
}

}  // namespace
}  // namespace sheep::server
