// The counters' boxes at the top of the game view and the jump controls over
// the game field. Sizes are canvas pixels of the 1080-wide layout.
#include <string>

#include "app/game_scene.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_jump_button_click_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"

namespace sheep::app {
namespace {

// Builds the game view's score boxes and jump controls once and stores their nodes and components
// in GamePlayManagerScript, which is how play code reaches them. BuildScoreBoxes fills a strip
// this high at the top; BuildJumpControls insets the press area by the same constant, so the two
// parts meet without overlapping. The hold bar and the warnings are children of that press area,
// while the glow hangs on the world's fence, so the farm world must be built first. Many pieces
// start inactive or at zero alpha and wait for play code to show them.
constexpr float kBoxesHeight = 330;  // the field starts below the boxes
constexpr float kBarLength = 900, kBarThickness = 56;
constexpr eng::Color kBoxColor{0.16f, 0.22f, 0.30f, 0.85f};
constexpr eng::Color kLightText{0.96f, 0.97f, 0.92f, 1};
// Alpha is 0, so the score's shadow copy is invisible until something raises it.
constexpr eng::Color kShadowText{0.10f, 0.10f, 0.10f, 0};
constexpr eng::Color kBarBack{0.20f, 0.20f, 0.22f, 0.9f};
constexpr eng::Color kBarFill{0.98f, 0.80f, 0.22f, 1};
constexpr eng::Color kTargetMark{0.35f, 0.85f, 0.40f, 1};
constexpr const char* kNextTargetCaptionKey = "game_next_target_caption";
constexpr const char* kTimeLeftCaptionKey = "game_time_left_caption";
constexpr const char* kLivesLeftCaptionKey = "game_lives_left_caption";

// A node anchored at a point of its parent (0..1 each way), placed and sized there.
eng::Node& Place(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 anchor, eng::Vec2 at,
                 eng::Vec2 size, bool active = true) {
  eng::Node& n = b.Ui(name, &parent, active);
  n.rect()->SetAnchors(anchor, anchor);
  // Both anchors are the same point, so the size delta is the node's real size whatever the parent
  // measures. NumberBox relies on this when it reads a box's width back.
  n.rect()->SetSizeDelta(size);
  n.rect()->SetAnchoredPosition(at);
  return n;
}

// An image the pointer passes through, so the jump button under it still takes presses.
eng::ui::Image& Picture(eng::SceneBuilder& b, eng::Node& n, eng::Color color) {
  auto& image = b.Add<eng::ui::Image>(n);
  image.color = color;
  image.raycastTarget = false;
  return image;
}

// Adds a child node that fills its parent, so the parent's rect decides where the centred text
// lands. The component is returned so that callers can keep it or attach LocalizedText to its
// node.
eng::ui::Text& Words(eng::SceneBuilder& b, eng::Node& parent, const char* name, const std::string& text, float size,
                     eng::Color color = kLightText) {
  eng::Node& n = b.Ui(name, &parent);
  n.rect()->Stretch();
  auto& t = b.Add<eng::ui::Text>(n);
  t.SetText(text);
  t.fontSize = size;
  t.bold = true;
  t.color = color;
  t.alignment = eng::ui::Alignment::MiddleCenter;
  t.raycastTarget = false;
  return t;
}

// A box with a caption over its number; returns the number's text.
eng::ui::Text& NumberBox(eng::SceneBuilder& b, eng::Node& box, const char* caption, const char* captionKey) {
  Picture(b, box, kBoxColor);
  // The box must come from Place, since its size delta is read as its width. In a box 150 high the
  // caption spans 6 to 50 below the top edge and the number 62 to 142, which leaves 12 between
  // them.
  eng::Node& top = Place(b, box, "Caption", {0.5f, 1}, {0, -28}, {box.rect()->sizeDelta().x, 44});
  b.Add<LocalizedText>(Words(b, top, "Text", caption, 30).node()).LocalizationKey = captionKey;
  eng::Node& value = Place(b, box, "Value", {0.5f, 0}, {0, 48}, {box.rect()->sizeDelta().x, 80});
  return Words(b, value, "Text", "0", 60);
}

// The inactive template stays out of sight itself; its text node is entry 0 of easyAccess, so keep
// that entry first. It sits beside the two floating text holders, not inside them.
eng::Node& FloatingTextTemplate(eng::SceneBuilder& b, eng::Node& parent) {
  eng::Node& templ = Place(b, parent, "AddedPointTextTemplate", {0.5f, 0.5f}, {0, 0}, {220, 90}, false);
  eng::ui::Text& text = Words(b, templ, "Text", "+0", 54);
  b.Add<EasyFindInParent>(templ).easyAccess = {&text.node()};
  return templ;
}

void BuildComboBox(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& top) {
  // Spans 215 to 285 below the top of the strip, 20 under the score box, which ends at 195.
  eng::Node& combo = Place(b, top, "ComboBox", {0.5f, 1}, {0, -250}, {360, 70}, false);
  Picture(b, combo, kBoxColor);
  eng::ui::Text& label = Words(b, combo, "Text", "Combo", 44, kTargetMark);
  auto& localized = b.Add<LocalizedText>(label.node());
  localized.LocalizationKey = "game_combo_label";
  game.comboAmountTextHolder = &combo;
  game.comboAmountLocalizedText = &localized;
  game.comboAmountTextAnimator = &b.Add<eng::Animator>(combo);
}

}  // namespace

void BuildScoreBoxes(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& gameUi) {
  eng::Node& top = Place(b, gameUi, "ScoreBoxes", {0.5f, 1}, {0, -kBoxesHeight / 2}, {1080, kBoxesHeight});

  eng::Node& score = Place(b, top, "ScoreBox", {0.5f, 1}, {0, -110}, {360, 170}, false);
  Picture(b, score, kBoxColor);
  // The shadow is created before the score so that it is drawn beneath it; both fill the same box.
  game.gameScoreShadowText = &Words(b, score, "Shadow", "0", 84, kShadowText);
  game.gameScoreText = &Words(b, score, "Score", "0", 84);
  game.gameScoreBoxHolderTransform = &score;
  BuildComboBox(b, game, top);

  eng::Node& target = Place(b, top, "NextTargetBox", {0, 1}, {170, -110}, {280, 150}, false);
  game.nextScoreTargetText = &NumberBox(b, target, "Next", kNextTargetCaptionKey);
  game.nextScoreTargetTextBoxHolder = &target;
  game.nextScoreTargetTextAnimator = &b.Add<eng::Animator>(target);

  eng::Node& time = Place(b, top, "TimeBox", {1, 1}, {-170, -110}, {280, 150}, false);
  game.leftTimeText = &NumberBox(b, time, "Time", kTimeLeftCaptionKey);
  game.leftTimeTextBoxHolder = &time;
  game.leftTimeTextBoxAnimator = &b.Add<eng::Animator>(time);

  // Takes exactly the time box's rectangle, so the two must not be shown together. Both start
  // inactive.
  eng::Node& lives = Place(b, top, "LivesBox", {1, 1}, {-170, -110}, {280, 150}, false);
  game.leftLivesText = &NumberBox(b, lives, "Lives", kLivesLeftCaptionKey);
  game.leftLivesTextBoxHolder = &lives;
  // Centred 10 outside the box's left edge. On the 1080 layout it covers x 730 to 790, which still
  // clears the score box ending at 720.
  eng::Node& heart = Place(b, lives, "HeartPulse", {0, 0.5f}, {-10, 0}, {60, 60}, false);
  Picture(b, heart, {0.90f, 0.16f, 0.22f, 1});
  game.leftLivesTextBoxHeartPulseHolder = &heart;

  // The red screen edge: only its animator plays; it never takes the pointer.
  eng::Node& vignette = b.Ui("RedWarningVignette", &gameUi);
  // A child of the whole game view, not of the strip, so it stretches over the field too.
  vignette.rect()->Stretch();
  game.redWarningVignetteAnimator = &b.Add<eng::Animator>(vignette);

  // The size of these holders does not matter: each is a point that floating texts are placed
  // around. The time one lies 35 below the time box's bottom edge.
  game.clonedAddedPointTextsHolder = &Place(b, top, "AddedPointTexts", {0.5f, 1}, {200, -200}, {10, 10});
  game.clonedAddedTimeTextsHolder = &Place(b, top, "AddedTimeTexts", {1, 1}, {-170, -220}, {10, 10});
  game.newAddedPointTextPrototype = &FloatingTextTemplate(b, top);
}

namespace {

// The vertical bar: its rect is kBarLength wide and turned upright, so the
// marks move along local y.
void BuildHoldBar(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& field) {
  eng::Node& holder = Place(b, field, "JumpHoldHolder", {1, 0.5f}, {-110, 0}, {kBarThickness, kBarLength}, false);
  game.jumpHoldVisualTransformHolder = &holder;

  // Created before the bar, so it is drawn behind it, and 50 wider, so 25 shows on each side.
  // Being inactive and at zero alpha, it needs both changed to appear; the same goes for the bar
  // and the front mark.
  eng::Node& back = Place(b, holder, "TargetMarkBack", {0.5f, 0.5f}, {0, 0}, {kBarThickness + 50, 16}, false);
  Picture(b, back, {kTargetMark.r, kTargetMark.g, kTargetMark.b, 0.5f});
  b.Add<eng::ui::OpacityGroup>(back).SetAlpha(0);
  game.jumpBarTargetTransform_onTheBack = &back;

  eng::Node& bar = Place(b, holder, "Bar", {0.5f, 0.5f}, {0, 0}, {kBarLength, kBarThickness}, false);
  // Only the bar turns. The marks are its siblings under the unrotated holder, so their y runs
  // from -450 at the bottom to 450 at the top; three quarters of the way up is y 225.
  bar.transform().SetLocalEulerAngles({0, 0, 90});
  Picture(b, bar, kBarBack);
  b.Add<eng::ui::OpacityGroup>(bar).SetAlpha(0);
  eng::Node& fill = b.Ui("Fill", &bar);
  fill.rect()->Stretch();
  auto& fillImage = Picture(b, fill, kBarFill);
  // The fill's rect keeps the bar's full length; the fill amount alone sets how much is painted,
  // starting empty.
  fillImage.SetFillAmount(0);
  game.jumpButtonHoldVisualTransform = &bar;
  game.jumpButtonHoldVisualImageFill = &fillImage;

  eng::Node& front = Place(b, holder, "TargetMark", {0.5f, 0.5f}, {0, 0}, {kBarThickness + 30, 12}, false);
  Picture(b, front, kTargetMark);
  b.Add<eng::ui::OpacityGroup>(front).SetAlpha(0);
  game.jumpBarTargetTransform = &front;

  // Active itself, but still hidden while JumpHoldHolder is inactive. The marker prototypes below
  // are its children, so code that empties it has to spare them.
  eng::Node& markers = Place(b, holder, "ResultMarkers", {0.5f, 0.5f}, {0, 0}, {10, 10});
  game.jumpHoldVisualAnimationsHolder = &markers;
  struct MarkerLook {
    // A pointer to member lets one loop fill three different fields of the manager; a new marker
    // kind needs just a row in the table.
    eng::Ref<eng::Node> GamePlayManagerScript::*field;
    const char* name;
    eng::Color color;
  };
  const MarkerLook looks[] = {{&GamePlayManagerScript::AchievedPointPrototypeCritical, "PerfectMarker", kTargetMark},
                              {&GamePlayManagerScript::AchievedPointPrototypeGood, "GoodMarker", kBarFill},
                              {&GamePlayManagerScript::AchievedPointPrototypeNormal, "NormalMarker", kBarBack}};
  for (const MarkerLook& look : looks) {
    eng::Node& marker = Place(b, markers, look.name, {0.5f, 0.5f}, {0, 0}, {kBarThickness + 40, 20}, false);
    Picture(b, marker, look.color);
    b.Add<eng::Animator>(marker);
    // Member access binds tighter than .*, so look.field is read first and then applied to game.
    game.*look.field = &marker;
  }
}

// The two messages can show together: measured from the field's centre, the too-fast text spans
// 250 to 350 up and the hint 75 to 225. Neither takes the pointer, so a press on them still
// reaches the jump button.
void BuildWarnings(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& field) {
  eng::Node& misc = b.Ui("TemporaryAnimations", &field);
  misc.rect()->Stretch();
  game.miscTemporaryAnimationsHolderTransform = &misc;
  eng::Node& tooFast = Place(b, misc, "TooFastTextTemplate", {0.5f, 0.5f}, {0, 300}, {700, 100}, false);
  b.Add<LocalizedText>(Words(b, tooFast, "Text", "Too fast!", 64, {1, 0.45f, 0.35f, 1}).node()).LocalizationKey =
      "jump_too_fast_warning";
  game.tooFastJumpScoreWarningTextPrototype = &tooFast;

  eng::Node& hint = Place(b, field, "HoldDownHint", {0.5f, 0.5f}, {0, 150}, {860, 150}, false);
  Picture(b, hint, kBoxColor);
  b.Add<LocalizedText>(Words(b, hint, "Text", "Hold the button down longer to jump higher!", 44).node())
      .LocalizationKey = "jump_hold_down_hint";
  game.TryHoldingDownWarningTransform = &hint;
}

// The glow on the map stands at the fence: its holder is what the hold scales.
void BuildMapGlow(SceneContext& ctx, GamePlayManagerScript& game) {
  // BuildGameWorld sets the fence holder, so it has to run before this. Sizes from here on are
  // world units, not canvas pixels.
  JumpingAreaManagerScript& area = ctx.Need(ctx.hub.jumpingAreaManagerScript, "jumpingAreaManagerScript");
  eng::Node& fence = ctx.Need(area.fenceHolderTransform, "fenceHolderTransform");
  eng::Node& holder = ctx.b.Object("JumpHoldGlowHolder", &fence);
  // Zero height flattens the glow. Its centre is 60 up and it is 120 high, so its foot rests on
  // the holder's origin and scaling y makes it grow upward: at 0.5 it reaches 60.
  holder.transform().SetLocalScale({1, 0, 1});
  eng::Node& glow = ctx.b.Object("JumpHoldGlow", &holder);
  glow.transform().SetLocalPosition({0, 60, 0});
  auto& sprite = ctx.b.Add<eng::SpriteRenderer>(glow);
  sprite.color = {1, 0.92f, 0.45f, 0};
  sprite.size = {420, 120};
  // Above the ground sprite at -90, but behind the sheep's shadow at 5 and the fence at 15.
  sprite.sortingOrder = -1;
  // The stored node is the glow, for its sprite; the holder to scale is its parent.
  game.sheepJumpHoldEffectOnMap = &glow;
}

}  // namespace

void BuildJumpControls(SceneContext& ctx, GamePlayManagerScript& game, eng::Node& layer) {
  eng::SceneBuilder& b = ctx.b;
  // The button covers the field under the boxes and shows nothing itself; in
  // the game button layer it is there only while a game is.
  eng::Node& field = b.Ui("JumpButton", &layer);
  field.rect()->Stretch();
  // On stretched anchors the size delta is added to the parent's size. With a parent 1920 high the
  // button is 1590 high, and moving it down by 165 puts the whole 330 gap at the top and keeps the
  // bottom edges together.
  field.rect()->SetSizeDelta({0, -kBoxesHeight});
  field.rect()->SetAnchoredPosition({0, -kBoxesHeight / 2});
  // The transparent image is the button's hit area. Unlike Picture it leaves raycastTarget alone,
  // so it takes the presses that the pieces above let through.
  b.Add<eng::ui::Image>(field).color = eng::Color::Clear();
  auto& button = AddManager<GameSheepJumpButtonClickScript>(field, ctx.hub);
  // Read while building, so the farm manager must already have its map view.
  button.slideablePanelScript = ctx.Need(ctx.hub.farmManagerScript, "farmManagerScript").worldSlideablePanelScript;

  BuildHoldBar(b, game, field);
  BuildWarnings(b, game, field);
  BuildMapGlow(ctx, game);
}

}  // namespace sheep::app
