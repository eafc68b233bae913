// Store purchases on the manual clock with scripted answers: the value badge,
// prices and buttons from the product cache, which waiting claims a start
// sends, the restore loop's pace and outcomes, the gem-pack rows of the
// missing-currency prompt and the premium information dialog.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "market/market_store_scene.h"
#include "protocol/purchases.h"

namespace {

using sheep::MarketManagerScript;
namespace wire = protocol::purchases;

// Checks the client side of store purchases: prices and badges on the buttons, the sending of
// waiting claims, the restore loop, and the offers in the missing-currency and premium dialogs.
// The badge is tested as a plain calculation. The other tests share a scene with a scripted store,
// which records what was bought, and a scripted transport, which answers claims and records when
// each was sent. Entries in the player data's waiting list link the two: a purchase adds one, a
// delivered claim removes it, and a claim without an answer leaves it.
TEST(ValueBadgeTest, ThePercentAgainstTheReferencePackAndNoBadgeWithoutAValidPriceOrUnit) {
  struct Case {
    double price;
    int amount;
    // No value means that no badge is shown, which is different from a badge of 0 percent.
    std::optional<int> percent;
  } cases[] = {
      {4.99, 550, 9},   // 0.0099 / 0.0090727 * 100 - 100 = 9.1
      {9.99, 1200, 18},  // 18.9
      {0.99, 100, std::nullopt},  // the reference pack itself
      {1.99, 100, std::nullopt},  // dearer a unit
      {0, 550, std::nullopt},     {-4.99, 550, std::nullopt},
      {4.99, 0, std::nullopt},    {4.99, -550, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.price) + " for " + std::to_string(c.amount));
    // The reference is 100 units for 0.99, or 0.0099 a unit. The result is cut and not rounded:
    // 9.99 for 1200 is 0.008325 a unit, which gives 18.9 and so 18.
    EXPECT_EQ(MarketManagerScript::ValueBadgePercent(0.99, 100, c.price, c.amount), c.percent);
  }
  // A reference of price 0 or amount 0 gives no usable unit price to compare with, so there is no
  // badge even for a valid pack.
  EXPECT_EQ(MarketManagerScript::ValueBadgePercent(0, 100, 4.99, 550), std::nullopt) << "a free reference";
  EXPECT_EQ(MarketManagerScript::ValueBadgePercent(0.99, 0, 4.99, 550), std::nullopt) << "a reference of no units";
}

class StorePurchasesTest : public testing_support::MarketSceneTest {
 protected:
  // Builds its own scene in place of the base fixture's, because the store has to be registered
  // before the market is built and the purchase buttons are added to the same scene.
  void SetUp() override {
    eng::World::RegisterScene("StorePurchasesTest", [this](eng::SceneBuilder& b) {
      eng::Natives::Set<eng::StoreBilling>(store);
      testing_support::BuildMarketScene(b, {"https://web1.test"}, {kApp});
      auto& market = *b.world().FindRoot("Hub")->Get<sheep::MainScript>()->marketManagerScript;
      testing_support::AddStoreButtons(b, market, *b.world().FindRoot("Canvas"));
    });
    // Each request is stamped with the manual clock's time, which the restore test uses to measure
    // the gaps between claims. The transport is in place before the scene loads, so requests made
    // at start-up go to it too.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("StorePurchasesTest");
    engine->Step();
    engine->Step();  // the store's products arrive
    account().appserverurl = kApp;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user = testing_support::UserRecord("w-u1", "u1");
    testing_support::AllowPurchases(data());
  }
  // The store is registered through a static call and would otherwise stay registered after this
  // test.
  void TearDown() override { eng::Natives::Clear(); }

  // The result is dereferenced unchecked, so the id must be one that has a button in the scene.
  const sheep::InAppPurchaseTransform& Button(const char* id) { return *market().PurchaseTransform(id); }
  std::string Price(const char* id) { return Button(id).priceText->text(); }
  // Looks at the badge's parent first, since a hidden badge may still hold text. No value means
  // hidden.
  std::optional<std::string> Badge(const char* id) {
    const auto& t = Button(id);
    if (!t.valueText->node().parent()->activeSelf()) return std::nullopt;
    return t.valueText->text();
  }
  // The receipt is derived from the transaction id, so entries differ in both. The product is the
  // small gem pack in each of them.
  static sheep::CachedPurchaseTransactionInfo Entry(const char* user, const char* tx) {
    return {user, wire::kGemsSmall, tx, eng::DateTime::FromUnixMs(0), std::string("receipt-of-") + tx};
  }
  // Lists the transaction ids in the order sent, read from the claim requests' forms. A claim sent
  // twice appears twice, so the list also shows unwanted repeats.
  std::vector<std::string> ClaimedTransactions() {
    std::vector<std::string> out;
    for (const auto& r : net->sent())
      if (r.url.ends_with(wire::kClaimPath))
        for (const auto& [name, value] : r.form)
          if (name == wire::kFieldTransactionId) out.push_back(value);
    return out;
  }
  // Sets no limit on its use, so one call answers every later claim that no earlier rule takes.
  void AnswerClaims(const std::string& body = R"({"purchased_products_array":[{"name":"gem","count":"100","reason":"","product_id":"gems_100"}]})") {
    net->On("POST", std::string("*") + wire::kClaimPath).Reply(200, body);
  }

  std::shared_ptr<eng::ScriptedStoreBilling> store = testing_support::MakeTestStore();
};

TEST_F(StorePurchasesTest, TheStoresProductsGiveThePricesBadgesAndBuyButtons) {
  EXPECT_EQ(Price(wire::kGemsSmall), "$0.99");
  EXPECT_EQ(Badge(wire::kGemsSmall), std::nullopt);
  EXPECT_EQ(Badge(wire::kGemsMedium), std::optional<std::string>("+9%"));
  EXPECT_EQ(Badge(wire::kPremiumProduct), std::nullopt) << "premium grants no units";
  // The start fills the cache with the whole product list; the dialogs and the next test draw
  // their prices from it.
  ASSERT_EQ(data().billingProductsCache.size(), std::size(wire::kProducts));
  Button(wire::kGemsMedium).button->onClick();
  EXPECT_EQ(store->buys(), std::vector<std::string>{wire::kGemsMedium});
}

TEST_F(StorePurchasesTest, WithoutStoreProductsTheCacheDrawsAndAnUncachedButtonShowsThePlaceholder) {
  // An earlier run's cache without the large pack; this run's store sells nothing.
  data().billingProductsCache = {{wire::kGemsSmall, "0.99", "0,99 €", "EUR", 0.99},
                                 {wire::kGemsMedium, "4.99", "4,99 €", "EUR", 4.99}};
  // An empty product list from the store must not wipe the cached prices.
  market().OnStoreInitialized({}, "");
  EXPECT_EQ(Price(wire::kGemsMedium), "4,99 €");
  // The badge comes from the cached number 4.99, as the text "4,99 €" is only for display.
  EXPECT_EQ(Badge(wire::kGemsMedium), std::optional<std::string>("+9%"));
  EXPECT_EQ(Price(wire::kGemsLarge), MarketManagerScript::kPlaceholderPrice);
  // Dialogs may already be open, so only the increase is checked: one for each of the two taps,
  // with nothing bought.
  const size_t before = OpenDialogs();
  Button(wire::kGemsMedium).button->onClick();  // not on the store this run
  Button(wire::kGemsLarge).button->onClick();
  engine->Step();
  EXPECT_EQ(OpenDialogs(), before + 2);
  EXPECT_TRUE(store->buys().empty());
}

TEST_F(StorePurchasesTest, AStartClaimsEveryEntryOfThisUserAndKeepsAnotherUsersEntries) {
  AnswerClaims();
  data().PurchasedProductsTransactionIds_WaitingForTolvernServer = {Entry("u1", "tx-A"), Entry("u2", "tx-B"),
                                                                    Entry("u1", "tx-C")};
  market().ResendPendingPurchaseClaims();
  ASSERT_TRUE(engine->RunUntil([&] { return ClaimedTransactions().size() == 2; }, 30));
  // The extra second would reveal a third claim, and gives the last answer time to remove its
  // entry.
  engine->RunFor(1);
  EXPECT_EQ(ClaimedTransactions(), (std::vector<std::string>{"tx-A", "tx-C"}));
  const auto& left = data().PurchasedProductsTransactionIds_WaitingForTolvernServer;
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].transaction_id, "tx-B");
}

TEST_F(StorePurchasesTest, APurchaseReportedBeforeTheUserRecordWaitsForItsUser) {
  AnswerClaims();
  data().user.reset();
  market().BuyStoreProduct(wire::kGemsSmall);
  engine->Step(3);
  // A reference to the live list, so the checks after the user record arrives see the new entry
  // without reading it again.
  const auto& pending = data().PurchasedProductsTransactionIds_WaitingForTolvernServer;
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(Amount("gem"), eng::Decimal(0));
  data().user = testing_support::UserRecord("w-u1", "u1");
  // A single step is enough for the held purchase to be entered for u1 and its 100 gems credited,
  // and the entry is still waiting at that point.
  engine->Step();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].user_id, "u1");
  EXPECT_EQ(Amount("gem"), eng::Decimal(100));
}

TEST_F(StorePurchasesTest, TheSuccessEquivalentCodeCountsAsDeliveredAndANoAnswerKeepsTheEntry) {
  // The first claim gets this refusal once, and later ones fall through to the failures below. Its
  // code means that the purchase was delivered before, so the entry goes, and the products in the
  // body are still shown.
  net->On("POST", std::string("*") + wire::kClaimPath)
      .Reply(409, R"({"errors":{"code":"purchase_already_delivered","message":"m"},
                      "purchased_products_array":[{"name":"gem","count":"100","reason":"","product_id":"gems_100"}]})")
      .Times(1);
  net->On("POST", std::string("*") + wire::kClaimPath).Fail("no route").Times(8);
  data().PurchasedProductsTransactionIds_WaitingForTolvernServer = {Entry("u1", "tx-A")};
  market().ResendPendingPurchaseClaims();
  ASSERT_TRUE(engine->RunUntil([&] { return data().PurchasedProductsTransactionIds_WaitingForTolvernServer.empty(); }, 30));
  EXPECT_NE(testing_support::TextsUnder(LastDialog()).find("100"), std::string::npos) << "the box shows the items";
  EXPECT_EQ(market().lastClaimErrorDialogTime, 0) << "no claim-error dialog";

  data().PurchasedProductsTransactionIds_WaitingForTolvernServer = {Entry("u1", "tx-D")};
  market().ResendPendingPurchaseClaims();
  ASSERT_TRUE(engine->RunUntil([&] { return market().lastClaimErrorDialogTime > 0; }, 60));
  // With no answer the client can't tell whether the purchase was delivered, so the entry must
  // stay for a later claim.
  EXPECT_EQ(data().PurchasedProductsTransactionIds_WaitingForTolvernServer.size(), 1u);
}

TEST_F(StorePurchasesTest, TheRestoreLoopClaimsOneBy400msAndOfferesTheOlderGuestClaim) {
  const char* claim = wire::kClaimPath;
  // The answers are used up in order: tx-1 is delivered, tx-2 belongs to an older guest account
  // and tx-3 was used in another account. The unlimited answer set after them serves the second
  // claim of tx-2.
  net->On("POST", std::string("*") + claim).Reply(200, R"({"purchased_products_array":[]})").Times(1);
  net->On("POST", std::string("*") + claim)
      .Reply(409, R"({"errors":{"code":"purchase_of_older_guest_account","message":"m"}})")
      .Times(1);
  net->On("POST", std::string("*") + claim)
      .Reply(409, R"({"errors":{"code":"purchase_used_in_another_account","message":"m"}})")
      .Times(1);
  AnswerClaims();
  market().StartRoutine(market().RestorePurchasesCallNeededPurchasesAgain(
      {Entry("u1", "tx-1"), Entry("u1", "tx-2"), Entry("u1", "tx-3")}));
  ASSERT_TRUE(engine->RunUntil([&] { return testing_support::TextsUnder(LastDialog()).find("Restore finished") != std::string::npos; }, 30));
  std::vector<double> times;
  for (const auto& r : net->sent())
    if (r.url.ends_with(claim)) times.push_back(r.time);
  ASSERT_EQ(times.size(), 3u);
  // The small tolerance absorbs rounding in the subtraction of two times that are exactly 400 ms
  // apart.
  EXPECT_GE(times[1] - times[0], 0.4 - 1e-6);
  EXPECT_GE(times[2] - times[1], 0.4 - 1e-6);
  // Three claims give four counts of 1, because tx-3 is counted both as not delivered and as used
  // in another account.
  const std::string summary = testing_support::TextsUnder(LastDialog());
  EXPECT_NE(summary.find("Already delivered: 1"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Not delivered yet: 1"), std::string::npos) << "used elsewhere is a failure; older guest is not";
  EXPECT_NE(summary.find("Used in another account: 1"), std::string::npos);
  EXPECT_NE(summary.find("Bought as a guest before: 1"), std::string::npos);

  ASSERT_TRUE(Tap("Claim them again"));
  ASSERT_TRUE(engine->RunUntil([&] { return testing_support::TextsUnder(LastDialog()).find("Guest purchases") != std::string::npos; }, 30));
  const auto last = net->LastSentTo(claim);
  // The repeated claim must carry the field that includes older guest accounts. It goes out for
  // tx-2 alone, the only one that was refused for that reason.
  bool flagged = false;
  for (const auto& [name, value] : last.form)
    flagged |= name == wire::kFieldIncludeOlderGuestAccounts && value == wire::kTrueLiteral;
  EXPECT_TRUE(flagged);
  EXPECT_EQ(ClaimedTransactions().back(), "tx-2");
}

TEST_F(StorePurchasesTest, OnlyGemsMissingOffersTheSmallestPackThatCoversThem) {
  struct Case {
    int have, need;
    const char* pack;  // nullptr: no pack rows
  } cases[] = {{0, 100, wire::kGemsSmall}, {10, 111, wire::kGemsMedium}, {0, 1200, wire::kGemsLarge},
               {0, 1201, nullptr}};
  // What counts is the missing amount: 111 less 10 is 101, just over the small pack's 100, so the
  // medium one is offered. The large pack covers exactly 1200, and at 1201 no single pack is
  // enough.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.need));
    SetAmounts({{"gem", c.have}});
    sheep::WarningRows rows = market().MissingCurrenciesRows(
        sheep::OrderedCurrencyAmounts{{"gem", eng::Decimal(c.need)}}, {});
    // Points into rows, so it may only be used while this pass's rows exist.
    const sheep::TolvernWarningManager_TextObject* buy = nullptr;
    bool picture = false;
    for (const auto& r : rows) {
      if (r && r->textType == sheep::TextType::NormalImage) picture = true;
      if (r && r->localizationKey == "market_missing_currencies_buy_pack") buy = &*r;
    }
    EXPECT_EQ(picture, c.pack != nullptr);
    ASSERT_EQ(buy != nullptr, c.pack != nullptr);
    if (!buy) continue;
    buy->onClick();
    // The store's list grows from case to case, so only its last entry belongs to this one.
    EXPECT_EQ(store->buys().back(), c.pack);
  }
  // The last case left 0 gems, so the 100 asked for here would otherwise bring up the small pack.
  data().appUser->allow_in_app_purchases_for_user = false;
  for (const auto& r : market().MissingCurrenciesRows(sheep::OrderedCurrencyAmounts{{"gem", eng::Decimal(100)}}, {}))
    EXPECT_FALSE(r && r->textType == sheep::TextType::NormalImage) << "no packs when the account may not buy";
}

TEST_F(StorePurchasesTest, ThePremiumDialogOffersThePremiumProductOnlyToAPlayerWithoutPremium) {
  market().ShowInfoAboutCurrentUserPremium();
  engine->Step();
  std::string texts = testing_support::TextsUnder(LastDialog());
  EXPECT_NE(texts.find("$2.99"), std::string::npos) << texts;
  ASSERT_TRUE(Tap("$2.99"));
  EXPECT_EQ(store->buys().back(), wire::kPremiumProduct);

  // A tier above 0 with an end time makes the player premium: the dialog gives the end date in
  // place of the offer.
  data().appUser->top_vip_tier = 1;
  data().appUser->top_vip_tier_info_end_time = "2027-01-15T12:00:00Z";
  market().ShowInfoAboutCurrentUserPremium();
  engine->Step();
  texts = testing_support::TextsUnder(LastDialog());
  EXPECT_EQ(texts.find("$2.99"), std::string::npos);
  EXPECT_NE(texts.find("2027"), std::string::npos) << "the end date";
  EXPECT_TRUE(Tap("OK"));

  data().appUser->top_vip_tier = 0;
  // Without premium the offer would return, but its price comes from the cache. With that empty,
  // the dialog keeps only its OK button.
  data().billingProductsCache.clear();
  market().ShowInfoAboutCurrentUserPremium();
  engine->Step();
  texts = testing_support::TextsUnder(LastDialog());
  EXPECT_EQ(texts.find("Not now"), std::string::npos) << "no buy rows without the cached product";
  EXPECT_NE(texts.find("OK"), std::string::npos);
}

}  // namespace
