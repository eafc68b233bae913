#pragma once
// The page scripts of the game-mode tutorials, one table per game type,
// as the page driver (tutorial_game_mode.cpp) reads them.
#include <cstddef>

#include "gameplay/gameplay_records.h"
#include "ui/text_pair.h"

namespace sheep {

class GamePlayManagerScript;
class TutorialManagerScript;

// One page as it is set up: an action may drop the page's panel.
struct GameModePageRun {
  TutorialManagerScript& tutorial;
  GamePlayManagerScript& game;
  GamePlayType type;
  int page;
  bool showPanel = true;
};

struct GameModeTutorialPage {
  TextPair text{nullptr, nullptr};  // no English text: the page shows no panel
  TextPair button{nullptr, nullptr};
  void (*act)(GameModePageRun&) = nullptr;
  bool closing = false;        // the next button finishes the tutorial
  bool comboVariable = false;  // the text carries the combo's inline variable
};

// The page of a type, or null outside the type's table.
const GameModeTutorialPage* FindGameModeTutorialPage(GamePlayType type, int page);
// The closing page of a type.
int GameModeTutorialClosingPage(GamePlayType type);

// The combo text's inline variable.
inline constexpr const char* kComboTargetPlaceholder = "{combo}";
inline constexpr const char* kComboTargetValue = "5";

}  // namespace sheep
