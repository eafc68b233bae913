// Premium status, the premium daily gifts box and the first-days offer on the
// manual clock with scripted answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/currency_functions_script.h"
#include "engine/ui/graphic.h"
#include "market/market_store_scene.h"
#include "protocol/premium.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"
#include "ui/show_countdown_text_script.h"

namespace {

using sheep::MarketManagerScript;
using eng::DateTime;
namespace wire = protocol::premium;

// AddDays counts in days, so an hour is written as 1/24 of one.
constexpr double kHour = 1.0 / 24;
const DateTime kNow(2026, 6, 1, 12, 0, 0, DateTime::Kind::Utc);

std::string Iso(DateTime t) { return t.ToIso8601(); }

// An empty claim time stands for a subscriber who has not collected yet, and an empty start for
// one whose purchase has no start time so far.
sheep::AppUserObject Premium(std::string started, std::string claimed = "") {
  sheep::AppUserObject a;
  a.top_vip_tier = 1;
  a.top_vip_tier_info_start_time = std::move(started);
  a.pellowvarne_user.last_time_premium_benefits_claimed = std::move(claimed);
  return a;
}
// Leaves the tier at its default, so the record has an ended subscription and no running one.
sheep::AppUserObject Former(DateTime start, DateTime end, std::string claimed = "") {
  sheep::AppUserObject a;
  a.last_ended_subscription_start_time = Iso(start);
  a.last_ended_subscription_end_time = Iso(end);
  a.pellowvarne_user.last_time_premium_benefits_claimed = std::move(claimed);
  return a;
}

TEST(PremiumGiftsPreviewTest, TheBoxTheButtonOrCountdownAndTheDaysFromTheRecord) {
  // Running for 2 hours, with an earlier subscription from 40 to 30 days ago. As nothing was ever
  // claimed, the days of both are owed.
  sheep::AppUserObject premiumAndEnded = Premium(Iso(kNow.AddDays(-2 * kHour)));
  premiumAndEnded.last_ended_subscription_start_time = Iso(kNow.AddDays(-40));
  premiumAndEnded.last_ended_subscription_end_time = Iso(kNow.AddDays(-30));
  // Days begun count in full for a running subscription: 3 days and 2 hours give 4. A former one
  // is owed what lies between the last claim and the end: claimed 33 days ago and ended 30 days
  // ago gives 3. A claim 22 hours before the end leaves nothing, as it falls within the last 23
  // hours.
  struct Case {
    const char* what;
    sheep::AppUserObject appUser;
    bool shown, collectable;
    int64_t days;
  } cases[] = {
      {"collected 5 h ago", Premium(Iso(kNow.AddDays(-9)), Iso(kNow.AddDays(-5 * kHour))), true, false, 1},
      {"premium since 3 d 2 h, never collected", Premium(Iso(kNow.AddDays(-3 - 2 * kHour))), true, true, 4},
      {"just bought: neither start nor claim", Premium(""), true, true, 1},
      {"an ended subscription of 10 days not collected adds its days", premiumAndEnded, true, true, 11 + 1},
      {"former subscriber owed 3 days", Former(kNow.AddDays(-60), kNow.AddDays(-30), Iso(kNow.AddDays(-33))), true, true, 3},
      {"former subscriber who collected after the end - 23 h",
       Former(kNow.AddDays(-60), kNow.AddDays(-30), Iso(kNow.AddDays(-30 - 22 * kHour))), false, false, 0},
      {"never premium", sheep::AppUserObject{}, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MarketManagerScript::PremiumGiftsPreview p = MarketManagerScript::PreviewPremiumGifts(c.appUser, kNow);
    EXPECT_EQ(p.shown, c.shown);
    EXPECT_EQ(p.collectable, c.collectable);
    EXPECT_EQ(p.days, c.days);
  }
  const auto waiting = MarketManagerScript::PreviewPremiumGifts(cases[0].appUser, kNow);
  // Claimed 5 hours ago, so 23 - 5 = 18 hours are left.
  EXPECT_EQ(waiting.countdownTarget, kNow.AddDays(18 * kHour)) << "claimed + 23 h";
}

TEST(PremiumGiftsPreviewTest, TheAmountsOfDaysAndTheGemCountFormattedFrom10000) {
  auto texts = [](int64_t days) {
    std::vector<std::string> out;
    for (const auto& v : MarketManagerScript::PremiumGiftAmounts(days)) out.push_back(v.placeholder + "=" + v.text);
    return out;
  };
  EXPECT_EQ(texts(1), (std::vector<std::string>{"{gems}=50", "{cash}=750", "{screws}=2", "{bulbs}=1", "{planks}=3"}));
  // 199 days at 50 gems are 9950, the last amount below 10000 that a whole number of days gives,
  // and it stays a plain number.
  EXPECT_EQ(texts(199)[0], "{gems}=9950");
  EXPECT_EQ(texts(200)[0],
            "{gems}=" + sheep::CurrencyFunctionsScript::FormatCurrencyAmount(eng::Decimal(10000), 0));
  // Makes sure that formatting really changes the text. Otherwise the comparison before would also
  // pass for an unformatted number.
  EXPECT_NE(texts(200)[0], "{gems}=10000");
  EXPECT_EQ(texts(200)[1], "{cash}=" + sheep::CurrencyFunctionsScript::FormatCurrencyAmount(eng::Decimal(150000), 2));
}

TEST(FirstDaysOfferTest, TheOfferItsAmountAndItsEndFromTheStartAndTheLastUse) {
  // The minimum date stands for an offer that was not used yet.
  const DateTime never = DateTime::Min();
  // The first offer lasts 3 days from the start, so a start 2 days ago leaves 1 day and one 3 days
  // and 1 hour ago leaves nothing. Later offers come back in cycles with a smaller amount: on day
  // 33 it runs until day 35, unless the last use is too recent.
  struct Case {
    const char* what;
    DateTime start, lastUsed;
    bool shown;
    int amount;
    DateTime end;
  } cases[] = {
      {"started 2 days ago", kNow.AddDays(-2), never, true, 1650, kNow.AddDays(1)},
      {"started 3 days 1 hour ago", kNow.AddDays(-3 - kHour), never, false, 0, {}},
      {"started 33 days ago, last use 10 days ago", kNow.AddDays(-33), kNow.AddDays(-10), true, 1050,
       kNow.AddDays(2)},
      {"started 113 days ago: cycle 7 has none", kNow.AddDays(-113), never, false, 0, {}},
      {"last use 3 days ago on day 1 of a cycle", kNow.AddDays(-33), kNow.AddDays(-3), false, 0, {}},
      {"a used first-days offer does not come back", kNow.AddDays(-1), kNow.AddDays(-kHour), false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto offer = MarketManagerScript::EvaluateFirstDaysOffer(c.start, c.lastUsed, kNow);
    EXPECT_EQ(offer.shown, c.shown);
    // For a hidden offer the amount and end in the table are fillers and are not compared.
    if (!c.shown) continue;
    EXPECT_EQ(offer.amount, c.amount);
    EXPECT_EQ(offer.countdownTarget, c.end);
  }
}

// The gifts box, the offer box and two premium-only objects, as the market panel has them.
class PremiumGiftsTest : public testing_support::MarketSceneTest {
 protected:
  void SetUp() override {
    MarketSceneTest::SetUp();
    MarketManagerScript& m = market();
    // The box and its parts start switched off, so a later check that one is active proves that
    // the market code switched it on.
    eng::Node& box = eng::NewUiObject("GiftsBox", nullptr, false);
    m.collectPremiumGiftsBox = &box;
    m.collectPremiumGiftsButton = &eng::NewUiObject("Collect", &box, false);
    m.collectPremiumGiftsLoadingGif = &eng::NewUiObject("Loading", &box, false);
    m.collectPremiumGiftsCountdown = &Countdown(box);
    eng::Node& amounts = eng::NewUiObject("Amounts", &box);
    amounts.Add<eng::ui::Text>();
    auto& paragraph = amounts.Add<sheep::LocalizedTextParagraph>();
    // The placeholders in this text must be the ones registered below, since the amounts are put
    // in by replacing them. Their values start empty until the box is refreshed.
    paragraph.OriginalEnglishTexts = {"{gems} gems, {cash} cash, {screws}, {bulbs}, {planks}"};
    paragraph.LocalizationKeys = {"test_gift_amounts"};
    std::vector<sheep::InlineVariableObject> values;
    for (const char* p : MarketManagerScript::kGiftAmountPlaceholders) values.emplace_back(p, "");
    paragraph.inline_variables = {sheep::ParagraphInlineVariableObject(0, values)};
    m.collectPremiumGiftsAmountsText = &paragraph;

    eng::Node& offer = eng::NewUiObject("FirstDaysOffer", nullptr, false);
    auto& parts = offer.Add<sheep::EasyFindInParent>();
    // The order is part of the contract: the countdown is part 0 and the text part 1, and both the
    // market code and the tests fetch them by index.
    parts.easyAccess.push_back(&Countdown(offer));
    eng::Node& offerText = eng::NewUiObject("Text", &offer);
    offerText.Add<eng::ui::Text>();
    offerText.Add<sheep::LocalizedTextParagraph>();
    parts.easyAccess.push_back(&offerText);
    m.firstDaysFirstPurchaseOffer = &offer;

    // The two objects start in the state for a user without premium, one hidden and one shown, so
    // a premium recheck has to flip both.
    m.openTransformsWhenPremium = {&eng::NewUiObject("PremiumOnly", nullptr, false)};
    m.closeTransformsWhenPremium = {&eng::NewUiObject("OthersOnly")};
    engine->Step();
  }
  eng::Node& Countdown(eng::Node& parent) {
    eng::Node& n = eng::NewUiObject("Countdown", &parent, false);
    n.Add<eng::ui::Text>();
    n.Add<sheep::ShowCountdownTextScript>().mainscript = &hub();
    return n;
  }
  DateTime Now() { return hub().GetServerCorrectedNow(); }
  bool Active(const eng::Ref<eng::Node>& n) { return n->activeSelf(); }
  std::string AmountsText() { return market().collectPremiumGiftsAmountsText->node().Get<eng::ui::Text>()->text(); }
  DateTime CountdownTarget(eng::Node& n) { return n.Get<sheep::ShowCountdownTextScript>()->TargetTime(); }
};

TEST_F(PremiumGiftsTest, ARecheckWaitsForTheRecordThenSwitchesThePremiumObjectsAndDrawsTheBoxes) {
  // With the record gone the recheck has to wait. The counter below shows that it neither ran
  // early nor gave up.
  data().appUser.reset();
  int rechecks = 0;
  market().OnUserPremiumStateReCheck.Add([&] { ++rechecks; });
  market().CheckOpenPremiumFeaturesStarter();
  engine->Step();
  EXPECT_EQ(rechecks, 0) << "no app-user record yet";
  // Taken once, so the expected times are exact even though the clock moves on with the steps
  // below.
  const DateTime t0 = Now();
  sheep::AppUserObject appUser = Premium(Iso(t0.AddDays(-9)), Iso(t0.AddDays(-5 * kHour)));
  appUser.pellowvarne_user.time_started = Iso(t0.AddDays(-2));
  data().appUser = appUser;
  engine->Step();
  engine->Step();
  EXPECT_EQ(rechecks, 1);
  EXPECT_TRUE(Active(market().openTransformsWhenPremium[0]));
  EXPECT_FALSE(Active(market().closeTransformsWhenPremium[0]));
  EXPECT_TRUE(Active(market().collectPremiumGiftsBox));
  EXPECT_FALSE(Active(market().collectPremiumGiftsButton));
  EXPECT_TRUE(Active(market().collectPremiumGiftsCountdown));
  // Claimed 5 hours before t0, and 23 hours after the claim is 18 hours after t0.
  EXPECT_EQ(CountdownTarget(*market().collectPremiumGiftsCountdown), t0.AddDays(18 * kHour));
  EXPECT_FALSE(market().premium_gifts_collectable);
  EXPECT_EQ(AmountsText(), "50 gems, 750 cash, 2, 1, 3");

  eng::Node& offer = *market().firstDaysFirstPurchaseOffer;
  EXPECT_TRUE(offer.activeSelf()) << "started 2 days ago";
  // The offer ends 3 days after the start, and the start was 2 days before t0.
  EXPECT_EQ(CountdownTarget(*sheep::PartOf(&offer, 0)), t0.AddDays(1));
  EXPECT_NE(sheep::PartOf(&offer, 1)->Get<eng::ui::Text>()->text().find("1650"), std::string::npos);
}

TEST_F(PremiumGiftsTest, ACollectionShowsTheGiftsAndTheCountdownAndAFailedOneOfAFormerSubscriberShowsTheButton) {
  // No claim yet and 2 hours of premium, so one day is due: 50 gems and 750 cash, the changes in
  // the answer below.
  data().appUser = Premium(Iso(Now().AddDays(-2 * kHour)));
  market().RefreshPremiumDailyGiftsBox();
  ASSERT_TRUE(Active(market().collectPremiumGiftsButton));
  EXPECT_TRUE(market().premium_gifts_collectable);
  const std::string claimed = Iso(Now());
  net->On("POST", std::string("*") + wire::kClaimGiftsPath)
      .Reply(200, R"({"updated_currency_info":[{"name":"gem","count":"70","change":"50"},)"
                  R"({"name":"cash","count":"1250","change":"750"}],"last_time_premium_benefits_claimed":")" +
                      claimed + "\"}")
      .Times(1);
  const size_t dialogs = OpenDialogs();
  market().StartRoutine(market().ClaimPremiumDailyGifts(), "claim");
  // Checked before the engine runs again: starting the claim must swap the button for the loading
  // picture at once, so it cannot be pressed twice.
  EXPECT_FALSE(Active(market().collectPremiumGiftsButton));
  EXPECT_TRUE(Active(market().collectPremiumGiftsLoadingGif));
  ASSERT_TRUE(engine->RunUntil([&] { return OpenDialogs() > dialogs; }, 15));
  EXPECT_NE(testing_support::TextsUnder(LastDialog()).find("50"), std::string::npos);
  // The record takes the claim time from the answer, and the countdown that replaces the button
  // runs from it.
  EXPECT_EQ(data().appUser->pellowvarne_user.last_time_premium_benefits_claimed, claimed);
  EXPECT_FALSE(Active(market().collectPremiumGiftsLoadingGif));
  EXPECT_FALSE(Active(market().collectPremiumGiftsButton));
  EXPECT_TRUE(Active(market().collectPremiumGiftsCountdown));
  // The shown balance may reach 70 later than the dialog opens, hence the wait.
  EXPECT_TRUE(engine->RunUntil([&] { return Amount("gem") == eng::Decimal(70); }, 10));

  // A former subscriber whose claim fails keeps the way to try again.
  net->On("POST", std::string("*") + wire::kClaimGiftsPath).Reply(500, "{}");
  // Ended 10 days ago and last claimed 12 days ago, so 2 days are still owed and the button
  // appears.
  data().appUser = Former(Now().AddDays(-20), Now().AddDays(-10), Iso(Now().AddDays(-12)));
  market().RefreshPremiumDailyGiftsBox();
  ASSERT_TRUE(Active(market().collectPremiumGiftsButton));
  market().StartRoutine(market().ClaimPremiumDailyGifts(), "claim");
  // The loading picture disappears when the claim has given up, which can take several tries, so
  // up to 60 s are allowed.
  ASSERT_TRUE(engine->RunUntil([&] { return !Active(market().collectPremiumGiftsLoadingGif); }, 60));
  EXPECT_TRUE(Active(market().collectPremiumGiftsButton));
  EXPECT_TRUE(market().premium_gifts_collectable);
}

TEST_F(PremiumGiftsTest, TheLocalPremiumCreditRechecksThePremiumStateAndEveryClaimRedrawsTheOffer) {
  sheep::InAppPurchaseTransform premium;
  // The credit finds what a product gives through this list. The marker in place of a currency
  // name makes it premium instead of an amount.
  premium.product_id = protocol::purchases::kPremiumProduct;
  premium.currency_name = MarketManagerScript::kPremiumMarker;
  market().inAppPurchaseTransformsList.push_back(premium);
  market().CreditPurchasedProductLocally(protocol::purchases::kPremiumProduct);
  // The recheck runs as a routine over the next frames, so its effect is looked at after two
  // steps. No server answer is involved.
  engine->Step();
  engine->Step();
  EXPECT_TRUE(Active(market().openTransformsWhenPremium[0]));
  EXPECT_TRUE(Active(market().collectPremiumGiftsBox));

  // One day into the 3 days of the first offer and not used, so the offer is due.
  data().appUser->pellowvarne_user.time_started = Iso(Now().AddDays(-1));
  data().appUser->pellowvarne_user.last_time_periodic_purchase_offer_used = "";
  // Hidden by hand, so that it can become active again only if the claim draws it anew.
  market().firstDaysFirstPurchaseOffer->SetActive(false);
  net->On("POST", std::string("*") + protocol::purchases::kClaimPath).Reply(500, "{}");
  market().StartRoutine(market().PurchaseClaimCallToServer({"u1", protocol::purchases::kGemsSmall, "tx-1",
                                                            DateTime::FromUnixMs(0), "r"}),
                        "claim");
  EXPECT_TRUE(engine->RunUntil([&] { return market().firstDaysFirstPurchaseOffer->activeSelf(); }, 30))
      << "a failed claim redraws it too";
}

}  // namespace
