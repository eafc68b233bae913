/*
 * Keeps a signed-in website caller's push tokens and country. A push token is stored as a digest
 * in a short list per user, and a region code is looked up in a fixed table whose id goes into the
 * user's website record. Both handlers check the fields first, then change the state in one update
 * and answer success only if it was kept. The two lookups at the end read the same token list
 * back.
 */
#include "server/account_info_routes.h"

#include <cctype>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "protocol/account_info.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/tokens.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace info = protocol::account_info;

constexpr const char* kSectionKey = "account_info";
constexpr const char* kPushTokensName = "push_tokens";
// A push token names one app install; a user keeps the newest few, so that a
// client sending new tokens again and again cannot grow the state without end.
constexpr size_t kMaxPushTokensPerUser = 10;
// In bytes: a token of 4096 is taken, one of 4097 refused.
constexpr size_t kMaxPushTokenLength = 4096;

// ISO 3166 numeric codes serve as country ids.
struct Country {
  const char* code;
  int id;
};
// Codes must be in upper case, because CountryOf raises its input before comparing. The order does
// not matter to the lookup.
constexpr Country kCountries[] = {
    {"AR", 32},  {"AT", 40},  {"AU", 36},  {"BE", 56},  {"BR", 76},  {"CA", 124}, {"CH", 756}, {"CN", 156},
    {"CZ", 203}, {"DE", 276}, {"DK", 208}, {"ES", 724}, {"FI", 246}, {"FR", 250}, {"GB", 826}, {"GR", 300},
    {"HU", 348}, {"IE", 372}, {"IN", 356}, {"IT", 380}, {"JP", 392}, {"KR", 410}, {"MX", 484}, {"NL", 528},
    {"NO", 578}, {"NZ", 554}, {"PL", 616}, {"PT", 620}, {"RO", 642}, {"SE", 752}, {"TR", 792}, {"UA", 804},
    {"US", 840}, {"ZA", 710},
};

// For example "de" becomes "DE" and gives id 276, while "deu" fails on its length and "XX" is not
// in the table.
std::optional<Country> CountryOf(std::string_view region) {
  if (region.size() != 2) return std::nullopt;
  std::string code;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  for (char c : region) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Country& country : kCountries)
    if (code == country.code) return country;
  return std::nullopt;
}

// Both refusals come before the update, so a bad request leaves the list as it was.
Reply KeepPushToken(State& state, const Request& request, const RoadCaller& caller) {
  const std::string token = request.Field(info::kFieldPushToken);
  if (token.empty() || token.size() > kMaxPushTokenLength)
    return ErrorAnswer(400, info::kCodeMissingPushToken, "a push token is needed");
  if (request.Field(info::kFieldTokenType) != info::kPushTokenTypeValue)
    return ErrorAnswer(400, info::kCodeUnknownTokenType, "push tokens of this kind are not served");
  const std::string digest = Digest(token);
  const std::string appId = request.Field(protocol::kFieldAppId);
  bool kept = state.Update([&](Records& doc) {
    json& tokens = doc.At(kSectionKey, kPushTokensName, caller.user_id);
    if (!tokens.is_array()) tokens = json::array();
    // Newest last; the same token again moves to the end.
    json next = json::array();
    // Copies all but the entry with this digest: with A, B, C kept, B sent again gives A, C, B.
    // Entries that are not objects are dropped, since value() would throw on them.
    for (const json& entry : tokens)
      if (entry.is_object() && entry.value("digest", "") != digest) next.push_back(entry);
    // The app id takes no part in the comparison, so the same token sent for another app replaces
    // the old entry. An eleventh token pushes out the first, which is the oldest.
    next.push_back({{"digest", digest}, {"app_id", appId}});
    while (next.size() > kMaxPushTokensPerUser) next.erase(next.begin());
    tokens = std::move(next);
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply({{protocol::kSuccessPath, protocol::kSuccessMarker}});
}

// An unknown region is refused before anything is written, so a country id stored earlier stays.
Reply AnswerCountry(State& state, const Request& request, const RoadCaller& caller) {
  std::optional<Country> country = CountryOf(request.Field(info::kFieldRegion));
  if (!country) return ErrorAnswer(404, info::kCodeUnknownCountry, "no country is known for this caller");
  bool kept = state.Update([&](Records& doc) { WebsiteUserRecord(doc, caller.user_id)["country_id"] = country->id; });
  if (!kept) return NotKeptAnswer();
  return JsonReply({{"country", {{"id", country->id}, {"code", country->code}}}});
}

// The pointer leads into the records, so use it only inside the Read call that supplied them. Null
// stands for no list or a value that is not one.
const json* PushTokensOf(const Records& doc, const std::string& userId) {
  const json* tokens = doc.Find(kSectionKey, kPushTokensName, userId);
  return tokens && tokens->is_array() ? tokens : nullptr;
}

}  // namespace

// Handlers hold the state by reference, so it must outlive them.
void RegisterAccountInfoRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  State& state = server.state();
  auto signedIn = [gate, &state](CallerHandler handler) {
    return SignedInHandler(state, gate, LocalServer::Kind::Website, std::move(handler));
  };
  constexpr RouteOptions kChanges{.postOnly = true};
  server.AddWebsiteRoute(
      info::kPushTokenPath,
      signedIn([&state](const Request& r, const RoadCaller& c) { return KeepPushToken(state, r, c); }), kChanges);
  server.AddWebsiteRoute(
      info::kCountryPath,
      signedIn([&state](const Request& r, const RoadCaller& c) { return AnswerCountry(state, r, c); }), kChanges);
}

// A user without a list counts as 0.
size_t PushTokenCount(const State& state, const std::string& userId) {
  size_t count = 0;
  state.Read([&](const Records& doc) {
    if (const json* tokens = PushTokensOf(doc, userId)) count = tokens->size();
  });
  return count;
}

// Compares digests, as the token's own text is not stored.
bool PushTokenKept(const State& state, const std::string& userId, const std::string& token) {
  const std::string digest = Digest(token);
  bool found = false;
  state.Read([&](const Records& doc) {
    if (const json* tokens = PushTokensOf(doc, userId))
      for (const json& entry : *tokens) found |= entry.is_object() && entry.value("digest", "") == digest;
  });
  return found;
}

}  // namespace sheep::server
