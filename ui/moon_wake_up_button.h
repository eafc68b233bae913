#pragma once
// The sleeping moon: a tap wakes it for a moment, sends the sleep symbols
// off, then lets it doze again and the symbols float back after a pause.
#include <vector>

#include "engine/anim/animator.h"
#include "engine/scene/component.h"
#include "ui/animation_delayer.h"

namespace sheep {

class MoonWakeUpButton : public eng::Component {
 public:
  // The states and parameter the animators are built with in the scene.
  static constexpr const char* kWakeUpState = "MoonWakeUp";
  static constexpr const char* kRestingState = "MoonSleep";
  static constexpr const char* kWakeParameter = "Awake";
  static constexpr const char* kZzzHideState = "ZzzHide";
  static constexpr const char* kZzzFloatState = "ZzzFloat";

  eng::Ref<eng::Animator> moonAnimator;
  std::vector<eng::Ref<eng::Animator>> zzzAnimators;
  std::vector<eng::Ref<AnimationDelayer>> zzzAnimationDelayers;

  // Wired to the moon button. A second tap runs its own timeline.
  void PlayWakeUpAnim();

  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::Task<> WakeUpRoutine();
  void SetZzzSpeed(float speed);
};

}  // namespace sheep
