#pragma once
// Pointer events for the primary pointer, delivered to the top-most raycast
// target and bubbled up the tree to the first node with a handler for the
// event. A press picks its target (a down handler, else a click handler) and
// a drag target; the drag begins once the pointer is kDragThreshold pixels
// from the press. When the drag target differs from the press target, the
// press target gets its up event then and no click; when they are the same,
// the click still fires on release over it. The pointer state belongs to the
// running engine.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class Node;
struct InputEvent;
}  // namespace eng

namespace eng::ui {

struct PointerEvent {
  Vec2 position;       // screen pixels
  Vec2 pressPosition;  // where the press began
  Vec2 delta;          // since the previous pointer event
};

enum PointerEventBits : unsigned {
  kPointerDown = 1,
  kPointerUp = 2,
  kPointerClick = 4,
  kBeginDrag = 8,
  kDrag = 16,
  kEndDrag = 32,
  kPointerPress = kPointerDown | kPointerUp | kPointerClick,
  kPointerDrag = kBeginDrag | kDrag | kEndDrag,
};

// Mixed into a component. handledEvents() says which events it takes, so an
// event it does not take bubbles past it (a button inside a scroll view lets
// the drag through to the view).
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual unsigned handledEvents() const = 0;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
};

// Mixed into a component beside a raycast target: a point it refuses is not a
// hit of that target, so the pointer reaches what lies below (a blocker with
// a hole, a blocker that is switched off with its view).
class RaycastFilter {
 public:
  virtual ~RaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vec2 screen) const = 0;
};

class EventSystem {
 public:
  static constexpr float kDragThreshold = 10;  // pixels

  // Raycast targets under a screen point, top-most first; an enabled filter
  // on a target's object may refuse the point.
  static std::vector<Node*> RaycastAll(Vec2 screen);
  static Node* Raycast(Vec2 screen);
  // The first node from `hit` up that has an enabled handler for the event.
  static Node* FindHandler(Node* hit, unsigned event);

  static bool pressed();
  static bool dragging();
  static Node* pressTarget();
  static Node* dragTarget();

  // Feeds one applied input event (the input phase calls it).
  static void Handle(const InputEvent& event);
};

}  // namespace eng::ui
