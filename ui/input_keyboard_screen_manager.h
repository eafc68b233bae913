#pragma once
// Moves the interface up so that the focused text field stays visible above
// the on-screen keyboard, and back when the field lets go. The keyboard's
// height settles over a moment after it opens, so it is read again for about
// two seconds.
#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace eng::ui {
class Canvas;
class CanvasScaler;
class InputField;
}  // namespace eng::ui

namespace sheep {

class InputKeyboardScreenManager : public eng::Component {
 public:
  static constexpr double kReadEverySeconds = 0.1;
  static constexpr int kLastReading = 20;

  // Scene configuration.
  eng::Ref<eng::ui::Canvas> canvas;
  eng::Ref<eng::ui::CanvasScaler> m_canvasScaler;
  eng::Ref<eng::Node> canvasHolderMovableTransform, canvasHolderMainTransform;

  bool shifting() const { return shifting_; }

  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  void ShiftForField(eng::ui::InputField& field, bool onlyIfIdle);
  void ResetShift();

 private:
  eng::Task<> ShiftRoutine(eng::Ref<eng::ui::InputField> field);
  // The keyboard's height in interface units.
  float KeyboardUnits() const;
  void MoveAbove(const eng::Node& field, float keyboard);

  eng::RoutineHandle shift_;
  bool shifting_ = false;
};

}  // namespace sheep
