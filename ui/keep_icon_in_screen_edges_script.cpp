#include "ui/keep_icon_in_screen_edges_script.h"

#include "engine/core/signal.h"

namespace sheep {
namespace {

enum Corner { kBottomLeft = 0, kTopLeft = 1, kTopRight = 2 };

// Interface canvases here cover the screen with no camera in between, so a
// world point below one already is its screen point.
std::array<eng::Vec3, 4> ScreenCorners(const eng::RectTransform& rect) { return rect.WorldCorners(); }

}  // namespace

void KeepIconInScreenEdgesScript::VisitRefs(eng::RefVisitor& v) {
  v(EdgeTransform);
  v(myRootCanvas);
  v(edgeRootCanvas);
  v(rect_);
}

void KeepIconInScreenEdgesScript::Start() {
  rect_ = &node();
  wantedLocalPosition_ = node().transform().localPosition();
  ClampIntoEdges();
}

void KeepIconInScreenEdgesScript::SetWantedLocalPosition(eng::Vec3 p) {
  wantedLocalPosition_ = p;
  ClampIntoEdges();
}

void KeepIconInScreenEdgesScript::ClampIntoEdges() {
  if (!myRootCanvas || !edgeRootCanvas) return;
  eng::Node* self = rect_.get();
  eng::Node* edge = EdgeTransform.get();
  if (!self || !self->rect() || !edge || !edge->rect()) return;
  self->transform().SetLocalPosition(wantedLocalPosition_);
  const auto icon = ScreenCorners(*self->rect());
  const auto bounds = ScreenCorners(*edge->rect());
  const float s = myRootCanvas->scaleFactor();
  eng::Vec3 p = wantedLocalPosition_;
  // Every overlap is measured before any correction, so an icon larger than
  // the bounds gets both corrections of an axis.
  if (icon[kBottomLeft].x < bounds[kBottomLeft].x) p.x += (bounds[kBottomLeft].x - icon[kBottomLeft].x) / s;
  if (icon[kTopRight].x > bounds[kTopRight].x) p.x -= (icon[kTopRight].x - bounds[kTopRight].x) / s;
  if (icon[kBottomLeft].y < bounds[kBottomLeft].y) p.y += (bounds[kBottomLeft].y - icon[kBottomLeft].y) / s;
  if (icon[kTopLeft].y > bounds[kTopLeft].y) p.y -= (icon[kTopLeft].y - bounds[kTopLeft].y) / s;
  self->transform().SetLocalPosition(p);
}

}  // namespace sheep
