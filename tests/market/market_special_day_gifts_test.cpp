// The special-day button's windows, its claim, and the social-visit gifts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/controls.h"
#include "market/market_manager_script.h"
#include "market/market_test_scene.h"
#include "protocol/gifts.h"
#include "ui/localized_text_paragraph.h"

using eng::DateTime;
using sheep::MarketManagerScript;
using testing_support::TextsUnder;
namespace gifts = protocol::gifts;

namespace {

// Checks when the special-day windows are open, how a claim of that gift changes the button and
// the saved claim times, and how the gifts for social visits are sent and credited. The window
// rules are tested through a static function with every date passed in. The claims run in a scene
// with a set server clock and scripted answers. For the special-day gift that clock must be set
// before the market checks or claims, because it decides which windows are open.
std::string Url(const char* path) { return std::string("*") + path; }
DateTime At(int y, int mo, int d, int h = 0, int mi = 0) { return DateTime(y, mo, d, h, mi, 0, DateTime::Kind::Utc); }

TEST(SpecialDayWindowsTest, WindowsOpenAndCloseAtTheirBounds) {
  // The earliest date stands for "never claimed". The start in 2020 lies far enough back to keep
  // the welcome window shut in the rows that use it.
  const DateTime never = DateTime::Min(), started = At(2027, 3, 1, 10), old = At(2020, 1, 1);
  const std::string may10 = "2001-05-10", dec31 = "1990-12-31", feb29 = "2004-02-29";
  struct Case {
    const char* what;
    DateTime started, last, lastBirthday;
    // A null pointer means that no birthday is known, and then no birthday window opens.
    const std::string* birthday;
    DateTime now;
    std::vector<std::string> open;
  } cases[] = {
      {"welcome at 6 d 11 h", started, never, never, nullptr, started.AddSeconds((6 * 24 + 11) * 3600.0), {"welcome"}},
      {"welcome at 6 d 13 h", started, never, never, nullptr, started.AddSeconds((6 * 24 + 13) * 3600.0), {}},
      {"3 Jan 02:00", old, never, never, nullptr, At(2028, 1, 3, 2), {}},
      {"2 Jan after a claim on 31 Dec", old, At(2027, 12, 31, 8), never, nullptr, At(2028, 1, 2, 12), {}},
      {"2 Jan after last year's claim", old, At(2026, 12, 31, 8), never, nullptr, At(2028, 1, 2, 12), {"new_year"}},
      {"birthday eve, claim 400 d ago", old, never, At(2026, 4, 4), &may10, At(2027, 5, 9, 13), {"birthday"}},
      {"birthday, claim 300 d ago", old, never, At(2026, 7, 13), &may10, At(2027, 5, 9, 13), {}},
      {"13 May 00:00", old, never, never, &may10, At(2027, 5, 13), {}},
      {"31 Dec birthday on 2 Jan", old, At(2027, 12, 31, 8), never, &dec31, At(2028, 1, 2, 12), {"birthday"}},
      {"29 Feb birthday in 2027", old, never, never, &feb29, At(2027, 2, 28, 9), {"birthday"}},
      {"no user record", old, never, never, nullptr, At(2027, 5, 9, 13), {}},
  };
  // The rows fix the bounds from both sides. Welcome is open after 155 hours and shut after 157. A
  // New Year claim on 31 December still blocks 2 January, but one from a year earlier does not. A
  // birthday on 10 May is open on the 9th at 13:00 and shut on the 13th at 00:00, and a claim 300
  // days old blocks it while one 400 days old does not. A 31 December birthday reaches into the
  // next year, and 29 February is open on 28 February 2027.
  for (const Case& c : cases)
    EXPECT_EQ(MarketManagerScript::OpenSpecialDayWindows(c.started, c.last, c.lastBirthday, c.birthday, c.now), c.open)
        << c.what;
}

class SpecialDayGiftsTest : public testing_support::MarketSceneTest {
 protected:
  void SetUp() override {
    MarketSceneTest::SetUp();
    eng::Node& canvas = *engine->world().FindRoot("Canvas");
    market().specialDayGiftButtonParent = &eng::NewUiObject("SpecialDay", &canvas, false);
    // One text per social account, added in index order, because a gift's index also picks its
    // text.
    for (int i = 0; i < gifts::kSocialAccountCount; ++i)
      market().socialAccountVisitGiftsGemTexts.push_back(&eng::NewUiObject("Gem" + std::to_string(i), &canvas));
    market().socialAccountVisitGiftBoxHeaderText =
        &eng::NewUiObject("Header", &canvas).Add<sheep::LocalizedTextParagraph>();
    // Only gift 1 starts as claimed; the social-gift test relies on this.
    data().appUser->pellowvarne_user.social_account_visit_gifts_blob = {false, true, false, false};
    data().userCurrency["gem"] = eng::Decimal(20);
  }
  bool ButtonShown() { return market().specialDayGiftButtonParent->activeSelf(); }
};

TEST_F(SpecialDayGiftsTest, AClaimShowsTheYearsCashAsItCameAndClosesTheWindow) {
  data().appUser->pellowvarne_user.time_started = "2020-01-01T00:00:00Z";
  // 2 January 2028 lies in the New Year window, and the start date in 2020 rules out the welcome
  // gift.
  account().SetServerClock(At(2028, 1, 2, 12).ToUnixMs());
  engine->Step(2);  // the market's start-up recheck has run
  market().CheckSpecialDayGiftAvailability();
  ASSERT_TRUE(ButtonShown());
  EXPECT_TRUE(market().special_day_gift_available);
  // The answer is delayed, so the button can be seen hidden before it arrives. The change, 2028,
  // must appear in full and not shortened to thousands.
  net->On("POST", Url(gifts::kClaimSpecialDayPath))
      .Reply(200, R"({"updated_currency_info":[{"name":"cash","count":"2533","change":"2028"}],
                     "special_day_gift_reasons":["new_year","new_year","unknown"],
                     "special_day_gift_claimed":"True","birthday_gift_claimed":"false"})")
      .After(2);
  market().ClaimSpecialDayGift();
  engine->Step();
  EXPECT_FALSE(ButtonShown());  // hidden at once
  engine->RunUntil([&] { return OpenDialogs() > 0; }, 2);
  const std::string shown = TextsUnder(LastDialog());
  EXPECT_NE(shown.find("2028 <sprite name=\"cash\">"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Happy New Year!"), shown.rfind("Happy New Year!"));  // once for the repeated reason
  // "True" with a capital letter counts as claimed and saves a time, while "false" leaves the
  // birthday time empty, so the two claims are recorded separately.
  EXPECT_FALSE(data().appUser->pellowvarne_user.last_time_special_day_gift_claimed.empty());
  EXPECT_TRUE(data().appUser->pellowvarne_user.last_time_birthday_gift_claimed.empty());
  EXPECT_FALSE(ButtonShown());
  EXPECT_FALSE(market().special_day_gift_available);
}

TEST_F(SpecialDayGiftsTest, ARefusedClaimShowsTheButtonAgainWhileAWindowIsOpen) {
  data().appUser->pellowvarne_user.time_started = "2020-01-01T00:00:00Z";
  account().SetServerClock(At(2027, 10, 26, 12).ToUnixMs());
  net->On("POST", Url(gifts::kClaimSpecialDayPath))
      .Reply(409, R"({"errors":{"code":"special_day_gift_not_available","message":"no"}})");
  market().ClaimSpecialDayGift();
  engine->RunUntil([&] { return Sent(gifts::kClaimSpecialDayPath) > 0; }, 2);
  // Having sent the request is not enough: the extra half second lets the refusal arrive and the
  // button come back.
  engine->RunFor(0.5);
  EXPECT_TRUE(ButtonShown());
  EXPECT_EQ(Amount("cash"), eng::Decimal(0));
}

TEST_F(SpecialDayGiftsTest, ASocialGiftIsCreditedAtOnceAndAClaimedOneSendsNothing) {
  market().ClaimSocialAccountVisitGift(1);
  // Two seconds is longer than the wait before a send, so a request for the claimed gift would
  // have shown up by now.
  engine->RunFor(2);
  EXPECT_EQ(Sent(gifts::kClaimSocialVisitPath), 0u);
  EXPECT_EQ(Amount("gem"), eng::Decimal(20));

  // The answer lists no currency, so the step from 20 to 30 gems is the client's own credit.
  net->On("POST", Url(gifts::kClaimSocialVisitPath)).Reply(200, R"({"updated_currency_info":[]})");
  market().ClaimSocialAccountVisitGift(2);
  engine->RunFor(0.9);
  EXPECT_EQ(Sent(gifts::kClaimSocialVisitPath), 0u);  // a second's wait first
  engine->RunFor(0.5);
  EXPECT_EQ(Sent(gifts::kClaimSocialVisitPath), 1u);
  EXPECT_EQ(Amount("gem"), eng::Decimal(30));
  engine->RunFor(0.5);
  // Text 1 was claimed in the set-up and text 2 just now, which leaves 0 and 3 showing.
  const std::vector<bool> shown = {market().socialAccountVisitGiftsGemTexts[0]->activeSelf(),
                                   market().socialAccountVisitGiftsGemTexts[1]->activeSelf(),
                                   market().socialAccountVisitGiftsGemTexts[2]->activeSelf(),
                                   market().socialAccountVisitGiftsGemTexts[3]->activeSelf()};
  EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(market().socialAccountVisitGiftBoxHeaderText->LocalizationKeys.size(), 2u);
}

}  // namespace
