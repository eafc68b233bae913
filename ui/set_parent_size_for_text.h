#pragma once
// Gives a parent the rendered height of the text on this object (plus a gap),
// now or one frame later once the text has its final content.
#include "engine/async/task.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

class SetParentSizeForText : public eng::Component {
 public:
  eng::Ref<eng::Node> parentToSetSizeAfterChange;  // gets the text's height
  float bottomGapForParent = 0;
  eng::Signal<> onSizeChange;  // after each resize

  // A resize of the parent: now when `immediate` (and active), else one frame later.
  void SetDirty(bool immediate);
  void ApplyParentHeight();
  bool dirty() const { return dirty_; }

  void OnEnable() override;
  void Start() override;
  void OnRectSizeChanged() override;

  void VisitRefs(eng::RefVisitor& v) override {
    v(parentToSetSizeAfterChange);
    v(onSizeChange);
  }

 private:
  void StartDeferredPass();
  eng::Task<> DeferredPass();
  bool dirty_ = false;
};

}  // namespace sheep
