#include "server/jumping_area_routes.h"

#include <optional>

#include "protocol/farm.h"
#include "server/app_route_helpers.h"
#include "server/farm_state.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::farm;


// Exactly four whole numbers within 0..4; none otherwise.
std::optional<json> PropLevels(const std::string& text) {
  json levels = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!levels.is_array() || levels.size() != static_cast<size_t>(wire::kJumpingAreaPropKinds)) return std::nullopt;
  for (const json& level : levels) {
    if (!level.is_number_integer()) return std::nullopt;
    const auto value = level.get<int64_t>();
    if (value < 0 || value > wire::kJumpingAreaMaxPropLevel) return std::nullopt;
  }
  return levels;
}

Reply SavePropLevels(State& state, const Request& request, const RoadCaller& caller) {
  const std::optional<json> levels = PropLevels(request.Field(wire::kFieldJumpingAreaPropLevels));
  if (!levels) return ErrorAnswer(400, wire::kCodeInvalidPropLevels, "four levels from 0 to 4 are needed");
  bool kept = state.Update([&](Records& doc) { FarmUserRecordIn(doc, caller.user_id)[kJumpingAreaPropLevelsKey] = *levels; });
  if (!kept) return NotKeptAnswer();
  return JsonReply({{protocol::kSuccessPath, protocol::kSuccessMarker}});
}

}  // namespace

Reply ChangeFenceSkin(State& state, const Request& request, const RoadCaller& caller) {
  if (request.Field(wire::kFieldBuildingType) != wire::kJumpingAreaBuildingType ||
      request.Field(wire::kFieldBuildingSlotIndex) != wire::kJumpingAreaFenceSlotIndex)
    return ErrorAnswer(400, wire::kCodeNotAJumpingAreaFence, "only the jumping area's fence takes a skin here");
  const std::optional<int> skinId = WholeNumber(request.Field(wire::kFieldBuildingSkinId));
  if (!skinId) return ErrorAnswer(400, wire::kCodeFenceSkinNotOwned, "the skin id is not a whole number");

  enum class Outcome { Changed, NotOwned, NoFence } outcome = Outcome::NoFence;
  json answer;
  bool kept = state.Update([&](Records& doc) {
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    if (*skinId != wire::kDefaultFenceSkinId && !OwnsDecorationSkin(farm, kFenceDecorationType, *skinId)) {
      outcome = Outcome::NotOwned;
      return;
    }
    json* fence = FindFarmBuilding(farm, kJumpingAreaBuildingType, kJumpingAreaFenceSlotIndex);
    if (!fence) {
      outcome = Outcome::NoFence;
      return;
    }
    (*fence)["building_skin_id"] = *skinId;
    answer = {{kBuildingsStateSaveCounterKey, RaiseFarmCounter(farm, kBuildingsStateSaveCounterKey)},
              {"updated_building_info", *fence}};
    outcome = Outcome::Changed;
  });
  if (!kept) return NotKeptAnswer();
  if (outcome == Outcome::NotOwned)
    return ErrorAnswer(403, wire::kCodeFenceSkinNotOwned, "the user does not own that fence");
  if (outcome == Outcome::NoFence) return ErrorAnswer(409, wire::kCodeNoFenceRecord, "the farm has no fence");
  return JsonReply(answer);
}

void RegisterJumpingAreaRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kJumpingAreaPropLevelsPath,
                      [&state](const Request& r, const RoadCaller& c) { return SavePropLevels(state, r, c); });
}

void AddJumpingAreaFieldsToAppUser(const Records& doc, const std::string& userId, json& appUser) {
  const json* farm = FindFarmUserRecord(doc, userId);
  if (!farm || !farm->is_object()) return;
  auto levels = farm->find(kJumpingAreaPropLevelsKey);
  if (levels != farm->end() && levels->is_array()) appUser["pellowvarne_user"][kJumpingAreaPropLevelsKey] = *levels;
}

}  // namespace sheep::server
