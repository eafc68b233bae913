/*
 * Compares a child's size with this object's rect and multiplies the child's scale, and optionally
 * its width delta, by the ratio of room to need. Start records the child's starting scale and size
 * and hooks a size detector onto it, so a resize on either side can trigger Refit. The scale pass
 * runs first because the pixel pass reads the scale it leaves.
 */
#include "ui/fit_height_if_smaller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "ui/fit_height_if_smaller_child_size_change_detector.h"

namespace sheep {

eng::RectTransform* FitHeightIfSmaller::Child() const {
  eng::Node* n = childRect.get();
  return n ? n->rect() : nullptr;
}

bool FitHeightIfSmaller::Ready() const {
  // Start fills ownRect_ and the starting sizes, so a resize notice that comes earlier, or a child
  // measured at zero, changes nothing.
  return ownRect_ && Child() && initialScaledHeight_ != 0 && initialScaledWidth_ != 0;
}

void FitHeightIfSmaller::Start() {
  eng::Node* child = childRect.get();
  if (child && !child->Get<FitHeightIfSmaller_ChildSizeChangeDetector>()) {
    auto& detector = child->Add<FitHeightIfSmaller_ChildSizeChangeDetector>();
    eng::Ref<FitHeightIfSmaller> self(this);
    detector.callback.Add([self] {
      if (auto* s = self.get()) s->Refit();
    });
  }
  ownRect_ = node().rect();
  if (eng::RectTransform* c = Child()) {
    initialScale_ = c->localScale();
    initialScaledHeight_ = c->size().y * initialScale_.y;
    initialScaledWidth_ = c->size().x * initialScale_.x;
  }
  Refit();
}

void FitHeightIfSmaller::FitChildScale() {
  if (!Ready()) return;
  eng::RectTransform* c = Child();
  const eng::Vec2 own = ownRect_->size();
  const eng::Vec2 gap = extraChildGap;
  if (stickToParentEdgesIfBigger) {
    float w = own.x > stickToParentAfterWidth + 2 * gap.x ? own.x - 2 * gap.x : stickToParentAfterWidth;
    c->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, w);
  }
  const eng::Vec2 size = c->size();
  const eng::Vec3 scale = c->localScale();
  // The gap counts before scaling in what the child needs now, and after
  // scaling in the limits taken at start.
  const float needH = (size.y + gap.y) * scale.y;
  const float needW = adjustWidthTooByScale ? (size.x + gap.x) * scale.x : 0;
  if (own.y == needH && (!adjustWidthTooByScale || own.x == needW)) return;
  const float limitH = size.y * initialScale_.y + gap.y;
  const float limitW = size.x * initialScale_.x + gap.x;
  const bool tooBig = own.y < limitH || (adjustWidthTooByScale && own.x < limitW);
  // Shrinks to the room when it is too tight, otherwise grows to the starting size. For height
  // 200, start scale 1 and no gap, room 100 gives 100 / 200 = 0.5; when the room becomes 300, need
  // is 100 and k is 200 / 100 = 2.
  float k = (tooBig ? own.y : limitH) / needH;
  if (adjustWidthTooByScale) k = std::min(k, (tooBig ? own.x : limitW) / needW);
  // A scale of zero could not be multiplied back up later, so such ratios are dropped.
  if (k == 1 || k <= 0 || !std::isfinite(k)) return;
  c->SetLocalScale({scale.x * k, scale.y * k, scale.z});
  if (adjustPositionTo == AdjustPositionTo::ChildAnchoredPosition) {
    c->SetAnchoredPosition(c->anchoredPosition() * k);
  } else if (adjustPositionTo == AdjustPositionTo::ScreenCenter) {
    eng::Vec3 p = c->localPosition();
    c->SetLocalPosition({p.x * k, p.y * k, p.z});
  }
}

void FitHeightIfSmaller::FitChildWidthPixels() {
  if (!adjustWidthTooByPixels || !Ready()) return;
  eng::RectTransform* c = Child();
  const float ownW = ownRect_->size().x;
  const float needW = (c->size().x + extraChildGap.x) * c->localScale().x;
  if (ownW == needW) return;
  // The target stops at the starting width plus gap: with 300 and no gap, room 400 gives 300 and
  // room 200 gives 200.
  const float t = std::min(initialScaledWidth_ + extraChildGap.x, ownW);
  const float r = t / needW;
  if (logging)
    eng::Log::Info("fit width of " + c->node().Path() + ": room " + std::to_string(ownW) + ", need " +
                   std::to_string(needW) + ", ratio " + std::to_string(r));
  if (r == 1 || r <= 0 || !std::isfinite(r)) return;
  eng::Vec2 d = c->sizeDelta();
  c->SetSizeDelta({d.x * r, d.y});
}

}  // namespace sheep
