/*
 * Sells the next level of a farm building and ends a running construction early for gems. Once the
 * request's kind and slot are checked, a single state change settles the farm to the present,
 * finds the building, runs the start or finish step and advances the daily objectives; a refusal
 * discards all of it. Settling has to come before the step, because a construction that has run
 * out must already count as a level and newly opened places must already have records.
 */
#include "server/building_upgrade_routes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "engine/base/date_time.h"
#include "protocol/building_economy.h"
#include "protocol/daily_objectives.h"
#include "protocol/farm.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/daily_objectives.h"
#include "server/farm_routes.h"
#include "server/farm_state.h"
#include "server/farm_tables.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::building_economy;
namespace farm_wire = protocol::farm;
namespace objectives_wire = protocol::daily_objectives;

int IntOf(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<int>() : 0;
}

CurrencyAmounts Amounts(const json& list) {
  CurrencyAmounts out;
  if (!list.is_array()) return out;
  for (const json& entry : list) {
    if (!entry.is_object()) continue;
    const double count = entry.value("count", 0.0);
    out.emplace_back(entry.value("name", std::string()), eng::Decimal::FromDouble(count));
  }
  return out;
}

// Merges the increment into the base: a name already there adds up, any other is appended.
CurrencyAmounts Merged(CurrencyAmounts base, const CurrencyAmounts& increment) {
  for (const auto& [name, count] : increment) {
    bool found = false;
    for (auto& entry : base)
      if (entry.first == name) {
        entry.second += count;
        found = true;
        break;
      }
    if (!found) base.emplace_back(name, count);
  }
  return base;
}

json ListIn(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_array() ? *it : json::array();
}

std::string Iso(int64_t ms) { return eng::DateTime::FromUnixMs(ms).ToIso8601(); }

// 0 doubles as the answer for a missing or unreadable time. SettleFinishedConstructions depends on
// that to tell such a building from one whose end has passed.
int64_t ParseMs(const json& building, const char* key) {
  auto it = building.find(key);
  if (it == building.end() || !it->is_string()) return 0;
  auto parsed = eng::DateTime::ParseIso8601(it->get<std::string>());
  return parsed ? parsed->WithKind(eng::DateTime::Kind::Utc).ToUnixMs() : 0;
}

bool IsUpgradable(int kind) { return BuildingTableFor(kind) != nullptr; }

constexpr int kFarmHouseKind = 1;
constexpr int kExtraBuildingKind = 6;
constexpr int kFixedPlaceKinds[] = {1, 2, 3, 4, 5, 8, 9, 10};
// The farm view has no more extra building places than the stat that needs
// them counts (slots 0 to 8).
constexpr int kMostExtraSlots = 9;

// The level of the first farm house record; 0 without one.
int FarmHouseLevel(const json& farm) {
  auto it = farm.find(kFarmBuildingsKey);
  if (it == farm.end() || !it->is_array()) return 0;
  for (const json& building : *it)
    if (building.is_object() && IntOf(building, "building_type") == kFarmHouseKind) return IntOf(building, "level");
  return 0;
}

// Extra building slots 0 to n-1 are open, n being the farm house's stat at its level.
int OpenExtraSlots(const json& farm) {
  const json* table = BuildingTableFor(kFarmHouseKind);
  const double slots =
      table ? BuildingStatValue(*table, FarmHouseLevel(farm), protocol::farm::kStatExtraBuildingSlots) : 0;
  // Cut down, not rounded: a stat of 2.9 opens slots 0 and 1. The clamp also turns a negative stat
  // into no slots.
  return std::clamp(static_cast<int>(std::floor(slots)), 0, kMostExtraSlots);
}

const char* AwardTypeOf(int kind) {
  switch (kind) {
    case 8: return protocol::farm::kAwardGemMine;
    case 9: return protocol::farm::kAwardTollBooth;
    case 10: return protocol::farm::kAwardHotel;
    default: return nullptr;
  }
}
// Kinds with one place use slot 0; extra buildings any slot from 0.
bool SlotFits(int kind, int slot) {
  return kind == 6 ? slot >= 0 : slot == 0;
}

struct Target {
  int kind = 0, slot = 0;
};

// The kind must have a level table, which lets StartConstruction dereference BuildingTableFor
// without a check of its own. Kind 2 with slot 1 is turned away here; kind 6 with slot 12 passes
// and is refused later if the farm has no such record.
std::optional<Target> ReadTarget(const Request& request) {
  auto kind = WholeNumber(request.Field(farm_wire::kFieldBuildingType));
  auto slot = WholeNumber(request.Field(farm_wire::kFieldBuildingSlotIndex));
  if (!kind || !slot || !IsUpgradable(*kind) || !SlotFits(*kind, *slot)) return std::nullopt;
  return Target{*kind, *slot};
}

const Refusal kNoRecord{404, wire::kCodeNoBuildingRecord, "the farm has no building there"};
const Refusal kBusy{409, wire::kCodeAlreadyUnderConstruction, "the building is already under construction"};
const Refusal kTop{409, wire::kCodeAlreadyTopLevel, "the building has no further level"};
const Refusal kFarmHouse{409, wire::kCodeFarmHouseLevelTooLow, "the farm house level is too low"};
const Refusal kIdle{409, wire::kCodeNotUnderConstruction, "the building is not under construction"};
const Refusal kShort{402, protocol::kCodeNotEnoughCurrency, "not enough currency"};
const Refusal kCapped{409, wire::kCodeAwardCapReached, "each certificate award of the kind allows one level"};

const char* RevenueTimeKey(int kind) {
  switch (kind) {
    case 8: return "last_time_gem_mine_collected";
    case 9: return "last_time_toll_booth_money_collected";
    case 10: return "last_time_hotel_money_collected";
    default: return nullptr;
  }
}

// Raises the save counter as well as building the answer, so it has to run inside the state
// change. The building is copied as it stands, so its new fields must be set before the call.
json Answer(json& farm, const json& building, json updated) {
  return {{kBuildingsStateSaveCounterKey, RaiseFarmCounter(farm, kBuildingsStateSaveCounterKey)},
          {"updated_building_info", building},
          {"updated_currency_info", std::move(updated)}};
}

// Runs `change` on the caller's building and accounts; a refusal it returns
// is answered, otherwise the answer it filled.
using Change = std::function<std::optional<Refusal>(json& farm, json& building, json& account, json& answer)>;

Reply ChangeBuilding(State& state, const Request& request, const RoadCaller& caller, int64_t now,
                     const Change& change, const std::vector<ObjectiveProgress>& progress) {
  const std::optional<Target> target = ReadTarget(request);
  if (!target) return ErrorAnswer(400, wire::kCodeNoBuildingRecord, "no upgradable building kind and slot");
  const std::string appId = request.Field(protocol::kFieldAppId);
  std::optional<Refusal> refusal;
  json answer;
  // A refusal writes nothing, not even the settling.
  bool kept = state.Change([&](Records& doc) {
    refusal.reset();
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    // May append to the farm's building array, which can move its elements. The building is
    // therefore looked up only afterwards; a pointer taken earlier could dangle.
    SettleFarm(farm, now);
    json* building = FindFarmBuilding(farm, target->kind, target->slot);
    if (!building) {
      refusal = kNoRecord;
      return false;
    }
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object()) account = json::object();
    refusal = change(farm, *building, account, answer);
    // Runs after the step because the step assigns `answer` as a whole and would drop whatever was
    // put there before.
    if (!refusal) AdvanceDailyObjectives(doc, caller.user_id, now, progress, answer);
    return !refusal;
  });
  if (!kept && !refusal) return NotKeptAnswer();
  if (refusal) return ErrorAnswer(*refusal);
  return JsonReply(answer);
}

// The refusals are tested before the debit, and the building is touched only once the debit has
// gone through. The level stays as it is here; it rises when the construction is settled or
// finished with gems.
std::optional<Refusal> StartConstruction(json& farm, json& building, json& account, json& answer, int64_t now) {
  if (building.value("in_construction", false)) return kBusy;
  const int kind = IntOf(building, "building_type");
  const UpgradeQuote quote = QuoteUpgrade(*BuildingTableFor(kind), IntOf(building, "level"));
  if (!quote.can_upgrade) return kTop;
  // These kinds may not go above the number of awards earned for them: with 2 awards, levels 0 and
  // 1 can be upgraded and level 2 is refused; with none, even the first purchase is.
  if (const char* award = AwardTypeOf(kind); award && IntOf(building, "level") >= EarnedCertAwards(farm, award))
    return kCapped;
  if (quote.min_farm_house_level != 0 && FarmHouseLevel(farm) < quote.min_farm_house_level) return kFarmHouse;
  json updated = json::array();
  if (!DebitCurrencies(account, quote.price, updated)) return kShort;
  building["in_construction"] = true;
  building["construction_start_time"] = Iso(now);
  building["construction_end_time"] = Iso(now + std::llround(quote.seconds * 1000));
  // The revenue clock starts with the first purchase.
  if (const char* key = RevenueTimeKey(kind); key && farm.value(key, std::string()).empty()) farm[key] = Iso(now);
  answer = Answer(farm, building, std::move(updated));
  return std::nullopt;
}

// A construction whose end has passed was already settled by ChangeBuilding, so it is refused here
// as idle, without a charge.
std::optional<Refusal> FinishWithGems(json& farm, json& building, json& account, json& answer, int64_t now) {
  if (!building.value("in_construction", false)) return kIdle;
  const double remaining = static_cast<double>(ParseMs(building, "construction_end_time") - now) / 1000.0;
  json updated = json::array();
  const eng::Decimal gems = eng::Decimal::FromDouble(FinishUpgradeGemCost(remaining));
  if (!DebitCurrencies(account, {{"gem", gems}}, updated)) return kShort;
  building["in_construction"] = false;
  building["level"] = IntOf(building, "level") + 1;
  building["construction_end_time"] = Iso(now);
  answer = Answer(farm, building, std::move(updated));
  return std::nullopt;
}

}  // namespace

const json* BuildingTableFor(int building_type) {
  // Indexed by building kind; nullptr marks the numbers 0 and 7, which have no level table, so the
  // position of each name matters.
  static const char* const kFields[] = {nullptr,      "farm_house", "barn",       "veterinary", "worker_housing",
                                        "food_production", "extra_building", nullptr, "gem_mine", "toll_booth",
                                        "hotel"};
  // Built once, on the first call, and kept until the process ends, so the returned pointers stay
  // valid.
  static const json table = BuildingLevelTable();
  if (building_type < 0 || building_type >= static_cast<int>(std::size(kFields)) || !kFields[building_type])
    return nullptr;
  auto it = table.find(kFields[building_type]);
  return it != table.end() && it->is_object() ? &*it : nullptr;
}

// The ranges must be sorted by to_level, each covering the levels after the previous to_level up
// to its own. `current` is the range holding `level`, `next` the one holding the level to build;
// they differ only when `level` ends a range. With ranges ending at 5 and 10, level 4 gives the
// first for both, level 5 the first and the second, and level 10 has no next, so no upgrade.
UpgradeQuote QuoteUpgrade(const json& table, int level) {
  const json ranges = ListIn(table, "construction_levels_info");
  int current = -1, next = -1;
  for (int i = 0; i < static_cast<int>(ranges.size()); ++i) {
    const int to = IntOf(ranges[i], "to_level");
    if (current < 0 && to >= level) current = i;
    if (to >= level + 1) {
      next = i;
      break;
    }
  }
  if (current < 0) return {};
  const int target = level + 1;
  const json& range = ranges[current];
  UpgradeQuote quote;
  // Stepping into a new range takes that range's base time without an increment. Its last level
  // has a price of its own, which applies at once when the range is a single level long.
  if (IntOf(range, "to_level") < target) {
    if (next < 0) return {};
    const json& n = ranges[next];
    quote.seconds = IntOf(n, "base_construction_time_seconds");
    quote.price = Amounts(ListIn(n, target == IntOf(n, "to_level") ? "last_upgrade_currency" : "base_upgrade_currency"));
    quote.min_farm_house_level = IntOf(n, "min_farm_house_level_needed");
    quote.can_upgrade = true;
    return quote;
  }
  const int first = current == 0 ? 1 : IntOf(ranges[current - 1], "to_level") + 1;
  float seconds = static_cast<float>(IntOf(range, "base_construction_time_seconds"));
  // One increment for every level of the range up to and including the target: in a range from 6
  // to 10, going from 6 to 7 takes the base and two increments.
  for (int l = first; l <= target; ++l) seconds += static_cast<float>(IntOf(range, "increment_construction_time_seconds"));
  quote.seconds = seconds;
  quote.price = target == IntOf(range, "to_level")
                    ? Amounts(ListIn(range, "last_upgrade_currency"))
                    : Merged(Amounts(ListIn(range, "base_upgrade_currency")),
                             Amounts(ListIn(range, "increment_upgrade_currency")));
  quote.min_farm_house_level = IntOf(range, "min_farm_house_level_needed");
  quote.can_upgrade = true;
  return quote;
}

double BuildingStatValue(const json& table, int level, const std::string& stat_name) {
  const json ranges = ListIn(table, "building_stats");
  if (ranges.empty()) return 0;
  // Stops at the first range that reaches `level`, or at the last range when none does, so a level
  // past the table keeps growing by the last increment.
  size_t i = 0;
  while (i + 1 < ranges.size() && IntOf(ranges[i], "to_level") < level) ++i;
  const int previousTo = i == 0 ? 0 : IntOf(ranges[i - 1], "to_level");
  auto power = [&](const char* list) {
    for (const json& stat : ListIn(ranges[i], list))
      if (stat.is_object() && stat.value("name", std::string()) == stat_name) return stat.value("power", 0.0);
    return 0.0;
  };
  // Increments count from the end of the previous range: with ranges ending at 5 and 10, level 7
  // gives the second range's base plus 2 increments. Level 0 gives the first base alone.
  return power("base_stats") + power("increment_stats") * (level - previousTo);
}

// The three formula tiers join without a jump: 10800 seconds give 10 + 5 = 15 and 46800 give 20 +
// 15 = 35, where the next tier starts. Inside a tier only whole steps count, so 3600 seconds cost
// 2 + 5 = 7.
double FinishUpgradeGemCost(double s) {
  if (s <= 900) return 3;
  if (s <= 1320) return 4;
  if (s <= 1800) return 5;
  if (s <= 10800) return std::floor((s - 1800) / 900) + 5;
  if (s <= 46800) return std::floor((s - 10800) / 1800) + 15;
  return std::floor((s - 46800) / 3600) + 35;
}

bool SettleFinishedConstructions(json& farm, int64_t nowMs) {
  auto it = farm.find(kFarmBuildingsKey);
  if (it == farm.end() || !it->is_array()) return false;
  bool settled = false;
  for (json& building : *it) {
    if (!building.is_object() || !building.value("in_construction", false)) continue;
    const int64_t end = ParseMs(building, "construction_end_time");
    // An end that does not read leaves the construction under way; an end equal to now counts as
    // finished.
    if (end == 0 || end > nowMs) continue;
    building["in_construction"] = false;
    building["level"] = IntOf(building, "level") + 1;
    settled = true;
  }
  return settled;
}

bool AddFarmPlaces(json& farm) {
  json& buildings = farm[kFarmBuildingsKey];
  if (!buildings.is_array()) buildings = json::array();
  bool added = false;
  // Looks the place up first, so a second call adds nothing and existing records keep their level.
  auto place = [&](int kind, int slot) {
    if (FindFarmBuilding(farm, kind, slot)) return;
    buildings.push_back(NewBuildingRecord(kind, slot, wire::kDefaultBuildingSkinId));
    added = true;
  };
  for (int kind : kFixedPlaceKinds) place(kind, 0);
  for (int slot = 0; slot < OpenExtraSlots(farm); ++slot) place(kExtraBuildingKind, slot);
  return added;
}

bool SettleFarm(json& farm, int64_t nowMs) {
  // Settling comes first: a farm house that has just gained a level may open more extra slots, and
  // AddFarmPlaces reads that level. The save counter rises here only for added places; a level
  // gained by settling alone returns true without raising it.
  const bool settled = SettleFinishedConstructions(farm, nowMs);
  if (!AddFarmPlaces(farm)) return settled;
  RaiseFarmCounter(farm, kBuildingsStateSaveCounterKey);
  return true;
}

void RegisterBuildingUpgradeRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                                   BuildingEconomyRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto now = options.nowMs;
  State& state = server.state();
  auto route = [&server, &state, gate, now](const char* path, auto step, std::vector<ObjectiveProgress> progress) {
    AddSignedInAppRoute(server, gate, path, [&state, now, step, progress](const Request& r, const RoadCaller& c) {
      // Read once per request, so the settling, the construction times and the objectives all use
      // the same instant.
      const int64_t at = now();
      return ChangeBuilding(
          state, r, c, at,
          [&](json& farm, json& building, json& account, json& answer) {
            return step(farm, building, account, answer, at);
          },
          progress);
    });
  };
  // A purchase or upgrade counts for the objectives; finishing one early does not.
  route(wire::kBuyUpgradeBuildingPath, StartConstruction, {{.objective_type = objectives_wire::kTypeBuyOrUpgradeBuilding}});
  route(wire::kFinishUpgradeWithGemPath, FinishWithGems, {});
}

}  // namespace sheep::server
