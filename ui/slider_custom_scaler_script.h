#pragma once
// Puts a slider on a logarithmic scale: the slider itself runs 0..1 and the
// value shown to listeners runs from minValue to maxValue, so a size slider
// spends as much travel on halving as on doubling.
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/ui/controls.h"
#include "ui/localization_manager.h"

namespace sheep {

class SliderCustomScalerScript : public eng::Component {
 public:
  static constexpr float kDefaultValue = 1;

  eng::Ref<eng::ui::Slider> slider;  // found on the same object when empty
  float minValue = 0.5f, maxValue = 2;  // both above 0
  eng::Signal<float> onValueChanged;    // the scaled value, on user moves only
  bool logging = false;

  // Out of range: a warning, then the nearer end. Without registerAsEvent no
  // listener hears of it.
  void SetScaledValue(float value, bool registerAsEvent);
  float GetScaledValue();
  void ReturnToDefault(bool registerAsEvent);
  void ReturnToDefault() { ReturnToDefault(false); }
  void OnSliderMoved(float raw);
  void LogValues();

  void Start() override { EnsureStarted(); }
  void VisitRefs(eng::RefVisitor& v) override {
    v(slider);
    v(onValueChanged);
  }

 private:
  void EnsureStarted();
  float RawFor(float value) const;
  float ScaledFor(float raw) const;

  InstanceFlag started_;
  InstanceFlag suppress_;
};

}  // namespace sheep
