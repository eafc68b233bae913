#pragma once
// Pull-to-load for a scroll list: pulling the list past its end by
// triggerAfterTravel fills the indicator and arms the trigger; letting go
// while still more than half that far past the end runs onTrigger once; the
// list springing back to within kResetDistance of its end rearms it.
//
// Wire ScrollTrigger to the scroll view's onValueChanged. The travel is read
// from the content's local y, so content and view are expected to be pinned
// at their top edge (pivot y 1), as a scroll list's are.
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "ui/localization_manager.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

class LoadingVisualTriggerScript : public eng::Component {
 public:
  static constexpr float kResetDistance = 10;

  eng::Ref<eng::Node> scrollContent;
  eng::Ref<eng::Node> scrollView;      // optional
  eng::Ref<eng::Node> loadingHolder;   // optional: shown when the trigger fires
  eng::Ref<eng::ui::Image> fillingImage;
  eng::Ref<eng::ui::OpacityGroup> fillingImageCanvasGroup;
  float triggerAfterTravel = 150;  // interface units, above 0
  bool fromBottom = false;
  eng::Ref<VerticalLayoutRefresh> verticalLayoutRefresh;  // optional
  eng::Signal<> onTrigger;
  bool logging = false;

  void Start() override;
  void ScrollTrigger(eng::Vec2 scrollPos);
  void VisitRefs(eng::RefVisitor& v) override;

  bool armed() const { return armed_; }
  bool triggered() const { return triggered_; }

 private:
  // How far the list is pulled past its watched end: below 0 when beyond it.
  float Travel() const;
  void ShowIndicator(float share);
  static bool ScreenPressed();

  InstanceFlag armed_, triggered_, found_;
};

}  // namespace sheep
