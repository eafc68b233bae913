// A building's stats at a level, from the general building level table.
#include <string>
#include <utility>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "farm/farm_manager_script.h"

namespace sheep {
namespace {

using StatRange = GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building_Stats;
using Stat = GameGeneralBuildingLevelInfo_BuildingLevelInfo_Stat;

// The first stat of that name; none when the list has none.
const Stat* FindStat(const StatRange::Stats& stats, const std::string& name) {
  for (const Stat& stat : stats)
    if (stat.name == name) return &stat;
  return nullptr;
}

double PowerOf(const StatRange::Stats& stats, const std::string& name) {
  const Stat* stat = FindStat(stats, name);
  return stat ? stat->power : 0;
}

}  // namespace

std::pair<double, double> FarmManagerScript::GetBuildingStatValue(int building_type, int level,
                                                                  const std::string& stat_name) const {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().general_building_level_info) return {0, 0};
  const auto* table = hub->GetPlayerData().general_building_level_info->building_level_info.ForBuildingType(
      building_type);
  if (!table || table->building_stats.empty()) return {0, 0};
  const std::vector<StatRange>& ranges = table->building_stats;

  // The range holding the level; a level past the table reads in the last range.
  size_t i = 0;
  while (i + 1 < ranges.size() && ranges[i].to_level < level) ++i;
  const StatRange& range = ranges[i];
  const int previousToLevel = i == 0 ? 0 : ranges[i - 1].to_level;
  const double increment = PowerOf(range.increment_stats, stat_name);
  const double value = PowerOf(range.base_stats, stat_name) + increment * (level - previousToLevel);

  const bool nextLevelLeavesRange = level + 1 > range.to_level;
  if (!nextLevelLeavesRange) return {value, increment};
  if (i + 1 < ranges.size()) {
    // The next range starts over from its own base; a stat it lacks grows no more.
    const Stat* next = FindStat(ranges[i + 1].base_stats, stat_name);
    return {value, next ? next->power - value : 0};
  }
  return {value, 0};  // the top of the table
}

}  // namespace sheep
