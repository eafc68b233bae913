// The tutorials' manager and its view on the tutorial screen: the full and
// framing click blockers, the circle highlight and the text panel with its
// next button; and the marked zones of the Count field.
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "gameplay/game_play_manager_script.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/localized_text_paragraph.h"

namespace sheep::app {
namespace {

using T = TutorialManagerScript;

constexpr eng::Color kPanelColor{0.98f, 0.96f, 0.88f, 1};
constexpr eng::Color kTextColor{0.18f, 0.16f, 0.12f, 1};
constexpr eng::Color kNextGreen{0.36f, 0.72f, 0.40f, 1};
constexpr eng::Color kBlockerShade{0, 0, 0, 0.3f};
constexpr eng::Color kMaskColor{1, 0.92f, 0.35f, 1};
// The mask's picture at scale 1: the pages scale it 13 to 30 times.
constexpr float kMaskUnit = 10;

// Fades and lets the pointer through with the panel's open flag.
eng::ui::OpacityGroup& FadeGroup(eng::SceneBuilder& b, eng::Node& n) { return b.Add<eng::ui::OpacityGroup>(n); }

void NotTheTarget(eng::Node& n) {
  if (auto* image = n.Get<eng::ui::Image>()) image->raycastTarget = false;
}

void BuildBlockersAndMask(eng::SceneBuilder& b, T& tutorial, eng::Node& screen) {
  eng::Node& full = Panel(b, screen, "FullClickBlocker", false);
  b.Add<eng::ui::Image>(full).color = kBlockerShade;  // takes every tap while the panel is open
  FadeGroup(b, full);
  tutorial.tutorialBackgroundFullClickBlocker = &full;
  // Clear, but a raycast target: the framing blocker takes every tap outside its hole.
  eng::Node& framing = Panel(b, screen, "SquareClickBlockerHolder", false);
  b.Add<eng::ui::Image>(framing).color = {0, 0, 0, 0};
  tutorial.tutorialBackgroundSquareClickBlockerHolder = &framing;
  eng::Node& mask = Box(b, screen, "CircleMask", {0, 0}, {kMaskUnit, kMaskUnit}, kMaskColor, false);
  mask.Get<eng::ui::Image>()->sprite = FlatSprite("tutorial_circle_mask", FlatShape::Ring, eng::Color::White());
  NotTheTarget(mask);
  tutorial.tutorialCircleMaskTransform = &mask;
}

void BuildViewPanel(eng::SceneBuilder& b, T& tutorial, eng::Node& screen) {
  eng::Node& panel = Box(b, screen, "TutorialViewPanel", {0, -560}, {980, 440}, kPanelColor, false);
  auto& animator = b.Add<eng::Animator>(panel);
  animator.AddState("Closed", "tutorial_view_closed");
  animator.AddState("Open", "tutorial_view_open");
  tutorial.tutorialViewPanelAnimator = &animator;
  FadeGroup(b, panel).SetAlpha(0);
  tutorial.tutorialViewPanelTransform = &panel;

  eng::ui::Text& text = Label(b, panel, "Text", "", 44, {0, 70}, {900, 260});
  text.color = kTextColor;
  tutorial.tutorialViewPanelText = &b.Add<LocalizedTextParagraph>(text.node());
  eng::ui::Button& next = TextButton(b, panel, "NextButton", "", {220, -150}, {440, 110}, kNextGreen);
  tutorial.tutorialViewPanelNextButton = &next.node();
  tutorial.tutorialViewPanelNextButtonText =
      &b.Add<LocalizedTextParagraph>(next.node().Find("Label")->Get<eng::ui::Text>()->node());
}

// The Count field's zones, over its lines: the counting area between the
// lines, its perfect middle and the penalty area past the fence. Play goes on
// under them.
void BuildCountAreas(eng::SceneBuilder& b, T& tutorial, eng::Node& field) {
  struct Area {
    eng::Ref<eng::Node> T::*ref;
    const char* name;
    eng::Vec2 at, size;
    eng::Color color;
  };
  const Area areas[] = {
      {&T::CountTutorialCountingArea, "CountTutorialCountingArea", {0, 0}, {360, 700}, {1, 1, 1, 0.18f}},
      {&T::CountTutorialPerfectArea, "CountTutorialPerfectArea", {0, 0}, {160, 700}, {0.45f, 0.90f, 0.45f, 0.3f}},
      {&T::CountTutorialPenaltyArea, "CountTutorialPenaltyArea", {340, 0}, {300, 700}, {0.90f, 0.25f, 0.20f, 0.3f}},
  };
  for (const Area& a : areas) {
    eng::Node& n = Box(b, field, a.name, a.at, a.size, a.color, false);
    NotTheTarget(n);
    tutorial.*a.ref = &n;
  }
}

eng::Node* ButtonOf(const GamePlayManagerScript::WatchToggle& toggle) {
  return toggle.icon ? toggle.icon->node().parent() : nullptr;
}

}  // namespace

void BuildTutorial(SceneContext& ctx) {
  auto& tutorial = ctx.Manager("TutorialManagerScript", &MainScript::tutorialManagerScript);
  eng::Node& screen = ctx.Need(ctx.hub.TutorialScreenTransform, "TutorialScreenTransform");
  screen.SetActive(true);  // holds the view; the view's parts show and hide themselves
  BuildBlockersAndMask(ctx.b, tutorial, screen);
  BuildViewPanel(ctx.b, tutorial, screen);

  GamePlayManagerScript& game = ctx.Need(ctx.hub.gamePlayManagerScript, "gamePlayManagerScript");
  eng::Node& areas = ctx.b.Ui("CountTutorialAreas", &ctx.Need(game.gamePlayUIRoot, "gamePlayUIRoot"));
  areas.rect()->Stretch();
  BuildCountAreas(ctx.b, tutorial, areas);
  tutorial.watchGameType_AutoManualButton = ButtonOf(game.watchAutoModeToggle);
  tutorial.watchGameType_VaryingHeightButton = ButtonOf(game.watchVaryingHeightToggle);
  tutorial.watchGameType_FloatingPointsOnButton = ButtonOf(game.watchFloatingPointsToggle);
  tutorial.watchGameType_SheepJumpFrequencySlider = &ctx.Need(game.watchJumpFrequencySlider, "watchJumpFrequencySlider").node();
}

}  // namespace sheep::app
