#include "server/supporter_routes.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/date_time.h"
#include "protocol/common.h"
#include "protocol/supporters.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::supporters;

constexpr const char* kRoot = "supporters";
constexpr const char* kShownSection = "shown";
constexpr size_t kKeptEntries = 50;  // older showings are of no list any more
constexpr int64_t kHourMs = 3'600'000;

const Refusal kBadType{400, wire::kCodeInvalidNameType, "no such name kind"};
const Refusal kNoRights{403, wire::kCodeNoRights, "no showings earned"};
const Refusal kUsed{403, wire::kCodeRightsUsed, "every showing is used"};
const Refusal kWait{409, wire::kCodeWaiting, "the last showing is too recent"};
const Refusal kNotApproved{403, wire::kCodeNameNotApproved, "that name is not set or not approved"};

std::string Text(const json& record, const char* key) {
  const auto it = record.is_object() ? record.find(key) : record.end();
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int Number(const json& record, const char* key) {
  const auto it = record.is_object() ? record.find(key) : record.end();
  return it != record.end() && it->is_number_integer() ? it->get<int>() : 0;
}

// The entry the list shows for the user's name of that kind; none when the
// name is not set or not approved.
std::optional<json> ListEntry(const json& user, const std::string& userId, int kind) {
  json entry = {{wire::kProfileUrlKey, userId}, {wire::kShowNameKey, ""}, {wire::kTagKey, ""},
                {wire::kUserIdNameKey, wire::kUserIdPrefix + userId}};
  auto named = [&](const char* nameKey, const char* stateKey) -> bool {
    const std::string name = Text(user, nameKey);
    if (name.empty() || Number(user, stateKey) <= wire::kApprovedAbove) return false;
    entry[wire::kShowNameKey] = name;
    return true;
  };
  switch (kind) {
    case wire::kAnonymous:
      // Nothing that leads to the user.
      return json{{wire::kProfileUrlKey, ""}, {wire::kShowNameKey, wire::kAnonymousName}, {wire::kTagKey, ""},
                  {wire::kUserIdNameKey, ""}};
    case wire::kUserId:
      entry[wire::kShowNameKey] = wire::kUserIdPrefix + userId;
      return entry;
    case wire::kUserName:
      if (!named("user_name", "username_profanity_state")) return std::nullopt;
      entry[wire::kTagKey] = Text(user, "user_name_tag");
      return entry;
    case wire::kFullName:
      return named("full_name", "full_name_profanity_state") ? std::optional<json>(entry) : std::nullopt;
    case wire::kVisibleName:
      return named("visible_name", "visible_name_profanity_state") ? std::optional<json>(entry) : std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<Refusal> CheckRights(const json& account, int64_t now) {
  const int showable = Number(account, wire::kShowableKey), shown = Number(account, wire::kShownKey);
  if (showable <= 0) return kNoRights;
  if (shown >= showable) return kUsed;
  const std::string last = Text(account, wire::kLastShowTimeKey);
  const std::optional<eng::DateTime> at = last.empty() ? std::nullopt : eng::DateTime::ParseIso8601(last);
  if (at && at->WithKind(eng::DateTime::Kind::Utc).ToUnixMs() + wire::kShowWaitHours * kHourMs >= now) return kWait;
  return std::nullopt;
}

// Keeps the newest kKeptEntries showings.
void TrimShown(Records& doc) {
  std::vector<std::string> keys;
  doc.Each(kRoot, kShownSection, [&](const std::string& key, const json&) { keys.push_back(key); });
  for (size_t i = 0; i + kKeptEntries < keys.size(); ++i) doc.Erase(kRoot, kShownSection, keys[i]);
}

Reply ShowMyName(State& state, const Request& request, const RoadCaller& caller, int64_t now) {
  const std::optional<int> kind = WholeNumber(request.Field(wire::kFieldShowNameType));
  if (!kind || *kind < wire::kAnonymous || *kind > wire::kVisibleName) return ErrorAnswer(kBadType);
  const std::string appId = request.Field(protocol::kFieldAppId);
  std::optional<Refusal> refusal;
  bool kept = state.Change([&](Records& doc) {
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object()) account = json::object();
    refusal = CheckRights(account, now);
    std::optional<json> entry;
    if (!refusal) entry = ListEntry(WebsiteUserRecord(doc, caller.user_id), caller.user_id, *kind);
    if (!refusal && !entry) refusal = kNotApproved;
    if (refusal) return false;
    account[wire::kShownKey] = Number(account, wire::kShownKey) + 1;
    account[wire::kLastShowTimeKey] = eng::DateTime::FromUnixMs(now).ToIso8601();
    // Keys sort by time, then by user: the list reads them from the end.
    char stamp[24];
    std::snprintf(stamp, sizeof stamp, "%016lld", static_cast<long long>(now));
    doc.At(kRoot, kShownSection, std::string(stamp) + "|" + caller.user_id) = std::move(*entry);
    TrimShown(doc);
    return true;
  });
  if (refusal) return ErrorAnswer(*refusal);
  if (!kept) return NotKeptAnswer();
  return JsonReply({{protocol::kSuccessPath, protocol::kSuccessMarker}});
}

Reply LatestSupporters(const State& state) {
  std::vector<json> all;
  state.Read([&](const Records& doc) {
    doc.Each(kRoot, kShownSection, [&](const std::string&, const json& value) { all.push_back(value); });
  });
  json list = json::array();
  for (auto it = all.rbegin(); it != all.rend() && list.size() < wire::kListLength; ++it) list.push_back(*it);
  return JsonReply({{wire::kListKey, std::move(list)}});
}

}  // namespace

void RegisterSupporterRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, SupporterRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto now = options.nowMs;
  State& state = server.state();
  // Reads only: signed in, not gated.
  server.AddAppRoute(wire::kListPath,
                     SignedInHandler(state, nullptr, LocalServer::Kind::App,
                                     [&state](const Request&, const RoadCaller&) { return LatestSupporters(state); }));
  AddSignedInAppRoute(server, gate, wire::kShowMyNamePath, [&state, now](const Request& r, const RoadCaller& c) {
    return ShowMyName(state, r, c, now());
  });
}

bool AddSupporterShowings(State& state, const std::string& userId, const std::string& appId, int showings) {
  return state.Update([&](Records& doc) {
    json& account = AppAccountRecordIn(doc, userId, appId);
    if (!account.is_object()) account = json::object();
    account[wire::kShowableKey] = Number(account, wire::kShowableKey) + showings;
  });
}

bool SetNameReviewStates(State& state, const std::string& userId, const NameReviewStates& states) {
  return state.Update([&](Records& doc) {
    json& user = WebsiteUserRecord(doc, userId);
    if (!user.is_object()) user = json::object();
    user["username_profanity_state"] = states.user_name;
    user["full_name_profanity_state"] = states.full_name;
    user["visible_name_profanity_state"] = states.visible_name;
  });
}

void AddSupporterFieldsToAppUser(const json& account, json& appUser) {
  appUser[wire::kShowableKey] = Number(account, wire::kShowableKey);
  appUser[wire::kShownKey] = Number(account, wire::kShownKey);
  appUser[wire::kLastShowTimeKey] = Text(account, wire::kLastShowTimeKey);
}

}  // namespace sheep::server
