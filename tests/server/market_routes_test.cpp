// The gems exchange: the server prices what the gems buy, takes the gems all
// or nothing and applies one request id once.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/common.h"
#include "protocol/market.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/identity_routes.h"
#include "server/market_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::market;
constexpr const char* kApp = "com.test.app";

TEST(GemExchangeQuoteTest, GemsBuyByTheTableAndOddAmountsAreRefused) {
  struct Case {
    int type;
    const char* gems;
    const char* currency;  // nullptr: refused
    const char* amount;
  } cases[] = {
      {0, "1", "cash", "75"},          {0, "102", "cash", "7650"},     {2, "12", "simple_screw", "3"},
      {3, "5", "light_bulb", "1"},     {4, "6", "wooden_plank", "2"},  {2, "5", nullptr, ""},
      {1, "10", nullptr, ""},          {5, "10", nullptr, ""},         {-1, "10", nullptr, ""},
      {0, "0", nullptr, ""},           {0, "-3", nullptr, ""},         {0, "1.5", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " for " + c.gems);
    auto quote = QuoteGemExchange(c.type, eng::Decimal(std::string(c.gems)));
    ASSERT_EQ(quote.has_value(), c.currency != nullptr);
    if (!quote) continue;
    EXPECT_EQ(quote->currency, c.currency);
    EXPECT_EQ(quote->amount, eng::Decimal(std::string(c.amount)));
  }
}

class MarketRoutesTest : public ::testing::Test {
 protected:
  MarketRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterMarketRoutes(fixture_.server(), gate);
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    EXPECT_FALSE(token_.empty());
    state().Update([](Records& doc) { AppAccountRecordIn(doc, "u1", kApp)["currencies"] = {{"gem", "20"}, {"cash", "5"}}; });
  }
  State& state() { return fixture_->state(); }
  using Answer = RouteAnswer;
  Answer Exchange(const char* buyType, const char* gems, const char* requestId, const char* withType = "1") {
    httplib::Params form{{wire::kFieldBuyCurrencyType, buyType}, {wire::kFieldWithCurrencyType, withType},
                         {wire::kFieldUseCurrencyAmount, gems}, {protocol::kFieldGuestToken, token_},
                         {protocol::kFieldAppId, kApp}, {protocol::kFieldRequestId, requestId}};
    return fixture_.PostForm(std::string("/app1") + wire::kBuyCurrencyWithGemPath, form);
  }
  eng::Decimal Balance(const char* name) {
    eng::Decimal amount;
    state().Update([&](Records& doc) { amount = CurrencyBalance(AppAccountRecordIn(doc, "u1", kApp), name); });
    return amount;
  }

  LocalServerFixture fixture_;
  std::string token_;
};

TEST_F(MarketRoutesTest, AnExchangeTakesTheGemsPaysTheTableAmountAndAnswersBothChanges) {
  Answer a = Exchange("0", "2", "rid-1");
  ASSERT_EQ(a.status, 200) << a.body.dump();
  EXPECT_EQ(a.body["updated_currency_info"],
            json::parse(R"([{"name":"gem","count":"18","change":"-2"},{"name":"cash","count":"155","change":"150"}])"));
  EXPECT_EQ(Balance("gem"), eng::Decimal(18));
  EXPECT_EQ(Balance("cash"), eng::Decimal(155));
}

TEST_F(MarketRoutesTest, ARepeatedRequestIdIsAnsweredAgainWithoutASecondCharge) {
  Answer first = Exchange("4", "9", "rid-7");
  Answer again = Exchange("4", "9", "rid-7");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(Balance("gem"), eng::Decimal(11));
  EXPECT_EQ(Balance("wooden_plank"), eng::Decimal(3));
}

TEST_F(MarketRoutesTest, AShortBalanceOrABadFormChangesNothing) {
  struct Case {
    const char *buyType, *gems, *withType;
    int status;
    const char* code;
  } cases[] = {
      {"2", "24", "1", 402, protocol::kCodeNotEnoughCurrency},  // 6 screws for 24 of the 20 gems
      {"2", "6", "1", 400, wire::kCodeInvalidExchange},          // 6 gems buy no whole number of screws
      {"1", "5", "1", 400, wire::kCodeInvalidExchange},          // gems are not bought with gems
      {"0", "5", "0", 400, wire::kCodeInvalidExchange},          // only gems pay
      {"0", "", "1", 400, wire::kCodeInvalidExchange},
      {"x", "5", "1", 400, wire::kCodeInvalidExchange},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.buyType) + " for " + c.gems);
    Answer a = Exchange(c.buyType, c.gems, ("rid-bad-" + std::to_string(++id)).c_str(), c.withType);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.code, c.code);
  }
  EXPECT_EQ(Balance("gem"), eng::Decimal(20));
  EXPECT_EQ(Balance("simple_screw"), eng::Decimal(0));
}

}  // namespace
}  // namespace sheep::server
