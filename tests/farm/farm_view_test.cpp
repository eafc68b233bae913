/*
 * Checks what the farm manager shows for a given set of records: which buildings, fields and
 * ground tiles appear, which icons stand over them and on the main menu's farm button, and what
 * opening the farm view does. The fixture builds the nodes by hand and wires them into the
 * manager; each test then fills the player data, calls one drawing or opening method and reads the
 * nodes back. No fetch is answered here, so records come solely from the tests. Drawing does not
 * follow data changes by itself, so the draw call must come after them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/app_user_object.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "farm/slideable_panel_script.h"
#include "protocol/farm.h"
#include "support/engine_fixture.h"
#include "ui/easy_find_in_parent.h"

using eng::Node;
using sheep::BuildingBottomTileGridScript;
using sheep::FarmManagerScript;
using Record = sheep::UserBuildingsInfoResult_UserBuildingInfoObject;
using Table = sheep::GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building;

namespace {

class FarmViewTest : public testing_support::EngineTest {
 protected:
  FarmViewTest() {
    // The hub is never activated: only its fields and data are used.
    hub = &eng::NewObject("Hub", nullptr, false).Add<sheep::MainScript>();
    Node& farmNode = eng::NewObject("Farm");
    farm = &sheep::AddManager(farmNode, *hub, &sheep::MainScript::farmManagerScript);
    // The certificate script registers with the farm manager, not just with the hub, so the farm
    // has to exist first.
    certs = &sheep::AddManager(eng::NewObject("Certs"), *hub, *farm, &FarmManagerScript::farmCertStarsScript);
    AddTiles(farmNode);
    AddIcons(farmNode);
    AddFarmButton(farmNode);
    AddWorldView(farmNode);
    // Fields and silos start hidden, so one found visible was switched on by a draw.
    for (int i = 0; i < 6; ++i) {
      farm->wheatFieldTransforms.emplace_back(&eng::NewObject("Field" + std::to_string(i), &farmNode, false));
      farm->foodSiloTransforms.emplace_back(&eng::NewObject("Silo" + std::to_string(i), &farmNode, false));
    }
    farm->farmCertSign_buttonIconsGrid = &eng::NewObject("CertSignRow", &farmNode);
    // The first step comes after all the wiring, so scripts that start in it find their references
    // set.
    engine->Step();
  }

  // Gives a building what the manager expects of one: a tile script, a row that receives its
  // icons, and a button for taps.
  BuildingBottomTileGridScript& Tile(Node& parent, const std::string& name) {
    Node& n = eng::NewObject(name, &parent);
    auto& tile = sheep::AddManager<BuildingBottomTileGridScript>(n, *hub);
    tile.buttonIconsGrid = &eng::NewObject("Row", &n);
    n.Add<eng::ui::Button>();
    return tile;
  }
  void AddTiles(Node& parent) {
    farm->farmHouseBottomTileScript = &Tile(parent, "FarmHouse");
    farm->barnBottomTileScript = &Tile(parent, "Barn");
    farm->veterinaryBottomTileScript = &Tile(parent, "Veterinary");
    farm->workerHousingBottomTileScript = &Tile(parent, "WorkerHousing");
    farm->foodProductionBottomTileScript = &Tile(parent, "FoodProduction");
    farm->gemMineBottomTileScript = &Tile(parent, "GemMine");
    farm->tollBoothBottomTileScript = &Tile(parent, "TollBooth");
    farm->hotelBottomTileScript = &Tile(parent, "Hotel");
    farm->sheepJumpingAreaBottomTileScript = &Tile(parent, "JumpingArea");
    // Three places for extra buildings, one more than the slot test opens, so that a closed one
    // can be observed.
    for (int i = 0; i < 3; ++i) farm->extraBuildingBottomTileScriptsList.emplace_back(&Tile(parent, "Extra" + std::to_string(i)));
  }
  void AddIcons(Node& parent) {
    Node& templates = eng::NewObject("Templates", &parent, false);
    // Points each of the manager's templates at an icon of its own. They sit under a hidden
    // parent, so the templates themselves are not drawn.
    for (auto* ref : {&farm->constructionIconPrototype, &farm->certificateButtonIconPrototype,
                      &farm->roadBuildIconPrototype, &farm->newDecorationIconPrototype, &farm->gemRevenueIconPrototype,
                      &farm->cashRevenueIconPrototype, &farm->collectableTrashIconPrototype,
                      &farm->collectableGiftIconPrototype}) {
      Node& icon = eng::NewUiObject("Icon", &templates, false);
      // The width of 200 matters together with the 80 of the farm button's holder: an icon fitted
      // into that holder is scaled by 80 / 200 = 0.4.
      icon.rect()->SetSizeDelta({200, 200});
      icon.Add<eng::ui::Button>();
      Node& bubble = eng::NewObject("Bubble", &icon);
      icon.Add<sheep::EasyFindInParent>().easyAccess = {&bubble};
      *ref = &icon;
    }
  }
  void AddFarmButton(Node& parent) {
    Node& button = eng::NewUiObject("FarmButton", &parent);
    farm->mainMenuFarmButton_ButtonIconsGrid = &eng::NewUiObject("Grid", &button);
    farm->mainMenuFarmButton_SeemsFineText = &eng::NewUiObject("SeemsFine", &button);
    Node& cell = eng::NewUiObject("Cell", &button, false);
    Node& holder = eng::NewUiObject("Holder", &cell);
    holder.rect()->SetSizeDelta({80, 80});
    // The manager reaches the holder through this list by position, so the holder must be its
    // first entry.
    cell.Add<sheep::EasyFindInParent>().easyAccess = {&holder};
    farm->mainMenuFarmButton_ButtonIconPrototype = &cell;
  }
  void AddWorldView(Node& parent) {
    Node& camera = eng::NewObject("Camera", &parent);
    view = &camera.Add<sheep::SlideablePanelScript>();
    view->sceneCamera = &camera.Add<eng::Camera>();
    // Both are off at the start, so the opening test can see that the farm view turns them on.
    view->draggable = view->zoomable = false;
    Node& point = eng::NewUiObject("FarmViewPoint", &parent);
    point.rect()->SetSizeDelta({1000, 1000});
    // Far from the camera's starting place, so the flight to the farm covers a distance the test
    // can measure.
    point.transform().SetLocalPosition({3000, 0, 0});
    farm->farmViewAutoCameraPoint = &point;
    farm->worldSlideablePanelScript = view;
    farm->OtherCurrencyInfoOnTopForFarmView = &eng::NewUiObject("Currencies", &parent, false);
    farm->MainMenuButtonForFarmView = &eng::NewUiObject("MenuButton", &parent, false);
  }

  sheep::PlayerData& data() { return hub->GetPlayerData(); }
  static Record Building(int kind, int slot, int level = 1) {
    Record r;
    r.building_type = kind;
    r.building_slot_index = slot;
    r.level = level;
    return r;
  }
  // Replaces the whole record, counters included. Passing an empty list still leaves a record
  // present, which is not the same as having fetched nothing.
  void SetBuildings(std::vector<Record> records) {
    data().saved_user_buildings_info.emplace();
    data().saved_user_buildings_info->user_buildings_info = std::move(records);
  }
  // Creates the general table on first use. The kind must be one that has levels: kinds such as 11
  // give a null pointer, which is dereferenced here.
  Table& LevelTable(int kind) {
    if (!data().general_building_level_info) data().general_building_level_info.emplace();
    return *data().general_building_level_info->building_level_info.ForBuildingType(kind);
  }
  // Each number is the last level of a range, so {5, 10, 15} stands for levels up to 5, then 6 to
  // 10, then 11 to 15. Earlier ranges are removed first.
  static void SetRanges(Table& table, std::vector<int> toLevels) {
    table.construction_levels_info.clear();
    for (int to : toLevels) table.construction_levels_info.emplace_back().to_level = to;
  }
  // The pointers lead into the manager's own list. Ask again after icons are shown or hidden,
  // since the list may have changed underneath them.
  std::vector<const sheep::BuildingTopIconButton*> IconsAt(int kind, int slot) const {
    std::vector<const sheep::BuildingTopIconButton*> out;
    for (const auto& icon : farm->shownTopIconButtons)
      if (icon.buildingType == kind && icon.buildingSlotIndex == slot) out.push_back(&icon);
    return out;
  }
  // Runs the button's actions directly, without a pointer event, so it says nothing about whether
  // a player could reach the button.
  static void Click(Node& node) { node.Get<eng::ui::Button>()->onClick.Invoke(); }

  sheep::MainScript* hub;
  FarmManagerScript* farm;
  sheep::FarmCertStarsScript* certs;
  sheep::SlideablePanelScript* view;
};

TEST_F(FarmViewTest, BeforeAnyFetchDrawingChangesNothing) {
  // With records loaded, a draw would hide this slot and the gem mine, as the next test shows.
  // Both staying visible proves that a draw without records leaves the nodes alone.
  farm->extraBuildingBottomTileScriptsList[2]->node().SetActive(true);
  farm->DrawFarmBuildings();
  EXPECT_FALSE(farm->farmHouseBottomTileScript->assignedBuildingRecord);
  EXPECT_TRUE(farm->extraBuildingBottomTileScriptsList[2]->node().activeSelf());
  EXPECT_TRUE(farm->gemMineBottomTileScript->node().activeSelf());
  EXPECT_FALSE(farm->wheatFieldTransforms[0]->activeSelf());
}

TEST_F(FarmViewTest, BuildingsGetTheirRecordsAndTheFarmHouseOpensExtraSlots) {
  Table& house = LevelTable(sheep::building_kind::FarmHouse);
  // The range up to level 10 covers the farm house's level 3, and its power of 2 opens extra slots
  // 0 and 1.
  house.building_stats.emplace_back().to_level = 10;
  house.building_stats[0].base_stats.push_back({"ExtraBuildingSlots", 2.0});
  // The list is not in order of kind, has nothing for extra slot 0 and has a record for the closed
  // slot 2, so tiles must be matched by kind and slot rather than by position.
  SetBuildings({Building(2, 0, 4), Building(1, 0, 3), Building(6, 1, 2), Building(6, 2, 5), Building(8, 0, 2)});
  farm->DrawFarmBuildings();

  ASSERT_TRUE(farm->barnBottomTileScript->assignedBuildingRecord);
  EXPECT_EQ(farm->barnBottomTileScript->assignedBuildingRecord->level, 4);
  EXPECT_EQ(farm->farmHouseBottomTileScript->assignedBuildingRecord->level, 3);
  EXPECT_FALSE(farm->veterinaryBottomTileScript->assignedBuildingRecord);
  const auto& extra = farm->extraBuildingBottomTileScriptsList;
  // Slots 0 and 1 show, with or without a record; slot 2 stays hidden although it has one.
  EXPECT_TRUE(extra[0]->node().activeSelf());
  EXPECT_FALSE(extra[0]->assignedBuildingRecord);
  EXPECT_TRUE(extra[1]->node().activeSelf());
  EXPECT_EQ(extra[1]->assignedBuildingRecord->level, 2);
  EXPECT_FALSE(extra[2]->node().activeSelf());
  // No certificate award: the revenue buildings stay off the map, record or not.
  for (auto* tile : {&farm->gemMineBottomTileScript, &farm->tollBoothBottomTileScript, &farm->hotelBottomTileScript})
    EXPECT_FALSE((*tile)->node().activeSelf());
  // A hidden building still receives its record; visibility and assignment are decided separately.
  EXPECT_EQ(farm->gemMineBottomTileScript->assignedBuildingRecord->level, 2);
}

TEST_F(FarmViewTest, ARevenueBuildingShowsFromItsFirstAward) {
  data().farm_cert_stars_info.emplace();
  data().farm_cert_stars_info->beautiful_farms_comitee_cert.cert_star_levels.resize(3);
  sheep::FarmCertStarAward award(protocol::farm::kAwardGemMine, 1, 0, "", "");
  // The award comes with the first star and the player has one star, so the gem mine is due. The
  // toll booth has no award in the list and stays hidden.
  award.for_level = 1;
  data().farm_cert_stars_info->cert_rewards_for_levels = {award};
  data().appUser.emplace();
  data().appUser->user_cert_stars_info.beautiful_farms_comitee_stars = 1;
  // No building has a record, so the gem mine appears because of the award alone. The empty list
  // is still needed, because without any record the draw would do nothing.
  SetBuildings({});
  farm->DrawFarmBuildings();
  EXPECT_TRUE(farm->gemMineBottomTileScript->node().activeSelf());
  EXPECT_FALSE(farm->tollBoothBottomTileScript->node().activeSelf());
}

TEST_F(FarmViewTest, FoodProductionGrowsItsFieldsAndSilosWithItsRange) {
  SetRanges(LevelTable(sheep::building_kind::FoodProduction), {5, 10, 15});
  // The number shown is the position of the range that holds the level: 5 is still in the first, 7
  // in the second, 15 in the third. Level 40 lies beyond the last range and falls back to one.
  for (auto [level, shown] : {std::pair{0, 1}, {5, 1}, {7, 2}, {15, 3}, {40, 1}}) {
    SCOPED_TRACE(level);
    SetBuildings({Building(5, 0, level)});
    farm->DrawFarmBuildings();
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(farm->wheatFieldTransforms[i]->activeSelf(), i < shown) << i;
      EXPECT_EQ(farm->foodSiloTransforms[i]->activeSelf(), i < shown) << i;
    }
  }
}

TEST_F(FarmViewTest, TileLookCountsCompletedTiers) {
  // Sprites are named from 1, so the name is the index plus one and an expected "3" means the
  // sprite at index 2.
  for (size_t i = 0; i < farm->building_bottom_tile_sprites.size(); ++i) {
    auto sprite = std::make_shared<eng::ui::Sprite>();
    sprite->name = std::to_string(i + 1);
    farm->building_bottom_tile_sprites[i] = sprite;
  }
  // Eleven ranges ending at 5, 10 and so on up to 55, enough to reach a tier beyond the last
  // ground sprite used.
  std::vector<int> eleven;
  for (int i = 1; i <= 11; ++i) eleven.push_back(i * 5);
  struct Case {
    std::vector<int> ranges;
    int level;
    const char* sprite;
    float offsetY;
    int tier;
  };
  // A range counts as completed once the level reaches its end: with {5, 10}, level 3 gives tier
  // 0, level 5 tier 1 and level 10 tier 2. Level 12, past both ranges, gives tier 1. The sprite is
  // the tier plus one, up to tier 9 with "10"; tier 10 returns to "1". The offset of -30 comes
  // with tiers 2 and 9 here.
  const Case cases[] = {
      {{}, 3, "1", 0, 0},           {{5, 10}, 3, "1", 0, 0},  {{5, 10}, 5, "2", 0, 1},
      {{5, 10}, 7, "2", 0, 1},      {{5, 10}, 10, "3", -30, 2}, {{5, 10}, 12, "2", 0, 1},
      {eleven, 45, "10", -30, 9},   {eleven, 50, "1", 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SetRanges(LevelTable(sheep::building_kind::Barn), c.ranges);
    const auto look = farm->GetBuildingTileLook(Building(2, 0, c.level));
    ASSERT_TRUE(look.sprite);
    EXPECT_EQ(look.sprite->name, c.sprite);
    EXPECT_EQ(look.offset.y, c.offsetY);
    EXPECT_EQ(look.tier, c.tier);
  }
  // A kind without levels, and no general table, keep the first ground sprite.
  EXPECT_EQ(farm->GetBuildingTileLook(Building(11, 0, 10)).sprite->name, "1");
  // Done last, because the cases above read their ranges from this table.
  data().general_building_level_info.reset();
  EXPECT_EQ(farm->GetBuildingTileLook(Building(2, 0, 10)).sprite->name, "1");
}

TEST_F(FarmViewTest, AnIconShownTwiceIsOneIconWithTheNewAction) {
  int first = 0, second = 0;
  // Same building, slot and icon kind in both calls, differing in the action alone; that is what
  // makes the second an update and not a second icon.
  farm->ShowBuildingTopIcons(true, 2, FarmManagerScript::kConstructionIcon, [&] { ++first; }, 0);
  farm->ShowBuildingTopIcons(true, 2, FarmManagerScript::kConstructionIcon, [&] { ++second; }, 0);
  auto icons = IconsAt(2, 0);
  ASSERT_EQ(icons.size(), 1u);
  ASSERT_TRUE(icons[0]->iconTransform);
  EXPECT_EQ(icons[0]->iconTransform->parent(), farm->barnBottomTileScript->buttonIconsGrid.get());
  EXPECT_TRUE(icons[0]->iconTransform->activeSelf());
  // A tap runs the second action once and the first not at all, so the action was replaced, not
  // added.
  Click(*icons[0]->iconTransform);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  // Hiding an icon that is not there, and kinds or places outside the tables, change nothing.
  eng::LogCapture log;
  // The size is remembered instead of assuming one, because the farm button's copy of the barn's
  // icon is in the same list.
  const size_t before = farm->shownTopIconButtons.size();
  // Hiding what is not shown is normal and logs nothing. The three calls after it each log an
  // error: an unknown icon kind, a second barn that has no tile, and a place the drum roller
  // lacks.
  farm->ShowBuildingTopIcons(false, 3, FarmManagerScript::kConstructionIcon, nullptr, 0);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
  farm->ShowBuildingTopIcons(true, 2, "no_such_icon", nullptr, 0);
  farm->ShowBuildingTopIcons(true, 2, FarmManagerScript::kConstructionIcon, nullptr, 1);
  farm->ShowBuildingTopIcons(true, 7, FarmManagerScript::kRoadBuildIcon, nullptr, 1);  // the drum roller has no row here
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 3);
  EXPECT_TRUE(log.Contains("no_such_icon"));
  EXPECT_EQ(farm->shownTopIconButtons.size(), before);
}

TEST_F(FarmViewTest, TheFarmButtonMirrorsTheFarmsIconsOnceEach) {
  Node& seemsFine = *farm->mainMenuFarmButton_SeemsFineText;
  farm->RefreshMainMenuFarmButtonShownIcons();
  EXPECT_TRUE(seemsFine.activeSelf());

  farm->ShowBuildingTopIcons(true, 1, FarmManagerScript::kConstructionIcon, nullptr, 0);
  farm->ShowBuildingTopIcons(true, 6, FarmManagerScript::kConstructionIcon, nullptr, 1);
  farm->ShowBuildingTopIcons(true, 7, FarmManagerScript::kCertificateIcon, nullptr, 0);
  // Icons on the farm button are kept in the same list under kind 7, slot 3. Three icons on the
  // farm become two here, because the two construction icons share one copy.
  auto onButton = IconsAt(7, 3);
  ASSERT_EQ(onButton.size(), 2u);
  EXPECT_EQ(onButton[0]->iconKind, FarmManagerScript::kConstructionIcon);
  EXPECT_EQ(onButton[1]->iconKind, FarmManagerScript::kCertificateIcon);
  EXPECT_FALSE(seemsFine.activeSelf());
  // A cell of the button's own: the icon sits scaled in its image holder, an indicator without a tap.
  const auto& icon = *onButton[0];
  ASSERT_TRUE(icon.iconTransform && icon.holderTransform);
  EXPECT_NE(icon.iconTransform.get(), icon.holderTransform.get());
  EXPECT_EQ(icon.holderTransform->parent(), farm->mainMenuFarmButton_ButtonIconsGrid.get());
  // The icon is 200 wide and its holder 80, so it is shrunk to 0.4 of its size.
  EXPECT_FLOAT_EQ(icon.iconTransform->transform().localScale().x, 0.4f);
  EXPECT_FALSE(icon.iconTransform->Find("Bubble")->activeSelf());
  EXPECT_FALSE(icon.iconTransform->Get<eng::ui::Button>()->enabled());

  // One of the two constructions ends. The shared copy may go only when no building shows that
  // kind of icon any more.
  farm->ShowBuildingTopIcons(false, 1, FarmManagerScript::kConstructionIcon, nullptr, 0);
  EXPECT_EQ(IconsAt(7, 3).size(), 2u);  // the extra building still waits
  farm->ShowBuildingTopIcons(false, 6, FarmManagerScript::kConstructionIcon, nullptr, 1);
  farm->ShowBuildingTopIcons(false, 7, FarmManagerScript::kCertificateIcon, nullptr, 0);
  EXPECT_TRUE(IconsAt(7, 3).empty());
  EXPECT_TRUE(seemsFine.activeSelf());
  // The list is already empty, but the cells are counted after a step, once the frame has removed
  // them from the grid.
  engine->Step();
  EXPECT_EQ(farm->mainMenuFarmButton_ButtonIconsGrid->childCount(), 0u);
}

TEST_F(FarmViewTest, WaitingTrashShowsTheGiftToPremiumPlayersAndTheTrashToOthers) {
  struct Case {
    int trash, vipTier;
    const char* kind;
  };
  // Three pieces of trash give the gift at tier 1 and the trash icon at tier 0; with no trash the
  // tier makes no difference and no icon appears.
  for (const Case& c : {Case{3, 1, FarmManagerScript::kCollectableGiftIcon},
                        Case{3, 0, FarmManagerScript::kCollectableTrashIcon}, Case{0, 1, nullptr}}) {
    SCOPED_TRACE(c.trash * 10 + c.vipTier);
    data().appUser.emplace();
    data().appUser->pellowvarne_user.current_trash_count = c.trash;
    data().appUser->top_vip_tier = c.vipTier;
    farm->RefreshMainMenuFarmButtonShownIcons();
    auto icons = IconsAt(7, 3);
    // Exactly one icon also means that the gift from the first case was taken away when the second
    // case put up the trash.
    ASSERT_EQ(icons.size(), c.kind ? 1u : 0u);
    if (c.kind) {
      EXPECT_EQ(icons[0]->iconKind, c.kind);
    }
    EXPECT_EQ(farm->mainMenuFarmButton_SeemsFineText->activeSelf(), c.kind == nullptr);
  }
}

TEST_F(FarmViewTest, OpeningAndClosingTheFarmViewSwitchesTheMapAndItsControls) {
  farm->OpenFarmWorldView(true);
  EXPECT_TRUE(farm->currentlyFarmViewOpened);
  EXPECT_TRUE(farm->firstFarmOpenHappened);
  EXPECT_TRUE(view->focusAnimationRunning());  // the first opening flies to the farm
  // One second is enough for the flight to end, after which the position can be compared with the
  // farm's 3000.
  engine->RunFor(1);
  EXPECT_TRUE(view->draggable);
  EXPECT_TRUE(view->zoomable);
  EXPECT_NEAR(view->node().transform().position().x, 3000, 1);
  EXPECT_TRUE(farm->OtherCurrencyInfoOnTopForFarmView->activeSelf());
  EXPECT_TRUE(farm->MainMenuButtonForFarmView->activeSelf());

  farm->OpenFarmWorldView(false);
  EXPECT_FALSE(farm->currentlyFarmViewOpened);
  EXPECT_FALSE(view->draggable);
  EXPECT_TRUE(view->zoomable);  // the zoom setting stays
  EXPECT_FALSE(farm->OtherCurrencyInfoOnTopForFarmView->activeSelf());
  EXPECT_FALSE(farm->MainMenuButtonForFarmView->activeSelf());

  // Later openings keep the view where the player left it.
  farm->OpenFarmWorldView(true);
  // The first opening has been noted in firstFarmOpenHappened, so this one skips the flight and
  // allows dragging at once.
  EXPECT_FALSE(view->focusAnimationRunning());
  EXPECT_TRUE(view->draggable);
}

// A construction that ended while the farm was out of view takes its level
// when the view opens; one still running keeps building.
TEST_F(FarmViewTest, OpeningTheFarmViewSettlesTheConstructionsThatEnded) {
  // Both buildings are under construction; one ended a second ago and the other has an hour left.
  // The times are taken from the server-corrected clock, the same one the end times are written
  // for.
  Record house = Building(1, 0, 2), barn = Building(2, 0, 4);
  house.in_construction = barn.in_construction = true;
  house.construction_end_time = sheep::FarmDateTimeText(hub->GetServerCorrectedNow().AddSeconds(-1));
  barn.construction_end_time = sheep::FarmDateTimeText(hub->GetServerCorrectedNow().AddSeconds(3600));
  SetBuildings({house, barn});
  // Closing is tried first, while the farm house is already due, to show that it is the opening
  // that settles it.
  farm->OpenFarmWorldView(false);
  EXPECT_EQ(data().saved_user_buildings_info->FindBuilding(1, 0)->level, 2) << "leaving the view settles nothing";

  farm->OpenFarmWorldView(true);
  // Looked up again after the opening. The level rises by one, from 2 to 3, and the construction
  // mark is cleared.
  const Record& settled = *data().saved_user_buildings_info->FindBuilding(1, 0);
  EXPECT_EQ(settled.level, 3);
  EXPECT_FALSE(settled.in_construction);
  EXPECT_EQ(data().saved_user_buildings_info->FindBuilding(2, 0)->level, 4);
  EXPECT_TRUE(data().saved_user_buildings_info->FindBuilding(2, 0)->in_construction);
}

TEST_F(FarmViewTest, TileTapsOpenTheirBuildingsBoxOnly) {
  int stale = 0;
  Node& extra = farm->extraBuildingBottomTileScriptsList[1]->node();
  // Added before the wiring on purpose: the wiring must replace the button's earlier actions, or
  // this counter would rise with the tap below.
  extra.Get<eng::ui::Button>()->onClick.Add([&] { ++stale; });
  farm->WireBuildingTileButtons();
  // Each tile is listed with the kind and slot its tap should open. The extra building is the
  // interesting one, since its slot comes from its place in the list, here 1.
  struct Tap {
    Node* tile;
    int kind, slot;
  } taps[] = {{&extra, 6, 1}, {&farm->sheepJumpingAreaBottomTileScript->node(), 11, 0},
              {&farm->hotelBottomTileScript->node(), 10, 0}};
  for (const Tap& t : taps) {
    Click(*t.tile);
    EXPECT_EQ(farm->lastOpenedBuildingInfoBox_buildingType, t.kind);
    EXPECT_EQ(farm->lastOpenedBuildingInfoBox_buildingSlotIndex, t.slot);
  }
  EXPECT_EQ(stale, 0);
}

}  // namespace
