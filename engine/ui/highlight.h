#pragma once
// A highlight over one thing on the screen and the blockers around it. The
// highlight sits on an overlay canvas and follows its target wherever that
// shows (a panel, or an object on a world canvas seen through its camera), so
// panels and the farm map need no mapping of their own. An input blocker
// swallows the presses and drags that land on it; a framing blocker leaves
// a hole (another node's screen rect) through which a tap reaches what lies
// below; a blocker may block only while an animator's flag is set, so one
// that is part of a view stops blocking as soon as the view is told to hide.
#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/event_system.h"

namespace eng {
class Animator;
}

namespace eng::ui {

class CircleHighlight : public Component {
 public:
  Ref<Node> target;
  float localOffsetY = 0;  // the page's raise, in the highlight's own units

  // Follows `t` from now on (none: stays where it is) and moves there at once.
  void Follow(Node* t, float offsetY = 0);
  void LateUpdate() override { Place(); }
  void Place();
  void VisitRefs(RefVisitor& v) override { v(target); }
};

class InputBlocker : public Component, public PointerHandler, public RaycastFilter {
 public:
  Ref<Node> hole;          // while active: presses inside its screen rect pass through
  Ref<Animator> shownWhile;  // with a flag: blocks only while the flag is set
  std::string flag;

  unsigned handledEvents() const override { return kPointerPress | kPointerDrag; }
  bool IsRaycastLocationValid(Vec2 screen) const override;
  void VisitRefs(RefVisitor& v) override {
    v(hole);
    v(shownWhile);
  }
};

}  // namespace eng::ui
