/*
 * Turns elapsed time into an angle about the tail's local z axis, frame by frame, in a coroutine.
 * Start records the resting angle; after that each enable begins the swing anew through
 * RestartSwing, which stops the old routine first so that two never drive the same tail. The
 * routine ends itself once the node is inactive.
 */
#include "gameplay/tail_random_move_script.h"

#include <cmath>

#include "engine/anim/animation_curve.h"
#include "engine/core/math.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"

namespace sheep {
namespace {

const eng::AnimationCurve& SingleSwing() {
  static const eng::AnimationCurve c({{0, 0}, {0.5f, 1}, {1, 0}});
  return c;
}

// Three wags that start and end at the centre.
const eng::AnimationCurve& TripleSwing() {
  static const eng::AnimationCurve c({{0, 0.5f},
                                      {1.f / 12, 1},
                                      {0.25f, 0},
                                      {5.f / 12, 1},
                                      {7.f / 12, 0},
                                      {0.75f, 1},
                                      {11.f / 12, 0},
                                      {1, 0.5f}});
  return c;
}

}  // namespace

void TailRandomMoveScript::Start() {
  defaultTailAngle = node().transform().localEulerAngles().z;
  tailStarted = true;
  RestartSwing();
}

// The resting angle is not read again here: a tail disabled in mid-swing would otherwise shift its
// own centre.
void TailRandomMoveScript::OnEnable() {
  if (tailStarted) RestartSwing();
}

void TailRandomMoveScript::RestartSwing() {
  StopRoutine(swingRoutine_.handle);
  if (node().activeInHierarchy()) swingRoutine_.handle = StartRoutine(TailSwingRoutine(), "TailSwingRoutine");
}

eng::Task<> TailRandomMoveScript::TailSwingRoutine() {
  const eng::AnimationCurve& curve = randomWaitsEnabled ? TripleSwing() : SingleSwing();
  const float loop = animationLoopTime != 0 ? animationLoopTime : 1;
  eng::Transform& t = node().transform();
  float e = 0;
  for (;;) {
    if (!node().activeInHierarchy()) co_return;
    // The fraction of the loop picks the curve point: 2.5 s into 2 s loops gives 0.25.
    const float v = eng::Clamp01F(curve.Evaluate(e / loop - std::floor(e / loop)));
    const eng::Vec3 euler = t.localEulerAngles();
    // 2 * v - 1 runs from -1 to 1, so a centre of 30 with amplitude 10 swings between 20 and 40.
    t.SetLocalEulerAngles(
        {euler.x, euler.y, defaultTailAngle + addRotationToTailDefaultRotation + tailMovementAngleAdd * (2 * v - 1)});
    eng::NextFrame frame;
    co_await frame;
    e += static_cast<float>(eng::Time::deltaTime());
    if (randomWaitsEnabled && e > loop) {
      // The tail rests at its last angle.
      eng::Seconds rest{eng::GameRandom().Range(kRestMinSeconds, kRestMaxSeconds)};
      co_await rest;
      e = 0;
    }
  }
}

}  // namespace sheep
