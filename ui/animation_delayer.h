#pragma once
// Starts the object's animation states after a (random) wait and from a
// chosen point of their length, optionally hiding the object while it waits.
// The wait starts again each time the component is enabled.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/canvas.h"

namespace sheep {

class AnimationDelayer : public eng::Component {
 public:
  std::vector<std::string> animationNames;  // empty: what layer 0 plays at start
  float delayStartSeconds = 0;
  bool randomizeDelayStartSeconds = false;
  float delayRatio = 0;
  eng::Vec2 randomizeDelay{};  // not empty: delayRatio drawn from it at start
  float customSpeed = 0;       // 0: leave the speed
  eng::Vec2 randomizeSpeed{};  // not empty: customSpeed drawn from it at start
  bool HiddenWhileWaiting = false;

  void Start() override;
  // Restarts the delayed start (also called by the moon button).
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // A copy looks up its own animator, group and sprite.
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::Task<> DelayedStartRoutine();
  void Hide();
  void Show();

  eng::Ref<eng::Animator> animator_;
  eng::Ref<eng::ui::OpacityGroup> opacityGroup_;
  eng::Ref<eng::SpriteRenderer> spriteRenderer_;
  float hiddenSpriteAlpha_ = 1;
  bool delayedStartBegun_ = false;
  eng::RoutineHandle routine_;
};

// A 2D range counts as empty when both ends are zero.
inline bool IsEmptyRange(eng::Vec2 range) { return range.SqrMagnitude() < 1e-10f; }

}  // namespace sheep
