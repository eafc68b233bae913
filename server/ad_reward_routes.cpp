/*
 * Pays currency for watched ads and tracks how often each currency was claimed in its period.
 * Verify stores a signed callback as an unused record under its callback id; a later Claim goes
 * through TakeReward, which spends such a record, credits the app account and advances the claim
 * counter. Rules shows the same counters without advancing them. Counters live inside the app
 * account record, while callbacks have a section of their own, and the handlers share one constant
 * options object.
 */
#include "server/ad_reward_routes.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "engine/base/crypto.h"
#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "engine/base/json_fields.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::ads;

// Member of the app account record; it holds one claim object per currency name.
constexpr const char* kClaimsMember = "ad_reward_claims";
constexpr const char* kVerificationRoot = "app";
constexpr const char* kVerificationSection = "ad_verifications";
constexpr size_t kMaxCallbackIdLength = 128;
constexpr int64_t kMinuteMs = 60'000;

const Refusal kUnknownCurrency{400, wire::kCodeUnknownCurrency, "no ad reward for that currency"};
const Refusal kLimitReached{409, wire::kCodeLimitReached, "the ad rewards of this period are used up"};
const Refusal kNotVerified{403, wire::kCodeNotVerified, "no verified ad for this reward"};
const Refusal kNoReward{409, wire::kCodeNoReward, "this reward has no amount"};
const Refusal kOtherUser{403, wire::kCodeUserMismatch, "the claim was made by another user"};
const Refusal kBadSignature{403, wire::kCodeBadSignature, "the verification signature does not fit"};
const Refusal kReplayed{409, wire::kCodeReplayed, "this verification callback was already received"};
const Refusal kBadCustomData{400, wire::kCodeBadCustomData, "the custom data is not the app's"};

std::string Text(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
std::string Iso(int64_t ms) { return eng::DateTime::FromUnixMs(ms).ToIso8601(); }
// A text that cannot be parsed gives 0, which CurrentClaim takes as a time long past, so that
// period reads as ended.
int64_t MsOf(const std::string& iso) {
  auto t = eng::DateTime::ParseIso8601(iso);
  return t ? t->WithKind(eng::DateTime::Kind::Utc).ToUnixMs() : 0;
}

// The position in kCurrencyKeys is the number that claims and custom data carry for a currency.
// Verify refuses numbers outside the table, so -1 matches no record it stores.
int CurrencyIndex(const std::string& name) {
  for (int i = 0; i < static_cast<int>(std::size(wire::kCurrencyKeys)); ++i)
    if (name == wire::kCurrencyKeys[i]) return i;
  return -1;
}

const AdRewardRule* RuleOf(const std::vector<AdRewardRule>& rules, const std::string& name) {
  auto it = std::find_if(rules.begin(), rules.end(), [&](const AdRewardRule& r) { return r.currency_name == name; });
  return it == rules.end() ? nullptr : &*it;
}

// The claim state of one currency as of now: a period that has ended reads
// as a fresh one (no claims, no anchors).
json CurrentClaim(const json& account, const AdRewardRule& rule, int64_t now) {
  // Works on a copy: an ended period is reset only in the result, and the account changes when
  // TakeReward writes the claim back. An empty next anchor means no period is running. The end
  // itself counts as over, so a next anchor equal to `now` already starts afresh. The result has
  // an integer count in either case, which ClaimAnswer and TakeReward rely on.
  json claim = json::object();
  if (auto all = account.find(kClaimsMember); all != account.end() && all->is_object())
    if (auto it = all->find(rule.currency_name); it != all->end() && it->is_object()) claim = *it;
  const std::string next = Text(claim, wire::kNextAnchor);
  if (!claim.contains(wire::kClaimed) || !claim[wire::kClaimed].is_number_integer() ||
      (!next.empty() && MsOf(next) <= now))
    claim = {{wire::kClaimed, 0}, {wire::kLastAnchor, ""}, {wire::kNextAnchor, ""}};
  return claim;
}

// Needs a claim from CurrentClaim: indexing a const json with a key it lacks is undefined
// behaviour.
json ClaimAnswer(const AdRewardRule& rule, const json& claim, const std::string& userId) {
  return {{wire::kCurrencyName, rule.currency_name}, {wire::kTypeId, rule.type_id},
          {wire::kClaimed, claim[wire::kClaimed]},   {wire::kLastAnchor, Text(claim, wire::kLastAnchor)},
          {wire::kNextAnchor, Text(claim, wire::kNextAnchor)}, {wire::kClaimUserId, userId}};
}

json CurrencyInfo(const json& account) {
  json info = json::object();
  for (const char* key : wire::kCurrencyKeys) info[key] = CurrencyBalance(account, key).ToString();
  return info;
}

Reply Rules(State& state, const Request& request, const RoadCaller& caller, const AdRewardRouteOptions& o,
            int64_t now) {
  json rules = json::array(), claims = json::array(), currencies;
  // AppAccountRecordIn takes a mutable Records, so even this listing runs as a change. The arrays
  // are emptied first, so running the function again would not list a rule twice.
  bool kept = state.Update([&](Records& doc) {
    rules = json::array();
    claims = json::array();
    const json& found = AppAccountRecordIn(doc, caller.user_id, request.Field(protocol::kFieldAppId));
    // A caller without an app account gets an empty object here, and so zero claims and no
    // anchors.
    const json account = found.is_object() ? found : json::object();
    for (const AdRewardRule& rule : o.rules) {
      rules.push_back({{wire::kCurrencyName, rule.currency_name},
                       {wire::kTypeId, rule.type_id},
                       {wire::kFrequencyMinutes, rule.frequency_minutes},
                       {wire::kCollectableTimes, rule.collectable_times},
                       {wire::kCollectableAmounts, rule.collectable_amounts},
                       {wire::kFirstOneFree, rule.first_one_free}});
      claims.push_back(ClaimAnswer(rule, CurrentClaim(account, rule, now), caller.user_id));
    }
    currencies = CurrencyInfo(account);
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply({{wire::kRulesKey, rules}, {wire::kClaimsKey, claims}, {wire::kUserCurrencyKey, currencies}});
}

// Marks the caller's oldest unused verified callback for this currency as
// used; false when there is none.
bool SpendVerification(Records& doc, const std::string& userId, const std::string& appId, int index, int64_t now) {
  // Empty stands for "nothing found yet", which works because Verify refuses an empty callback id.
  std::string found;
  doc.Each(kVerificationRoot, kVerificationSection, [&](const std::string& key, const json& v) {
    // The first match in the order Each visits is taken. A record without a `used` member counts
    // as spent.
    if (!found.empty() || v.value("used", true)) return;
    if (Text(v, "user_id") == userId && Text(v, "app_id") == appId && v.value("currency_type", -1) == index)
      found = key;
  });
  if (found.empty()) return false;
  json& v = doc.At(kVerificationRoot, kVerificationSection, found);
  // The record is marked and not removed, because Verify recognises a repeated callback by finding
  // its id here. Deleting it would let the same callback count a second time.
  v["used"] = true;
  v["used_ms"] = now;
  return true;
}

// One reward of the period, or why not.
std::optional<Refusal> TakeReward(Records& doc, const RoadCaller& caller, const std::string& appId,
                                  const AdRewardRule& rule, int64_t now, json& claim, json& updated) {
  json& account = AppAccountRecordIn(doc, caller.user_id, appId);
  if (!account.is_object()) account = json::object();
  claim = CurrentClaim(account, rule, now);
  const int claimed = claim[wire::kClaimed].get<int>();
  // The limit and the amounts are checked before SpendVerification, so a claim refused for either
  // reason does not use up a verified ad.
  if (claimed >= rule.collectable_times) return kLimitReached;
  if (rule.collectable_amounts.empty()) return kNoReward;
  // The count returns to 0 with each new period, so the free claim comes once per period and not
  // once per account.
  const bool free = claimed == 0 && rule.first_one_free;
  if (!free && !SpendVerification(doc, caller.user_id, appId, CurrencyIndex(rule.currency_name), now))
    return kNotVerified;
  // The claim count picks the amount, and the last amount repeats once the list runs out. With the
  // default gem rule (5, 10; three times) the claims pay 5, 10 and 10, and the fourth is refused
  // by the limit above. The empty list was refused earlier, so size() - 1 cannot wrap.
  const size_t at = std::min(rule.collectable_amounts.size() - 1, static_cast<size_t>(claimed));
  CreditCurrency(account, rule.currency_name, eng::Decimal(int64_t{rule.collectable_amounts[at]}), updated);
  claim[wire::kClaimed] = claimed + 1;
  // Only the first claim of a period sets the anchors, so later claims do not push its end back.
  // With 240 minutes, a first claim at 12:00 ends the period at 16:00, even when the second comes
  // at 15:00.
  if (Text(claim, wire::kLastAnchor).empty()) {
    claim[wire::kLastAnchor] = Iso(now);
    claim[wire::kNextAnchor] = Iso(now + int64_t{rule.frequency_minutes} * kMinuteMs);
  }
  // Replaces the whole stored claim, so a reset done by CurrentClaim becomes permanent here
  // together with the credit.
  account[kClaimsMember][rule.currency_name] = claim;
  return std::nullopt;
}

Reply Claim(State& state, const Request& request, const RoadCaller& caller, const AdRewardRouteOptions& o,
            int64_t now) {
  // A stored claim is sent again under whoever is signed in then: it counts
  // only for the user who made it.
  if (request.Field(wire::kFieldClaimUserId) != caller.user_id) return ErrorAnswer(kOtherUser);
  const std::optional<int> index = WholeNumber(request.Field(wire::kFieldCurrencyType));
  // The range check guards the table lookup on the next line. A valid number whose currency has no
  // rule ends in the same refusal as an unknown number.
  const bool known = index && *index >= 0 && *index < static_cast<int>(std::size(wire::kCurrencyKeys));
  const AdRewardRule* rule = known ? RuleOf(o.rules, wire::kCurrencyKeys[*index]) : nullptr;
  if (!rule) return ErrorAnswer(kUnknownCurrency);
  const std::string appId = request.Field(protocol::kFieldAppId);
  // Carries the refusal out of the change, so the answer is built after the change is over.
  std::optional<Refusal> refusal;
  json claim, updated;
  bool kept = state.Update([&](Records& doc) {
    updated = json::array();
    refusal = TakeReward(doc, caller, appId, *rule, now, claim, updated);
  });
  // Checked before the refusal and the reward: if the state was not kept, the credit was not
  // either, and the client must not be told of it.
  if (!kept) return NotKeptAnswer();
  if (refusal) return ErrorAnswer(*refusal);
  // TakeReward left the advanced claim in `claim`, so the answer shows the count including this
  // reward.
  json answer = ClaimAnswer(*rule, claim, caller.user_id);
  answer["updated_currency_info"] = std::move(updated);
  return JsonReply(answer);
}

// The app id and currency index of an ad's custom data; none when it is not
// exactly the app's format.
std::optional<std::pair<std::string, int>> ReadCustomData(const std::string& data) {
  const std::string prefix = wire::kCustomDataPrefix, separator = wire::kCustomDataSeparator,
                    suffix = wire::kCustomDataSuffix;
  // The length check comes first so that prefix and suffix cannot overlap in a short text;
  // otherwise the length worked out for substr below could wrap below zero.
  if (data.size() < prefix.size() + separator.size() + suffix.size() || !data.starts_with(prefix) ||
      !data.ends_with(suffix))
    return std::nullopt;
  const std::string inner = data.substr(prefix.size(), data.size() - prefix.size() - suffix.size());
  // The last separator is the cut, so an app id may contain the separator itself. If the separator
  // were a comma, an inner text "x,y,0" would give app id "x,y" and index 0. A cut at 0 would mean
  // an empty app id and is refused.
  const size_t cut = inner.rfind(separator);
  if (cut == std::string::npos || cut == 0) return std::nullopt;
  const std::optional<int> index = WholeNumber(std::string_view(inner).substr(cut + separator.size()));
  if (!index || *index < 0 || *index >= static_cast<int>(std::size(wire::kCurrencyKeys))) return std::nullopt;
  return std::make_pair(inner.substr(0, cut), *index);
}

// The signature is checked before the custom data is read or the state is touched, so an unsigned
// call changes nothing and learns nothing about the format.
Reply Verify(State& state, const Request& request, const AdRewardRouteOptions& o, int64_t now) {
  const std::string userId = request.Field(wire::kFieldVerifyUserId);
  const std::string data = request.Field(wire::kFieldVerifyCustomData);
  const std::string callbackId = request.Field(wire::kFieldVerifyCallbackId);
  const std::optional<int64_t> timestamp = WholeNumber<int64_t>(request.Field(wire::kFieldVerifyTimestampMs));
  const std::string given = request.Field(wire::kFieldVerifySignature);
  // The callback id becomes a key in the state, hence the length limit. Missing or malformed
  // fields get the same answer as a wrong signature.
  if (userId.empty() || callbackId.empty() || callbackId.size() > kMaxCallbackIdLength || !timestamp)
    return ErrorAnswer(kBadSignature);
  const std::string expected = eng::crypto::HexEncode(eng::crypto::HmacSha256(
      o.verificationKey,
      wire::VerificationMessage(userId, data, callbackId, request.Field(wire::kFieldVerifyAdUnit), *timestamp)));
  // Lengths are compared first because CRYPTO_memcmp reads expected.size() bytes from both texts.
  // It takes the same time wherever they differ, so timing does not show how much of a guess was
  // right. The comparison is of hex text, so the letter case must be that of HexEncode.
  if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
    return ErrorAnswer(kBadSignature);
  const auto custom = ReadCustomData(data);
  if (!custom) return ErrorAnswer(kBadCustomData);
  bool replayed = false;
  bool kept = state.Update([&](Records& doc) {
    // Looking up the id and storing it belong to one change, so no other change can come between
    // the two. A spent callback is found as well and answered as replayed.
    if (doc.Find(kVerificationRoot, kVerificationSection, callbackId)) {
      replayed = true;
      return;
    }
    doc.At(kVerificationRoot, kVerificationSection, callbackId) = {{"user_id", userId},
                                                                   {"app_id", custom->first},
                                                                   {"currency_type", custom->second},
                                                                   {"used", false},
                                                                   {"verified_ms", now}};
  });
  if (!kept) return NotKeptAnswer();
  if (replayed) return ErrorAnswer(kReplayed);
  return JsonReply({{protocol::kSuccessPath, protocol::kSuccessMarker}});
}

}  // namespace

// The cash rule allows four claims in 180 minutes but lists two amounts, so they pay 150, 300, 300
// and 300, the first without an ad.
std::vector<AdRewardRule> DefaultAdRewardRules() {
  return {{"gem", 1, 240, 3, {5, 10}, true}, {"cash", 0, 180, 4, {150, 300}, true}};
}

std::optional<AdRewardRouteOptions> ReadAdRewardSettings(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  eng::json::Parsed<json> parsed = eng::json::ParseSorted(text);
  // A file that could not be opened leaves the stream failed without reaching its end, and then
  // counts as unreadable.
  if (!in.good() && !in.eof()) parsed.doc.reset();
  if (!parsed.doc || !parsed.doc->is_object()) {
    if (error) *error = "cannot read the ads settings in " + file.string();
    return std::nullopt;
  }
  AdRewardRouteOptions options;
  const std::string key = Text(*parsed.doc, wire::kSettingsVerificationKey);
  // An absent, empty or non-text key leaves the default key in place. The rules and the clock are
  // not read from the file.
  if (!key.empty()) options.verificationKey = key;
  return options;
}

// Needs a gate: the verification route calls it without a null check. The handlers hold the state
// by reference and share the options, which are made constant once the clock is filled in.
void RegisterAdRewardRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, AdRewardRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto shared = std::make_shared<const AdRewardRouteOptions>(std::move(options));
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kRulesPath, [&state, shared](const Request& r, const RoadCaller& c) {
    return Rules(state, r, c, *shared, shared->nowMs());
  });
  AddSignedInAppRoute(server, gate, wire::kClaimPath, [&state, shared](const Request& r, const RoadCaller& c) {
    return Claim(state, r, c, *shared, shared->nowMs());
  });
  // The ad network calls this one; it signs instead of signing in.
  server.AddAppRoute(wire::kVerificationPath,
                     gate->Guard(LocalServer::Kind::App,
                                 [&state, shared](const Request& r) { return Verify(state, r, *shared, shared->nowMs()); }),
                     RouteOptions{.postOnly = true});
}

}  // namespace sheep::server
