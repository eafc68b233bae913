#pragma once
// Runs scene-wired actions when the object is created, before anything starts.
#include "engine/core/signal.h"
#include "engine/scene/component.h"

namespace sheep {

class OnStartDoList : public eng::Component {
 public:
  eng::Signal<> onStartDo;

  void Awake() override { onStartDo.Invoke(); }
  void VisitRefs(eng::RefVisitor& v) override { v(onStartDo); }
};

}  // namespace sheep
