// The tutorials' manager and the view panel both tutorial kinds show on: a
// text box with one button, the highlight mask, the full-screen click blocker
// and the framing blockers' holder, all under the tutorial screen.
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/ui/graphic.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/localized_text_paragraph.h"

namespace sheep::app {
namespace {

constexpr eng::Color kBlockerTint{0, 0, 0, 0.35f};
constexpr eng::Color kClear{0, 0, 0, 0};

eng::Node& ScreenImage(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Color color) {
  eng::Node& n = Panel(b, parent, name, false);
  b.Add<eng::ui::Image>(n).color = color;
  return n;
}

}  // namespace

void BuildTutorial(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  auto& tutorial = ctx.Manager("TutorialManagerScript", &MainScript::tutorialManagerScript);
  eng::Node& screen = ctx.Need(ctx.hub.TutorialScreenTransform, "TutorialScreenTransform");
  tutorial.tutorialViewPanelTransform = &screen;
  tutorial.tutorialViewPanelAnimator = &b.Add<eng::Animator>(screen);

  tutorial.tutorialBackgroundFullClickBlocker = &ScreenImage(b, screen, "FullClickBlocker", kBlockerTint);
  tutorial.tutorialBackgroundSquareClickBlockerHolder = &ScreenImage(b, screen, "SquareClickBlockerHolder", kClear);
  eng::Node& mask = b.Ui("CircleMask", &screen, false);
  mask.rect()->SetSizeDelta({6, 6});
  auto& ring = b.Add<eng::ui::Image>(mask);
  ring.sprite = FlatSprite("tutorial_mask_ring", FlatShape::Ring, {1, 0.85f, 0.2f, 1});
  ring.raycastTarget = false;
  tutorial.tutorialCircleMaskTransform = &mask;

  eng::Node& box = Box(b, screen, "ViewTextBox", {0, -520}, {960, 420}, {1, 0.98f, 0.9f, 1});
  eng::ui::Text& text = Label(b, box, "Text", "", 44, {0, 60}, {900, 260});
  tutorial.tutorialViewPanelText = &b.Add<LocalizedTextParagraph>(text.node());
  eng::ui::Button& next = TextButton(b, box, "NextButton", "", {0, -130}, {420, 110});
  tutorial.tutorialViewPanelNextButton = &next.node();
  eng::Node* label = next.node().Find("Label");
  tutorial.tutorialViewPanelNextButtonText = &b.Add<LocalizedTextParagraph>(ctx.Need(label, "NextButton/Label"));
}

}  // namespace sheep::app
