#include "server/purchase_routes.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <openssl/crypto.h>

#include "engine/base/crypto.h"
#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "engine/base/json_fields.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"
#include "server/premium_gift_routes.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::purchases;

constexpr const char* kRoot = "purchases";
constexpr const char* kTransactions = "transactions";
constexpr const char* kGuestLinks = "guest_links";
constexpr size_t kMaxBulkIds = 500;
constexpr int64_t kDayMs = 86'400'000;

std::string Iso(int64_t ms) { return eng::DateTime::FromUnixMs(ms).ToIso8601(); }

std::string Text(const json& record, const char* key) {
  if (!record.is_object()) return {};
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const wire::ProductGrant* GrantOf(const std::string& productId) {
  for (const wire::ProductGrant& p : wire::kProducts)
    if (productId == p.product_id) return &p;
  return nullptr;
}

// What a claim decided, answered once the change is over.
struct ClaimDecision {
  std::optional<Refusal> refusal;
  bool repeat = false;  // already delivered to this caller
  json rows = json::array();
  json updated = json::array();
};

Reply ClaimAnswer(const ClaimDecision& d) {
  if (d.refusal) return ErrorAnswer(*d.refusal);
  json body = {{wire::kRowsKey, d.rows}, {wire::kNoticePath, false}};
  if (!d.repeat) {
    body["updated_currency_info"] = d.updated;
    return JsonReply(body);
  }
  // Success-equivalent: the error as every refusal carries it, and the rows.
  body[protocol::kErrorsKey] = {{protocol::kErrorCodeKey, wire::kCodeAlreadyDelivered},
                                {protocol::kErrorMessageKey, "this purchase was delivered before"}};
  return JsonReply(body, 409);
}

void GrantPremium(json& account, int64_t now) {
  EndLapsedPremium(account, now);  // the gifts it still owes stay countable
  const std::optional<eng::DateTime> end = eng::DateTime::ParseIso8601(Text(account, "top_vip_tier_info_end_time"));
  const int64_t from = end && end->ToUnixMs() > now ? end->ToUnixMs() : now;
  if (account.value("top_vip_tier", 0) <= 0 || !end || end->ToUnixMs() <= now)
    account["top_vip_tier_info_start_time"] = Iso(now);
  account["top_vip_tier"] = 1;
  account["top_vip_tier_info_prepaid"] = true;
  account["top_vip_tier_info_end_time"] = Iso(from + wire::kPremiumDays * kDayMs);
}

// The grant of a product to the caller's account, and the answer's rows.
json Deliver(json& account, const wire::ProductGrant& grant, int64_t now, json& updated) {
  const bool premium = std::string(grant.currency_name) == wire::kPremiumMarker;
  if (premium)
    GrantPremium(account, now);
  else
    CreditCurrency(account, grant.currency_name, eng::Decimal(grant.amount), updated);
  return json::array({{{"name", grant.currency_name},
                       {"count", premium ? "1" : std::to_string(grant.amount)},
                       {"reason", ""},
                       {"product_id", grant.product_id}}});
}

// A transaction bound to someone else: moved when it is an older guest
// account of this caller and the caller asked for it.
void DecideForeign(Records& doc, json& record, const RoadCaller& caller, bool includeOlderGuests,
                   ClaimDecision& d) {
  const std::string owner = Text(record, "user_id");
  const bool ownerGuest = record.value("guest", false);
  const json* link = doc.Find(kRoot, kGuestLinks, owner);
  const bool linked = link && Text(*link, "user_id") == caller.user_id;
  if (ownerGuest && !includeOlderGuests) {
    d.refusal = Refusal{409, wire::kCodeOlderGuestAccount, "this purchase belongs to an older guest account"};
  } else if (!ownerGuest || !linked) {
    d.refusal = Refusal{409, wire::kCodeUsedInAnotherAccount, "this purchase belongs to another account"};
  } else {
    // Delivered once already, to the guest: the binding moves, nothing is credited again.
    record["user_id"] = caller.user_id;
    record["guest"] = caller.guest;
    record["moved_from"] = owner;
    d.rows = record.value("items", json::array());
  }
}

struct ClaimInput {
  StoreReceipt receipt;
  const wire::ProductGrant* grant = nullptr;
  bool includeOlderGuests = false;
  std::string appId;
};

ClaimDecision Decide(Records& doc, const ClaimInput& in, const RoadCaller& caller, int64_t now) {
  ClaimDecision d;
  json& account = AppAccountRecordIn(doc, caller.user_id, in.appId);
  if (!account.is_object()) account = json::object();
  if (account.value("purchases_not_allowed", false)) {
    d.refusal = Refusal{403, wire::kCodeNotAllowed, "purchases are not allowed for this account"};
    return d;
  }
  json& record = doc.At(kRoot, kTransactions, in.receipt.transaction_id);
  if (record.is_object()) {
    if (Text(record, "user_id") == caller.user_id) {
      d.repeat = true;
      d.rows = record.value("items", json::array());
    } else {
      DecideForeign(doc, record, caller, in.includeOlderGuests, d);
    }
    return d;
  }
  d.rows = Deliver(account, *in.grant, now, d.updated);
  record = {{"user_id", caller.user_id},
            {"guest", caller.guest},
            {"product_id", in.grant->product_id},
            {"purchase_time", Iso(in.receipt.purchase_time_ms)},
            {"claimed_time", Iso(now)},
            {"database_id", std::to_string(doc.Count(kRoot, kTransactions))},
            {"items", d.rows}};
  return d;
}

Reply Claim(State& state, const PurchaseRouteOptions& options, const Request& request, const RoadCaller& caller) {
  ClaimInput in;
  std::optional<StoreReceipt> receipt = VerifyStoreReceipt(options.storeKey, request.Field(wire::kFieldPurchaseToken));
  if (!receipt) return ErrorAnswer(400, wire::kCodeInvalidReceipt, "the store receipt does not verify");
  in.receipt = std::move(*receipt);
  const std::string formProduct = request.Field(wire::kFieldProductId);
  in.grant = GrantOf(in.receipt.product_id);
  if (request.Field(wire::kFieldClaimKind) != wire::kClaimKindStore ||
      request.Field(wire::kFieldTransactionId) != in.receipt.transaction_id ||
      (!formProduct.empty() && formProduct != in.receipt.product_id) || !in.grant)
    return ErrorAnswer(400, wire::kCodeInvalidClaim, "the claim does not fit its receipt");
  in.includeOlderGuests = request.Field(wire::kFieldIncludeOlderGuestAccounts) == wire::kTrueLiteral;
  in.appId = request.Field(protocol::kFieldAppId);
  const int64_t now = options.nowMs();
  ClaimDecision decision;
  const bool kept = state.Update([&](Records& doc) { decision = Decide(doc, in, caller, now); });
  if (!kept) return NotKeptAnswer();
  return ClaimAnswer(decision);
}

Reply BulkCheck(const State& state, const Request& request, const RoadCaller& caller) {
  eng::json::Parsed<nlohmann::json> parsed = eng::json::ParseSorted(request.Field(wire::kFieldTransactionIds));
  if (!parsed.doc || !parsed.doc->is_array() || parsed.doc->size() > kMaxBulkIds)
    return ErrorAnswer(400, wire::kCodeInvalidClaim, "transaction ids are not a list");
  std::vector<std::string> ids;
  for (const json& id : *parsed.doc) {
    if (!id.is_string()) return ErrorAnswer(400, wire::kCodeInvalidClaim, "a transaction id is not text");
    ids.push_back(id.get<std::string>());
  }
  json owned = json::array();
  state.Read([&](const Records& doc) {
    for (const std::string& id : ids) {
      const json* record = id.empty() ? nullptr : doc.Find(kRoot, kTransactions, id);
      if (!record || Text(*record, "user_id") != caller.user_id) continue;
      owned.push_back({{"transaction_id", id},
                       {"product_id", Text(*record, "product_id")},
                       {"purchase_time", Text(*record, "purchase_time")},
                       {"purchase_database_id", Text(*record, "database_id")},
                       {"type", 0},
                       {"purchase_state", wire::kPurchaseStatePurchased},
                       {"items_state", wire::kItemsDelivered}});
    }
  });
  return JsonReply({{"owned_transactions", std::move(owned)}});
}

}  // namespace

std::optional<StoreReceipt> VerifyStoreReceipt(const std::string& storeKey, const std::string& receipt) {
  const size_t dot = receipt.rfind(wire::kReceiptSeparator);
  if (storeKey.empty() || dot == std::string::npos || dot == 0) return std::nullopt;
  const std::string body = receipt.substr(0, dot);
  const std::string expected = eng::crypto::HexEncode(eng::crypto::HmacSha256(storeKey, body));
  const std::string given = receipt.substr(dot + 1);
  if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
    return std::nullopt;
  std::string payload;
  try {
    payload = eng::crypto::Base64Decode(body);
  } catch (const eng::crypto::CryptoError&) {
    return std::nullopt;
  }
  eng::json::Parsed<nlohmann::json> parsed = eng::json::ParseSorted(payload);
  if (!parsed.doc || !parsed.doc->is_object()) return std::nullopt;
  const json& doc = *parsed.doc;
  StoreReceipt r;
  r.transaction_id = Text(doc, wire::kReceiptTransactionId);
  r.product_id = Text(doc, wire::kReceiptProductId);
  auto time = doc.find(wire::kReceiptPurchaseTimeMs);
  if (r.transaction_id.empty() || r.product_id.empty() || time == doc.end() || !time->is_number_integer())
    return std::nullopt;
  r.purchase_time_ms = time->get<int64_t>();
  return r;
}

std::optional<PurchaseRouteOptions> ReadPurchaseSettings(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  eng::json::Parsed<nlohmann::json> parsed = eng::json::ParseSorted(text);
  if (!in.good() && !in.eof()) parsed.doc.reset();
  if (!parsed.doc || !parsed.doc->is_object()) {
    if (error) *error = "cannot read the store settings in " + file.string();
    return std::nullopt;
  }
  PurchaseRouteOptions options;
  const std::string key = Text(*parsed.doc, wire::kSettingsStoreKey);
  if (!key.empty()) options.storeKey = key;
  return options;
}

void AddPurchaseFieldsToAppUser(const json& account, json& fields) {
  if (!account.is_object()) return;
  fields["top_vip_tier"] = account.value("top_vip_tier", 0);
  fields["top_vip_tier_info_start_time"] = Text(account, "top_vip_tier_info_start_time");
  fields["top_vip_tier_info_end_time"] = Text(account, "top_vip_tier_info_end_time");
  fields["top_vip_tier_info_prepaid"] = account.value("top_vip_tier_info_prepaid", false);
  fields["allow_in_app_purchases_for_user"] = !account.value("purchases_not_allowed", false);
}

bool LinkGuestToAccount(State& state, const std::string& guestUserId, const std::string& userId) {
  return state.Update([&](Records& doc) { doc.At(kRoot, kGuestLinks, guestUserId) = {{"user_id", userId}}; });
}

bool SetPurchasesAllowed(State& state, const std::string& userId, const std::string& appId, bool allowed) {
  return state.Update([&](Records& doc) {
    json& account = AppAccountRecordIn(doc, userId, appId);
    if (!account.is_object()) account = json::object();
    account["purchases_not_allowed"] = !allowed;
  });
}

void RegisterPurchaseRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, PurchaseRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto shared = std::make_shared<const PurchaseRouteOptions>(std::move(options));
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kClaimPath, [&state, shared](const Request& r, const RoadCaller& c) {
    return Claim(state, *shared, r, c);
  });
  AddSignedInAppRoute(server, gate, wire::kBulkCheckPath,
                      [&state](const Request& r, const RoadCaller& c) { return BulkCheck(state, r, c); });
}

}  // namespace sheep::server
