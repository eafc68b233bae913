// Trash at the server: a fresh count once per spawn period, one reward per
// cleared prop and per request id, nothing paid with none left.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/date_time.h"
#include "protocol/common.h"
#include "protocol/trash.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/farm_state.h"
#include "server/road_routes.h"
#include "server/trash_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::trash;

constexpr const char* kApp = "app-test";
constexpr int64_t kStartMs = 1'800'000'000'000;
constexpr int64_t kHourMs = 3'600'000;

class TrashRoutesTest : public ::testing::Test {
 protected:
  TrashRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterTrashRoutes(fixture_.server(), gate, {.nowMs = [now = now_] { return now->load(); }});
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    EXPECT_FALSE(token_.empty());
  }

  json Post(const char* path, const std::string& requestId = "") {
    httplib::Params form{{protocol::kFieldGuestToken, token_}, {protocol::kFieldAppId, kApp}};
    if (!requestId.empty()) form.emplace(protocol::kFieldRequestId, requestId);
    auto r = fixture_.Client().Post(std::string("/app1") + path, form);
    EXPECT_TRUE(r && r->status == 200);
    return r ? json::parse(r->body, nullptr, false) : json();
  }
  std::string Cash() {
    std::string out;
    fixture_->state().Update(
        [&](Records& doc) { out = CurrencyBalance(AppAccountRecordIn(doc, "u1", kApp), "cash").ToString(); });
    return out;
  }
  static std::string Iso(int64_t ms) { return eng::DateTime::FromUnixMs(ms).ToIso8601(); }

  std::shared_ptr<std::atomic<int64_t>> now_ = std::make_shared<std::atomic<int64_t>>(kStartMs);
  LocalServerFixture fixture_;
  std::string token_;
};

TEST_F(TrashRoutesTest, TheCountIsHandedOutOncePerSpawnPeriod) {
  json first = Post(wire::kTrashCountPath);
  EXPECT_EQ(first[wire::kTrashCountKey], wire::kTrashPerSpawn);
  EXPECT_EQ(first[wire::kSpawnCheckedKey], Iso(kStartMs));
  Post(wire::kClearTrashPath);

  // Within the period the lowered count stands; after it a fresh one comes.
  *now_ = kStartMs + 5 * kHourMs - 1;
  EXPECT_EQ(Post(wire::kTrashCountPath)[wire::kTrashCountKey], wire::kTrashPerSpawn - 1);
  *now_ = kStartMs + 5 * kHourMs;
  json later = Post(wire::kTrashCountPath);
  EXPECT_EQ(later[wire::kTrashCountKey], wire::kTrashPerSpawn);
  EXPECT_EQ(later[wire::kSpawnCheckedKey], Iso(kStartMs + 5 * kHourMs));

  // The first call hands the same count and check time on, so a restart does not ask again.
  json appUser;
  fixture_->state().Read([&](const Records& doc) { AddTrashFieldsToAppUser(doc, "u1", appUser); });
  EXPECT_EQ(appUser["pellowvarne_user"][wire::kTrashCountKey], wire::kTrashPerSpawn);
  EXPECT_EQ(appUser["pellowvarne_user"][wire::kSpawnCheckedKey], Iso(kStartMs + 5 * kHourMs));
  json none;
  fixture_->state().Read([&](const Records& doc) { AddTrashFieldsToAppUser(doc, "someone-else", none); });
  EXPECT_TRUE(none.is_null()) << "nothing before the first count";
}

TEST_F(TrashRoutesTest, EachClearPaysOnceAndTheLastOneRestartsThePeriod) {
  Post(wire::kTrashCountPath);
  json a = Post(wire::kClearTrashPath, "rid-1");
  EXPECT_EQ(a[wire::kRewardNameKey], wire::kTrashRewardCurrency);
  EXPECT_EQ(a[wire::kRewardAmountKey], std::to_string(wire::kTrashRewardAmount));
  EXPECT_EQ(a["updated_currency_info"].size(), 1u);
  EXPECT_EQ(a[wire::kSpawnResetKey], "false");
  // A retry under the same request id gets the kept answer and pays nothing more.
  EXPECT_EQ(Post(wire::kClearTrashPath, "rid-1"), a);
  EXPECT_EQ(Cash(), std::to_string(wire::kTrashRewardAmount));

  *now_ = kStartMs + kHourMs;
  Post(wire::kClearTrashPath, "rid-2");
  json last = Post(wire::kClearTrashPath, "rid-3");
  EXPECT_EQ(last[wire::kSpawnResetKey], wire::kSpawnResetMarker);
  EXPECT_EQ(last[wire::kTrashCountKey], 0);
  EXPECT_EQ(Post(wire::kTrashCountPath)[wire::kSpawnCheckedKey], Iso(kStartMs + kHourMs));

  // None left: no reward, no payment.
  json none = Post(wire::kClearTrashPath, "rid-4");
  EXPECT_EQ(none[wire::kRewardNameKey], "");
  EXPECT_TRUE(none["updated_currency_info"].empty());
  EXPECT_EQ(Cash(), std::to_string(3 * wire::kTrashRewardAmount));
}

}  // namespace
}  // namespace sheep::server
