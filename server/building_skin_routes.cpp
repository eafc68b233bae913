/*
 * Puts a skin on one building of the signed-in caller's farm. The request is parsed first, and the
 * jumping area is handed to its own handler before any state is touched here. For other kinds, one
 * state update finds the building, checks the right to the skin, writes it and builds the answer.
 * The outcome of those checks becomes an HTTP error only after the update has ended.
 */
#include "server/building_skin_routes.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "protocol/building_economy.h"
#include "protocol/daily_objectives.h"
#include "protocol/farm.h"
#include "server/app_route_helpers.h"
#include "server/clock.h"
#include "server/daily_objectives.h"
#include "server/farm_state.h"
#include "server/jumping_area_routes.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::building_economy;
namespace farm_wire = protocol::farm;

// The default skin is free just for the kinds listed in kKindsWithDefaultSkin; other kinds need an
// owned record even for that id. Ownership must match kind and skin id together, so skin 3 owned
// for kind 8 does not fit kind 9.
bool MayWear(const json& farm, int kind, int skinId) {
  if (skinId == wire::kDefaultBuildingSkinId &&
      std::find(std::begin(wire::kKindsWithDefaultSkin), std::end(wire::kKindsWithDefaultSkin), kind) !=
          std::end(wire::kKindsWithDefaultSkin))
    return true;
  auto owned = farm.find(kFarmBuildingSkinsKey);
  if (owned == farm.end() || !owned->is_array()) return false;
  return std::any_of(owned->begin(), owned->end(), [&](const json& skin) {
    return skin.is_object() && skin.value("building_type", -1) == kind && skin.value("building_skin_id", -1) == skinId;
  });
}

Reply ChangeBuildingSkin(State& state, const Request& request, const RoadCaller& caller) {
  const std::optional<int> kind = WholeNumber(request.Field(farm_wire::kFieldBuildingType));
  const std::optional<int> slot = WholeNumber(request.Field(farm_wire::kFieldBuildingSlotIndex));
  const std::optional<int> skinId = WholeNumber(request.Field(farm_wire::kFieldBuildingSkinId));
  if (!kind || !slot || !skinId)
    return ErrorAnswer(400, wire::kCodeInvalidBuildingSkinChange, "kind, slot and skin id must be whole numbers");
  // The fence of the jumping area takes a fence (a decoration) skin by its own rule.
  if (*kind == kJumpingAreaBuildingType) return ChangeFenceSkin(state, request, caller);

  // Carries the result out of the update, whose callback returns nothing.
  enum class Outcome { Changed, NotOwned, NoBuilding } outcome = Outcome::NoBuilding;
  json answer;
  bool kept = state.Update([&](Records& doc) {
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    json* building = FindFarmBuilding(farm, *kind, *slot);
    if (!building) {
      outcome = Outcome::NoBuilding;
      return;
    }
    // Checked after the building lookup, so a missing building answers 409 even when the skin is
    // not owned either.
    if (!MayWear(farm, *kind, *skinId)) {
      outcome = Outcome::NotOwned;
      return;
    }
    (*building)["building_skin_id"] = *skinId;
    // Copies the building after the skin is written, so the caller sees the new skin along with
    // the raised counter.
    answer = {{kBuildingsStateSaveCounterKey, RaiseFarmCounter(farm, kBuildingsStateSaveCounterKey)},
              {"updated_building_info", *building}};
    AdvanceDailyObjectives(doc, caller.user_id, UnixMsNow(),
                           {{.objective_type = protocol::daily_objectives::kTypeChangeBuildingSkin}}, answer);
    outcome = Outcome::Changed;
  });
  // Comes before the outcome, so a change is reported as done only if the state was kept.
  if (!kept) return NotKeptAnswer();
  if (outcome == Outcome::NoBuilding)
    return ErrorAnswer(409, wire::kCodeNoBuildingRecord, "the farm has no building there");
  if (outcome == Outcome::NotOwned)
    return ErrorAnswer(403, wire::kCodeBuildingSkinNotOwned, "the user does not own that skin for this kind");
  return JsonReply(answer);
}

}  // namespace

void RegisterBuildingSkinRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  State& state = server.state();
  AddSignedInAppRoute(server, gate, farm_wire::kBuildingSkinChangePath,
                      [&state](const Request& r, const RoadCaller& c) { return ChangeBuildingSkin(state, r, c); });
}

}  // namespace sheep::server
