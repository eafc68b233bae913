// Store purchase claims: the receipt decides, each transaction is delivered
// once to the first account that claims it, and the bulk check tells an
// account which of its transactions the server knows.
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/crypto.h"
#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/purchases.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/purchase_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::purchases;
constexpr const char* kApp = "com.test.app";

// The store's receipt, written here from the format alone.
std::string Receipt(const std::string& tx, const std::string& product, const std::string& key = wire::kDefaultStoreKey) {
  const std::string body = eng::crypto::Base64Encode(
      json{{"transaction_id", tx}, {"product_id", product}, {"purchase_time_ms", 1767225600000}}.dump());
  return body + "." + eng::crypto::HexEncode(eng::crypto::HmacSha256(key, body));
}

class PurchaseRoutesTest : public ::testing::Test {
 protected:
  PurchaseRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    // One clock for both: the first call ends premium periods that ran out by its own clock.
    RegisterAppRoutes(fixture_.server(), gate, {.nowMs = [] { return int64_t{1767225600000}; }});
    RegisterPurchaseRoutes(fixture_.server(), gate, {.nowMs = [] { return int64_t{1767225600000}; }});
    u1_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    u2_ = fixture_.AddSignedInGuest("refresh-u2", "u2");
  }
  State& state() { return fixture_->state(); }

  RouteAnswer Claim(const std::string& token, const std::string& tx, const std::string& receipt,
                    const std::string& product = wire::kGemsSmall, bool olderGuests = false) {
    httplib::Params form{{wire::kFieldClaimKind, wire::kClaimKindStore}, {wire::kFieldTransactionId, tx},
                         {wire::kFieldPurchaseToken, receipt}, {wire::kFieldProductId, product},
                         {protocol::kFieldRequestId, "rid-" + std::to_string(++requests_)}};
    if (olderGuests) form.emplace(wire::kFieldIncludeOlderGuestAccounts, wire::kTrueLiteral);
    return fixture_.PostAppAsGuest(wire::kClaimPath, form, token, kApp);
  }
  eng::Decimal Gems(const char* user) {
    eng::Decimal amount;
    state().Update([&](Records& doc) { amount = CurrencyBalance(AppAccountRecordIn(doc, user, kApp), "gem"); });
    return amount;
  }

  LocalServerFixture fixture_;
  std::string u1_, u2_;
  int requests_ = 0;
};

TEST_F(PurchaseRoutesTest, AClaimDeliversOnceAndARepeatAnswersTheSameRowsWithTheSuccessEquivalentCode) {
  RouteAnswer first = Claim(u1_, "tx-1", Receipt("tx-1", wire::kGemsMedium), wire::kGemsMedium);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  const json rows = json::parse(R"([{"name":"gem","count":"550","reason":"","product_id":"gems_550"}])");
  EXPECT_EQ(first.body[wire::kRowsKey], rows);
  EXPECT_EQ(Gems("u1"), eng::Decimal(550));

  RouteAnswer again = Claim(u1_, "tx-1", Receipt("tx-1", wire::kGemsMedium), wire::kGemsMedium);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.code, wire::kCodeAlreadyDelivered);
  EXPECT_EQ(again.body[wire::kRowsKey], rows) << "the repeat carries the items";
  EXPECT_EQ(Gems("u1"), eng::Decimal(550)) << "credited once";
}

TEST_F(PurchaseRoutesTest, AForgedOrAlteredReceiptOrAFormThatDoesNotFitItIsRefusedAndBindsNothing) {
  const std::string good = Receipt("tx-9", wire::kGemsSmall);
  std::string flipped = good;
  flipped[flipped.size() - 1] = flipped.back() == '0' ? '1' : '0';
  // The payload says the large pack, signed with someone else's key.
  const std::string otherKey = Receipt("tx-9", wire::kGemsLarge, "not-the-store-key");
  // The signature of the small pack pasted onto the large pack's payload.
  const std::string pasted = Receipt("tx-9", wire::kGemsLarge).substr(0, Receipt("tx-9", wire::kGemsLarge).find('.')) +
                             good.substr(good.find('.'));
  struct Case {
    const char* what;
    std::string tx, receipt, product;
    const char* code;
  } cases[] = {
      {"signature changed", "tx-9", flipped, wire::kGemsSmall, wire::kCodeInvalidReceipt},
      {"other key", "tx-9", otherKey, wire::kGemsLarge, wire::kCodeInvalidReceipt},
      {"payload changed", "tx-9", pasted, wire::kGemsLarge, wire::kCodeInvalidReceipt},
      {"no receipt", "tx-9", "", wire::kGemsSmall, wire::kCodeInvalidReceipt},
      {"not a receipt", "tx-9", "hello.world", wire::kGemsSmall, wire::kCodeInvalidReceipt},
      {"other transaction in the form", "tx-10", good, wire::kGemsSmall, wire::kCodeInvalidClaim},
      {"other product in the form", "tx-9", good, wire::kGemsLarge, wire::kCodeInvalidClaim},
      {"unknown product", "tx-11", Receipt("tx-11", "gems_999999"), "gems_999999", wire::kCodeInvalidClaim},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RouteAnswer a = Claim(u1_, c.tx, c.receipt, c.product);
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.code, c.code);
  }
  EXPECT_EQ(Gems("u1"), eng::Decimal(0));
  EXPECT_EQ(Claim(u1_, "tx-9", good).status, 200) << "the true receipt still claims it after all that";
}

TEST_F(PurchaseRoutesTest, ATransactionStaysWithItsFirstAccountAndAnOlderGuestsMovesOnlyToTheAccountItIsLinkedTo) {
  ASSERT_EQ(Claim(u1_, "tx-5", Receipt("tx-5", wire::kGemsSmall)).status, 200);
  EXPECT_EQ(Claim(u2_, "tx-5", Receipt("tx-5", wire::kGemsSmall)).code, wire::kCodeOlderGuestAccount);
  EXPECT_EQ(Claim(u2_, "tx-5", Receipt("tx-5", wire::kGemsSmall), wire::kGemsSmall, true).code,
            wire::kCodeUsedInAnotherAccount)
      << "u1 is not linked to u2";

  ASSERT_TRUE(LinkGuestToAccount(state(), "u1", "u2"));
  RouteAnswer moved = Claim(u2_, "tx-5", Receipt("tx-5", wire::kGemsSmall), wire::kGemsSmall, true);
  EXPECT_EQ(moved.status, 200) << moved.body.dump();
  EXPECT_EQ(Gems("u1") + Gems("u2"), eng::Decimal(100)) << "moving delivers nothing a second time";
  EXPECT_EQ(Claim(u1_, "tx-5", Receipt("tx-5", wire::kGemsSmall)).code, wire::kCodeOlderGuestAccount)
      << "now it is u2's";
}

TEST_F(PurchaseRoutesTest, PremiumSetsThePremiumFieldsThatTheFirstCallServes) {
  ASSERT_EQ(Claim(u1_, "tx-p", Receipt("tx-p", wire::kPremiumProduct), wire::kPremiumProduct).status, 200);
  RouteAnswer first = fixture_.PostAppAsGuest(protocol::application::kFirstCallPath, {}, u1_, kApp);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body["top_vip_tier"], 1);
  EXPECT_EQ(first.body["top_vip_tier_info_prepaid"], true);
  EXPECT_EQ(first.body["top_vip_tier_info_start_time"], "2026-01-01T00:00:00.0000000Z");
  EXPECT_EQ(first.body["top_vip_tier_info_end_time"], "2026-01-31T00:00:00.0000000Z");
  EXPECT_EQ(Gems("u1"), eng::Decimal(0)) << "premium credits no currency";
}

TEST_F(PurchaseRoutesTest, AnAccountThatMayNotBuyIsRefusedWithTheNotAllowedCode) {
  ASSERT_TRUE(SetPurchasesAllowed(state(), "u1", kApp, false));
  RouteAnswer a = Claim(u1_, "tx-3", Receipt("tx-3", wire::kGemsSmall));
  EXPECT_EQ(a.status, 403);
  EXPECT_EQ(a.code, wire::kCodeNotAllowed);
  EXPECT_EQ(Gems("u1"), eng::Decimal(0));
  EXPECT_EQ(fixture_.PostAppAsGuest(protocol::application::kFirstCallPath, {}, u1_, kApp)
                .body["allow_in_app_purchases_for_user"],
            false);
}

TEST_F(PurchaseRoutesTest, TheBulkCheckListsOnlyTheCallersOwnTransactions) {
  ASSERT_EQ(Claim(u1_, "tx-a", Receipt("tx-a", wire::kGemsSmall)).status, 200);
  ASSERT_EQ(Claim(u2_, "tx-b", Receipt("tx-b", wire::kGemsSmall)).status, 200);
  RouteAnswer a = fixture_.PostAppAsGuest(
      wire::kBulkCheckPath,
      {{wire::kFieldClaimKind, wire::kClaimKindStore}, {wire::kFieldTransactionIds, R"(["tx-a","tx-b","tx-c"])"}},
      u1_, kApp);
  ASSERT_EQ(a.status, 200) << a.body.dump();
  ASSERT_EQ(a.body["owned_transactions"].size(), 1u);
  EXPECT_EQ(a.body["owned_transactions"][0]["transaction_id"], "tx-a");
  EXPECT_EQ(a.body["owned_transactions"][0]["items_state"], wire::kItemsDelivered);
  EXPECT_EQ(fixture_.PostAppAsGuest(wire::kBulkCheckPath, {{wire::kFieldTransactionIds, "tx-a"}}, u1_, kApp).code,
            wire::kCodeInvalidClaim);
}

TEST(PurchaseSettingsTest, TheStoreKeyComesFromTheSettingsFileOrTheSharedDefault) {
  const auto dir = std::filesystem::temp_directory_path() / ("purchase_settings_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "with_key.json") << R"({"store_key":"key-from-file"})";
  std::ofstream(dir / "without_key.json") << R"({"products":[]})";
  std::string error;
  EXPECT_EQ(ReadPurchaseSettings(dir / "with_key.json", &error)->storeKey, "key-from-file");
  EXPECT_EQ(ReadPurchaseSettings(dir / "without_key.json", &error)->storeKey, wire::kDefaultStoreKey);
  EXPECT_FALSE(ReadPurchaseSettings(dir / "missing.json", &error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sheep::server
