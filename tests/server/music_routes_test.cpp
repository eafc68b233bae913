// The advanced-music unlock at the server: free the first time, 10 gems
// afterwards, refused while it runs or when gems are short, and nothing
// written by a refusal.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "protocol/common.h"
#include "protocol/music.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/music_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::music;

constexpr const char* kApp = "app-test";
constexpr int64_t kStartMs = 1'800'000'000'000;
constexpr int64_t kUnlockMs = int64_t{wire::kUnlockHours} * 3'600'000;

class MusicRoutesTest : public ::testing::Test {
 protected:
  MusicRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterMusicRoutes(fixture_.server(), gate, {.nowMs = [now = now_] { return now->load(); }});
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    SetGems("25");
  }

  struct Answer {
    int status = 0;
    json body;
  };
  Answer Unlock() {
    httplib::Params form{{protocol::kFieldGuestToken, token_}, {protocol::kFieldAppId, kApp}};
    auto r = fixture_.Client().Post(std::string("/app1") + wire::kUnlockAdvancedMusicPath, form);
    if (!r) return {};
    return {r->status, json::parse(r->body, nullptr, false)};
  }
  json& Account(Records& doc) { return AppAccountRecordIn(doc, "u1", kApp); }
  void SetGems(const std::string& amount) {
    fixture_->state().Update([&](Records& doc) { Account(doc)["currencies"] = {{"gem", amount}}; });
  }
  json AccountNow() {
    json out;
    fixture_->state().Update([&](Records& doc) { out = Account(doc); });
    return out;
  }
  std::string Gems() { return CurrencyBalance(AccountNow(), "gem").ToString(); }
  static std::string Iso(int64_t ms) { return eng::DateTime::FromUnixMs(ms).ToIso8601(); }
  static std::string Code(const json& body) { return body[protocol::kErrorsKey][protocol::kErrorCodeKey]; }

  std::shared_ptr<std::atomic<int64_t>> now_ = std::make_shared<std::atomic<int64_t>>(kStartMs);
  LocalServerFixture fixture_;
  std::string token_;
};

TEST_F(MusicRoutesTest, FirstUnlockIsFreeThenRefusedWhileActiveThenCostsTenGems) {
  Answer first = Unlock();
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body[wire::kUntilKey], Iso(kStartMs + kUnlockMs));
  EXPECT_TRUE(first.body["updated_currency_info"].empty());
  EXPECT_EQ(Gems(), "25");

  // Up to and at its end the unlock still runs.
  *now_ = kStartMs + kUnlockMs;
  Answer again = Unlock();
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(Code(again.body), wire::kCodeAlreadyActive);
  EXPECT_EQ(Gems(), "25");

  *now_ = kStartMs + kUnlockMs + 1;
  Answer paid = Unlock();
  ASSERT_EQ(paid.status, 200);
  EXPECT_EQ(paid.body[wire::kUntilKey], Iso(*now_ + kUnlockMs));
  EXPECT_EQ(Gems(), "15");
  ASSERT_EQ(paid.body["updated_currency_info"].size(), 1u);
  EXPECT_EQ(paid.body["updated_currency_info"][0]["name"], "gem");

  // The app-user record carries the end, so a restart keeps it.
  json appUser;
  AddMusicFieldsToAppUser(AccountNow(), appUser);
  EXPECT_EQ(appUser["pellowvarne_user"][wire::kUntilKey], Iso(*now_ + kUnlockMs));
}

TEST_F(MusicRoutesTest, AShortBalanceIsRefusedAndWritesNothing) {
  ASSERT_EQ(Unlock().status, 200);
  *now_ = kStartMs + kUnlockMs + 1;
  SetGems("9");
  Answer short_ = Unlock();
  EXPECT_EQ(short_.status, 402);
  EXPECT_EQ(Code(short_.body), protocol::kCodeNotEnoughCurrency);
  EXPECT_EQ(Gems(), "9");
  EXPECT_EQ(AccountNow()[wire::kUntilKey], Iso(kStartMs + kUnlockMs)) << "the old end stays";
}

}  // namespace
}  // namespace sheep::server
