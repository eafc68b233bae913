#pragma once
// The body of one banner: follows a drag to the right, slides back, or past
// the swipe distance slides out, fades and closes; a tap runs the banner's
// action unless a drag just ended.
#include "engine/async/task.h"
#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/ui/event_system.h"

namespace sheep {

class DisplayNotificationManager;

class NotificationObjectScript : public eng::Component, public eng::ui::PointerHandler {
 public:
  static constexpr float kSwipeOutX = 250;    // past this the banner is swiped away
  static constexpr float kFollowMinX = 10;    // below this the body does not follow
  static constexpr float kSlideOutX = 1200;
  static constexpr float kSlideOutFactor = 0.037f;
  static constexpr float kSlideBackFactor = 0.1f;
  static constexpr double kFadeSeconds = 0.65;
  static constexpr double kCloseDelaySeconds = 0.2;
  static constexpr double kTapGuardSeconds = 0.03;

  eng::Vec2 pressPosition;      // screen pixels
  eng::Vec2 dragStartPosition;  // the body's local position
  eng::Ref<DisplayNotificationManager> notificationManager;  // set in the scene
  bool dismissed = false;
  bool dragging = false;
  eng::RoutineHandle slideRoutine;
  eng::RoutineHandle dragFlagRoutine;
  eng::Signal<> doOnClick;

  // The body's button calls this.
  void OnTap();

  unsigned handledEvents() const override { return eng::ui::kPointerDrag; }
  void OnBeginDrag(const eng::ui::PointerEvent& e) override;
  void OnDrag(const eng::ui::PointerEvent& e) override;
  void OnEndDrag(const eng::ui::PointerEvent& e) override;

  void VisitRefs(eng::RefVisitor& v) override {
    v(notificationManager);
    v(doOnClick);
  }

 private:
  void SetLocalX(float x);
  void StartSlideOut();
  eng::Task<> SlideRoutine(float target, float factor);
  eng::Task<> FadeRoutine();
  eng::Task<> DelayedCloseRoutine();
  eng::Task<> ClearDraggingRoutine();
};

}  // namespace sheep
