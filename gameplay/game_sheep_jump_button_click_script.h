#pragma once
// The large jump button over the game field. A press and a release go to the
// game-play manager; every event also goes to the map view, and a two-finger
// gesture held a moment pans or zooms the map instead of being played.
#include "engine/scene/component.h"
#include "engine/ui/event_system.h"

namespace sheep {

class MainScript;
class SlideablePanelScript;

class GameSheepJumpButtonClickScript : public eng::Component, public eng::ui::PointerHandler {
 public:
  // A two-finger gesture held longer than this after its press belongs to the map.
  static constexpr float kGestureSeconds = 0.2f;
  // SheepRush taps come fast: its presses count as later, so a gesture needs longer.
  static constexpr float kSheepRushPressShift = 0.3f;

  eng::Ref<SlideablePanelScript> slideablePanelScript;
  eng::Ref<MainScript> mainscript;

  unsigned handledEvents() const override { return eng::ui::kPointerDown | eng::ui::kPointerUp | eng::ui::kPointerDrag; }
  void OnPointerDown(const eng::ui::PointerEvent& e) override;
  void OnPointerUp(const eng::ui::PointerEvent& e) override;
  void OnDrag(const eng::ui::PointerEvent& e) override;
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  // The gesture has been held long enough to be the map's.
  bool GestureBelongsToMap() const;

  float pressTime = 0;  // game time
  bool multiTouchGesture = false;
};

}  // namespace sheep
