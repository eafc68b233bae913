#pragma once
// Gives a vertical list's height (its visible children, spacing and padding)
// to chosen rects: a capped parent, an uncapped parent and/or the list itself.
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/layout.h"

namespace sheep {

class VerticalLayoutChangeParentHeight : public eng::Component {
 public:
  bool staticChildCount = false;  // collect the children once, at start
  eng::Ref<eng::Node> parentRectTransform;                  // capped
  eng::Ref<eng::Node> alwaysAdjustThisParentRectTransform;  // never capped
  eng::Ref<eng::Node> getScreenHeightFromRectTransform;     // its height is the cap
  bool afterScreenHeightStopParentResize = false;           // turns the cap on
  bool changeSelfSize = false;
  bool stickToTop = false;
  bool ignoreZeroHeight = false;
  bool setHeightToZeroIfNoChild = false;

  // Recomputes the list height now; wired to events such as onRefresh.
  void ChangeHeights();
  void CollectActiveChildren();

  void Start() override;

  void VisitRefs(eng::RefVisitor& v) override {
    v(parentRectTransform);
    v(alwaysAdjustThisParentRectTransform);
    v(getScreenHeightFromRectTransform);
    v(list_);
    v(children_);
  }

 private:
  static void SetHeightDelta(eng::Node& target, float height);

  eng::Ref<eng::ui::LinearLayout> list_;
  bool hasOwnRect_ = false;
  std::vector<eng::Ref<eng::Node>> children_;
};

}  // namespace sheep
