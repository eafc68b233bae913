#pragma once
// A button inside the map view. It passes its press, moves and release on to
// the view, so the player can drag the map from it, and does not click when
// the pointer moved away from the press. On a raycast target without a
// button it only passes the events on.
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/event_system.h"

namespace sheep {

class SlideablePanelScript;

class ButtonInSlideablePanel : public eng::Component, public eng::ui::PointerHandler {
 public:
  eng::Ref<SlideablePanelScript> slideablePanelScript;

  unsigned handledEvents() const override { return eng::ui::kPointerDown | eng::ui::kPointerUp | eng::ui::kPointerDrag; }
  void OnPointerDown(const eng::ui::PointerEvent& e) override;
  void OnDrag(const eng::ui::PointerEvent& e) override;
  void OnPointerUp(const eng::ui::PointerEvent& e) override;
  // Raises the click of the button on this object, when there is one.
  void InvokeButtonClick();
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  // Pixels the pointer may move from the press and still click.
  static constexpr float buttonMoveTolerance = 10;
  static constexpr double kReenableSeconds = 0.02;
  eng::Task<> ReenableButtonAfterRelease();

  eng::Vec2 pressPosition_;
  bool pressed_ = false;
  eng::RoutineHandle reenable_;
};

}  // namespace sheep
