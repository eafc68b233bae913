/*
 * Turns scroll events into a small state machine with the flags armed_ and triggered_. The
 * indicator follows the pull until the trigger fires, then stays as it was until the reset.
 * Decisions are made inside scroll events, so letting go is noticed at the next one, while the
 * list springs back.
 */
#include "ui/loading_visual_trigger_script.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input.h"

namespace sheep {

void LoadingVisualTriggerScript::Start() {
  eng::Node* content = scrollContent.get();
  found_ = content && content->rect();
}

void LoadingVisualTriggerScript::VisitRefs(eng::RefVisitor& v) {
  v(scrollContent);
  v(scrollView);
  v(loadingHolder);
  v(fillingImage);
  v(fillingImageCanvasGroup);
  v(verticalLayoutRefresh);
  v(onTrigger);
}

float LoadingVisualTriggerScript::Travel() const {
  eng::RectTransform& content = *scrollContent->rect();
  eng::Node* view = scrollView.get();
  const float v = view && view->rect() ? view->rect()->rect().height : 0;
  float c = content.rect().height;
  if (view && c < v) c = v;  // a short list still ends at the bottom of the view
  const float y = content.localPosition().y;
  // With content 1000, view 400 and fromBottom, y 600 is the end and gives 0; y 700 gives -100. At
  // the top a downward pull makes y itself negative.
  const float d = fromBottom ? c - y - v : y;
  if (logging)
    eng::Log::Info("pull trigger " + node().Path() + ": content y " + std::to_string(y) + ", travel " +
                   std::to_string(d) + ", content " + std::to_string(c) + ", view " + std::to_string(v));
  return d;
}

void LoadingVisualTriggerScript::ShowIndicator(float share) {
  if (eng::ui::Image* image = fillingImage.get()) image->SetFillAmount(share);
  if (eng::ui::OpacityGroup* group = fillingImageCanvasGroup.get()) group->SetAlpha(share);
}

bool LoadingVisualTriggerScript::ScreenPressed() {
  return eng::Input::GetMouseButtonDown(0) || eng::Input::GetMouseButton(0) || eng::Input::touchCount() > 0;
}

void LoadingVisualTriggerScript::ScrollTrigger(eng::Vec2) {
  // A scroll event may arrive before Start has run; Travel relies on the content and its rectangle
  // being there.
  if (!found_) Start();
  if (!found_) return;
  const float d = Travel();
  const float t = std::max(triggerAfterTravel, 1e-3f);  // a zero distance would divide by zero
  const std::string where = node().Path();
  if (!(armed_ && triggered_)) {
    ShowIndicator(std::clamp(-d / t, 0.f, 1.f));
    if (!armed_ && d < -t) {
      armed_ = true;
      triggered_ = false;
      ShowIndicator(1);
      eng::Log::Info("pull trigger " + where + " armed");
    }
  }
  // With a distance of 150, arming needs d below -150 and firing d below -75 with nothing pressed.
  // A release at -50 does not fire, and triggered_ prevents a second run until the reset.
  if (armed_ && !triggered_ && d < -t / 2 && !ScreenPressed()) {
    triggered_ = true;
    eng::Log::Info("pull trigger " + where + " fired");
    onTrigger.Invoke();
    if (eng::Node* holder = loadingHolder.get()) holder->SetActive(true);
    eng::Log::Info("pull trigger " + where + " shows its loading holder");
    if (VerticalLayoutRefresh* refresh = verticalLayoutRefresh.get()) refresh->SetDirty();
  }
  if (armed_ && d > -kResetDistance) {
    ShowIndicator(0);
    armed_ = false;
    triggered_ = false;
    eng::Log::Info("pull trigger " + where + " reset");
    if (VerticalLayoutRefresh* refresh = verticalLayoutRefresh.get()) refresh->SetDirty();
  }
}

}  // namespace sheep
