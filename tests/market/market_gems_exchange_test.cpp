// The gems exchange (dialog and call) and the missing-currency prompt.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/controls.h"
#include "market/market_manager_script.h"
#include "market/market_test_scene.h"
#include "protocol/common.h"
#include "protocol/market.h"
#include "ui/easy_find_in_parent.h"

using sheep::MarketManagerScript;
using sheep::OrderedCurrencyAmounts;
using sheep::TextType;
using testing_support::FieldOf;
using testing_support::TextsUnder;
namespace wire = protocol::market;

namespace {

// Covers buying other currencies with gems, from the price tables through the slider dialog and
// the request to the prompt shown when something is missing. The prices are checked as plain
// functions. The other tests use a market scene with a scripted network, set the balances, start
// an exchange by tapping a button or by a direct call, and then compare the sent form, the local
// amounts and the open dialogs. The local balance changes before the server answers, so several
// checks depend on when the answer arrives.
std::string Gems(int n) { return std::to_string(n) + " <sprite name=\"gem\">"; }
std::string Url(const char* path) { return std::string("*") + path; }
std::string ErrorBody(const char* code) { return std::string(R"({"errors":{"code":")") + code + R"(","message":"no"}})"; }

TEST(GemPricesTest, TheCashSliderCostsRiseByTierAndShortfallsArePricedInWholeGems) {
  // The pairs sit at the tier edges. Up to 100 a step costs 1 gem and from 101 it costs 2, so 101
  // gives 102 and 200 gives 300. The later hundreds add 300, 600 and 800.
  const std::pair<int, int> slider[] = {{1, 1}, {100, 100}, {101, 102}, {200, 300}, {300, 600}, {400, 1200}, {500, 2000}};
  for (const auto& [v, gems] : slider) EXPECT_EQ(MarketManagerScript::CashSliderGemCost(v), gems) << v;

  // Cash is sold at 75 per gem and rounded up, so 75 costs 1 and 76 costs 2. Three screws at 4 and
  // two planks at 3 make 12 + 6 = 18. One missing cash still costs a whole gem, which leaves 10
  // for the two bulbs.
  struct Case {
    OrderedCurrencyAmounts missing;
    int gems;
  } cases[] = {
      {{{"cash", eng::Decimal(76)}}, 2},
      {{{"cash", eng::Decimal(75)}}, 1},
      {{{"simple_screw", eng::Decimal(3)}, {"wooden_plank", eng::Decimal(2)}}, 18},
      {{{"light_bulb", eng::Decimal(2)}, {"cash", eng::Decimal(1)}}, 11},
  };
  for (const Case& c : cases) EXPECT_EQ(MarketManagerScript::MissingCurrenciesGemPrice(c.missing), eng::Decimal(c.gems));
}

class GemsExchangeTest : public testing_support::MarketSceneTest {
 protected:
  // What a row of the prompt shows: its kind, its English text and its variables.
  static std::string Describe(const sheep::WarningRows& rows) {
    std::string out;
    for (const auto& row : rows) {
      // Empty rows are skipped, so the expected texts hold only rows with content.
      if (!row) continue;
      // The kind is written as the enum's number, so renumbering TextType changes the expected
      // strings below.
      out += std::to_string(static_cast<int>(row->textType)) + ":" + row->englishText;
      for (const auto& p : row->inlineVariables)
        for (const auto& v : p.inline_variable_list) out += "[" + v.text + "]";
      out += "\n";
    }
    return out;
  }
  // The slider of the newest dialog.
  eng::ui::Slider* OpenSlider() {
    // Walks the dialog's tree with a stack and returns the first slider it meets, or null when
    // there is no dialog or no slider in it.
    std::vector<eng::Node*> stack;
    if (eng::Node* dialog = LastDialog()) stack.push_back(dialog);
    while (!stack.empty()) {
      eng::Node* at = stack.back();
      stack.pop_back();
      if (auto* s = at->Get<eng::ui::Slider>()) return s;
      for (eng::Node* child : at->Children()) stack.push_back(child);
    }
    return nullptr;
  }
  std::optional<eng::ScriptedTransport::SentRequest> LastExchange() {
    // Keeps one snapshot for both iterators and searches it from the back, so the newest exchange
    // is found even after earlier ones in the same test.
    const auto sent = net->sent();
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->url.ends_with(wire::kBuyCurrencyWithGemPath)) return *it;
    return std::nullopt;
  }
  // Starts the exchange call and runs until it ends; none when it did not end.
  std::optional<bool> Exchange(int type, int amount, int gems) {
    // Shared with the coroutine, so the result still has a place to go if the wait below gives up
    // first.
    auto done = std::make_shared<std::optional<bool>>();
    eng::Spawn([](MarketManagerScript* m, int t, int a, int g, std::shared_ptr<std::optional<bool>> out) -> eng::Task<> {
      *out = co_await m->BuyCurrencyWithGemCall(t, eng::Decimal(a), 1, eng::Decimal(g));
    }(&market(), type, amount, gems, done));
    engine->RunUntil([&] { return done->has_value(); }, 30);
    return *done;
  }
};

TEST_F(GemsExchangeTest, TheDialogPricesTheSliderAndItsButtonPaysWhatItShows) {
  SetAmounts({{"gem", 500}, {"cash", 0}, {"simple_screw", 0}});
  // Type 0 is cash. At slider value 1 the dialog offers 75 cash for 1 gem.
  market().BuyCurrencyWithGemPrompt(0);
  engine->Step();
  ASSERT_EQ(OpenDialogs(), 1u);
  EXPECT_NE(TextsUnder(LastDialog()).find("75 <sprite name=\"cash\">"), std::string::npos) << "opens at 1";
  EXPECT_NE(TextsUnder(LastDialog()).find(Gems(1)), std::string::npos) << TextsUnder(LastDialog());
  eng::ui::Slider* slider = OpenSlider();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->maxValue, 500);
  // 101 is the first step of the second tier: it costs 102 gems, and 102 * 75 = 7650 cash.
  slider->SetValue(101);
  engine->Step();
  EXPECT_NE(TextsUnder(LastDialog()).find("7650 <sprite name=\"cash\">"), std::string::npos) << TextsUnder(LastDialog());
  // The request never gets an answer, so the balances checked below can come only from the local
  // change.
  net->On("POST", Url(wire::kBuyCurrencyWithGemPath)).Hang();
  ASSERT_TRUE(Tap(Gems(102)));
  engine->RunFor(0.5);
  const auto sent = LastExchange();
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(FieldOf(sent->form, wire::kFieldBuyCurrencyType), "0");
  EXPECT_EQ(FieldOf(sent->form, wire::kFieldWithCurrencyType), "1");
  // The form carries the gems paid, 102, and not the slider's 101.
  EXPECT_EQ(FieldOf(sent->form, wire::kFieldUseCurrencyAmount), "102");
  EXPECT_EQ(OpenDialogs(), 0u);
  // 500 - 102 = 398.
  EXPECT_EQ(Amount("gem"), eng::Decimal(398)) << "the local change comes first";
  EXPECT_EQ(Amount("cash"), eng::Decimal(7650));

  // Type 2 is the screw, sold by the piece at 4 gems, so three cost 12. The cash exchange is still
  // unanswered and does not block this one.
  market().BuyCurrencyWithGemPrompt(2);
  engine->Step();
  slider = OpenSlider();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->maxValue, 20);
  slider->SetValue(3);
  engine->Step();
  EXPECT_NE(TextsUnder(LastDialog()).find("3 x "), std::string::npos);
  ASSERT_TRUE(Tap(Gems(12)));
  engine->RunFor(0.5);
  EXPECT_EQ(FieldOf(LastExchange()->form, wire::kFieldUseCurrencyAmount), "12");
  EXPECT_EQ(Amount("simple_screw"), eng::Decimal(3));

  // Type 1 is the gem itself, which can't be bought with gems, and -1 and 5 name nothing on sale.
  // None of them opens a dialog.
  for (int type : {1, -1, 5}) {
    market().BuyCurrencyWithGemPrompt(type);
    engine->Step();
    EXPECT_EQ(OpenDialogs(), 0u) << type;
  }
}

TEST_F(GemsExchangeTest, TheCallAppliesTheServersAmountsAndReportsEveryFailureAsFalse) {
  SetAmounts({{"gem", 10}, {"wooden_plank", 1}});
  net->On("POST", Url(wire::kBuyCurrencyWithGemPath))
      .Reply(200, R"({"updated_currency_info":[{"name":"gem","count":"7","change":"-3"},)"
                  R"({"name":"wooden_plank","count":"2","change":"1"}]})")
      .Times(1);
  // One plank for 3 gems: 10 - 3 = 7 gems and 1 + 1 = 2 planks.
  EXPECT_EQ(Exchange(4, 1, 3), std::optional<bool>(true));
  EXPECT_EQ(Amount("gem"), eng::Decimal(7));
  EXPECT_EQ(Amount("wooden_plank"), eng::Decimal(2));

  // No answer: false, and the local change stays until the next refresh.
  net->On("POST", Url(wire::kBuyCurrencyWithGemPath)).Fail("refused").Times(100);
  // A marker value: a refresh would overwrite it, so finding it unchanged shows that none took
  // place.
  account().lastSettingsRefreshTime = -100;
  EXPECT_EQ(Exchange(4, 1, 3), std::optional<bool>(false));
  // 7 - 3 = 4: the failed call does not give the gems back.
  EXPECT_EQ(Amount("gem"), eng::Decimal(4));
  EXPECT_EQ(account().lastSettingsRefreshTime, -100) << "no refresh without an answer";
  EXPECT_EQ(OpenDialogs(), 0u);
}

TEST_F(GemsExchangeTest, TooFewGemsOrTheServersShortageOpenThePromptForTheGems) {
  SetAmounts({{"gem", 2}});
  // The price is 4 and the player has 2, so the call stops before the network and the prompt names
  // the 2 missing gems.
  EXPECT_EQ(Exchange(2, 1, 4), std::optional<bool>(false));
  EXPECT_FALSE(LastExchange().has_value()) << "nothing is sent";
  ASSERT_EQ(OpenDialogs(), 1u);
  EXPECT_NE(TextsUnder(LastDialog()).find(Gems(2)), std::string::npos) << "the gem shortfall";
  EXPECT_EQ(TextsUnder(LastDialog()).find("Buy them for"), std::string::npos) << "gems are not bought with gems";
  ASSERT_TRUE(Tap("Close"));

  // Now the client believes it has enough, so the request goes out and the shortage is reported by
  // the server's 402.
  SetAmounts({{"gem", 4}});
  net->On("POST", Url(wire::kBuyCurrencyWithGemPath)).Reply(402, ErrorBody(protocol::kCodeNotEnoughCurrency)).Times(1);
  net->On("POST", Url(wire::kBuyCurrencyWithGemPath)).Reply(200, R"({"updated_currency_info":[]})");
  account().lastSettingsRefreshTime = -100;
  EXPECT_EQ(Exchange(2, 1, 4), std::optional<bool>(false));
  EXPECT_GT(account().lastSettingsRefreshTime, -100) << "the balances are read again";
  // The road's error banner is not a dialog; the prompt is.
  ASSERT_GE(OpenDialogs(), 1u);
  EXPECT_NE(TextsUnder(LastDialog()).find("Not enough currencies"), std::string::npos);
  ASSERT_TRUE(Tap("Go to the market"));
  EXPECT_TRUE(hub().MarketPanelTransform->activeSelf());
}

TEST_F(GemsExchangeTest, ThePromptListsTheShortfallsInTheCallersOrderAndOffersWhatFits) {
  // These balances set every shortfall in the table: 100 - 24 = 76 cash, 4 - 1 = 3 screws, 5 - 1 =
  // 4 gems.
  SetAmounts({{"gem", 1}, {"cash", 24}, {"simple_screw", 1}, {"light_bulb", 0}, {"wooden_plank", 0}});
  const std::string cash76 = "76 <sprite name=\"cash\">";
  // A price is offered only when something is missing and gems are not part of it; otherwise the
  // market button takes its place. The offer does not depend on the gems held: the cash row asks
  // for 2 while the player has 1.
  struct Case {
    const char* what;
    std::optional<OrderedCurrencyAmounts> needed;
    std::string rows;
  } cases[] = {
      {"cash", OrderedCurrencyAmounts{{"cash", eng::Decimal(100)}},
       "1:Not enough currencies\n0:You still need {missing}.[" + cash76 + "]\n4:Buy them for {price}[" + Gems(2) +
           "]\n5:Close\n"},
      {"screws and planks", OrderedCurrencyAmounts{{"simple_screw", eng::Decimal(4)}, {"wooden_plank", eng::Decimal(2)}},
       "1:Not enough currencies\n0:You still need {missing}.[3 <sprite name=\"simple_screw\">, 2 <sprite "
       "name=\"wooden_plank\">]\n4:Buy them for {price}[" + Gems(18) + "]\n5:Close\n"},
      {"gems and cash", OrderedCurrencyAmounts{{"gem", eng::Decimal(5)}, {"cash", eng::Decimal(100)}},
       "1:Not enough currencies\n0:You still need {missing}.[" + Gems(4) + ", " + cash76 +
           "]\n4:Go to the market\n5:Close\n"},
      {"nothing", OrderedCurrencyAmounts{{"cash", eng::Decimal(24)}, {"gem", eng::Decimal(1)}},
       "1:Not enough currencies\n4:Go to the market\n5:Close\n"},
      {"no map", std::nullopt, "1:Not enough currencies\n4:Go to the market\n5:Close\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(market().MissingCurrenciesRows(c.needed, {})), c.rows) << c.what;

  // Ad gems left this period add the ad button where the market button is.
  data().currencyAdRewardsStaticInfoList["gem"].collectable_times = 3;
  // Two of three claims are used, so one ad is left. Setting this to 3 further down uses up the
  // last one and the ad button goes away.
  data().userCurrencyAdRewardClaimInfoList["gem"].claimed_in_time_anchor_period = 2;
  const std::string onlyGems = Describe(market().MissingCurrenciesRows(OrderedCurrencyAmounts{{"gem", eng::Decimal(9)}}, {}));
  EXPECT_NE(onlyGems.find("4:Watch an ad for free {gem}"), std::string::npos) << onlyGems;
  EXPECT_EQ(onlyGems.find("Buy them for"), std::string::npos) << "no gem pack reaches the shortfall";
  data().userCurrencyAdRewardClaimInfoList["gem"].claimed_in_time_anchor_period = 3;
  EXPECT_EQ(Describe(market().MissingCurrenciesRows(OrderedCurrencyAmounts{{"gem", eng::Decimal(9)}}, {})).find("Watch"),
            std::string::npos);
}

TEST_F(GemsExchangeTest, BuyingTheShortfallRoundsCashUpAndRunsTheActionOnlyWhenEveryExchangeWasConfirmed) {
  SetAmounts({{"gem", 40}, {"cash", 24}, {"simple_screw", 0}});
  int actions = 0;
  auto needed = OrderedCurrencyAmounts{{"cash", eng::Decimal(100)}, {"simple_screw", eng::Decimal(3)}};
  // The answers come late on purpose, so the loading box and the action that has not run yet can
  // be seen in between.
  net->On("POST", Url(wire::kBuyCurrencyWithGemPath)).Reply(200, R"({"updated_currency_info":[]})").After(1).Times(2);
  market().OpenMissingCurrenciesPrompt(needed, [&] { ++actions; });
  engine->Step();
  // The button shows the sum for both currencies, 2 + 12 = 14 gems.
  ASSERT_TRUE(Tap("Buy them for " + Gems(14)));
  // Read straight after the tap with no frame in between, so both local changes must already be
  // made: 40 - 14 = 26.
  EXPECT_EQ(Amount("gem"), eng::Decimal(26)) << "2 gems for the cash, 12 for the screws, both at once";
  // Two gems buy 2 * 75 = 150 cash, and 24 + 150 = 174.
  EXPECT_EQ(Amount("cash"), eng::Decimal(174)) << "76 missing buys 150";
  EXPECT_TRUE(hub().displaynotificationmanager->loadingBox->activeSelf());
  EXPECT_EQ(actions, 0);
  ASSERT_TRUE(engine->RunUntil([&] { return actions == 1; }, 10));
  EXPECT_FALSE(hub().displaynotificationmanager->loadingBox->activeSelf());
  const auto sent = net->sent();
  std::vector<std::string> paid;
  for (const auto& r : sent)
    if (r.url.ends_with(wire::kBuyCurrencyWithGemPath)) paid.push_back(FieldOf(r.form, wire::kFieldUseCurrencyAmount));
  // Each currency is its own request, sent in the caller's order.
  EXPECT_EQ(paid, (std::vector<std::string>{"2", "12"}));

  // One exchange without an answer: the action does not run.
  net->On("POST", Url(wire::kBuyCurrencyWithGemPath)).Reply(200, R"({"updated_currency_info":[]})").Times(1);
  net->On("POST", Url(wire::kBuyCurrencyWithGemPath)).Fail("refused");
  market().PurchaseMissingCurrenciesWithGemCall(needed, eng::Decimal(14), [&] { ++actions; });
  // The loading box must close after a failure too. That is the signal waited for here, since the
  // action will not run.
  ASSERT_TRUE(engine->RunUntil([&] { return !hub().displaynotificationmanager->loadingBox->activeSelf(); }, 60));
  EXPECT_EQ(actions, 1);

  // Too few gems for the whole price: the prompt for the gems, nothing sent.
  const size_t before = Sent(wire::kBuyCurrencyWithGemPath);
  // One gem short of the price of 14, so the prompt asks for exactly 1.
  SetAmounts({{"gem", 13}});
  market().PurchaseMissingCurrenciesWithGemCall(needed, eng::Decimal(14), [&] { ++actions; });
  engine->Step();
  EXPECT_EQ(Sent(wire::kBuyCurrencyWithGemPath), before);
  EXPECT_NE(TextsUnder(LastDialog()).find(Gems(1)), std::string::npos) << TextsUnder(LastDialog());
}

}  // namespace
