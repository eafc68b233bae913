#include "server/premium_gift_routes.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "protocol/premium.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::premium;

constexpr int64_t kHourMs = 3'600'000;
constexpr int64_t kDayMs = 24 * kHourMs;
constexpr int64_t kIntervalMs = wire::kGiftIntervalHours * kHourMs;

constexpr const char* kTier = "top_vip_tier";
constexpr const char* kStart = "top_vip_tier_info_start_time";
constexpr const char* kEnd = "top_vip_tier_info_end_time";
constexpr const char* kPrepaid = "top_vip_tier_info_prepaid";
constexpr const char* kEndedTier = "last_ended_subscription_vip_tier";
constexpr const char* kEndedStart = "last_ended_subscription_start_time";
constexpr const char* kEndedEnd = "last_ended_subscription_end_time";
constexpr const char* kClaimed = "last_time_premium_benefits_claimed";

std::string Text(const json& record, const char* key) {
  if (!record.is_object()) return {};
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<int64_t> TimeOf(const json& record, const char* key) {
  const std::optional<eng::DateTime> t = eng::DateTime::ParseIso8601(Text(record, key));
  if (!t) return std::nullopt;
  return t->ToUnixMs();
}

int64_t WholeDays(int64_t spanMs) { return std::max<int64_t>(0, spanMs / kDayMs); }

bool Premium(const json& account) { return account.is_object() && account.value(kTier, 0) > 0; }

Reply Claim(State& state, const PremiumGiftRouteOptions& options, const Request& request, const RoadCaller& caller) {
  const std::string appId = request.Field(protocol::kFieldAppId);
  const int64_t now = options.nowMs();
  const std::string claimedText = eng::DateTime::FromUnixMs(now).ToIso8601();
  int64_t days = 0;
  json updated = json::array();
  const bool kept = state.Update([&](Records& doc) {
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object()) return;
    EndLapsedPremium(account, now);
    days = PremiumGiftDaysDue(account, now);
    if (days <= 0) return;
    for (const wire::DailyGift& gift : wire::kDailyGifts)
      CreditCurrency(account, gift.currency, eng::Decimal(gift.amount * days), updated);
    account[kClaimed] = claimedText;
  });
  if (!kept) return NotKeptAnswer();
  if (days <= 0) return ErrorAnswer(409, wire::kCodeNothingDue, "no premium gifts are due");
  return JsonReply({{"updated_currency_info", std::move(updated)}, {wire::kClaimedTimePath, claimedText}});
}

}  // namespace

void EndLapsedPremium(json& account, int64_t nowMs) {
  if (!Premium(account)) return;
  const std::optional<int64_t> end = TimeOf(account, kEnd);
  if (!end || *end > nowMs) return;
  account[kEndedTier] = std::to_string(account.value(kTier, 0));
  account[kEndedStart] = Text(account, kStart);
  account[kEndedEnd] = Text(account, kEnd);
  account[kTier] = 0;
  account[kStart] = "";
  account[kEnd] = "";
  account[kPrepaid] = false;
}

int64_t PremiumGiftDaysDue(const json& account, int64_t nowMs) {
  const std::optional<int64_t> claimed = TimeOf(account, kClaimed);
  const std::optional<int64_t> endedEnd = TimeOf(account, kEndedEnd);
  // A span whose start is unknown counts one day.
  int64_t owedEnded = 0;
  if (endedEnd) {
    const int64_t base = TimeOf(account, kEndedStart).value_or(*endedEnd) - kIntervalMs;
    const int64_t from = claimed && *claimed > base ? *claimed : base;
    owedEnded = WholeDays(*endedEnd - (from - kHourMs));
  }
  if (Premium(account)) {
    if (claimed && *claimed >= nowMs - kIntervalMs) return 0;
    const int64_t extra = endedEnd && (!claimed || *claimed < *endedEnd) ? owedEnded : 0;
    const int64_t base = TimeOf(account, kStart).value_or(nowMs) - kIntervalMs;
    const int64_t from = claimed && *claimed > base ? *claimed : base;
    return extra + WholeDays(nowMs - (from - kHourMs));
  }
  if (!endedEnd || (claimed && *claimed >= *endedEnd - kIntervalMs)) return 0;
  return owedEnded;
}

void AddPremiumGiftFieldsToAppUser(const json& account, json& fields) {
  if (!account.is_object()) return;
  fields["pellowvarne_user"][kClaimed] = Text(account, kClaimed);
  fields[kEndedTier] = Text(account, kEndedTier);
  fields[kEndedStart] = Text(account, kEndedStart);
  fields[kEndedEnd] = Text(account, kEndedEnd);
}

bool SetEndedSubscription(State& state, const std::string& userId, const std::string& appId,
                          const std::string& startIso, const std::string& endIso) {
  return state.Update([&](Records& doc) {
    json& account = AppAccountRecordIn(doc, userId, appId);
    if (!account.is_object()) account = json::object();
    account[kEndedTier] = "1";
    account[kEndedStart] = startIso;
    account[kEndedEnd] = endIso;
  });
}

void RegisterPremiumGiftRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, PremiumGiftRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto shared = std::make_shared<const PremiumGiftRouteOptions>(std::move(options));
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kClaimGiftsPath, [&state, shared](const Request& r, const RoadCaller& c) {
    return Claim(state, *shared, r, c);
  });
}

}  // namespace sheep::server
