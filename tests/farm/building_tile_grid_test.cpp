/*
 * Checks how a building record handed to the tile grid becomes a drawing: ground tiles in a
 * diamond, corner markers, an icon row, and either a picture or a cloned template. The fixture
 * builds a small scene around one grid with a hub, a farm and a catalogue; each test calls
 * AssignBuildingRecord and reads the nodes back. Tiles exist as soon as that call returns, while
 * pictures and templates may arrive in later frames and replaced nodes go with a later step, so
 * the tests step the engine before checking those.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/core/log.h"
#include "engine/gfx/painter.h"
#include "engine/platform/assets.h"
#include "engine/platform/files.h"
#include "engine/scene/world.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_manager_script.h"
#include "support/engine_fixture.h"

using eng::Node;
using eng::Vec3;
using sheep::BuildingBottomTileGridScript;
using sheep::GenericType;

namespace {

using Record = sheep::UserBuildingsInfoResult_UserBuildingInfoObject;
// Half the spacing of tiles within one row: four tiles take the cells (1,0), (-1,0), (0,1) and
// (0,-1), so the left and right ones lie 540 apart.
constexpr float kStepX = 270, kStepY = 170.4f;
// A square layout must overwrite x and y but keep z, so 5 has to come through every marker check.
constexpr Vec3 kMarkerStart{11, 12, 5};

Record Building(int kind, int skin, int level) {
  Record r;
  r.building_type = kind;
  r.building_skin_id = skin;
  r.level = level;
  return r;
}

// x and y are products of float steps and get a tolerance; z is only carried over, so it must
// match exactly.
void ExpectNear(Vec3 got, Vec3 want) {
  EXPECT_NEAR(got.x, want.x, 0.01);
  EXPECT_NEAR(got.y, want.y, 0.01);
  EXPECT_EQ(got.z, want.z);
}

// A sprite with nothing but a name, which lets a test tell by name which sprite a renderer ended
// up with.
std::shared_ptr<const eng::ui::Sprite> NamedSprite(const std::string& name) {
  auto s = std::make_shared<eng::ui::Sprite>();
  s->name = name;
  return s;
}

class BuildingTileGridTest : public testing_support::EngineTest {
 protected:
  // The logging state is read in the initializer list, before the body switches logging off, so
  // the destructor can put back what was there.
  BuildingTileGridTest() : wasLogging_(eng::Log::Enabled()) {
    eng::Log::SetEnabled(false);
    // No picture files: picture loads fail, so only the catalogue's data shows.
    eng::assets::SetFolder(dataFolder / "assets");
    hub = &eng::NewObject("Hub", nullptr, false).Add<sheep::MainScript>();
    farm = &sheep::AddManager(eng::NewObject("Farm", nullptr, false), *hub, &sheep::MainScript::farmManagerScript);
    catalogue = &eng::NewObject("Catalogue", nullptr, false).Add<sheep::BuildingsDatabaseScript>();
    farm->buildingDatabaseScript = catalogue;
    // Names count from 1 while the array counts from 0, so the third ground look, at index 2,
    // reads "ground_3".
    for (size_t i = 0; i < farm->building_bottom_tile_sprites.size(); ++i)
      farm->building_bottom_tile_sprites[i] = NamedSprite("ground_" + std::to_string(i + 1));
    // Farm house ranges ending at levels 5 and 10: level 10 is the third ground look.
    sheep::GameGeneralBuildingLevelInfo table;
    table.building_level_info.farm_house.construction_levels_info.resize(2);
    table.building_level_info.farm_house.construction_levels_info[0].to_level = 5;
    table.building_level_info.farm_house.construction_levels_info[1].to_level = 10;
    hub->GetPlayerData().general_building_level_info = table;

    place = &eng::NewObject("Place");
    grid = &sheep::AddManager<BuildingBottomTileGridScript>(*place, *hub);
    tiles = &eng::NewObject("Tiles", place);
    // The prototype lives under the same parent as its copies and therefore counts among that
    // node's children; it is created inactive, yet the copies must be active.
    Node& prototype = eng::NewObject("TilePrototype", tiles, false);
    prototype.Add<eng::SpriteRenderer>();
    grid->bottomTilePrototype = &prototype;
    picture = &eng::NewObject("Picture", place).Add<eng::SpriteRenderer>();
    picture->node().transform().SetLocalPosition({0, 0, 4});
    grid->buildingSpriteRenderer = picture;
    for (auto* holder : {&grid->leftCornerHolder, &grid->bottomCornerHolder, &grid->rightCornerHolder,
                         &grid->topCornerHolder}) {
      *holder = &eng::NewObject("Corner", place);
      (*holder)->transform().SetLocalPosition(kMarkerStart);
    }
    grid->buttonIconsGrid = &eng::NewObject("Icons", place);
    // Only y is set by a layout; x 7 and z 3 are there to show that the other two coordinates
    // stay.
    grid->buttonIconsGrid->transform().SetLocalPosition({7, 0, 3});
    engine->Step();
  }
  ~BuildingTileGridTest() override { eng::Log::SetEnabled(wasLogging_); }

  // Dereferences the lookup unchecked, so the key must exist in the catalogue. The reference is to
  // the live entry: a change made through it is seen by the next layout.
  sheep::BuildingDatabaseObject& Entry(int kind, int skin) {
    return *catalogue->FindBuildingDatabaseObject(GenericType::Building, kind, skin);
  }
  Vec3 At(const eng::Ref<Node>& n) const { return n->transform().localPosition(); }
  // Clones of the gem mine template under the place, not counting those going away.
  int Clones() const {
    int count = 0;
    for (Node* child : place->Children())
      if (child->name.starts_with("Gem") && !child->destroyPending()) ++count;
    return count;
  }
  // Registers a template under the address of entry 8/2, so that a layout of that skin finds it.
  // The node's name starts with "Gem", which is what Clones() looks for, and its z scale of 9
  // differs from 1 to show whether cloning keeps it.
  void RegisterGemMineTemplate() {
    eng::assets::RegisterTemplate(Entry(8, 2).skin_sprite_addressable_path,
                                  [](eng::SceneBuilder&, Node& parent) -> Node& {
                                    Node& t = eng::NewObject("GemMine", &parent);
                                    t.transform().SetLocalScale({1, 1, 9});
                                    return t;
                                  });
  }
  // Read from the list, since a lookup would start the picture's load already.
  void WritePicture(int kind, int skin) {
    // Filled only when still empty, so the entries are not filled in a second time.
    if (catalogue->buildingsDatabase.empty()) catalogue->FillBuildingsDatabase();
    std::string address;
    for (const auto& e : catalogue->buildingsDatabase)
      if (e.genericType == GenericType::Building && e.building_type == kind && e.building_skin_id == skin)
        address = e.skin_sprite_addressable_path;
    // A failed ASSERT leaves only this helper, not the calling test, which would then go on
    // without its picture.
    ASSERT_FALSE(address.empty());
    // Same folder the constructor gave to the asset loader, so a later load of this address finds
    // the file.
    const auto path = dataFolder / "assets" / address;
    eng::files::MakeDirs(path.parent_path());
    eng::Painter p(4, 4);
    ASSERT_TRUE(p.WritePng(path));
  }
  // Waits for both signs of a finished clone: the grid's own reference and a live node under the
  // place.
  bool RunUntilCloned() {
    return engine->RunUntil([this] { return grid->buildingTransform && Clones() > 0; }, 5);
  }

  bool wasLogging_;
  sheep::MainScript* hub;
  sheep::FarmManagerScript* farm;
  sheep::BuildingsDatabaseScript* catalogue;
  Node* place;
  Node* tiles;
  BuildingBottomTileGridScript* grid;
  eng::SpriteRenderer* picture;
};

// Takes squares of side 2 to 7 one after the other on the same grid, so each row also checks that
// nothing of the previous layout remains.
TEST_F(BuildingTileGridTest, TilesFormADiamondWithTheMarkersAtItsCorners) {
  // Catalogue skins with 4 to 49 tiles.
  const struct { int kind, skin, side; } rows[] = {{3, 1, 2}, {2, 1, 3}, {1, 5, 4}, {1, 26, 5}, {1, 30, 6}, {1, 27, 7}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.side);
    grid->AssignBuildingRecord(Building(row.kind, row.skin, 1));
    engine->Step();
    const int n = row.side;
    ASSERT_EQ(grid->createdTiles.size(), static_cast<size_t>(n * n));
    // Tiles sharing a cell collapse in the set, so a size of n * n proves that no two tiles
    // overlap.
    std::set<std::pair<long, long>> cells;
    for (const auto& tile : grid->createdTiles) {
      ASSERT_TRUE(tile && tile->activeSelf());
      EXPECT_EQ(tile->parent(), tiles);
      EXPECT_EQ(tile->Get<eng::SpriteRenderer>()->sprite->name, "ground_1");
      const Vec3 p = At(tile);
      EXPECT_EQ(p.z, 0);
      // Rounds to the nearest grid line first, then checks that the tile really lies on it; for
      // example x 540 gives cell 2.
      const long cx = std::lround(p.x / kStepX), cy = std::lround(p.y / kStepY);
      EXPECT_NEAR(p.x, cx * kStepX, 0.01);
      EXPECT_NEAR(p.y, cy * kStepY, 0.01);
      EXPECT_LE(std::abs(cx) + std::abs(cy), n - 1);  // inside the diamond
      cells.insert({cx, cy});
    }
    EXPECT_EQ(cells.size(), static_cast<size_t>(n * n));
    // The four tips must be taken. With side 3 they are (0,2), (0,-2), (2,0) and (-2,0), which
    // together with the bound above fixes the diamond's extent.
    for (auto tip : {std::pair<long, long>{0, n - 1}, {0, 1 - n}, {n - 1, 0}, {1 - n, 0}}) EXPECT_TRUE(cells.count(tip));

    // Markers stand one step beyond the outermost tile centre: with side 4 the last tile is at 3 *
    // 270 = 810 and the marker at 1080.
    const float fx = static_cast<float>(n) * kStepX, fy = static_cast<float>(n) * kStepY;
    ExpectNear(At(grid->leftCornerHolder), {-fx, 0, kMarkerStart.z});
    ExpectNear(At(grid->rightCornerHolder), {fx, 0, kMarkerStart.z});
    ExpectNear(At(grid->bottomCornerHolder), {0, -fy, kMarkerStart.z});
    ExpectNear(At(grid->topCornerHolder), {0, fy, kMarkerStart.z});

    const auto& entry = Entry(row.kind, row.skin);
    EXPECT_EQ(At(grid->buttonIconsGrid), (Vec3{7, 450 + entry.topButtonsIconGridHeightCorrection, 3}));
    EXPECT_EQ(At(picture->node()), (Vec3{entry.position_correction.x, entry.position_correction.y, 4}));
    EXPECT_EQ(picture->node().transform().localScale(), (Vec3{entry.scale.x, entry.scale.y, 1}));
  }
  // The old tiles went with each new layout.
  EXPECT_EQ(tiles->childCount(), 1u + 49u);
}

// The level selects the ground look, and for 16 tiles at this tier the tiles also move down by 30.
// The same skin at level 1 sits on the plain grid in the test above.
TEST_F(BuildingTileGridTest, SixteenTilesAtTheThirdTierSitLowerOnTheirOwnGround) {
  grid->AssignBuildingRecord(Building(1, 5, 10));
  ASSERT_EQ(grid->createdTiles.size(), 16u);
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const auto& tile : grid->createdTiles) {
    EXPECT_EQ(tile->Get<eng::SpriteRenderer>()->sprite->name, "ground_3");
    minX = std::min(minX, At(tile).x), maxX = std::max(maxX, At(tile).x);
    minY = std::min(minY, At(tile).y), maxY = std::max(maxY, At(tile).y);
  }
  EXPECT_FLOAT_EQ(minX, -3 * kStepX);
  EXPECT_FLOAT_EQ(maxX, 3 * kStepX);
  // -3 * 170.4 - 30 gives -541.2 and the top row ends at 481.2; the markers below stay at the
  // unshifted 1080 and 681.6.
  EXPECT_FLOAT_EQ(minY, -3 * kStepY - 30);
  EXPECT_FLOAT_EQ(maxY, 3 * kStepY - 30);
  EXPECT_EQ(At(grid->leftCornerHolder), (Vec3{-1080, 0, kMarkerStart.z}));
  EXPECT_NEAR(At(grid->topCornerHolder).y, 681.6, 0.001);
}

TEST_F(BuildingTileGridTest, RelayoutsReplaceTilesAndAKeyWithoutEntryKeepsThePreviousOne) {
  picture->sprite = NamedSprite("left over");
  // An unbuilt hotel with skin 5 is drawn as skin 1, which has no picture.
  grid->AssignBuildingRecord(Building(10, 5, 0));
  EXPECT_EQ(grid->assignedBuildingDatabaseObject->building_skin_id, 1);
  EXPECT_EQ(picture->sprite, nullptr);
  // A copy of the references, not of the nodes: each one turns false once its node is destroyed,
  // which shows that the old tiles are gone.
  auto first = grid->createdTiles;
  ASSERT_EQ(first.size(), 4u);

  grid->AssignBuildingRecord(Building(10, 5, 0));
  engine->Step();
  for (const auto& tile : first) EXPECT_FALSE(tile);
  ASSERT_EQ(grid->createdTiles.size(), 4u);
  auto second = grid->createdTiles;

  // Skin 0 of an unbuilt place has no entry: the record is kept, the drawing stays.
  grid->AssignBuildingRecord(Building(10, 0, 0));
  engine->Step();
  EXPECT_EQ(grid->GetAssignedBuildingRecord()->building_skin_id, 0);
  EXPECT_EQ(grid->createdTiles.size(), 4u);
  for (const auto& tile : second) EXPECT_TRUE(tile);
  EXPECT_EQ(grid->assignedBuildingDatabaseObject->building_skin_id, 1);
}

TEST_F(BuildingTileGridTest, APictureArrivesWithItsLoadUnlessALaterLayoutDrewAnother) {
  WritePicture(1, 2);
  WritePicture(1, 3);
  picture->sprite = NamedSprite("left over");
  grid->AssignBuildingRecord(Building(1, 2, 1));
  // While the load is running the old picture stays, so the building does not go blank in between.
  EXPECT_EQ(picture->sprite->name, "left over");
  ASSERT_TRUE(engine->RunUntil([&] { return picture->sprite == Entry(1, 2).skin_sprite; }, 5));

  // Skin 3 is still loading when the hotel, which has no picture, replaces it.
  grid->AssignBuildingRecord(Building(1, 3, 1));
  grid->AssignBuildingRecord(Building(10, 1, 1));
  ASSERT_TRUE(engine->RunUntil([&] { return Entry(1, 3).skin_sprite != nullptr; }, 5));
  // Two more frames after skin 3 has loaded give a late callback the chance to draw over the
  // hotel, which must not happen.
  engine->Step(2);
  EXPECT_EQ(picture->sprite, nullptr);
}

TEST_F(BuildingTileGridTest, CountsThatMakeNoSquareStackAtTheCentreAndLeaveTheMarkers) {
  grid->AssignBuildingRecord(Building(3, 1, 1));
  // Taken after a square layout of side 2, so x is -540 here rather than the start value.
  const Vec3 left = At(grid->leftCornerHolder);
  // 1 is a square too but is handled like 12: a side of 1 would put the left marker at -270, yet
  // it must stay. Negative counts behave like zero.
  for (int count : {12, 1, 0, -3}) {
    SCOPED_TRACE(count);
    Entry(3, 1).tile_count_needed = count;
    grid->AssignBuildingRecord(Building(3, 1, 1));
    ASSERT_EQ(grid->createdTiles.size(), static_cast<size_t>(std::max(count, 0)));
    for (const auto& tile : grid->createdTiles) EXPECT_EQ(At(tile), (Vec3{0, 0, 0}));
    EXPECT_EQ(At(grid->leftCornerHolder), left);
  }
}

TEST_F(BuildingTileGridTest, ATemplateIsClonedWhenLoadedAndReplacedOnARedraw) {
  RegisterGemMineTemplate();
  picture->sprite = NamedSprite("left over");
  grid->AssignBuildingRecord(Building(8, 2, 1));
  EXPECT_EQ(grid->createdTiles.size(), 25u);
  // The old picture goes at once, before the template has arrived.
  EXPECT_EQ(picture->sprite, nullptr);
  EXPECT_FALSE(grid->buildingTransform);  // the template arrives in a later frame
  ASSERT_TRUE(RunUntilCloned());
  Node& clone = *grid->buildingTransform;
  EXPECT_EQ(clone.parent(), place);
  EXPECT_TRUE(clone.activeSelf());
  EXPECT_EQ(clone.transform().localPosition(), (Vec3{-21.1f, -9.71f, 0}));
  // x and y of the scale come from the layout, while z 9 is the template's own.
  EXPECT_EQ(clone.transform().localScale(), (Vec3{220, 240, 9}));
  EXPECT_EQ(At(grid->buttonIconsGrid).y, 450 + Entry(8, 2).topButtonsIconGridHeightCorrection);

  // Loaded now: the redraw clones at once, in place of the first clone.
  grid->AssignBuildingRecord(Building(8, 2, 1));
  ASSERT_TRUE(grid->buildingTransform);
  // Compared before the next step, while the replaced clone is only due to go; the count after the
  // step shows that it left.
  EXPECT_NE(grid->buildingTransform.get(), &clone);
  engine->Step();
  EXPECT_EQ(Clones(), 1);

  // A picture skin takes the template's place instead of standing under it.
  grid->AssignBuildingRecord(Building(8, 1, 1));
  engine->Step();
  EXPECT_EQ(Clones(), 0);
  EXPECT_FALSE(grid->buildingTransform);
}

// Both layouts are requested before the template has loaded, so two requests wait for the same
// load and only the second may produce a clone. The inactive place shows that the wait does not
// depend on the object being active.
TEST_F(BuildingTileGridTest, OnlyTheLatestLayoutGetsTheTemplateAlsoOnAHiddenPlace) {
  RegisterGemMineTemplate();
  place->SetActive(false);
  grid->AssignBuildingRecord(Building(8, 2, 1));
  grid->AssignBuildingRecord(Building(8, 2, 2));
  ASSERT_TRUE(RunUntilCloned());
  // Extra frames in which a second clone from the first request would turn up.
  engine->Step(3);
  EXPECT_EQ(Clones(), 1);
  EXPECT_EQ(grid->GetAssignedBuildingRecord()->level, 2);
}

}  // namespace
