// What the feature tutorials add to the shared view panel: the mask follows
// its target, the full-screen blocker blocks only while the view is shown,
// the framing blockers leave the masked spot tappable; and the fixed targets
// their pages point at.
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/ui/highlight.h"
#include "tutorial/tutorial_manager_script.h"

namespace sheep::app {

void BuildFeatureTutorial(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  auto& tutorial = ctx.Need(ctx.hub.tutorialManagerScript, "tutorialManagerScript");
  // The pages speak over the panels they explain (the barn's, the market's).
  ctx.Need(ctx.hub.TutorialScreenTransform, "TutorialScreenTransform").SetAsLastSibling();
  eng::Node& mask = ctx.Need(tutorial.tutorialCircleMaskTransform, "tutorialCircleMaskTransform");
  b.Add<eng::ui::CircleHighlight>(mask);
  auto& full = b.Add<eng::ui::InputBlocker>(
      ctx.Need(tutorial.tutorialBackgroundFullClickBlocker, "tutorialBackgroundFullClickBlocker"));
  full.shownWhile = &ctx.Need(tutorial.tutorialViewPanelAnimator, "tutorialViewPanelAnimator");
  full.flag = TutorialManagerScript::kTutorialViewOpenFlag;
  b.Add<eng::ui::InputBlocker>(
       ctx.Need(tutorial.tutorialBackgroundSquareClickBlockerHolder, "tutorialBackgroundSquareClickBlockerHolder"))
      .hole = &mask;

  eng::Node& menu = ctx.Need(ctx.hub.MainPanelTransform, "MainPanelTransform");
  tutorial.mainMenuPanel_farmViewButton = &ctx.Need(menu.Find("FarmButton"), "MainPanel/FarmButton");
  eng::Node& top = ctx.Need(ctx.hub.TopPanelTransform, "TopPanelTransform");
  tutorial.topPanelDailyObjectivesButton =
      &ctx.Need(top.Find("topPanelDailyObjectivesButton"), "TopPanel/topPanelDailyObjectivesButton");
}

}  // namespace sheep::app
