// What the feature tutorials add to the shared view panel: the mask follows
// its target, the full-screen blocker blocks only while the view is shown,
// the framing blockers leave the masked spot tappable; and the fixed targets
// their pages point at.
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/highlight.h"
#include "farm/button_in_slideable_panel.h"
#include "farm/farm_manager_script.h"
#include "farm/light_bulb_cabinet_script.h"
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

namespace {

constexpr eng::Vec2 kBillboardAreaSize{360, 360};

// The clickable area of the farm sign on the map, the cabinet's sign: a tap
// opens the cabinet, as the main panel's logo does; a drag from it pans the map.
eng::Node& BuildBillboardButtonArea(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  FarmManagerScript& farm = ctx.Need(ctx.hub.farmManagerScript, "farmManagerScript");
  LightBulbCabinetScript& cabinet = ctx.Need(ctx.hub.lightBulbCabinetScript, "lightBulbCabinetScript");
  eng::Animator& logo = ctx.Need(cabinet.worldLogoAnimator, "the cabinet's sign on the map");
  eng::Node& billboard = b.Ui("FarmSignBillboard", &logo.node());
  billboard.rect()->SetSizeDelta(kBillboardAreaSize);
  eng::Node& area = b.Ui("FarmSignBillboardButtonArea", &billboard);
  area.rect()->SetSizeDelta(kBillboardAreaSize);
  b.Add<eng::ui::Image>(area).color = {1, 1, 1, 0};
  b.Add<eng::ui::Button>(area).onClick.AddPersistent(
      cabinet, [](LightBulbCabinetScript& c) { c.OpenLighBulbCabinetPanelHolder(); });
  b.Add<ButtonInSlideablePanel>(area).slideablePanelScript = farm.worldSlideablePanelScript;
  return area;
}

}  // namespace

// The targets that other parts build after the view: the market's button in
// the currency bar and the farm sign's button area.
void BuildFeatureTutorialTargets(SceneContext& ctx) {
  auto& tutorial = ctx.Need(ctx.hub.tutorialManagerScript, "tutorialManagerScript");
  eng::Node& top = ctx.Need(ctx.hub.TopPanelTransform, "TopPanelTransform");
  tutorial.topPanelMarketButton = &ctx.Need(top.Find("Bar/MarketButton"), "TopPanel/Bar/MarketButton");
  tutorial.farmSignBillboardButtonAreaOnWorldMap = &BuildBillboardButtonArea(ctx);
}

}  // namespace sheep::app
