/*
 * Checks how currency amounts are formatted, read, changed and shown, and how the counters' icon
 * effects follow a change. The first tests call static functions without an engine; the rest load
 * a small scene where one currency component feeds the texts and two effects. A test fills the
 * record with Record and then steps the engine, whose first step runs the component's start, or
 * calls SignIn, which reads the record directly. Amounts live both in the decimal map userCurrency
 * and as text in the app-user record, so many tests compare the two with the shown text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "engine/base/json_fields.h"
#include "engine/core/log.h"
#include "engine/native/natives.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "market/icon_purchase_spread_effect.h"
#include "support/engine_fixture.h"

using namespace sheep;
using eng::Decimal;
using testing_support::EngineTest;

namespace {

// Amounts are built from text because a double cannot hold values such as 0.005 exactly, and the
// tie-to-even cases would then no longer be ties.
Decimal D(const char* text) { return Decimal(std::string_view(text)); }

// Each division by 1000 moves one unit up: 1234.5 becomes 1.2345 and shows as 1.23K, while 1
// followed by 27 zeros takes nine divisions and ends at "ae". A negative number of decimals acts
// like zero, so 7.5 with -3 rounds to 8.
TEST(CurrencyFormat, AmountsTakeUnitSuffixesAndTrimmedPlaces) {
  struct Case {
    const char* amount;
    int decimals;
    const char* shown;
  };
  const Case cases[] = {
      {"1234.5", 2, "1.23K"},
      {"150", 2, "150"},        // at least 100: one place, "150.0" trimmed
      {"99.5", 0, "100"},       // no places: not trimmed
      {"12.5", 2, "12.5"},
      {"0", 2, "0"},
      {"0.005", 2, "0"},        // ties to even, then trimmed down to the whole part
      {"1000", 2, "1K"},
      {"1500000", 2, "1.5M"},
      {"123456", 0, "123K"},
      {"12345", 1, "12.3K"},
      {"150.25", 1, "150"},     // at least 100 with one decimal: whole number
      {"102.5", 1, "102"},      // whole-number rounding: ties to even
      {"999.96", 2, "1000"},    // divisions are counted before rounding
      {"-2500", 2, "-2500"},    // losses are never folded into units
      {"7.5", -3, "8"},
      {"1000000000000000000000000000", 2, "1ae"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CurrencyFunctionsScript::FormatCurrencyAmount(D(c.amount), c.decimals), c.shown)
        << c.amount << " with " << c.decimals;
}

TEST(CurrencyKeys, IndexKeyAndDisplayKeyAgree) {
  const char* keys[] = {"cash", "gem", "simple_screw", "light_bulb", "wooden_plank"};
  std::vector<std::string> displayKeys;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(CurrencyFunctionsScript::CurrencyKeyByIndex(i), keys[i]);
    EXPECT_EQ(CurrencyFunctionsScript::CurrencyKeyToIndex(keys[i]), i);
    displayKeys.push_back(CurrencyFunctionsScript::CurrencyKeyToDisplayKey(keys[i]));
    EXPECT_FALSE(displayKeys.back().empty());
  }
  // std::unique compares neighbours only, so the keys are sorted first. If it returns the end
  // iterator, nothing was removed and the five display keys all differ.
  std::sort(displayKeys.begin(), displayKeys.end());
  EXPECT_EQ(std::unique(displayKeys.begin(), displayKeys.end()), displayKeys.end());
  for (int outside : {-1, 5})
    EXPECT_EQ(CurrencyFunctionsScript::CurrencyKeyByIndex(outside), std::nullopt);
  // Lookup is exact and case-sensitive. An unknown key gives -1 or an empty text, while an index
  // outside 0 to 4 gives nullopt.
  for (const char* other : {"Gem", "", "gems"}) {
    EXPECT_EQ(CurrencyFunctionsScript::CurrencyKeyToIndex(other), -1);
    EXPECT_EQ(CurrencyFunctionsScript::CurrencyKeyToDisplayKey(other), "");
  }
}

// Up to 10 the count is the whole part of the amount, so 9.9 gives 9 and 0.5 gives none. Beyond
// that it grows in steps whose upper bound is inclusive: 20 still gives 10 and 21 gives 11, 100
// gives 11 and 100.5 gives 12. Above a million it stays at 27 in the cases here.
TEST(SpreadEffect, IconCountGrowsWithTheAmount) {
  struct Case {
    const char* amount;
    int icons;
  };
  const Case cases[] = {{"0", 0},     {"0.5", 0},    {"1", 1},         {"9.9", 9},         {"15", 10},
                        {"20", 10},   {"21", 11},    {"100", 11},      {"100.5", 12},      {"1000000", 26},
                        {"1000001", 27}, {"5000000000", 27}};
  for (const Case& c : cases)
    EXPECT_EQ(IconPurchaseSpreadEffect::SpreadIconCount(D(c.amount)), c.icons) << c.amount;
}

// A hub, the currency component with two cash texts and one text for each
// other currency, and the two counters with their spread effects.
class CurrencyTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    eng::World::RegisterScene("CurrencyTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      eng::Node& canvas = b.Ui("Canvas");
      auto& currency = AddManager<CurrencyFunctionsScript>(b.Object("Currency"), hub);
      auto text = [&](const char* name) { return eng::Ref<eng::ui::Text>(&b.Add<eng::ui::Text>(b.Ui(name, &canvas))); };
      currency.cashCountTexts = {text("Cash"), text("CashTop")};
      currency.gemCountTexts = {text("Gem")};
      currency.simpleScrewCountTexts = {text("Screw")};
      currency.lightBulbCountTexts = {text("Bulb")};
      currency.woodenPlankCountTexts = {text("Plank")};
      // The counters get no children here, because the texts hang directly under the canvas. Icons
      // can therefore take a counter's child count as its number of icons.
      for (const char* name : {"GemCounter", "CashCounter"}) {
        eng::Node& counter = b.Ui(name, &canvas);
        auto& effect = b.Add<IconPurchaseSpreadEffect>(counter);
        // The conditional below yields the chosen field itself, not a copy, so the assignment
        // links this effect to either the gem or the cash slot of the component.
        effect.currencyBackgroundImage = &b.Add<eng::ui::Image>(counter);
        (std::string(name) == "GemCounter" ? currency.gemIconPurchaseSpreadEffect
                                           : currency.cashIconPurchaseSpreadEffect) = &effect;
      }
    });
    // Loading does not yet run the component's start. A test can still prepare the player's data
    // before its first engine step.
    engine->world().LoadSceneNow("CurrencyTest");
  }
  void TearDown() override { eng::Natives::Clear(); }

  // The helpers dereference what they find without a check, so a name passed to them must be one
  // that SetUp created.
  CurrencyFunctionsScript& currency() { return *engine->world().FindRoot("Currency")->Get<CurrencyFunctionsScript>(); }
  PlayerData& data() { return engine->world().FindRoot("Hub")->Get<MainScript>()->GetPlayerData(); }
  eng::Node& Ui(const std::string& name) { return *engine->world().FindPath("Canvas/" + name); }
  std::string Shown(const std::string& name) { return Ui(name).Get<eng::ui::Text>()->text(); }
  size_t Icons(const std::string& counter) { return Ui(counter).childCount(); }
  IconPurchaseSpreadEffect& Effect(const std::string& counter) { return *Ui(counter).Get<IconPurchaseSpreadEffect>(); }
  eng::Color Background(const std::string& counter) { return Ui(counter).Get<eng::ui::Image>()->color; }

  // A signed-in player whose app-user record holds these amount texts.
  void Record(AppUserObject_currencyInfo amounts) {
    // A fresh record replaces the whole old one, so nothing an earlier call in the same test wrote
    // to it survives. The map userCurrency is left as it was until the component reads the record.
    data().appUser = AppUserObject{};
    data().appUser->user_currency_info = std::move(amounts);
    data().was_signed_in = true;
  }
  void SignIn(AppUserObject_currencyInfo amounts) {
    Record(std::move(amounts));
    currency().InitCurrencyFromAppUser();
  }
};

// Thousands separators, surrounding blanks and exponents are all readable. An empty text counts as
// zero silently, whereas "lots" also counts as zero but logs a warning.
TEST_F(CurrencyTest, StartReadsTheRecordInAnyNumberStyleAndWritesEveryText) {
  Record({"1,234.5", " 12345 ", "1e2", "", "lots"});
  eng::LogCapture log;
  engine->Step();  // start step
  EXPECT_EQ(data().userCurrency.at("cash"), D("1234.5"));
  EXPECT_EQ(data().userCurrency.at("gem"), D("12345"));
  EXPECT_EQ(data().userCurrency.at("simple_screw"), D("100"));
  EXPECT_EQ(data().userCurrency.at("light_bulb"), D("0"));
  EXPECT_EQ(data().userCurrency.at("wooden_plank"), D("0"));
  // Exactly one warning proves that the empty light-bulb amount was accepted quietly. The warning
  // names the currency key and leaves out the unreadable text.
  int warnings = 0;
  for (const eng::LogLine& line : log.Lines())
    if (line.level == eng::LogLevel::Warning && line.text.starts_with("currency:")) ++warnings;
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(log.Contains("'wooden_plank'"));
  EXPECT_FALSE(log.Contains("lots"));

  EXPECT_EQ(Shown("Cash"), "1.23K");
  EXPECT_EQ(Shown("CashTop"), "1.23K");
  EXPECT_EQ(Shown("Gem"), "12.3K");
  EXPECT_EQ(Shown("Screw"), "100");
  EXPECT_EQ(Shown("Bulb"), "0");
  EXPECT_EQ(Shown("Plank"), "0");
}

TEST_F(CurrencyTest, NothingIsReadForAPlayerWhoNeverSignedIn) {
  Record({"5", "5", "5", "5", "5"});
  // Record sets the signed-in flag, so it has to be cleared afterwards. The record itself is
  // complete, which leaves the flag as the sole reason for reading nothing.
  data().was_signed_in = false;
  engine->Step();
  EXPECT_TRUE(data().userCurrency.empty());
  EXPECT_EQ(Shown("Gem"), "");
}

// Below 10000 gems show as a whole number with ties to even, so 2.5 shows 2. From there to 100000
// one decimal is kept: 99999 is 99.999K, which rounds to 100.0 and is trimmed to 100K. Larger
// amounts lose their decimals, and 2.5M becomes 2M by the same tie rule.
TEST_F(CurrencyTest, GemTextsFollowTheirMagnitude) {
  struct Case {
    const char* gems;
    const char* shown;
  };
  const Case cases[] = {{"9999", "9999"},   {"9999.4", "9999"},  {"2.5", "2"},          {"12345", "12.3K"},
                        {"99999", "100K"},  {"123456", "123K"},  {"2500000", "2M"}};
  for (const Case& c : cases) {
    SignIn({"0", c.gems, "0", "0", "0"});
    EXPECT_EQ(Shown("Gem"), c.shown) << c.gems;
  }
}

// Parts used in a repair that is still under way are subtracted on reading. Two placed screws
// together with the extra-screw flag cost one screw, so 10 reads as 9, and the used bulb turns 5
// into 4. The map and the record keep the full amounts.
TEST_F(CurrencyTest, CabinetRepairCountsScrewsAndBulbsWithoutChangingTheStore) {
  SignIn({"0", "0", "10", "5", "0"});
  currency().lightbulbbox_placedscrews = 2;
  currency().lightbulbbox_extrascrew = true;
  currency().lightbulbbox_bulbused = true;
  currency().RefreshCurrencyTexts();
  EXPECT_EQ(currency().GetCurrencyAmount("simple_screw"), D("9"));
  EXPECT_EQ(currency().GetCurrencyAmount("light_bulb"), D("4"));
  EXPECT_EQ(Shown("Screw"), "9");
  EXPECT_EQ(Shown("Bulb"), "4");
  EXPECT_EQ(data().userCurrency.at("simple_screw"), D("10"));
  EXPECT_EQ(data().appUser->user_currency_info.light_bulb, "5");
}

// Ties go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4 and 0.5 becomes 0. Cash and planks
// keep their fractions, and an unknown key reads as zero.
TEST_F(CurrencyTest, GetCurrencyAmountRoundsOnlyGemsScrewsAndBulbs) {
  SignIn({"10.75", "2.5", "3.5", "0.5", "1.25"});
  EXPECT_EQ(currency().GetCurrencyAmount("cash"), D("10.75"));
  EXPECT_EQ(currency().GetCurrencyAmount("gem"), D("2"));
  EXPECT_EQ(currency().GetCurrencyAmount("simple_screw"), D("4"));
  EXPECT_EQ(currency().GetCurrencyAmount("light_bulb"), D("0"));
  EXPECT_EQ(currency().GetCurrencyAmount("wooden_plank"), D("1.25"));
  EXPECT_EQ(currency().GetCurrencyAmount("star"), D("0"));
}

TEST_F(CurrencyTest, AddCurrencyAmountChangesBothCopiesAndPlaysTheEffectOfGemsAndCash) {
  SignIn({"50.5", "100", "4", "0", "0"});
  currency().AddCurrencyAmount("gem", D("25"), true);
  EXPECT_EQ(data().userCurrency.at("gem"), D("125"));
  EXPECT_EQ(data().appUser->user_currency_info.gem, "125");
  EXPECT_EQ(Shown("Gem"), "125");
  EXPECT_EQ(Icons("GemCounter"), 11u);
  EXPECT_EQ(Icons("CashCounter"), 0u);

  // The effect uses the size of the change without its sign, so spending 10.25 gives 10 icons, as
  // a gain of 10.25 would.
  currency().AddCurrencyAmount("cash", D("-10.25"), true);
  EXPECT_EQ(data().appUser->user_currency_info.cash, "40.25");
  EXPECT_EQ(Shown("Cash"), "40.25");
  EXPECT_EQ(Icons("CashCounter"), 10u);

  currency().AddCurrencyAmount("simple_screw", D("3"), true);
  currency().AddCurrencyAmount("gem", D("5"), false);
  EXPECT_EQ(Shown("Screw"), "7");
  EXPECT_EQ(Shown("Gem"), "130");
  // No engine step has run since the first effect, so its 11 icons are still there. An unchanged
  // count shows that passing false played nothing, and that the screw change set off neither
  // counter.
  EXPECT_EQ(Icons("GemCounter"), 11u);
  EXPECT_EQ(Icons("CashCounter"), 10u);
}

TEST_F(CurrencyTest, AddCurrencyAmountWithoutRecordOrHeldAmountCountsFromZero) {
  eng::LogCapture log;
  currency().AddCurrencyAmount("gem", D("5"), true);  // no app-user record at all
  EXPECT_EQ(data().userCurrency.at("gem"), D("5"));
  EXPECT_TRUE(log.Contains("no app-user record"));

  Record({"", "", "", "", ""});  // a record, but nothing read from it yet
  currency().AddCurrencyAmount("cash", D("7"), false);
  EXPECT_EQ(data().userCurrency.at("cash"), D("7"));
  EXPECT_EQ(data().appUser->user_currency_info.cash, "7");

  currency().AddCurrencyAmount("star", D("3"), false);  // no such currency in the record
  EXPECT_EQ(data().userCurrency.at("star"), D("3"));
  EXPECT_TRUE(log.Contains("'star' is not a currency"));
  // Comparing the whole record shows that "star" added no field. Gem is still empty although the
  // map holds 5, because that amount was added before a record existed.
  EXPECT_EQ(eng::json::Write(data().appUser->user_currency_info).dump(),
            R"({"cash":"7","gem":"","simple_screw":"","light_bulb":"","wooden_plank":""})");
}

TEST_F(CurrencyTest, AnAnswerWithoutARecentLocalChangeShowsAtOnce) {
  SignIn({"10", "0", "0", "0", "0"});
  // An entry holds a name, the new total and the change. The total replaces the held amount, and
  // the change merely sets the number of icons, so 12 is shown with 2 icons.
  currency().ApplyUpdatedCurrencyInfo(ReturnedUpdatedCurrencyInfoArray{{{"cash", "12", "2"}}}, true);
  EXPECT_EQ(Shown("Cash"), "12");
  EXPECT_EQ(Icons("CashCounter"), 2u);
  currency().ApplyUpdatedCurrencyInfo(std::nullopt, true);
  EXPECT_EQ(data().userCurrency.at("cash"), D("12"));
}

// The delay is measured from the local change, not from the answer. With the change at 0 s and
// answers at 1 s and 2 s, the text still shows 90 at 2.9 s and moves to 97 by 3.1 s.
TEST_F(CurrencyTest, AnAnswerSoonAfterALocalChangeSettlesThreeSecondsAfterIt) {
  SignIn({"0", "100", "0", "0", "0"});
  engine->Step();
  currency().AddCurrencyAmount("gem", D("-10"), false);
  EXPECT_EQ(Shown("Gem"), "90");
  engine->RunFor(1);
  currency().ApplyUpdatedCurrencyInfo(ReturnedUpdatedCurrencyInfoArray{{{"gem", "95", "5"}}}, true);
  EXPECT_EQ(data().userCurrency.at("gem"), D("95"));  // stored at once
  EXPECT_EQ(data().appUser->user_currency_info.gem, "95");
  EXPECT_EQ(Shown("Gem"), "90");
  engine->RunFor(1);
  // A further answer restarts the wait; the first one's effect never plays.
  currency().ApplyUpdatedCurrencyInfo(ReturnedUpdatedCurrencyInfoArray{{{"gem", "97", "2"}}}, true);
  engine->RunFor(0.9);
  EXPECT_EQ(Shown("Gem"), "90");
  EXPECT_EQ(Icons("GemCounter"), 0u);
  engine->RunFor(0.2);
  EXPECT_EQ(Shown("Gem"), "97");
  // Two icons, not five or seven, show that the later answer replaced the pending effect instead
  // of adding to it.
  EXPECT_EQ(Icons("GemCounter"), 2u);
}

// An unreadable total drops its whole entry, so gems stay at 40. An unreadable change costs only
// the effect: the plank total of 8 is still stored, though the key is logged.
TEST_F(CurrencyTest, AnUnreadableAmountSkipsOnlyItsEntryAndNamesItsKey) {
  SignIn({"1", "40", "0", "0", "0"});
  auto answer = eng::json::Read<ReturnedUpdatedCurrencyInfoArray>(eng::json::Json::parse(R"({
    "updated_currency_info": [
      {"name": "cash", "count": "1,000.5", "change": "+999.5"},
      {"name": "gem", "count": "oops", "change": "1"},
      {"name": "wooden_plank", "count": " 8e0 ", "change": "?"}
    ],
    "other": 1})"));
  eng::LogCapture log;
  currency().ApplyUpdatedCurrencyInfo(answer, true);
  EXPECT_EQ(data().userCurrency.at("cash"), D("1000.5"));
  EXPECT_EQ(data().userCurrency.at("gem"), D("40"));
  EXPECT_EQ(data().appUser->user_currency_info.gem, "40");
  EXPECT_EQ(data().userCurrency.at("wooden_plank"), D("8"));
  EXPECT_TRUE(log.Contains("'gem'"));
  EXPECT_TRUE(log.Contains("'wooden_plank'"));
  EXPECT_FALSE(log.Contains("oops"));
  EXPECT_EQ(Shown("Cash"), "1K");
  EXPECT_EQ(Icons("CashCounter"), 14u);  // a change of 999.5
}

TEST_F(CurrencyTest, SpreadIconsFlyFromBelowTheCounterAndAreGoneAfterTheirFlight) {
  engine->Step();
  IconPurchaseSpreadEffect& effect = Effect("GemCounter");
  effect.PlayCurrencySpreadEffect(false, D("25"));
  // This must stop the test on failure, since the loop below would pass without checking anything
  // if there were no icons.
  ASSERT_EQ(Icons("GemCounter"), 11u);
  for (eng::Node* icon : Ui("GemCounter").Children()) {
    eng::Vec3 p = icon->transform().localPosition();
    float radius = std::hypot(p.x, p.y);
    EXPECT_GE(radius, 170.9f);
    EXPECT_LE(radius, 380.1f);
    EXPECT_LT(p.y, 0);
    EXPECT_FLOAT_EQ(icon->Get<eng::ui::OpacityGroup>()->alpha(), 0);  // fades in once it moves
  }
  engine->RunFor(2.6);
  EXPECT_EQ(Icons("GemCounter"), 0u);

  // With true the icons start at the counter's own position instead of on a ring below it.
  effect.PlayCurrencySpreadEffect(true, D("10"));
  for (eng::Node* icon : Ui("GemCounter").Children()) EXPECT_EQ(icon->transform().localPosition(), eng::Vec3{});
  engine->RunFor(0.3);
  Ui("GemCounter").SetActive(false);  // icons in flight do not stay frozen
  engine->Step();
  EXPECT_EQ(Icons("GemCounter"), 0u);
}

TEST_F(CurrencyTest, ANewEffectRestartsTheFlashFromTheBaseColour) {
  // The tolerance is about half of one 8-bit colour step (1/255 is roughly 0.0039), so
  // neighbouring colour values are still told apart.
  auto near = [](float a, int b) { return std::abs(a - b / 255.f) < 0.002f; };
  engine->Step();
  IconPurchaseSpreadEffect& effect = Effect("CashCounter");
  // An amount of zero makes no icons but still flashes the background, which keeps the two parts
  // of the effect apart in this test.
  effect.PlayCurrencySpreadEffect(true, D("0"));
  EXPECT_EQ(Icons("CashCounter"), 0u);
  engine->RunFor(0.3);
  EXPECT_TRUE(near(Background("CashCounter").r, 66) && near(Background("CashCounter").g, 80));

  effect.PlayCurrencySpreadEffect(false, D("1"));
  EXPECT_TRUE(near(Background("CashCounter").r, 34) && near(Background("CashCounter").g, 34));
  // Green runs from 34 to 106, so its middle is 70 and the bounds of 60 and 80 bracket it. Red
  // staying at 34 shows that the earlier flash no longer writes to the colour.
  engine->RunFor(1);  // half-way to the credit colour, nothing left of the spending flash
  EXPECT_TRUE(near(Background("CashCounter").r, 34));
  EXPECT_GT(Background("CashCounter").g, 60 / 255.f);
  EXPECT_LT(Background("CashCounter").g, 80 / 255.f);
  engine->RunFor(1.3);  // held
  EXPECT_TRUE(near(Background("CashCounter").g, 106));
  engine->RunFor(0.6);
  EXPECT_TRUE(near(Background("CashCounter").g, 34));
}

}  // namespace
