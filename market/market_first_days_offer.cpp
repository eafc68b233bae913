// The first-days purchase offer: a first-purchase offer in the player's
// first three days, then a periodic offer in the first three days of every
// sixteen-day cycle. Only the box's visibility, countdown and text are set
// here; its buttons are the scene's.
#include <string>
#include <vector>

#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "engine/runtime/engine.h"
#include "market/market_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"
#include "ui/show_countdown_text_script.h"
#include "ui/text_pair.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace {

// ShowOffer replaces the names in braces, so both texts must spell them exactly as it does.
constexpr TextPair kFirstDaysText{"First purchase bonus: {count} {currency} more with your first purchase!",
                                  "market_first_days_offer"};
constexpr TextPair kPeriodicText{"Limited offer: {count} {currency} more with your next purchase!",
                                 "market_periodic_offer"};
// Length of both offers. The test dayInCycle <= 2 in EvaluateFirstDaysOffer says the same in whole
// days, so the two have to change together.
constexpr int kOfferDays = 3;
constexpr int kCycleDays = 16;
// Longer than the offer window, so one use hides the offer for the rest of that window, while the
// next cycle can show it again.
constexpr int kDaysBetweenUses = 4;

// Floor division, so a start in the future falls in a cycle before the first.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The start: the app-user record's own, else the user record's app info.
eng::DateTime StartDate(const PlayerData& data) {
  const std::string& own = data.appUser->pellowvarne_user.time_started;
  return ParseServerDateTime(own.empty() ? data.user->user_app_info.time_started : own);
}

// Needs two parts in the box, the countdown first and the text second; with fewer, the box keeps
// what it showed before.
void ShowOffer(eng::Node& box, const MarketManagerScript::FirstDaysOffer& offer) {
  const auto* parts = box.Get<EasyFindInParent>();
  if (!parts || parts->easyAccess.size() <= 1) return;
  if (eng::Node* countdown = parts->Part(0))
    if (auto* script = countdown->Get<ShowCountdownTextScript>()) script->SetCountdownTarget(offer.countdownTarget);
  eng::Node* text = parts->Part(1);
  auto* paragraph = text ? text->Get<LocalizedTextParagraph>() : nullptr;
  if (!paragraph) return;
  const TextPair& t = offer.firstDays ? kFirstDaysText : kPeriodicText;
  paragraph->LocalizationKeys = {t.key};
  paragraph->OriginalEnglishTexts = {t.english};
  paragraph->inline_variables = {ParagraphInlineVariableObject(
      0, {{"{currency}", MarketManagerScript::CurrencyDisplayName(CurrencyFunctionsScript::kGem)},
          {"{count}", std::to_string(offer.amount)}})};
  paragraph->BuildInlineVariableIndex();
  paragraph->RefreshLocalization();
}

}  // namespace

// Works from its arguments alone. On day 33 after the start the cycle is 2 and the day in it is 1,
// so an offer not used lately gets amount number 2 and counts down to start plus 2 * 16 + 3 = 35
// days.
MarketManagerScript::FirstDaysOffer MarketManagerScript::EvaluateFirstDaysOffer(eng::DateTime start,
                                                                                eng::DateTime lastUsed,
                                                                                eng::DateTime now) {
  const int64_t days = (now - start).count() / eng::DateTime::kTicksPerDay;  // truncated toward zero
  const int64_t cycle = FloorDiv(days, kCycleDays);
  // The amounts repeat after seven cycles. Cycles 0, 7 and 14 give index 0, and a start in the
  // future can give a negative one; the test index >= 1 keeps both from reading the table.
  const int64_t index = cycle % 7;
  const int64_t dayInCycle = days % kCycleDays;
  FirstDaysOffer offer;
  // DateTime::Min() stands for an offer never used. The end belongs to the window: at exactly
  // start plus three days the first offer is still shown.
  if (lastUsed == eng::DateTime::Min() && start.AddDays(kOfferDays) >= now) {
    offer = {true, true, kFirstDaysOfferAmount, start.AddDays(kOfferDays)};
  } else if (dayInCycle <= 2 && index >= 1 && lastUsed < now.AddDays(-kDaysBetweenUses)) {
    offer = {true, false, kPeriodicOfferAmounts[index],
             start.AddDays(static_cast<double>(cycle * kCycleDays + kOfferDays))};
  }
  return offer;
}

void MarketManagerScript::StartFirstDaysOfferRoutine() {
  StartRoutine(FirstDaysPurchaseOfferRoutine(), "FirstDaysPurchaseOfferRoutine");
}

eng::Task<> MarketManagerScript::FirstDaysPurchaseOfferRoutine() {
  // StartDate reads through both record pointers, so both must be there first. A hub that goes
  // away ends the wait as well, which is why it is checked again below.
  co_await eng::Until([this] {
    MainScript* hub = mainscript.get();
    return !hub || (hub->GetPlayerData().user && hub->GetPlayerData().appUser);
  });
  MainScript* hub = mainscript.get();
  if (!hub) co_return;
  const PlayerData& data = hub->GetPlayerData();
  const FirstDaysOffer offer =
      EvaluateFirstDaysOffer(StartDate(data), ParseServerDateTime(data.appUser->pellowvarne_user.last_time_periodic_purchase_offer_used),
                             hub->GetServerCorrectedNow());
  eng::Node* box = firstDaysFirstPurchaseOffer.get();
  if (!box) co_return;
  if (offer.shown) ShowOffer(*box, offer);
  // Runs without an offer too, so a box that was visible before is hidden.
  box->SetActive(offer.shown);
  if (VerticalLayoutRefresh* layout = marketPanelVerticalLayoutRefresh.get()) layout->SetDirty();
}

}  // namespace sheep
