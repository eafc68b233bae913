// Special-day, birthday and social-visit gifts, the latest supporters and
// promo codes at the server: what is open is the server's own judgement, each
// gift and code pays once, and refusals change nothing.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "protocol/common.h"
#include "protocol/gifts.h"
#include "protocol/promo_codes.h"
#include "protocol/supporters.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/promo_code_routes.h"
#include "server/road_routes.h"
#include "server/special_gift_routes.h"
#include "server/supporter_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using eng::DateTime;
using nlohmann::json;
namespace gifts = protocol::gifts;
namespace supporters = protocol::supporters;
namespace promo = protocol::promo_codes;
constexpr const char* kApp = "com.test.app";

DateTime At(int y, int mo, int d, int h = 0, int mi = 0) { return DateTime(y, mo, d, h, mi, 0, DateTime::Kind::Utc); }

// Calls the window rules directly with fixed times, without a server. The list of open gifts has
// to match exactly, so each case also shows that the other windows are closed at that moment.
TEST(GiftWindowsTest, EachWindowOpensAndClosesAtItsOwnBounds) {
  // Stands for "not claimed yet" in the claim fields.
  const DateTime never = DateTime::Min();
  // With this start the welcome cases fall on 7 March at 21:00, still open, and at 23:00, closed.
  // Cases set before this date, or meant to have an old account, start in 2020 instead.
  const DateTime started = At(2027, 3, 1, 10);
  struct Case {
    const char* what;
    // In order: the account's start, the last special-day claim, the last birthday claim and the
    // birthday as text, empty when none is on record. The two claims are separate: with the
    // special day claimed on 31 December, a 31 December birthday is still open on 2 January.
    SpecialGiftClaims claims;
    // Times sit close to the bounds. The new-year window is open at 01:59 on 3 January and closed
    // at 02:00 sharp. A claim on 31 December 2027 closes it for 2 January 2028, but one from
    // December 2026 doesn't. A birthday claimed 300 days ago blocks the next one, while a claim
    // 400 days old, 4 April 2026 to 9 May 2027, doesn't.
    DateTime now;
    std::vector<std::string> open;
  } cases[] = {
      {"welcome at 6 d 11 h", {started, never, never, ""}, started.AddSeconds((6 * 24 + 11) * 3600.0), {"welcome"}},
      {"welcome at 6 d 13 h", {started, never, never, ""}, started.AddSeconds((6 * 24 + 13) * 3600.0), {}},
      {"welcome after a claim", {started, started, never, ""}, started.AddDays(1), {}},
      {"3 Jan 02:00 exactly", {started, never, never, ""}, At(2028, 1, 3, 2), {}},
      {"3 Jan 01:59", {started, never, never, ""}, At(2028, 1, 3, 1, 59), {"new_year"}},
      {"2 Jan after a claim on 31 Dec", {started, At(2027, 12, 31, 8), never, ""}, At(2028, 1, 2, 12), {}},
      {"2 Jan after last year's claim", {started, At(2026, 12, 31, 8), never, ""}, At(2028, 1, 2, 12), {"new_year"}},
      {"26 Oct", {started, never, never, ""}, At(2027, 10, 26, 12), {"late_october"}},
      {"birthday eve 13:00", {started, never, At(2026, 4, 4), "2001-05-10"}, At(2027, 5, 9, 13), {"birthday"}},
      {"birthday claimed 300 d ago", {started, never, At(2026, 7, 13), "2001-05-10"}, At(2027, 5, 9, 13), {}},
      {"birthday + 3 d", {started, never, never, "2001-05-10"}, At(2027, 5, 13), {}},
      {"31 Dec birthday on 2 Jan", {At(2020, 1, 1), At(2027, 12, 31, 8), never, "1990-12-31"}, At(2028, 1, 2, 12),
       {"birthday"}},
      // 29 February falls on 28 February outside leap years.
      {"29 Feb birthday in 2027", {At(2020, 1, 1), never, never, "2004-02-29"}, At(2027, 2, 28, 9), {"birthday"}},
      {"29 Feb birthday in 2028", {started, never, never, "2004-02-29"}, At(2028, 2, 29, 9), {"birthday"}},
      {"no birthday on record", {started, never, never, ""}, At(2027, 5, 9, 13), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenGiftWindows(c.claims, c.now), c.open) << c.what;
}

class GiftRoutesTest : public ::testing::Test {
 protected:
  // Setup is done in the constructor, where ASSERT can't be used, so a missing token is only
  // reported by EXPECT and the test body still runs.
  GiftRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    auto clock = [this] { return now_.load(); };
    RegisterSpecialGiftRoutes(fixture_.server(), gate, {.nowMs = clock});
    RegisterSupporterRoutes(fixture_.server(), gate, {.nowMs = clock});
    RegisterPromoCodeRoutes(fixture_.server(), gate, {.nowMs = clock});
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    EXPECT_FALSE(token_.empty());
    // The account starts two years before the fixture's time, so the welcome gift is long over and
    // can't mix into the expected reasons. Balances are kept as text, and the nested braces make a
    // json object of name and amount.
    state().Update([](Records& doc) {
      json& account = AppAccountRecordIn(doc, "u1", kApp);
      account["time_started"] = "2026-01-01T10:00:00Z";
      account["currencies"] = {{"gem", "20"}, {"cash", "5"}};
    });
  }
  State& state() { return fixture_->state(); }
  void SetNow(const DateTime& t) { now_ = t.ToUnixMs(); }
  // The request id is a parameter because it decides whether a call is a repeat: the same id gets
  // the earlier answer back, a new id is judged afresh.
  RouteAnswer App(const char* path, httplib::Params form, const std::string& requestId) {
    form.emplace(protocol::kFieldGuestToken, token_);
    form.emplace(protocol::kFieldAppId, kApp);
    form.emplace(protocol::kFieldRequestId, requestId);
    return fixture_.PostForm(std::string("/app1") + path, form);
  }
  // Promo codes are redeemed under the website's path, not the app's, yet the form still names the
  // app, since a code can be tied to one.
  RouteAnswer Redeem(const std::string& code, const std::string& requestId) {
    return fixture_.PostForm(std::string("/web1") + promo::kRedeemPath,
                             {{promo::kFieldPromoCode, code}, {protocol::kFieldGuestToken, token_},
                              {protocol::kFieldAppId, kApp}, {protocol::kFieldRequestId, requestId}});
  }
  // Reads the stored account, so a test sees what was really paid and not just what a reply
  // claimed.
  eng::Decimal Balance(const char* name) {
    eng::Decimal amount;
    state().Update([&](Records& doc) { amount = CurrencyBalance(AppAccountRecordIn(doc, "u1", kApp), name); });
    return amount;
  }

  LocalServerFixture fixture_;
  std::string token_;
  // 2 January 2028 at noon lies inside the new-year window, so a special-day gift is open unless a
  // test moves the clock.
  std::atomic<int64_t> now_{At(2028, 1, 2, 12).ToUnixMs()};
};

TEST_F(GiftRoutesTest, ASpecialDayGiftIsPaidOnceAndItsRequestIdOnlyOnce) {
  RouteAnswer first = App(gifts::kClaimSpecialDayPath, {}, "rid-1");
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_EQ(first.body[gifts::kReasonsKey], json::array({"new_year"}));
  EXPECT_EQ(first.body[gifts::kSpecialDayClaimedKey], "true");
  EXPECT_EQ(first.body[gifts::kBirthdayClaimedKey], "false");
  // The new-year gift is as much cash as the year's number, here 2028.
  EXPECT_EQ(first.body["updated_currency_info"][0]["change"], "2028");

  EXPECT_EQ(App(gifts::kClaimSpecialDayPath, {}, "rid-1").body, first.body);  // the kept answer
  // With a new request id the kept answer doesn't apply, and the claim stored by the first request
  // closes the window.
  RouteAnswer again = App(gifts::kClaimSpecialDayPath, {}, "rid-2");
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.code, gifts::kCodeNoGift);
  // Three requests, one payment: 5 + 2028 = 2033.
  EXPECT_EQ(Balance("cash"), eng::Decimal(5 + 2028));
}

TEST_F(GiftRoutesTest, ABirthdayIsPaidApartFromTheSpecialDayAndOnlyInItsWindow) {
  // The birthday is read from the website user's record, not from the app account. 2027 has no 29
  // February, so the gift is open on the 28th.
  state().Update([](Records& doc) { WebsiteUserRecord(doc, "u1")["birthday"] = "2004-02-29"; });
  SetNow(At(2027, 2, 28, 9));
  RouteAnswer a = App(gifts::kClaimSpecialDayPath, {}, "rid-b1");
  ASSERT_EQ(a.status, 200) << a.body.dump();
  EXPECT_EQ(a.body[gifts::kReasonsKey], json::array({"birthday"}));
  EXPECT_EQ(a.body[gifts::kBirthdayClaimedKey], "true");
  EXPECT_EQ(a.body[gifts::kSpecialDayClaimedKey], "false");
  // The id is new, so the 409 comes from the stored birthday claim and not from a repeated
  // request.
  EXPECT_EQ(App(gifts::kClaimSpecialDayPath, {}, "rid-b2").status, 409);
  EXPECT_EQ(Balance("gem"), eng::Decimal(20 + gifts::kBirthdayGems));
}

TEST_F(GiftRoutesTest, ASocialVisitGiftIsPaidOncePerAccountIndex) {
  EXPECT_EQ(App(gifts::kClaimSocialVisitPath, {{gifts::kFieldSocialAccountIndex, "2"}}, "rid-s1").status, 200);
  RouteAnswer twice = App(gifts::kClaimSocialVisitPath, {{gifts::kFieldSocialAccountIndex, "2"}}, "rid-s2");
  EXPECT_EQ(twice.code, gifts::kCodeSocialClaimed);
  EXPECT_EQ(App(gifts::kClaimSocialVisitPath, {{gifts::kFieldSocialAccountIndex, "0"}}, "rid-s3").status, 200);
  // Valid indexes run from 0 to 3, so "4" and "-1" lie just outside, and text that isn't a number
  // gets the same code. Each value makes its own request id, so no case is answered with another's
  // reply.
  for (const char* bad : {"4", "-1", "x", ""})
    EXPECT_EQ(App(gifts::kClaimSocialVisitPath, {{gifts::kFieldSocialAccountIndex, bad}}, std::string("rid-") + bad).code,
              gifts::kCodeInvalidSocialIndex)
        << bad;
  // Only indexes 2 and 0 were paid; the repeat and the four bad values added nothing.
  EXPECT_EQ(Balance("gem"), eng::Decimal(20 + 2 * gifts::kSocialVisitGems));
  json appUser;
  state().Update([&](Records& doc) { AddGiftFieldsToAppUser(AppAccountRecordIn(doc, "u1", kApp), appUser); });
  // One flag per account index, as a json array: 0 and 2 are claimed.
  EXPECT_EQ(appUser["pellowvarne_user"][gifts::kSocialBlobKey], json::parse("[true,false,true,false]"));
}

TEST_F(GiftRoutesTest, ShowMyNameNeedsAShowingTheWaitAndAnApprovedName) {
  auto show = [&](const char* kind, const std::string& rid) {
    return App(supporters::kShowMyNamePath, {{supporters::kFieldShowNameType, kind}}, rid);
  };
  EXPECT_EQ(show("2", "r0").code, supporters::kCodeNoRights);
  // Two showings are granted and exactly two succeed below. The three refusals that come first
  // must therefore cost nothing.
  ASSERT_TRUE(AddSupporterShowings(state(), "u1", kApp, 2));
  SetWebsiteUser(state(), "u1", {.user_name = "woolly", .full_name = "Wo <b>Olly</b>", .user_name_tag = "77"});
  // The user name's state 6 lets kind "2" through, while the full name's state 5 holds back kind
  // "3".
  ASSERT_TRUE(SetNameReviewStates(state(), "u1", {.user_name = 6, .full_name = 5}));
  EXPECT_EQ(show("3", "r1").code, supporters::kCodeNameNotApproved);  // 5 is still under review
  EXPECT_EQ(show("4", "r2").code, supporters::kCodeNameNotApproved);  // no visible name
  EXPECT_EQ(show("5", "r3").code, supporters::kCodeInvalidNameType);
  ASSERT_EQ(show("2", "r4").status, 200);
  // 47 hours after the first showing is too early. Two more hours make 49, and the next showing is
  // accepted.
  now_ += 47LL * 3'600'000;
  EXPECT_EQ(show("0", "r5").code, supporters::kCodeWaiting);
  now_ += 2LL * 3'600'000;
  ASSERT_EQ(show("0", "r6").status, 200);
  now_ += 49LL * 3'600'000;
  // Another 49 hours have passed, so the wait can't be the reason; both showings are spent.
  EXPECT_EQ(show("1", "r7").code, supporters::kCodeRightsUsed);

  RouteAnswer list = App(supporters::kListPath, {}, "r8");
  ASSERT_EQ(list.status, 200);
  // Newest first: the anonymous showing of kind "0" leaves profile, tag and user id empty, while
  // the one of kind "2" carries them.
  EXPECT_EQ(list.body[supporters::kListKey],
            json::parse(R"([{"public_profile_url":"","show_name":"Anonymous supporter","show_user_name_tag":"",
                             "name_as_user_id":""},
                            {"public_profile_url":"u1","show_name":"woolly","show_user_name_tag":"77",
                             "name_as_user_id":"User #u1"}])"));
}

TEST_F(GiftRoutesTest, TheListHoldsTheNewestNine) {
  // Enough rights for every round, so that only the list's own length can limit the result.
  ASSERT_TRUE(AddSupporterShowings(state(), "u1", kApp, 12));
  for (int i = 0; i < 12; ++i) {
    // 49 hours get past the wait that the test above found between 47 and 49. Kind "1" is used
    // because it goes through without any name being set or approved.
    now_ += 49LL * 3'600'000;
    ASSERT_EQ(App(supporters::kShowMyNamePath, {{supporters::kFieldShowNameType, "1"}}, "rn" + std::to_string(i)).status,
              200);
  }
  EXPECT_EQ(App(supporters::kListPath, {}, "rl").body[supporters::kListKey].size(), 9u);
}

TEST_F(GiftRoutesTest, APromoCodeIsRedeemedOncePerUserAsTypedAndTriesAreLimited) {
  ASSERT_TRUE(SetPromoCode(state(), "WOOL", {.items = {{.name = "cash", .count = "1500"}, {.product_id = "gems_100"}}}));
  ASSERT_TRUE(SetPromoCode(state(), "ELSEWHERE", {.items = {{.name = "gem", .count = "5"}}, .app_id = "other.app"}));
  // Refused when the code is set up, so a code with this product never becomes redeemable.
  EXPECT_FALSE(SetPromoCode(state(), "PREMIUM", {.items = {{.product_id = "premium_month"}}}));

  RouteAnswer first = Redeem("WOOL", "p1");
  // From here on each request counts as a try whatever its outcome: a success, a repeat, an
  // unknown code and one for another app make four.
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_EQ(first.body[promo::kGiftInfoKey]["items_array"].size(), 2u);
  EXPECT_EQ(Redeem("WOOL", "p2").code, promo::kCodeAlreadyRedeemed);
  EXPECT_EQ(Redeem(" WOOL", "p3").code, promo::kCodeUnknown);  // not trimmed
  EXPECT_EQ(Redeem("ELSEWHERE", "p4").code, promo::kCodeOtherApp);
  EXPECT_EQ(Balance("cash"), eng::Decimal(5 + 1500));
  // The product item pays out in gems, 20 + 100, next to the plain cash item.
  EXPECT_EQ(Balance("gem"), eng::Decimal(20 + 100));

  EXPECT_EQ(Redeem("NOPE", "p5").code, promo::kCodeUnknown);  // the fifth try
  // The code is a known one, but the limit is checked first, so the reply doesn't say whether it
  // was redeemed.
  EXPECT_EQ(Redeem("WOOL", "p6").code, promo::kCodeTooManyAttempts);
  // The earlier tries were all made at one clock value, so moving by exactly one window lets them
  // all lapse. The next answer shows that the redemption itself outlives the window.
  now_ += promo::kAttemptWindowSeconds * 1000LL;
  EXPECT_EQ(Redeem("WOOL", "p7").code, promo::kCodeAlreadyRedeemed);
  // Codes must stay out of the log, for accepted and refused tries alike.
  for (const std::string& line : fixture_.LogLines()) EXPECT_EQ(line.find("WOOL"), std::string::npos) << line;
}

}  // namespace
}  // namespace sheep::server
