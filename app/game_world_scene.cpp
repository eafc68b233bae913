// The farm world: camera, map view, farm manager, jumping area and view points.
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/anim/particle_emitter.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/anim/sprite_skin.h"
#include "engine/scene/camera.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "farm/slideable_panel_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "ui/easy_find_in_parent.h"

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
constexpr Color kMeadow{0.80f, 0.90f, 0.72f, 1};

struct SpriteSpec {
  const char* name;
  Vec3 position;
  Vec2 size;
  Color color;
  int sortingOrder;
};

// The ground and the farm's buildings and objects, lowest first.
const std::vector<SpriteSpec>& FarmSprites() {
  static const std::vector<SpriteSpec> sprites = {
      {"Ground", {0, -1000, 0}, {14000, 10000}, kMeadow, -100},
      {"JumpingAreaGround", {kJumpingAreaAt.x - 900, kJumpingAreaAt.y - 60, 0}, {5400, 520},
       {0.72f, 0.85f, 0.58f, 1}, -90},
      {"Pond", {-420, 820, 0}, {460, 240}, {0.45f, 0.70f, 0.88f, 1}, -80},
      {"Barn", {420, 450, 0}, {560, 460}, {0.72f, 0.22f, 0.18f, 1}, 0},
      {"BarnRoof", {420, 760, 0}, {640, 160}, {0.45f, 0.16f, 0.14f, 1}, 1},
      {"FarmHouse", {-380, -320, 0}, {480, 400}, {0.93f, 0.85f, 0.70f, 1}, 0},
      {"FarmHouseRoof", {-380, -50, 0}, {540, 140}, {0.55f, 0.35f, 0.25f, 1}, 1},
      {"HayBale", {160, -650, 0}, {180, 120}, {0.90f, 0.78f, 0.38f, 1}, 2},
      {"TreeLeft", {-560, 300, 0}, {200, 260}, {0.30f, 0.55f, 0.28f, 1}, 3},
      {"TreeRight", {640, -150, 0}, {220, 280}, {0.28f, 0.52f, 0.26f, 1}, 3},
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

SlideablePanelScript& AddCamera(eng::SceneBuilder& b, MainScript& hub) {
  if (!hub.mainCamera) hub.mainCamera = &b.Object("MainCamera");
  Node& cameraNode = *hub.mainCamera;
  cameraNode.transform().SetLocalPosition(kCameraStart);
  auto& camera = b.Add<eng::Camera>(cameraNode);
  camera.orthographicSize = kFarmViewSize;
  auto& view = b.Add<SlideablePanelScript>(cameraNode);
  view.mainscript = &hub;
  view.sceneCamera = &camera;
  view.useCameraPositioning = true;
  view.minZoomScale = kMinZoom;
  view.maxZoomScale = kMaxZoom;
  return view;
}

void AddFarmManager(eng::SceneBuilder& b, MainScript& hub, Node& world, SlideablePanelScript& view) {
  auto& farm = b.Add<FarmManagerScript>(b.Object("FarmManager", &world));
  farm.mainscript = &hub;
  farm.worldSlideablePanelScript = &view;
  farm.farmViewAutoCameraPoint = &ViewPoint(b, world, "FarmViewPoint", {0, 0, 0}, {1350, 2400});
  farm.wideViewAutoCameraPoint = &ViewPoint(b, world, "FarmWideViewPoint", {0, -800, 0}, {5000, 6000});
  Node& effects = b.Object("EffectTemplates", &world);
  farm.sheepJumpStartParticleAnimationTransform = &EffectTemplate(b, effects, "SheepJumpStartEffect", 1);
  farm.sheepJumpEndParticleAnimationTransform = &EffectTemplate(b, effects, "SheepJumpEndEffect", 2);
  farm.sheepSpawnParticleAnimationTransform = &EffectTemplate(b, effects, "SheepSpawnEffect", 1);
  farm.sheepFadeOutParticleAnimationTransform = &EffectTemplate(b, effects, "SheepFadeOutEffect", 1);
  farm.miscTemporaryAnimationsSameLayerTransform = &b.Object("MiscTemporaryAnimations", &world);
  // Its open flag drives the main menu panel.
  if (hub.MainPanelTransform) farm.mainPanelAnimator = &b.Add<eng::Animator>(*hub.MainPanelTransform);
  hub.farmManagerScript = &farm;
}

// A sheep skin: a body on an animator node whose bone rig moves the legs and head.
Node& SheepSkinTemplate(eng::SceneBuilder& b, Node& parent, int id, Color wool) {
  Node& skin = b.Object("SheepSkin_" + std::to_string(id), &parent, false);
  Node& animatorNode = b.Object("Animator", &skin);
  animatorNode.transform().SetLocalPosition({0, 110, 0});
  auto& body = b.Add<eng::SpriteRenderer>(animatorNode);
  body.size = {190, 130};
  body.color = wool;
  body.sortingOrder = 20;
  auto& rig = b.Add<eng::SpriteSkin>(animatorNode);
  const Color legs{0.20f, 0.18f, 0.18f, 1};
  const std::vector<SpriteSpec> bones = {
      {"walk_1", {-60, -80, 0}, {22, 60}, legs, 19}, {"walk_2", {-25, -80, 0}, {22, 60}, legs, 19},
      {"walk_3", {25, -80, 0}, {22, 60}, legs, 19},  {"walk_4", {60, -80, 0}, {22, 60}, legs, 19},
      {"jump_1", {-105, 35, 0}, {70, 60}, legs, 21}, {"jump_2", {95, 10, 0}, {30, 30}, wool, 19},
  };
  for (const SpriteSpec& bone : bones) rig.bones.emplace_back(&Sprite(b, animatorNode, bone).node());
  b.Add<EasyFindInParent>(skin).easyAccess = {&animatorNode};
  return skin;
}

Node& GameSheepPrototype(eng::SceneBuilder& b, MainScript& hub, Node& area, Node& effectsLayer) {
  Node& prototype = b.Object("GameSheepPrototype", &area, false);
  Node& shadowHolder = b.Object("ShadowHolder", &prototype);
  auto& shadow = Sprite(b, shadowHolder, {"Shadow", {0, 0, 0}, {170, 40}, {0, 0, 0, 0.32f}, 5});
  auto& sheep = b.Add<GameSheepObjectScript>(prototype);
  sheep.mainscript = &hub;
  sheep.externalAnimationLayerTransform = &effectsLayer;
  sheep.sheepShadowImage = &shadow;
  sheep.selectedFadeInAnimationType = SheepFadeInAnimationType::WithSmoke;
  return prototype;
}

void AddJumpingArea(eng::SceneBuilder& b, MainScript& hub, Node& world) {
  Node& area = b.Object("JumpingArea", &world);
  area.transform().SetLocalPosition(kJumpingAreaAt);
  auto& jumping = b.Add<JumpingAreaManagerScript>(area);
  jumping.mainscript = &hub;
  Node& fence = b.Object("FenceHolder", &area);
  Sprite(b, fence, {"Fence", {0, 120, 0}, {70, 260}, {0.55f, 0.38f, 0.22f, 1}, 15});
  jumping.fenceHolderTransform = &fence;
  jumping.gameSheepsHolder = &b.Object("GameSheepsHolder", &area);
  jumping.gameSheepPrototype = &GameSheepPrototype(b, hub, area, b.Object("SheepEffectsLayer", &world));
  Node& skins = b.Object("SheepSkinTemplates", &area, false);
  jumping.sheepSkinTemplates = {nullptr,
                                &SheepSkinTemplate(b, skins, 1, {0.97f, 0.97f, 0.95f, 1}),
                                &SheepSkinTemplate(b, skins, 2, {0.62f, 0.62f, 0.64f, 1}),
                                &SheepSkinTemplate(b, skins, 3, {0.30f, 0.26f, 0.26f, 1})};
  hub.jumpingAreaManagerScript = &jumping;
}

}  // namespace

void BuildGameWorld(eng::SceneBuilder& b, MainScript& hub) {
  Node& world = b.Object("World");
  for (const SpriteSpec& s : FarmSprites()) Sprite(b, world, s);
  SlideablePanelScript& view = AddCamera(b, hub);
  AddFarmManager(b, hub, world, view);
  AddJumpingArea(b, hub, world);
  // The game view holds the fence, the walk-off and the head of the line at a
  // size a phone held upright shows well, with room for the highest jumps;
  // the wide view shows the area around it at a game's end.
  const Vec3 gameView{kJumpingAreaAt.x - 500, kJumpingAreaAt.y + 440, 0};
  ViewPoint(b, world, "GameViewPoint", gameView, {2400, 1280});
  ViewPoint(b, world, "WideViewPoint", gameView, {5400, 2200});
}

}  // namespace sheep::app
