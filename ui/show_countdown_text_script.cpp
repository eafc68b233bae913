/*
 * Runs one coroutine on an active object that draws the time left and then sleeps until the
 * whole-second count changes. Setting a target, restarting or enabling the object replaces that
 * coroutine; they share the target, the text reference and the ended flag. The end signal is
 * raised at the coroutine's tail, so a target that expires on an inactive object is reported only
 * after the object is enabled again.
 */
#include "ui/show_countdown_text_script.h"

#include <cmath>

#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "ui/localization_start_helper.h"

namespace sheep {

namespace {

int64_t WholeSecondsUntil(eng::DateTime until, eng::DateTime now) {
  // Rounds down, not toward zero: 0.4 s left gives 0 and 0.4 s past gives -1, so the wait in
  // CountdownRoutine ends as the moment passes. Truncation would give 0 for both and hold the loop
  // for up to another second.
  const double seconds = static_cast<double>((until - now).count()) / eng::DateTime::kTicksPerSecond;
  return static_cast<int64_t>(std::floor(seconds));
}

}  // namespace

void ShowCountdownTextScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(onCountdownEnded);
  v(text_);
}

bool ShowCountdownTextScript::FindText() {
  if (!text_) text_ = node().Get<eng::ui::Text>();
  return static_cast<bool>(text_);
}

eng::DateTime ShowCountdownTextScript::Now() const {
  if (const MainScript* hub = mainscript.get()) return hub->GetServerCorrectedNow();
  return eng::Time::DeviceUtcNow();
}

void ShowCountdownTextScript::Show(eng::DateTime until) {
  eng::ui::Text* text = text_.get();
  MainScript* hub = mainscript.get();
  LocalizationStartHelper* helper = hub ? hub->localizationStartHelper.get() : nullptr;
  if (!text || !helper) return;
  text->SetText(in_localized_view ? helper->FormatDurationText(0, max_portions, show_days, show_seconds, until)
                                  : helper->FormatDurationTextShort(0, max_portions, until));
}

void ShowCountdownTextScript::Start() {
  FindText();
  if (!HasTarget()) Show(eng::DateTime::Min());
}

void ShowCountdownTextScript::OnEnable() {
  FindText();
  if (!HasTarget()) {
    Show(eng::DateTime::Min());
    return;
  }
  StartCountdown();
}

void ShowCountdownTextScript::SetCountdownTarget(eng::DateTime target) {
  targetTime_ = target;
  RestartCountdown();
}

void ShowCountdownTextScript::RestartCountdown() {
  // Cleared even for an unchanged target, so the same moment can be announced again.
  ended_ = false;
  StartCountdown();
}

void ShowCountdownTextScript::StartCountdown() {
  if (!node().activeInHierarchy()) return;
  // The countdown is this component's only routine; stopping all of them
  // leaves a clone's countdown alone, which a copied handle would not.
  StopAllRoutines();
  StartRoutine(CountdownRoutine(), "CountdownRoutine");
}

eng::Task<> ShowCountdownTextScript::CountdownRoutine() {
  eng::Until textFound{[this] { return FindText(); }};
  co_await textFound;
  if (node().activeInHierarchy()) {
    while (targetTime_ >= Now() && node().activeInHierarchy()) {
      Show(targetTime_);
      const int64_t shown = WholeSecondsUntil(targetTime_, Now());
      eng::Until nextSecond{[this, shown] { return WholeSecondsUntil(targetTime_, Now()) != shown; }};
      co_await nextSecond;
    }
    Show(eng::DateTime::Min());
  }
  // HasTarget keeps a restart without a target silent. The time check does the same when the loop
  // ended because the object went inactive with the moment still ahead.
  if (!ended_ && HasTarget() && targetTime_ < Now()) {
    ended_ = true;  // before the listeners, so one of them may set the next target
    onCountdownEnded.Invoke();
  }
}

}  // namespace sheep
