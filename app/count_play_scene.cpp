// Count's pieces of the game view: the circle every game sheep carries, the
// two sad faces that show a miss, and the lines over the field.
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/anim/sprite_renderer.h"
#include "gameplay/game_play_manager_script.h"
#include "ui/easy_find_in_parent.h"

namespace sheep::app {
namespace {

constexpr eng::Color kCircleColor{1, 0.92f, 0.45f, 0.9f};
constexpr eng::Color kLineColor{1, 1, 1, 0.35f};
constexpr int kOverSheepSortingOrder = 4;

// Lies under the sheep's feet in its overlay layer; part 0 carries the animator.
void BuildCircleTemplate(eng::SceneBuilder& b, GamePlayManagerScript& game) {
  eng::Node& circle = b.Object("CountCircleTemplate", nullptr, false);
  eng::Node& ring = b.Object("Ring", &circle);
  auto& sprite = b.Add<eng::SpriteRenderer>(ring);
  sprite.sprite = FlatSprite("count_circle_ring", FlatShape::Ring, eng::Color::White());
  sprite.color = kCircleColor;
  sprite.size = {260, 90};
  sprite.sortingOrder = kOverSheepSortingOrder;
  b.Add<eng::Animator>(ring);
  b.Add<EasyFindInParent>(circle).easyAccess = {&ring};
  game.sheepCircleEdgeImageTransformPrototype = &circle;
}

// The sad faces stand either side of the field, shown with the Count controls.
void BuildSadFaces(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& controls) {
  controls.rect()->Stretch();
  eng::Node& left = b.Ui("LeftSadFaceHolder", &controls);
  left.rect()->SetAnchoredPosition({-330, 250});
  left.rect()->SetSizeDelta({200, 200});
  eng::Node& right = b.Ui("RightSadFaceHolder", &controls);
  right.rect()->SetAnchoredPosition({330, 250});
  right.rect()->SetSizeDelta({200, 200});
  game.countGameTypeLeftSadFaceAnimHolder = &left;
  game.countGameTypeRightSadFaceAnimHolder = &right;
}

// Two faint lines either side of the fence in the game view's middle.
void BuildMapLines(eng::SceneBuilder& b, eng::Node& lines) {
  lines.rect()->Stretch();
  Box(b, lines, "LeftLine", {-180, 0}, {6, 700}, kLineColor);
  Box(b, lines, "RightLine", {180, 0}, {6, 700}, kLineColor);
}

}  // namespace

void BuildCountPlay(SceneContext& ctx) {
  GamePlayManagerScript& game = ctx.Need(ctx.hub.gamePlayManagerScript, "gamePlayManagerScript");
  BuildCircleTemplate(ctx.b, game);
  BuildSadFaces(ctx.b, game, ctx.Need(game.countButtons, "countButtons"));
  BuildMapLines(ctx.b, ctx.Need(game.countMapLines, "countMapLines"));
}

}  // namespace sheep::app
