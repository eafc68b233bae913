#pragma once
// The pan-and-zoom view of the farm world. In camera mode it moves the main
// camera and sets its orthographic size. Other managers fly it to a point
// with FocusViewOnTarget, switch `draggable` and `zoomable`, and forward the
// pointer events of controls that lie inside it.
#include "engine/anim/animation_curve.h"
#include "engine/input/input.h"
#include "engine/scene/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/event_system.h"

namespace sheep {

class MainScript;

class SlideablePanelScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Camera> sceneCamera;  // camera mode: the camera the view moves
  bool useCameraPositioning = true;
  bool draggable = true;
  bool zoomable = true;
  // Zoom limits of camera mode (orthographic sizes).
  float minZoomScale = 3, maxZoomScale = 30;
  float newCameraOrdersBlockedUntil = 0;  // game time

  // Pointer handlers; controls inside the view call them to pass events through.
  void OnPointerDown(const eng::ui::PointerEvent& e);
  void OnPointerMove(const eng::ui::PointerEvent& e);  // a drag step
  void OnPointerUp(const eng::ui::PointerEvent& e);

  // fitTarget: a rectangle node whose world corners the view fits; null for none.
  void FocusViewOnTarget(eng::Node* positionTarget, eng::Node* fitTarget, float duration, bool useQuickStartCurve,
                         bool skipBorderClamp, bool skipZoomBounce, bool keepUserControl, float zoomBump,
                         float targetZoom, float blockNewOrdersUntil = 0);
  float GetFitZoomForTarget(const eng::Node& fitTarget) const;
  float GetEffectiveMaxZoomScale() const;
  float GetEffectiveMinZoomScale() const;
  bool focusAnimationRunning() const { return focusRoutine_.Running(); }
  bool pressInProgress() const { return pressInProgress_; }

  static eng::AnimationCurve MakeDefaultFocusCurve();
  static eng::AnimationCurve MakeQuickStartFocusCurve();
  static eng::AnimationCurve MakeZoomBumpCurve();

  void VisitRefs(eng::RefVisitor& v) override;

 private:
  struct ClampResult {
    bool altered = false, pastEdge = false;
  };
  eng::Vec3 ViewPosition() const;
  void SetViewPosition(eng::Vec3 p);
  float CurrentZoom() const;
  void SetZoom(float zoom);
  ClampResult ClampPanPosition(eng::Vec3 current, eng::Vec3& proposed, eng::Vec3& anchor);
  void RestartBorderSpringBack();
  void RestartZoomBounceBack();
  void RestoreUserControl();

  eng::Task<> FocusRoutine(eng::Ref<eng::Node> positionTarget, eng::Ref<eng::Node> fitTarget, float duration,
                           bool useQuickStartCurve, bool skipBorderClamp, bool skipZoomBounce,
                           bool keepUserControl, float zoomBump, float targetZoom);
  eng::RoutineHandle focusRoutine_;
  bool pressInProgress_ = false;
  // Set while a focus holds the player's pan and zoom switches; a newer order
  // that stops it takes the saved values over, so they are not lost.
  bool controlTaken_ = false;
  bool savedDraggable_ = true, savedZoomable_ = true;
};

}  // namespace sheep
