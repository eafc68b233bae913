/*
 * Turns the input events of finger 0 into press, click and drag calls on scene nodes; other
 * fingers are ignored. A press hit-tests the draw list from the front, then climbs from the hit
 * node to the nearest ancestors that take the press and the drag. Those two targets stay in the
 * shared PointerState until release, so later moves go to them whatever lies under the pointer.
 */
#include "engine/ui/event_system.h"

#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/graphic.h"

namespace eng::ui {
namespace {

struct PointerState {
  bool pressed = false;
  bool dragging = false;
  Vec2 pressPosition, lastPosition;
  // These can differ: with a button inside a scroll view, press is the button and drag the scroll
  // view.
  Ref<Node> press, drag;
};

PointerState& S() { return RunState<PointerState>(); }

bool FiltersAccept(const Node& node, Vec2 screen) {
  for (Component* c : node.Components())
    if (auto* f = dynamic_cast<const RaycastFilter*>(c); f && c->isActiveAndEnabled() && !f->IsRaycastLocationValid(screen))
      return false;
  return true;
}

using Call = void (PointerHandler::*)(const PointerEvent&);

// Every enabled handler of the event on the node gets it.
void Send(Node* node, unsigned event, Call call, const PointerEvent& e) {
  if (!node) return;
  // A handler may destroy the node, so this is tested again before each component is used.
  Ref<Node> alive(node);
  for (Component* c : node->Components()) {
    if (!alive) return;
    auto* h = dynamic_cast<PointerHandler*>(c);
    if (!h || !c->isActiveAndEnabled() || !(h->handledEvents() & event)) continue;
    try {
      (h->*call)(e);
    } catch (const std::exception& ex) {
      // One failing handler doesn't keep the event from the node's other components.
      Log::Error(c->TypeName() + " pointer handler failed: " + ex.what());
    }
  }
}

void Move(Vec2 pos) {
  PointerState& s = S();
  // The delta needs the old lastPosition, so the event is built before that is overwritten.
  PointerEvent e{pos, s.pressPosition, pos - s.lastPosition};
  s.lastPosition = pos;
  if (!s.pressed) return;
  Node* drag = s.drag.get();
  // Measured from the press, not the last move, so slow movement adds up. The move that crosses
  // the threshold sends both OnBeginDrag and OnDrag.
  if (drag && !s.dragging &&
      (pos - s.pressPosition).SqrMagnitude() >= EventSystem::kDragThreshold * EventSystem::kDragThreshold) {
    s.dragging = true;
    Send(drag, kBeginDrag, &PointerHandler::OnBeginDrag, e);
    Node* press = s.press.get();
    if (press && press != drag) {
      Send(press, kPointerUp, &PointerHandler::OnPointerUp, e);
      s.press.Reset();  // a different object took the drag: no click
    }
  }
  if (s.dragging) Send(s.drag.get(), kDrag, &PointerHandler::OnDrag, e);
}

void Down(Vec2 pos) {
  PointerState& s = S();
  s = PointerState{};
  s.pressed = true;
  s.pressPosition = s.lastPosition = pos;
  Node* hit = EventSystem::Raycast(pos);
  // Pressing anywhere but on the focused field ends its editing.
  if (InputField* focused = InputField::focused()) {
    InputField* pressedField = hit ? hit->GetInParent<InputField>() : nullptr;
    if (pressedField != focused) focused->DeactivateInputField();
  }
  Node* press = EventSystem::FindHandler(hit, kPointerDown);
  // A pointer-down handler anywhere up the tree wins over a nearer one that takes only clicks.
  if (!press) press = EventSystem::FindHandler(hit, kPointerClick);
  s.press = press;
  s.drag = EventSystem::FindHandler(hit, kBeginDrag | kDrag);
  PointerEvent e{pos, pos, {}};
  Send(press, kPointerDown, &PointerHandler::OnPointerDown, e);
}

void Up(Vec2 pos) {
  if (!S().pressed) return;
  // A release away from the last position counts as a move first, so it can still start a drag and
  // cancel the click.
  if (!(pos == S().lastPosition)) Move(pos);
  PointerState& s = S();
  PointerEvent e{pos, s.pressPosition, {}};
  Node* press = s.press.get();
  Send(press, kPointerUp, &PointerHandler::OnPointerUp, e);
  // The release may land on another child of the pressed node, as the climb must only end at the
  // same node. A node that is its own drag target can still be clicked after a drag.
  if (press && EventSystem::FindHandler(EventSystem::Raycast(pos), kPointerClick) == press)
    Send(press, kPointerClick, &PointerHandler::OnPointerClick, e);
  if (s.dragging) Send(s.drag.get(), kEndDrag, &PointerHandler::OnEndDrag, e);
  // Cleared last, so the up, click and end-drag handlers still see the press and drag state.
  s = PointerState{};
  s.lastPosition = pos;
}

}  // namespace

std::vector<Node*> EventSystem::RaycastAll(Vec2 screen) {
  std::vector<Node*> out;
  // A copy, since the returned reference holds only until the next CollectDrawList, which a filter
  // might call.
  auto items = CollectDrawList();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    // Sprites have no graphic and are passed over; a hidden mask graphic can still be hit, as
    // visible isn't tested.
    if (!it->graphic || !it->graphic->raycastTarget || !it->blocksRaycasts) continue;
    if (it->clip && !it->clip->Contains(screen)) continue;
    if (!CornersContain(it->corners, screen)) continue;
    if (!FiltersAccept(*it->node, screen)) continue;
    out.push_back(it->node);
  }
  return out;
}

Node* EventSystem::Raycast(Vec2 screen) {
  auto all = RaycastAll(screen);
  return all.empty() ? nullptr : all.front();
}

// With several bits in event, one match is enough.
Node* EventSystem::FindHandler(Node* hit, unsigned event) {
  for (Node* n = hit; n; n = n->parent())
    for (Component* c : n->Components())
      if (auto* h = dynamic_cast<PointerHandler*>(c); h && c->isActiveAndEnabled() && (h->handledEvents() & event))
        return n;
  return nullptr;
}

bool EventSystem::pressed() { return S().pressed; }
bool EventSystem::dragging() { return S().dragging; }
Node* EventSystem::pressTarget() { return S().press.get(); }
Node* EventSystem::dragTarget() { return S().drag.get(); }

void EventSystem::Handle(const InputEvent& e) {
  if (e.finger != 0) return;
  switch (e.kind) {
    case InputEvent::Kind::PointerDown:
      Down(e.position);
      break;
    case InputEvent::Kind::PointerMove:
      Move(e.position);
      break;
    case InputEvent::Kind::PointerUp:
      Up(e.position);
      break;
    default:
      break;
  }
}

}  // namespace eng::ui
