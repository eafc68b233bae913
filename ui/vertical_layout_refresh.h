#pragma once
// Relayout of a container on request: any number of SetDirty calls in a frame
// become one immediate rebuild, late in the frame, followed by onRefresh.
#include "engine/core/signal.h"
#include "engine/scene/component.h"

namespace sheep {

class VerticalLayoutRefresh : public eng::Component {
 public:
  // Late among late steps, so content changed by any other component's late
  // step of the frame is laid out in the same frame.
  static constexpr int kExecutionOrder = 1000;

  eng::Signal<> onRefresh;  // after each relayout

  // Cheap; only marks a relayout as pending.
  void SetDirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }

  void LateUpdate() override;
  void OnRectSizeChanged() override { dirty_ = true; }

  void VisitRefs(eng::RefVisitor& v) override { v(onRefresh); }

 private:
  bool dirty_ = false;
};

}  // namespace sheep
