// The timed routines of the map view: the fling, the spring-back into the pan
// limits and the bounce-back into the zoom limits; and the stretch a panel
// scale takes past a limit.
#include <algorithm>
#include <cmath>

#include "engine/base/math_util.h"
#include "engine/runtime/engine.h"
#include "farm/slideable_panel_script.h"

namespace sheep {
namespace {

// The view stops springing back this close to a limit; it never snaps onto it.
constexpr float kSpringBackSlack = 0.2f;
constexpr float kZoomSlack = 0.001f;
// Spring-back and bounce-back cover this share of the way per 0.08 s.
constexpr double kEaseSeconds = 0.08;
// Logarithms and their inverse see nothing smaller than this.
constexpr float kMinLogArgument = 1e-4f;
constexpr float kMinStretchedScale = 0.01f;
// The stretch base 2 / elasticity must stay above 1.
constexpr float kMinElasticity = 1e-3f, kMaxElasticity = 1.99f;

float StretchBase(float elasticity) { return 2 / std::clamp(elasticity, kMinElasticity, kMaxElasticity); }

float EaseStep() { return eng::Clamp01(static_cast<float>(eng::Time::fixedDeltaTime() / kEaseSeconds)); }

}  // namespace

// Past a maximum the argument is above 1; below a minimum it falls toward 0
// as the fingers close, where the logarithm would leave all bounds.
float SlideablePanelScript::StretchBeyondLimit(float s, float limit, float elasticity) {
  const float argument = std::max(s + 1 - limit, kMinLogArgument);
  const float stretched = limit + std::log(argument) / std::log(StretchBase(elasticity));
  return std::isfinite(stretched) ? std::max(stretched, kMinStretchedScale) : limit;
}

float SlideablePanelScript::UndoStretch(float s, float limit, float elasticity) {
  const float base = limit + std::pow(StretchBase(elasticity), s - limit) - 1;
  return std::isfinite(base) ? std::max(base, kMinStretchedScale) : limit;
}

bool SlideablePanelScript::Pinching() const { return pointerDown && eng::Input::touchCount() >= 2; }

void SlideablePanelScript::ShiftPanelForZoomPivot(float ratio) {
  const eng::Vec2 pivot = lastPivotPoint.SqrMagnitude() < 1e-10f ? ScreenSize() * 0.5f : lastPivotPoint;
  const eng::Vec2 shift = (PanelScreenPoint() - pivot) * ((1 - ratio) / CanvasScaleFactor());
  const eng::Vec3 p = ViewPosition();
  SetViewPosition({p.x - shift.x, p.y - shift.y, p.z});
}

void SlideablePanelScript::RestartInertia() {
  StopRoutine(inertiaRoutine_);
  inertiaRoutine_ = StartRoutine(InertiaRoutine(), "map fling");
}

void SlideablePanelScript::RestartBorderSpringBack() {
  StopRoutine(springBackRoutine_);
  springBackRoutine_ = StartRoutine(BorderSpringBackRoutine(), "map spring-back");
}

void SlideablePanelScript::RestartZoomBounceBack() {
  StopRoutine(bounceBackRoutine_);
  bounceBackRoutine_ = StartRoutine(ZoomBounceBackRoutine(), "map zoom bounce-back");
}

// Ends at the first frame that meets an edge.
eng::Task<> SlideablePanelScript::InertiaRoutine() {
  ClampResult last;
  while (std::sqrt(inertiaVelocity.SqrMagnitude()) > minimumVelocity && !pointerDown && !last.altered &&
         !last.pastEdge) {
    const float dt = static_cast<float>(eng::Time::deltaTime());
    // Unlike a drag, a camera fling is not divided by the canvas scale factor.
    const float undoCanvas = useCameraPositioning ? CanvasScaleFactor() : 1.f;
    const eng::Vec3 current = ViewPosition();
    eng::Vec3 proposed = current + ConvertPointerDelta(inertiaVelocity * (dt * undoCanvas));
    last = ClampPanPosition(current, proposed, dragAnchor);
    SetViewPosition(proposed);
    inertiaVelocity = inertiaVelocity * inertiaDecay;
    eng::NextFrame frame;
    co_await frame;
  }
  if (!pointerDown) RestartBorderSpringBack();
}

eng::Task<> SlideablePanelScript::BorderSpringBackRoutine() {
  while (!pointerDown) {
    auto [minX, maxX] = GetPanLimits(true);
    auto [minY, maxY] = GetPanLimits(false);
    // Content smaller than the view: the two limits would pull against each
    // other for ever, so both meet at their middle.
    if (minX > maxX) minX = maxX = (minX + maxX) / 2;
    if (minY > maxY) minY = maxY = (minY + maxY) / 2;
    const eng::Vec3 p = ViewPosition();
    if (p.x >= minX - kSpringBackSlack && p.x <= maxX + kSpringBackSlack && p.y >= minY - kSpringBackSlack &&
        p.y <= maxY + kSpringBackSlack)
      co_return;
    const float t = EaseStep();
    auto toward = [t](float v, float lo, float hi) {
      float out = v;
      if (lo > v) out = eng::Lerp(v, lo, t);
      if (hi < v) out = eng::Lerp(v, hi, t);
      return out;
    };
    SetViewPosition({toward(p.x, minX, maxX), toward(p.y, minY, maxY), p.z});
    eng::FixedStep step;
    co_await step;
  }
}

// Camera mode eases back from below the minimum first, panel mode from above
// the maximum; a pinch holds the zoom where the fingers put it.
eng::Task<> SlideablePanelScript::ZoomBounceBackRoutine() {
  struct Pass {
    float target;
    bool below;
  };
  const float lo = useCameraPositioning ? GetEffectiveMinZoomScale() : PanelMinScale();
  const float hi = GetEffectiveMaxZoomScale();
  const Pass passes[2] = {useCameraPositioning ? Pass{lo, true} : Pass{hi, false},
                          useCameraPositioning ? Pass{hi, false} : Pass{lo, true}};
  const float t = EaseStep();
  for (const Pass& pass : passes) {
    auto beyond = [&pass](float zoom, float slack) {
      return pass.below ? zoom < pass.target - slack : zoom > pass.target + slack;
    };
    if (!beyond(CurrentZoom(), 0)) continue;
    while (beyond(CurrentZoom(), kZoomSlack) && !Pinching()) {
      if (useCameraPositioning) {
        SetZoom(eng::Lerp(CurrentZoom(), pass.target, t));
      } else {
        const eng::Vec3 s = PanelScale();
        const float T = pass.target;
        SetPanelScale({eng::Lerp(s.x, T, t), eng::Lerp(s.y, T, t), eng::Lerp(s.z, T, t)});
        if (s.x != 0) ShiftPanelForZoomPivot(PanelScale().x / s.x);
      }
      eng::FixedStep step;
      co_await step;
    }
    if (!Pinching()) SetZoom(pass.target);
  }
}

}  // namespace sheep
