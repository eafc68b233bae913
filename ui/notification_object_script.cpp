/*
 * Moves the banner body with a rightward drag, slides it back on release, and dismisses it as soon
 * as the drag passes the threshold. Once dismissed is set, taps and drags are ignored while
 * separate routines slide, fade and close the banner. The slide and the drag flag each keep a
 * handle, so a new drag can stop the earlier routine before it moves the body or clears the flag.
 */
#include "ui/notification_object_script.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "ui/display_notification_manager.h"

namespace sheep {

void NotificationObjectScript::OnTap() {
  // A swiped banner is on its way out; its action no longer applies.
  if (dragging || dismissed) return;
  doOnClick.Invoke();
}

void NotificationObjectScript::OnBeginDrag(const eng::ui::PointerEvent& e) {
  if (dismissed) return;
  if (slideRoutine) StopRoutine(slideRoutine);
  if (dragFlagRoutine) StopRoutine(dragFlagRoutine);
  pressPosition = e.pressPosition;
  dragStartPosition = node().transform().localPosition().xy();
}

void NotificationObjectScript::OnDrag(const eng::ui::PointerEvent& e) {
  if (dismissed) return;
  // With the body at 0 and the press at 300, a pointer at 420 gives 120 and the body follows; at
  // 560 it gives 260, which is past kSwipeOutX.
  float x = dragStartPosition.x + (e.position.x - pressPosition.x);
  if (x > kSwipeOutX) {
    dismissed = true;
    StartSlideOut();
    return;
  }
  // Returning before dragging is set lets a press that moves only this little still count as a
  // tap.
  if (x < kFollowMinX) return;
  dragging = true;
  SetLocalX(x);
}

void NotificationObjectScript::OnEndDrag(const eng::ui::PointerEvent&) {
  if (!dismissed) {
    if (slideRoutine) StopRoutine(slideRoutine);
    slideRoutine = StartRoutine(SlideRoutine(0, kSlideBackFactor), "notification slide back");
  }
  if (dragFlagRoutine) StopRoutine(dragFlagRoutine);
  // The flag outlasts the release by kTapGuardSeconds, so a click that arrives right after the
  // drag is still ignored by OnTap.
  dragFlagRoutine = StartRoutine(ClearDraggingRoutine(), "notification drag flag");
}

void NotificationObjectScript::SetLocalX(float x) {
  eng::Vec3 p = node().transform().localPosition();
  p.x = x;
  node().transform().SetLocalPosition(p);
}

void NotificationObjectScript::StartSlideOut() {
  if (slideRoutine) StopRoutine(slideRoutine);
  slideRoutine = StartRoutine(SlideRoutine(kSlideOutX, kSlideOutFactor), "notification slide out");
  StartRoutine(FadeRoutine(), "notification fade");
  StartRoutine(DelayedCloseRoutine(), "notification close");
}

eng::Task<> NotificationObjectScript::SlideRoutine(float target, float factor) {
  factor = std::clamp(factor, 0.0f, 1.0f);
  while (true) {
    float x = node().transform().localPosition().x;
    // Each step covers a share of the remaining distance: at factor 0.1, 100 left becomes 90, then
    // 81, until 0.1 or less remains. The negated test also ends the loop if x is NaN.
    if (!(std::fabs(target - x) > 0.1f)) break;
    SetLocalX(x + (target - x) * factor);
    co_await eng::FixedStep{};
  }
}

eng::Task<> NotificationObjectScript::FadeRoutine() {
  double start = eng::Time::time();
  while (true) {
    float alpha = static_cast<float>(std::max(0.0, 1.0 - (eng::Time::time() - start) / kFadeSeconds));
    if (auto* group = node().Get<eng::ui::OpacityGroup>()) group->SetAlpha(alpha);
    if (alpha <= 0) break;
    co_await eng::FixedStep{};
  }
}

eng::Task<> NotificationObjectScript::DelayedCloseRoutine() {
  co_await eng::Seconds{kCloseDelaySeconds};
  eng::Node* root = node().parent();
  DisplayNotificationManager* manager = notificationManager.get();
  if (!manager) {
    eng::Log::Warn("notification banner " + node().Path() + " has no manager to close it");
    co_return;
  }
  if (root) manager->CloseNotification(*root);
}

eng::Task<> NotificationObjectScript::ClearDraggingRoutine() {
  co_await eng::Seconds{kTapGuardSeconds};
  dragging = false;
}

}  // namespace sheep
