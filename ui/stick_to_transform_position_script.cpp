/*
 * Copies the target's position, adds the correction and starts a short watch that repeats the
 * placement if the target moves. Each repeat starts a new watch of three physics steps. Once three
 * steps pass without movement the following stops, until ReCheckPosition is called again.
 */
#include "ui/stick_to_transform_position_script.h"

#include "engine/core/signal.h"

namespace sheep {
namespace {
constexpr int kWatchedSteps = 3;

float SqrDistance(eng::Vec3 a, eng::Vec3 b) {
  eng::Vec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}
}  // namespace

void StickToTransformPositionScript::VisitRefs(eng::RefVisitor& v) { v(transformToStick); }

void StickToTransformPositionScript::ReCheckPosition() {
  eng::Node* target = transformToStick.get();
  if (!target || !node().activeInHierarchy()) return;
  lastTargetPosition_ = target->transform().position();
  eng::Transform& own = node().transform();
  own.SetPosition(lastTargetPosition_);
  // Added in local space, so the parent's rotation and scale apply to the correction.
  own.SetLocalPosition(own.localPosition() + localPositionCorrection);
  StopRoutine(watch_);
  watch_ = StartRoutine(WatchRoutine(), "StickToTransformPosition");
}

eng::Task<> StickToTransformPositionScript::WatchRoutine() {
  for (int step = 0; step < kWatchedSteps; ++step) {
    eng::FixedStep next;
    co_await next;
    eng::Node* target = transformToStick.get();
    if (!target) co_return;
    // A squared distance, so the threshold is a move of 0.00001 units.
    if (SqrDistance(target->transform().position(), lastTargetPosition_) >= 1e-10f) {
      // The placement starts the next watch; this one only lets go of its handle.
      watch_.Reset();
      ReCheckPosition();
      co_return;
    }
  }
}

}  // namespace sheep
