#pragma once
// Development tool: draws an animation curve as a row of dots in a panel.
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

struct SerializedKeyframe {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

class DebugAnimationCurveVisualizer : public eng::Component {
 public:
  static constexpr int kDotCount = 40;

  eng::Ref<eng::Node> visualizerPanel;
  eng::Ref<eng::Node> dotsHolder;    // a rectangle
  eng::Ref<eng::Node> dotPrototype;  // a child of dotsHolder
  std::vector<SerializedKeyframe> keys;

  // Wired to a development button.
  void DrawCurve();
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  void ClearDots(eng::Node& holder);
};

}  // namespace sheep
