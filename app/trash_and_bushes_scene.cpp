// Trash props and scattered bushes on the farm map: the prop template, its
// spawn area and effects on the farm manager, and one bush spawner.
#include <memory>
#include <string>
#include <vector>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/anim/particle_emitter.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/scene/camera.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/bush_spawner_script.h"
#include "farm/button_in_slideable_panel.h"
#include "farm/farm_manager_script.h"
#include "ui/easy_find_in_parent.h"

namespace sheep::app {

namespace {

// Shared by the trash and the bush spawn areas, so changing it resizes both.
constexpr eng::Vec2 kMapArea{3000, 2000};
constexpr eng::Vec2 kPropPictureSize{2, 2};  // grown by the picture's target scale
constexpr eng::Vec2 kPropButtonSize{120, 120};
constexpr eng::Vec2 kBushSize{60, 50};
// Used for the trash and the gift pictures alike, so each folder needs files 1 to 6.
constexpr int kPropPictureKinds = 6;
constexpr int kBushPictureKinds = 3;

// "<folder>/<name>_1.png" and on: the list's order is the picture index the props' sizes go by.
std::vector<std::shared_ptr<const eng::ui::Sprite>> Pictures(const std::string& folderAndName, int n) {
  // File numbers start at 1 and list indexes at 0: with n = 3, farm/bushes/bush gives bush_1.png
  // at index 0 up to bush_3.png at index 2.
  std::vector<std::shared_ptr<const eng::ui::Sprite>> list;
  for (int i = 1; i <= n; ++i) list.push_back(ScenePicture(folderAndName + "_" + std::to_string(i) + ".png"));
  return list;
}

// Returns the outer node, with the emitter on a child, so callers hold the whole effect and not
// the emitter itself.
eng::Node& AddEffect(eng::SceneBuilder& b, eng::Node& parent, const char* name) {
  eng::Node& effect = b.Object(name, &parent, false);
  b.Add<eng::ParticleEmitter>(b.Object("Particles", &effect));
  return effect;
}

// Parts: 0 the picture, 1 the effects' anchor, 2 unused, 3 the tap button.
eng::Node& AddTrashPropPrototype(eng::SceneBuilder& b, eng::Node& parent, FarmManagerScript& farm) {
  eng::Node& prop = b.Object("TrashProp", &parent, false);
  eng::Node& picture = b.Object("Picture", &prop);
  auto& sprite = b.Add<eng::SpriteRenderer>(picture);
  sprite.size = kPropPictureSize;
  // Above the 1 given to the bush sprite, which keeps the props in front of the bushes.
  sprite.sortingOrder = 4;
  eng::Node& anchor = b.Object("EffectsAnchor", &prop);
  eng::Node& button = b.Ui("TapButton", &prop);
  button.rect()->SetSizeDelta(kPropButtonSize);
  // Alpha 0 keeps the image invisible while it still gives the button a surface that catches taps.
  b.Add<eng::ui::Image>(button).color = {1, 1, 1, 0};
  b.Add<eng::ui::Button>(button);
  // Read from the farm while building, so worldSlideablePanelScript has to be set before this
  // runs.
  b.Add<ButtonInSlideablePanel>(button).slideablePanelScript = farm.worldSlideablePanelScript;
  // The null holds slot 2 open; without it the button would move to index 2 and lookups by number
  // would miss it.
  b.Add<EasyFindInParent>(prop).easyAccess = {&picture, &anchor, nullptr, &button};
  return prop;
}

eng::Node& AddRewardLabel(eng::SceneBuilder& b, eng::Node& parent) {
  eng::Node& label = b.Ui("RevenueCollectionText", &parent, false);
  eng::Node& text = b.Ui("Text", &label);
  text.rect()->SetSizeDelta({400, 80});
  b.Add<eng::ui::Text>(text).fontSize = 40;
  // Slot 0 is the text child, so code that holds only the outer label can still reach the text.
  b.Add<EasyFindInParent>(label).easyAccess = {&text};
  return label;
}

void AddBushSpawner(eng::SceneBuilder& b, eng::Node& world, eng::Node& camera, FarmManagerScript& farm) {
  eng::Node& area = b.Ui("BushSpawnArea", &world);
  area.rect()->SetSizeDelta(kMapArea);
  auto& bushes = b.Add<BushSpawnScript>(area);
  eng::Node& bush = b.Object("Bush", &area, false);
  auto& sprite = b.Add<eng::SpriteRenderer>(bush);
  sprite.size = kBushSize;
  sprite.sortingOrder = 1;
  bushes.bushPrototype = &bush;
  bushes.sprites = Pictures("farm/bushes/bush", kBushPictureKinds);
  bushes.MinMaxScale = {0.8f, 1.3f};
  bushes.totalBushCount = 60;
  bushes.createPerFrameLimit = 10;
  // Null if the camera node carries no Camera component.
  bushes.mainCamera = camera.Get<eng::Camera>();
  bushes.visibleAnimationTime = 0.6f;
  bushes.autoSkipAreasParent = farm.autoSkipAreasParent;
}

}  // namespace

// Writes its results into the farm manager, which must therefore be in the hub first. The
// prototype, pictures, spawn area and effects are only prepared here; this step places no props on
// the map beyond the prototype.
void BuildTrashAndBushes(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  FarmManagerScript& farm = ctx.Need(ctx.hub.farmManagerScript, "farmManagerScript");
  eng::Node& world = ctx.At(Anchor::World);
  eng::Node& holder = b.Object("TrashProps", &world);
  farm.trashPropPrototype = &AddTrashPropPrototype(b, holder, farm);
  eng::Node& area = b.Ui("TrashSpawnArea", &world);
  area.rect()->SetSizeDelta(kMapArea);
  farm.trashSpawnAreaRectTransform = &area;
  farm.trash_and_garbage_sprites_list = Pictures("farm/trash/trash", kPropPictureKinds);
  farm.gift_box_prop_sprites_list = Pictures("farm/gifts/gift", kPropPictureKinds);
  eng::Node& effects = b.Object("TrashEffects", &holder, false);
  farm.confettiParticlesAnimationTransform = &AddEffect(b, effects, "Confetti");
  farm.trashOpeningParticlesAnimationTransform = &AddEffect(b, effects, "TrashOpening");
  farm.revenueCollectionTextAnimationTransform = &AddRewardLabel(b, effects);
  AddBushSpawner(b, world, ctx.At(Anchor::Camera), farm);
}

}  // namespace sheep::app
