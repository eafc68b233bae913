#include "server/road_batch_routes.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "protocol/farm.h"
#include "protocol/farm_roads.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/building_upgrade_routes.h"
#include "server/clock.h"
#include "server/farm_state.h"
#include "server/farm_tables.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::road_batches;
namespace farm_wire = protocol::farm;

constexpr int kFarmHouseKind = 1;

int IntOf(const json& j, const char* key) {
  if (!j.is_object()) return 0;
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int>() : 0;
}

// Always one entry per batch; anything not a true boolean counts as unbuilt.
std::vector<bool> BlobOf(const json* farm) {
  std::vector<bool> blob(wire::kRoadBatchCount, false);
  if (!farm || !farm->is_object()) return blob;
  auto kept = farm->find(wire::kOpenedRoadBatchesBlobPath);
  if (kept == farm->end() || !kept->is_array()) return blob;
  for (size_t i = 0; i < blob.size() && i < kept->size(); ++i) blob[i] = (*kept)[i].is_boolean() && (*kept)[i].get<bool>();
  return blob;
}

// The level of the first farm house record; none without one.
std::optional<int> FarmHouseLevel(const json& farm) {
  auto buildings = farm.find(kFarmBuildingsKey);
  if (buildings == farm.end() || !buildings->is_array()) return std::nullopt;
  for (const json& b : *buildings)
    if (IntOf(b, "building_type") == kFarmHouseKind) return IntOf(b, "level");
  return std::nullopt;
}

bool Has(const std::vector<int>& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

// Batch k joins the farm's road or a built batch, and no closed area holds it.
bool OpenToBuild(const json& farm, const std::vector<bool>& blob, int k) {
  std::vector<int> closed;
  if (std::optional<int> level = FarmHouseLevel(farm)) {
    const json* table = BuildingTableFor(kFarmHouseKind);
    const double stat = table ? BuildingStatValue(*table, *level, wire::kStatFarmHouseRoadStat) : 0;
    for (size_t row = 0; row < wire::kClosedBelowRoadStat.size(); ++row)
      if (stat < static_cast<double>(row + 1)) closed.insert(closed.end(), wire::kClosedBelowRoadStat[row]);
  }
  if (EarnedCertAwards(farm, farm_wire::kAwardHotel) == 0)
    closed.insert(closed.end(), wire::kClosedWithoutHotel.begin(), wire::kClosedWithoutHotel.end());
  if (EarnedCertAwards(farm, farm_wire::kAwardGemMine) == 0)
    closed.insert(closed.end(), wire::kClosedWithoutGemMine.begin(), wire::kClosedWithoutGemMine.end());
  if (Has(closed, k)) return false;
  const auto& joins = wire::kRoadBatchConnections[static_cast<size_t>(k)];
  return std::any_of(joins.begin(), joins.end(), [&](int j) {
    return j == wire::kFarmRoad || (j >= 0 && static_cast<size_t>(j) < blob.size() && blob[static_cast<size_t>(j)]);
  });
}

const Refusal kBuilt{409, wire::kCodeRoadBatchBuilt, "the road batch is built already"};
const Refusal kNotOpen{409, wire::kCodeRoadBatchNotOpen, "the road batch cannot be built now"};
const Refusal kNoAward{409, wire::kCodeNoRoadBatchAward, "no road batch award is left"};

// Why the batch may not be built; none when it may.
std::optional<Refusal> CheckBuild(const json& farm, const std::vector<bool>& blob, int k) {
  if (blob[static_cast<size_t>(k)]) return kBuilt;
  const int built = static_cast<int>(std::count(blob.begin(), blob.end(), true));
  if (built >= EarnedCertAwards(farm, farm_wire::kAwardRoadBatch)) return kNoAward;
  if (!OpenToBuild(farm, blob, k)) return kNotOpen;
  return std::nullopt;
}

Reply BuildRoadBatch(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  const std::optional<int> index = WholeNumber(request.Field(wire::kFieldRoadBatchIndex));
  if (!index || *index < 0 || *index >= wire::kRoadBatchCount)
    return ErrorAnswer(400, wire::kCodeUnknownRoadBatch, "no road batch of that index");
  std::optional<Refusal> refusal;
  json answer;
  bool kept = state.Change([&](Records& doc) {
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    // The farm house's road stat is read at its level as of now.
    SettleFarm(farm, nowMs);
    std::vector<bool> blob = BlobOf(&farm);
    refusal = CheckBuild(farm, blob, *index);
    if (refusal) return false;
    blob[static_cast<size_t>(*index)] = true;
    farm[wire::kOpenedRoadBatchesBlobPath] = blob;
    answer = {{wire::kOpenedRoadBatchesBlobPath, blob}};
    return true;
  });
  if (refusal) return ErrorAnswer(*refusal);
  if (!kept) return NotKeptAnswer();
  return JsonReply(answer);
}

}  // namespace

void AddRoadBatchFieldsToAppUser(const Records& doc, const std::string& userId, json& appUser) {
  json& stars = appUser[kCertStarsKey];
  if (!stars.is_object()) stars = json::object();
  stars[wire::kOpenedRoadBatchesBlobPath] = BlobOf(FindFarmUserRecord(doc, userId));
}

void RegisterRoadBatchRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, RoadBatchRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kBuildRoadBatchPath,
                      [&state, now = options.nowMs](const Request& r, const RoadCaller& c) {
                        return BuildRoadBatch(state, r, c, now());
                      });
}

}  // namespace sheep::server
