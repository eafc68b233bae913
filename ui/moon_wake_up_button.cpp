/*
 * Plays the wake state and restarts the symbols, then hands over to a routine that rests the moon
 * after half a second and freezes the animators at speed 0. Five seconds later the speeds return
 * to 1. References are looked up again after each wait, so one that is gone by then is skipped.
 */
#include "ui/moon_wake_up_button.h"

#include "engine/core/signal.h"
#include "engine/scene/node.h"

namespace sheep {

void MoonWakeUpButton::VisitRefs(eng::RefVisitor& v) {
  v(moonAnimator);
  v(zzzAnimators);
  v(zzzAnimationDelayers);
}

void MoonWakeUpButton::PlayWakeUpAnim() {
  if (eng::Animator* moon = moonAnimator.get()) {
    moon->Play(kWakeUpState, -1, 0);
    moon->SetBool(kWakeParameter, true);
  }
  for (auto& zzz : zzzAnimators) {
    if (!zzz) continue;
    zzz->Play(kZzzHideState, -1, 0);
    zzz->Play(kZzzFloatState, -1, 0);
  }
  StartRoutine(WakeUpRoutine(), "MoonWakeUp");
}

void MoonWakeUpButton::SetZzzSpeed(float speed) {
  for (auto& zzz : zzzAnimators)
    if (zzz) zzz->speed = speed;
}

eng::Task<> MoonWakeUpButton::WakeUpRoutine() {
  eng::Seconds awake{0.5};
  co_await awake;
  if (eng::Animator* moon = moonAnimator.get()) {
    moon->SetBool(kWakeParameter, false);
    moon->Play(kRestingState, -1, 0);
    moon->speed = 0;
  }
  SetZzzSpeed(0);
  eng::Seconds pause{5};
  co_await pause;
  SetZzzSpeed(1);
  // Called directly, so the delayers' enable step runs again without their objects being switched
  // off and on.
  for (auto& delayer : zzzAnimationDelayers)
    if (delayer) delayer->OnEnable();
  if (eng::Animator* moon = moonAnimator.get()) moon->speed = 1;
}

}  // namespace sheep
