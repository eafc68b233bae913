#pragma once
// On a text field: a long press while the field is selected opens the shared
// copy, cut and paste menu at the pointer.
#include "engine/async/task.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng::ui {
class InputField;
}

namespace sheep {

class CopyPasteSolutionManagerScript;

class CopyPasteSolutionForTextInputScript : public eng::Component {
 public:
  static constexpr float kMaxDriftPixels = 50;
  static constexpr double kHoldSeconds = 1;

  eng::Ref<CopyPasteSolutionManagerScript> copyPasteSolutionManagerScript;  // set in the scene

  void Start() override;
  void OnDisable() override { StopLongPress(); }
  void OnDestroy() override { StopLongPress(); }
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  void StartLongPress();
  void StopLongPress();
  eng::Task<> LongPressRoutine();
  void Step();

  eng::Ref<eng::ui::InputField> field_;
  eng::RoutineHandle longPress_;
  eng::Vec2 pressStart_;
  bool pressing_ = false;
  double pressStartTime_ = 0;
};

}  // namespace sheep
