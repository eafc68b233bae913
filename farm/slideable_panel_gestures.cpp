// Press, move and release of the map view: mouse and one-finger pans, the
// two-finger pan and pinch, the fling taken at the release, and the wheel.
#include <algorithm>
#include <cmath>

#include "engine/base/math_util.h"
#include "engine/runtime/engine.h"
#include "farm/slideable_panel_script.h"

namespace sheep {
namespace {

constexpr size_t kRecordedPositions = 6;
// Fingers this close give no ratio to pinch by.
constexpr float kMinPinchDistance = 1e-3f;

float Distance(eng::Vec2 a, eng::Vec2 b) { return std::sqrt((a - b).SqrMagnitude()); }

bool Ended(const eng::Touch& t) { return t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Canceled; }

}  // namespace

void SlideablePanelScript::OnPointerDown(const eng::ui::PointerEvent& e) {
  if (pointerDown || (!draggable && !zoomable)) return;
  pointerPressPosition = e.pressPosition;
  dragAnchor = ViewPosition();
  dragStarted = gestureInitialised = pinchStarted = false;
  pointerDown = true;
  lastPivotPoint = {};
  StopRoutine(springBackRoutine_);
  StopRoutine(inertiaRoutine_);
  recentPointerPositions.clear();
}

void SlideablePanelScript::OnPointerMove(const eng::ui::PointerEvent& e) {
  if (!pointerDown || (!draggable && !zoomable)) return;
  const int touches = eng::Input::touchCount();
  if (touches == 0) {
    MousePanMove(e.position);
  } else if (touches == 1) {
    OneTouchMove(eng::Input::GetTouch(0).position, touches);
  } else {
    MultiTouchMove(touches);
  }
}

void SlideablePanelScript::OnPointerUp(const eng::ui::PointerEvent&) {
  if (!pointerDown) return;
  // The other fingers go on as a gesture of their own.
  if (eng::Input::touchCount() > 1 && !Ended(eng::Input::GetTouch(0))) return;
  dragStarted = pointerDown = gestureInitialised = pinchStarted = false;
  if (zoomable) RestartZoomBounceBack();
  if (draggable) {
    RestartBorderSpringBack();
    ComputeFling();
  }
}

// Only the primary finger sends pointer events; the others of a gesture the
// view has taken are read here once a frame.
void SlideablePanelScript::Update() {
  const float wheel = eng::Input::mouseScrollDelta().y;
  if (wheel != 0 && zoomable) WheelZoom(wheel);
  const int touches = eng::Input::touchCount();
  if (pointerDown && gestureInitialised && touches >= 2 && (draggable || zoomable)) MultiTouchMove(touches);
}

void SlideablePanelScript::RecordPointerPosition(eng::Vec2 p) {
  if (recentPointerPositions.size() >= kRecordedPositions) recentPointerPositions.erase(recentPointerPositions.begin());
  recentPointerPositions.push_back(p);
  lastPointerRecordTime = static_cast<float>(eng::Time::time());
}

void SlideablePanelScript::PanFromAnchor(eng::Vec2 pointerOffset) {
  eng::Vec3 proposed = dragAnchor + ConvertPointerDelta(pointerOffset);
  ClampPanPosition(ViewPosition(), proposed, dragAnchor);
  SetViewPosition(proposed);
}

// Mouse pans measure from the press.
void SlideablePanelScript::MousePanMove(eng::Vec2 position) {
  RecordPointerPosition(position);
  if (!dragStarted) {
    if (Distance(position, pointerPressPosition) < static_cast<float>(dragThreshold)) return;
    dragStarted = true;
  }
  if (draggable) PanFromAnchor(position - pointerPressPosition);
}

void SlideablePanelScript::OneTouchMove(eng::Vec2 touch, int touchCount) {
  RecordPointerPosition(touch);
  // A new gesture, or a finger lifted from a pinch: go on from where the view stands.
  if (!gestureInitialised || gestureTouchCount != touchCount) {
    gestureReferencePoint = touch;
    dragAnchor = ViewPosition();
    gestureInitialised = true;
    gestureTouchCount = touchCount;
    pinchStarted = false;
    RestartZoomBounceBack();
  }
  bool pan = dragStarted;
  if (!dragStarted && Distance(touch, gestureReferencePoint) >= static_cast<float>(dragThreshold))
    pan = dragStarted = true;
  if (pan && draggable) PanFromAnchor(touch - gestureReferencePoint);
  lastPivotPoint = touch;
}

void SlideablePanelScript::TakeMultiTouchReference(eng::Vec2 midpoint, float distance, int touchCount) {
  gestureReferencePoint = midpoint;
  dragAnchor = ViewPosition();
  gestureInitialised = true;
  gestureTouchCount = touchCount;
  pinchStartDistance = distance;
  lastPivotPoint = {};
  if (useCameraPositioning) {
    pinchStartZoom = CurrentZoom();
    return;
  }
  // A scale stretched past a limit starts from what the fingers would have set.
  const float s = PanelScale().x;
  if (s > maxZoomScale) {
    pinchBaseScale = UndoStretch(s, maxZoomScale, elacticityAllowance);
  } else if (s < PanelMinScale()) {
    pinchBaseScale = UndoStretch(s, PanelMinScale(), elacticityAllowance);
  } else {
    pinchBaseScale = s;
  }
}

void SlideablePanelScript::MultiTouchMove(int touchCount) {
  const eng::Vec2 a = eng::Input::GetTouch(0).position, b = eng::Input::GetTouch(1).position;
  const eng::Vec2 midpoint = (a + b) * 0.5f;
  const float distance = Distance(a, b);
  if (!gestureInitialised || gestureTouchCount != touchCount) TakeMultiTouchReference(midpoint, distance, touchCount);
  if (!dragStarted && Distance(midpoint, gestureReferencePoint) >= static_cast<float>(dragThreshold))
    dragStarted = true;
  if (!pinchStarted && std::fabs(distance - pinchStartDistance) > static_cast<float>(pinchDistanceThreshold)) {
    pinchStarted = true;
    StopRoutine(bounceBackRoutine_);
  }
  if (pinchStarted && zoomable) PinchZoom(distance, midpoint);
  if ((dragStarted || pinchStarted) && draggable) PanFromAnchor(midpoint - gestureReferencePoint);
  lastPivotPoint = midpoint;
}

void SlideablePanelScript::PinchZoom(float distance, eng::Vec2 midpoint) {
  const float ratio = pinchStartDistance > kMinPinchDistance ? distance / pinchStartDistance : 1.f;
  if (useCameraPositioning) {
    // The camera never shows a zoom beyond its limits.
    const float r = std::max(ratio, kMinPinchDistance);
    SetZoom(ClampZoom(pinchStartZoom / r, GetEffectiveMinZoomScale(), GetEffectiveMaxZoomScale()));
    return;
  }
  float s = pinchBaseScale * ratio;
  if (s > maxZoomScale) {
    s = StretchBeyondLimit(s, maxZoomScale, elacticityAllowance);
  } else if (s < PanelMinScale()) {
    s = StretchBeyondLimit(s, PanelMinScale(), elacticityAllowance);
  }
  const float before = PanelScale().x;
  SetPanelScale({s, s, s});
  // Keep the point between the fingers where it is.
  if (draggable && before != 0) {
    const float k = s / before;
    const eng::Vec2 shift = (PanelScreenPoint() - midpoint) * ((1 - k) / CanvasScaleFactor());
    eng::Vec3 p = ViewPosition();
    SetViewPosition({p.x - shift.x, p.y - shift.y, p.z});
    dragAnchor.x -= shift.x;
    dragAnchor.y -= shift.y;
  }
  pinchStartZoom = s;
}

// The velocity of the last recorded moves, weighted by whether they sped up
// or slowed down; a release long after the last move flings nothing.
void SlideablePanelScript::ComputeFling() {
  const size_t n = recentPointerPositions.size();
  const float now = static_cast<float>(eng::Time::time());
  if (n <= 1 || lastPointerRecordTime < now - positionRecordTimeInvalidAfter) return;
  eng::Vec2 displacement;
  std::vector<float> lengths;
  for (size_t i = 1; i < n; ++i) {
    const eng::Vec2 d = recentPointerPositions[i] - recentPointerPositions[i - 1];
    displacement = displacement + d;
    lengths.push_back(std::sqrt(d.SqrMagnitude()));
  }
  const float time = static_cast<float>(n - 1) * static_cast<float>(eng::Time::fixedDeltaTime());
  if (!(time > 0)) return;
  float k = 1;
  if (lengths.size() >= 2) {
    const float first = lengths.front(), last = lengths.back();
    if (first == 0 && last == 0) return;
    k = first == 0 ? 1.5f : std::clamp(last / first, 0.1f, 1.5f);
  }
  inertiaVelocity = displacement * (k / time);
  RestartInertia();
}

void SlideablePanelScript::WheelZoom(float deltaY) {
  float f = mouseWheelScrollZoomInMultiplier;
  if (!(f > 0)) return;
  if (deltaY < 0) f = 1 / f;
  const eng::Vec2 centre = ScreenSize() * 0.5f;
  const float old = CurrentZoom();
  if (old == 0) return;
  eng::Vec2 origin;  // the screen point of the view position before the zoom
  float ratio;
  if (useCameraPositioning) {
    if (!sceneCamera) return;
    origin = sceneCamera->WorldToScreenPoint(ViewPosition());
    SetZoom(ClampZoom(old / f, GetEffectiveMinZoomScale(), GetEffectiveMaxZoomScale()));
    ratio = CurrentZoom() / old;
  } else {
    if (!TilesPanel) return;
    origin = PanelScreenPoint();
    eng::Vec3 s = PanelScale();
    s.x = ClampZoom(s.x * f, PanelMinScale(), maxZoomScale);
    s.y = ClampZoom(s.y * f, PanelMinScale(), maxZoomScale);
    SetPanelScale(s);
    ratio = s.x / old;
  }
  // The zoom stays centred on the screen centre.
  const eng::Vec2 shift = (origin - centre) * ((1 - ratio) / CanvasScaleFactor());
  const eng::Vec3 p = ViewPosition();
  SetViewPosition({p.x - shift.x, p.y - shift.y, p.z});
}

}  // namespace sheep
