#include "farm/slideable_panel_script.h"

#include <algorithm>
#include <cmath>

#include "engine/base/math_util.h"
#include "engine/runtime/engine.h"

namespace sheep {

void SlideablePanelScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(sceneCamera);
}

// ---- Views: camera mode moves the camera and sets its orthographic size ----

eng::Vec3 SlideablePanelScript::ViewPosition() const {
  return sceneCamera ? sceneCamera->node().transform().position() : eng::Vec3{};
}

void SlideablePanelScript::SetViewPosition(eng::Vec3 p) {
  if (sceneCamera) sceneCamera->node().transform().SetPosition(p);
}

float SlideablePanelScript::CurrentZoom() const { return sceneCamera ? sceneCamera->orthographicSize : 0; }

void SlideablePanelScript::SetZoom(float zoom) {
  if (sceneCamera) sceneCamera->orthographicSize = zoom;
}

// The camera's zoom multiplier and the interface scale are both 1 until the
// screen-size manager hands its scale to the map view.
float SlideablePanelScript::GetEffectiveMaxZoomScale() const { return maxZoomScale; }
float SlideablePanelScript::GetEffectiveMinZoomScale() const { return minZoomScale; }

float SlideablePanelScript::GetFitZoomForTarget(const eng::Node& fitTarget) const {
  const eng::RectTransform* r = fitTarget.rect();
  // Only a rectangle has an extent to fit; anything else keeps the zoom.
  if (!r || !sceneCamera) return CurrentZoom();
  auto c = r->WorldCorners();
  float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
  for (const eng::Vec3& p : c) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  float fit = std::max((maxY - minY) / 2, (maxX - minX) / 2 / sceneCamera->aspect());
  const float low = GetEffectiveMinZoomScale();
  return std::clamp(fit, low, std::max(low, GetEffectiveMaxZoomScale()));
}

// ---- Gesture seams ----

// Pan limits against the content edges come with dragging; until then
// nothing is clamped and nothing lies past an edge.
SlideablePanelScript::ClampResult SlideablePanelScript::ClampPanPosition(eng::Vec3, eng::Vec3&, eng::Vec3&) {
  return {};
}

// Spring-back to the pan limits and bounce-back into the zoom limits come
// with dragging and pinching; a focus restarts them here.
void SlideablePanelScript::RestartBorderSpringBack() {}
void SlideablePanelScript::RestartZoomBounceBack() {}

void SlideablePanelScript::OnPointerDown(const eng::ui::PointerEvent&) {
  if (pressInProgress_ || (!draggable && !zoomable)) return;
  pressInProgress_ = true;
}

// Panning and pinching come later; a move changes nothing yet.
void SlideablePanelScript::OnPointerMove(const eng::ui::PointerEvent&) {}

void SlideablePanelScript::OnPointerUp(const eng::ui::PointerEvent&) {
  if (!pressInProgress_) return;
  pressInProgress_ = false;
  if (zoomable) RestartZoomBounceBack();
  if (draggable) RestartBorderSpringBack();
}

// ---- Focus animation ----

eng::AnimationCurve SlideablePanelScript::MakeDefaultFocusCurve() {
  return eng::AnimationCurve({{0, 0, 0, 1}, {0.7f, 0.8f, 1, 1}, {1, 1, 0, 0}});
}

eng::AnimationCurve SlideablePanelScript::MakeQuickStartFocusCurve() {
  return eng::AnimationCurve({{0, 0, 3, 3}, {0.5f, 0.8f, 1, 1}, {1, 1, 0, 0}});
}

eng::AnimationCurve SlideablePanelScript::MakeZoomBumpCurve() {
  return eng::AnimationCurve({{0, 0, 0, 0}, {0.3f, 1, 0, 0}, {1, 0, 0, 0}});
}

void SlideablePanelScript::RestoreUserControl() {
  if (!draggable) draggable = savedDraggable_;
  if (!zoomable) zoomable = savedZoomable_;
  controlTaken_ = false;
}

void SlideablePanelScript::FocusViewOnTarget(eng::Node* positionTarget, eng::Node* fitTarget, float duration,
                                             bool useQuickStartCurve, bool skipBorderClamp, bool skipZoomBounce,
                                             bool keepUserControl, float zoomBump, float targetZoom,
                                             float blockNewOrdersUntil) {
  const float now = static_cast<float>(eng::Time::time());
  if (newCameraOrdersBlockedUntil != 0 && blockNewOrdersUntil < newCameraOrdersBlockedUntil &&
      now < newCameraOrdersBlockedUntil)
    return;
  if (blockNewOrdersUntil != 0) newCameraOrdersBlockedUntil = blockNewOrdersUntil;
  StopRoutine(focusRoutine_);
  if (keepUserControl) {
    if (controlTaken_) RestoreUserControl();
  } else if (!controlTaken_) {
    savedDraggable_ = draggable, savedZoomable_ = zoomable;
    draggable = zoomable = false;
    controlTaken_ = true;
  }
  focusRoutine_ = StartRoutine(FocusRoutine(positionTarget, fitTarget, duration, useQuickStartCurve, skipBorderClamp,
                                            skipZoomBounce, keepUserControl, zoomBump, targetZoom),
                               "focus view");
  // Refused (an inactive view): give the switches back at once.
  if (!focusRoutine_.Running() && controlTaken_) RestoreUserControl();
}

eng::Task<> SlideablePanelScript::FocusRoutine(eng::Ref<eng::Node> positionTarget, eng::Ref<eng::Node> fitTarget,
                                               float duration, bool useQuickStartCurve, bool skipBorderClamp,
                                               bool skipZoomBounce, bool keepUserControl, float zoomBump,
                                               float targetZoom) {
  const bool hasFit = static_cast<bool>(fitTarget);
  const bool zooms = hasFit || targetZoom != 0;
  const float startZoom = CurrentZoom();
  float endZoom = startZoom;
  if (hasFit) endZoom = GetFitZoomForTarget(*fitTarget);
  if (targetZoom != 0) endZoom = targetZoom;
  eng::Vec3 start = ViewPosition();
  const eng::Vec3 target = positionTarget ? positionTarget->transform().position() : start;
  const eng::AnimationCurve move = useQuickStartCurve ? MakeQuickStartFocusCurve() : MakeDefaultFocusCurve();
  const eng::AnimationCurve bump = MakeZoomBumpCurve();

  float elapsed = 0;
  while (elapsed < duration) {
    if (keepUserControl && pressInProgress_) co_return;
    elapsed += static_cast<float>(eng::Time::deltaTime());
    const float t = elapsed / duration;
    const float u = eng::Clamp01(move.Evaluate(t));
    eng::Vec3 p{eng::Lerp(start.x, target.x, u), eng::Lerp(start.y, target.y, u), ViewPosition().z};
    if (zooms) {
      float zoom = eng::Lerp(startZoom, endZoom, u);
      if (zoomBump > 0) zoom += eng::Clamp01(bump.Evaluate(t)) * zoomBump;
      SetZoom(zoom);
    }
    // The start doubles as the anchor, so damping also shifts later frames.
    if (!skipBorderClamp) ClampPanPosition(start, p, start);
    SetViewPosition(p);
    eng::NextFrame frame;
    co_await frame;
  }

  SetViewPosition({target.x, target.y, ViewPosition().z});
  SetZoom(endZoom);
  if (!keepUserControl) RestoreUserControl();
  if (!skipBorderClamp) RestartBorderSpringBack();
  if (!skipZoomBounce) RestartZoomBounceBack();
}

}  // namespace sheep
