// The building info box: one dialog per tapped building with its level, its
// stats and what the next level adds, the revenue waiting for collection and
// the upgrade state. The box changes nothing itself; each button hands over
// to the operation that does its own checks.
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "barn_audio/sheeps_inventory_manager_script.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "engine/base/decimal.h"
#include "engine/core/log.h"
#include "farm/building_info_texts.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/farm.h"
#include "ui/dialog_labels.h"
#include "ui/localization_start_helper.h"
#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {
namespace {

namespace farm_wire = protocol::farm;
using Row = TolvernWarningManager_TextObject;
using Record = UserBuildingsInfoResult_UserBuildingInfoObject;

// Each pair holds the built-in English text and its localization key. Texts with a placeholder in
// braces go through Expand, so the English spelling must contain exactly the matching variable
// below, or the number never appears in it.
constexpr TextPair kLevelLabel{"Level", "building_info_level"};
constexpr TextPair kSlotLabel{"Building place", "building_info_slot"};
constexpr TextPair kTimeLabel{"Construction time", "building_info_construction_time"};
constexpr TextPair kCollect{"Collect {amount}", "building_info_collect"};
constexpr TextPair kFinishNow{"Finish now {gems}", "building_info_finish_now"};
constexpr TextPair kUpgrade{"Upgrade {cost}", "building_info_upgrade"};
constexpr TextPair kSkins{"Building skins", "building_info_skins"};
constexpr TextPair kBarnSheep{"Sheep in the barn", "building_info_barn_sheep"};
constexpr TextPair kFenceSkins{"Fence skins", "building_info_fence_skins"};
constexpr TextPair kStorageFull{"The storage is full. Collect to keep earning.", "building_info_storage_full"};
constexpr TextPair kAwardLimit{"Earn more certificate awards to upgrade this building further.",
                               "building_info_award_limit"};
constexpr TextPair kUnderConstruction{"Under construction.", "building_info_under_construction"};
constexpr TextPair kHighestLevel{"This building has reached its highest level.", "building_info_highest_level"};
constexpr TextPair kFinishHeader{"Finish the construction now?", "building_info_finish_header"};
// The header and button of the farm's building dialogs.
constexpr TextPair kBuildingDialogHeader{"Building", "building_upgrade_dialog_header"};
constexpr TextPair kBuildingDialogOk{"OK", "building_upgrade_ok"};
constexpr TextPair kBuildFirst{"Build this building first to choose its look.", "building_info_build_first"};
// These must match the braces in the texts above letter for letter. Expand leaves the text as it
// is when it can't find the placeholder.
constexpr const char* kAmountVar = "{amount}";
constexpr const char* kGemsVar = "{gems}";
constexpr const char* kCostVar = "{cost}";
// Plain texts around numbers.
constexpr const char* kIncrementPrefix = " (+";
// Closes what the prefix opens: a stat of 12 that the next level raises by 3 reads "12 (+3)".
constexpr const char* kIncrementSuffix = ")";
constexpr const char* kRevenuePrefix = "+";
// Stands between the amounts when an upgrade costs more than one currency.
constexpr const char* kCostSeparator = "  ";

// Level rounds to a whole number, Stat keeps up to two decimals; see FormatNumber.
enum class NumberFormat { Level, Stat };

// Ties a stat name to its row label and to the way its value and increment are written. A stat
// without an entry here gets no row, even if a kind lists it.
struct StatLabel {
  const char* stat;
  TextPair label;
  NumberFormat format;
};
// The toll booth and the hotel share their labels.
constexpr StatLabel kStatLabels[] = {
    {farm_wire::kNeedFarmStatA, {"Farm comfort", "building_stat_farm_stat_a"}, NumberFormat::Stat},
    {farm_wire::kNeedFarmStatB, {"Farm work force", "building_stat_farm_stat_b"}, NumberFormat::Stat},
    {farm_wire::kStatFarmStatC, {"Sheep health", "building_stat_farm_stat_c"}, NumberFormat::Stat},
    {farm_wire::kNeedFoodProductionStat, {"Food production", "building_stat_food_production"}, NumberFormat::Stat},
    {farm_wire::kNeedBarnSheepCapacity, {"Sheep places", "building_stat_barn_sheep_capacity"}, NumberFormat::Level},
    {farm_wire::kStatExtraBuildingSlots, {"Extra building places", "building_stat_extra_building_slots"},
     NumberFormat::Level},
    {farm_wire::kStatGemMineRevenuePerDay, {"Gems per day", "building_stat_gem_mine_per_day"}, NumberFormat::Stat},
    {farm_wire::kStatGemMineRevenueCapacity, {"Gem storage", "building_stat_gem_mine_capacity"}, NumberFormat::Level},
    {farm_wire::kStatTollBoothRevenuePerDay, {"Cash per day", "building_stat_cash_per_day"}, NumberFormat::Level},
    {farm_wire::kStatTollBoothRevenueCapacity, {"Cash storage", "building_stat_cash_capacity"}, NumberFormat::Level},
    {farm_wire::kStatHotelRevenuePerDay, {"Cash per day", "building_stat_cash_per_day"}, NumberFormat::Level},
    {farm_wire::kStatHotelRevenueCapacity, {"Cash storage", "building_stat_cash_capacity"}, NumberFormat::Level},
};

// Compares the text, not the pointers, and returns an address inside the constant table, so the
// result stays valid. An unlisted stat gives null, which AddStatRow takes as "skip the row".
const StatLabel* LabelOf(const std::string& stat) {
  for (const StatLabel& l : kStatLabels)
    if (stat == l.stat) return &l;
  return nullptr;
}

// What each kind shows besides its name, description and level.
struct KindRows {
  // The table below fills these fields by position, so their order must not change without
  // changing every entry. Fields left out of an entry keep the defaults given here.
  int kind;
  std::vector<const char*> stats;
  bool slotRow = false;
  const char* revenueCurrency = nullptr;  // the revenue rows follow the stats
  // Null means that no award limits the level. Otherwise CapReached compares the level with the
  // number of earned awards of this type.
  const char* awardType = nullptr;        // its level is capped by these earned awards
  // Handed on to CountEarnedCertAwards by CapReached; the gem mine is the one kind that sets it.
  bool recomputeAwards = false;
};
const std::vector<KindRows>& KindRowsTable() {
  // Built on the first call and constant afterwards, so the pointers that RowsOf hands out stay
  // valid.
  static const std::vector<KindRows> table = {
      {building_kind::FarmHouse, {farm_wire::kNeedFarmStatA, farm_wire::kNeedFarmStatB, farm_wire::kStatExtraBuildingSlots}},
      {building_kind::Barn, {farm_wire::kNeedFarmStatA, farm_wire::kStatFarmStatC, farm_wire::kNeedBarnSheepCapacity}},
      {building_kind::Veterinary, {farm_wire::kNeedFarmStatA, farm_wire::kStatFarmStatC}},
      {building_kind::WorkerHousing, {farm_wire::kNeedFarmStatB}},
      {building_kind::FoodProduction, {farm_wire::kNeedFarmStatA, farm_wire::kNeedFoodProductionStat}},
      {building_kind::ExtraBuilding, {farm_wire::kNeedFarmStatA}, true},
      {building_kind::GemMine, {farm_wire::kStatGemMineRevenuePerDay, farm_wire::kStatGemMineRevenueCapacity}, false,
       CurrencyFunctionsScript::kGem, farm_wire::kAwardGemMine, true},
      {building_kind::TollBooth, {farm_wire::kStatTollBoothRevenuePerDay, farm_wire::kStatTollBoothRevenueCapacity},
       false, CurrencyFunctionsScript::kCash, farm_wire::kAwardTollBooth, false},
      {building_kind::Hotel, {farm_wire::kStatHotelRevenuePerDay, farm_wire::kStatHotelRevenueCapacity}, false,
       CurrencyFunctionsScript::kCash, farm_wire::kAwardHotel, false},
  };
  return table;
}
// The jumping area and unknown kinds have no entry and give null. AddKindRows then adds no stats
// or revenue, and CapReached reports no cap.
const KindRows* RowsOf(int kind) {
  for (const KindRows& k : KindRowsTable())
    if (k.kind == kind) return &k;
  return nullptr;
}

// Turns a stat or level into the shortest text for its format. Both formats share the guard
// against values that are not finite, since neither rounding nor trimming gives a usable number
// for them.
std::string FormatNumber(double value, NumberFormat format) {
  char text[64];
  if (!std::isfinite(value)) return "0";
  // Halves round away from zero, so 2.5 becomes "3".
  if (format == NumberFormat::Level) return std::to_string(std::llround(value));
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  // Zeros may be trimmed only behind a decimal point. A huge value is cut to the buffer and can
  // lose its point, and trimming would then eat digits of the whole part.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    // The point goes only once all decimals are gone: "12.50" ends as "12.5", while "12.00" passes
    // through "12." to "12".
    if (out.back() == '.') out.pop_back();
  }
  // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0"; the sign is dropped
  // here.
  return out == "-0" ? "0" : out;
}

// Replaces the first occurrence only, so a text must not use the same placeholder twice. "Upgrade
// {cost}" with the value "50" becomes "Upgrade 50".
std::string Expand(const char* english, const char* placeholder, const std::string& value) {
  std::string text = english;
  if (size_t at = text.find(placeholder); at != std::string::npos) text.replace(at, std::string(placeholder).size(), value);
  return text;
}

// A button whose text carries one inline variable.
Row VariableButton(TextType type, const TextPair& text, const char* placeholder, const std::string& value,
                   std::function<void()> action, bool closes, const char* tag) {
  // The English text is already filled in, while the key travels with the placeholder and its
  // value. Both forms therefore carry the same number, and a change to one must be made to the
  // other.
  Row row(type, Expand(text.english, placeholder, value), text.key, {}, std::move(action), closes,
          {{0, {{placeholder, value}}}});
  // A null tag leaves the row with the tag it was built with.
  if (tag) row.tag = tag;
  return row;
}

// The label is given twice, as the row's own text and as the left column. The right column has an
// empty key because its value is already formatted and has no localized text of its own.
Row TwoColumns(const TextPair& label, const std::string& value) {
  return Row(TextType::StatsSpreadText, label.english, label.key, {}, {}, false, {}, {}, false, {},
             {label.english, value}, {label.key, ""});
}

std::string CurrencyText(const std::string& key, double amount) {
  return MarketManagerScript::FormatCurrencyAmountText(key, eng::Decimal::FromDouble(amount));
}

// The seconds as the box shows them: cut toward zero; an endless time reads as the smallest.
int WholeSeconds(double seconds) {
  // Catches NaN and both infinities. The range checks after it must stay ahead of the cast,
  // because converting a double that does not fit into an int is undefined. Within the range 90.9
  // becomes 90 and -1.5 becomes -1.
  if (!std::isfinite(seconds)) return INT_MIN;
  if (seconds >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (seconds <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(seconds);
}

// What one opening of the box reads, computed once.
struct BoxBuild {
  // The references and the record pointer serve only while the box is being built. Button actions
  // run later, so they must capture plain values and go through OnFarm instead of keeping this
  // struct.
  FarmManagerScript& farm;
  MainScript& hub;
  eng::Ref<FarmManagerScript> self;
  int kind, slot;
  // Null when the player has no record for this place; the level is then 0. Check it before
  // reading construction or skin data.
  const Record* record;
  int level;
  FarmManagerScript::BuildingUpgradeInfo info;
  // Must be set before any rows are added, because both the stat rows and the upgrade section read
  // it.
  bool capReached = false;
  WarningRows rows;

  void Add(Row row) { rows.emplace_back(std::move(row)); }
  // An action that runs on the farm manager while it exists.
  std::function<void()> OnFarm(std::function<void(FarmManagerScript&)> f) const {
    // Copies the reference to the farm manager rather than capturing this struct, which is gone by
    // the time a button is pressed. If the farm manager no longer exists by then, the press does
    // nothing.
    return [self = self, f = std::move(f)] {
      if (FarmManagerScript* farm = self.get()) f(*farm);
    };
  }
};

void AddStatRow(BoxBuild& b, const char* stat) {
  const StatLabel* label = LabelOf(stat);
  if (!label) return;
  // The pair holds the value at the current level and what the next level adds to it.
  const auto [value, increment] = b.farm.GetBuildingStatValue(b.kind, b.level, stat);
  std::string text = FormatNumber(value, label->format);
  // The increment is left out when there is no next level, when it adds nothing, or when the award
  // cap blocks the upgrade, so the row promises no gain the player can't buy. A value of 10 with
  // an increment of 2.5 reads "10 (+2.5)" as Stat and "10 (+3)" as Level.
  if (b.info.can_upgrade && increment != 0 && !b.capReached)
    text += kIncrementPrefix + FormatNumber(increment, label->format) + kIncrementSuffix;
  b.Add(TwoColumns(label->label, text));
}

// The button is present even with nothing to collect, but gray, without an action and without
// closing the box. Both variants carry the same tag, so the button can be found in either state.
void AddRevenueRows(BoxBuild& b, const char* currency) {
  const FarmManagerScript::BuildingRevenue revenue = b.farm.GetBuildingRevenue(b.kind);
  const std::string amount = kRevenuePrefix + CurrencyText(currency, revenue.amount);
  // Copied out because the action outlives the build struct.
  const int kind = b.kind, slot = b.slot;
  if (revenue.amount > 0)
    b.Add(VariableButton(TextType::WhiteButton, kCollect, kAmountVar, amount,
                         b.OnFarm([kind, slot](FarmManagerScript& f) { f.CollectBuildingRevenueCall(kind, slot); }),
                         true, FarmManagerScript::CollectButtonTag));
  else
    b.Add(VariableButton(TextType::GrayButton, kCollect, kAmountVar, amount, {}, false,
                         FarmManagerScript::CollectButtonTag));
  // The amount on the button is already limited to the capacity, so this line is what tells the
  // player that further earnings are being lost.
  if (revenue.over_capacity) b.Add(Row(TextType::NormalTextRed, kStorageFull.english, kStorageFull.key));
}

void AddJumpingAreaButtons(BoxBuild& b) {
  Row fence(TextType::GrayButton, kFenceSkins.english, kFenceSkins.key, {}, b.OnFarm([](FarmManagerScript& f) {
              // Hub and jumping area manager are looked up at the press, not when the box is
              // built, as either may have gone in between.
              if (MainScript* hub = f.mainscript.get(); hub && hub->jumpingAreaManagerScript)
                hub->jumpingAreaManagerScript->OpenFenceSkinChooser();
            }),
            true);
  fence.tag = FarmManagerScript::FenceSkinsButtonTag;
  b.Add(std::move(fence));
  b.Add(Row(TextType::GrayButton, FarmManagerScript::kJumpingAreaPropSettingsTitle,
            FarmManagerScript::kJumpingAreaPropSettingsTitleKey, {},
            b.OnFarm([](FarmManagerScript& f) { f.OpenJumpingAreaPropSettings(); }), true));
}

// Adds everything above the upgrade section. A kind without texts gets none of these rows, though
// the caller still adds the upgrade section and the buttons.
void AddKindRows(BoxBuild& b, const UserBuildingSkinsInventoryResult_BuildingSkin* skin) {
  const building_texts::KindTexts* texts = building_texts::ForKind(b.kind);
  if (!texts) return;
  // An equipped skin replaces only the header; the description stays that of the kind.
  if (skin)
    b.Add(Row(TextType::HeaderText, skin->header_text, skin->header_text_localization_key));
  else
    b.Add(Row(TextType::HeaderText, texts->name.english, texts->name.key));
  b.Add(Row(TextType::NormalText, texts->description.english, texts->description.key));
  // The jumping area leaves here, before the level row, so it shows neither level nor stats.
  if (b.kind == building_kind::JumpingArea) {
    AddJumpingAreaButtons(b);
    return;
  }
  b.Add(TwoColumns(kLevelLabel, FormatNumber(b.level, NumberFormat::Level)));
  const KindRows* rows = RowsOf(b.kind);
  if (!rows) return;
  // Slot indexes start at 0 while players count from 1, so slot 0 is shown as place 1.
  if (rows->slotRow) b.Add(TwoColumns(kSlotLabel, FormatNumber(b.slot + 1, NumberFormat::Level)));
  for (const char* stat : rows->stats) AddStatRow(b, stat);
  if (rows->revenueCurrency) AddRevenueRows(b, rows->revenueCurrency);
}

// Needs a record. AddUpgradeSection calls it only when the record says that construction is
// running.
void AddFinishButton(BoxBuild& b) {
  const double remaining =
      std::chrono::duration<double>(ParseServerDateTime(b.record->construction_end_time) - b.hub.GetServerCorrectedNow())
          .count();
  const double gems = FarmManagerScript::GetFinishUpgradeGemCost(remaining);
  // The gem price is captured along with the place, so the prompt asks for the amount shown on
  // this button even if some time passes before the press.
  const int kind = b.kind, slot = b.slot;
  b.Add(VariableButton(
      TextType::WhiteButton, kFinishNow, kGemsVar, CurrencyText(CurrencyFunctionsScript::kGem, gems),
      b.OnFarm([kind, slot, gems](FarmManagerScript& f) { f.OpenFinishUpgradeWithGemsPrompt(kind, slot, gems); }),
      true, nullptr));
}

// The first matching case ends the section: no further level, construction running, award cap
// reached. Only when none applies do the construction time and the upgrade button follow.
void AddUpgradeSection(BoxBuild& b) {
  const bool inConstruction = b.record && b.record->in_construction;
  if (!b.info.can_upgrade) {
    // The jumping area shows no level, so a remark about its highest level would make no sense.
    if (b.kind != building_kind::JumpingArea) b.Add(Row(TextType::NormalText, kHighestLevel.english, kHighestLevel.key));
    return;
  }
  if (inConstruction) {
    b.Add(Row(TextType::NormalText, kUnderConstruction.english, kUnderConstruction.key));
    AddFinishButton(b);
    return;
  }
  // Checked after the construction case, so a running construction can still be finished with gems
  // when the cap is reached.
  if (b.capReached) {
    b.Add(Row(TextType::NormalText, kAwardLimit.english, kAwardLimit.key));
    return;
  }
  LocalizationStartHelper* texts = b.hub.localizationStartHelper.get();
  // Without the localization helper the row stays, with an empty time.
  const std::string time = texts ? texts->FormatDurationText(WholeSeconds(b.info.seconds), 2, true, true) : "";
  b.Add(TwoColumns(kTimeLabel, time));
  std::string cost;
  for (const auto& entry : b.info.price) {
    // The separator goes before each amount except the first, so the text neither starts nor ends
    // with it.
    if (!cost.empty()) cost += kCostSeparator;
    cost += CurrencyText(entry.name, entry.count);
  }
  const int kind = b.kind, slot = b.slot;
  b.Add(VariableButton(TextType::WhiteButton, kUpgrade, kCostVar, cost,
                       b.OnFarm([kind, slot](FarmManagerScript& f) { f.BuyUpgradeBuildingCall(kind, slot); }), true,
                       FarmManagerScript::UpgradeButtonTag));
}

// Shown instead of the skin chooser for a building at level 0. Accepts a null hub and then opens
// nothing.
void OpenBuildFirstDialog(MainScript* hub) {
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kBuildingDialogHeader.english, kBuildingDialogHeader.key));
  rows.emplace_back(Row(TextType::NormalText, kBuildFirst.english, kBuildFirst.key));
  rows.emplace_back(Row(TextType::WhiteButton, kBuildingDialogOk.english, kBuildingDialogOk.key, {}, {}, true));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

void AddSkinsAndBarnButtons(BoxBuild& b) {
  const int kind = b.kind, slot = b.slot;
  // The gem mine and the toll booth have no skin texts, and the jumping area has its own fence
  // skin button.
  if (kind != building_kind::GemMine && kind != building_kind::TollBooth && kind != building_kind::JumpingArea) {
    // Read now and captured as a plain flag, because the record pointer must not be used after the
    // box is built.
    const bool notBuilt = b.record && b.record->level == 0;
    Row skins(TextType::GrayButton, kSkins.english, kSkins.key, {}, b.OnFarm([kind, slot, notBuilt](FarmManagerScript& f) {
                if (notBuilt)
                  OpenBuildFirstDialog(f.mainscript.get());
                else
                  f.OpenBuildingSkinChooser(kind, slot);
              }),
              true);
    skins.tag = FarmManagerScript::SkinsButtonTag;
    b.Add(std::move(skins));
  }
  if (kind == building_kind::Barn) {
    Row barn(TextType::GrayButton, kBarnSheep.english, kBarnSheep.key, {}, b.OnFarm([](FarmManagerScript& f) {
               MainScript* hub = f.mainscript.get();
               // A missing hub and a missing panel both end up as null here, so one check covers
               // the two.
               if (SheepsInventoryManagerScript* barnPanel = hub ? hub->sheepsInventoryManagerScript.get() : nullptr) {
                 barnPanel->openedFromMap = true;
                 barnPanel->OpenBarnSheepPanel(true);
               }
             }),
             true);
    barn.tag = FarmManagerScript::BarnButtonTag;
    b.Add(std::move(barn));
  }
}

// A kind without an award type is never capped.
bool CapReached(FarmManagerScript& farm, const KindRows* rows, int level) {
  if (!rows || !rows->awardType) return false;
  FarmCertStarsScript* stars = farm.farmCertStarsScript.get();
  // The cap is reached once the level equals the number of awards: level 3 with 3 awards is
  // blocked, with 4 it may go on. Without the stars script the awards can't be counted, and the
  // building is treated as capped.
  return !stars || level >= stars->CountEarnedCertAwards(rows->awardType, 0, rows->recomputeAwards);
}

}  // namespace

// Gathers the record, skin, level and upgrade data once, then adds the rows from top to bottom in
// the order the player sees them. The Cancel button of the gem prompt also comes back here, which
// builds the box afresh.
void FarmManagerScript::OpenBuildingInfoBox(int building_type, int building_slot_index) {
  // Remembered before the dialog check, so the last requested place is known even if no box opens.
  lastOpenedBuildingInfoBox_buildingType = building_type;
  lastOpenedBuildingInfoBox_buildingSlotIndex = building_slot_index;
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) {
    eng::Log::Warn("farm: no building info box without the dialog manager");
    return;
  }
  // Has to run before the record is looked up, so that the box shows the state this check leaves
  // behind and holds no pointer from before it.
  CheckIfBuildingUpgradesHasFinished();
  PlaySound(hub, kBuildingInfoBoxOpenSound);
  PlayerData& data = hub->GetPlayerData();
  const Record* record = data.saved_user_buildings_info
                             ? data.saved_user_buildings_info->FindBuilding(building_type, building_slot_index)
                             : nullptr;
  const UserBuildingSkinsInventoryResult_BuildingSkin* skin = nullptr;
  // A skin id counts only together with its building type, so both must match. Without a match the
  // box falls back to the name of the kind.
  if (record && data.user_building_skins_inventory_result)
    for (const auto& s : data.user_building_skins_inventory_result->user_building_skins_inventory_info)
      if (s.building_type == building_type && s.building_skin_id == record->building_skin_id) {
        skin = &s;
        break;
      }
  const int level = record ? record->level : 0;
  BoxBuild b{*this, *hub, this, building_type, building_slot_index, record, level,
             GetBuildingUpgradeInfo(building_type, level)};
  // Comes before AddKindRows because the stat rows already depend on it.
  b.capReached = CapReached(*this, RowsOf(building_type), level);
  AddKindRows(b, skin);
  AddUpgradeSection(b);
  AddSkinsAndBarnButtons(b);
  // Gives all rows the same fixed height, overriding any size set when they were built. It must
  // happen before the rows are moved into the dialog.
  for (auto& row : b.rows) row->aspectRatio = 0, row->height = Row::kDefaultHeight;
  lastOpenedBuildingUpgradeBoxTextObjects =
      dialogs->OpenCustomWarning(std::move(b.rows), TolvernWarningManager::kStylePlain, true, {});
}

// Asks for confirmation before gems are spent. The amount is passed in rather than worked out
// again, so the prompt and the call behind its button use the same number.
void FarmManagerScript::OpenFinishUpgradeWithGemsPrompt(int building_type, int building_slot_index,
                                                        double needed_gems) {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return;
  // The button actions may run after this object is gone, so they hold this reference and check it
  // instead of using the raw pointer.
  eng::Ref<FarmManagerScript> self = this;
  const int kind = building_type, slot = building_slot_index;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kFinishHeader.english, kFinishHeader.key));
  rows.emplace_back(VariableButton(TextType::WhiteButton, kFinishNow, kGemsVar,
                                   CurrencyText(CurrencyFunctionsScript::kGem, needed_gems),
                                   [self, kind, slot, needed_gems] {
                                     if (FarmManagerScript* f = self.get())
                                       f->FinishUpgradeBuildingWithGemCall(kind, slot, needed_gems);
                                   },
                                   true, nullptr));
  // Leads back to the info box of the same place, which works out the remaining time and gem price
  // anew.
  rows.emplace_back(Row(TextType::GrayButton, dialog_labels::kCancel.english, dialog_labels::kCancel.key, {}, [self, kind, slot] {
    if (FarmManagerScript* f = self.get()) f->OpenBuildingInfoBox(kind, slot);
  }, true));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

}  // namespace sheep
