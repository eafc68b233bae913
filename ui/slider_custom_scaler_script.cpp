/*
 * Converts between the 0..1 travel of a slider and a value on a logarithmic scale. Setting a value
 * goes through RawFor to the slider, whose change event comes back to OnSliderMoved; that reads
 * the position through ScaledFor and tells the listeners unless suppress_ is set. The setter, the
 * getter and the move handler first call EnsureStarted, so callers need not wait for Start.
 */
#include "ui/slider_custom_scaler_script.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace sheep {

namespace {

std::string Number(float v) { return std::to_string(v); }

}  // namespace

void SliderCustomScalerScript::EnsureStarted() {
  if (started_) return;
  // Set before the work, because ReturnToDefault below reaches SetScaledValue, which calls
  // EnsureStarted again.
  started_ = true;
  suppress_ = false;
  if (!slider) slider = node().Get<eng::ui::Slider>();
  eng::ui::Slider* s = slider.get();
  if (!s) {
    eng::Log::Warn("scaled slider " + node().Path() + " has no slider");
    return;
  }
  s->minValue = 0;
  s->maxValue = 1;
  eng::Ref<SliderCustomScalerScript> self(this);
  s->onValueChanged.Add([self](float raw) {
    if (SliderCustomScalerScript* scaler = self.get()) scaler->OnSliderMoved(raw);
  });
  ReturnToDefault(false);
}

float SliderCustomScalerScript::RawFor(float value) const {
  const double lo = std::log10(minValue), hi = std::log10(maxValue);
  if (lo == hi) return 0;
  // With the range 0.5 .. 2 the value 1 gives (0 + 0.301) / 0.602 = 0.5, the middle of the travel.
  const double r = (std::log10(value) - lo) / (hi - lo);
  // A range not above 0 gives no usable logarithm: the left end then.
  return std::isfinite(r) ? static_cast<float>(std::clamp(r, 0.0, 1.0)) : 0.f;
}

float SliderCustomScalerScript::ScaledFor(float raw) const {
  const float r = std::isfinite(raw) ? std::clamp(raw, 0.f, 1.f) : 0.f;
  // The ends exactly, so the right end reads as maxValue and not a hair off.
  if (r <= 0) return minValue;
  if (r >= 1) return maxValue;
  const double lo = std::log10(minValue), hi = std::log10(maxValue);
  // For 0.5 .. 2, raw 0.75 gives 10^0.1505, about 1.41.
  return static_cast<float>(std::pow(10.0, lo + r * (hi - lo)));
}

void SliderCustomScalerScript::SetScaledValue(float value, bool registerAsEvent) {
  EnsureStarted();
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // Written as a negated test so that NaN, which fails both comparisons, also lands here; it then
  // becomes minValue.
  if (!(value >= lo && value <= hi)) {
    eng::Log::Warn("scaled slider value " + Number(value) + " outside " + Number(minValue) + " .. " +
                   Number(maxValue) + "; limited to the range");
    value = std::isnan(value) ? minValue : std::clamp(value, lo, hi);
  }
  eng::ui::Slider* s = slider.get();
  if (!s) return;
  // Mutes OnSliderMoved only while SetValue runs, which relies on the slider raising its change
  // inside that call.
  if (!registerAsEvent) suppress_ = true;
  s->SetValue(RawFor(value));
  suppress_ = false;
}

float SliderCustomScalerScript::GetScaledValue() {
  EnsureStarted();
  eng::ui::Slider* s = slider.get();
  return ScaledFor(s ? s->value() : 0.f);
}

void SliderCustomScalerScript::ReturnToDefault(bool registerAsEvent) { SetScaledValue(kDefaultValue, registerAsEvent); }

void SliderCustomScalerScript::OnSliderMoved(float raw) {
  EnsureStarted();
  if (suppress_) return;
  const float scaled = GetScaledValue();
  onValueChanged.Invoke(scaled);
  if (logging) eng::Log::Info("scaled slider " + node().Path() + " moved: raw " + Number(raw) + ", scaled " + Number(scaled));
}

void SliderCustomScalerScript::LogValues() {
  eng::ui::Slider* s = slider.get();
  eng::Log::Info("scaled slider " + node().Path() + ": raw " + Number(s ? s->value() : 0.f) + ", scaled " +
                 Number(GetScaledValue()));
}

}  // namespace sheep
