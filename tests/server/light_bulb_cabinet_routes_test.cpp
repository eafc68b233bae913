// The cabinet repair: the server decides whether the cabinet is broken and
// when it was repaired, takes one bulb and three screws all or nothing, and
// applies one request id once.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/date_time.h"
#include "protocol/common.h"
#include "protocol/light_bulb_cabinet.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/identity_routes.h"
#include "server/light_bulb_cabinet_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::light_bulb_cabinet;
constexpr const char* kApp = "com.test.app";
constexpr int64_t kDayMs = 86'400'000;

class LightBulbCabinetRoutesTest : public ::testing::Test {
 protected:
  LightBulbCabinetRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterLightBulbCabinetRoutes(fixture_.server(), gate, {.nowMs = [this] { return now_; }});
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    EXPECT_FALSE(token_.empty());
    SetAccount({{"currencies", {{"light_bulb", "2"}, {"simple_screw", "5"}}}});
  }
  State& state() { return fixture_->state(); }
  void SetAccount(json record) {
    state().Update([&](Records& doc) { AppAccountRecordIn(doc, "u1", kApp) = record; });
  }
  json Account() {
    json record;
    state().Update([&](Records& doc) { record = AppAccountRecordIn(doc, "u1", kApp); });
    return record;
  }
  static std::string Iso(int64_t ms) { return eng::DateTime::FromUnixMs(ms).ToIso8601(); }
  using Answer = RouteAnswer;
  Answer Fix(const std::string& requestId, const std::string& clientTime = "2001-01-01T00:00:00Z") {
    httplib::Params form{{wire::kFieldFixedTime, clientTime}, {protocol::kFieldGuestToken, token_},
                         {protocol::kFieldAppId, kApp}, {protocol::kFieldRequestId, requestId}};
    return fixture_.PostForm(std::string("/app1") + wire::kFixedPath, form);
  }

  LocalServerFixture fixture_;
  std::string token_;
  int64_t now_ = 1'800'000'000'000;
};

TEST_F(LightBulbCabinetRoutesTest, ARepairTakesTheBulbAndScrewsAndSetsTheServersTime) {
  Answer a = Fix("rid-1", "2099-01-01T00:00:00Z");  // the client's time is not trusted
  ASSERT_EQ(a.status, 200) << a.body.dump();
  EXPECT_EQ(a.body["updated_currency_info"],
            json::parse(R"([{"name":"light_bulb","count":"1","change":"-1"},)"
                        R"({"name":"simple_screw","count":"2","change":"-3"}])"));
  EXPECT_EQ(a.body[wire::kChangeTimeKey], Iso(now_));
  json account = Account();
  EXPECT_EQ(account[wire::kChangeTimeKey], Iso(now_));
  EXPECT_EQ(CurrencyBalance(account, "light_bulb"), eng::Decimal(1));
  EXPECT_EQ(CurrencyBalance(account, "simple_screw"), eng::Decimal(2));

  json appUser;
  AddLightBulbCabinetFieldsToAppUser(account, appUser);
  EXPECT_EQ(appUser["pellowvarne_user"][wire::kChangeTimeKey], Iso(now_));
}

TEST_F(LightBulbCabinetRoutesTest, ARepeatedRequestIdIsAnsweredAgainWithoutASecondCharge) {
  SetAccount({{"currencies", {{"light_bulb", "5"}, {"simple_screw", "9"}}}});
  Answer first = Fix("rid-7");
  now_ += 8 * kDayMs;  // broken again by now: only the kept answer may stop a second charge
  Answer again = Fix("rid-7");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(CurrencyBalance(Account(), "light_bulb"), eng::Decimal(4));
  EXPECT_EQ(CurrencyBalance(Account(), "simple_screw"), eng::Decimal(6));
}

TEST_F(LightBulbCabinetRoutesTest, OnlyABrokenCabinetWithEnoughCurrencyIsRepaired) {
  struct Case {
    const char* name;
    json changeTime;  // null: none stored
    const char *bulbs, *screws;
    int status;
    const char* code;
  } cases[] = {
      {"changed 7 days ago exactly", Iso(now_ - 7 * kDayMs), "2", "5", 409, wire::kCodeNotBroken},
      {"changed an hour ago", Iso(now_ - 3'600'000), "2", "5", 409, wire::kCodeNotBroken},
      {"no bulb", nullptr, "0", "5", 402, protocol::kCodeNotEnoughCurrency},
      {"two screws short of three", Iso(now_ - 7 * kDayMs - 1), "2", "2", 402, protocol::kCodeNotEnoughCurrency},
      {"unreadable time, nothing to pay with", "soon", "0", "0", 402, protocol::kCodeNotEnoughCurrency},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json record = {{"currencies", {{"light_bulb", c.bulbs}, {"simple_screw", c.screws}}}};
    if (!c.changeTime.is_null()) record[wire::kChangeTimeKey] = c.changeTime;
    SetAccount(record);
    Answer a = Fix("rid-bad-" + std::to_string(++id));
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.code, c.code);
    EXPECT_EQ(Account(), record);
  }
}

}  // namespace
}  // namespace sheep::server
