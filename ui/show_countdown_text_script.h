#pragma once
// A text that counts down to a moment on the server's clock. It redraws only
// when the whole number of seconds left changes, shows the zero text once the
// moment has passed and then tells onCountdownEnded, once per target.
#include "engine/base/date_time.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"
#include "ui/localization_manager.h"

namespace sheep {

class MainScript;

class ShowCountdownTextScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;
  int max_portions = 2;
  bool show_days = true, show_seconds = true;
  bool in_localized_view = true;  // false: the short "hh:mm:ss" form
  eng::Signal<> onCountdownEnded;

  // DateTime::Min() means no target.
  eng::DateTime TargetTime() const { return targetTime_; }
  void SetCountdownTarget(eng::DateTime target);
  void RestartCountdown();

  void Start() override;
  void OnEnable() override;
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  bool HasTarget() const { return targetTime_ != eng::DateTime::Min(); }
  bool FindText();
  eng::DateTime Now() const;
  // The text for the time left until `until`; DateTime::Min() gives the zero text.
  void Show(eng::DateTime until);
  void StartCountdown();
  eng::Task<> CountdownRoutine();

  eng::DateTime targetTime_ = eng::DateTime::Min();
  eng::Ref<eng::ui::Text> text_;
  InstanceFlag ended_;
};

}  // namespace sheep
