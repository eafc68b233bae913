#pragma once
// The farm manager: the farm view's panels and the effect templates the
// farm's objects share.
#include "engine/anim/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

class MainScript;
class SlideablePanelScript;

class FarmManagerScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;
  eng::Ref<SlideablePanelScript> worldSlideablePanelScript;
  eng::Ref<eng::Node> farmViewAutoCameraPoint, wideViewAutoCameraPoint;
  eng::Ref<eng::Node> OtherCurrencyInfoOnTopForFarmView, MainMenuButtonForFarmView;
  eng::Ref<eng::Animator> mainPanelAnimator;  // its open flag shows the main menu panel
  bool firstFarmOpenHappened = false;

  // Effect templates (hidden nodes whose first child carries a particle
  // emitter; the landing effect's second child too) and their holder.
  eng::Ref<eng::Node> sheepJumpStartParticleAnimationTransform, sheepJumpEndParticleAnimationTransform,
      sheepSpawnParticleAnimationTransform, sheepFadeOutParticleAnimationTransform;
  eng::Ref<eng::Node> miscTemporaryAnimationsSameLayerTransform;

  static constexpr const char* kMainPanelOpenFlag = "open";

  void OpenMainMenuPanel(bool open);

  void VisitRefs(eng::RefVisitor& v) override;
};

}  // namespace sheep
