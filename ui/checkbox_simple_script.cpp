/*
 * Keeps a check mark in step with a boolean that is either stored here or read through a provider.
 * A click runs ToggleChecked, which writes through SetIsChecked, refreshes the mark and then
 * signals listeners.
 */
#include "ui/checkbox_simple_script.h"

#include "engine/core/log.h"
#include "engine/ui/controls.h"

namespace sheep {

bool CheckboxSimpleScript::IsChecked() const { return boolValueProvider ? boolValueProvider() : value_; }

void CheckboxSimpleScript::SetIsChecked(bool value) {
  if (!boolValueProvider) {
    value_ = value;
  } else if (boolValueSetter) {
    boolValueSetter(value);
  } else {
    eng::Log::Warn("checkbox " + node().Path() + " reads its value from elsewhere but has no setter; not changed");
  }
  RefreshCheckMark();
}

void CheckboxSimpleScript::ToggleChecked() {
  SetIsChecked(!IsChecked());
  // The value is read again, so listeners hear what a provider now reports, not what was asked
  // for.
  onButtonChange.Invoke(IsChecked());
}

void CheckboxSimpleScript::RefreshCheckMark() {
  if (eng::Node* mark = checkTransform.get()) mark->SetActive(IsChecked());
}

void CheckboxSimpleScript::Start() {
  if (auto* button = node().Get<eng::ui::Button>()) {
    // The box owns the button's click; scene wiring on the button stays.
    button->onClick.RemoveAll();
    // A reference instead of a bare pointer lets a click that outlives the box do nothing.
    eng::Ref<CheckboxSimpleScript> self(this);
    button->onClick.Add([self] {
      if (CheckboxSimpleScript* box = self.get()) box->ToggleChecked();
    });
  }
  started_ = true;
  RefreshCheckMark();
}

void CheckboxSimpleScript::OnEnable() {
  if (started_) RefreshCheckMark();
}

}  // namespace sheep
