// The farm world: camera, map view, farm manager with its building places
// and icon templates, the farm's controls on the main menu, jumping area and
// view points.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/asset_templates.h"
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/anim/particle_emitter.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/anim/sprite_skin.h"
#include "engine/scene/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/button_in_slideable_panel.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "farm/slideable_panel_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/grid_layout_flex_child_size.h"
#include "ui/show_countdown_text_script.h"

namespace sheep::app {
namespace {

using eng::Color;
using eng::Node;
using eng::Vec2;
using eng::Vec3;

// World units: the sheep line spaces sheep 220 apart and jumps reach 900 up.
constexpr float kFarmViewSize = 1200;
constexpr float kMinZoom = 300, kMaxZoom = 5000;
constexpr Vec3 kCameraStart{0, 0, -10};
// The fence of the jumping area; the row of sheep stands to its left.
constexpr Vec3 kJumpingAreaAt{1200, -2200, 0};

struct SpriteSpec {
  const char* name;
  Vec3 position;
  Vec2 size;
  Color color;
  int sortingOrder;
};

// The ground and the farm's scenery, lowest first; the buildings stand on
// their places (BuildingPlaces below).
const std::vector<SpriteSpec>& FarmSprites() {
  static const std::vector<SpriteSpec> sprites = {
      {"JumpingAreaGround", {kJumpingAreaAt.x - 900, kJumpingAreaAt.y - 60, 0}, {5400, 520},
       {0.72f, 0.85f, 0.58f, 1}, -90},
      {"Pond", {-2700, -1500, 0}, {460, 240}, {0.45f, 0.70f, 0.88f, 1}, -80},
      {"HayBale", {2700, -300, 0}, {180, 120}, {0.90f, 0.78f, 0.38f, 1}, 2},
      {"TreeLeft", {-2700, 2900, 0}, {200, 260}, {0.30f, 0.55f, 0.28f, 1}, 3},
      {"TreeRight", {2700, -1400, 0}, {220, 280}, {0.28f, 0.52f, 0.26f, 1}, 3},
  };
  return sprites;
}

eng::SpriteRenderer& Sprite(eng::SceneBuilder& b, Node& parent, const SpriteSpec& s) {
  Node& n = b.Object(s.name, &parent);
  n.transform().SetLocalPosition(s.position);
  auto& r = b.Add<eng::SpriteRenderer>(n);
  r.size = s.size;
  r.color = s.color;
  r.sortingOrder = s.sortingOrder;
  return r;
}

// A rectangle the map view flies to and fits.
Node& ViewPoint(eng::SceneBuilder& b, Node& world, const char* name, Vec3 center, Vec2 size) {
  Node& n = b.Ui(name, &world);
  n.rect()->SetSizeDelta(size);
  n.transform().SetLocalPosition(center);
  return n;
}

// A hidden effect whose first `emitters` children carry a particle emitter.
Node& EffectTemplate(eng::SceneBuilder& b, Node& parent, const std::string& name, int emitters) {
  Node& n = b.Object(name, &parent, false);
  for (int i = 0; i < emitters; ++i) b.Add<eng::ParticleEmitter>(b.Object(name + "Particles" + std::to_string(i), &n));
  return n;
}

SlideablePanelScript& AddCamera(SceneContext& ctx) {
  Node& cameraNode = ctx.At(Anchor::Camera);
  cameraNode.transform().SetLocalPosition(kCameraStart);
  auto& camera = ctx.b.Add<eng::Camera>(cameraNode);
  camera.orthographicSize = kFarmViewSize;
  auto& view = AddManager<SlideablePanelScript>(cameraNode, ctx.hub);
  view.sceneCamera = &camera;
  view.useCameraPositioning = true;
  view.minZoomScale = kMinZoom;
  view.maxZoomScale = kMaxZoom;
  view.dragThreshold = 10;
  view.dragBorderElasticityAllowanceForCameraUse = 600;
  view.inertiaDecay = 0.92f;
  view.minimumVelocity = 30;
  view.positionRecordTimeInvalidAfter = 0.1f;
  view.mouseWheelScrollZoomInMultiplier = 1.1f;
  view.cameraUsageZoomMultiplier = 1;
  return view;
}

// The pan's bounds, and past them as far as the widest zoom shows.
constexpr Vec3 kFarmContentAt{0, -1000, 0};
constexpr Vec2 kFarmContentSize{14000, 10000};
constexpr float kPointerSurfaceMargin = 2 * kMaxZoom + 2000;

// A hit area over a world picture: it takes the pointer and paints nothing.
Node& TapArea(eng::SceneBuilder& b, Node& parent, Vec2 size, const char* name = "TapArea") {
  Node& area = b.Ui(name, &parent);
  area.rect()->SetSizeDelta(size);
  b.Add<eng::ui::Image>(area).color = {1, 1, 1, 0};
  return area;
}

// The farm's objects take the pointer on a world canvas seen through the main
// camera, under every panel of the interface.
void AddWorldCanvas(SceneContext& ctx, Node& world) {
  auto& canvas = ctx.b.Add<eng::ui::Canvas>(world);
  canvas.renderMode = eng::ui::RenderMode::WorldSpace;
  canvas.worldCamera = ctx.At(Anchor::Camera).Get<eng::Camera>();
}

// What the map view needs of the scene: the content its pan is bounded by,
// the canvas it measures the pointer on, and a surface behind every farm
// object that passes the pointer that lands on empty farm to the view.
void AddMapViewBounds(SceneContext& ctx, Node& world, SlideablePanelScript& view) {
  eng::SceneBuilder& b = ctx.b;
  view.containerTransform = &ViewPoint(b, world, "FarmContent", kFarmContentAt, kFarmContentSize);
  view.myCanvas = ctx.At(Anchor::Canvas).Get<eng::ui::Canvas>();
  const Vec2 margin{kPointerSurfaceMargin, kPointerSurfaceMargin};
  Node& surface = TapArea(b, world, kFarmContentSize + margin, "FarmPointerSurface");
  surface.transform().SetLocalPosition(kFarmContentAt);
  surface.SetAsFirstSibling();
  b.Add<ButtonInSlideablePanel>(surface).slideablePanelScript = &view;
}

FarmManagerScript& AddFarmManager(SceneContext& ctx, Node& world, SlideablePanelScript& view) {
  eng::SceneBuilder& b = ctx.b;
  MainScript& hub = ctx.hub;
  auto& farm = AddManager(b.Object("FarmManager", &world), hub, &MainScript::farmManagerScript);
  farm.buildingDatabaseScript = &b.Add<BuildingsDatabaseScript>(farm.node());
  farm.worldSlideablePanelScript = &view;
  farm.farmViewAutoCameraPoint = &ViewPoint(b, world, "FarmViewPoint", {0, 350, 0}, {3400, 4600});
  farm.wideViewAutoCameraPoint = &ViewPoint(b, world, "FarmWideViewPoint", {0, -800, 0}, {5000, 6000});
  Node& effects = b.Object("EffectTemplates", &world);
  farm.sheepJumpStartParticleAnimationTransform = &EffectTemplate(b, effects, "SheepJumpStartEffect", 1);
  farm.sheepJumpEndParticleAnimationTransform = &EffectTemplate(b, effects, "SheepJumpEndEffect", 2);
  farm.sheepSpawnParticleAnimationTransform = &EffectTemplate(b, effects, "SheepSpawnEffect", 1);
  farm.sheepFadeOutParticleAnimationTransform = &EffectTemplate(b, effects, "SheepFadeOutEffect", 1);
  farm.miscTemporaryAnimationsSameLayerTransform = &b.Object("MiscTemporaryAnimations", &world);
  // Its open flag drives the main menu panel.
  farm.mainPanelAnimator = &b.Add<eng::Animator>(ctx.Need(hub.MainPanelTransform, "MainPanelTransform"));
  AddManager(b.Object("FarmCertStarsScript", &world), hub, farm, &FarmManagerScript::farmCertStarsScript);
  return farm;
}


Node& GameSheepPrototype(eng::SceneBuilder& b, MainScript& hub, Node& area, Node& effectsLayer) {
  Node& prototype = b.Object("GameSheepPrototype", &area, false);
  Node& shadowHolder = b.Object("ShadowHolder", &prototype);
  auto& shadow = Sprite(b, shadowHolder, {"Shadow", {0, 0, 0}, {170, 40}, {0, 0, 0, 0.32f}, 5});
  auto& sheep = AddManager<GameSheepObjectScript>(prototype, hub);
  sheep.externalAnimationLayerTransform = &effectsLayer;
  sheep.sheepShadowImage = &shadow;
  sheep.selectedFadeInAnimationType = SheepFadeInAnimationType::WithSmoke;
  return prototype;
}

void AddJumpingArea(eng::SceneBuilder& b, MainScript& hub, Node& world, FarmManagerScript& farm) {
  Node& area = b.Object("JumpingArea", &world);
  area.transform().SetLocalPosition(kJumpingAreaAt);
  auto& jumping = AddManager(area, hub, &MainScript::jumpingAreaManagerScript);
  Node& fence = b.Object("FenceHolder", &area);
  Sprite(b, fence, {"Fence", {0, 120, 0}, {70, 260}, {0.55f, 0.38f, 0.22f, 1}, 15});
  jumping.fenceHolderTransform = &fence;
  jumping.gameSheepsHolder = &b.Object("GameSheepsHolder", &area);
  jumping.gameSheepPrototype = &GameSheepPrototype(b, hub, area, b.Object("SheepEffectsLayer", &world));
  Node& skins = b.Object("SheepSkinTemplates", &area, false);
  // Stand-ins for skins the catalogue cannot load.
  constexpr Vec2 kSkinRect{205, 150};
  jumping.sheepSkinTemplates = {nullptr, &BuildSheepSkin(b, skins, 1, kSkinRect), &BuildSheepSkin(b, skins, 2, kSkinRect),
                                &BuildSheepSkin(b, skins, 3, kSkinRect)};
  farm.jumpingAreaManagerScript = &jumping;
}

// ---- The farm's building places, icon templates and controls ----

// World units: a ground tile is two grid steps wide and high (270 x 170.4).
constexpr Vec2 kGroundTileSize{540, 341};
constexpr Vec2 kIconSize{150, 150};
constexpr int kExtraBuildingTiles = 4;
constexpr Vec2 kJumpingAreaTapSize{800, 400};

// A flat diamond picture, so the tiles meet edge to edge.
std::shared_ptr<const eng::ui::Sprite> DiamondSprite(const std::string& name, Color fill) {
  constexpr int w = 64, h = 40;
  auto image = std::make_shared<eng::Image>();
  image->width = w;
  image->height = h;
  image->pixels.assign(static_cast<size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = std::abs((x + 0.5f) / w - 0.5f) * 2, dy = std::abs((y + 0.5f) / h - 0.5f) * 2;
      if (dx + dy > 1) continue;
      const float edge = dx + dy > 0.86f ? 0.82f : 1;  // a darker rim marks each tile
      uint8_t* p = &image->pixels[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(fill.r * edge * 255);
      p[1] = static_cast<uint8_t>(fill.g * edge * 255);
      p[2] = static_cast<uint8_t>(fill.b * edge * 255);
      p[3] = 255;
    }
  auto sprite = std::make_shared<eng::ui::Sprite>();
  sprite->name = name;
  sprite->width = w;
  sprite->height = h;
  sprite->image = std::move(image);
  return sprite;
}

// Ground tiles from bare earth to paved stone as a building grows.
void AddGroundTileSprites(FarmManagerScript& farm) {
  for (int i = 0; i < static_cast<int>(farm.building_bottom_tile_sprites.size()); ++i) {
    const float t = static_cast<float>(i) / 9;
    const Color fill{0.74f - 0.16f * t, 0.62f - 0.06f * t, 0.44f + 0.14f * t, 1};
    farm.building_bottom_tile_sprites[i] = DiamondSprite("building_bottom_tile_sprite_" + std::to_string(i + 1), fill);
  }
}

// A row of icon buttons over a building or farm object, centred side by side.
Node& IconRow(eng::SceneBuilder& b, Node& parent, Vec3 at) {
  Node& row = b.Ui("ButtonIconsGrid", &parent);
  row.rect()->SetSizeDelta({4 * kIconSize.x, kIconSize.y});
  row.transform().SetLocalPosition(at);
  auto& layout = b.Add<eng::ui::LinearLayout>(row);
  layout.vertical = false;
  layout.spacing = 12;
  layout.childAlignment = eng::ui::Alignment::MiddleCenter;
  return row;
}

// One building place: the tile grid with its parts, the tap button and the
// construction countdown label.
BuildingBottomTileGridScript& BuildingPlace(eng::SceneBuilder& b, MainScript& hub, FarmManagerScript& farm,
                                            Node& parent, const std::string& name, Vec3 at,
                                            eng::Ref<ShowCountdownTextScript>* countdown) {
  Node& place = b.Object(name, &parent);
  place.transform().SetLocalPosition(at);
  auto& grid = AddManager<BuildingBottomTileGridScript>(place, hub);
  Node& tiles = b.Object("Tiles", &place);
  Node& tile = Sprite(b, tiles, {"BottomTilePrototype", {0, 0, 0}, kGroundTileSize, Color::White(), -60}).node();
  tile.SetActive(false);
  TapArea(b, tile, kGroundTileSize);
  grid.bottomTilePrototype = &tile;
  // Five units a side before the catalogue's scale: a small house (scale 100)
  // covers its 2 by 2 tiles, larger buildings their larger grids.
  grid.buildingSpriteRenderer = &Sprite(b, place, {"Building", {0, 0, 0}, {5, 5}, Color::White(), 10});
  TapArea(b, grid.buildingSpriteRenderer->node(), {5, 5});  // scaled with the picture
  const std::pair<const char*, eng::Ref<Node>*> corners[] = {{"LeftCorner", &grid.leftCornerHolder},
                                                             {"BottomCorner", &grid.bottomCornerHolder},
                                                             {"RightCorner", &grid.rightCornerHolder},
                                                             {"TopCorner", &grid.topCornerHolder}};
  for (const auto& [cornerName, ref] : corners) *ref = &b.Object(cornerName, &place);
  Node& scaffold = Sprite(b, place, {"Construction", {0, 150, 0}, {420, 300}, {0.62f, 0.48f, 0.30f, 0.85f}, 12}).node();
  scaffold.SetActive(false);
  grid.constructionTransforms = {&scaffold};
  grid.buttonIconsGrid = &IconRow(b, place, {0, BuildingBottomTileGridScript::iconRowBaseHeight, 0});
  grid.buildingAnimationLayerTransform = &b.Object("AnimationLayer", &place);
  b.Add<eng::ui::Button>(place);
  b.Add<ButtonInSlideablePanel>(place).slideablePanelScript = farm.worldSlideablePanelScript;
  if (countdown) {
    Node& label = b.Ui("ConstructionCountdown", &place, false);
    label.rect()->SetSizeDelta({400, 80});
    label.transform().SetLocalPosition({0, -120, 0});
    b.Add<eng::ui::Text>(label).fontSize = 48;
    auto& script = AddManager<ShowCountdownTextScript>(label, hub);
    *countdown = &script;
  }
  return grid;
}

struct PlaceSpec {
  const char* name;
  Vec3 at;
  eng::Ref<BuildingBottomTileGridScript> FarmManagerScript::*tile;
  eng::Ref<ShowCountdownTextScript> FarmManagerScript::*countdown;
};

// The buildings' places: two columns, the revenue buildings nearest the jumping area.
void AddBuildingPlaces(eng::SceneBuilder& b, MainScript& hub, Node& world, FarmManagerScript& farm) {
  using F = FarmManagerScript;
  const PlaceSpec places[] = {
      {"FarmHouse", {-850, 2000, 0}, &F::farmHouseBottomTileScript, &F::farmHouseConstructionCountdownScript},
      {"Barn", {850, 2000, 0}, &F::barnBottomTileScript, &F::barnConstructionCountdownScript},
      {"Veterinary", {-850, 900, 0}, &F::veterinaryBottomTileScript, &F::veterinaryConstructionCountdownScript},
      {"WorkerHousing", {850, 900, 0}, &F::workerHousingBottomTileScript, &F::workerHousingConstructionCountdownScript},
      {"FoodProduction", {-850, -200, 0}, &F::foodProductionBottomTileScript,
       &F::foodProductionConstructionCountdownScript},
      {"GemMine", {850, -200, 0}, &F::gemMineBottomTileScript, &F::gemMineConstructionCountdownScript},
      {"TollBooth", {-850, -1300, 0}, &F::tollBoothBottomTileScript, &F::tollBoothConstructionCountdownScript},
      {"Hotel", {850, -1300, 0}, &F::hotelBottomTileScript, &F::hotelConstructionCountdownScript},
  };
  Node& holder = b.Object("BuildingPlaces", &world);
  for (const PlaceSpec& p : places)
    farm.*p.tile = &BuildingPlace(b, hub, farm, holder, p.name, p.at, &(farm.*p.countdown));
  const Vec3 extraAt[kExtraBuildingTiles] = {{-2600, 2000, 0}, {2600, 2000, 0}, {-2600, 900, 0}, {2600, 900, 0}};
  for (int i = 0; i < kExtraBuildingTiles; ++i) {
    eng::Ref<ShowCountdownTextScript> countdown;
    auto& tile = BuildingPlace(b, hub, farm, holder, "ExtraBuilding_" + std::to_string(i), extraAt[i], &countdown);
    tile.node().SetActive(false);  // shown as the farm house opens slots
    farm.extraBuildingBottomTileScriptsList.emplace_back(&tile);
    farm.extraBuildingConstructionCountdownScriptsList.push_back(countdown);
  }
  // The jumping area's place: its tap opens the area's box; it carries no
  // record, so its hit area is the ground by the fence, which the farm view
  // shows beside its menu button, not under it.
  auto& jumping = BuildingPlace(b, hub, farm, holder, "SheepJumpingArea", kJumpingAreaAt, nullptr);
  TapArea(b, jumping.node(), kJumpingAreaTapSize);
  farm.sheepJumpingAreaBottomTileScript = &jumping;
}

// Wheat fields and food silos beside the food production, shown as it grows.
void AddFoodProductionDecor(eng::SceneBuilder& b, Node& world, FarmManagerScript& farm) {
  Node& decor = b.Object("FoodProductionDecor", &world);
  for (int i = 0; i < 6; ++i) {
    const float x = -2000.f - 400.f * static_cast<float>(i % 3);
    const std::string n = std::to_string(i);
    Node& field = Sprite(b, decor, {("WheatField_" + n).c_str(), {x, 100.f - 260.f * (i / 3), 0}, {360, 220},
                                    {0.93f, 0.80f, 0.38f, 1}, -50}).node();
    Node& silo = Sprite(b, decor, {("FoodSilo_" + n).c_str(), {x, -560.f - 240.f * (i / 3), 0}, {140, 220},
                                   {0.78f, 0.80f, 0.84f, 1}, 4}).node();
    field.SetActive(false);
    silo.SetActive(false);
    farm.wheatFieldTransforms.emplace_back(&field);
    farm.foodSiloTransforms.emplace_back(&silo);
  }
}

// Between the farm house and the barn and beside them, low enough that the
// farm view shows the objects below the top bar and the farm's currency strip.
constexpr float kFarmObjectsY = 2250;

// The certificate sign, the drum roller and the decoration shipping box with
// their icon rows and buttons; their features give them their components and
// bind the buttons.
void AddFarmObjects(SceneContext& ctx, Node& world, FarmManagerScript& farm) {
  eng::SceneBuilder& b = ctx.b;
  Node& objects = b.Object("FarmObjects", &world);
  ctx.Keep(Anchor::FarmObjects, objects);
  // The drum roller and the shipping box are anchors of the features that give them their components.
  const std::tuple<const char*, Vec3, Color, eng::Ref<Node> FarmManagerScript::*, std::optional<Anchor>> rows[] = {
      {"FarmCertSign", {0, kFarmObjectsY, 0}, {0.85f, 0.72f, 0.40f, 1},
       &FarmManagerScript::farmCertSign_buttonIconsGrid, std::nullopt},
      {"DrumRoller", {-1720, kFarmObjectsY, 0}, {0.50f, 0.50f, 0.55f, 1},
       &FarmManagerScript::drumRoller_buttonIconsGrid, Anchor::DrumRoller},
      {"DecorationShippingBox", {1720, kFarmObjectsY, 0}, {0.70f, 0.50f, 0.32f, 1},
       &FarmManagerScript::decorationShippingBox_buttonIconsGrid, Anchor::ShippingBox},
  };
  for (const auto& [name, at, color, row, anchor] : rows) {
    Node& object = Sprite(b, objects, {name, at, {300, 220}, color, 8}).node();
    farm.*row = &IconRow(b, object, {0, 260, 0});
    if (anchor) ctx.Keep(*anchor, object);
    // A tap on the object opens its feature's panel; a drag from it pans the map.
    TapArea(b, object, {300, 220});
    b.Add<eng::ui::Button>(object);
    b.Add<ButtonInSlideablePanel>(object).slideablePanelScript = farm.worldSlideablePanelScript;
  }
}

// An icon template: drawn as a world sprite over the map and as an interface
// image on the farm button. Its entry 0 is its bubble, hidden on the farm button.
// The whole icon takes the tap; its interface picture covers just the sprite,
// so on the map it paints what the sprite does.
Node& IconTemplate(eng::SceneBuilder& b, Node& parent, const std::string& name, Color color) {
  Node& icon = b.Ui(name, &parent, false);
  icon.rect()->SetSizeDelta(kIconSize);
  auto& sprite = b.Add<eng::SpriteRenderer>(icon);
  sprite.size = kIconSize * 0.7f;
  sprite.color = color;
  sprite.sortingOrder = 41;
  b.Add<eng::ui::Image>(icon).color = color.WithAlpha(0);
  b.Add<eng::ui::Button>(icon);
  Node& picture = b.Ui("Picture", &icon);
  picture.rect()->SetSizeDelta(sprite.size);
  auto& image = b.Add<eng::ui::Image>(picture);
  image.color = color;
  image.raycastTarget = false;
  Node& bubble = b.Ui("Bubble", &icon);
  bubble.rect()->SetSizeDelta(kIconSize);
  auto& back = b.Add<eng::SpriteRenderer>(bubble);
  back.size = kIconSize;
  back.sortingOrder = 40;
  b.Add<EasyFindInParent>(icon).easyAccess = {&bubble};
  return icon;
}

void AddIconTemplates(eng::SceneBuilder& b, Node& world, FarmManagerScript& farm) {
  Node& holder = b.Object("IconTemplates", &world, false);
  using F = FarmManagerScript;
  const std::tuple<const char*, Color, eng::Ref<Node> F::*> icons[] = {
      {"ConstructionIcon", {0.96f, 0.62f, 0.16f, 1}, &F::constructionIconPrototype},
      {"CertificateIcon", {0.95f, 0.80f, 0.20f, 1}, &F::certificateButtonIconPrototype},
      {"RoadBuildIcon", {0.55f, 0.55f, 0.60f, 1}, &F::roadBuildIconPrototype},
      {"NewDecorationIcon", {0.85f, 0.40f, 0.70f, 1}, &F::newDecorationIconPrototype},
      {"GemRevenueIcon", {0.30f, 0.75f, 0.95f, 1}, &F::gemRevenueIconPrototype},
      {"CashRevenueIcon", {0.35f, 0.75f, 0.35f, 1}, &F::cashRevenueIconPrototype},
      {"CollectableTrashIcon", {0.50f, 0.40f, 0.30f, 1}, &F::collectableTrashIconPrototype},
      {"CollectableGiftIcon", {0.90f, 0.30f, 0.30f, 1}, &F::collectableGiftIconPrototype},
  };
  for (const auto& [name, color, ref] : icons) farm.*ref = &IconTemplate(b, holder, name, color);
}

// The main menu's farm button: it enters the farm, and repeats the farm's
// icons in its grid, or says all is well.
void AddMainMenuFarmButton(SceneContext& ctx, FarmManagerScript& farm) {
  eng::SceneBuilder& b = ctx.b;
  Node& mainPanel = ctx.Need(ctx.hub.MainPanelTransform, "MainPanelTransform");
  eng::ui::Button& button = TextButton(b, mainPanel, "FarmButton", "", {0, -150}, {700, 170});
  Label(b, button.node(), "Title", "Farm", 48, {-200, 0}, {260, 120});
  button.onClick.AddPersistent(farm, [](FarmManagerScript& f) {
    f.OpenMainMenuPanel(false);
    f.OpenFarmWorldView(true);
  });
  Node& grid = b.Ui("ButtonIconsGrid", &button.node());
  grid.rect()->SetSizeDelta({400, 110});
  grid.rect()->SetAnchoredPosition({120, 0});
  auto& layout = b.Add<eng::ui::GridLayout>(grid);
  layout.cellSize = {100, 100};
  layout.spacing = {8, 8};
  auto& flex = b.Add<GridLayoutFlexChildSize>(grid);
  flex.minChildSize = {90, 90};
  flex.maxChildWidth = 110;
  farm.mainMenuFarmButton_ButtonIconsGrid = &grid;
  farm.mainMenuFarmButton_SeemsFineText = &Label(b, button.node(), "SeemsFineText", "Seems fine", 36, {120, 0},
                                                 {400, 100}).node();
  // The cell template sits beside the grid, out of its fit.
  Node& cell = Box(b, button.node(), "ButtonIconPrototype", {0, 0}, {100, 100}, {1, 1, 1, 0.9f}, false);
  Node& imageHolder = b.Ui("ImageHolder", &cell);
  imageHolder.rect()->SetSizeDelta({80, 80});
  b.Add<EasyFindInParent>(cell).easyAccess = {&imageHolder};
  farm.mainMenuFarmButton_ButtonIconPrototype = &cell;
}

// The farm view's own controls: the strip for the farm currencies and the
// button back to the main menu, shown while the farm view is open.
void AddFarmViewControls(SceneContext& ctx, FarmManagerScript& farm) {
  eng::SceneBuilder& b = ctx.b;
  Node& panels = ctx.At(Anchor::Holder);
  Node& strip = Box(b, panels, "OtherCurrencyInfoOnTopForFarmView", {0, 700}, {1000, 110},
                    {0.98f, 0.96f, 0.88f, 0.92f}, false);
  farm.OtherCurrencyInfoOnTopForFarmView = &strip;
  eng::ui::Button& back = TextButton(b, panels, "MainMenuButtonForFarmView", "Menu", {0, -820}, {420, 130});
  back.node().SetActive(false);
  back.onClick.AddPersistent(farm, [](FarmManagerScript& f) {
    f.OpenFarmWorldView(false);
    f.OpenMainMenuPanel(true);
  });
  farm.MainMenuButtonForFarmView = &back.node();
}

void AddFarmBuildings(SceneContext& ctx, Node& world, FarmManagerScript& farm) {
  AddGroundTileSprites(farm);
  AddBuildingPlaces(ctx.b, ctx.hub, world, farm);
  AddFoodProductionDecor(ctx.b, world, farm);
  AddFarmObjects(ctx, world, farm);
  AddIconTemplates(ctx.b, world, farm);
  AddMainMenuFarmButton(ctx, farm);
  AddFarmViewControls(ctx, farm);
}

}  // namespace

void BuildGameWorld(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  Node& world = b.Object("World");
  ctx.Keep(Anchor::World, world);
  for (const SpriteSpec& s : FarmSprites()) Sprite(b, world, s);
  SlideablePanelScript& view = AddCamera(ctx);
  AddWorldCanvas(ctx, world);
  FarmManagerScript& farm = AddFarmManager(ctx, world, view);
  AddMapViewBounds(ctx, world, view);
  AddJumpingArea(b, ctx.hub, world, farm);
  AddFarmBuildings(ctx, world, farm);
  // The game view holds the fence, the walk-off and the head of the line at a
  // size a phone held upright shows well, with room for the highest jumps;
  // the wide view shows the area around it at a game's end.
  const Vec3 gameView{kJumpingAreaAt.x - 500, kJumpingAreaAt.y + 440, 0};
  ctx.Keep(Anchor::GameViewPoint, ViewPoint(b, world, "GameViewPoint", gameView, {2400, 1280}));
  ctx.Keep(Anchor::WideViewPoint, ViewPoint(b, world, "WideViewPoint", gameView, {5400, 2200}));
}

}  // namespace sheep::app
