/*
 * Shifts the movable holder in world space until the focused field reaches the middle of the area
 * above the keyboard. A routine waits for the keyboard, then measures it repeatedly and corrects
 * the holder when the height changed. Starting a shift or resetting it stops the running routine
 * first, so two routines do not move the holder at once.
 */
#include "ui/input_keyboard_screen_manager.h"

#include <algorithm>

#include "engine/native/device_info.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"

namespace sheep {

void InputKeyboardScreenManager::VisitRefs(eng::RefVisitor& v) {
  v(canvas);
  v(m_canvasScaler);
  v(canvasHolderMovableTransform);
  v(canvasHolderMainTransform);
}

void InputKeyboardScreenManager::Start() { eng::ui::SoftKeyboard::SetInputLineHidden(true); }

void InputKeyboardScreenManager::ShiftForField(eng::ui::InputField& field, bool onlyIfIdle) {
  if (onlyIfIdle && shifting_) return;
  StopRoutine(shift_);
  // A stopped routine does not reach its last line, so the flag is cleared here.
  shifting_ = false;
  shift_ = StartRoutine(ShiftRoutine(eng::Ref<eng::ui::InputField>(&field)), "keyboard shift");
}

void InputKeyboardScreenManager::ResetShift() {
  StopRoutine(shift_);
  shifting_ = false;
  if (eng::Node* movable = canvasHolderMovableTransform.get()) movable->transform().SetLocalPosition({});
}

float InputKeyboardScreenManager::KeyboardUnits() const {
  eng::ui::CanvasScaler* scaler = m_canvasScaler.get();
  float screenHeight = static_cast<float>(eng::Device().screenHeight);
  if (!scaler || screenHeight <= 0) return eng::ui::SoftKeyboard::height();
  // A keyboard of 800 pixels on a screen 2000 high, with a reference height of 1000, is 400 units.
  return scaler->referenceResolution.y / screenHeight * eng::ui::SoftKeyboard::height();
}

void InputKeyboardScreenManager::MoveAbove(const eng::Node& field, float k) {
  eng::Node* main = canvasHolderMainTransform.get();
  eng::Node* movable = canvasHolderMovableTransform.get();
  if (!main || !movable) return;
  // Both heights in interface units of the full-screen holder.
  float unit = main->transform().lossyScale().y;
  if (!(unit > 0)) return;
  float c = main->transform().position().y / unit;
  float y = field.transform().position().y / unit;
  // With c 500, k 400 and y 300 the goal is 700 and d is -400, so the holder rises by 400 units; a
  // field already at 700 or higher stays.
  float d = y - (c + k / 2);  // above the middle of the area left free above the keyboard
  if (d >= 0) return;
  eng::Vec3 p = movable->transform().position();
  p.y += -std::min(k, d) * movable->transform().lossyScale().y;
  movable->transform().SetPosition(p);
}

eng::Task<> InputKeyboardScreenManager::ShiftRoutine(eng::Ref<eng::ui::InputField> field) {
  shifting_ = true;
  eng::Until visible{[] { return eng::ui::SoftKeyboard::visible(); }};
  co_await visible;
  float lastHeight = -1;
  for (int attempts = 0;; ++attempts) {
    float k = KeyboardUnits();
    if (k != lastHeight) {
      lastHeight = k;
      if (eng::ui::InputField* f = field.get()) MoveAbove(f->node(), k);
    }
    if (attempts >= kLastReading) break;
    eng::Seconds wait{kReadEverySeconds};
    co_await wait;
  }
  shifting_ = false;
}

}  // namespace sheep
