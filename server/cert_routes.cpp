/*
 * Sells the next star of a certificate and grants the decoration skins that a total of stars has
 * earned. A purchase settles the farm, measures what the star needs through a table of named
 * measures and then debits the price, all in one state change that a refusal discards. A claim
 * looks at the stars owned, not at the buildings, and can be repeated without granting twice. The
 * app-user record gets a copy of the star counts and of the skins' counter.
 */
#include "server/cert_routes.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "protocol/certificates.h"
#include "protocol/daily_objectives.h"
#include "protocol/farm.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/building_upgrade_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"
#include "server/daily_objectives.h"
#include "server/farm_state.h"
#include "server/farm_tables.h"
#include "server/jumping_area_routes.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::certificates;
namespace farm_wire = protocol::farm;

constexpr const char* kDecorationsCounterKey = "decorations_inventory_save_counter";

// Takes a pointer so that callers can hand on a missing record, and accepts integers only: a level
// stored as 3.0 reads as 0.
int IntOf(const json* j, const char* key) {
  if (!j || !j->is_object()) return 0;
  auto it = j->find(key);
  return it != j->end() && it->is_number_integer() ? it->get<int>() : 0;
}

// ---- what a star level needs, measured on the farm record as the clients measure it ----

// A building whose stat counts: the first record of the kind, or of the kind and slot.
struct Pick {
  int kind;
  int slot = -1;
};

// A record without a slot index reads as slot 0. Later records of the same kind and slot are
// ignored.
const json* FindFirst(const json& buildings, Pick pick) {
  for (const json& b : buildings)
    if (b.is_object() && IntOf(&b, "building_type") == pick.kind &&
        (pick.slot < 0 || IntOf(&b, "building_slot_index") == pick.slot))
      return &b;
  return nullptr;
}

struct Farm {
  const json& record;
  const json& buildings;
  const std::string& need;  // also the building stat's name for stat needs

  // A missing building measures 0.
  double StatSum(std::initializer_list<Pick> picks) const {
    double sum = 0;
    // A building at level 0 still adds its base stat, so the sum depends on the level-0 records
    // being there; SettleFarm adds them before a purchase is measured.
    for (Pick pick : picks)
      if (const json* b = FindFirst(buildings, pick))
        if (const json* table = BuildingTableFor(pick.kind)) sum += BuildingStatValue(*table, IntOf(b, "level"), need);
    return sum;
  }
  double LevelOf(int kind) const {
    const json* b = FindFirst(buildings, {kind});
    return b ? IntOf(b, "level") : 0;
  }
};

struct NeedMeasure {
  const char* name;
  double (*measure)(const Farm&);
};

// NeedValue searches this table by name, so a new need requires a row here: a name without one
// measures 0, and a star asking for more than 0 of it cannot be bought.
const NeedMeasure kNeedMeasures[] = {
    {farm_wire::kNeedBuildingsWithSpecialSkin,
     [](const Farm& f) {
       const auto special = [](const json& b) { return IntOf(&b, "building_skin_id") > 2; };
       return static_cast<double>(std::count_if(f.buildings.begin(), f.buildings.end(), special));
     }},
    {farm_wire::kNeedOwnedBuildingSkins,
     [](const Farm& f) {
       auto skins = f.record.find(kFarmBuildingSkinsKey);
       return skins != f.record.end() && skins->is_array() ? static_cast<double>(skins->size()) : 0.0;
     }},
    {farm_wire::kNeedFarmHouseLevel, [](const Farm& f) { return f.LevelOf(1); }},
    {farm_wire::kNeedTotalBuildingLevels,
     [](const Farm& f) {
       double sum = 0;
       for (const json& b : f.buildings) sum += IntOf(&b, "level");
       return sum;
     }},
    {farm_wire::kNeedFarmStatA,
     [](const Farm& f) {
       // Each pick finds a single record, so the extra buildings are listed slot by slot; a bare
       // {6} would count just the first of them.
       return f.StatSum({{1}, {2}, {3}, {5}, {6, 0}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6}, {6, 7}, {6, 8}});
     }},
    {farm_wire::kNeedFarmStatB, [](const Farm& f) { return f.StatSum({{1}, {4}}); }},
    {farm_wire::kNeedFoodProductionStat, [](const Farm& f) { return f.StatSum({{5}}); }},
    {farm_wire::kNeedBarnLevel, [](const Farm& f) { return f.LevelOf(2); }},
    {farm_wire::kNeedBarnSheepCapacity, [](const Farm& f) { return f.StatSum({{2}}); }},
    // The server keeps no sheep skins: that need measures none here.
    {farm_wire::kNeedOwnedSheepSkins, [](const Farm&) { return 0.0; }},
};

double NeedValue(const json& farm, const std::string& need) {
  auto buildings = farm.find(kFarmBuildingsKey);
  // Without buildings every need measures 0, even the owned building skins, which are kept in a
  // list of their own.
  if (buildings == farm.end() || !buildings->is_array() || buildings->empty()) return 0;
  for (const NeedMeasure& m : kNeedMeasures)
    if (need == m.name) return m.measure(Farm{farm, *buildings, need});
  return 0;
}

// Every need of the level is reached; a count that does not read is not.
bool NeedsMet(const json& farm, const json& level) {
  auto needs = level.find("needed_stats");
  if (needs == level.end() || !needs->is_array()) return true;
  // Reaching the exact count is enough: a need of 12 passes at 12 and fails at 11. One entry that
  // falls short fails the whole level.
  for (const json& entry : *needs) {
    if (!entry.is_object()) return false;
    std::optional<eng::Decimal> needed = eng::Decimal::ParseAnyStyle(entry.value("count", std::string()));
    if (!needed || NeedValue(farm, entry.value("name", std::string())) < needed->ToDouble()) return false;
  }
  return true;
}

// ---- the purchase ----

// The price of one level; none when a count is not a number.
std::optional<CurrencyAmounts> PriceOf(const json& level) {
  CurrencyAmounts price;
  auto list = level.find("star_claim_price_currency");
  // A level without a price list costs nothing: the empty price passes DebitCurrencies without a
  // change to the account.
  if (list == level.end() || !list->is_array()) return price;
  for (const json& entry : *list) {
    std::optional<eng::Decimal> count = eng::Decimal::ParseAnyStyle(entry.value("count", std::string()));
    if (!count) return std::nullopt;
    price.emplace_back(entry.value("name", std::string()), *count);
  }
  return price;
}

// Creates what is missing and sets any star field that is not an integer to 0, which is why
// TakeStar can read a count without checking it. It writes to the farm, so it belongs inside a
// state change.
json& StarsIn(json& farm) {
  json& stars = farm[kCertStarsKey];
  if (!stars.is_object()) stars = json::object();
  for (const CertStarsField& f : kCertStarsFields)
    if (!stars[f.stars].is_number_integer()) stars[f.stars] = 0;
  return stars;
}

const Refusal kTop{409, wire::kCodeCertAtTopLevel, "the certificate has no further star"};
const Refusal kNeeds{409, wire::kCodeCertNeedsNotMet, "the farm does not reach what the star needs"};
const Refusal kShort{402, protocol::kCodeNotEnoughCurrency, "not enough currency"};

// Why the next star may not be had now, or none: then it is paid and added.
std::optional<Refusal> TakeStar(json& farm, json& account, const char* starsField, const json& levels, json& answer) {
  json& stars = StarsIn(farm);
  const int owned = stars[starsField].get<int>();
  // The count of stars owned is also the index of the next one: with 0 owned the first entry is
  // used, and with 5 owned of 5 entries there is none left.
  if (owned < 0 || owned >= static_cast<int>(levels.size())) return kTop;
  const json& level = levels[static_cast<size_t>(owned)];
  if (!level.is_object() || !NeedsMet(farm, level)) return kNeeds;
  std::optional<CurrencyAmounts> price = PriceOf(level);
  json updated = json::array();
  // A price that does not parse stops the sale under the same refusal as a short balance. The
  // debit is the last test because it already writes to the account when it succeeds.
  if (!price || !DebitCurrencies(account, *price, updated)) return kShort;
  stars[starsField] = owned + 1;
  // `stars` refers into the farm record, so the answer must be filled after the raise to carry the
  // new count.
  answer = {{"updated_currency_info", std::move(updated)}, {kCertStarsKey, stars}};
  return std::nullopt;
}

Reply BuyStar(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  const std::string cert = request.Field(wire::kFieldCertName);
  const char* starsField = CertStarsFieldOf(cert);
  const json* levels = CertStarLevels(cert);
  if (!starsField || !levels) return ErrorAnswer(400, wire::kCodeUnknownCertificate, "no certificate of that name");
  const std::string appId = request.Field(protocol::kFieldAppId);
  std::optional<Refusal> refusal;
  json answer;
  // A refusal writes nothing, not even the settling of the farm.
  bool kept = state.Change([&](Records& doc) {
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    // The needs are measured on the farm as of now, as the client measures them.
    SettleFarm(farm, nowMs);
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object()) account = json::object();
    refusal = TakeStar(farm, account, starsField, *levels, answer);
    // Objectives come after the sale because TakeStar assigns the whole answer and would discard
    // fields added earlier.
    if (!refusal)
      AdvanceDailyObjectives(doc, caller.user_id, nowMs,
                             {{.objective_type = protocol::daily_objectives::kTypeBuyCertificateStar}}, answer);
    return !refusal;
  });
  if (refusal) return ErrorAnswer(*refusal);
  if (!kept) return NotKeptAnswer();
  return JsonReply(answer);
}

// The decoration skin award of that skin whose level the caller's stars
// reach; none when no such award is earned.
const json* EarnedSkinAward(int totalStars, int skinId) {
  const json& table = CertStarsTable();
  auto awards = table.find("cert_rewards_for_levels");
  if (awards == table.end() || !awards->is_array()) return nullptr;
  // An award for 10 stars is found at a total of 10, not at 9. An entry without for_level reads as
  // 0 and is passed over. The first match in table order supplies the title.
  for (const json& award : *awards)
    if (award.value("award_type", std::string()) == farm_wire::kAwardDecorationSkin &&
        award.value("secondary_type", -1) == skinId && award.value("for_level", 0) >= 1 &&
        award.value("for_level", 0) <= totalStars)
      return &award;
  return nullptr;
}

Reply ClaimSkin(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  const std::optional<int> skinId = WholeNumber(request.Field(wire::kFieldDecorationSkinId));
  if (!skinId) return ErrorAnswer(400, wire::kCodeAwardNotEarned, "the skin id is not a whole number");
  const json* award = nullptr;
  bool granted = false;
  int counter = 0;
  bool kept = state.Update([&](Records& doc) {
    granted = false;
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    award = EarnedSkinAward(CertStarTotal(farm), *skinId);
    // Read before the early return, so that a repeated claim still answers the current counter,
    // with granted false.
    counter = IntOf(&farm, kDecorationsCounterKey);
    // Granted once: a claim for a skin already owned answers the list as it is.
    if (!award || OwnsDecorationSkin(farm, kFarmDecorationType, *skinId)) return;
    json& owned = farm[kFarmDecorationSkinsKey];
    if (!owned.is_array()) owned = json::array();
    owned.push_back({{"decoration_skin_id", *skinId},
                     {"decoration_type", 0},
                     {"purchase_time", eng::DateTime::FromUnixMs(nowMs).ToIso8601()},
                     {"header_text", award->value("custom_title", std::string())},
                     {"header_text_localization_key", award->value("custom_title_localization_key", std::string())}});
    counter = RaiseFarmCounter(farm, kDecorationsCounterKey);
    granted = true;
  });
  if (!kept) return NotKeptAnswer();
  if (!award) return ErrorAnswer(409, wire::kCodeAwardNotEarned, "no earned award gives that skin");
  return JsonReply({{wire::kDecorationsInventorySaveCounterPath, counter}, {wire::kGrantedPath, granted}});
}

}  // namespace

// Reads `doc` without creating anything in it: a user without a farm record, or without stars in
// it, gets 0 in every star field.
void AddCertFieldsToAppUser(const Records& doc, const std::string& userId, json& appUser) {
  const json* farm = FindFarmUserRecord(doc, userId);
  json stars = json::object();
  // operator[] on a const json needs the key to exist, hence the test with contains first.
  const json* kept = farm && farm->contains(kCertStarsKey) ? &(*farm)[kCertStarsKey] : nullptr;
  for (const CertStarsField& f : kCertStarsFields) stars[f.stars] = IntOf(kept, f.stars);
  appUser[kCertStarsKey] = std::move(stars);
  appUser["pellowvarne_user"][kDecorationsCounterKey] = IntOf(farm, kDecorationsCounterKey);
}

void RegisterCertRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, CertRouteOptions options) {
  // Filled in before the copy below is taken, since the handlers call that copy at each request
  // and an empty function would throw.
  if (!options.nowMs) options.nowMs = UnixMsNow;
  State& state = server.state();
  auto now = options.nowMs;
  AddSignedInAppRoute(server, gate, wire::kBuyCertStarPath,
                      [&state, now](const Request& r, const RoadCaller& c) { return BuyStar(state, r, c, now()); });
  AddSignedInAppRoute(server, gate, wire::kClaimDecorationSkinAwardPath,
                      [&state, now](const Request& r, const RoadCaller& c) { return ClaimSkin(state, r, c, now()); });
}

}  // namespace sheep::server
