#pragma once
// Keeps an object on another one's position (plus a local correction). After
// each placement it watches the target for a few physics steps, so a target
// that is still settling is followed.
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

class StickToTransformPositionScript : public eng::Component {
 public:
  eng::Ref<eng::Node> transformToStick;
  eng::Vec3 localPositionCorrection{};

  // Places the object again now.
  void ReCheckPosition();

  void Start() override { ReCheckPosition(); }
  void OnEnable() override { ReCheckPosition(); }
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::Task<> WatchRoutine();
  eng::Vec3 lastTargetPosition_{};
  eng::RoutineHandle watch_;
};

}  // namespace sheep
