// The gift area's free gifts: the special-day button in its calendar
// windows (the server decides and pays), and one gem gift per social account.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/decimal.h"
#include "engine/core/log.h"
#include "market/market_manager_script.h"
#include "protocol/gifts.h"
#include "ui/text_pair.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace {

using eng::DateTime;
using Row = TolvernWarningManager_TextObject;
namespace wire = protocol::gifts;

constexpr const char* kSpecialDayHeaderKind = "special_day";  // the default header
struct ReasonText {
  const char* code;
  TextPair text;
};
// ReasonRows searches this table by code. A code the server sends that is not listed gives no row,
// so a new gift reason needs an entry here to be explained in the dialog.
constexpr ReasonText kReasonTexts[] = {
    {wire::kReasonWelcome, {"A welcome gift for your first days!", "special_day_reason_welcome"}},
    {wire::kReasonNewYear, {"Happy New Year!", "special_day_reason_new_year"}},
    {wire::kReasonLateOctober, {"A spooky gift for late October!", "special_day_reason_late_october"}},
    {wire::kReasonBirthday, {"Happy birthday!", "special_day_reason_birthday"}},
};
// The 10 is part of the text, while the credit takes its amount from wire::kSocialVisitGems; the
// two have to change together, along with the translations under this key.
constexpr TextPair kSocialExtraHeader{"Visit our pages: each first visit earns 10 gems!", "social_gifts_header_extra"};
constexpr TextPair kSocialHeader{"Follow the flock on social media.", "social_gifts_header"};

constexpr ModularApiCallOptions kClaimOptions{.auto_add_to_failed_requests = false,
                                              .show_internal_and_request_errors = true,
                                              .without_auth = false,
                                              .wait_if_no_user_data = true,
                                              .auto_reject_if_already_waiting_user_data = false};
// The special day's amounts fly to the counters; a social gift was credited
// before the call, and an error code brings back the server's record.
constexpr CallPolicy kSpecialDayPolicy{.apply_currencies = true, .currency_effect = true};
constexpr CallPolicy kSocialPolicy{.apply_currencies = true, .repair = CallRepair::OnErrorCode};

// Negative hours go back in time, which the birthday window uses for its start.
DateTime Hours(const DateTime& from, int hours) { return from.AddSeconds(hours * 3600.0); }
// Both ends are exclusive: a `now` equal to `from` or `to` is outside.
bool Inside(const DateTime& now, const DateTime& from, const DateTime& to) { return from < now && now < to; }
// Keeps years that a date cannot hold away from the DateTime constructor.
bool YearFits(int year) { return year >= 1 && year <= 9999; }
// Gives one claim per window. DateTime::Min() stands for no claim yet; otherwise the last claim
// must lie before this window's start. A claim made on 26 October blocks the rest of that October
// window, but not the next year's.
bool Claimable(const DateTime& now, const DateTime& from, const DateTime& to, const DateTime& last) {
  return Inside(now, from, to) && (last == DateTime::Min() || last < from);
}

// The birthday's window of `year`; 29 February falls on 28 February in the
// other years, so only (month, day) is read from the birthday.
bool BirthdayWindowOpen(int month, int day, int year, const DateTime& now) {
  if (!YearFits(year)) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // A birthday on 29 February gives 28 February in 2023 and 29 February in 2024. Without the
  // change the constructor would get a date that does not exist.
  const DateTime b(year, month, month == 2 && day == 29 && !leap ? 28 : day);
  return Inside(now, Hours(b, -wire::kBirthdayBeforeHours), b.AddDays(wire::kBirthdayAfterDays));
}

// A birthday text that does not parse keeps the window closed.
bool BirthdayOpen(const std::string& birthday, const DateTime& lastClaim, const DateTime& now) {
  const std::optional<DateTime> born = DateTime::ParseIso8601(birthday);
  if (!born) return false;
  // The last claim must be more than kBirthdayRepeatDays old; at exactly that age the gift is
  // still closed. This limit, not the window, prevents a second claim on the same birthday.
  if (lastClaim != DateTime::Min() && !(lastClaim < now.AddDays(-wire::kBirthdayRepeatDays))) return false;
  // The neighbouring years matter around New Year. The window of a 1 January birthday can open in
  // the December before, which only year + 1 finds, and that of a 31 December birthday can run
  // into January, which only year - 1 finds.
  for (int year = now.Year() - 1; year <= now.Year() + 1; ++year)
    if (BirthdayWindowOpen(born->Month(), born->Day(), year, now)) return true;
  return false;
}

}  // namespace

// Works from its arguments alone and returns the reason codes of all open windows, several at once
// if they overlap. Welcome, New Year and late October share `last`, so claiming one counts against
// the others; the birthday has a claim time of its own.
std::vector<std::string> MarketManagerScript::OpenSpecialDayWindows(const DateTime& started, const DateTime& last,
                                                                    const DateTime& lastBirthday,
                                                                    const std::string* birthday, const DateTime& now) {
  std::vector<std::string> open;
  if (last == DateTime::Min() && now < Hours(started, wire::kWelcomeHours)) open.push_back(wire::kReasonWelcome);
  // Shifting `now` finds the two years the window spans. On 31 December 2024 the shifts land on 21
  // December 2024 and 20 January 2025; on 2 January 2025 they land on 23 December 2024 and 22
  // January 2025. Both give a window from 31 December 2024 to 3 January 2025. In July both years
  // are equal, so the start lies after the end and nothing is inside.
  const int startYear = now.AddDays(-10).Year(), endYear = now.AddDays(20).Year();
  if (YearFits(startYear) && YearFits(endYear) &&
      Claimable(now, DateTime(startYear, 12, 31, wire::kNewYearStartHour), DateTime(endYear, 1, 3, wire::kNewYearEndHour),
                last))
    open.push_back(wire::kReasonNewYear);
  if (Claimable(now, DateTime(now.Year(), 10, 25, wire::kLateOctoberStartHour),
                DateTime(now.Year(), 10, 27, wire::kLateOctoberEndHour), last))
    open.push_back(wire::kReasonLateOctober);
  if (birthday && BirthdayOpen(*birthday, lastBirthday, now)) open.push_back(wire::kReasonBirthday);
  return open;
}

// Recomputes the button, the flag and the market icon from the player data. Without an app user no
// window is open, so the button is hidden.
void MarketManagerScript::CheckSpecialDayGiftAvailability() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  std::vector<std::string> open;
  if (data.appUser) {
    const AppUserObject_user& u = data.appUser->pellowvarne_user;
    std::string started = u.time_started;
    // The app user's start time comes first; the copy in the general user record is used only when
    // that one is empty.
    if (started.empty() && data.user) started = data.user->user_app_info.time_started;
    open = OpenSpecialDayWindows(ParseServerDateTime(started), ParseServerDateTime(u.last_time_special_day_gift_claimed),
                                 ParseServerDateTime(u.last_time_birthday_gift_claimed),
                                 data.user ? &data.user->birthday : nullptr, hub->GetServerCorrectedNow());
  }
  for (const std::string& window : open) eng::Log::Info("market: special-day window open: " + window);
  if (eng::Node* button = specialDayGiftButtonParent.get()) button->SetActive(!open.empty());
  if (VerticalLayoutRefresh* panel = marketPanelVerticalLayoutRefresh.get()) panel->SetDirty();
  // Set before the icon refresh, so that the refresh can already see the new value.
  special_day_gift_available = !open.empty();
  RefreshMarketIconParts();
}

void MarketManagerScript::ClaimSpecialDayGift() { StartRoutine(ClaimSpecialDayGiftCall(), "ClaimSpecialDayGiftCall"); }

namespace {

// The reason rows, one per distinct known reason, in order.
WarningRows ReasonRows(const AppCallResult& r) {
  WarningRows rows;
  const eng::json::Json* doc = r.Doc();
  const auto it = doc ? doc->find(wire::kReasonsKey) : eng::json::Json::const_iterator();
  // `!doc` has to come first: without a document `it` is a default iterator that must not be
  // compared. A missing key or a value that is not an array gives no rows.
  if (!doc || it == doc->end() || !it->is_array()) return rows;
  std::set<std::string> seen;
  for (const auto& reason : *it) {
    // is_string is tested before the text is read, and insert reports false for a reason already
    // seen, which drops repeats.
    if (!reason.is_string() || !seen.insert(reason.get<std::string>()).second) continue;
    for (const ReasonText& known : kReasonTexts)
      if (reason.get<std::string>() == known.code)
        rows.push_back(Row(TextType::NormalText, known.text.english, known.text.key));
  }
  return rows;
}

// Compares without regard to case, so "True" and "TRUE" both match a lower-case kTrueText. A
// missing key is read as empty text. The cast to unsigned char is needed because std::tolower is
// undefined for negative values.
bool Flag(const AppCallResult& r, const char* key) {
  std::string text = r.Value(key).value_or("");
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text == wire::kTrueText;
}

// Cash that is a year's number or the late-October amount reads as it came.
bool RawCash(const ReturnedUpdatedCurrencyInfoArray_CurrencyObject& c, int year) {
  if (c.name != CurrencyFunctionsScript::kCash) return false;
  const std::optional<eng::Decimal> change = eng::Decimal::Parse(c.change);
  if (!change) return false;
  const int64_t whole = change->Round(0).ToInt64();
  return whole == wire::kLateOctoberCash || whole == year || whole == year + 1 || whole == year - 1;
}

}  // namespace

eng::Task<> MarketManagerScript::ClaimSpecialDayGiftCall() {
  // Hidden before the call so that it cannot be pressed again while the claim is under way; the
  // availability check at the end decides whether it comes back.
  if (eng::Node* button = specialDayGiftButtonParent.get()) button->SetActive(false);
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  eng::Ref<MarketManagerScript> self = this;
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kClaimSpecialDayPath,
                                              FormFields{}, kClaimOptions, kSpecialDayPolicy);
  // The market may be gone after the await, so from here on the code goes through `market` and not
  // through `this`.
  MarketManagerScript* market = self.get();
  hub = market ? market->mainscript.get() : nullptr;
  if (!hub) co_return;
  if (r.ok()) {
    const DateTime now = hub->GetServerCorrectedNow();
    std::vector<MarketItemViewObject> views;
    // The call policy has already applied the amounts; these views only display them. If the
    // answer does not read, the box still opens with its header and any reasons.
    if (auto answer = r.Read<ReturnedUpdatedCurrencyInfoArray>())
      for (const auto& c : answer->updated_currency_info)
        views.push_back(market->MakeItemViewFromCurrency(c, RawCash(c, now.Year())));
    market->ShowReceivedItemsBox(views, ReasonRows(r), kSpecialDayHeaderKind, kReceivedItemsSound);
    if (auto& app = hub->GetPlayerData().appUser) {
      // The server reports the two claims apart, and each flag stamps only its own time. The
      // stamps must be set before the check below, which reads them to close the claimed windows.
      if (Flag(r, wire::kSpecialDayClaimedKey)) app->pellowvarne_user.last_time_special_day_gift_claimed = now.ToIso8601();
      if (Flag(r, wire::kBirthdayClaimedKey)) app->pellowvarne_user.last_time_birthday_gift_claimed = now.ToIso8601();
    }
  }
  // Also runs after a failed call, which brings the button back while a window is still open.
  market->CheckSpecialDayGiftAvailability();
}

// ---- Social-visit gifts ----

void MarketManagerScript::ClaimSocialAccountVisitGift(int social_account_index) {
  StartRoutine(ClaimSocialAccountVisitGiftCall(social_account_index), "ClaimSocialAccountVisitGiftCall");
}

eng::Task<> MarketManagerScript::ClaimSocialAccountVisitGiftCall(int social_account_index) {
  // Finds the claim list afresh on each call and returns it only if the index is in range. It
  // hands out the whole vector because std::vector<bool> packs its bits and has no bool to point
  // at.
  auto entry = [this, social_account_index]() -> std::vector<bool>* {
    MainScript* hub = mainscript.get();
    auto* app = hub && hub->GetPlayerData().appUser ? &*hub->GetPlayerData().appUser : nullptr;
    std::vector<bool>* blob = app ? &app->pellowvarne_user.social_account_visit_gifts_blob : nullptr;
    return blob && social_account_index >= 0 && static_cast<size_t>(social_account_index) < blob->size() ? blob
                                                                                                         : nullptr;
  };
  if (!entry() || (*entry())[social_account_index]) co_return;
  co_await eng::DelayMs{1000};
  // The hub's record may have been replaced meanwhile.
  std::vector<bool>* blob = entry();
  MainScript* hub = mainscript.get();
  // The flag is tested again because a second tap may have started this routine during the
  // one-second wait. The first to resume sets the flag and credits the gems with no await in
  // between; the second finds it set and stops, so one visit is credited once.
  if (!blob || (*blob)[social_account_index] || !hub) co_return;
  (*blob)[social_account_index] = true;
  if (CurrencyFunctionsScript* currencies = Currencies(hub))
    currencies->AddCurrencyAmount(CurrencyFunctionsScript::kGem, eng::Decimal(int64_t{wire::kSocialVisitGems}), true);
  UserBaseFunctionsScript* account = hub->userBaseScript.get();
  if (!account) co_return;
  eng::Ref<MarketManagerScript> self = this;
  FormFields form{{wire::kFieldSocialAccountIndex, std::to_string(social_account_index)}};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kClaimSocialVisitPath,
                                              std::move(form), kClaimOptions, kSocialPolicy);
  (void)r;  // the policy applied the amounts or started the account repair
  // Runs whether the call succeeded or not, so the panel follows whatever the record now says.
  if (MarketManagerScript* market = self.get()) market->CheckSocialAccountVisitsPanel();
}

// Shows each account's gem text while its gift is unclaimed and rebuilds the header to match.
// Without an app user the gem texts stay as they are and the header has only the plain line.
void MarketManagerScript::CheckSocialAccountVisitsPanel() {
  MainScript* hub = mainscript.get();
  const auto* app = hub && hub->GetPlayerData().appUser ? &*hub->GetPlayerData().appUser : nullptr;
  bool unclaimed = false;
  if (app) {
    const std::vector<bool>& blob = app->pellowvarne_user.social_account_visit_gifts_blob;
    for (size_t i = 0; i < blob.size(); ++i) {
      // Counted before the bounds test, so an entry without a gem text of its own still brings up
      // the extra header line.
      unclaimed = unclaimed || !blob[i];
      if (i < socialAccountVisitGiftsGemTexts.size())
        if (eng::Node* text = socialAccountVisitGiftsGemTexts[i].get()) text->SetActive(!blob[i]);
    }
  }
  LocalizedTextParagraph* header = socialAccountVisitGiftBoxHeaderText.get();
  if (!header) return;
  // Emptied first because each call fills the lists again. Keys and English texts are matched by
  // position, so they must be pushed in pairs, and the refresh has to come after both are
  // complete.
  header->LocalizationKeys.clear();
  header->OriginalEnglishTexts.clear();
  if (unclaimed) {
    header->LocalizationKeys.push_back(kSocialExtraHeader.key);
    header->OriginalEnglishTexts.push_back(kSocialExtraHeader.english);
  }
  header->LocalizationKeys.push_back(kSocialHeader.key);
  header->OriginalEnglishTexts.push_back(kSocialHeader.english);
  header->RefreshLocalization();
}

}  // namespace sheep
