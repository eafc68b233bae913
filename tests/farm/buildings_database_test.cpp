/*
 * Checks the farm's table of skins, keyed by generic type, kind and skin id, and the loading that
 * hangs on it. A lookup can push a picture into renderers and images it is given, or a coroutine
 * can await the picture or template; the small await helpers turn the latter into an optional that
 * stays empty while the load is pending. Tests therefore look at the optional or target, call
 * engine->Step(), and look again. Pictures are written to the fixture's data folder and templates
 * registered before the lookup that needs them. The last test follows the same loads through the
 * drawing of game sheep.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/core/log.h"
#include "engine/gfx/image_decode.h"
#include "engine/gfx/painter.h"
#include "engine/platform/assets.h"
#include "engine/platform/files.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "support/engine_fixture.h"

using eng::Node;
using eng::Vec2;
using sheep::BuildingDatabaseObject;
using sheep::BuildingsDatabaseScript;
using sheep::GenericType;
using sheep::SkinSpriteLookup;
using sheep::SkinTemplateLookup;

namespace {

constexpr GenericType kB = GenericType::Building, kD = GenericType::Decoration, kS = GenericType::Sheep;

// Runs as a spawned coroutine and writes its result through the pointer, so the optional has to
// outlive the load. Tests read an empty optional as "still waiting" and a filled one as "ended",
// even when the sprite inside is null.
eng::Task<> AwaitSprite(BuildingsDatabaseScript* c, GenericType g, int kind, int skin,
                        std::optional<SkinSpriteLookup>* out) {
  eng::Task<SkinSpriteLookup> lookup = c->GetSpriteForBuilding(g, kind, skin);
  *out = co_await lookup;
}

eng::Task<> AwaitTemplate(BuildingsDatabaseScript* c, GenericType g, int kind, int skin,
                          std::optional<SkinTemplateLookup>* out) {
  eng::Task<SkinTemplateLookup> lookup = c->GetTemplateForBuilding(g, kind, skin);
  *out = co_await lookup;
}

// Gives each test its own catalogue and an assets folder below dataFolder. Logging is a global
// switch, so its earlier state is read before it is turned off and put back in the destructor;
// otherwise one test would change it for those that follow.
class BuildingsDatabaseTest : public testing_support::EngineTest {
 protected:
  BuildingsDatabaseTest() : wasLogging_(eng::Log::Enabled()) {
    eng::Log::SetEnabled(false);
    eng::assets::SetFolder(dataFolder / "assets");
    catalogue = &eng::NewObject("Catalogue").Add<BuildingsDatabaseScript>();
  }
  ~BuildingsDatabaseTest() override { eng::Log::SetEnabled(wasLogging_); }

  // Draws a 4 by 4 picture of one colour and saves it under the given address, making the folders
  // first. The ASSERT ends this helper and not the calling test, which goes on with a recorded
  // failure.
  void WritePicture(const std::string& address) {
    const auto path = dataFolder / "assets" / address;
    eng::files::MakeDirs(path.parent_path());
    eng::Painter p(4, 4);
    p.Clear({0.8f, 0.3f, 0.2f, 1});
    ASSERT_TRUE(p.WritePng(path));
  }
  // A sheep skin template named after its id, as the app's builders make them.
  static void RegisterSheepSkin(int id) {
    // Ids below ten get a leading zero, so 3 becomes farm/sheep/skin_03 and 24 becomes
    // farm/sheep/skin_24. The address has to match the catalogue's path exactly, or the load fails
    // as for an unregistered template.
    const std::string address = (id < 10 ? "farm/sheep/skin_0" : "farm/sheep/skin_") + std::to_string(id);
    eng::assets::RegisterTemplate(address, [id](eng::SceneBuilder& b, Node& parent) -> Node& {
      return b.Object("CatalogueSkin" + std::to_string(id), &parent, false);
    });
  }

  BuildingsDatabaseScript* catalogue;

 private:
  bool wasLogging_;
};

TEST_F(BuildingsDatabaseTest, TheTableHoldsEveryKeyOnceInOrderWithItsNumbers) {
  // The defaults describe the plainest entry: it exists, needs one tile, has an address and is a
  // picture. A case that gives just a key, such as {kD, 1, 15}, still checks those four facts.
  struct Case {
    GenericType g;
    int kind, skin;
    bool exists = true;
    int tiles = 1;
    bool address = true, isTemplate = false;
    Vec2 position{}, scale{};
    float icon = 0;
    Vec2 rect{}, offset{};
  };
  const Case cases[] = {
      {kB, 1, 1, true, 4, true, false, {46, -21}, {100, 110}, 100},
      {kB, 1, 27, true, 49, true, false, {-86, 54}, {271.7f, 285.7f}, 100},
      {kB, 1, 36, true, 25},
      {kB, 2, 1, true, 9}, {kB, 2, 2, true, 9}, {kB, 3, 2, true, 4}, {kB, 4, 1, true, 9}, {kB, 5, 2, true, 4},
      {kB, 6, 1, true, 4}, {kB, 6, 20, true, 9},
      {kB, 8, 1, true, 25, false, false, {-21.1f, -9.71f}, {220, 240}, 0},
      {kB, 8, 2, true, 25, true, true, {-21.1f, -9.71f}, {220, 240}, 350, {2458.17f, 2243.48f}, {14.87f, -319.74f}},
      {kB, 9, 1, true, 4, false}, {kB, 9, 2, true, 4},
      {kB, 10, 1, true, 4, false, false, {0, 0}, {80, 80}, 0},
      {kB, 10, 6, true, 16, true, false, {1, -86}, {268.5f, 308.2f}, 1850},
      {kB, 10, 10, true, 25},
      {kD, 1, 1, false}, {kD, 1, 2, true, 1, true, false, {0, 0}, {45, 75}, 0}, {kD, 1, 15},
      {kD, 0, 1, true, 1, true, false, {0, 0}, {80, 80}, 150},
      {kD, 0, 19, true, 1, true, false, {0, 0}, {120, 142}, 850}, {kD, 0, 44},
      {kS, 0, 1, true, 1, true, true, {0, 0}, {1, 1}, 0, {205, 150}, {0, -70}},
      {kS, 0, 24, true, 1, true, true, {0, 0}, {1, 1}, 0, {191.02f, 251.05f}, {13.76f, -124.39f}},
      {kS, 0, 33, true, 1, true, true},
      {kB, 1, 0, false}, {kB, 1, 37, false}, {kB, 7, 1, false}, {kB, 11, 1, false}, {kS, 0, 34, false},
      {kS, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.g) << "/" << c.kind << "/" << c.skin);
    const BuildingDatabaseObject* e = catalogue->FindBuildingDatabaseObject(c.g, c.kind, c.skin);
    // An assertion, because the lines below dereference the entry. A key expected to be absent
    // passes here with a null pointer and is left by the next line.
    ASSERT_EQ(e != nullptr, c.exists);
    if (!e) continue;
    // Callers keep the returned pointer across frames while a load runs, so a repeated lookup must
    // neither rebuild nor move the table.
    EXPECT_EQ(e, catalogue->FindBuildingDatabaseObject(c.g, c.kind, c.skin)) << "the same entry every time";
    EXPECT_EQ(e->tile_count_needed, c.tiles);
    EXPECT_EQ(!e->skin_sprite_addressable_path.empty(), c.address);
    EXPECT_EQ(e->is_template, c.isTemplate);
    // A zero scale.x marks a case without numbers. {kB, 1, 36, true, 25} checks 25 tiles, the
    // address and the kind, then stops here instead of comparing the entry with zeros.
    if (c.scale.x == 0) continue;  // a range end: only its place and kind are told
    EXPECT_EQ(e->position_correction, c.position);
    EXPECT_EQ(e->scale, c.scale);
    EXPECT_FLOAT_EQ(e->topButtonsIconGridHeightCorrection, c.icon);
    EXPECT_EQ(e->squareLike_rectDimensions, c.rect);
    EXPECT_EQ(e->squareLike_PositionCorrection, c.offset);
  }

  const auto& all = catalogue->buildingsDatabase;
  // The many lookups above must have left one filling of the table, not several appended. The
  // assertion also guards the fixed indices 36, 78 and 136 used below.
  ASSERT_EQ(all.size(), 169u);
  std::set<std::tuple<int, int, int>> keys;
  std::set<std::string> addresses;
  int templates = 0;
  for (const BuildingDatabaseObject& e : all) {
    keys.insert({static_cast<int>(e.genericType), e.building_type, e.building_skin_id});
    if (!e.skin_sprite_addressable_path.empty()) {
      EXPECT_TRUE(eng::assets::IsValidAddress(e.skin_sprite_addressable_path)) << e.skin_sprite_addressable_path;
      addresses.insert(e.skin_sprite_addressable_path);
    }
    // The flag adds 1 for a template and 0 for a picture.
    templates += e.is_template;
    EXPECT_FALSE(e.skin_sprite || e.loaded_template) << "nothing is loaded by a lookup without targets";
  }
  // A set drops duplicates, so 169 keys from 169 entries means that no type, kind and skin
  // combination occurs twice.
  EXPECT_EQ(keys.size(), 169u);
  // 169 less the three entries without an address, which are building kinds 8, 9 and 10 at skin 1.
  // Two entries sharing one address would lower the number.
  EXPECT_EQ(addresses.size(), 166u);
  // Sheep fill indices 136 to 168, which is 33 entries; with building kind 8, skin 2, that makes
  // 34.
  EXPECT_EQ(templates, 34);
  EXPECT_EQ(all.front().building_skin_id, 1);
  EXPECT_EQ(all[36].building_type, 2) << "kind 1 holds skins 1 to 36";
  // Kind 1 decorations run from skin 2 to 15, since skin 1 has no entry. Those 14 and the 44 of
  // kind 0 take indices 78 to 135, which is why the sheep begin at 136.
  EXPECT_EQ(all[78].genericType, kD) << "the fences follow the 78 buildings";
  EXPECT_EQ(all[78].building_skin_id, 2);
  EXPECT_EQ(all[136].genericType, kS);
}

// The shipped art: every picture address is a file that decodes, one world
// unit square, so that its entry's scale alone gives the drawn size.
TEST_F(BuildingsDatabaseTest, EveryPictureAddressIsAShippedSquarePicture) {
  // The shipped pictures lie in the source tree and not in the fixture's data folder, so without
  // this variable there is nothing to check and the test is skipped rather than failed.
  const char* source = std::getenv("SHEEP_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "SHEEP_SOURCE_DIR not set";
  // No lookup comes before the loop here, so the table is filled explicitly before it is walked.
  catalogue->FillBuildingsDatabase();
  int pictures = 0;
  for (const BuildingDatabaseObject& e : catalogue->buildingsDatabase) {
    if (e.is_template || e.skin_sprite_addressable_path.empty()) continue;
    SCOPED_TRACE(e.skin_sprite_addressable_path);
    ++pictures;
    // An address doubles as the file's path relative to the assets folder.
    auto bytes = eng::files::ReadAll(std::filesystem::path(source) / "assets" / e.skin_sprite_addressable_path);
    ASSERT_TRUE(bytes);
    auto image = eng::DecodeImage(*bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 100);
    EXPECT_EQ(image->height, 100);
  }
  // 169 entries less 34 templates and 3 without an address leave 132. The count also keeps the
  // test from passing on an empty table, where the loop would check nothing.
  EXPECT_EQ(pictures, 132);
}

TEST_F(BuildingsDatabaseTest, APictureReachesItsTargetsInALaterFrameAndIsThenServedAtOnce) {
  WritePicture("farm/buildings/1/skin_01.png");
  // Starts switched off, so that the test can see the lookup switch it on together with the
  // picture.
  Node& hidden = eng::NewObject("Hidden", nullptr, false);
  auto& sprite = hidden.Add<eng::SpriteRenderer>();
  auto& image = eng::NewUiObject("Image").Add<eng::ui::Image>();
  auto& untouched = eng::NewObject("Untouched", nullptr, false).Add<eng::SpriteRenderer>();

  // Both target lists hold a null, one at the front and one at the back, and the lookup has to
  // pass over them. The final true goes with the switching on of the renderer's node; the later
  // lookup passes false and its node stays off.
  const BuildingDatabaseObject* entry =
      catalogue->FindBuildingDatabaseObject(kB, 1, 1, {nullptr, &image}, {&sprite, nullptr}, true);
  ASSERT_TRUE(entry);
  EXPECT_FALSE(sprite.sprite || image.sprite || hidden.activeSelf()) << "nothing before the load ends";
  engine->Step();
  // Has to come before the comparisons below: with a null sprite in the entry, targets that were
  // never set would compare equal to it.
  ASSERT_TRUE(entry->skin_sprite);
  EXPECT_EQ(sprite.sprite, entry->skin_sprite);
  EXPECT_EQ(image.sprite, entry->skin_sprite);
  EXPECT_TRUE(hidden.activeSelf()) << "switched on once the picture is on it";

  // Loaded: a lookup sets its targets at once, an asynchronous one ends at once.
  catalogue->FindBuildingDatabaseObject(kB, 1, 1, {}, {&untouched}, false);
  EXPECT_EQ(untouched.sprite, entry->skin_sprite);
  EXPECT_FALSE(untouched.node().activeSelf());
  std::optional<SkinSpriteLookup> got;
  // A spawned coroutine runs until it first has to wait. With the picture already in the entry it
  // never waits, so the optional is filled before the next line without a Step.
  eng::Spawn(AwaitSprite(catalogue, kB, 1, 1, &got));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->sprite, entry->skin_sprite);
  EXPECT_EQ(got->entry, entry);
}

TEST_F(BuildingsDatabaseTest, LookupsInOneFrameShareOnePictureAndEndTogether) {
  WritePicture("farm/decorations/skin_19.png");
  std::optional<SkinSpriteLookup> first, second;
  // Both coroutines ask for the same key before a frame passes, so the second starts while the
  // first is still waiting. Equal sprite pointers afterwards show that one picture object serves
  // both.
  eng::Spawn(AwaitSprite(catalogue, kD, 0, 19, &first));
  eng::Spawn(AwaitSprite(catalogue, kD, 0, 19, &second));
  EXPECT_FALSE(first || second);
  engine->Step();
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->sprite);
  EXPECT_EQ(first->sprite, second->sprite);
  EXPECT_EQ(first->entry, second->entry);
  EXPECT_EQ(first->entry->skin_sprite, first->sprite);
}

TEST_F(BuildingsDatabaseTest, AFailedLoadEndsEmptyWithOneErrorAndTheNextLookupTriesAgain) {
  eng::LogCapture log;
  auto& sprite = eng::NewObject("Fence").Add<eng::SpriteRenderer>();
  // A recognisable sprite that is there beforehand. Comparing with it later tells "left alone"
  // from "cleared", which a null start could not.
  auto before = std::make_shared<eng::ui::Sprite>();
  sprite.sprite = before;
  // The picture file does not exist yet. This lookup and the awaited one below fail on the same
  // key, and each writes its own error line, hence the count of two.
  catalogue->FindBuildingDatabaseObject(kD, 1, 2, {}, {&sprite}, true);
  std::optional<SkinSpriteLookup> got;
  eng::Spawn(AwaitSprite(catalogue, kD, 1, 2, &got));
  engine->Step();
  ASSERT_TRUE(got) << "a failed load never leaves the caller waiting";
  EXPECT_FALSE(got->sprite);
  ASSERT_TRUE(got->entry);
  EXPECT_FALSE(got->entry->skin_sprite);
  EXPECT_EQ(sprite.sprite, before) << "the target keeps what it showed";
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 2) << "one line per failed load";
  EXPECT_TRUE(log.Contains("farm/fences/skin_02.png"));

  // The file appears after the failure. The entry must not remember that the load failed, or this
  // second attempt would end empty as well.
  WritePicture("farm/fences/skin_02.png");
  // Without the reset the result of the failed lookup would still be there and the wait below
  // would seem to have ended.
  got.reset();
  eng::Spawn(AwaitSprite(catalogue, kD, 1, 2, &got));
  engine->Step();
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->sprite);
}

TEST_F(BuildingsDatabaseTest, EntriesWithoutPicturesEndAtOnceAndTemplatesLoadForTheirCaller) {
  auto& sprite = eng::NewObject("GemMine").Add<eng::SpriteRenderer>();
  auto before = std::make_shared<eng::ui::Sprite>();
  sprite.sprite = before;
  ASSERT_TRUE(catalogue->FindBuildingDatabaseObject(kB, 8, 1, {}, {&sprite}, true));
  std::optional<SkinSpriteLookup> noAddress, templateEntry, noEntry;
  eng::Spawn(AwaitSprite(catalogue, kB, 8, 1, &noAddress));
  eng::Spawn(AwaitSprite(catalogue, kB, 8, 2, &templateEntry));
  eng::Spawn(AwaitSprite(catalogue, kD, 1, 1, &noEntry));
  // No Step has run since the three were spawned, so all of them ended inside Spawn. They differ
  // in the entry: the key without an entry returns null for it, while the template's entry comes
  // back with an empty sprite.
  ASSERT_TRUE(noAddress && templateEntry && noEntry) << "nothing to wait for";
  EXPECT_FALSE(noAddress->sprite || templateEntry->sprite || noEntry->sprite || noEntry->entry);
  EXPECT_TRUE(templateEntry->entry && templateEntry->entry->is_template);
  EXPECT_EQ(sprite.sprite, before);

  RegisterSheepSkin(24);
  std::optional<SkinTemplateLookup> sheep, picture, unregistered;
  // Three outcomes side by side: a registered template, which needs a frame; a picture entry,
  // which ends at once with no template; and an entry whose template nobody registered, which ends
  // empty but still names its entry.
  eng::Spawn(AwaitTemplate(catalogue, kS, 0, 24, &sheep));
  eng::Spawn(AwaitTemplate(catalogue, kB, 1, 1, &picture));
  eng::Spawn(AwaitTemplate(catalogue, kS, 0, 2, &unregistered));
  ASSERT_TRUE(picture);
  EXPECT_FALSE(picture->loadedTemplate);
  EXPECT_FALSE(sheep);
  engine->Step();
  ASSERT_TRUE(sheep && unregistered);
  ASSERT_TRUE(sheep->loadedTemplate);
  EXPECT_EQ(sheep->loadedTemplate->name, "CatalogueSkin24");
  // The loaded template is kept in the entry, and that is what lets the repeated lookup below end
  // without a Step.
  EXPECT_EQ(sheep->entry->loaded_template, sheep->loadedTemplate);
  EXPECT_EQ(sheep->entry->squareLike_rectDimensions, (Vec2{191.02f, 251.05f}));
  EXPECT_FALSE(unregistered->loadedTemplate) << "a failed template load ends empty";
  EXPECT_TRUE(unregistered->entry);

  std::optional<SkinTemplateLookup> again;
  eng::Spawn(AwaitTemplate(catalogue, kS, 0, 24, &again));
  ASSERT_TRUE(again) << "loaded: served at once";
  EXPECT_EQ(again->loadedTemplate, sheep->loadedTemplate);
}

// Game sheep wear the catalogue's skins, each loaded before its sheep is
// made; a skin the catalogue lacks comes from the scene's list.
TEST_F(BuildingsDatabaseTest, GameSheepWearCatalogueSkinsOneAfterAnother) {
  auto* hub = &eng::NewObject("Hub", nullptr, false).Add<sheep::MainScript>();
  auto* game = &eng::NewObject("Game", nullptr, false).Add<sheep::GamePlayManagerScript>();
  auto* farm = &eng::NewObject("Farm", nullptr, false).Add<sheep::FarmManagerScript>();
  hub->gamePlayManagerScript = game;
  hub->farmManagerScript = farm;
  // Joins the game sheep to the catalogue: the jumping area is given the hub, the hub names the
  // farm, and the farm names this database.
  farm->buildingDatabaseScript = catalogue;
  Node& area = eng::NewObject("JumpingArea");
  auto* jumping = &sheep::AddManager<sheep::JumpingAreaManagerScript>(area, *hub);
  jumping->fenceHolderTransform = &eng::NewObject("FenceHolder", &area);
  jumping->gameSheepsHolder = &eng::NewObject("GameSheepsHolder", &area);
  Node& prototype = eng::NewObject("GameSheepPrototype", &area, false);
  sheep::AddManager<sheep::GameSheepObjectScript>(prototype, *hub);
  jumping->gameSheepPrototype = &prototype;
  Node& listSkin = eng::NewObject("ListSkin1", &eng::NewObject("Skins", &area, false));
  // The list is indexed by skin id, with an empty place at 0. Skin 99 lies outside it and ends up
  // with the template at index 1.
  jumping->sheepSkinTemplates = {nullptr, &listSkin};
  RegisterSheepSkin(1);
  RegisterSheepSkin(3);
  // Sheep 1 wears skin 3 and sheep 2 wears skin 99; sheep without a line here, such as 0 and 14,
  // wear skin 1.
  hub->GetPlayerData().user_barn_sheeps_info_result = eng::json::Read<sheep::UserBarnSheepsInfoResult>(eng::json::Json::parse(R"({"user_barn_sheeps_info": [{"sheep_index": 1, "sheep_skin_id": 3}, {"sheep_index": 2, "sheep_skin_id": 99}]})"));
  engine->Step();

  jumping->DrawGameSheeps(1);
  EXPECT_TRUE(game->createdGameSheepObjects.empty()) << "skin 1 is still loading";
  // The first frame brings skin 1 and makes sheep 0, then sheep 1 waits for skin 3. The second
  // frame brings that; sheep 2 falls back to the list and the others reuse skin 1, so the count
  // jumps from 1 to 15.
  engine->Step();
  ASSERT_EQ(game->createdGameSheepObjects.size(), 1u) << "the next sheep waits for skin 3";
  engine->Step();
  ASSERT_EQ(game->createdGameSheepObjects.size(), 15u);
  auto skinOf = [&](size_t i) { return game->createdGameSheepObjects[i]->sheepSkinTransform->name; };
  EXPECT_EQ(skinOf(0), "CatalogueSkin1");
  EXPECT_EQ(skinOf(1), "CatalogueSkin3");
  EXPECT_EQ(skinOf(2), "ListSkin1") << "skin 99 has no entry";
  EXPECT_EQ(skinOf(14), "CatalogueSkin1");

  // Loaded now: the next game's sheep are all there at once; a game that
  // ends while its sheep are still coming gets no more.
  jumping->DrawGameSheeps(2);
  // Fifteen more are added to the fifteen of the first game, as nothing was cleared in between,
  // and no frame is needed because the skins are loaded.
  EXPECT_EQ(game->createdGameSheepObjects.size(), 30u);
  RegisterSheepSkin(5);
  hub->GetPlayerData().user_barn_sheeps_info_result = eng::json::Read<sheep::UserBarnSheepsInfoResult>(eng::json::Json::parse(R"({"user_barn_sheeps_info": [{"sheep_index": 0, "sheep_skin_id": 5}]})"));
  // Sheep 0 now wants skin 5, which has not been loaded, so this drawing stops at its first sheep.
  // Clearing while it waits must also end it; the half second below gives the load time to finish
  // and show any late sheep.
  jumping->DrawGameSheeps(1);
  jumping->ClearGameSheeps(true);
  engine->RunFor(0.5);
  EXPECT_TRUE(game->createdGameSheepObjects.empty());
}

}  // namespace
