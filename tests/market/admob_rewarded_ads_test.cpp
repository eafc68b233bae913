// Rewarded ads on the client: the button states per currency from the rules
// and claim state, the free gift and the ads with their verification data,
// the local credit and the received-items box, the claim form, the countdown's
// rules call, every way an attempt ends without a reward, the early close,
// and the rules kept across a restart.
#include <gtest/gtest.h>

#include <string>

#include "core/currency_functions_script.h"
#include "market/admob_test_scene.h"

namespace {

using testing_support::AdsSceneTest;
using testing_support::ClaimJson;
using testing_support::RulesAnswer;
using testing_support::RulesJson;
namespace wire = protocol::ads;

// The gems argument is the new balance, not the amount added: the three-claim test passes 5, 15
// and 25 for rewards of 5, 10 and 10. The change field stays at 1 and the period always ends at
// 14:00.
std::string ClaimAnswer(int claimed, int gems) {
  return R"({"currency_name":"gem","claimed_in_time_anchor_period":)" + std::to_string(claimed) +
         R"(,"last_time_anchor_time":"2027-01-01T10:00:00Z","next_time_anchor_time":"2027-01-01T14:00:00Z",)"
         R"("user_id":"u1","updated_currency_info":[{"name":"gem","count":")" +
         std::to_string(gems) + R"(","change":"1"}]})";
}

class RewardedAdsTest : public AdsSceneTest {
 protected:
  // The rules reply has to be in place before the sign-in, because SignIn starts the manager and
  // the request may go out within the frames that follow. The last three steps let the answer
  // reach the buttons.
  void StartWithRules(const std::string& answer) {
    net->On("POST", std::string("*") + wire::kRulesPath).Reply(200, answer);
    StartAdsWithoutConsent();
    engine->Step(3);
  }
  // Calls the button's handler directly, so it would run even on a hidden button. Tests check
  // Shows first when it matters which button the player could press.
  void Tap(const std::string& currency, bool gift) {
    const auto& set = Set(currency);
    (gift ? set.gift_button_transform : set.ad_button_transform)->Get<eng::ui::Button>()->onClick();
    engine->Step(4);
  }
  eng::Decimal Gems() { return account().currencyFunctionsScript->GetCurrencyAmount("gem"); }
  std::string FormValue(const char* path, const char* field) {
    for (const auto& [k, v] : net->LastSentTo(path).form)
      if (k == field) return v;
    return "<none>";
  }
  // The list can still hold references to dialogs that have been destroyed, so only the live ones
  // are counted.
  size_t OpenDialogs() {
    size_t n = 0;
    for (auto& d : dialogs().allCreatedCurrentWarnings) n += d.get() ? 1 : 0;
    return n;
  }
};

TEST_F(RewardedAdsTest, AFreeGiftThenTwoAdsThenTheCountdown) {
  // Each reply serves one request, so the three are used up in order: the gift gets the balance 5,
  // the first ad 15 and the second ad 25.
  net->On("POST", std::string("*") + wire::kClaimPath).Reply(200, ClaimAnswer(1, 5)).Times(1);
  net->On("POST", std::string("*") + wire::kClaimPath).Reply(200, ClaimAnswer(2, 15)).Times(1);
  net->On("POST", std::string("*") + wire::kClaimPath).Reply(200, ClaimAnswer(3, 25)).Times(1);
  StartWithRules(RulesAnswer({RulesJson("gem", 3, "[5,10]", true)}, {ClaimJson("gem", 0)}));
  ASSERT_EQ(Shows("gem"), "gift");
  EXPECT_EQ(ads().current_available_gift_count, 1);
  EXPECT_EQ(ads().current_available_ad_count, 0);
  // A match at position 0 means the text starts with the amount. The space after the digit keeps
  // an amount such as 50 from passing as 5.
  EXPECT_EQ(Set("gem").amount_text->text().rfind("5 ", 0), 0u) << Set("gem").amount_text->text();

  Tap("gem", true);
  EXPECT_TRUE(standIns.ads->shownAds().empty()) << "the gift needs no ad";
  EXPECT_EQ(Gems(), eng::Decimal(5));
  EXPECT_EQ(OpenDialogs(), 1u) << "the received-items box";
  EXPECT_EQ(FormValue(wire::kClaimPath, wire::kFieldCurrencyType), "1");
  EXPECT_EQ(FormValue(wire::kClaimPath, wire::kFieldClaimUserId), "u1");
  ASSERT_EQ(Shows("gem"), "ad");
  EXPECT_EQ(Set("gem").amount_text->text().rfind("10 ", 0), 0u);

  for (int second = 0; second < 2; ++second) {
    Tap("gem", false);
    engine->Step(4);
  }
  ASSERT_EQ(standIns.ads->shownAds().size(), 2u);
  for (const auto& shown : standIns.ads->shownAds()) {
    EXPECT_EQ(shown.verification.userId, "u1");
    EXPECT_EQ(shown.verification.customData, "app=com.tolvern.sheepflock;currency=1;");
  }
  EXPECT_EQ(Sent(wire::kClaimPath), 3u);
  EXPECT_EQ(Gems(), eng::Decimal(25));
  EXPECT_EQ(Shows("gem"), "countdown");
  EXPECT_EQ(Set("gem").countdown_script->TargetTime(), eng::DateTime(2027, 1, 1, 14, 0, 0));
  EXPECT_EQ(ads().current_available_ad_count + ads().current_available_gift_count, 0);
}

TEST_F(RewardedAdsTest, TheLastAmountRepeatsAndAClaimStartsThePeriodWhenItHasNoEnd) {
  // The claim is left unanswered, so the count, the period and the gems checked below can only be
  // the client's own local credit.
  net->On("POST", std::string("*") + wire::kClaimPath).Hang();
  clock->SetDeviceUtcMs(eng::DateTime(2027, 3, 1, 8, 0, 0, eng::DateTime::Kind::Utc).ToUnixMs());
  // Two of four gem claims are used, so the third looks past the end of the one-entry list and
  // takes its last amount, 5. The plank rules offer a free gift, but the scene has button sets
  // only for gem and cash. The period of 60 minutes gives the 3600 seconds checked below.
  StartWithRules(RulesAnswer({RulesJson("gem", 4, "[5]", false, 60), RulesJson("wooden_plank", 2, "[1]", true)},
                             {ClaimJson("gem", 2), ClaimJson("wooden_plank", 0)}));
  EXPECT_EQ(Shows("gem"), "ad");
  EXPECT_EQ(Set("gem").amount_text->text().rfind("5 ", 0), 0u) << "past the list's end the last amount";
  EXPECT_EQ(ads().current_available_gift_count, 0) << "a currency without buttons counts nowhere";
  EXPECT_EQ(ads().current_available_ad_count, 1);

  Tap("gem", false);
  const auto& claim = data().userCurrencyAdRewardClaimInfoList["gem"];
  EXPECT_EQ(claim.claimed_in_time_anchor_period, 3);
  const eng::DateTime start = sheep::ParseServerDateTime(claim.last_time_anchor_time);
  EXPECT_EQ(sheep::ParseServerDateTime(claim.next_time_anchor_time), start.AddSeconds(3600));
  EXPECT_EQ(Gems(), eng::Decimal(5));
}

TEST_F(RewardedAdsTest, CountdownsEndingTogetherAskForTheRulesOnce) {
  clock->SetDeviceUtcMs(eng::DateTime(2027, 3, 1, 8, 0, 0, eng::DateTime::Kind::Utc).ToUnixMs());
  const std::string next = "2027-03-01T08:01:00Z";
  // Both currencies have used their one claim and their periods end at 08:01:00, one minute after
  // the device clock's 08:00:00. Running 75 seconds therefore passes both ends with 15 seconds to
  // spare.
  StartWithRules(RulesAnswer({RulesJson("gem", 1, "[5]", true), RulesJson("cash", 1, "[100]", true)},
                             {ClaimJson("gem", 1, next), ClaimJson("cash", 1, next)}));
  ASSERT_EQ(Shows("gem"), "countdown");
  ASSERT_EQ(Shows("cash"), "countdown");
  // Start-up has already asked for the rules, so the test compares against the count at this point
  // rather than against zero.
  const size_t before = Sent(wire::kRulesPath);
  engine->RunFor(75);
  EXPECT_EQ(Sent(wire::kRulesPath), before + 1);
}

TEST_F(RewardedAdsTest, EveryAttemptWithoutARewardClosesTheLoadingBoxAndClaimsNothing) {
  StartWithRules(RulesAnswer({RulesJson("gem", 20, "[5]", false), RulesJson("cash", 5, "[]", false)},
                             {ClaimJson("gem", 0), ClaimJson("cash", 0)}));
  // The script sets up one way to fail, after the loop has restored the normal state. A case that
  // names no currency or dialog count means gem and no dialog left open.
  struct Case {
    const char* what;
    std::function<void()> script;
    const char* currency = "gem";
    size_t dialogs = 0;
  };
  // The no-ad case needs both of its changes: with filling switched off but the pool left alone,
  // an ad loaded earlier could still be shown. For cash the empty amounts list is enough, so its
  // script does nothing.
  const Case cases[] = {
      {"ads client not initialized", [this] { ads().admobInitialized = false; }, "gem", 1},
      {"no ad within 7 s", [this] { standIns.ads->fillRewardedAds = false; ads().rewardedAdPool.clear(); }},
      {"ad failed to show", [this] { standIns.ads->nextShows = {eng::ScriptedAdsClient::Show::FailToShow}; }},
      {"closed without a reward", [this] { standIns.ads->nextShows = {eng::ScriptedAdsClient::Show::CloseWithoutReward}; }},
      {"rules without an amount", [] {}, "cash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the previous case may have changed. Filling has to be back on before the refill,
    // or the pool would get no ads.
    ads().admobInitialized = true;
    standIns.ads->fillRewardedAds = true;
    ads().RefillRewardedAdPool();
    engine->Step(2);
    // Dialogs left by the refill or an earlier case are removed, so that the count below belongs
    // to this case alone.
    for (auto& d : dialogs().allCreatedCurrentWarnings)
      if (d) eng::Destroy(*d);
    engine->Step();
    c.script();
    ads().StartAdRewardClaimForCurrencyType(c.currency);
    // Eight seconds outlast the 7 second wait for an ad, so the slowest case has also ended before
    // the checks.
    engine->RunFor(8);
    EXPECT_FALSE(LoadingBoxOpen());
    EXPECT_FALSE(ads().foreground_image->activeSelf());
    EXPECT_EQ(OpenDialogs(), c.dialogs);
  }
  EXPECT_EQ(Sent(wire::kClaimPath), 0u);
  EXPECT_EQ(data().userCurrencyAdRewardClaimInfoList["cash"].claimed_in_time_anchor_period, 0);
}

TEST_F(RewardedAdsTest, ClosingAnAdEarlyAsksFirstThenDropsItAndAsksForTheRules) {
  StartWithRules(RulesAnswer({RulesJson("gem", 3, "[5]", false)}, {ClaimJson("gem", 0)}));
  // Taking an ad from the pool and raising the cover by hand gives the state of an ad on screen
  // without going through a show.
  ads().currentRewardedAd = ads().rewardedAdPool[kApp].front();
  ads().foreground_image->SetActive(true);
  ads().CloseRewardedAdEarly();
  ASSERT_TRUE(standIns.alert->open().has_value());
  ASSERT_TRUE(standIns.alert->Answer(false));
  engine->Step(2);
  EXPECT_TRUE(ads().currentRewardedAd != nullptr) << "cancel keeps the ad";

  // Moves the last rules refresh far into the past, so that the one from start-up does not count
  // as recent when this close asks again.
  ads().lastRewardStaticRefreshTime = -1000;
  const size_t before = Sent(wire::kRulesPath);
  ads().CloseRewardedAdEarly();
  ASSERT_TRUE(standIns.alert->Answer(true));
  engine->Step(3);
  EXPECT_EQ(ads().currentRewardedAd, nullptr);
  EXPECT_FALSE(ads().foreground_image->activeSelf());
  EXPECT_EQ(Sent(wire::kRulesPath), before + 1);
}

TEST_F(RewardedAdsTest, TheRulesAreKeptWithThePlayerDataAcrossARestart) {
  StartWithRules(RulesAnswer({RulesJson("gem", 3, "[5,10]", true)}, {ClaimJson("gem", 1)}));
  ASSERT_EQ(Shows("gem"), "ad");
  hub().SavePlayerDataNow();

  Restart();
  // Each POST on the new transport fails, so rules and claims found after the restart can only
  // come from the data saved above.
  net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
  net->On("POST", "*").Fail("offline");
  engine->SetTransport(net);
  engine->world().LoadSceneNow("AdsSceneTest");
  engine->Step(3);
  ASSERT_EQ(data().currencyAdRewardsStaticInfoList.count("gem"), 1u);
  EXPECT_EQ(data().currencyAdRewardsStaticInfoList["gem"].collectable_amounts, (std::vector<int>{5, 10}));
  EXPECT_EQ(data().userCurrencyAdRewardClaimInfoList["gem"].claimed_in_time_anchor_period, 1);
  // No rules answer arrives this time, so the button states are worked out by a direct call. One
  // of three claims is used, which leaves an ad to offer.
  ads().CheckAdButtonStates();
  EXPECT_EQ(Shows("gem"), "ad");
}

}  // namespace
