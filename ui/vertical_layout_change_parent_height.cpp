/*
 * Sums the heights of the node's active children and writes the total to up to three rects,
 * keeping their widths. Start finds the first vertical layout and measures once; ChangeHeights
 * repeats that on demand and does nothing if no layout was found.
 */
#include "ui/vertical_layout_change_parent_height.h"

namespace sheep {

void VerticalLayoutChangeParentHeight::Start() {
  list_ = nullptr;
  for (auto* layout : node().GetAll<eng::ui::LinearLayout>())
    if (layout->vertical) {
      list_ = layout;
      break;
    }
  hasOwnRect_ = (changeSelfSize || stickToTop) && node().rect();
  CollectActiveChildren();
  ChangeHeights();
}

void VerticalLayoutChangeParentHeight::CollectActiveChildren() {
  children_.clear();
  for (eng::Node* child : node().Children())
    if (child->activeSelf() && child->rect()) children_.emplace_back(child);
}

void VerticalLayoutChangeParentHeight::SetHeightDelta(eng::Node& target, float height) {
  if (eng::RectTransform* r = target.rect()) r->SetSizeDelta({r->sizeDelta().x, height});
}

void VerticalLayoutChangeParentHeight::ChangeHeights() {
  eng::ui::LinearLayout* list = list_.get();
  if (!list) return;
  // With staticChildCount the set from Start stays, so a child hidden later still counts, though
  // heights are read afresh.
  if (!staticChildCount) CollectActiveChildren();

  const int n = static_cast<int>(children_.size());
  // Padding 10 + 10, spacing 5 and three children of 40 give 20 + 10 + 120 = 150.
  float height = list->padding.top + list->padding.bottom + list->spacing * (n - 1);
  for (auto& ref : children_)
    if (eng::Node* child = ref.get(); child && child->rect()) height += child->rect()->rect().height;

  // Tested before the empty-list rule below, so a height forced to 0 there is still written.
  if (ignoreZeroHeight && height <= 0) return;
  if (setHeightToZeroIfNoChild && n == 0) height = 0;

  if (eng::Node* parent = parentRectTransform.get()) {
    float h = height;
    eng::Node* cap = getScreenHeightFromRectTransform.get();
    if (afterScreenHeightStopParentResize && cap && cap->rect() && h > cap->rect()->rect().height)
      h = cap->rect()->rect().height;
    SetHeightDelta(*parent, h);
  }
  if (eng::Node* parent = alwaysAdjustThisParentRectTransform.get()) SetHeightDelta(*parent, height);

  eng::RectTransform* own = hasOwnRect_ ? node().rect() : nullptr;
  if (own && changeSelfSize) own->SetSizeDelta({own->sizeDelta().x, height});
  if (own && stickToTop) {
    eng::Vec3 p = own->localPosition();
    own->SetLocalPosition({p.x, 0, p.z});
  }
}

}  // namespace sheep
