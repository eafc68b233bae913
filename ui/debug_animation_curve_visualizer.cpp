/*
 * Samples the curve built from the configured keys at evenly spaced times from 0 to 1 and places a
 * copy of the prototype dot for each sample. Every draw clears the previous dots first.
 */
#include "ui/debug_animation_curve_visualizer.h"

#include <algorithm>

#include "engine/anim/animation_curve.h"
#include "engine/core/signal.h"
#include "engine/scene/world.h"

namespace sheep {

void DebugAnimationCurveVisualizer::VisitRefs(eng::RefVisitor& v) {
  v(visualizerPanel);
  v(dotsHolder);
  v(dotPrototype);
}

// The prototype sits among the dots and has to survive for the next copies.
void DebugAnimationCurveVisualizer::ClearDots(eng::Node& holder) {
  for (eng::Node* child : holder.Children())
    if (child != dotPrototype.get()) eng::Destroy(*child);
}

void DebugAnimationCurveVisualizer::DrawCurve() {
  if (visualizerPanel) visualizerPanel->SetActive(true);
  eng::Node* holder = dotsHolder.get();
  if (!holder) return;
  ClearDots(*holder);
  eng::Node* prototype = dotPrototype.get();
  if (keys.empty() || !prototype || !holder->rect()) return;

  std::vector<eng::Keyframe> frames;
  // Starting from 0 and 1 keeps the height at least 1, so the division below has no zero divisor.
  // Keys from -1 to 3 put a value of 1 at half height.
  float top = 1, bottom = 0;
  for (const SerializedKeyframe& k : keys) {
    frames.push_back({k.time, k.value, k.inTangent, k.outTangent});
    top = std::max(top, k.value);
    bottom = std::min(bottom, k.value);
  }
  const eng::AnimationCurve curve(std::move(frames));
  const eng::Vec2 size = holder->rect()->rect().size();
  for (int i = 0; i < kDotCount; ++i) {
    // Dividing by one less than the count puts the last dot exactly at time 1.
    float t = static_cast<float>(i) / (kDotCount - 1);
    float c = eng::Clamp01F((curve.Evaluate(t) - bottom) / (top - bottom));
    eng::Node& dot = eng::Instantiate(*prototype, holder);
    dot.transform().SetLocalPosition({-size.x / 2 + t * size.x, -size.y / 2 + c * size.y, 0});
    dot.SetActive(true);
  }
}

}  // namespace sheep
