// Where the user stands on a certificate, and the farm values its star
// levels need.
#include <algorithm>
#include <climits>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/base/decimal.h"
#include "farm/farm_manager_script.h"
#include "protocol/farm.h"

namespace sheep {
namespace {

namespace need = protocol::farm;
using Building = UserBuildingsInfoResult_UserBuildingInfoObject;
using Buildings = std::vector<Building>;

// A building whose stat counts toward a need: the first record of the kind,
// or of the kind and slot.
struct Pick {
  // With the default slot, {Barn} takes the first barn in the list whatever its slot, while
  // {ExtraBuilding, 3} takes only an extra building in slot 3.
  static constexpr int kAnySlot = -1;
  int kind;
  int slot = kAnySlot;
};

// The result points into the list passed in, so it holds only as long as that list is unchanged.
// Null means no record fits, and the callers count that as 0.
const Building* Find(const Buildings& buildings, Pick pick) {
  for (const Building& b : buildings)
    if (b.building_type == pick.kind && (pick.slot == Pick::kAnySlot || b.building_slot_index == pick.slot))
      return &b;
  return nullptr;
}

// Borrows everything it refers to and owns nothing, so it must not outlive the
// GetCertNeededStatValue call that builds it.
struct Farm {
  const FarmManagerScript& manager;
  const PlayerData& data;
  const Buildings& buildings;
  const std::string& need;  // also the building stat's name for stat needs

  // A missing building measures 0.
  double StatSum(std::initializer_list<Pick> picks) const {
    double sum = 0;
    // A pick adds one building at most: a second record of the same kind and slot is left out of
    // the sum.
    for (Pick pick : picks)
      if (const Building* b = Find(buildings, pick))
        sum += manager.GetBuildingStatValue(b->building_type, b->level, need).first;
    return sum;
  }
  double LevelOf(int kind) const {
    const Building* b = Find(buildings, {kind});
    return b ? b->level : 0;
  }
};

double OwnedSheepSkins(const PlayerData& data) {
  const auto& inventory = data.user_sheep_skins_inventory_result;
  return inventory ? static_cast<double>(inventory->user_sheep_skins_inventory_info.size()) : 0;
}

struct NeedMeasure {
  const char* name;
  double (*measure)(const Farm&);
};

// GetCertNeededStatValue searches this table by name and calls the measure beside it. The lambdas
// capture nothing, which lets them be stored as plain function pointers; what they need comes in
// through Farm.
const NeedMeasure kNeedMeasures[] = {
    {need::kNeedBuildingsWithSpecialSkin,
     [](const Farm& f) {
       // Skin ids up to 2 do not count; 3 is the first that does.
       const auto special = [](const Building& b) { return b.building_skin_id > 2; };
       // Buildings are counted, not different skins: two buildings that both wear skin 5 give 2.
       return static_cast<double>(std::count_if(f.buildings.begin(), f.buildings.end(), special));
     }},
    {need::kNeedOwnedBuildingSkins,
     [](const Farm& f) {
       const auto& inventory = f.data.user_building_skins_inventory_result;
       return inventory ? static_cast<double>(inventory->user_building_skins_inventory_info.size()) : 0.0;
     }},
    {need::kNeedFarmHouseLevel, [](const Farm& f) { return f.LevelOf(building_kind::FarmHouse); }},
    {need::kNeedTotalBuildingLevels,
     [](const Farm& f) {
       // Unlike StatSum, this takes in every record, also several of one kind: levels 3, 5 and 2
       // give 10.
       double sum = 0;
       for (const Building& b : f.buildings) sum += b.level;
       return sum;
     }},
    {need::kNeedFarmStatA,
     [](const Farm& f) {
       using namespace building_kind;
       // Extra buildings share one kind, so each slot from 0 to 8 needs its own pick; a single
       // pick without a slot would add only the first of them.
       return f.StatSum({{FarmHouse}, {Barn}, {Veterinary}, {FoodProduction}, {ExtraBuilding, 0}, {ExtraBuilding, 1},
                         {ExtraBuilding, 2}, {ExtraBuilding, 3}, {ExtraBuilding, 4}, {ExtraBuilding, 5},
                         {ExtraBuilding, 6}, {ExtraBuilding, 7}, {ExtraBuilding, 8}});
     }},
    {need::kNeedFarmStatB,
     [](const Farm& f) { return f.StatSum({{building_kind::FarmHouse}, {building_kind::WorkerHousing}}); }},
    {need::kNeedFoodProductionStat, [](const Farm& f) { return f.StatSum({{building_kind::FoodProduction}}); }},
    {need::kNeedBarnLevel, [](const Farm& f) { return f.LevelOf(building_kind::Barn); }},
    {need::kNeedBarnSheepCapacity, [](const Farm& f) { return f.StatSum({{building_kind::Barn}}); }},
    {need::kNeedOwnedSheepSkins, [](const Farm& f) { return OwnedSheepSkins(f.data); }},
};

// The maps of a star status hold one entry per need name, in first-seen order.
template <class V>
void Put(std::vector<std::pair<std::string, V>>& map, const std::string& name, V value) {
  for (auto& [key, old] : map)
    if (key == name) {
      // A level that lists the same need twice ends with the later value, in the place of the
      // first.
      old = value;
      return;
    }
  map.emplace_back(name, value);
}

// A need count that is not a number can never be reached.
double NeededValue(const std::string& count) {
  const auto parsed = eng::Decimal::ParseAnyStyle(count);
  // Infinity makes the `current >= needed` test in GetCertStarNeeds false for every finite value,
  // so the star stays locked instead of becoming free.
  return parsed ? parsed->ToDouble() : std::numeric_limits<double>::infinity();
}

}  // namespace

const CertificateEntry* FindCertificate(const std::string& name) {
  for (const CertificateEntry& cert : kCertificates)
    if (name == cert.name) return &cert;
  // A found entry lies in the constant table, so callers may keep the pointer; null is the one
  // case they must check.
  return nullptr;
}

double FarmManagerScript::GetCertNeededStatValue(const std::string& needed_stat_name) const {
  MainScript* hub = mainscript.get();
  if (!hub) return 0;
  const PlayerData& data = hub->GetPlayerData();
  // Without building records every need reads 0, even the skin counts that do not look at
  // buildings.
  if (!data.saved_user_buildings_info || data.saved_user_buildings_info->user_buildings_info.empty()) return 0;
  const Farm farm{*this, data, data.saved_user_buildings_info->user_buildings_info, needed_stat_name};
  for (const NeedMeasure& m : kNeedMeasures)
    if (needed_stat_name == m.name) return m.measure(farm);
  // An unknown need name measures 0, so a level that asks for a positive count of it stays unmet.
  return 0;
}

CertStarStatus FarmManagerScript::GetCertStarNeeds(const std::string& cert_name) const {
  CertStarStatus status;
  MainScript* hub = mainscript.get();
  const CertificateEntry* cert = FindCertificate(cert_name);
  // An early return hands back the default status, in which no star can be bought.
  if (!hub || !cert) return status;
  const PlayerData& data = hub->GetPlayerData();
  if (!data.farm_cert_stars_info || !data.appUser) return status;

  // The entry's member pointers pick this certificate's fields. A negative count is raised to 0
  // because the number is used as an index below.
  status.stars = std::max(0, data.appUser->user_cert_stars_info.*(cert->stars));
  const auto& levels = ((*data.farm_cert_stars_info).*(cert->levels)).cert_star_levels;
  if (levels.empty()) return status;
  // A count beyond the last level reads as the top of the certificate.
  const int levelCount = static_cast<int>(std::min<size_t>(levels.size(), INT_MAX));
  // With 5 levels, a count of 7 becomes 5 and no next star is left; a count of 4 leaves one.
  status.stars = std::min(status.stars, levelCount);
  status.hasNextStar = status.stars < levelCount;

  if (status.hasNextStar) {
    // The owned count is also the index of the next star's level: with 2 stars, levels[2]
    // describes star 3. hasNextStar guarantees that the index is in range.
    const auto& level = levels[static_cast<size_t>(status.stars)];
    for (const auto& stat : level.needed_stats) {
      const double current = GetCertNeededStatValue(stat.name), needed = NeededValue(stat.count);
      Put(status.needMet, stat.name, current >= needed);
      Put(status.neededValues, stat.name, needed);
      Put(status.currentValues, stat.name, current);
    }
    status.nextStarPrice = level.star_claim_price_currency;
  } else {
    // Every star owned: the last level's needs show their values, none to reach.
    for (const auto& stat : levels.back().needed_stats) {
      // Here neededValues and nextStarPrice stay empty, so readers must not expect them to match
      // needMet entry for entry.
      Put(status.needMet, stat.name, false);
      Put(status.currentValues, stat.name, GetCertNeededStatValue(stat.name));
    }
  }
  // An empty needMet also gives true, so a level without needs can be bought at once. The same
  // happens at the top when the last level has no needs, which is why hasNextStar must be checked
  // too.
  status.canBuyNextStar =
      std::none_of(status.needMet.begin(), status.needMet.end(), [](const auto& entry) { return !entry.second; });
  return status;
}

}  // namespace sheep
