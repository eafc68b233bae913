#pragma once
// Swings the tail node of a sheep skin back and forth around its resting
// angle, optionally in bursts of three with random rests between them.
#include "engine/scene/component.h"

namespace sheep {

class TailRandomMoveScript : public eng::Component {
 public:
  float animationLoopTime = 0;  // seconds; 0 means 1
  float tailMovementAngleAdd = 0;  // swing amplitude, degrees
  float addRotationToTailDefaultRotation = 0;  // offset of the swing centre, degrees
  bool randomWaitsEnabled = false;

  static constexpr float kRestMinSeconds = 0.8f, kRestMaxSeconds = 3.5f;

  void Start() override;
  void OnEnable() override;

 private:
  using RoutineSlot = eng::RoutineSlot;
  void RestartSwing();
  eng::Task<> TailSwingRoutine();

  float defaultTailAngle = 0;
  bool tailStarted = false;
  RoutineSlot swingRoutine_;
};

}  // namespace sheep
