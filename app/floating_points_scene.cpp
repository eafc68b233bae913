// The floating reward points of the game view: the manager, the area over the
// game field where points appear, and the point template with its parts.
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "gameplay/floating_point_objects.h"
#include "gameplay/game_play_manager_script.h"
#include "ui/easy_find_in_parent.h"

namespace sheep::app {
namespace {

constexpr float kPointSize = 140;
constexpr eng::Color kPointBack{0.16f, 0.22f, 0.30f, 0.85f};
constexpr eng::Color kPointText{0.96f, 0.97f, 0.92f, 1};
constexpr eng::Color kTimerRing{0.98f, 0.80f, 0.22f, 1};

// A picture part of the point; only the point's disc takes the pointer.
eng::Node& PicturePart(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, eng::Vec2 size,
                       eng::Color color) {
  eng::Node& n = Box(b, parent, name, at, size, color);
  n.Get<eng::ui::Image>()->raycastTarget = false;
  return n;
}

eng::Node& TextPart(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, float size) {
  eng::ui::Text& text = Label(b, parent, name, "+0", size, at, {kPointSize, 60});
  text.bold = true;
  text.color = kPointText;
  text.raycastTarget = false;
  return text.node();
}

// Parts in the order of the template's part list: the wobbling disc, the
// heart, the points text, the timer ring, the time icon and the time text.
eng::Node& BuildPointTemplate(eng::SceneBuilder& b, eng::Node& holder) {
  eng::Node& templ = b.Ui("FloatingPointTemplate", &holder, false);
  templ.rect()->SetSizeDelta({kPointSize, kPointSize});
  b.Add<eng::ui::OpacityGroup>(templ);
  // The disc takes the press, so a tap on a point does not also play the field below.
  eng::Node& moving = Box(b, templ, "Moving", {0, 0}, {kPointSize, kPointSize}, kPointBack);
  moving.Get<eng::ui::Image>()->sprite = FlatSprite("floating_point_disc", FlatShape::Disc, eng::Color::White());
  auto& wobble = b.Add<FloatingPointMagicalMovementScript>(moving);
  wobble.radius = 18;
  wobble.speed = 0.8f;
  wobble.randomness = 1.2f;
  eng::Node& heart = PicturePart(b, moving, "Heart", {0, 0}, {70, 70}, eng::Color::White());
  eng::Node& points = TextPart(b, moving, "PointsText", {0, 0}, 46);
  eng::Node& ring = PicturePart(b, moving, "TimerFill", {0, 0}, {kPointSize, kPointSize}, kTimerRing);
  ring.Get<eng::ui::Image>()->sprite = FlatSprite("floating_point_timer_ring", FlatShape::Ring, eng::Color::White());
  eng::Node& timeIcon = PicturePart(b, moving, "TimeIcon", {0, 24}, {48, 48}, eng::Color::White());
  eng::Node& timeText = TextPart(b, moving, "TimeText", {0, -22}, 38);
  b.Add<EasyFindInParent>(templ).easyAccess = {&moving, &heart, &points, &ring, &timeIcon, &timeText};
  return templ;
}

}  // namespace

void BuildFloatingPoints(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  GamePlayManagerScript& game = ctx.Need(ctx.hub.gamePlayManagerScript, "gamePlayManagerScript");
  eng::Node& gameUi = ctx.Need(ctx.hub.GamePlayUITransform, "GamePlayUITransform");
  auto& points = AddManager(b.Object("GameFloatingScreenPointManagerScript"), ctx.hub, game,
                            &GamePlayManagerScript::gameFloatingScreenPointManagerScript);

  // Just over the game field's controls, under the boxes and overlays built after them.
  eng::Node& holder = b.Ui("FloatingPoints", &gameUi);
  holder.rect()->Stretch();
  holder.SetSiblingIndex(ctx.Need(game.gameButtonLayer, "gameButtonLayer").SiblingIndex() + 1);
  // The middle of the field: clear of the score boxes, the Watch controls and the HowMany buttons.
  eng::Node& area = b.Ui("FloatingPointSpawnArea", &holder);
  area.rect()->SetAnchors({0.5f, 0}, {0.5f, 0});
  area.rect()->SetAnchoredPosition({0, 980});
  area.rect()->SetSizeDelta({700, 580});
  points.buttonSpawnAreaTransform = &area;
  points.floatingPointPrototype = &BuildPointTemplate(b, holder);
  points.timeIcon = FlatSprite("floating_point_time_icon", FlatShape::Disc, eng::Color::White());
  points.heartIcon = FlatSprite("floating_point_heart_icon", FlatShape::Diamond, eng::Color::White());
}

}  // namespace sheep::app
