#pragma once
// The pan-and-zoom view of the farm world. In camera mode it moves the main
// camera and sets its orthographic size; in panel mode it moves an interface
// panel and scales it. Other managers fly it to a point with
// FocusViewOnTarget, switch `draggable` and `zoomable`, and forward the
// pointer events of controls that lie inside it.
//
// Files: geometry, limits and the focus flight here; press, move, release,
// pinch and wheel in slideable_panel_gestures.cpp; fling, spring-back and
// bounce-back in slideable_panel_routines.cpp.
#include <utility>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/input/input.h"
#include "engine/scene/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace sheep {

class MainScript;

class SlideablePanelScript : public eng::Component, public eng::ui::PointerHandler {
 public:
  // The canvas is laid out for this reference width.
  static constexpr float kReferenceWidth = 1080;

  // Scene settings.
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> TilesPanel;       // panel mode: the moved and scaled panel
  eng::Ref<eng::ui::Canvas> myCanvas;   // scale factor and world scale of the interface
  eng::Ref<eng::Camera> sceneCamera;    // camera mode: the camera the view moves
  eng::Ref<eng::Node> containerTransform;  // a rectangle: its edges bound the pan; none: no bounds
  bool draggable = true;
  bool zoomable = true;
  bool useCameraPositioning = true;
  // Zoom limits: orthographic sizes in camera mode, panel scales in panel mode.
  float minZoomScale = 3, maxZoomScale = 30;
  float elacticityAllowance = 1;  // panel mode: the stretch beyond a limit uses log base 2 / this
  float mouseWheelScrollZoomInMultiplier = 1.1f;
  float cameraUsageZoomMultiplier = 1;  // camera mode: multiplies both limits; 0 counts as 1
  float dragBorderElasticityAllowance = 100;
  float dragBorderElasticityAllowanceForCameraUse = 100;  // world units
  int dragThreshold = 10;                                 // pixels
  float inertiaDecay = 0.95f;                             // per frame
  float minimumVelocity = 10;                             // pixels per second
  float positionRecordTimeInvalidAfter = 0.1f;            // seconds

  float newCameraOrdersBlockedUntil = 0;  // game time

  // Pointer handlers; controls inside the view call them to pass events through.
  unsigned handledEvents() const override { return eng::ui::kPointerDown | eng::ui::kPointerUp | eng::ui::kPointerDrag; }
  void OnPointerDown(const eng::ui::PointerEvent& e) override;
  void OnPointerMove(const eng::ui::PointerEvent& e);  // a drag step
  void OnPointerUp(const eng::ui::PointerEvent& e) override;
  void OnDrag(const eng::ui::PointerEvent& e) override { OnPointerMove(e); }
  // The wheel, and the fingers of a pinch that send no pointer events of their own.
  void Update() override;

  // fitTarget: a rectangle node whose world corners the view fits; null for none.
  void FocusViewOnTarget(eng::Node* positionTarget, eng::Node* fitTarget, float duration, bool useQuickStartCurve,
                         bool skipBorderClamp, bool skipZoomBounce, bool keepUserControl, float zoomBump,
                         float targetZoom, float blockNewOrdersUntil = 0);
  float GetFitZoomForTarget(const eng::Node& fitTarget) const;
  float GetEffectiveMaxZoomScale() const;
  float GetEffectiveMinZoomScale() const;
  // (minimum, maximum) of the view position on one axis.
  std::pair<float, float> GetPanLimits(bool horizontal) const;
  void CheckCustomScaleToFitZoomScale();
  bool focusAnimationRunning() const { return focusRoutine_.Running(); }
  bool pressInProgress() const { return pointerDown; }

  static eng::AnimationCurve MakeDefaultFocusCurve();
  static eng::AnimationCurve MakeQuickStartFocusCurve();
  static eng::AnimationCurve MakeZoomBumpCurve();
  // The panel-mode stretch of a scale s past the limit, and its inverse. Both
  // stay finite and positive for any input.
  static float StretchBeyondLimit(float s, float limit, float elasticity);
  static float UndoStretch(float s, float limit, float elasticity);

  void VisitRefs(eng::RefVisitor& v) override;

 private:
  struct ClampResult {
    bool altered = false, pastEdge = false;
  };
  // Content edges in the view's own units.
  struct Edges {
    float left, right, bottom, top;
  };

  // ---- geometry (slideable_panel_script.cpp) ----
  // Within [lo, hi], or lo when the limits cross.
  static float ClampZoom(float v, float lo, float hi);
  eng::Vec3 ViewPosition() const;
  void SetViewPosition(eng::Vec3 p);
  float CurrentZoom() const;
  void SetZoom(float zoom);
  eng::Vec3 PanelScale() const;
  void SetPanelScale(eng::Vec3 s);
  float ZoomMultiplier() const;
  float InterfaceScale() const;
  float CanvasScaleFactor() const;
  eng::Vec3 CanvasWorldScale() const;
  static eng::Vec2 ScreenSize();
  // Half the visible width and height around the view position.
  eng::Vec2 HalfView() const;
  bool ContentEdges(Edges& out) const;
  // A pointer movement in screen pixels as a movement of the view position.
  eng::Vec3 ConvertPointerDelta(eng::Vec2 d) const;
  // Panel mode: the panel's origin on the screen.
  eng::Vec2 PanelScreenPoint() const;
  float PanelMinScale() const { return minZoomScale / InterfaceScale(); }
  ClampResult ClampPanPosition(eng::Vec3 current, eng::Vec3& proposed, eng::Vec3& anchor);
  void RestoreUserControl();

  // ---- gestures (slideable_panel_gestures.cpp) ----
  void RecordPointerPosition(eng::Vec2 p);
  void MousePanMove(eng::Vec2 position);
  void OneTouchMove(eng::Vec2 touch, int touchCount);
  void MultiTouchMove(int touchCount);
  void TakeMultiTouchReference(eng::Vec2 midpoint, float distance, int touchCount);
  void PinchZoom(float distance, eng::Vec2 midpoint);
  void PanFromAnchor(eng::Vec2 pointerOffset);
  void ComputeFling();
  void WheelZoom(float deltaY);

  // ---- routines (slideable_panel_routines.cpp) ----
  bool Pinching() const;
  void ShiftPanelForZoomPivot(float ratio);
  void RestartInertia();
  void RestartBorderSpringBack();
  void RestartZoomBounceBack();
  eng::Task<> InertiaRoutine();
  eng::Task<> BorderSpringBackRoutine();
  eng::Task<> ZoomBounceBackRoutine();
  eng::Task<> FocusRoutine(eng::Ref<eng::Node> positionTarget, eng::Ref<eng::Node> fitTarget, float duration,
                           bool useQuickStartCurve, bool skipBorderClamp, bool skipZoomBounce,
                           bool keepUserControl, float zoomBump, float targetZoom);

  // Gesture state.
  bool pointerDown = false;
  bool dragStarted = false;
  bool gestureInitialised = false;
  bool pinchStarted = false;
  int gestureTouchCount = 0;
  eng::Vec2 pointerPressPosition, gestureReferencePoint, lastPivotPoint;
  eng::Vec3 dragAnchor;
  float pinchStartDistance = 0, pinchStartZoom = 0, pinchBaseScale = 1;
  std::vector<eng::Vec2> recentPointerPositions;
  float lastPointerRecordTime = 0;
  int pinchDistanceThreshold = 0;
  eng::Vec2 inertiaVelocity;

  eng::RoutineHandle inertiaRoutine_, springBackRoutine_, bounceBackRoutine_, focusRoutine_;
  // Set while a focus holds the player's pan and zoom switches; a newer order
  // that stops it takes the saved values over, so they are not lost.
  bool controlTaken_ = false;
  bool savedDraggable_ = true, savedZoomable_ = true;
};

}  // namespace sheep
