/*
 * Answers four signed-in calls on the caller's farm record: two only read it, two change one
 * placed decoration. A changing call first checks its form fields, then does the lookup, the edit
 * and the counter raise inside one State::Update, and picks its answer from the variables that the
 * lambda filled. Listing, lookup and the award count all pass stored decorations through
 * ValidPlaced, so they agree on which ones exist. The state counter also goes into the app-user
 * record.
 */
#include "server/decoration_routes.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "protocol/daily_objectives.h"
#include "protocol/decorations.h"
#include "protocol/farm.h"
#include "server/app_route_helpers.h"
#include "server/clock.h"
#include "server/daily_objectives.h"
#include "server/farm_state.h"
#include "server/farm_tables.h"
#include "server/jumping_area_routes.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::decorations;

constexpr const char* kPlacedKey = "placed_decorations";
constexpr const char* kStateCounterKey = "decorations_state_save_counter";
constexpr const char* kInventoryCounterKey = "decorations_inventory_save_counter";
// Where a new decoration starts, as the client places it.
constexpr const char* kNewX = "-1749";
constexpr const char* kNewY = "-782";
// The three start values must pass ValidSize and ValidCoordinate. Otherwise a decoration just
// placed would be stored but skipped by PlacedOf and FindPlaced.
constexpr const char* kNewSize = "1";

// A null record, a missing key and a value that is not an integer all read as 0, so a user without
// a farm record gets counter 0.
int IntOf(const json* j, const char* key) {
  if (!j || !j->is_object()) return 0;
  auto it = j->find(key);
  return it != j->end() && it->is_number_integer() ? it->get<int>() : 0;
}

// A plainly written decimal number that is finite; none otherwise.
std::optional<double> Number(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no leading blanks and stops at the first character it can't use: "12px"
  // leaves ptr before end and is refused. It does accept "inf" and "nan", which is why isfinite is
  // checked as well.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Both bounds are included. Text that did not parse counts as out of range, so callers need only
// one check.
bool InRange(std::optional<double> v, double lo, double hi) { return v && *v >= lo && *v <= hi; }

bool ValidSize(std::string_view text) {
  return InRange(Number(text), wire::kMinDecorationSize, wire::kMaxDecorationSize);
}
bool ValidCoordinate(std::string_view text) {
  return InRange(Number(text), -wire::kMaxDecorationCoordinate, wire::kMaxDecorationCoordinate);
}

// A stored decoration whose numbers do not read is not handed out nor counted.
bool ValidPlaced(const json& d) {
  // The defaults -1 and empty text fail their checks, so a record that lacks one of these four
  // fields is invalid.
  return d.is_object() && d.value("decoration_index", -1) >= 0 &&
         ValidSize(d.value("user_selected_size", std::string())) &&
         ValidCoordinate(d.value("map_position_x", std::string())) &&
         ValidCoordinate(d.value("map_position_y", std::string()));
}

// Returns a filtered copy, empty for a null farm. ApplySkinChange counts this same list, so a
// skipped record uses up no award.
json PlacedOf(const json* farm) {
  json list = json::array();
  if (!farm || !farm->contains(kPlacedKey) || !(*farm)[kPlacedKey].is_array()) return list;
  for (const json& d : (*farm)[kPlacedKey])
    if (ValidPlaced(d)) list.push_back(d);
  return list;
}

// The decoration awards the caller's stars have earned, as the star map counts them.
int EarnedDecorations(const json& farm) { return EarnedCertAwards(farm, protocol::farm::kAwardDecoration); }

// Makes the list when it is missing or not an array, so after a null return the caller can
// push_back straight away. The pointer goes into that list and must not be used once the list has
// grown.
json* FindPlaced(json& farm, int index) {
  json& list = farm[kPlacedKey];
  if (!list.is_array()) list = json::array();
  for (json& d : list)
    if (ValidPlaced(d) && d.value("decoration_index", -1) == index) return &d;
  return nullptr;
}

// Only the exact lower-case words count; "True" or "1" gives none, which the callers answer with
// kInvalid.
std::optional<bool> BoolField(const std::string& text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

const Refusal kInvalid{400, wire::kCodeInvalidDecoration, "a decoration field is missing or out of range"};
const Refusal kNotFound{404, wire::kCodeDecorationNotFound, "no placed decoration has that index"};
const Refusal kNotOwned{403, wire::kCodeDecorationSkinNotOwned, "the decoration skin is not owned"};
const Refusal kNoAward{409, wire::kCodeNoDecorationAwardLeft, "every earned decoration is placed"};
// Shares its wire code with kInvalid; only the status 409 and the text tell the two apart.
const Refusal kTaken{409, wire::kCodeInvalidDecoration, "that decoration index is taken"};

Reply Inventory(State& state, const RoadCaller& caller) {
  json answer;
  // The answer is built inside Read because farm points into the records. Nothing is created here:
  // a user without a farm record gets an empty list and counter 0.
  state.Read([&](const Records& doc) {
    const json* farm = FindFarmUserRecord(doc, caller.user_id);
    json owned = farm && farm->contains(kFarmDecorationSkinsKey) && (*farm)[kFarmDecorationSkinsKey].is_array()
                     ? (*farm)[kFarmDecorationSkinsKey]
                     : json::array();
    answer = {{"user_decoration_skins_inventory_info", std::move(owned)},
              {kInventoryCounterKey, IntOf(farm, kInventoryCounterKey)}};
  });
  return JsonReply(answer);
}

Reply Placed(State& state, const RoadCaller& caller) {
  json answer;
  state.Read([&](const Records& doc) {
    const json* farm = FindFarmUserRecord(doc, caller.user_id);
    answer = {{"user_placed_decorations_info", PlacedOf(farm)}, {kStateCounterKey, IntOf(farm, kStateCounterKey)}};
  });
  return JsonReply(answer);
}

// Places a new decoration or gives a placed one another skin; the refusal, if any.
std::optional<Refusal> ApplySkinChange(json& farm, bool isNew, int index, int skinId) {
  // Ownership comes first for both cases, so a skin that is not owned gives kNotOwned even when
  // the index is unknown or taken.
  if (!OwnsDecorationSkin(farm, kFarmDecorationType, skinId)) return kNotOwned;
  if (!isNew) {
    // Only the skin id changes: size, position and flip stay, and no further award is needed.
    json* placed = FindPlaced(farm, index);
    if (!placed) return kNotFound;
    (*placed)["decoration_skin_id"] = skinId;
    return std::nullopt;
  }
  if (FindPlaced(farm, index)) return kTaken;
  // With 3 decorations earned, the third can still be placed (2 < 3) and a fourth gets kNoAward.
  // The client picks the index, so indexes may have gaps; the count, not the index, is what is
  // limited.
  if (static_cast<int>(PlacedOf(&farm).size()) >= EarnedDecorations(farm)) return kNoAward;
  farm[kPlacedKey].push_back({{"decoration_index", index},
                              {"decoration_skin_id", skinId},
                              {"user_selected_size", kNewSize},
                              {"map_position_x", kNewX},
                              {"map_position_y", kNewY},
                              {"is_flipped", false}});
  return std::nullopt;
}

Reply ChangeSkin(State& state, const Request& request, const RoadCaller& caller) {
  const std::optional<bool> isNew = BoolField(request.Field(wire::kFieldNewDecoration));
  const std::optional<int> index = WholeNumber(request.Field(wire::kFieldDecorationIndex));
  const std::optional<int> skinId = WholeNumber(request.Field(wire::kFieldDecorationSkinId));
  // Bad fields are answered before Update, so they never touch the state. The skin id needs no
  // range check here, as ApplySkinChange looks it up among the owned skins.
  if (!isNew || !index || *index < 0 || !skinId) return ErrorAnswer(kInvalid);
  std::optional<Refusal> refusal;
  int counter = 0;
  json objectives = json::object();
  bool kept = state.Update([&](Records& doc) {
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    refusal = ApplySkinChange(farm, *isNew, *index, *skinId);
    // A refusal leaves before the counter and the daily objective, so both move only with a real
    // change, in the same update as that change.
    if (refusal) return;
    counter = RaiseFarmCounter(farm, kStateCounterKey);
    AdvanceDailyObjectives(doc, caller.user_id, UnixMsNow(),
                           {{.objective_type = protocol::daily_objectives::kTypeChangeDecorationSkin}}, objectives);
  });
  // This must come before the other answers: when the update was not kept, counter may hold a
  // number that was never saved.
  if (!kept) return NotKeptAnswer();
  if (refusal) return ErrorAnswer(*refusal);
  objectives[wire::kDecorationsStateSaveCounterPath] = counter;
  return JsonReply(objectives);
}

Reply MoveResize(State& state, const Request& request, const RoadCaller& caller) {
  const std::optional<int> index = WholeNumber(request.Field(wire::kFieldDecorationIndex));
  const std::string size = request.Field(wire::kFieldUserSelectedSize);
  const std::string x = request.Field(wire::kFieldMapPositionX);
  const std::string y = request.Field(wire::kFieldMapPositionY);
  const std::optional<bool> flipped = BoolField(request.Field(wire::kFieldIsFlipped));
  // A negative index is not refused here. FindPlaced matches only records with an index of 0 or
  // more, so it ends as kNotFound. The texts checked here are stored unchanged and pass
  // ValidPlaced later, so a moved decoration stays visible.
  if (!index || !flipped || !ValidSize(size) || !ValidCoordinate(x) || !ValidCoordinate(y))
    return ErrorAnswer(kInvalid);
  bool found = false;
  int counter = 0;
  bool kept = state.Update([&](Records& doc) {
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    json* placed = FindPlaced(farm, *index);
    found = placed != nullptr;
    if (!found) return;
    (*placed)["user_selected_size"] = size;
    (*placed)["map_position_x"] = x;
    (*placed)["map_position_y"] = y;
    (*placed)["is_flipped"] = *flipped;
    counter = RaiseFarmCounter(farm, kStateCounterKey);
  });
  if (!kept) return NotKeptAnswer();
  if (!found) return ErrorAnswer(kNotFound);
  return JsonReply({{wire::kDecorationsStateSaveCounterPath, counter}});
}

}  // namespace

// Reads only, so building the app-user record creates no farm record; without one the counter is
// 0.
void AddDecorationFieldsToAppUser(const Records& doc, const std::string& userId, json& appUser) {
  appUser["pellowvarne_user"][kStateCounterKey] = IntOf(FindFarmUserRecord(doc, userId), kStateCounterKey);
}

void RegisterDecorationRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  // The handlers keep a reference to the server's state, so they must not outlive the server.
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kUserDecorationSkinsInventoryPath,
                      [&state](const Request&, const RoadCaller& c) { return Inventory(state, c); });
  AddSignedInAppRoute(server, gate, wire::kUserPlacedDecorationsInfoPath,
                      [&state](const Request&, const RoadCaller& c) { return Placed(state, c); });
  AddSignedInAppRoute(server, gate, wire::kChangeDecorationSkinPath,
                      [&state](const Request& r, const RoadCaller& c) { return ChangeSkin(state, r, c); });
  AddSignedInAppRoute(server, gate, wire::kMoveResizeDecorationPath,
                      [&state](const Request& r, const RoadCaller& c) { return MoveResize(state, r, c); });
}

}  // namespace sheep::server
