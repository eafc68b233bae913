/*
 * Turns the pointer events of one button into jump presses and releases and shares them with the
 * map panel. OnPointerDown notes the time and whether several fingers are down; OnDrag and
 * OnPointerUp then ask GestureBelongsToMap who gets the event.
 */
#include "gameplay/game_sheep_jump_button_click_script.h"

#include <algorithm>

#include "core/main_script.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "farm/slideable_panel_script.h"
#include "gameplay/game_play_manager_script.h"

namespace sheep {
namespace {

// Touches that have just ended may still be in the list, so they are left out of the count.
int TouchesDown() {
  const std::vector<eng::Touch>& touches = eng::Input::touches();
  return static_cast<int>(std::count_if(touches.begin(), touches.end(), [](const eng::Touch& t) {
    return t.phase != eng::TouchPhase::Ended && t.phase != eng::TouchPhase::Canceled;
  }));
}

GamePlayManagerScript* Game(const eng::Ref<MainScript>& hub) {
  return hub ? hub->gamePlayManagerScript.get() : nullptr;
}

}  // namespace

void GameSheepJumpButtonClickScript::OnPointerDown(const eng::ui::PointerEvent& e) {
  if (slideablePanelScript) slideablePanelScript->OnPointerDown(e);
  GamePlayManagerScript* game = Game(mainscript);
  if (game) game->PressJumpButton();
  pressTime = static_cast<float>(eng::Time::time());
  // A press at 10.0 counts as 10.3, so the map takes over after 10.5 instead of 10.2.
  if (game && game->currentGamePlayType == GamePlayType::SheepRush) pressTime += kSheepRushPressShift;
  multiTouchGesture = TouchesDown() > 1;
}

void GameSheepJumpButtonClickScript::OnDrag(const eng::ui::PointerEvent& e) {
  if (GestureBelongsToMap() && slideablePanelScript) slideablePanelScript->OnPointerMove(e);
}

void GameSheepJumpButtonClickScript::OnPointerUp(const eng::ui::PointerEvent& e) {
  if (slideablePanelScript) slideablePanelScript->OnPointerUp(e);
  if (!GestureBelongsToMap())
    if (GamePlayManagerScript* game = Game(mainscript)) game->ReleaseJumpButton();
  // Cleared last, because the release check above still needs the mark.
  if (TouchesDown() == 0) multiTouchGesture = false;
}

bool GameSheepJumpButtonClickScript::GestureBelongsToMap() const {
  return multiTouchGesture && pressTime < static_cast<float>(eng::Time::time()) - kGestureSeconds;
}

void GameSheepJumpButtonClickScript::VisitRefs(eng::RefVisitor& v) {
  v(slideablePanelScript);
  v(mainscript);
}

}  // namespace sheep
