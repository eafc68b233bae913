#pragma once
// Scales a child down so it fits this object's height (and optionally its
// width), and back up towards the child's starting scale when room returns.
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

enum class AdjustPositionTo { None = 0, ScreenCenter = 1, ChildAnchoredPosition = 2 };

class FitHeightIfSmaller : public eng::Component {
 public:
  eng::Ref<eng::Node> childRect;
  eng::Vec2 extraChildGap{};
  AdjustPositionTo adjustPositionTo = AdjustPositionTo::None;
  bool adjustWidthTooByScale = false;
  bool adjustWidthTooByPixels = false;
  bool stickToParentEdgesIfBigger = false;
  float stickToParentAfterWidth = 0;
  bool logging = false;

  // Also called by features that rebuild the child's content; takes fresh
  // references for growing back.
  void Start() override;
  void OnRectSizeChanged() override { Refit(); }
  void VisitRefs(eng::RefVisitor& v) override { v(childRect); }

  void Refit() {
    FitChildScale();
    FitChildWidthPixels();
  }
  void FitChildScale();
  void FitChildWidthPixels();

 private:
  eng::RectTransform* Child() const;
  bool Ready() const;

  eng::RectTransform* ownRect_ = nullptr;
  eng::Vec3 initialScale_{1, 1, 1};
  float initialScaledHeight_ = 0;
  float initialScaledWidth_ = 0;
};

}  // namespace sheep
