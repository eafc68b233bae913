/*
 * Passes the farm manager's references to the engine's visitor, section by section, and switches
 * the main menu panel.
 */
#include "farm/farm_manager_script.h"

#include "core/main_script.h"
#include "farm/slideable_panel_script.h"
#include "tutorial/tutorial_manager_script.h"

namespace sheep {

void FarmManagerScript::VisitRefs(eng::RefVisitor& v) {
  // The references have different target types, so the list holds pointers to their common base.
  for (eng::RefBase* r : std::initializer_list<eng::RefBase*>{
           &mainscript, &worldSlideablePanelScript, &farmViewAutoCameraPoint, &wideViewAutoCameraPoint,
           &OtherCurrencyInfoOnTopForFarmView, &MainMenuButtonForFarmView, &mainPanelAnimator,
           &sheepJumpStartParticleAnimationTransform, &sheepJumpEndParticleAnimationTransform,
           &sheepSpawnParticleAnimationTransform, &sheepFadeOutParticleAnimationTransform,
           &miscTemporaryAnimationsSameLayerTransform})
    v(*r);
  VisitFarmViewRefs(v);
  VisitJumpingAreaSettingsRefs(v);
  VisitRecordsSyncRefs(v);
  VisitBuildingUpgradesRefs(v);
  VisitTrashPropsRefs(v);
  v(buildingDatabaseScript);
}

void FarmManagerScript::OpenMainMenuPanel(bool open) {
  // The flag is set before the hub check, so the animator follows even without a hub.
  if (mainPanelAnimator) mainPanelAnimator->SetBool(kMainPanelOpenFlag, open);
  MainScript* hub = mainscript.get();
  if (!hub) return;
  // The stand-in animator moves nothing, so the panel follows the flag itself.
  if (hub->MainPanelTransform) hub->MainPanelTransform->SetActive(open);
  // Comes after the panel switch, on opening and closing alike.
  if (hub->tutorialManagerScript) hub->tutorialManagerScript->CheckToShowAnyTutorial(false);
}

}  // namespace sheep
