#include "server/music_routes.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "protocol/common.h"
#include "protocol/music.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::music;

constexpr int64_t kHourMs = 3'600'000;
const Refusal kActive{409, wire::kCodeAlreadyActive, "advanced music is already unlocked"};
const Refusal kShort{402, protocol::kCodeNotEnoughCurrency, "not enough currency"};

std::string UntilOf(const json& account) {
  const auto it = account.find(wire::kUntilKey);
  return it != account.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Free the first time, paid afterwards; never while an unlock still runs.
std::optional<Refusal> Unlock(json& account, int64_t now, json& updated) {
  const std::string until = UntilOf(account);
  const std::optional<eng::DateTime> end = until.empty() ? std::nullopt : eng::DateTime::ParseIso8601(until);
  if (end && end->WithKind(eng::DateTime::Kind::Utc).ToUnixMs() >= now) return kActive;
  if (!until.empty() && !DebitCurrencies(account, {{wire::kUnlockCurrency, eng::Decimal(int64_t{wire::kUnlockGemPrice})}},
                                         updated))
    return kShort;
  account[wire::kUntilKey] = eng::DateTime::FromUnixMs(now + wire::kUnlockHours * kHourMs).ToIso8601();
  return std::nullopt;
}

Reply UnlockAdvancedMusic(State& state, const Request& request, const RoadCaller& caller, int64_t now) {
  const std::string appId = request.Field(protocol::kFieldAppId);
  std::optional<Refusal> refusal;
  json updated;
  std::string until;
  bool kept = state.Update([&](Records& doc) {
    updated = json::array();
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object()) account = json::object();
    refusal = Unlock(account, now, updated);
    until = UntilOf(account);
  });
  if (!kept) return NotKeptAnswer();
  if (refusal) return ErrorAnswer(*refusal);
  return JsonReply({{"updated_currency_info", std::move(updated)}, {wire::kUntilKey, until}});
}

}  // namespace

void AddMusicFieldsToAppUser(const json& account, json& appUser) {
  if (!account.is_object()) return;
  appUser["pellowvarne_user"][wire::kUntilKey] = UntilOf(account);
}

void RegisterMusicRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, MusicRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto now = options.nowMs;
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kUnlockAdvancedMusicPath, [&state, now](const Request& r, const RoadCaller& c) {
    return UnlockAdvancedMusic(state, r, c, now());
  });
}

}  // namespace sheep::server
