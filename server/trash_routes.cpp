#include "server/trash_routes.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "protocol/daily_objectives.h"
#include "protocol/trash.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"
#include "server/daily_objectives.h"
#include "server/farm_state.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::trash;

// Starts a new spawn period when the last one is over (or there was none).
void SettleSpawnPeriod(json& farm, int64_t now) {
  const std::string checked = farm.value(wire::kSpawnCheckedKey, std::string());
  std::optional<eng::DateTime> last = checked.empty() ? std::nullopt : eng::DateTime::ParseIso8601(checked);
  if (last && now - last->WithKind(eng::DateTime::Kind::Utc).ToUnixMs() < int64_t{wire::kSpawnPeriodSeconds} * 1000)
    return;
  farm[wire::kTrashCountKey] = wire::kTrashPerSpawn;
  farm[wire::kSpawnCheckedKey] = eng::DateTime::FromUnixMs(now).ToIso8601();
}

json CountAnswer(const json& farm) {
  return {{wire::kTrashCountKey, farm.value(wire::kTrashCountKey, 0)},
          {wire::kSpawnCheckedKey, farm.value(wire::kSpawnCheckedKey, std::string())}};
}

Reply TrashCount(State& state, const RoadCaller& caller, int64_t now) {
  json answer;
  bool kept = state.Update([&](Records& doc) {
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    SettleSpawnPeriod(farm, now);
    answer = CountAnswer(farm);
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply(answer);
}

// One prop less and its reward; with none left nothing is paid. The last
// prop restarts the spawn period, so the next count comes a period later.
json ClearOne(json& farm, json& account, int64_t now) {
  json updated = json::array();
  json answer = {{wire::kRewardNameKey, ""}, {wire::kRewardAmountKey, ""}, {wire::kSpawnResetKey, "false"}};
  const int count = farm.value(wire::kTrashCountKey, 0);
  if (count > 0) {
    farm[wire::kTrashCountKey] = count - 1;
    CreditCurrency(account, wire::kTrashRewardCurrency, eng::Decimal::FromDouble(wire::kTrashRewardAmount), updated);
    answer[wire::kRewardNameKey] = wire::kTrashRewardCurrency;
    answer[wire::kRewardAmountKey] = std::to_string(wire::kTrashRewardAmount);
    if (count == 1) {
      farm[wire::kSpawnCheckedKey] = eng::DateTime::FromUnixMs(now).ToIso8601();
      answer[wire::kSpawnResetKey] = wire::kSpawnResetMarker;
    }
  }
  answer["updated_currency_info"] = std::move(updated);
  answer[wire::kTrashCountKey] = farm.value(wire::kTrashCountKey, 0);
  return answer;
}

Reply ClearTrash(State& state, const Request& request, const RoadCaller& caller, int64_t now) {
  const std::string appId = request.Field(protocol::kFieldAppId);
  json answer;
  bool kept = state.Update([&](Records& doc) {
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object()) account = json::object();
    const int before = farm.value(wire::kTrashCountKey, 0);
    answer = ClearOne(farm, account, now);
    // Only a prop that was there counts.
    AdvanceDailyObjectives(doc, caller.user_id, now,
                           {{.objective_type = protocol::daily_objectives::kTypeClearTrash, .amount = before > 0 ? 1 : 0}},
                           answer);
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply(answer);
}

}  // namespace

void AddTrashFieldsToAppUser(const Records& doc, const std::string& userId, json& appUser) {
  const json* farm = FindFarmUserRecord(doc, userId);
  if (!farm || !farm->contains(wire::kSpawnCheckedKey)) return;
  json& user = appUser["pellowvarne_user"];
  user[wire::kTrashCountKey] = farm->value(wire::kTrashCountKey, 0);
  user[wire::kSpawnCheckedKey] = farm->value(wire::kSpawnCheckedKey, std::string());
}

void RegisterTrashRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, TrashRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto now = options.nowMs;
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kTrashCountPath,
                      [&state, now](const Request&, const RoadCaller& c) { return TrashCount(state, c, now()); });
  AddSignedInAppRoute(server, gate, wire::kClearTrashPath, [&state, now](const Request& r, const RoadCaller& c) {
    return ClearTrash(state, r, c, now());
  });
}

}  // namespace sheep::server
