/*
 * Plays a list of animator states after an optional wait. Start looks up the components, fills in
 * the state names and random settings, then hands over to OnEnable, which launches
 * DelayedStartRoutine. Later enables launch it again from the beginning, while disabling or
 * destroying stops it. All of them share one routine handle, so a single wait is pending at a
 * time.
 */
#include "ui/animation_delayer.h"

#include "engine/core/log.h"
#include "engine/core/signal.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/node.h"

namespace sheep {

void AnimationDelayer::Start() {
  animator_ = node().Get<eng::Animator>();
  opacityGroup_ = node().Get<eng::ui::OpacityGroup>();
  spriteRenderer_ = node().Get<eng::SpriteRenderer>();
  // Must happen before OnEnable is called below, which gives up on an empty list.
  if (animationNames.empty() && animator_) {
    std::string clip = animator_->CurrentClip(0);
    if (!clip.empty()) animationNames.push_back(clip);
  }
  eng::Random& random = eng::GameRandom();
  // Drawn once here, so later enables reuse the same ratio and speed. A range of (0.2, 0.6)
  // replaces delayRatio with a value between them; (0, 0) keeps the configured one.
  if (!IsEmptyRange(randomizeDelay)) delayRatio = random.Range(randomizeDelay.x, randomizeDelay.y);
  if (!IsEmptyRange(randomizeSpeed)) customSpeed = random.Range(randomizeSpeed.x, randomizeSpeed.y);
  if (!delayedStartBegun_) OnEnable();
}

void AnimationDelayer::OnEnable() {
  // Before Start no animator has been looked up, so the first enable waits for it.
  if (!animator_ || animationNames.empty()) return;
  StopRoutine(routine_);
  routine_ = StartRoutine(DelayedStartRoutine(), "AnimationDelayer");
  delayedStartBegun_ = true;
}

void AnimationDelayer::VisitRefs(eng::RefVisitor& v) {
  v(animator_);
  v(opacityGroup_);
  v(spriteRenderer_);
}

void AnimationDelayer::OnDisable() { StopRoutine(routine_); }
void AnimationDelayer::OnDestroy() { StopRoutine(routine_); }

void AnimationDelayer::Hide() {
  if (opacityGroup_) {
    opacityGroup_->SetAlpha(0);
  } else if (spriteRenderer_) {
    hiddenSpriteAlpha_ = spriteRenderer_->color.a;
    spriteRenderer_->color.a = 0;
  } else {
    eng::Log::Warn("AnimationDelayer on " + node().name + ": nothing to hide while waiting, playing visible");
  }
}

void AnimationDelayer::Show() {
  if (opacityGroup_)
    opacityGroup_->SetAlpha(1);
  else if (spriteRenderer_)
    spriteRenderer_->color.a = hiddenSpriteAlpha_;
}

eng::Task<> AnimationDelayer::DelayedStartRoutine() {
  if (HiddenWhileWaiting) Hide();
  if (delayStartSeconds != 0) {
    // Unlike the ratio and speed, the wait is drawn anew on each run: with 3 seconds set, between
    // 0 and 3.
    double wait = randomizeDelayStartSeconds ? eng::GameRandom().Range(0.f, delayStartSeconds) : delayStartSeconds;
    eng::Seconds delay{wait};
    co_await delay;
  }
  if (!node().activeInHierarchy()) co_return;
  if (HiddenWhileWaiting) Show();
  eng::Animator* animator = animator_.get();
  if (!animator) co_return;
  // A delayRatio of 0.25 starts each state a quarter of the way in.
  for (const std::string& name : animationNames) animator->Play(name, -1, delayRatio);
  if (customSpeed != 0) animator->speed = customSpeed;
}

}  // namespace sheep
