// The HowMany number buttons and the TimeItRight clock, filled into the game
// view's placeholders for them.
#include <string>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "gameplay/game_play_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/grid_layout_flex_child_size.h"

namespace sheep::app {
namespace {

constexpr eng::Color kNumberFace{0.30f, 0.70f, 0.50f, 1};
constexpr eng::Color kNumberShadow{0.16f, 0.42f, 0.28f, 1};
constexpr eng::Color kDialHand{0.25f, 0.22f, 0.30f, 1};
constexpr eng::Color kWedge{0.55f, 0.85f, 0.45f, 154 / 255.f};
constexpr float kDialRadius = 150;

// The row (shown while its animator's flag is on) holds the flex grid, whose
// one hidden template is a button: shadow, face, number.
void BuildNumberRow(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& box) {
  eng::Node& row = b.Ui("NumberRow", &box, false);
  row.rect()->Stretch();
  auto& animator = b.Add<eng::Animator>(row);
  animator.AddState("Hidden", "how_many_row_hidden");
  animator.AddState("Shown", "how_many_row_shown");
  game.howManyGameTypeNumberGridAnimator = &animator;

  eng::Node& gridNode = b.Ui("NumberGrid", &row);
  gridNode.rect()->Stretch();
  auto& grid = b.Add<eng::ui::GridLayout>(gridNode);
  grid.cellSize = {160, 160};
  grid.spacing = {20, 20};
  grid.padding = {30, 30, 50, 50};
  grid.childAlignment = eng::ui::Alignment::MiddleCenter;
  auto& fit = b.Add<GridLayoutFlexChildSize>(gridNode);
  fit.minChildSize = {160, 160};
  fit.maxChildWidth = 200;

  eng::Node& button = b.Ui("NumberButtonTemplate", &gridNode, false);
  button.rect()->SetSizeDelta({160, 160});
  b.Add<eng::ui::Image>(button).color = eng::Color::Clear();
  b.Add<eng::ui::Button>(button);
  eng::Node& shadow = Box(b, button, "Shadow", {0, -8}, {150, 150}, kNumberShadow);
  eng::Node& face = Box(b, button, "Face", {0, 0}, {150, 150}, kNumberFace);
  eng::ui::Text& number = Label(b, face, "Number", "0", 72, {0, 0}, {150, 150});
  number.color = eng::Color::White();
  for (eng::Node* part : {&shadow, &face, &number.node()}) part->Get<eng::ui::Graphic>()->raycastTarget = false;
  b.Add<EasyFindInParent>(button).easyAccess = {&shadow, &face, &number.node()};
  game.howManyGameTypeNumberButtonPrototype = &button;

  eng::Node& markers = b.Ui("NumberButtonsVisualAnimations", &box);
  markers.rect()->Stretch();
  game.howManyNumberButtonsVisualAnimationsHolder = &markers;
}

// The dial takes no taps: they go through to the jump button under it. The
// hand is a row of dots out from the centre, so its turn shows as they move.
void BuildClock(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& clock) {
  clock.Get<eng::ui::Image>()->raycastTarget = false;
  eng::Node& wedge = Box(b, clock, "TargetWedge", {0, kDialRadius - 20}, {90, 50}, kWedge);
  wedge.Get<eng::ui::Image>()->raycastTarget = false;
  game.timeItClockTargetImage = wedge.Get<eng::ui::Image>();

  eng::Node& hand = b.Ui("RotatingHand", &clock);
  hand.rect()->SetSizeDelta({0, 0});
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "HandDot" + std::to_string(i);
    eng::Node& dot = Box(b, hand, name.c_str(), {0, kDialRadius * static_cast<float>(i) / 4.5f}, {18, 18}, kDialHand);
    dot.Get<eng::ui::Image>()->raycastTarget = false;
  }
  eng::Node& centre = Box(b, clock, "Centre", {0, 0}, {30, 30}, kDialHand);
  centre.Get<eng::ui::Image>()->raycastTarget = false;
  game.timeItClockRotatingHand = &hand;

  eng::Node& markers = b.Ui("ClockVisualAnimations", &clock);
  markers.rect()->Stretch();
  game.timeItClockVisualAnimationsHolder = &markers;
}

}  // namespace

void BuildHowManyAndClock(SceneContext& ctx) {
  GamePlayManagerScript& game = ctx.Need(ctx.hub.gamePlayManagerScript, "gamePlayManagerScript");
  BuildNumberRow(ctx.b, game, ctx.Need(game.howManyNumberButtonsBox, "howManyNumberButtonsBox"));
  BuildClock(ctx.b, game, ctx.Need(game.timeItRightClock, "timeItRightClock"));
}

}  // namespace sheep::app
