// Premium status and the premium daily gifts: the objects shown only to
// premium players or only to others, the gifts box with its countdown and
// amounts, and the collection.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/app_call.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/runtime/engine.h"
#include "market/market_manager_script.h"
#include "protocol/premium.h"
#include "ui/localized_text_paragraph.h"
#include "ui/show_countdown_text_script.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace {

namespace wire = protocol::premium;

// Spans in this file are in DateTime ticks, so they go straight into AddTicks and compare directly
// with count().
constexpr int64_t kHour = eng::DateTime::kTicksPerSecond * 3600;
constexpr int64_t kInterval = wire::kGiftIntervalHours * kHour;
// Highest value of the first gift that is still written digit by digit: 9999 stays plain, 10000
// goes through FormatCurrencyAmount.
constexpr int kPlainCountLimit = 9999;

// The gifts' amounts arrive with the answer and fly to their counters; a
// refusal means this device's record is behind, so the account is fetched again.
constexpr CallPolicy kGiftsClaimPolicy{
    .apply_currencies = true, .currency_effect = true, .repair = CallRepair::OnErrorCode};

// Min marks a missing date. It sorts before real dates, so an unset claim loses the later-of
// comparisons in PreviewPremiumGifts without a test of its own.
bool Set(eng::DateTime t) { return t != eng::DateTime::Min(); }

// Whole days of a span, truncated; a span that runs backwards counts none.
int64_t WholeDays(int64_t ticks) { return std::max<int64_t>(0, ticks / eng::DateTime::kTicksPerDay); }

void Show(const eng::Ref<eng::Node>& node, bool active) {
  if (eng::Node* n = node.get()) n->SetActive(active);
}

// The panel's sections are stacked once per change; a section that grew or
// shrank asks for it (done when the panel is next shown, if it is closed).
void Relayout(MarketManagerScript& market) {
  if (VerticalLayoutRefresh* layout = market.marketPanelVerticalLayoutRefresh.get()) layout->SetDirty();
}

}  // namespace

// ---- The premium state ----

void MarketManagerScript::CheckOpenPremiumFeaturesStarter() {
  StartRoutine(RecheckPremiumStateRoutine(), "RecheckPremiumStateRoutine");
}

// Premium is read from the account, so nothing is shown or hidden before the account is there. The
// wait also ends when the hub is gone, as it could otherwise never finish.
eng::Task<> MarketManagerScript::RecheckPremiumStateRoutine() {
  co_await eng::Until([this] {
    MainScript* hub = mainscript.get();
    return !hub || hub->GetPlayerData().appUser.has_value();
  });
  MainScript* hub = mainscript.get();
  if (!hub) co_return;
  // appUser holds a value here: the wait ends only with an account or without a hub, and the
  // second case has just returned.
  const bool premium = hub->GetPlayerData().appUser->top_vip_tier > 0;
  for (const eng::Ref<eng::Node>& node : openTransformsWhenPremium) Show(node, premium);
  for (const eng::Ref<eng::Node>& node : closeTransformsWhenPremium) Show(node, !premium);
  Relayout(*this);
  OnUserPremiumStateReCheck();
  RefreshPremiumDailyGiftsBox();
  StartFirstDaysOfferRoutine();
  MakeLatestSupportersGrid();
  CheckSpecialDayGiftAvailability();
  // Comes after the calls above because the icon is chosen from flags such as
  // premium_gifts_collectable, which the gifts box refresh sets.
  RefreshMarketIconParts();
}

// ---- The gifts box ----

MarketManagerScript::PremiumGiftsPreview MarketManagerScript::PreviewPremiumGifts(const AppUserObject& appUser,
                                                                                 eng::DateTime now) {
  // Works out the box from four dates and the tier alone, without changing any state. There are
  // three outcomes: a premium player waiting for the next gift, a premium player who can collect,
  // and a former member with days left over from the ended subscription.
  const eng::DateTime claimed = ParseServerDateTime(appUser.pellowvarne_user.last_time_premium_benefits_claimed);
  const eng::DateTime endedEnd = ParseServerDateTime(appUser.last_ended_subscription_end_time);
  const eng::DateTime endedStart = ParseServerDateTime(appUser.last_ended_subscription_start_time);
  const eng::DateTime premiumStart = ParseServerDateTime(appUser.top_vip_tier_info_start_time);
  // A span whose start is unknown (an ended subscription without its start,
  // premium just bought before the refreshed record came) counts one day.
  int64_t owedEnded = 0;
  if (Set(endedEnd)) {
    // Counting starts one interval before the subscription did, so its first gift is owed from the
    // first moment. A later claim moves the start forward, so days already collected are not
    // counted twice.
    const eng::DateTime base = (Set(endedStart) ? endedStart : endedEnd).AddTicks(-kInterval);
    const eng::DateTime from = claimed > base ? claimed : base;
    // The extra hour forgives a collection slightly under a full day: a claim 47 hours before the
    // end gives 48 hours and so two days. A claim well after the end makes the span negative,
    // which WholeDays turns into zero.
    owedEnded = WholeDays((endedEnd - from.AddTicks(-kHour)).count());
  }
  PremiumGiftsPreview p;
  if (appUser.top_vip_tier > 0) {
    p.shown = true;
    // A claim exactly one interval old still waits; only an older one can be collected. The single
    // day set here makes the box show the next gift's amounts beside the countdown.
    if (Set(claimed) && claimed >= now.AddTicks(-kInterval)) {
      p.countdownTarget = claimed.AddTicks(kInterval);
      p.days = 1;
      return p;
    }
    // Days of the ended subscription are added only while the last claim lies before its end; a
    // claim at or after the end has already settled them.
    const int64_t extra = Set(endedEnd) && (!Set(claimed) || claimed < endedEnd) ? owedEnded : 0;
    const eng::DateTime base = (Set(premiumStart) ? premiumStart : now).AddTicks(-kInterval);
    const eng::DateTime from = claimed > base ? claimed : base;
    p.collectable = true;
    // Same hour of grace as above. With a claim 47 hours old that is past the interval and later
    // than the base, the result is two days.
    p.days = extra + WholeDays((now - from.AddTicks(-kHour)).count());
    return p;
  }
  // Without premium, the box appears only for an ended subscription with something left. A claim
  // made within the last interval before the end, or later, leaves nothing to collect.
  if (!Set(endedEnd) || (Set(claimed) && claimed >= endedEnd.AddTicks(-kInterval))) return p;
  p.shown = true;
  p.collectable = true;
  p.days = owedEnded;
  return p;
}

// Multiplies each daily gift by the number of days and pairs the text with its placeholder. The
// values are matched by placeholder later, so their order does not matter to the paragraph.
std::vector<InlineVariableObject> MarketManagerScript::PremiumGiftAmounts(int64_t days) {
  std::vector<InlineVariableObject> values;
  for (size_t i = 0; i < std::size(wire::kDailyGifts); ++i) {
    const wire::DailyGift& gift = wire::kDailyGifts[i];
    const int64_t amount = gift.amount * days;
    std::string text = std::to_string(amount);
    if (i == 0 && amount > kPlainCountLimit)
      text = CurrencyFunctionsScript::FormatCurrencyAmount(eng::Decimal(amount), 0);
    else if (gift.currency == std::string(CurrencyFunctionsScript::kCash))
      text = CurrencyFunctionsScript::FormatCurrencyAmount(eng::Decimal(amount), 2);
    // The placeholder is picked by position, so kGiftAmountPlaceholders must keep the order of
    // kDailyGifts and have an entry for each gift.
    values.emplace_back(kGiftAmountPlaceholders[i], std::move(text));
  }
  return values;
}

void MarketManagerScript::RefreshPremiumDailyGiftsBox() {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().appUser) return;
  const PremiumGiftsPreview p = PreviewPremiumGifts(*hub->GetPlayerData().appUser, hub->GetServerCorrectedNow());
  Show(collectPremiumGiftsBox, p.shown);
  Relayout(*this);
  // Set before the icon refresh, which reads it, and before the early return, so a hidden box also
  // clears the flag.
  premium_gifts_collectable = p.shown && p.collectable;
  RefreshMarketIconParts();
  if (!p.shown) return;
  Show(collectPremiumGiftsButton, p.collectable);
  Show(collectPremiumGiftsCountdown, !p.collectable);
  if (!p.collectable)
    if (eng::Node* countdown = collectPremiumGiftsCountdown.get())
      if (auto* script = countdown->Get<ShowCountdownTextScript>()) script->SetCountdownTarget(p.countdownTarget);
  LocalizedTextParagraph* amounts = collectPremiumGiftsAmountsText.get();
  if (!amounts) return;
  const std::vector<InlineVariableObject> values = PremiumGiftAmounts(p.days);
  // Texts are overwritten in place; variables whose placeholder belongs to no gift keep their
  // text.
  for (ParagraphInlineVariableObject& entry : amounts->inline_variables)
    for (InlineVariableObject& v : entry.inline_variable_list)
      for (const InlineVariableObject& value : values)
        if (v.placeholder == value.placeholder) v.text = value.text;
  amounts->BuildInlineVariableIndex();
  amounts->RefreshLocalization();
}

// ---- The collection ----

eng::Task<> MarketManagerScript::ClaimPremiumDailyGifts() {
  // The button goes away before the request, so it can't be pressed again while the answer is
  // pending. The refresh at the end decides whether it comes back.
  Show(collectPremiumGiftsButton, false);
  Show(collectPremiumGiftsLoadingGif, true);
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (account) {
    eng::Ref<MarketManagerScript> self = this;
    const AppCallResult r = co_await account->AppCall(
        UserBaseFunctionsScript::ServerTypeAppServer, wire::kClaimGiftsPath, {},
        {.show_internal_and_request_errors = true, .wait_if_no_user_data = true}, kGiftsClaimPolicy);
    // The market may have been destroyed during the call; no member may be touched before this
    // check, and the hub is looked up anew for the same reason.
    if (!self.get()) co_return;
    hub = mainscript.get();
    if (r.ok() && hub) {
      std::vector<MarketItemViewObject> views;
      if (auto gifts = r.Read<ReturnedUpdatedCurrencyInfoArray>())
        for (const auto& entry : gifts->updated_currency_info) views.push_back(MakeItemViewFromCurrency(entry, false));
      ShowReceivedItemsBox(views, {}, kReceivedItemsSound, kPremiumGiftsSound);
      const std::optional<std::string> claimed = r.Value(wire::kClaimedTimePath);
      // Storing the new claim time is what moves the box from the button to the countdown. If the
      // answer has none, the old time stays and the refresh may offer the button again.
      if (claimed && !claimed->empty() && hub->GetPlayerData().appUser)
        hub->GetPlayerData().appUser->pellowvarne_user.last_time_premium_benefits_claimed = *claimed;
    } else if (!r.answered()) {
      // Whether the server paid is read once it answers again.
      RefreshAccountWhenConnectionReturns();
    }
  }
  Show(collectPremiumGiftsLoadingGif, false);
  // Runs after success, refusal and lost connection alike, and also when no account object was
  // there to make the call.
  RefreshPremiumDailyGiftsBox();
}

}  // namespace sheep
