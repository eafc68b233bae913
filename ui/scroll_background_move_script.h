#pragma once
// Moves a background up and down with a scroll view's content, at a fraction
// (or a multiple) of its speed.
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

class ScrollBackgroundMoveScript : public eng::Component {
 public:
  eng::Ref<eng::Node> scrollContent;
  float moveMultiplier = 1;

  // Wired to the scroll view's value-changed event; the value is not needed.
  void MoveWithScroll(eng::Vec2 value);

  void Start() override { startLocalPosition_ = node().transform().localPosition(); }
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::Vec3 startLocalPosition_{};
};

}  // namespace sheep
