#include "server/promo_code_routes.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "engine/base/decimal.h"
#include "protocol/common.h"
#include "protocol/promo_codes.h"
#include "protocol/purchases.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::promo_codes;

constexpr const char* kRoot = "promo_codes";
constexpr const char* kCodes = "codes";
constexpr const char* kRedeemed = "redeemed";
const char* const kCurrencyKeys[] = {"cash", "gem", "simple_screw", "light_bulb", "wooden_plank"};

const Refusal kInvalid{400, wire::kCodeInvalid, "no code"};
const Refusal kUnknown{404, wire::kCodeUnknown, "no such code"};
const Refusal kRedeemedBefore{409, wire::kCodeAlreadyRedeemed, "the code was redeemed"};
const Refusal kExpired{410, wire::kCodeExpired, "the code has expired"};
const Refusal kNotYet{403, wire::kCodeNotYetValid, "the code is not valid yet"};
const Refusal kUsedUp{410, wire::kCodeUsedUp, "the code is used up"};
const Refusal kOtherApp{403, wire::kCodeOtherApp, "the code is for another app"};
const Refusal kTooMany{429, wire::kCodeTooManyAttempts, "too many codes tried"};
const Refusal kNoAccount{403, wire::kCodeNoAppAccount, "no app account to credit"};

bool IsCurrency(const std::string& name) {
  for (const char* key : kCurrencyKeys)
    if (name == key) return true;
  return false;
}

// The gems of a gem pack; none for any other product.
std::optional<int> PackGems(const std::string& productId) {
  for (const auto& p : protocol::purchases::kProducts)
    if (productId == p.product_id && std::string(p.currency_name) == "gem") return p.amount;
  return std::nullopt;
}

// What one item credits: (currency, amount), or none when it grants nothing.
std::optional<std::pair<std::string, eng::Decimal>> Grant(const json& item) {
  const std::string productId = item.value("product_id", ""), name = item.value("name", "");
  if (!productId.empty()) {
    const std::optional<int> gems = PackGems(productId);
    if (!gems) return std::nullopt;
    return std::pair{std::string("gem"), eng::Decimal(int64_t{*gems})};
  }
  const std::optional<eng::Decimal> amount = eng::Decimal::Parse(item.value("count", ""));
  if (!IsCurrency(name) || !amount || amount->Sign() <= 0) return std::nullopt;
  return std::pair{name, *amount};
}

// At most kAttemptsPerWindow tries a user within the window, whatever came of them.
class AttemptLimiter {
 public:
  bool Allow(const std::string& userId, int64_t nowMs) {
    std::lock_guard lock(m_);
    std::deque<int64_t>& tries = tries_[userId];
    while (!tries.empty() && tries.front() <= nowMs - wire::kAttemptWindowSeconds * 1000LL) tries.pop_front();
    if (tries.size() >= static_cast<size_t>(wire::kAttemptsPerWindow)) return false;
    tries.push_back(nowMs);
    return true;
  }

 private:
  std::mutex m_;
  std::map<std::string, std::deque<int64_t>> tries_;
};

std::optional<Refusal> CheckCode(const json& promo, const std::string& appId, int64_t now) {
  const std::string forApp = promo.value("app_id", "");
  if (!forApp.empty() && forApp != appId) return kOtherApp;
  const int64_t starts = promo.value("starts_ms", int64_t{0}), ends = promo.value("ends_ms", int64_t{0});
  if (starts > 0 && now < starts) return kNotYet;
  if (ends > 0 && now >= ends) return kExpired;
  const int max = promo.value("max_redemptions", 0);
  if (max > 0 && promo.value("redemptions", 0) >= max) return kUsedUp;
  return std::nullopt;
}

Reply Redeem(State& state, AttemptLimiter& limiter, const Request& request, const RoadCaller& caller, int64_t now) {
  const std::string code = request.Field(wire::kFieldPromoCode);
  if (code.empty() || code.size() > wire::kMaxCodeLength) return ErrorAnswer(kInvalid);
  if (!limiter.Allow(caller.user_id, now)) return ErrorAnswer(kTooMany);
  const std::string appId = request.Field(protocol::kFieldAppId);
  const std::string redemptionKey = code + "\n" + caller.user_id;
  std::optional<Refusal> refusal;
  json items = json::array();
  bool kept = state.Change([&](Records& doc) {
    const json* found = doc.Find(kRoot, kCodes, code);
    if (!found || !found->is_object()) refusal = kUnknown;
    else if (doc.Find(kRoot, kRedeemed, redemptionKey)) refusal = kRedeemedBefore;
    else refusal = CheckCode(*found, appId, now);
    if (refusal) return false;
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object() || account.empty()) {
      refusal = kNoAccount;
      return false;
    }
    json& promo = doc.At(kRoot, kCodes, code);
    items = promo.value("items", json::array());
    json updated = json::array();
    for (const json& item : items)
      if (const auto grant = Grant(item)) CreditCurrency(account, grant->first, grant->second, updated);
    promo["redemptions"] = promo.value("redemptions", 0) + 1;
    doc.At(kRoot, kRedeemed, redemptionKey) = {{"at_ms", now}};
    return true;
  });
  if (refusal) return ErrorAnswer(*refusal);
  if (!kept) return NotKeptAnswer();
  return JsonReply({{wire::kGiftInfoKey, {{"items_array", std::move(items)}}}});
}

}  // namespace

void RegisterPromoCodeRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, PromoCodeRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto now = options.nowMs;
  auto limiter = std::make_shared<AttemptLimiter>();
  State& state = server.state();
  server.AddWebsiteRoute(wire::kRedeemPath,
                         SignedInHandler(state, gate, LocalServer::Kind::Website,
                                         [&state, limiter, now](const Request& r, const RoadCaller& c) {
                                           return Redeem(state, *limiter, r, c, now());
                                         }),
                         RouteOptions{.postOnly = true});
}

bool SetPromoCode(State& state, const std::string& code, const PromoCode& promo) {
  if (code.empty() || code.size() > wire::kMaxCodeLength) return false;
  json items = json::array();
  for (const PromoCodeItem& item : promo.items) {
    json row = {{"name", item.name}, {"count", item.count}, {"give_by_function", item.give_by_function},
                {"product_id", item.product_id}};
    if (!Grant(row)) return false;
    items.push_back(std::move(row));
  }
  return state.Update([&](Records& doc) {
    json& row = doc.At(kRoot, kCodes, code);
    const int redemptions = row.is_object() ? row.value("redemptions", 0) : 0;
    row = {{"items", std::move(items)}, {"app_id", promo.app_id}, {"starts_ms", promo.startsMs},
           {"ends_ms", promo.endsMs}, {"max_redemptions", promo.maxRedemptions}, {"redemptions", redemptions}};
  });
}

}  // namespace sheep::server
