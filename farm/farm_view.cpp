// The farm view: entering and leaving the farm map, the buildings on their
// tiles, the tile taps, and the icon buttons over buildings and farm objects
// that the main menu's farm button repeats.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "farm/farm_records.h"
#include "farm/jumping_area_manager_script.h"
#include "farm/slideable_panel_script.h"
#include "protocol/farm.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/grid_layout_flex_child_size.h"
#include "ui/set_shown.h"

namespace sheep {
namespace {

using LevelTable = GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building;
constexpr int kOtherFarmObjects = building_kind::FarmObject;
// Must equal the farm button's place in the rows array of TopIconRow, where slots 0 to 2 belong to
// the other farm objects.
constexpr int kMainMenuFarmButtonSlot = 3;
constexpr int kExtraBuilding = building_kind::ExtraBuilding;
constexpr int kJumpingArea = building_kind::JumpingArea;
constexpr const char* kExtraBuildingSlotsStat = "ExtraBuildingSlots";

// The places of the building kinds that have one tile each.
struct KindTile {
  // A pointer to a member, so one constant table serves the manager: `this->*k.tile` gives the
  // tile that this manager holds for the kind.
  int kind;
  eng::Ref<BuildingBottomTileGridScript> FarmManagerScript::*tile;
};
// WireBuildingTileButtons and TopIconRow use the whole table. DrawFarmBuildings takes just the
// kinds up to FoodProduction from it, so a new kind above that also needs a place in
// DrawRevenueBuildingTiles.
constexpr KindTile kKindTiles[] = {
    {building_kind::FarmHouse, &FarmManagerScript::farmHouseBottomTileScript},
    {building_kind::Barn, &FarmManagerScript::barnBottomTileScript},
    {building_kind::Veterinary, &FarmManagerScript::veterinaryBottomTileScript},
    {building_kind::WorkerHousing, &FarmManagerScript::workerHousingBottomTileScript},
    {building_kind::FoodProduction, &FarmManagerScript::foodProductionBottomTileScript},
    {building_kind::GemMine, &FarmManagerScript::gemMineBottomTileScript},
    {building_kind::TollBooth, &FarmManagerScript::tollBoothBottomTileScript},
    {building_kind::Hotel, &FarmManagerScript::hotelBottomTileScript},
};

bool OnFarmButton(const BuildingTopIconButton& icon) {
  return icon.buildingType == kOtherFarmObjects && icon.buildingSlotIndex == kMainMenuFarmButtonSlot;
}

// An icon on the farm button only shows that something waits: no tap, and the
// map view gets no presses from it either.
void MakeIndicatorOnly(eng::Node& icon) {
  // The handlers are switched off, not removed, so the template's own components are untouched and
  // the clone keeps its parts.
  for (eng::Component* c : icon.Components())
    if (dynamic_cast<eng::ui::PointerHandler*>(c)) c->SetEnabled(false);
}

// Clearing before adding leaves one action at most, however often a tile or icon is wired again.
// An empty action leaves a button that does nothing, and a node without a Button is left alone.
void ReplaceClickAction(eng::Node& icon, std::function<void()> action) {
  auto* button = icon.Get<eng::ui::Button>();
  if (!button) return;
  button->onClick.Clear();
  if (action) button->onClick.Add(std::move(action));
}

// The result points into the passed records, so it must not be kept past a change to that list.
// With several records of one kind the first one wins.
const UserBuildingsInfoResult_UserBuildingInfoObject* FirstOfKind(const UserBuildingsInfoResult& buildings,
                                                                  int kind) {
  for (const auto& r : buildings.user_buildings_info)
    if (r.building_type == kind) return &r;
  return nullptr;
}

// A missing record is passed on as an empty one, so the tile is told that nothing stands there
// instead of keeping the building it showed before.
void Assign(const eng::Ref<BuildingBottomTileGridScript>& tile,
            const UserBuildingsInfoResult_UserBuildingInfoObject* record) {
  if (!tile) return;
  if (record)
    tile->AssignBuildingRecord(*record);
  else
    tile->AssignBuildingRecord(std::nullopt);
}

// Index of the construction range that holds `level`: the first whose
// to_level reaches it; 0 without a table or when no range reaches it.
int ConstructionRangeIndex(const LevelTable* table, int level) {
  if (!table) return 0;
  const auto& ranges = table->construction_levels_info;
  // The first match is the right range only while the ranges are sorted by to_level. With to_level
  // 5, 10 and 20, level 5 gives 0, level 7 gives 1 and level 20 gives 2.
  for (size_t i = 0; i < ranges.size(); ++i)
    if (ranges[i].to_level >= level) return static_cast<int>(i);
  return 0;
}

// The kind's level table; none without a general table or for a kind without levels.
const LevelTable* BuildingLevelTable(MainScript* hub, int kind) {
  if (!hub || !hub->GetPlayerData().general_building_level_info) return nullptr;
  return hub->GetPlayerData().general_building_level_info->building_level_info.ForBuildingType(kind);
}

}  // namespace

// Hands the farm view's references to the visitor. A new tile, countdown, icon template or icon
// row used by the farm view has to be added here as well.
void FarmManagerScript::VisitFarmViewRefs(eng::RefVisitor& v) {
  v(farmCertStarsScript);
  v(jumpingAreaManagerScript);
  // The tiles, the countdowns and the plain nodes are references of different types, so they are
  // walked through their common base.
  for (eng::RefBase* r : std::initializer_list<eng::RefBase*>{
           &farmHouseBottomTileScript, &barnBottomTileScript, &veterinaryBottomTileScript,
           &workerHousingBottomTileScript, &foodProductionBottomTileScript, &gemMineBottomTileScript,
           &tollBoothBottomTileScript, &hotelBottomTileScript, &sheepJumpingAreaBottomTileScript,
           &farmHouseConstructionCountdownScript, &barnConstructionCountdownScript,
           &veterinaryConstructionCountdownScript, &workerHousingConstructionCountdownScript,
           &foodProductionConstructionCountdownScript, &gemMineConstructionCountdownScript,
           &tollBoothConstructionCountdownScript, &hotelConstructionCountdownScript, &constructionIconPrototype,
           &certificateButtonIconPrototype, &roadBuildIconPrototype, &newDecorationIconPrototype,
           &gemRevenueIconPrototype, &cashRevenueIconPrototype, &collectableTrashIconPrototype,
           &collectableGiftIconPrototype, &mainMenuFarmButton_ButtonIconsGrid, &mainMenuFarmButton_ButtonIconPrototype,
           &mainMenuFarmButton_SeemsFineText, &farmCertSign_buttonIconsGrid, &drumRoller_buttonIconsGrid,
           &decorationShippingBox_buttonIconsGrid})
    v(*r);
  v(extraBuildingBottomTileScriptsList);
  v(extraBuildingConstructionCountdownScriptsList);
  v(wheatFieldTransforms);
  v(foodSiloTransforms);
  // These entries are created while the game runs. Both references are visited because the icon
  // and its holder can be two different nodes, as on the farm button.
  for (BuildingTopIconButton& icon : shownTopIconButtons) {
    v(icon.iconTransform);
    v(icon.holderTransform);
  }
}

// ---- Entering and leaving the farm ----

void FarmManagerScript::OpenFarmWorldView(bool open) {
  // Set before the calls below, so whatever they run already sees the new state of the view.
  currentlyFarmViewOpened = open;
  MainScript* hub = mainscript.get();
  SlideablePanelScript* view = worldSlideablePanelScript.get();
  if (open) {
    // Constructions that ended while the player was away take their level first.
    CheckIfBuildingUpgradesHasFinished();
    if (view) view->draggable = view->zoomable = true;
    // The camera moves to its start point on the first opening only. Later openings keep the part
    // of the map that the player last looked at.
    if (!firstFarmOpenHappened) FocusFarmViewCamera();
    firstFarmOpenHappened = true;
    SetShown(OtherCurrencyInfoOnTopForFarmView, true);
    SetShown(MainMenuButtonForFarmView, true);
    const int pick = eng::GameRandom().Range(0, static_cast<int>(kFarmEntrySounds.size()));
    PlaySound(hub, kFarmEntrySounds[pick]);
  } else {
    // The zoom setting stays as the player left it.
    if (view) view->draggable = false;
    SetShown(OtherCurrencyInfoOnTopForFarmView, false);
    SetShown(MainMenuButtonForFarmView, false);
    PlaySound(hub, kFarmExitSound);
  }
  // Runs for opening and closing alike, and last, so the tutorial check meets the buttons and the
  // view in their final state.
  if (hub && hub->tutorialManagerScript) hub->tutorialManagerScript->CheckToShowAnyTutorial(false);
}

void FarmManagerScript::FocusFarmViewCamera() {
  SlideablePanelScript* view = worldSlideablePanelScript.get();
  eng::Node* point = farmViewAutoCameraPoint.get();
  // Without the panel or the camera point the view stays where it is; neither is required for
  // opening the farm.
  if (!view || !point) return;
  view->FocusViewOnTarget(point, point, kFarmViewFocusSeconds, true, false, true, true, 0, 0);
}

// ---- Buildings on their tiles ----

void FarmManagerScript::WireBuildingTileButtons() {
  // The click handlers keep this reference and test it before use, so a click that arrives after
  // the manager is gone does nothing.
  eng::Ref<FarmManagerScript> self(this);
  auto wire = [&self](const eng::Ref<BuildingBottomTileGridScript>& tile, int kind, int slot) {
    // A tile that the scene does not have is skipped, and the others are still wired.
    if (!tile) return;
    ReplaceClickAction(tile->node(), [self, kind, slot] {
      if (self) self->OpenBuildingInfoBox(kind, slot);
    });
  };
  // Kinds with a single tile use slot 0, the slot that TopIconRow also expects for them.
  for (const KindTile& k : kKindTiles) wire(this->*k.tile, k.kind, 0);
  wire(sheepJumpingAreaBottomTileScript, kJumpingArea, 0);
  // The place in this list is the slot number. DrawExtraBuildingTiles looks the records up by the
  // same number, so reordering the list would move buildings to other tiles.
  for (size_t i = 0; i < extraBuildingBottomTileScriptsList.size(); ++i)
    wire(extraBuildingBottomTileScriptsList[i], kExtraBuilding, static_cast<int>(i));
}

// The save call is issued before the box is opened again, and its result is not used here.
void FarmManagerScript::SaveJumpingAreaPropsAndReopenInfoBox() {
  SaveJumpingAreaGeneratedPropSettingsCall();
  OpenBuildingInfoBox(kJumpingArea, 0);
}

// Redraws the tiles from the saved building records. Without a hub or saved records it returns
// early and leaves the tiles as they are.
void FarmManagerScript::DrawFarmBuildings() {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().saved_user_buildings_info) return;
  const UserBuildingsInfoResult& buildings = *hub->GetPlayerData().saved_user_buildings_info;
  // Kinds 1 to 5 lead the table; the revenue buildings follow below.
  for (const KindTile& k : kKindTiles)
    if (k.kind <= building_kind::FoodProduction) Assign(this->*k.tile, FirstOfKind(buildings, k.kind));
  DrawFoodProductionDecor(buildings);
  DrawExtraBuildingTiles(buildings);
  DrawRevenueBuildingTiles(buildings);
  // The fence has no tile of its own in this method, so its skin is drawn by the jumping area. A
  // fence change calls DrawFarmBuildings and reaches the fence through this line.
  if (jumpingAreaManagerScript) jumpingAreaManagerScript->DrawFenceSkin();
}

// Shows as many wheat fields and silos as the food building has reached construction ranges.
// Without a food building record they stay as they were.
void FarmManagerScript::DrawFoodProductionDecor(const UserBuildingsInfoResult& buildings) {
  const auto* food = FirstOfKind(buildings, building_kind::FoodProduction);
  if (!food) return;
  const int range = ConstructionRangeIndex(BuildingLevelTable(mainscript.get(), building_kind::FoodProduction), food->level);
  // Range index 1 shows items 0 and 1 of both lists and hides the rest. Item 0 is shown even at
  // index 0, which is also the result when there is no level table.
  for (auto* list : {&wheatFieldTransforms, &foodSiloTransforms})
    for (size_t i = 0; i < list->size(); ++i) SetShown((*list)[i], range >= static_cast<int>(i));
}

// The farm house level decides how many extra tiles are open. Without a farm house record no tile
// is touched.
void FarmManagerScript::DrawExtraBuildingTiles(const UserBuildingsInfoResult& buildings) {
  const auto* house = FirstOfKind(buildings, building_kind::FarmHouse);
  if (!house) return;
  const double slots = GetBuildingStatValue(building_kind::FarmHouse, house->level, kExtraBuildingSlotsStat).first;
  for (size_t i = 0; i < extraBuildingBottomTileScriptsList.size(); ++i) {
    const auto& tile = extraBuildingBottomTileScriptsList[i];
    if (!tile) continue;
    Assign(tile, buildings.FindBuilding(kExtraBuilding, static_cast<int>(i)));
    // Slots are counted from 1 and tiles from 0: a value of 2 shows tiles 0 and 1 and hides tile
    // 2. A tile beyond the value is hidden even if it has a record.
    tile->node().SetActive(slots >= static_cast<double>(i + 1));
  }
}

// These three tiles appear once their certificate awards have been earned. The building record
// fills the tile but does not decide whether it is visible.
void FarmManagerScript::DrawRevenueBuildingTiles(const UserBuildingsInfoResult& buildings) {
  FarmCertStarsScript* certs = farmCertStarsScript.get();
  auto awards = [certs](const char* type, bool recount) {
    // Without the certificate script the counts are 0, which hides all three tiles.
    return certs ? certs->CountEarnedCertAwards(type, 0, recount) : 0;
  };
  // The gem mine's count recounts the star total; the two after it reuse it.
  const int gemMine = awards(protocol::farm::kAwardGemMine, true);
  const int tollBooth = awards(protocol::farm::kAwardTollBooth, false);
  const int hotel = awards(protocol::farm::kAwardHotel, false);
  const std::tuple<eng::Ref<BuildingBottomTileGridScript>*, int, int> revenue[] = {
      {&gemMineBottomTileScript, 8, gemMine}, {&tollBoothBottomTileScript, 9, tollBooth}, {&hotelBottomTileScript, 10, hotel}};
  for (const auto& [tile, kind, count] : revenue) {
    if (!*tile) continue;
    // The record is assigned even when the count is 0, so the hidden tile is kept up to date too.
    Assign(*tile, FirstOfKind(buildings, kind));
    (*tile)->node().SetActive(count > 0);
  }
}

// Chooses the tile's sprite, its offset and its number of tiers from the finished construction
// ranges. A kind without level ranges gets the first sprite with no tiers.
FarmManagerScript::BuildingTileLook FarmManagerScript::GetBuildingTileLook(
    const UserBuildingsInfoResult_UserBuildingInfoObject& record) const {
  // Sprite numbers start at 1 while the list starts at 0. The highest number asked for below is
  // 10, so the list needs at least ten sprites.
  const auto sprite = [this](int number) { return building_bottom_tile_sprites[number - 1]; };
  const BuildingTileLook first{sprite(1), {0, 0}, 0};
  const LevelTable* table = BuildingLevelTable(mainscript.get(), record.building_type);
  if (!table || table->construction_levels_info.empty()) return first;
  const auto& ranges = table->construction_levels_info;
  int tiers = static_cast<int>(ranges.size()) - 1;  // no range reaches the level
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].to_level < record.level) continue;
    // A range counts as a tier once its last level is reached. With to_level 5, 10 and 20, level 3
    // gives 0 tiers, levels 5 and 7 give 1, and level 10 gives 2.
    tiers = static_cast<int>(i) + (ranges[i].to_level == record.level ? 1 : 0);
    break;
  }
  if (tiers <= 0) return first;
  if (tiers == 1) return {sprite(2), {0, 0}, 1};
  // From two to nine tiers the sprite number is one above the tier count, so 4 tiers use sprite 5,
  // and the picture is moved by -30 in y.
  if (tiers <= 9) return {sprite(tiers + 1), {0, -30}, tiers};
  return {sprite(1), {0, 0}, tiers};
}

// ---- Icon buttons over buildings and farm objects ----

eng::Node* FarmManagerScript::TopIconRow(int kind, int slot) const {
  // A missing tile has no row. The caller gets null for it, just as for an unknown kind or a slot
  // out of range.
  const auto tileRow = [](const eng::Ref<BuildingBottomTileGridScript>& tile) -> eng::Node* {
    return tile ? tile->buttonIconsGrid.get() : nullptr;
  };
  if (kind == kExtraBuilding)
    return slot >= 0 && static_cast<size_t>(slot) < extraBuildingBottomTileScriptsList.size()
               ? tileRow(extraBuildingBottomTileScriptsList[static_cast<size_t>(slot)])
               : nullptr;
  if (kind == kOtherFarmObjects) {
    // The order of this array is the meaning of the slot numbers: certificate sign, drum roller,
    // shipping box, farm button. The limit of 4 below has to grow with it.
    const eng::Ref<eng::Node>* rows[] = {&farmCertSign_buttonIconsGrid, &drumRoller_buttonIconsGrid,
                                         &decorationShippingBox_buttonIconsGrid, &mainMenuFarmButton_ButtonIconsGrid};
    return slot >= 0 && slot < 4 ? rows[slot]->get() : nullptr;
  }
  // Kinds in the table have one tile, so any slot but 0 gives null. The jumping area is not in the
  // table and therefore has no icon row.
  for (const KindTile& k : kKindTiles)
    if (k.kind == kind) return slot == 0 ? tileRow(this->*k.tile) : nullptr;
  return nullptr;
}
// Finds the template by the icon's text key. An unknown key gives null, which ShowBuildingTopIcons
// logs before it leaves.
eng::Node* FarmManagerScript::IconTemplate(const std::string& iconKind) const {
  const std::pair<const char*, const eng::Ref<eng::Node>*> table[] = {
      {kConstructionIcon, &constructionIconPrototype},     {kCertificateIcon, &certificateButtonIconPrototype},
      {kRoadBuildIcon, &roadBuildIconPrototype},           {kNewDecorationIcon, &newDecorationIconPrototype},
      {kGemRevenueIcon, &gemRevenueIconPrototype},         {kCashRevenueIcon, &cashRevenueIconPrototype},
      {kCollectableTrashIcon, &collectableTrashIconPrototype}, {kCollectableGiftIcon, &collectableGiftIconPrototype}};
  for (const auto& [key, templ] : table)
    if (iconKind == key) return templ->get();
  return nullptr;
}

// The farm button's icon: a cell from the button's own cell template with the
// icon's picture scaled into the cell's image holder.
BuildingTopIconButton FarmManagerScript::MakeFarmButtonIcon(eng::Node& row, const eng::Node& templ,
                                                            const std::string& iconKind) {
  // Without a cell template the icon stands in the row by itself.
  eng::Node* cellTemplate = mainMenuFarmButton_ButtonIconPrototype.get();
  eng::Node* cell = cellTemplate ? &eng::Instantiate(*cellTemplate, &row) : nullptr;
  eng::Node* holder = &row;
  if (cell) {
    cell->SetActive(true);
    auto* cellParts = cell->Get<EasyFindInParent>();
    // The picture goes into the cell's part 0. A cell without that part holds the icon directly.
    holder = cellParts && cellParts->Part(0) ? cellParts->Part(0) : cell;
  }
  eng::Node& icon = eng::Instantiate(templ, holder);
  icon.SetActive(true);
  // Part 0 of the icon itself is its background, which is hidden on the farm button so that just
  // the picture remains.
  if (auto* parts = icon.Get<EasyFindInParent>())
    if (eng::Node* background = parts->Part(0)) background->SetActive(false);
  const float holderHeight = holder->rect() ? holder->rect()->size().y : 0;
  const float iconHeight = icon.rect() ? icon.rect()->size().y : 0;
  // A node without a rect counts as height 0 and skips the scaling, which also keeps the division
  // away from zero. A holder of 60 and an icon of 120 give a scale of 0.5, the same in x and y.
  if (holderHeight > 0 && iconHeight > 0) {
    const float s = holderHeight / iconHeight;
    icon.transform().SetLocalScale({s, s, 1});
  }
  if (icon.rect()) icon.rect()->SetAnchoredPosition({0, 0});
  icon.transform().SetLocalPosition({0, 0, 0});
  MakeIndicatorOnly(icon);
  // The cell is recorded as the holder, so hiding the icon later destroys the cell with the
  // picture inside it. Without a cell the icon is its own holder.
  return BuildingTopIconButton(kOtherFarmObjects, kMainMenuFarmButtonSlot, iconKind, &icon, cell ? cell : &icon);
}

// Shows or hides one icon, identified by kind, slot and icon kind together. Showing it twice gives
// one icon with the newer action, and hiding an absent icon changes no entry. A change anywhere
// but on the farm button is then mirrored onto that button.
void FarmManagerScript::ShowBuildingTopIcons(bool show, int kind, const std::string& iconKind,
                                             std::function<void()> action, int slot) {
  const std::string place = "kind " + std::to_string(kind) + ", icon kind " + iconKind + ", slot " +
                            std::to_string(slot);
  eng::Node* templ = IconTemplate(iconKind);
  if (!templ) {
    eng::Log::Error("FarmManagerScript: no icon template for " + place);
    return;
  }
  eng::Node* row = TopIconRow(kind, slot);
  if (!row) {
    eng::Log::Error("FarmManagerScript: no icon row for " + place);
    return;
  }
  // Icons whose element is gone (destroyed with their row) no longer count.
  std::erase_if(shownTopIconButtons, [](const BuildingTopIconButton& i) { return !i.iconTransform; });
  auto existing = std::find_if(shownTopIconButtons.begin(), shownTopIconButtons.end(), [&](const auto& i) {
    return i.buildingType == kind && i.buildingSlotIndex == slot && i.iconKind == iconKind;
  });
  const bool onFarmButton = kind == kOtherFarmObjects && slot == kMainMenuFarmButtonSlot;
  if (existing == shownTopIconButtons.end() && show) {
    // The action is not used here, because icons on the farm button take no taps.
    if (onFarmButton) {
      shownTopIconButtons.push_back(MakeFarmButtonIcon(*row, *templ, iconKind));
    } else {
      eng::Node& icon = eng::Instantiate(*templ, row);
      icon.SetActive(true);
      ReplaceClickAction(icon, std::move(action));
      shownTopIconButtons.emplace_back(kind, slot, iconKind, &icon, &icon);
    }
  } else if (existing != shownTopIconButtons.end() && show) {
    if (existing->iconTransform) ReplaceClickAction(*existing->iconTransform, std::move(action));
  } else if (existing != shownTopIconButtons.end()) {
    if (eng::Node* holder = existing->holderTransform.get()) {
      holder->SetActive(false);  // out of the grid's fit at once; the object goes at the end of the phase
      eng::Destroy(*holder);
    }
    shownTopIconButtons.erase(existing);
  }
  // The refresh calls this method again for the farm button's slot. Those inner calls skip this
  // branch, which is what ends the recursion.
  if (!onFarmButton) {
    RefreshMainMenuFarmButtonShownIcons();
    return;
  }
  // Fitted at once, and again at the end of the frame when removed cells are gone. The earlier
  // routine is stopped first, so several changes in one frame leave a single refit waiting.
  FitMainMenuFarmButtonIcons();
  StopRoutine(refitIconsRoutine_);
  refitIconsRoutine_ = StartRoutine(RefitMainMenuFarmButtonIconsRoutine(), "RefitMainMenuFarmButtonIconsRoutine");
}

void FarmManagerScript::FitMainMenuFarmButtonIcons() {
  if (!mainMenuFarmButton_ButtonIconsGrid) return;
  if (auto* flex = mainMenuFarmButton_ButtonIconsGrid->Get<GridLayoutFlexChildSize>()) flex->SetNewChildSizeToFit();
}

eng::Task<> FarmManagerScript::RefitMainMenuFarmButtonIconsRoutine() {
  eng::EndOfFrame frameEnd;
  co_await frameEnd;
  FitMainMenuFarmButtonIcons();
}

// Compares the icons wanted on the farm button with those already there and changes just the
// difference. If construction and cash are wanted while construction and gems are shown, gems go,
// cash is added and construction is untouched.
void FarmManagerScript::RefreshMainMenuFarmButtonShownIcons() {
  std::vector<std::string> wanted;
  // Two buildings with the same icon kind give one icon on the farm button.
  const auto want = [&wanted](const std::string& kind) {
    if (std::find(wanted.begin(), wanted.end(), kind) == wanted.end()) wanted.push_back(kind);
  };
  for (const BuildingTopIconButton& icon : shownTopIconButtons)
    if (icon.iconTransform && !OnFarmButton(icon)) want(icon.iconKind);
  MainScript* hub = mainscript.get();
  if (hub && hub->GetPlayerData().appUser) {
    const AppUserObject& user = *hub->GetPlayerData().appUser;
    // Waiting trash has no entry of its own in the icon list, so it is read from the user's
    // record. Players with a VIP tier get the gift picture in its place.
    if (user.pellowvarne_user.current_trash_count > 0)
      want(user.top_vip_tier > 0 ? kCollectableGiftIcon : kCollectableTrashIcon);
  }
  // The names are copied first because the calls below add to and erase from shownTopIconButtons,
  // which would break a loop running over that list.
  std::vector<std::string> onButton;
  for (const BuildingTopIconButton& icon : shownTopIconButtons)
    if (OnFarmButton(icon)) onButton.push_back(icon.iconKind);
  for (const std::string& kind : onButton)
    if (std::find(wanted.begin(), wanted.end(), kind) == wanted.end())
      ShowBuildingTopIcons(false, kOtherFarmObjects, kind, nullptr, kMainMenuFarmButtonSlot);
  for (const std::string& kind : wanted)
    if (std::find(onButton.begin(), onButton.end(), kind) == onButton.end())
      ShowBuildingTopIcons(true, kOtherFarmObjects, kind, nullptr, kMainMenuFarmButtonSlot);
  // The text stands in for the icons, so it shows exactly when nothing is wanted.
  SetShown(mainMenuFarmButton_SeemsFineText, wanted.empty());
}

}  // namespace sheep
