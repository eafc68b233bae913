/*
 * Computes one uniform scale from the two rectangles' sizes and writes it to the child's local
 * scale, so the child's proportions are kept.
 */
#include "ui/transform_ratio_fitter.h"

#include "engine/core/log.h"

namespace sheep {

void TransformAspectRatioFitter::FitChildToAspect() {
  eng::Node* child = childTransform.get();
  if (!child || !child->rect()) {
    if (disableIfNoChild) node().SetActive(false);
    return;
  }
  eng::RectTransform* own = node().rect();
  if (!own) {
    eng::Log::Error("aspect-ratio fitter on " + node().Path() + " has no rectangle of its own");
    return;
  }
  if (!enabled()) return;
  eng::Vec2 c = child->rect()->size();
  eng::Vec2 s = own->size();
  // A zero size has no aspect to fit; leave the scale as it is.
  if (c.x <= 0 || c.y <= 0 || s.x <= 0 || s.y <= 0) return;
  bool childNarrower = c.x / c.y < s.x / s.y;
  // A 100x200 child in a 300x300 box is narrower (0.5 < 1): Cover uses 300/100 = 3, Contain
  // 300/200 = 1.5.
  float k = fitType == FitType::Cover ? (childNarrower ? s.x / c.x : s.y / c.y) : (childNarrower ? s.y / c.y : s.x / c.x);
  child->transform().SetLocalScale({k, k, 1});
}

}  // namespace sheep
