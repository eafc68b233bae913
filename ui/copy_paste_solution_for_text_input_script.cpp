/*
 * Watches the pointer while the text field is selected and asks the shared menu to open after a
 * long press. Selecting the field starts a routine that calls Step once per frame; deselecting,
 * disabling or destroying stops it.
 */
#include "ui/copy_paste_solution_for_text_input_script.h"

#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "engine/ui/controls.h"
#include "ui/copy_paste_solution_manager_script.h"

namespace sheep {

void CopyPasteSolutionForTextInputScript::VisitRefs(eng::RefVisitor& v) {
  v(copyPasteSolutionManagerScript);
  v(field_);
}

void CopyPasteSolutionForTextInputScript::Start() {
  field_ = node().Get<eng::ui::InputField>();
  eng::ui::InputField* f = field_.get();
  if (!f) return;
  eng::Ref<CopyPasteSolutionForTextInputScript> self(this);
  f->onSelect.Add([self](const std::string&) {
    if (self) self->StartLongPress();
  });
  f->onDeselect.Add([self](const std::string&) {
    if (self) self->StopLongPress();
  });
}

void CopyPasteSolutionForTextInputScript::StartLongPress() {
  // A repeated select must not leave two loops running over the same press state.
  StopLongPress();
  pressing_ = false;
  longPress_ = StartRoutine(LongPressRoutine(), "long press");
}

void CopyPasteSolutionForTextInputScript::StopLongPress() {
  StopRoutine(longPress_);
  pressing_ = false;
}

eng::Task<> CopyPasteSolutionForTextInputScript::LongPressRoutine() {
  for (;;) {
    Step();
    eng::NextFrame next;
    co_await next;
  }
}

void CopyPasteSolutionForTextInputScript::Step() {
  bool down = eng::Input::GetMouseButton(0) || eng::Input::touchCount() > 0;
  if (!down) {
    pressing_ = false;
    return;
  }
  eng::Vec2 p = eng::Input::GetMouseButton(0) ? eng::Input::mousePosition() : eng::Input::GetTouch(0).position;
  double now = eng::Time::time();
  // The first frame of contact only records where and when the press began.
  if (!pressing_) {
    pressStart_ = p;
    pressStartTime_ = now;
    pressing_ = true;
    return;
  }
  // Squared lengths avoid a root. A drift of (30, 40) gives 2500, which equals the limit and still
  // counts as holding; (31, 40) gives 2561 and ends the press, so timing starts afresh next frame.
  if ((p - pressStart_).SqrMagnitude() > kMaxDriftPixels * kMaxDriftPixels) {
    pressing_ = false;
  } else if (now - pressStartTime_ >= kHoldSeconds) {
    CopyPasteSolutionManagerScript* menu = copyPasteSolutionManagerScript.get();
    if (eng::ui::InputField* f = field_.get(); menu && f) menu->OpenMenu(*f, p);
    pressing_ = false;
  }
}

}  // namespace sheep
