#pragma once
// Sits on a fitted child and reports each change of its own size, so the
// container can refit when the child's content is rebuilt.
#include "engine/core/signal.h"
#include "engine/scene/component.h"

namespace sheep {

class FitHeightIfSmaller_ChildSizeChangeDetector : public eng::Component {
 public:
  eng::Signal<> callback;

  void OnRectSizeChanged() override { callback.Invoke(); }
  void VisitRefs(eng::RefVisitor& v) override { v(callback); }
};

}  // namespace sheep
