/*
 * Works out which gift windows an account has open, pays them on two signed-in routes and copies
 * the claim fields into the app-user record. A special-day claim loads the last claim times and
 * the birthday, turns them into reason codes through OpenGiftWindows, credits a currency per
 * reason and stamps the claim times. A social-visit claim sets one flag in a list of booleans
 * instead. Both check, credit and mark inside one State::Change, so payment and mark are stored
 * together or not at all, and captured variables carry the outcome out of the step.
 */
#include "server/special_gift_routes.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/base/decimal.h"
#include "protocol/common.h"
#include "protocol/gifts.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"

namespace sheep::server {

namespace {

using nlohmann::json;
using eng::DateTime;
namespace wire = protocol::gifts;

const Refusal kNoGift{409, wire::kCodeNoGift, "no gift is open now"};
const Refusal kBadIndex{400, wire::kCodeInvalidSocialIndex, "no such social account"};
const Refusal kClaimed{409, wire::kCodeSocialClaimed, "that gift was claimed"};

std::string Text(const json& record, const char* key) {
  const auto it = record.is_object() ? record.find(key) : record.end();
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing, non-text or unparsable date becomes Min, which the window checks read as never
// claimed.
DateTime Date(const json& record, const char* key) {
  const std::string text = Text(record, key);
  return text.empty() ? DateTime::Min() : DateTime::ParseIso8601(text).value_or(DateTime::Min());
}

// The double factor keeps the product out of int arithmetic, which a large hour count would
// overflow. A negative count goes back in time.
DateTime Hours(const DateTime& from, int hours) { return from.AddSeconds(hours * 3600.0); }

// Both ends are excluded, so the exact start and end instants count as outside.
bool Inside(const DateTime& now, const DateTime& from, const DateTime& to) { return from < now && now < to; }

bool YearFits(int year) { return year >= 1 && year <= 9999; }

// A claim before the window's start (or none) leaves it open.
bool ClaimableWindow(const DateTime& now, const DateTime& from, const DateTime& to, const DateTime& last) {
  // The last claim is measured against this window's own start: a late-October claim leaves the
  // next New Year window open, while a claim made inside a window shuts it until the next year's.
  return Inside(now, from, to) && (last == DateTime::Min() || last < from);
}

bool NewYearOpen(const SpecialGiftClaims& c, const DateTime& now) {
  // The shifts place both sides of the turn of the year in one window. On 31 December 2024 and on
  // 2 January 2025 they give 2024 and 2025, so the window runs from 31 December 2024 to 3 January
  // 2025. In June 2025 both give 2025, the start falls after the end and nothing is inside.
  const int startYear = now.AddDays(-10).Year(), endYear = now.AddDays(20).Year();
  if (!YearFits(startYear) || !YearFits(endYear)) return false;
  return ClaimableWindow(now, DateTime(startYear, 12, 31, wire::kNewYearStartHour),
                         DateTime(endYear, 1, 3, wire::kNewYearEndHour), c.lastSpecialDay);
}

bool LateOctoberOpen(const SpecialGiftClaims& c, const DateTime& now) {
  return ClaimableWindow(now, DateTime(now.Year(), 10, 25, wire::kLateOctoberStartHour),
                         DateTime(now.Year(), 10, 27, wire::kLateOctoberEndHour), c.lastSpecialDay);
}

// (month, day) of "yyyy-MM-dd"; none for anything else.
std::optional<std::pair<int, int>> MonthDay(const std::string& birthday) {
  const std::optional<DateTime> d = DateTime::ParseIso8601(birthday);
  if (!d) return std::nullopt;
  return std::pair{d->Month(), d->Day()};
}

bool BirthdayOpen(const SpecialGiftClaims& c, const DateTime& now) {
  const auto md = MonthDay(c.birthday);
  if (!md) return false;
  // The wait runs from the last claim, not from the birthday, so a changed birthday text does not
  // bring the next gift sooner.
  if (c.lastBirthday != DateTime::Min() && !(c.lastBirthday < now.AddDays(-wire::kBirthdayRepeatDays))) return false;
  // The window reaches to both sides of the day and may cross a year's end. For a 1 January
  // birthday seen on 31 December 2024 it is the pass for 2025 that can match.
  for (int year = now.Year() - 1; year <= now.Year() + 1; ++year) {
    if (!YearFits(year)) continue;
    // 29 February falls on 28 February in the other years.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // 2100 divides by 100 but not by 400, so it gives 28 here; 2000 gives 29.
    const int day = md->first == 2 && md->second == 29 && !leap ? 28 : md->second;
    const DateTime b(year, md->first, day);
    if (Inside(now, Hours(b, -wire::kBirthdayBeforeHours), b.AddDays(wire::kBirthdayAfterDays))) return true;
  }
  return false;
}

// What a window pays.
void PayWindow(const std::string& reason, const DateTime& now, json& account, json& updated) {
  if (reason == wire::kReasonWelcome) CreditCurrency(account, "gem", eng::Decimal(int64_t{wire::kWelcomeGems}), updated);
  if (reason == wire::kReasonBirthday)
    CreditCurrency(account, "gem", eng::Decimal(int64_t{wire::kBirthdayGems}), updated);
  if (reason == wire::kReasonLateOctober)
    CreditCurrency(account, "cash", eng::Decimal(int64_t{wire::kLateOctoberCash}), updated);
  // The same 20 days ahead as in NewYearOpen, so the amount does not depend on the side of
  // midnight: 31 December 2024 and 2 January 2025 both pay 2025.
  if (reason == wire::kReasonNewYear) {
    // The year that starts in this window.
    CreditCurrency(account, "cash", eng::Decimal(int64_t{now.AddDays(20).Year()}), updated);
  }
}

Reply ClaimSpecialDay(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  const DateTime now = DateTime::FromUnixMs(nowMs);
  const std::string appId = request.Field(protocol::kFieldAppId);
  json answer;
  // Change also returns true when its step declines, so the step reports through this flag whether
  // it found a window.
  bool open = false;
  bool kept = state.Change([&](Records& doc) {
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object()) account = json::object();
    // Read inside the change, under the writer's lock, so a second claim at the same moment sees
    // the times the first one wrote. The birthday comes from the website user's record, not from
    // the account.
    const SpecialGiftClaims claims{Date(account, "time_started"), Date(account, wire::kLastSpecialDayKey),
                                   Date(account, wire::kLastBirthdayKey),
                                   Text(WebsiteUserRecord(doc, caller.user_id), "birthday")};
    const std::vector<std::string> reasons = OpenGiftWindows(claims, now);
    open = !reasons.empty();
    if (!open) return false;
    json updated = json::array();
    bool special = false, birthday = false;
    for (const std::string& reason : reasons) {
      PayWindow(reason, now, account, updated);
      (reason == wire::kReasonBirthday ? birthday : special) = true;
    }
    // Welcome, New Year and late October share this one time; the birthday has its own. Windows
    // open together are paid in one claim, since the stamp would shut the others for the next.
    if (special) account[wire::kLastSpecialDayKey] = now.ToIso8601();
    if (birthday) account[wire::kLastBirthdayKey] = now.ToIso8601();
    answer = {{"updated_currency_info", std::move(updated)},
              {wire::kReasonsKey, reasons},
              {wire::kSpecialDayClaimedKey, special ? "true" : "false"},
              {wire::kBirthdayClaimedKey, birthday ? "true" : "false"}};
    return true;
  });
  if (!open) return ErrorAnswer(kNoGift);
  if (!kept) return NotKeptAnswer();
  return JsonReply(answer);
}

Reply ClaimSocialVisit(State& state, const Request& request, const RoadCaller& caller) {
  const std::optional<int> index = WholeNumber(request.Field(wire::kFieldSocialAccountIndex));
  // Checked before the change, because the index goes straight into the stored list below.
  if (!index || *index < 0 || *index >= wire::kSocialAccountCount) return ErrorAnswer(kBadIndex);
  const std::string appId = request.Field(protocol::kFieldAppId);
  bool claimedBefore = false;
  json updated = json::array();
  bool kept = state.Change([&](Records& doc) {
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object()) account = json::object();
    json& blob = account[wire::kSocialBlobKey];
    // A missing or malformed list starts afresh and a short one is padded with false, which makes
    // the checked index valid. A longer list keeps its extra entries.
    if (!blob.is_array()) blob = json::array();
    while (blob.size() < static_cast<size_t>(wire::kSocialAccountCount)) blob.push_back(false);
    claimedBefore = blob[*index].is_boolean() && blob[*index].get<bool>();
    // Declining drops the padding too, so a refused claim writes nothing.
    if (claimedBefore) return false;
    blob[*index] = true;
    CreditCurrency(account, "gem", eng::Decimal(int64_t{wire::kSocialVisitGems}), updated);
    return true;
  });
  if (claimedBefore) return ErrorAnswer(kClaimed);
  if (!kept) return NotKeptAnswer();
  return JsonReply({{"updated_currency_info", std::move(updated)}});
}

}  // namespace

std::vector<std::string> OpenGiftWindows(const SpecialGiftClaims& c, const DateTime& now) {
  std::vector<std::string> open;
  // A claim of another special day also ends the welcome gift for good, since it sets the same
  // time. The order of these checks is the order of payment and of the reasons in the answer.
  if (c.lastSpecialDay == DateTime::Min() && now < Hours(c.started, wire::kWelcomeHours))
    open.push_back(wire::kReasonWelcome);
  if (NewYearOpen(c, now)) open.push_back(wire::kReasonNewYear);
  if (LateOctoberOpen(c, now)) open.push_back(wire::kReasonLateOctober);
  if (BirthdayOpen(c, now)) open.push_back(wire::kReasonBirthday);
  return open;
}

void AddGiftFieldsToAppUser(const json& account, json& appUser) {
  json& user = appUser["pellowvarne_user"];
  // The stored text goes out as it is, without parsing; it is empty when no claim was made.
  user[wire::kLastSpecialDayKey] = Text(account, wire::kLastSpecialDayKey);
  user[wire::kLastBirthdayKey] = Text(account, wire::kLastBirthdayKey);
  json blob = json::array();
  // On a const JSON object, operator[] with a missing key is undefined, hence the contains test
  // first. The list sent has kSocialAccountCount booleans whatever is stored, and the account
  // stays unchanged.
  const json* stored = account.is_object() && account.contains(wire::kSocialBlobKey) ? &account[wire::kSocialBlobKey]
                                                                                     : nullptr;
  for (int i = 0; i < wire::kSocialAccountCount; ++i)
    blob.push_back(stored && stored->is_array() && static_cast<size_t>(i) < stored->size() &&
                   (*stored)[i].is_boolean() && (*stored)[i].get<bool>());
  user[wire::kSocialBlobKey] = std::move(blob);
}

void RegisterSpecialGiftRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, SpecialGiftRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto now = options.nowMs;
  // The handlers hold this reference, so the state must outlive the routes. The clock is copied
  // and read anew per request.
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kClaimSpecialDayPath, [&state, now](const Request& r, const RoadCaller& c) {
    return ClaimSpecialDay(state, r, c, now());
  });
  AddSignedInAppRoute(server, gate, wire::kClaimSocialVisitPath,
                      [&state](const Request& r, const RoadCaller& c) { return ClaimSocialVisit(state, r, c); });
}

}  // namespace sheep::server
