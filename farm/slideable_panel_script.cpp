/*
 * Gives panning, zooming and focusing one set of view helpers over two modes: either a camera
 * moves and its orthographic size is the zoom, or the panel moves and its scale is the zoom.
 * Pointer steps are converted to view units, damped or clamped against the content edges, and only
 * then written as the new view position. Limits are worked out afresh from the current zoom, so a
 * zoom has to be set before a position is clamped. A focus order may switch off the user's
 * control, animates position and zoom in a routine, then returns control and leaves any overshoot
 * to the spring-back and bounce-back routines.
 */
#include "farm/slideable_panel_script.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/main_script.h"
#include "engine/base/math_util.h"
#include "engine/native/device_info.h"
#include "engine/runtime/engine.h"
#include "ui/device_screen_size_manager.h"

namespace sheep {
namespace {

// a / b, or 0 for a zero b (a panel or canvas of no size moves nothing).
float Ratio(float a, float b) { return b != 0 ? a / b : 0; }

}  // namespace

void SlideablePanelScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(TilesPanel);
  v(myCanvas);
  v(sceneCamera);
  v(containerTransform);
}

// The upper bound is raised to the lower one because std::clamp is undefined for crossed bounds;
// with lo 0.8 and hi 0.5 the result is 0.8 for any v.
float SlideablePanelScript::ClampZoom(float v, float lo, float hi) { return std::clamp(v, lo, std::max(lo, hi)); }

// ---- Views: camera mode moves the camera, panel mode the panel ----

eng::Vec3 SlideablePanelScript::ViewPosition() const {
  // World space in camera mode, the panel's parent space in panel mode; the limits and pointer
  // deltas below use the same units as the mode's position.
  if (useCameraPositioning) return sceneCamera ? sceneCamera->node().transform().position() : eng::Vec3{};
  return TilesPanel ? TilesPanel->transform().localPosition() : eng::Vec3{};
}

void SlideablePanelScript::SetViewPosition(eng::Vec3 p) {
  if (useCameraPositioning) {
    if (sceneCamera) sceneCamera->node().transform().SetPosition(p);
  } else if (TilesPanel) {
    TilesPanel->transform().SetLocalPosition(p);
  }
}

// The two modes run opposite ways: a larger orthographic size shows more of the map, a larger
// panel scale shows less. That is why pinch and wheel divide by their factor in camera mode and
// multiply in panel mode.
float SlideablePanelScript::CurrentZoom() const {
  if (useCameraPositioning) return sceneCamera ? sceneCamera->orthographicSize : 0;
  return PanelScale().x;
}

// Applies no limits; callers clamp first, or let the bounce-back correct the value afterwards.
void SlideablePanelScript::SetZoom(float zoom) {
  if (!useCameraPositioning) {
    SetPanelScale({zoom, zoom, zoom});
  } else if (sceneCamera) {
    sceneCamera->orthographicSize = zoom;
  }
}

eng::Vec3 SlideablePanelScript::PanelScale() const {
  return TilesPanel ? TilesPanel->transform().localScale() : eng::Vec3{1, 1, 1};
}

void SlideablePanelScript::SetPanelScale(eng::Vec3 s) {
  if (TilesPanel) TilesPanel->transform().SetLocalScale(s);
}

// Zero counts as not set; taken literally it would collapse both camera limits to 0.
float SlideablePanelScript::ZoomMultiplier() const {
  return cameraUsageZoomMultiplier == 0 ? 1 : cameraUsageZoomMultiplier;
}

float SlideablePanelScript::InterfaceScale() const {
  const DeviceScreenSizeManager* sizes = mainscript ? mainscript->deviceScreenSizeManager.get() : nullptr;
  return sizes && sizes->currentScale > 0 ? sizes->currentScale : 1;
}

// Used as a divisor throughout, so a missing canvas or a factor that isn't positive gives 1.
float SlideablePanelScript::CanvasScaleFactor() const {
  return myCanvas && myCanvas->scaleFactor() > 0 ? myCanvas->scaleFactor() : 1;
}

eng::Vec3 SlideablePanelScript::CanvasWorldScale() const {
  return myCanvas ? myCanvas->node().transform().lossyScale() : eng::Vec3{1, 1, 1};
}

eng::Vec2 SlideablePanelScript::ScreenSize() {
  // At least one pixel each way, since ConvertPointerDelta divides by the height.
  eng::DeviceInfo d = eng::Device();
  return {static_cast<float>(std::max(d.screenWidth, 1)), static_cast<float>(std::max(d.screenHeight, 1))};
}

float SlideablePanelScript::GetEffectiveMaxZoomScale() const {
  return useCameraPositioning ? maxZoomScale * ZoomMultiplier() : maxZoomScale;
}

float SlideablePanelScript::GetEffectiveMinZoomScale() const {
  return useCameraPositioning ? minZoomScale * ZoomMultiplier() : minZoomScale;
}

// ---- Geometry ----

eng::Vec2 SlideablePanelScript::HalfView() const {
  // An orthographic size is half the visible height, so size 5 at aspect 1.6 gives a half view of
  // 8 by 5.
  if (useCameraPositioning) {
    const float size = CurrentZoom();
    return {sceneCamera ? size * sceneCamera->aspect() : 0, size};
  }
  if (!TilesPanel) return {};
  // Local over world scale of the panel undoes the scale of its parents, which turns canvas units
  // into the units of the panel's local position. For a panel directly under the canvas the
  // factors cancel and the half width is kReferenceWidth / 2; the height follows the screen.
  const eng::Vec3 cws = CanvasWorldScale(), pls = PanelScale(), pws = TilesPanel->transform().lossyScale();
  const float canvasHeight = ScreenSize().y / CanvasScaleFactor();
  return {0.5f * kReferenceWidth * cws.x * Ratio(pls.x, pws.x), 0.5f * canvasHeight * cws.y * Ratio(pls.y, pws.y)};
}

bool SlideablePanelScript::ContentEdges(Edges& out) const {
  if (!containerTransform) return false;
  const eng::RectTransform* r = containerTransform->rect();
  // Without a rectangle the size is zero and the edges close up on the container's centre.
  const eng::Vec2 size = r ? r->rect().size() : eng::Vec2{};
  if (useCameraPositioning) {
    const eng::Vec3 c = containerTransform->transform().position();
    const eng::Vec3 s = containerTransform->transform().lossyScale();
    out = {c.x - size.x / 2 * s.x, c.x + size.x / 2 * s.x, c.y - size.y / 2 * s.y, c.y + size.y / 2 * s.y};
  } else {
    // These edges are scaled but leave out the panel's own position, which callers add. Centre
    // 100, width 400 and scale 2 give -200 and 600.
    const eng::Vec3 c = containerTransform->transform().localPosition();
    const eng::Vec3 s = PanelScale();
    out = {(c.x - size.x / 2) * s.x, (c.x + size.x / 2) * s.x, (c.y - size.y / 2) * s.y, (c.y + size.y / 2) * s.y};
  }
  return true;
}

eng::Vec3 SlideablePanelScript::ConvertPointerDelta(eng::Vec2 d) const {
  if (useCameraPositioning) {
    // Negative because the camera must move against the pointer for the map to follow it. At zoom
    // 5, height 1000 and canvas factor 2, a drag of 100 pixels moves the camera by -0.5.
    // InertiaRoutine multiplies by the canvas factor to cancel this division, so the two must
    // change together.
    const float worldPerPixel = 2 * CurrentZoom() / ScreenSize().y;
    const float k = -worldPerPixel / CanvasScaleFactor();
    return {d.x * k, d.y * k, 0};
  }
  if (!TilesPanel) return {};
  const eng::Vec3 cws = CanvasWorldScale(), pls = PanelScale(), pws = TilesPanel->transform().lossyScale();
  return {d.x * Ratio(pls.x, pws.x) * cws.x, d.y * Ratio(pls.y, pws.y) * cws.y, 0};
}

// Below a screen-space canvas, world coordinates are screen pixels.
eng::Vec2 SlideablePanelScript::PanelScreenPoint() const {
  return TilesPanel ? TilesPanel->transform().position().xy() : eng::Vec2{};
}

std::pair<float, float> SlideablePanelScript::GetPanLimits(bool horizontal) const {
  Edges e;
  if (!ContentEdges(e)) {
    // With no container there is nothing to stay inside, and infinite limits make the spring-back
    // end at its first check.
    const float inf = std::numeric_limits<float>::infinity();
    return {-inf, inf};
  }
  const eng::Vec2 h = HalfView();
  if (useCameraPositioning)
    return horizontal ? std::pair{e.left + h.x, e.right - h.x} : std::pair{e.bottom + h.y, e.top - h.y};
  // The panel moves against the view, so the edges swap sides and change sign: edges -600 and 600
  // with a half view of 400 allow -200 to 200. Content smaller than the view yields a minimum
  // above the maximum, which BorderSpringBackRoutine resolves to their middle.
  return horizontal ? std::pair{h.x - e.right, -(h.x + e.left)} : std::pair{h.y - e.top, -(h.y + e.bottom)};
}

// Damps a step that carries the view further past a content edge (down to a
// tenth of the step at one allowance of overshoot), then keeps the view
// touching the content. The damping also moves the anchor, so the next step
// is measured from the damped place.
SlideablePanelScript::ClampResult SlideablePanelScript::ClampPanPosition(eng::Vec3 current, eng::Vec3& proposed,
                                                                         eng::Vec3& anchor) {
  Edges e;
  if (!ContentEdges(e)) return {};
  const eng::Vec2 h = HalfView();
  // Kept to tell at the end whether damping or clamping changed the request.
  const eng::Vec3 passed = proposed;
  // Camera mode measures the view where it stands, panel mode where it would go.
  const eng::Vec3 at = useCameraPositioning ? ViewPosition() : proposed;
  // A positive gap is the width of empty space showing beyond that content edge.
  struct Side {
    float gap;
    bool horizontal;
    float widening;  // the sign of a step that widens the gap
  };
  // Moving the camera right widens the gap on the right; moving the panel right widens the one on
  // the left.
  const float flip = useCameraPositioning ? 1.f : -1.f;
  const Side sides[] = {
      {useCameraPositioning ? e.left - (at.x - h.x) : e.left + at.x + h.x, true, -flip},
      {useCameraPositioning ? (at.x + h.x) - e.right : (h.x - at.x) - e.right, true, flip},
      {useCameraPositioning ? (at.y + h.y) - e.top : (h.y - at.y) - e.top, false, flip},
      {useCameraPositioning ? e.bottom - (at.y - h.y) : e.bottom + at.y + h.y, false, -flip},
  };
  const float allowance =
      useCameraPositioning ? dragBorderElasticityAllowanceForCameraUse : dragBorderElasticityAllowance;
  const eng::Vec2 step{proposed.x - current.x, proposed.y - current.y};
  ClampResult result;
  for (const Side& s : sides) {
    if (!(s.gap > 0)) continue;
    result.pastEdge = true;
    const float axisStep = s.horizontal ? step.x : step.y;
    // A step back toward the content is not damped, yet pastEdge stays set, which is enough to end
    // a fling.
    if (axisStep * s.widening <= 0) continue;
    const float t = allowance > 0 ? eng::Clamp01(s.gap / allowance) : 1.f;
    // With an allowance of 50, a gap of 25 gives t = 0.5, so a step of 10 changes by -4.5 and
    // becomes 5.5.
    const float change = (0.1f * axisStep - axisStep) * t;
    (s.horizontal ? proposed.x : proposed.y) += change;
    (s.horizontal ? anchor.x : anchor.y) += change;
  }
  // This hard stop is wider than GetPanLimits: edges at -600 and 600 with a half view of 400 let
  // the centre reach 1000 either way. Unlike the damping, it leaves the anchor alone.
  auto keep = [](float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); };
  if (useCameraPositioning) {
    proposed.x = keep(proposed.x, e.left - h.x, e.right + h.x);
    proposed.y = keep(proposed.y, e.bottom - h.y, e.top + h.y);
  } else {
    proposed.x = keep(proposed.x, -(e.right + h.x), h.x - e.left);
    proposed.y = keep(proposed.y, -(e.top + h.y), h.y - e.bottom);
  }
  // The threshold is on the squared length, about 1e-5 units, so rounding does not count as a
  // change and end a fling early.
  const eng::Vec3 d = proposed - passed;
  result.altered = d.x * d.x + d.y * d.y + d.z * d.z >= 1e-10f;
  return result;
}

// ---- Zoom ----

float SlideablePanelScript::GetFitZoomForTarget(const eng::Node& fitTarget) const {
  const eng::RectTransform* r = fitTarget.rect();
  // Only a rectangle has an extent to fit; anything else keeps the zoom.
  if (!r) return CurrentZoom();
  const float cs = InterfaceScale();
  if (useCameraPositioning) {
    if (!sceneCamera) return CurrentZoom();
    // The bounding box of all corners also covers a rotated rectangle.
    auto c = r->WorldCorners();
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const eng::Vec3& p : c) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // The larger need wins so that the whole target shows: 12 wide by 4 high at aspect 1.5 needs
    // max(2, 4) = 4.
    const float fit = std::max((maxY - minY) / 2, (maxX - minX) / 2 / sceneCamera->aspect());
    return ClampZoom(fit, GetEffectiveMinZoomScale() / cs, GetEffectiveMaxZoomScale());
  }
  if (!TilesPanel) return CurrentZoom();
  const eng::Vec3 cws = CanvasWorldScale(), pls = PanelScale(), pws = TilesPanel->transform().lossyScale();
  const eng::Vec2 size = r->rect().size();
  const float inf = std::numeric_limits<float>::infinity();
  // The scale at which the target's width fills the view; the smaller of the two scales shows it
  // whole. A side without extent sets no bound, and if neither side does, the result is the
  // maximum zoom.
  const float byWidth = size.x > 0 ? kReferenceWidth * cws.x * Ratio(pls.x, pws.x) / size.x : inf;
  const float canvasHeight = ScreenSize().y / CanvasScaleFactor();
  const float byHeight = size.y > 0 ? canvasHeight * cws.y * Ratio(pls.y, pws.y) / size.y : inf;
  return ClampZoom(std::min(byWidth, byHeight), PanelMinScale(), maxZoomScale);
}

void SlideablePanelScript::CheckCustomScaleToFitZoomScale() {
  // In camera mode the interface scale only decides when to start. With a minimum of 4 and a scale
  // of 2, zoom 3 is left alone, while 1.5 starts a bounce-back that eases to 4.
  const float lower = useCameraPositioning ? GetEffectiveMinZoomScale() / InterfaceScale() : PanelMinScale();
  if (CurrentZoom() < lower) RestartZoomBounceBack();
}

// ---- Focus animation ----

eng::AnimationCurve SlideablePanelScript::MakeDefaultFocusCurve() {
  return eng::AnimationCurve({{0, 0, 0, 1}, {0.7f, 0.8f, 1, 1}, {1, 1, 0, 0}});
}

eng::AnimationCurve SlideablePanelScript::MakeQuickStartFocusCurve() {
  // Covers 0.8 of the way by half time, where the default curve takes 0.7 of it.
  return eng::AnimationCurve({{0, 0, 3, 3}, {0.5f, 0.8f, 1, 1}, {1, 1, 0, 0}});
}

eng::AnimationCurve SlideablePanelScript::MakeZoomBumpCurve() {
  // Peaks at 0.3 of the duration and returns to 0, so a bump leaves the final zoom unchanged.
  return eng::AnimationCurve({{0, 0, 0, 0}, {0.3f, 1, 0, 0}, {1, 0, 0, 0}});
}

void SlideablePanelScript::RestoreUserControl() {
  // A switch that was turned on again during the focus keeps that state; only one still off takes
  // its saved value.
  if (!draggable) draggable = savedDraggable_;
  if (!zoomable) zoomable = savedZoomable_;
  controlTaken_ = false;
}

void SlideablePanelScript::FocusViewOnTarget(eng::Node* positionTarget, eng::Node* fitTarget, float duration,
                                             bool useQuickStartCurve, bool skipBorderClamp, bool skipZoomBounce,
                                             bool keepUserControl, float zoomBump, float targetZoom,
                                             float blockNewOrdersUntil) {
  const float now = static_cast<float>(eng::Time::time());
  // While a block runs, an order passes only if its own block lasts at least as long. With a block
  // until 20 and the time at 15, orders carrying 0 or 18 are dropped and one carrying 20 is taken.
  if (newCameraOrdersBlockedUntil != 0 && blockNewOrdersUntil < newCameraOrdersBlockedUntil &&
      now < newCameraOrdersBlockedUntil)
    return;
  if (blockNewOrdersUntil != 0) newCameraOrdersBlockedUntil = blockNewOrdersUntil;
  StopRoutine(focusRoutine_);
  if (keepUserControl) {
    // The routine just stopped never reaches its own restore, so an order that leaves the user in
    // control must do it here.
    if (controlTaken_) RestoreUserControl();
  } else if (!controlTaken_) {
    // Saved only on the first take: a focus replacing another would otherwise store the
    // switched-off state and the user would never regain control.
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
  // An explicit zoom overrides the fitted one; 0 means none was given.
  if (targetZoom != 0) endZoom = targetZoom;
  eng::Vec3 start = ViewPosition();
  eng::Vec3 target = start;
  // Panel mode moves the panel opposite to the target, scaled by the final zoom so the target is
  // centred on arrival: local x 300 at zoom 2 puts the panel at -600.
  if (positionTarget)
    target = useCameraPositioning ? positionTarget->transform().position()
                                  : positionTarget->transform().localPosition() * -endZoom;
  const eng::AnimationCurve move = useQuickStartCurve ? MakeQuickStartFocusCurve() : MakeDefaultFocusCurve();
  const eng::AnimationCurve bump = MakeZoomBumpCurve();

  float elapsed = 0;
  // A duration of zero skips the loop, and with it the division, and jumps straight to the end
  // state.
  while (elapsed < duration) {
    // A press takes over at once and leaves the view where it is; the closing steps are skipped,
    // and no switches were taken that need returning.
    if (keepUserControl && pointerDown) co_return;
    elapsed += static_cast<float>(eng::Time::deltaTime());
    const float t = elapsed / duration;
    const float u = eng::Clamp01(move.Evaluate(t));
    eng::Vec3 p{eng::Lerp(start.x, target.x, u), eng::Lerp(start.y, target.y, u), ViewPosition().z};
    if (zooms) {
      float zoom = eng::Lerp(startZoom, endZoom, u);
      if (zoomBump > 0) zoom += eng::Clamp01(bump.Evaluate(t)) * zoomBump;
      // Set before the clamp below, which measures the half view and, in panel mode, the content
      // edges at this zoom.
      SetZoom(zoom);
    }
    // The start doubles as the anchor, so damping also shifts later frames.
    if (!skipBorderClamp) ClampPanPosition(start, p, start);
    SetViewPosition(p);
    eng::NextFrame frame;
    co_await frame;
  }

  // Damping may have pulled the frames off course, so the target is set outright and unclamped;
  // the spring-back then eases it inside the limits unless skipBorderClamp is set.
  SetViewPosition({target.x, target.y, ViewPosition().z});
  if (useCameraPositioning || hasFit) SetZoom(endZoom);
  if (!keepUserControl) RestoreUserControl();
  if (!skipBorderClamp) RestartBorderSpringBack();
  if (!skipZoomBounce) RestartZoomBounceBack();
}

}  // namespace sheep
