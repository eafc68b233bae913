/*
 * Moves a highlight onto its target and decides whether a blocker takes a pointer hit.
 */
#include "engine/ui/highlight.h"

#include "engine/anim/animator.h"
#include "engine/ui/draw_list.h"

namespace eng::ui {

void CircleHighlight::Follow(Node* t, float offsetY) {
  target = t;
  localOffsetY = offsetY;
  Place();
}

void CircleHighlight::Place() {
  Node* t = target.get();
  if (!t) return;
  // Below an overlay canvas world coordinates are screen pixels.
  const Vec2 screen = ScreenCentre(*t);
  Vec3 at = node().transform().position();
  node().transform().SetPosition({screen.x, screen.y, at.z});
  // SetPosition has just replaced the place, so the raise does not add up over frames.
  if (localOffsetY != 0) {
    Vec3 local = node().transform().localPosition();
    local.y += localOffsetY;
    node().transform().SetLocalPosition(local);
  }
}

bool InputBlocker::IsRaycastLocationValid(Vec2 screen) const {
  // With no animator or an empty flag, only the hole lets a point through.
  if (Animator* a = shownWhile.get(); a && !flag.empty() && !a->GetBool(flag)) return false;
  const Node* h = hole.get();
  return !(h && h->activeInHierarchy() && CornersContain(ScreenCorners(*h), screen));
}

}  // namespace eng::ui
