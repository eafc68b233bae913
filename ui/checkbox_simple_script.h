#pragma once
// A checkbox on a button: a click flips the value and the check mark follows.
// The value lives here unless a feature hands in a provider (and a setter),
// so the box can show a setting kept elsewhere.
#include <functional>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "ui/localization_manager.h"

namespace sheep {

using BoolValueProvider = std::function<bool()>;
using BoolValueSetter = std::function<void(bool)>;

class CheckboxSimpleScript : public eng::Component {
 public:
  eng::Ref<eng::Node> checkTransform;  // shown exactly while checked
  eng::Signal<bool> onButtonChange;    // the new value, after each click
  BoolValueProvider boolValueProvider;
  BoolValueSetter boolValueSetter;

  // The provider's value when one is set, else the stored one.
  bool IsChecked() const;
  // With a provider, only through the setter (none: a warning, nothing changes).
  void SetIsChecked(bool value);

  void ToggleChecked();
  void RefreshCheckMark();

  void Start() override;
  void OnEnable() override;
  void VisitRefs(eng::RefVisitor& v) override {
    v(checkTransform);
    v(onButtonChange);
  }

  bool started() const { return started_; }

 private:
  bool value_ = false;
  InstanceFlag started_;
};

}  // namespace sheep
