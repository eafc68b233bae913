// Rewarded ads: the rules and claim state from the server, one set of buttons
// per currency, a small pool of loaded ads per application server, an ad
// shown with server-side verification data, and the claim, which credits at
// once and is stored and sent again when the server cannot be reached. The
// server decides what a claim is worth.
#include <algorithm>
#include <utility>

#include "core/app_call.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/modular_api_call_result.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/async/main_thread.h"
#include "engine/core/log.h"
#include "engine/native/native_alert.h"
#include "engine/runtime/engine.h"
#include "market/admob_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/ads.h"
#include "ui/display_notification_manager.h"
#include "ui/localization_manager.h"
#include "ui/show_countdown_text_script.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {

namespace {

namespace wire = protocol::ads;

// A failed rules call is neither stored nor shown, since a later refresh simply asks again. A call
// rejected because one is already waiting for user data comes back with the error that
// RefreshRulesCall drops.
constexpr ModularApiCallOptions kRulesOptions{.auto_add_to_failed_requests = false,
                                              .show_internal_and_request_errors = false,
                                              .without_auth = false,
                                              .wait_if_no_user_data = true,
                                              .auto_reject_if_already_waiting_user_data = true};
// A claim has been credited on the device before it is sent, so unlike the rules call it is stored
// when it fails, and it is not rejected while another call waits for user data.
constexpr ModularApiCallOptions kClaimOptions{.auto_add_to_failed_requests = true,
                                              .show_internal_and_request_errors = true,
                                              .without_auth = false,
                                              .wait_if_no_user_data = true,
                                              .auto_reject_if_already_waiting_user_data = false};
// A claim the server turned down brings back the true balances.
constexpr const char* kClaimRefusals[] = {wire::kCodeLimitReached, wire::kCodeNotVerified, wire::kCodeNoReward,
                                          wire::kCodeUnknownCurrency};
// The currency effect is off because the player has already seen the credit in the received items
// box by the time the answer comes.
constexpr CallPolicy kClaimPolicy{.apply_currencies = true,
                                  .currency_effect = false,
                                  .repair = CallRepair::OnErrorCode,
                                  .repair_codes = kClaimRefusals};

float Now() { return static_cast<float>(eng::Time::time()); }

// Accepts null because a set may lack a node; the gift button is optional.
void SetShown(eng::Node* node, bool shown) {
  if (node) node->SetActive(shown);
}
// Sets all three nodes on each call, so nothing from the previous state stays visible. The callers
// here pass exactly one true flag.
void ShowOnly(const AdRewardButtonObject& set, bool gift, bool ad, bool countdown) {
  SetShown(set.gift_button_transform.get(), gift);
  SetShown(set.ad_button_transform.get(), ad);
  SetShown(set.countdown_transform.get(), countdown);
}

void OpenLoadingBox(MainScript* hub, bool open) {
  if (DisplayNotificationManager* banners = hub ? hub->displaynotificationmanager.get() : nullptr)
    banners->OpenLoadingBox(open);
}

// Gives a pointer into the list, valid while the list is unchanged, or null when the currency has
// no buttons. With duplicate names the first set wins.
const AdRewardButtonObject* ButtonSetOf(const std::vector<AdRewardButtonObject>& sets, const std::string& name) {
  auto it = std::find_if(sets.begin(), sets.end(), [&](const AdRewardButtonObject& s) { return s.currency_name == name; });
  return it == sets.end() ? nullptr : &*it;
}

// Falls back to the currency's suffix when its display key has no translation, so the number never
// stands alone.
std::string AmountText(int amount, const std::string& key) {
  const std::string display = CurrencyFunctionsScript::CurrencyKeyToDisplayKey(key);
  return std::to_string(amount) + AdmobManagerScript::kAmountSeparator +
         LocalizationManager::Localize(display).value_or(MarketManagerScript::CurrencySuffix(key));
}

// Empty when nobody is signed in.
std::string SignedInUserId(const PlayerData& data) { return data.user ? data.user->user_id : std::string(); }

}  // namespace

// The last amount repeats once the list runs out: with amounts 5, 10, 20, claim counts 0, 1, 2 and
// 7 give 5, 10, 20 and 20. A negative count is read as 0.
std::optional<int> AdmobManagerScript::RewardAmount(const CurrencyAdRewardsStaticInfo& rules, int claimed) {
  const std::vector<int>& amounts = rules.collectable_amounts;
  if (amounts.empty()) return std::nullopt;
  return amounts[std::min(amounts.size() - 1, static_cast<size_t>(std::max(claimed, 0)))];
}

// Ready means that both maps hold something, not that each currency is in both; DrawButtonSet
// still has to look for the claim entry of its own currency.
bool AdmobManagerScript::RulesMapsReady() const {
  // The maps are missing (empty) until the first rules answer fills them.
  PlayerData* data = Data();
  return data && !data->currencyAdRewardsStaticInfoList.empty() && !data->userCurrencyAdRewardClaimInfoList.empty();
}

// At most one rules call starts per ten seconds: after a call at 5 s, one at 12 s is dropped and
// one at 16 s goes out. The time is taken before the answer, so a failed call holds back the next
// one too. The starting value of -1000 lets the first call through.
void AdmobManagerScript::RefreshRewardadAdsStaticDataFromAppServer() {
  const float now = Now();
  if (lastRewardStaticRefreshTime >= now - kRulesThrottleSeconds) return;
  lastRewardStaticRefreshTime = now;
  StartRoutine(RefreshRulesCall(), "RefreshRewardadAdsStaticDataFromAppServer");
}

eng::Task<> AdmobManagerScript::RefreshRulesCall() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) {
    eng::Log::Error("ads: no account in the scene; no ad reward rules");
    co_return;
  }
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kRulesPath, {},
                                              kRulesOptions, call_policy::kFetch);
  // The call was turned away because another is already waiting, so there is no answer to store
  // and nothing new to draw.
  if (r.road.auto_error == road::kAutoErrorAlreadyWaiting) co_return;
  // Fetched after the wait, as the player data may have changed or gone while the call was out.
  PlayerData* data = Data();
  if (r.ok() && data) {
    if (auto result = r.Read<CurrencyAdRewardsRefreshInfoCallResult>()) {
      // Claims kept for another player are not this player's.
      const std::string user = SignedInUserId(*data);
      // Runs before the merge below, which only adds or overwrites entries and so would leave
      // another player's claim in place for a currency the answer lacks. Entries without a user id
      // are kept.
      std::erase_if(data->userCurrencyAdRewardClaimInfoList,
                    [&](const auto& entry) { return !entry.second.user_id.empty() && entry.second.user_id != user; });
      for (const CurrencyAdRewardsStaticInfo& rules : result->currecy_ad_rewards_info)
        data->currencyAdRewardsStaticInfoList[rules.currency_name] = rules;
      for (const UserCurrencyAdRewardClaimInfo& claim : result->user_claims_info)
        data->userCurrencyAdRewardClaimInfoList[claim.currency_name] = claim;
    }
  }
  // Also reached after a failed call, so that the buttons are drawn from whatever rules and claims
  // are already held.
  CheckAdButtonStates();
}

// The flag makes this a one-time step although each redraw calls it; a second pass would add
// another handler to each countdown, as those are not cleared.
void AdmobManagerScript::WireAdButtons() {
  if (adButtonsWired) return;
  adButtonsWired = true;
  // The handlers hold a reference that they check when they run, so a tap or countdown that
  // outlives this component does nothing.
  eng::Ref<AdmobManagerScript> self = this;
  for (const AdRewardButtonObject& set : AdRewardButtonObjectsList) {
    auto claim = [self, name = set.currency_name] {
      if (AdmobManagerScript* ads = self.get()) ads->StartAdRewardClaimForCurrencyType(name);
    };
    // Gift and ad buttons share one handler. Whether the claim is free is worked out from the
    // rules and the claim count at the tap, not from the button pressed.
    for (eng::Node* node : {set.gift_button_transform.get(), set.ad_button_transform.get()})
      if (eng::ui::Button* button = node ? node->Get<eng::ui::Button>() : nullptr) {
        // Drops handlers the button already carries, so that one tap starts one claim.
        button->onClick.Clear();
        button->onClick.Add(claim);
      }
    if (ShowCountdownTextScript* countdown = set.countdown_script.get())
      countdown->onCountdownEnded.Add([self] {
        if (AdmobManagerScript* ads = self.get()) ads->RefreshRewardadAdsStaticDataFromAppServer();
      });
  }
}

// The single redraw for all sets, called after each change of rules or claims. Until both maps are
// filled each set shows its countdown node, and one waiting routine calls back here when they are.
void AdmobManagerScript::CheckAdButtonStates() {
  WireAdButtons();
  PlayerData* data = Data();
  if (!data || !RulesMapsReady()) {
    for (const AdRewardButtonObject& set : AdRewardButtonObjectsList) ShowOnly(set, false, false, true);
    // Redraws can come many times before the first answer; the check keeps them from piling up
    // waiting routines.
    if (!waitForMaps_.Running())
      waitForMaps_ = StartRoutine(WaitForRulesMaps(), "WaitForAdRewardRules");
    return;
  }
  int gifts = 0, ads = 0;
  for (const auto& [key, rules] : data->currencyAdRewardsStaticInfoList) {
    const AdRewardButtonObject* set = ButtonSetOf(AdRewardButtonObjectsList, key);
    // A currency without buttons here is skipped, so it does not enter the counts of available
    // gifts and ads either.
    if (!set) continue;
    DrawButtonSet(*set, key, gifts, ads);
  }
  // Stored before the market icon is refreshed, so that a refresh reading them finds the new
  // counts.
  current_available_gift_count = gifts;
  current_available_ad_count = ads;
  MainScript* hub = mainscript.get();
  if (MarketManagerScript* market = hub ? hub->marketManagerScript.get() : nullptr) market->RefreshMarketIconParts();
}

eng::Task<> AdmobManagerScript::WaitForRulesMaps() {
  co_await eng::Until{[this] { return RulesMapsReady(); }};
  CheckAdButtonStates();
}

// Needs player data and a rules entry for the key: Data() is dereferenced unchecked, and the
// lookup would insert a missing key into the map the caller is looping over. CheckAdButtonStates
// ensures both. The two counters are running totals across the sets.
void AdmobManagerScript::DrawButtonSet(const AdRewardButtonObject& set, const std::string& key, int& gifts, int& ads) {
  PlayerData& data = *Data();
  const CurrencyAdRewardsStaticInfo& rules = data.currencyAdRewardsStaticInfoList[key];
  auto claimIt = data.userCurrencyAdRewardClaimInfoList.find(key);
  // Rules without claim state: the number of claims already made is unknown, so nothing is
  // offered.
  if (claimIt == data.userCurrencyAdRewardClaimInfoList.end()) {
    ShowOnly(set, false, false, true);
    return;
  }
  const UserCurrencyAdRewardClaimInfo& claim = claimIt->second;
  const int claimed = claim.claimed_in_time_anchor_period;
  const std::optional<int> next = RewardAmount(rules, claimed);
  eng::ui::Text* amount = set.amount_text.get();
  if (claimed < rules.collectable_times && next) {
    // With three claims a period and the first one free, a count of 0 shows the gift, 1 and 2 show
    // the ad button, and 3 falls through to the countdown.
    const bool ad = claimed > 0 || !rules.first_one_free;
    ShowOnly(set, !ad, ad, false);
    // Adds one per currency with something to claim, not one per claim left.
    ++(ad ? ads : gifts);
    if (amount) amount->SetText(AmountText(*next, key));
    return;
  }
  // Used up, or rules without an amount: nothing to claim until the period ends.
  ShowOnly(set, false, false, true);
  // An empty time becomes the earliest date, a target that has long passed, instead of being
  // handed to the parser.
  if (ShowCountdownTextScript* countdown = set.countdown_script.get())
    countdown->SetCountdownTarget(claim.next_time_anchor_time.empty() ? eng::DateTime::Min()
                                                                      : ParseServerDateTime(claim.next_time_anchor_time));
  // Shows the first amount of the list, the one a new period begins with.
  if (amount) amount->SetText(rules.collectable_amounts.empty() ? "" : AmountText(rules.collectable_amounts[0], key));
}

// Checks the claim, counts it on the device at once, then either claims directly or shows an ad
// first. The loading box opened here is closed by each early return; otherwise the claim call, the
// ad routine or the ad's events close it.
void AdmobManagerScript::StartAdRewardClaimForCurrencyType(const std::string& currency_name) {
  MainScript* hub = mainscript.get();
  PlayerData* data = Data();
  OpenLoadingBox(hub, true);
  // The contains checks must come before the bracket lookups below, which would insert blank
  // entries and could make RulesMapsReady answer true without any rules.
  if (!hub || !data || !ButtonSetOf(AdRewardButtonObjectsList, currency_name) ||
      !data->currencyAdRewardsStaticInfoList.contains(currency_name) ||
      !data->userCurrencyAdRewardClaimInfoList.contains(currency_name)) {
    OpenLoadingBox(hub, false);
    return;
  }
  const CurrencyAdRewardsStaticInfo& rules = data->currencyAdRewardsStaticInfoList[currency_name];
  UserCurrencyAdRewardClaimInfo& claim = data->userCurrencyAdRewardClaimInfoList[currency_name];
  const int claimed = claim.claimed_in_time_anchor_period;
  const std::optional<int> amount = RewardAmount(rules, claimed);
  // No amount, or the period's claims are used up (a second tap): no reward.
  if (!amount || claimed >= rules.collectable_times) {
    OpenLoadingBox(hub, false);
    CheckAdButtonStates();
    return;
  }
  // Uses the count from before the increase; the first claim of the period is the free one.
  const bool free = rules.first_one_free && claimed == 0;
  // Counted before the ad or the server has answered, so a quick second tap meets the new count.
  // The server's count replaces this one when an answer for the currency arrives.
  claim.claimed_in_time_anchor_period = claimed + 1;
  claim.user_id = SignedInUserId(*data);
  if (claim.last_time_anchor_time.empty())
    claim.last_time_anchor_time = hub->GetServerCorrectedNow().WithKind(eng::DateTime::Kind::Utc).ToIso8601();
  // Only missing times are filled in, so a known period is not moved. A start at 08:00 with a
  // frequency of 240 minutes gives 12:00. The redraw below needs this time for the countdown when
  // this was the last claim.
  if (claim.next_time_anchor_time.empty()) {
    const eng::DateTime start = claim.last_time_anchor_time.empty() ? eng::DateTime::Min()
                                                                    : ParseServerDateTime(claim.last_time_anchor_time);
    claim.next_time_anchor_time =
        start.AddSeconds(rules.frequency_minutes * 60.0).WithKind(eng::DateTime::Kind::Utc).ToIso8601();
  }
  CheckAdButtonStates();
  // The server call and the ad's verification data name the currency by index, not by key.
  const int index = CurrencyFunctionsScript::CurrencyKeyToIndex(currency_name);
  if (free) ClaimAdRewardClaimForCurrencyTypeCall(index, eng::Decimal(int64_t{*amount}));
  else StartRoutine(ShowRewardedAdRoutine(index, eng::Decimal(int64_t{*amount})), "ShowRewardedAdRoutine");
}

// Takes the first showable ad out of the pool, so that the caller owns it and no second request
// can show it. Removal of dead ads ends there too; those further back stay for
// RefillRewardedAdPool.
std::shared_ptr<eng::RewardedAd> AdmobManagerScript::TakeShowableAd(const std::string& key, bool removeStale) {
  auto it = rewardedAdPool.find(key);
  if (it == rewardedAdPool.end()) return nullptr;
  auto& list = it->second;
  // The grace time counts from the last load into any pool, not from the age of each ad: a load 3
  // s ago protects every entry here, one 6 s ago none.
  const bool mayRemove = removeStale && lastRewardedAdLoadTime < Now() - kPoolRemovalGraceSeconds;
  for (size_t i = 0; i < list.size();) {
    std::shared_ptr<eng::RewardedAd> ad = list[i];
    if (ad && ad->CanShowAd()) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return ad;
    }
    if (!mayRemove) {
      ++i;
      continue;
    }
    // After the erase the next entry stands at the same index, so i does not advance.
    if (ad) ad->Destroy();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return nullptr;
}

// Shows a pooled ad, or loads one and waits a short while for it. Index and amount are taken by
// value, so they live in the coroutine across its waits and are carried on into the reward
// callback.
eng::Task<> AdmobManagerScript::ShowRewardedAdRoutine(int index, eng::Decimal amount) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!admobInitialized || !account) {
    OpenLoadingBox(hub, false);
    if (TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr) {
      WarningRows rows;
      rows.emplace_back(TolvernWarningManager_TextObject(TextType::HeaderText, kNotReadyHeader, kNotReadyHeaderKey));
      rows.emplace_back(TolvernWarningManager_TextObject(TextType::NormalText, kNotReadyText, kNotReadyTextKey));
      rows.emplace_back(TolvernWarningManager_TextObject(TextType::WhiteButton, kCloseButton, kCloseButtonKey, "",
                                                         std::function<void()>{}, true));
      dialogs->OpenCustomWarning(std::move(rows));
    }
    co_return;
  }
  // A copy, so that the load, the wait and the second look all use the same pool even if the
  // account's server address changes meanwhile.
  const std::string key = account->appserverurl;
  std::shared_ptr<eng::RewardedAd> ad = TakeShowableAd(key, true);
  if (!ad) {
    LoadRewardedAd(key);
    const float t0 = Now();
    // Points at the copy in the coroutine's frame, which stays in place while the routine is
    // suspended.
    const std::string* keyOf = &key;
    auto length = [this, keyOf] {
      auto it = rewardedAdPool.find(*keyOf);
      return it == rewardedAdPool.end() ? size_t{0} : it->second.size();
    };
    // Entries that cannot be shown may still be in the pool, so the wait looks for growth over
    // this size rather than for a pool that is not empty.
    const size_t len0 = length();
    // Made apart from the co_await: g++ 12 destroys temporaries there twice.
    eng::Until loadedOrLate([t0, len0, length] { return Now() > t0 + kAdWaitSeconds || length() > len0; });
    // Ends after seven seconds at the latest. A load that fails adds nothing to the pool, so the
    // wait then runs its full time.
    co_await loadedOrLate;
    ad = TakeShowableAd(key, false);
  }
  PlayerData* data = Data();
  // Checked after the wait, during which the player may have signed out; the verification data
  // below needs the user id.
  if (!ad || !ad->CanShowAd() || !data || !data->user) {
    eng::Log::Error("ads: no rewarded ad could be shown");
    OpenLoadingBox(hub, false);
    co_return;
  }
  // Set before the ad is shown, so that the ad network's server callback can carry the player, the
  // app and the currency.
  ad->SetServerSideVerificationOptions({data->user->user_id, wire::CustomData(hub->appid, index)});
  eng::Ref<AdmobManagerScript> self = this;
  // The events may come on the ads client's thread; the scene is touched on the main one.
  auto onMain = [self](std::function<void(AdmobManagerScript&)> step) {
    eng::MainThread::Post([self, step = std::move(step)] {
      if (AdmobManagerScript* ads = self.get()) step(*ads);
    });
  };
  ad->OnAdFullScreenContentOpened = [onMain] {
    onMain([](AdmobManagerScript& ads) { SetShown(ads.foreground_image.get(), true); });
  };
  ad->OnAdFullScreenContentClosed = [onMain] {
    onMain([](AdmobManagerScript& ads) {
      SetShown(ads.foreground_image.get(), false);
      OpenLoadingBox(ads.mainscript.get(), false);
    });
  };
  // No reward follows a failed show, so the server is asked for the true claim state in place of
  // the count raised at the tap.
  ad->OnAdFullScreenContentFailed = [onMain](std::string error) {
    onMain([error](AdmobManagerScript& ads) {
      SetShown(ads.foreground_image.get(), false);
      OpenLoadingBox(ads.mainscript.get(), false);
      eng::Log::Warn("ads: rewarded ad failed to show: " + error);
      ads.RefreshRewardadAdsStaticDataFromAppServer();
    });
  };
  // Kept so that ConfirmCloseRewardedAdEarly can destroy the ad while it is on screen.
  currentRewardedAd = ad;
  // The amount is the one worked out at the start, not the network's.
  ad->Show([onMain, index, amount](eng::AdReward) {
    onMain([index, amount](AdmobManagerScript& ads) {
      ads.StartRoutine(ads.ClaimAfterRewardRoutine(index, amount), "ClaimAfterRewardRoutine");
    });
  });
}

// Lets go of the finished ad before the claim, then tops up the pool, which lost an entry when
// this ad was taken.
eng::Task<> AdmobManagerScript::ClaimAfterRewardRoutine(int index, eng::Decimal amount) {
  co_await eng::Seconds{0.02f};
  currentRewardedAd.reset();
  ClaimAdRewardClaimForCurrencyTypeCall(index, amount);
  RefillRewardedAdPool();
}

// Both the free gift and the watched ad end here. The credit and the received items box come first
// and the server call last, so the player does not wait for the network.
void AdmobManagerScript::ClaimAdRewardClaimForCurrencyTypeCall(int currency_type_id, eng::Decimal amount) {
  MainScript* hub = mainscript.get();
  OpenLoadingBox(hub, false);
  const std::optional<std::string> name = CurrencyFunctionsScript::CurrencyKeyByIndex(currency_type_id);
  CurrencyFunctionsScript* currencies = Currencies(hub);
  // Stops before the server call as well, so no claim is sent for a reward that could not be
  // credited.
  if (!name || !currencies) {
    eng::Log::Error("ads: no currency to credit the ad reward to");
    return;
  }
  currencies->AddCurrencyAmount(*name, amount, true);
  if (MarketManagerScript* market = hub->marketManagerScript.get()) {
    const ReturnedUpdatedCurrencyInfoArray_CurrencyObject credited{*name, "", amount.ToString()};
    market->ShowReceivedItemsBox({market->MakeItemViewFromCurrency(credited, false)}, {}, "",
                                 MarketManagerScript::kReceivedItemsSound);
  }
  StartRoutine(ClaimCall(currency_type_id, amount), "ClaimAdRewardClaimForCurrencyTypeCall");
}

// The amount is left out of the form; the request carries just the currency index and the player.
eng::Task<> AdmobManagerScript::ClaimCall(int index, eng::Decimal /*amount*/) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  PlayerData* data = Data();
  if (!account || !data) co_return;
  const std::string name = CurrencyFunctionsScript::CurrencyKeyByIndex(index).value_or("");
  // The claim names its player: a stored claim sent again after another
  // player signed in is refused by the server and dropped.
  FormFields form{{wire::kFieldCurrencyType, std::to_string(index)},
                  {wire::kFieldClaimUserId, SignedInUserId(*data)}};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kClaimPath,
                                              std::move(form), kClaimOptions, kClaimPolicy);
  // Fetched again, since the pointer from before the call may no longer hold.
  data = Data();
  if (!data) co_return;
  if (r.ok())
    if (auto answer = r.Read<UserCurrencyAdRewardClaimInfo>()) {
      // Replaces the count and times set on the device at the tap. If the call fails they stay as
      // they are and the redraw below uses them.
      UserCurrencyAdRewardClaimInfo& claim = data->userCurrencyAdRewardClaimInfoList[name];
      claim.last_time_anchor_time = answer->last_time_anchor_time;
      claim.next_time_anchor_time = answer->next_time_anchor_time;
      claim.claimed_in_time_anchor_period = answer->claimed_in_time_anchor_period;
      if (!answer->user_id.empty()) claim.user_id = answer->user_id;
    }
  CheckAdButtonStates();
}

// Brings the pool of the current server back to two showable ads: with one showable, one load
// starts. Ads that cannot be shown do not count, even those the grace time still keeps in the
// list.
void AdmobManagerScript::RefillRewardedAdPool() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) return;
  const std::string key = account->appserverurl;
  int n = 0;
  if (auto it = rewardedAdPool.find(key); it != rewardedAdPool.end()) {
    auto& list = it->second;
    const bool mayRemove = lastRewardedAdLoadTime < Now() - kPoolRemovalGraceSeconds;
    std::erase_if(list, [&](const std::shared_ptr<eng::RewardedAd>& ad) {
      if (ad && ad->CanShowAd()) {
        ++n;
        return false;
      }
      if (!mayRemove) return false;
      if (ad) ad->Destroy();
      return true;
    });
  }
  for (int i = n; i < kPoolSize; ++i) LoadRewardedAd(key);
}

// Without an ad unit for this server no request is made. Test mode uses the test unit for every
// server.
void AdmobManagerScript::LoadRewardedAd(const std::string& serverKey) {
  std::string unit;
  if (testing_mode) {
    unit = kTestRewardedUnitId;
  } else if (auto it = admobAdUnitID_rewardedAds_android_production_listforservers.find(serverKey);
             it != admobAdUnitID_rewardedAds_android_production_listforservers.end()) {
    unit = it->second;
  }
  if (unit.empty()) return;
  eng::Ref<AdmobManagerScript> self = this;
  // The server key is copied into the callback, so the ad is filed under the server it was
  // requested for even if the account has moved to another by then.
  eng::SystemAdsClient()->LoadRewardedAd(
      unit, eng::AdRequest{nextAdRequest_++}, [self, serverKey](std::shared_ptr<eng::RewardedAd> ad, std::string error) {
        // The pool is changed on the main thread only, where the routines that read it run, so it
        // needs no lock.
        eng::MainThread::Post([self, serverKey, ad, error] {
          AdmobManagerScript* ads = self.get();
          if (!ads) return;
          if (!ad) {
            eng::Log::Warn("ads: rewarded ad not loaded: " + error);
            return;
          }
          // Set on success only; this restarts the grace time that holds back removals in all
          // pools.
          ads->lastRewardedAdLoadTime = Now();
          ads->rewardedAdPool[serverKey].push_back(ad);
        });
      });
}

// Only asks; the ad and the claim state stay untouched until the player confirms.
void AdmobManagerScript::CloseRewardedAdEarly() {
  eng::Ref<AdmobManagerScript> self = this;
  eng::SystemNativeAlert()->Show({kCloseEarlyTitle, kCloseEarlyMessage, kCloseEarlyConfirm, kCloseEarlyCancel},
                                 [self](bool confirmed) {
                                   AdmobManagerScript* ads = self.get();
                                   if (!ads) return;
                                   if (confirmed) ads->ConfirmCloseRewardedAdEarly();
                                   else ads->Note("early close of the ad cancelled");
                                 });
}

// Ends the ad without a claim. The tap had already raised the claim count on the device, so the
// rules are requested again to bring back the server's count, within the ten-second limit on such
// calls.
void AdmobManagerScript::ConfirmCloseRewardedAdEarly() {
  Note("ad closed early");
  SetShown(foreground_image.get(), false);
  OpenLoadingBox(mainscript.get(), false);
  if (currentRewardedAd) {
    currentRewardedAd->Destroy();
    currentRewardedAd.reset();
  }
  RefreshRewardadAdsStaticDataFromAppServer();
}

}  // namespace sheep
