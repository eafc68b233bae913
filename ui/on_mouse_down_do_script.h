#pragma once
// Runs scene-wired actions when a pointer goes down on the object: the press,
// not the release, so the action comes without waiting for a lift.
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/ui/event_system.h"

namespace sheep {

class OnMouseDownDoScript : public eng::Component, public eng::ui::PointerHandler {
 public:
  eng::Signal<> actions;

  unsigned handledEvents() const override { return eng::ui::kPointerDown; }
  void OnPointerDown(const eng::ui::PointerEvent&) override { actions.Invoke(); }
  void VisitRefs(eng::RefVisitor& v) override { v(actions); }
};

}  // namespace sheep
