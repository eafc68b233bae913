// Building upgrades: the level-table lookups that price the next level, the
// two purchases that start and finish a construction, the check that notices
// finished constructions, and the construction animation.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/app_call.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/building_economy.h"
#include "protocol/farm.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/animation_delayer.h"
#include "ui/show_countdown_text_script.h"
#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {
namespace {

namespace wire = protocol::building_economy;
namespace farm_wire = protocol::farm;
using Row = TolvernWarningManager_TextObject;
using Construction = GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building_Construction;
using Currency = GameGeneralBuildingLevelInfo_BuildingLevelInfo_Currency;
using Info = FarmManagerScript::BuildingUpgradeInfo;

// Must match the token inside kFarmHouseLevel's text, since OpenUpgradeDialog replaces exactly
// this string with the number.
constexpr const char* kLevelPlaceholder = "{level}";
constexpr double kEndSoundRepeatSeconds = 0.1;  // several ends close together sound once
constexpr double kEarlyGameSeconds = 0.2;       // before this the end sound waits this long
constexpr float kAnimationSeconds = 4;
constexpr int kGlowCount = 30;

constexpr TextPair kHeader{"Building", "building_upgrade_dialog_header"};
constexpr TextPair kUnderConstruction{"This building is already under construction.",
                                      "building_upgrade_under_construction"};
constexpr TextPair kTopLevel{"This building has reached its top level.", "building_upgrade_top_level"};
constexpr TextPair kFarmHouseLevel{"Upgrade your farm house to level {level} first.",
                                   "building_upgrade_farm_house_level"};
constexpr TextPair kOk{"OK", "building_upgrade_ok"};

// Builds the header, the body and one OK button. The level is given only for a body that contains
// the placeholder; without a dialog manager nothing opens.
void OpenUpgradeDialog(MainScript* hub, const TextPair& body, std::optional<int> level) {
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kHeader.english, kHeader.key));
  Row text(TextType::NormalText, body.english, body.key);
  if (level) text.inlineVariables = {{0, {{kLevelPlaceholder, std::to_string(*level)}}}};
  rows.emplace_back(std::move(text));
  rows.emplace_back(Row(TextType::WhiteButton, kOk.english, kOk.key, {}, {}, true));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

OrderedCurrencyAmounts Needed(const FarmManagerScript::UpgradePrice& price) {
  OrderedCurrencyAmounts needed;
  // Table counts are doubles while balances are Decimal, so amounts are converted here just as
  // BuyUpgradeBuildingCall converts them for its own comparison.
  for (const Currency& c : price) needed.emplace_back(c.name, eng::Decimal::FromDouble(c.count));
  return needed;
}

// The prompt receives the whole price, not just the currencies that fall short, and keeps the
// retry for later. Without a market script neither is used.
void OpenMissingCurrencies(MainScript* hub, const FarmManagerScript::UpgradePrice& price,
                           std::function<void()> retry) {
  if (MarketManagerScript* market = hub ? hub->marketManagerScript.get() : nullptr)
    market->OpenMissingCurrenciesPrompt(Needed(price), std::move(retry));
}

// base + increment: a name already in the list adds up, any other is appended.
FarmManagerScript::UpgradePrice Merged(FarmManagerScript::UpgradePrice price,
                                       const FarmManagerScript::UpgradePrice& increment) {
  // The price came in by value, so the level table's own list stays unchanged. For example {a 100}
  // with the increment {a 20, b 5} becomes {a 120, b 5}.
  for (const Currency& add : increment) {
    auto it = std::find_if(price.begin(), price.end(), [&](const Currency& c) { return c.name == add.name; });
    if (it != price.end()) it->count += add.count;
    else price.push_back(add);
  }
  return price;
}

// Two runs of kind numbers, so the result depends on the order of the building_kind constants: a
// kind inserted inside a run becomes upgradable without any change here.
bool IsUpgradableKind(int kind) {
  return (kind >= building_kind::FarmHouse && kind <= building_kind::ExtraBuilding) ||
         (kind >= building_kind::GemMine && kind <= building_kind::Hotel);
}

// Points into the user record itself, so writing through the result changes the player's data.
// Null means that the kind has no such clock.
std::string* RevenueClock(AppUserObject_user& user, int kind) {
  switch (kind) {
    case building_kind::GemMine: return &user.last_time_gem_mine_collected;
    case building_kind::TollBooth: return &user.last_time_toll_booth_money_collected;
    case building_kind::Hotel: return &user.last_time_hotel_money_collected;
    default: return nullptr;
  }
}

// Covers the same three kinds as RevenueClock. Null means the level of the kind is not capped by
// awards in CheckIfBuildingUpgradesHasFinished.
const char* AwardTypeOf(int kind) {
  switch (kind) {
    case building_kind::GemMine: return farm_wire::kAwardGemMine;
    case building_kind::TollBooth: return farm_wire::kAwardTollBooth;
    case building_kind::Hotel: return farm_wire::kAwardHotel;
    default: return nullptr;
  }
}

constexpr ModularApiCallOptions kPurchaseOptions{.auto_add_to_failed_requests = false,
                                                 .show_internal_and_request_errors = true,
                                                 .without_auth = false,
                                                 .wait_if_no_user_data = true,
                                                 .auto_reject_if_already_waiting_user_data = false};

// The refusals that show their own dialog bring back the server's balances; a
// lost answer leaves the payment unknown, so they come back then too.
constexpr const char* kShownRefusals[] = {wire::kCodeAlreadyUnderConstruction, wire::kCodeFarmHouseLevelTooLow,
                                          wire::kCodeAlreadyTopLevel, protocol::kCodeNotEnoughCurrency};
constexpr CallPolicy kBuyPolicy{.apply_currencies = true,
                                .apply_objectives = true,
                                .repair_codes = kShownRefusals,
                                .repair_without_answer = true};
// Finishing for gems: any error answer with a code, or a lost answer, brings them back.
constexpr CallPolicy kFinishPolicy{
    .apply_currencies = true, .repair = CallRepair::OnErrorCode, .repair_without_answer = true};

// The tile and countdown of a building place; none for kinds without one.
struct Place {
  // Raw pointers read from the farm's Refs for immediate use; either may be null, so callers test
  // each one and look the place up again instead of keeping it.
  BuildingBottomTileGridScript* tile = nullptr;
  ShowCountdownTextScript* countdown = nullptr;
};

eng::Vec3 RandomPointInTriangle(eng::Vec3 a, eng::Vec3 b, eng::Vec3 c) {
  // The square root spreads the points evenly over the area; without it they would crowd at corner
  // a. Random values 0.25 and 0.5 give r = 0.5 and weights 0.5, 0.25 and 0.25, which always add up
  // to 1, so the point stays inside.
  const float r = std::sqrt(static_cast<float>(eng::GameRandom().Value01()));
  const float u = static_cast<float>(eng::GameRandom().Value01());
  auto mix = [&](float pa, float pb, float pc) { return (1 - r) * pa + r * (1 - u) * pb + r * u * pc; };
  return {mix(a.x, b.x, c.x), mix(a.y, b.y, c.y), 0};
}

}  // namespace

namespace {
// The one mapping from kind and slot to scene objects. The slot matters only for extra buildings;
// the other kinds listed have a single place and ignore it.
Place PlaceOf(const FarmManagerScript& f, int kind, int slot) {
  switch (kind) {
    case building_kind::FarmHouse: return {f.farmHouseBottomTileScript.get(), f.farmHouseConstructionCountdownScript.get()};
    case building_kind::Barn: return {f.barnBottomTileScript.get(), f.barnConstructionCountdownScript.get()};
    case building_kind::Veterinary:
      return {f.veterinaryBottomTileScript.get(), f.veterinaryConstructionCountdownScript.get()};
    case building_kind::WorkerHousing:
      return {f.workerHousingBottomTileScript.get(), f.workerHousingConstructionCountdownScript.get()};
    case building_kind::FoodProduction:
      return {f.foodProductionBottomTileScript.get(), f.foodProductionConstructionCountdownScript.get()};
    case building_kind::GemMine: return {f.gemMineBottomTileScript.get(), f.gemMineConstructionCountdownScript.get()};
    case building_kind::TollBooth:
      return {f.tollBoothBottomTileScript.get(), f.tollBoothConstructionCountdownScript.get()};
    case building_kind::Hotel: return {f.hotelBottomTileScript.get(), f.hotelConstructionCountdownScript.get()};
    case building_kind::ExtraBuilding: {
      Place place;
      // A negative slot turns into a huge index here, so both tests below check the sign first.
      // The two lists are bounded separately, as one may be shorter than the other.
      const size_t i = static_cast<size_t>(slot);
      if (slot >= 0 && i < f.extraBuildingBottomTileScriptsList.size())
        place.tile = f.extraBuildingBottomTileScriptsList[i].get();
      if (slot >= 0 && i < f.extraBuildingConstructionCountdownScriptsList.size())
        place.countdown = f.extraBuildingConstructionCountdownScriptsList[i].get();
      return place;
    }
    default: return {};
  }
}
}  // namespace

void FarmManagerScript::VisitBuildingUpgradesRefs(eng::RefVisitor& v) {
  v(constructionStartAnim_GroundTransformPrototype);
  v(constructionStartAnim_GlowUpTransformPrototype);
  v(constructionStartAnim_GlowDownTransformPrototype);
}

// The level passed in is the one the building has now; time, price and farm house level describe
// the step to level + 1. Callers must read can_upgrade first, since the early returns leave the
// other fields unfilled.
FarmManagerScript::BuildingUpgradeInfo FarmManagerScript::GetBuildingUpgradeInfo(int building_type, int level) const {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().general_building_level_info) return {};
  const auto* table =
      hub->GetPlayerData().general_building_level_info->building_level_info.ForBuildingType(building_type);
  if (!table || table->construction_levels_info.empty()) return {};
  const std::vector<Construction>& ranges = table->construction_levels_info;

  // Finds the first range reaching the present level and the first reaching the level after it;
  // this needs ranges sorted by to_level. With ranges ending at 5 and 10, level 3 gives 0 and 0,
  // level 5 gives 0 and 1, level 10 gives 1 and none, and level 11 finds neither.
  int current = -1, next = -1;
  for (int i = 0; i < static_cast<int>(ranges.size()); ++i) {
    if (current < 0 && ranges[i].to_level >= level) current = i;
    if (ranges[i].to_level >= level + 1) {
      next = i;
      break;
    }
  }
  // The level lies beyond the last range, so there is nothing to price.
  if (current < 0) return {};
  const int target = level + 1;
  const Construction& range = ranges[current];
  Info info{.range_index = current};
  if (range.to_level < target) {
    // The current range ends here: the next level opens the next range at its base.
    if (next < 0) return info;
    const Construction& n = ranges[next];
    info.seconds = n.base_construction_time_seconds;
    // A next range of a single level is entered and completed at once, so its last price applies.
    // With ranges ending at 5 and 6, going from 5 to 6 pays last_upgrade_currency; with 5 and 10
    // it pays the base price.
    info.price = target == n.to_level ? n.last_upgrade_currency : n.base_upgrade_currency;
    info.min_farm_house_level = n.min_farm_house_level_needed;
    info.can_upgrade = true;
    return info;
  }
  // One time increment for every level from the range's first to the target.
  const int first = current == 0 ? 1 : ranges[current - 1].to_level + 1;
  // With ranges ending at 5 and 10, level 7 aims at 8 and the range starts at 6, so levels 6, 7
  // and 8 add three increments to the base time. In the first range counting starts at 1, so level
  // 0 adds one.
  float seconds = static_cast<float>(range.base_construction_time_seconds);
  // The sum is built in float, one step at a time, so with fractional increments it can differ
  // slightly from a single multiplication in double.
  for (int l = first; l <= target; ++l) seconds += static_cast<float>(range.increment_construction_time_seconds);
  info.seconds = seconds;
  // The increment price is merged once, however far into the range.
  info.price = target == range.to_level ? range.last_upgrade_currency
                                        : Merged(range.base_upgrade_currency, range.increment_upgrade_currency);
  info.min_farm_house_level = range.min_farm_house_level_needed;
  info.can_upgrade = true;
  return info;
}

// Takes the seconds left. Short, zero and negative times all cost the minimum of 3, and the price
// never falls as the time grows.
double FarmManagerScript::GetFinishUpgradeGemCost(double s) {
  if (s <= 900) return 3;
  if (s <= 1320) return 4;
  if (s <= 1800) return 5;
  // Each band starts from the price at which the previous one ends, so the bounds and the added
  // constants must change together. 2700 seconds cost 1 + 5 = 6, 10800 cost 10 + 5 = 15, 12600
  // cost 1 + 15 = 16, and 46800 cost 20 + 15 = 35.
  if (s <= 10800) return std::floor((s - 1800) / 900) + 5;
  if (s <= 46800) return std::floor((s - 10800) / 1800) + 15;
  return std::floor((s - 46800) / 3600) + 35;
}

namespace {
// An extra building place that the farm house opened after the last fetch has
// no record here yet; the server holds it at level 0, and so does this copy
// from its first purchase on.
UserBuildingsInfoResult_UserBuildingInfoObject* OpenedExtraPlace(const FarmManagerScript& farm,
                                                                 UserBuildingsInfoResult& buildings, int slot) {
  // The number of extra places is a farm house stat, so the current farm house level decides which
  // slots exist.
  const int level = buildings.FarmHouseLevel();
  const double slots =
      farm.GetBuildingStatValue(building_kind::FarmHouse, level, farm_wire::kStatExtraBuildingSlots).first;
  // Slots count from 0: a stat of 2 opens slots 0 and 1 and refuses slot 2, which would need 3.
  if (slot < 0 || slots < static_cast<double>(slot + 1)) return nullptr;
  UserBuildingsInfoResult_UserBuildingInfoObject place;
  place.building_type = building_kind::ExtraBuilding;
  place.building_slot_index = slot;
  place.building_skin_id = wire::kDefaultBuildingSkinId;
  // Growing the vector can move every record, so record pointers taken earlier are no longer
  // valid. The pointer returned holds only until the list grows again.
  buildings.user_buildings_info.push_back(place);
  return &buildings.user_buildings_info.back();
}
}  // namespace

// Refusals are tested in a fixed order: no record, already in construction, no next level, farm
// house too low, too little currency. No payment or construction change happens until all have
// passed; from there the local state runs ahead of the server, and the routine reconciles it.
eng::RoutineHandle FarmManagerScript::BuyUpgradeBuildingCall(int building_type, int building_slot_index) {
  MainScript* hub = mainscript.get();
  PlayerData* data = hub ? &hub->GetPlayerData() : nullptr;
  UserBuildingsInfoResult_UserBuildingInfoObject* record =
      data && data->saved_user_buildings_info
          ? data->saved_user_buildings_info->FindBuilding(building_type, building_slot_index)
          : nullptr;
  // Only extra buildings may lack a record legitimately. The one added here stays in the list even
  // if a later test refuses the purchase.
  if (!record && data && data->saved_user_buildings_info && building_type == building_kind::ExtraBuilding)
    record = OpenedExtraPlace(*this, *data->saved_user_buildings_info, building_slot_index);
  if (!record) {
    eng::Log::Warn("farm: no building record to upgrade at kind " + std::to_string(building_type) + " slot " +
                   std::to_string(building_slot_index));
    return {};
  }
  const Info info = GetBuildingUpgradeInfo(building_type, record->level);
  const int farmHouseLevel = data->saved_user_buildings_info->FarmHouseLevel();
  if (record->in_construction) {
    OpenUpgradeDialog(hub, kUnderConstruction, std::nullopt);
    return {};
  }
  if (!info.can_upgrade) {
    OpenUpgradeDialog(hub, kTopLevel, std::nullopt);
    return {};
  }
  // A minimum of 0 means that the level asks nothing of the farm house.
  if (info.min_farm_house_level != 0 && farmHouseLevel < info.min_farm_house_level) {
    OpenUpgradeDialog(hub, kFarmHouseLevel, info.min_farm_house_level);
    return {};
  }

  CurrencyFunctionsScript* currencies = Currencies(hub);
  eng::Ref<FarmManagerScript> self = this;
  // Retrying repeats the whole call, so every test runs again on the state of that moment. The Ref
  // lets the callback outlive the farm script.
  auto retry = [self, building_type, building_slot_index] {
    if (FarmManagerScript* farm = self.get()) farm->BuyUpgradeBuildingCall(building_type, building_slot_index);
  };
  // Every currency is checked before any is taken, so a price in two currencies is never half
  // paid. Without a currency script the balance counts as 0 and any positive price opens the
  // prompt.
  for (const Currency& c : info.price) {
    const eng::Decimal have = currencies ? currencies->GetCurrencyAmount(c.name) : eng::Decimal();
    if (have < eng::Decimal::FromDouble(c.count)) {
      OpenMissingCurrencies(hub, info.price, retry);
      return {};
    }
  }

  // Paid and started here; the level rises when the construction ends.
  for (const Currency& c : info.price)
    if (currencies) currencies->AddCurrencyAmount(c.name, -eng::Decimal::FromDouble(c.count), true);
  // CheckIfBuildingUpgradesHasFinished compares the end time with this same server-corrected
  // clock, so a wrong device clock does not shift the construction.
  const eng::DateTime now = hub->GetServerCorrectedNow();
  record->in_construction = true;
  record->construction_start_time = FarmDateTimeText(now);
  record->construction_end_time = FarmDateTimeText(now.AddSeconds(info.seconds));
  data->buildings_state_save_counter += 1;
  PlaySound(hub, kConstructionStartSound);
  PlayConstructionAnimation(true, building_type, building_slot_index);
  // The price and farm house level go along as they were at the purchase, for the dialogs a
  // refusal may open after the wait.
  return StartRoutine(BuyUpgradeBuildingRoutine(building_type, building_slot_index, info.price,
                                                info.min_farm_house_level),
                      "BuyUpgradeBuildingCall");
}

eng::Task<> FarmManagerScript::BuyUpgradeBuildingRoutine(int building_type, int building_slot_index,
                                                         UpgradePrice price, int min_farm_house_level) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  FormFields form = FarmManagerScript::BuildingCallForm(building_type, building_slot_index);
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                              wire::kBuyUpgradeBuildingPath, std::move(form), kPurchaseOptions,
                                              kBuyPolicy);
  // The wait spans frames, so the main script is read again and may be gone.
  hub = mainscript.get();
  if (!hub) co_return;
  PlayerData& data = hub->GetPlayerData();
  if (r.ok()) {
    if (!r.Doc()) co_return;  // an unreadable answer: the local change stays until the next fetch
    if (auto answer = r.Read<BuyUpgradeBuildingCall_Result>(); answer && data.appUser)
      data.appUser->pellowvarne_user.buildings_state_save_counter = answer->buildings_state_save_counter;
    // The revenue clock starts with the building's first purchase.
    std::string* clock = data.appUser ? RevenueClock(data.appUser->pellowvarne_user, building_type) : nullptr;
    // Only an empty clock is started; a later upgrade must not reset the time since the last
    // collection.
    if (clock && clock->empty()) *clock = FarmDateTimeText(hub->GetServerCorrectedNow());
  } else if (r.errorCode()) {
    eng::Ref<FarmManagerScript> self = this;
    const std::string& code = r.code();
    // Stays true for the four refusals that have their own dialog; only those refetch the building
    // records at once.
    bool known = true;
    if (code == wire::kCodeAlreadyUnderConstruction) OpenUpgradeDialog(hub, kUnderConstruction, std::nullopt);
    else if (code == wire::kCodeFarmHouseLevelTooLow) OpenUpgradeDialog(hub, kFarmHouseLevel, min_farm_house_level);
    else if (code == wire::kCodeAlreadyTopLevel) OpenUpgradeDialog(hub, kTopLevel, std::nullopt);
    else if (code == protocol::kCodeNotEnoughCurrency)
      OpenMissingCurrencies(hub, price, [self, building_type, building_slot_index] {
        // The prompt's retry starts a new purchase with all its tests and a freshly looked-up
        // price, not this routine's old one.
        if (FarmManagerScript* farm = self.get()) farm->BuyUpgradeBuildingCall(building_type, building_slot_index);
      });
    else known = false;
    // Another code (the road has shown its banner) only settles the local copy below.
    if (known) RepairAfterRefusedUpgrade();
  }
  // After no answer the server may or may not have taken the payment: the
  // call's repair brings back the balances, the save counters below the buildings.
  FinishUpgradeCall();
}

// Pays the gems and completes the level locally before the server answers. The gem amount comes
// from the caller and is used for the balance test, the payment and a later missing-gems prompt.
eng::RoutineHandle FarmManagerScript::FinishUpgradeBuildingWithGemCall(int building_type, int building_slot_index,
                                                                       double needed_gems_to_finish) {
  MainScript* hub = mainscript.get();
  PlayerData* data = hub ? &hub->GetPlayerData() : nullptr;
  UserBuildingsInfoResult_UserBuildingInfoObject* record =
      data && data->saved_user_buildings_info
          ? data->saved_user_buildings_info->FindBuilding(building_type, building_slot_index)
          : nullptr;
  if (!record) {
    eng::Log::Warn("farm: no building record to finish at kind " + std::to_string(building_type));
    return {};
  }
  CurrencyFunctionsScript* currencies = Currencies(hub);
  const eng::Decimal gems = eng::Decimal::FromDouble(needed_gems_to_finish);
  // A missing currency script is handled like too few gems: nothing changes and the prompt is
  // opened.
  if (!currencies || currencies->GetCurrencyAmount(CurrencyFunctionsScript::kGem) < gems) {
    OpenMissingGemsForFinish(building_type, building_slot_index, needed_gems_to_finish);
    return {};
  }
  currencies->AddCurrencyAmount(CurrencyFunctionsScript::kGem, -gems, true);
  // Cleared together with the level rise, so CheckIfBuildingUpgradesHasFinished cannot count the
  // same construction a second time.
  record->in_construction = false;
  record->level += 1;
  // The end moves to the present, so the record no longer names a time in the future for a
  // finished building.
  record->construction_end_time = FarmDateTimeText(hub->GetServerCorrectedNow());
  data->buildings_state_save_counter += 1;
  PlayConstructionEndSound();
  PlayConstructionAnimation(false, building_type, building_slot_index);
  return StartRoutine(FinishUpgradeBuildingWithGemRoutine(building_type, building_slot_index, needed_gems_to_finish),
                      "FinishUpgradeBuildingWithGemCall");
}

void FarmManagerScript::OpenMissingGemsForFinish(int building_type, int building_slot_index, double gems) {
  eng::Ref<FarmManagerScript> self = this;
  UpgradePrice price{Currency{CurrencyFunctionsScript::kGem, gems}};
  // After the gems are obtained the player returns to the finishing prompt, with the same amount,
  // and is not charged directly.
  OpenMissingCurrencies(mainscript.get(), price, [self, building_type, building_slot_index, gems] {
    if (FarmManagerScript* farm = self.get())
      farm->OpenFinishUpgradeWithGemsPrompt(building_type, building_slot_index, gems);
  });
}

eng::Task<> FarmManagerScript::FinishUpgradeBuildingWithGemRoutine(int building_type, int building_slot_index,
                                                                   double gems) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  // The server prices the time left itself: the gem price is not sent.
  FormFields form = FarmManagerScript::BuildingCallForm(building_type, building_slot_index);
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                              wire::kFinishUpgradeWithGemPath, std::move(form), kPurchaseOptions,
                                              kFinishPolicy);
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) {
    // An unreadable success leaves the local level as it is and skips the checks and redraws
    // below.
    if (!r.Doc()) co_return;
    PlayerData& data = hub->GetPlayerData();
    if (auto answer = r.Read<BuyUpgradeBuildingCall_Result>(); answer && data.appUser)
      data.appUser->pellowvarne_user.buildings_state_save_counter = answer->buildings_state_save_counter;
  } else if (r.errorCode()) {
    if (r.refused(protocol::kCodeNotEnoughCurrency)) OpenMissingGemsForFinish(building_type, building_slot_index, gems);
    // Any error code refetches the buildings here, unlike the purchase, where only the refusals
    // with a dialog do.
    RepairAfterRefusedUpgrade();
  }
  FinishUpgradeCall();
  // The level may just have changed by the gem purchase or in the check above, so the stars map is
  // redrawn last.
  if (FarmCertStarsScript* stars = farmCertStarsScript.get()) stars->ReDrawCurrentStarsMap(false, false, false);
}

void FarmManagerScript::RepairAfterRefusedUpgrade() {
  // The fetched records replace the local construction; the call's repair brings back the balances.
  FetchUserBuildingsInfoFromServer();
  // A refusal can come from prices or limits that differ from the local level table, so its
  // version is checked along with the records.
  CheckIfNewVersionForGeneralBuildingLevelInfo();
}

// Shared ending of both purchases, also after a lost answer. Drawing comes last so that it shows
// levels raised by the check before it.
void FarmManagerScript::FinishUpgradeCall() {
  CheckIfSavedBuildingsStateSameAsServer();
  CheckIfBuildingUpgradesHasFinished();
  DrawFarmBuildings();
}

void FarmManagerScript::PlayConstructionEndSound() {
  const double real = eng::Time::realtimeSinceStartup();
  // A stored time of 0 means no end sound has been requested yet. When one pass finishes two
  // buildings, the second falls within 0.1 real seconds of the first and stays silent.
  if (lastConstructionEndSoundTime != 0 && real - lastConstructionEndSoundTime < kEndSoundRepeatSeconds) return;
  if (eng::Time::time() < kEarlyGameSeconds) {
    StartRoutine(DelayedConstructionEndSoundRoutine(), "DelayedConstructionEndSoundRoutine");
  } else {
    PlaySound(mainscript.get(), kConstructionEndSound);
  }
  // Stamped for the delayed sound too, so several constructions found finished at game start queue
  // one sound, not one each.
  lastConstructionEndSoundTime = static_cast<float>(real);
}

eng::Task<> FarmManagerScript::DelayedConstructionEndSoundRoutine() {
  co_await eng::Seconds{kEarlyGameSeconds};
  PlaySound(mainscript.get(), kConstructionEndSound);
}

// One pass over all building records: it completes constructions whose time is up, sets countdowns
// and construction objects, and offers or removes the upgrade icon. It reads the local records, so
// it can be repeated whenever they change.
void FarmManagerScript::CheckIfBuildingUpgradesHasFinished() {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().saved_user_buildings_info) return;
  UserBuildingsInfoResult& buildings = *hub->GetPlayerData().saved_user_buildings_info;
  // Kept as a local count and raised when the farm house itself finishes in this pass, so records
  // after it in the list are judged by the new level.
  int farmHouseLevel = buildings.FarmHouseLevel();
  // Lets only the first award kind of the pass hand true to CountEarnedCertAwards; the following
  // ones pass false.
  bool starsCounted = false;
  // The fetches started below answer in later frames, so the list stays in place for this pass.
  for (size_t i = 0; i < buildings.user_buildings_info.size(); ++i) {
    // A reference into the list: nothing called in this loop may add or remove records while it is
    // in use.
    auto& record = buildings.user_buildings_info[i];
    const int kind = record.building_type, slot = record.building_slot_index;
    if (kind == building_kind::JumpingArea && slot == 1) continue;
    const Place place = PlaceOf(*this, kind, slot);
    // Without an end time there is nothing to compare, so such a record simply stays in
    // construction.
    if (record.in_construction && !record.construction_end_time.empty()) {
      const eng::DateTime end = ParseServerDateTime(record.construction_end_time);
      // Strictly before now: at the exact end time the countdown is set once more and a later pass
      // completes the building.
      if (end < hub->GetServerCorrectedNow()) {
        record.level += 1;
        // Cleared before the calls below, so they see a completed record and a further pass does
        // not raise the level again.
        record.in_construction = false;
        PlayConstructionEndSound();
        PlayConstructionAnimation(false, kind, slot);
        DrawFarmBuildings();
        CheckIfSavedBuildingsStateSameAsServer();
        CheckIfNewVersionForGeneralBuildingLevelInfo();
        if (FarmCertStarsScript* stars = farmCertStarsScript.get()) stars->ReDrawCurrentStarsMap(false, false, false);
        if (kind == building_kind::FarmHouse) ++farmHouseLevel;
      } else if (place.countdown) {
        place.countdown->SetCountdownTarget(end);
      }
    }
    // Runs after the completion above, so a building that has just finished loses its construction
    // objects in the same pass.
    if (place.tile)
      for (auto& element : place.tile->constructionTransforms)
        if (element) element->SetActive(record.in_construction);

    // Each earned award of a revenue kind allows one level.
    bool capped = false;
    if (const char* award = AwardTypeOf(kind)) {
      FarmCertStarsScript* stars = farmCertStarsScript.get();
      // With 2 earned awards, level 1 may still rise and level 2 is capped. Without the stars
      // script the awards cannot be counted, so the kind counts as capped.
      capped = !stars || record.level >= stars->CountEarnedCertAwards(award, 0, !starsCounted);
      starsCounted = true;
    }
    // A kind without levels never carries the construction icon (nor an icon row to hide it from).
    if (!IsUpgradableKind(kind)) continue;
    // Uses the level after a possible rise above, so the icon refers to the next step and not the
    // one just completed.
    const Info info = GetBuildingUpgradeInfo(kind, record.level);
    const bool offer =
        info.can_upgrade && farmHouseLevel >= info.min_farm_house_level && !capped && !record.in_construction;
    eng::Ref<FarmManagerScript> self = this;
    std::function<void()> open;
    if (offer)
      open = [self, kind, slot] {
        if (FarmManagerScript* farm = self.get()) farm->OpenBuildingInfoBox(kind, slot);
      };
    // Called for refused offers as well, with an empty action, because that call is also what
    // takes an earlier icon away.
    ShowBuildingTopIcons(offer, kind, kConstructionIcon, std::move(open), slot);
  }
  // Waits until every record is settled, so tutorials are judged on the finished state of the
  // pass.
  if (TutorialManagerScript* tutorial = hub->tutorialManagerScript.get()) tutorial->CheckToShowAnyTutorial(false);
}

void FarmManagerScript::PlayConstructionAnimation(bool start, int building_type, int building_slot_index) {
  if (!IsUpgradableKind(building_type)) return;
  const Place place = PlaceOf(*this, building_type, building_slot_index);
  BuildingBottomTileGridScript* tile = place.tile;
  eng::Node* layer = tile ? tile->buildingAnimationLayerTransform.get() : nullptr;
  // The glow positions need all four corners. If one is missing, nothing plays, not even the
  // ground effect.
  if (!layer || !tile->leftCornerHolder || !tile->topCornerHolder || !tile->rightCornerHolder ||
      !tile->bottomCornerHolder)
    return;
  // Depth is dropped so that the random points lie flat in the animation layer.
  auto corner = [](const eng::Ref<eng::Node>& holder) {
    eng::Vec3 p = holder->transform().localPosition();
    return eng::Vec3{p.x, p.y, 0};
  };
  const eng::Vec3 l = corner(tile->leftCornerHolder), t = corner(tile->topCornerHolder),
                  r = corner(tile->rightCornerHolder), b = corner(tile->bottomCornerHolder);
  eng::World& world = eng::World::Current();
  if (eng::Node* ground = constructionStartAnim_GroundTransformPrototype.get()) {
    eng::Node& clone = eng::Instantiate(*ground, layer);
    clone.transform().SetLocalScale({2.5f, 2.5f, 2.5f});
    // The delay must be set while the clone is being prepared, before SetActive; only the start of
    // a construction gets it.
    if (start)
      if (auto* delayer = clone.Get<AnimationDelayer>()) delayer->delayStartSeconds = 0.5f;
    clone.SetActive(true);
    world.DestroyAfter(clone, kAnimationSeconds);
  }
  // A start uses the downward glow and an end the upward one. If that prototype is missing, the
  // ground effect above still plays.
  eng::Node* glow = (start ? constructionStartAnim_GlowDownTransformPrototype : constructionStartAnim_GlowUpTransformPrototype)
                        .get();
  if (!glow) return;
  for (int i = 0; i < kGlowCount; ++i) {
    // The line from left to right corner splits the tile into two triangles. Picking each half of
    // the time covers the tile evenly as long as both have the same area.
    const bool upper = eng::GameRandom().Value01() < 0.5;
    const eng::Vec3 p = upper ? RandomPointInTriangle(l, t, r) : RandomPointInTriangle(l, r, b);
    eng::Node& clone = eng::Instantiate(*glow, layer);
    clone.transform().SetLocalPosition(p);
    clone.transform().SetLocalScale({1.3f, 1.3f, 1.3f});
    clone.SetActive(true);
    // Each clone removes itself after 4 seconds, so repeated animations do not pile up; a longer
    // effect in the prototype would be cut off.
    world.DestroyAfter(clone, kAnimationSeconds);
  }
}

}  // namespace sheep
