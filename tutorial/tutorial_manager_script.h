#pragma once
// The tutorials: here what a game needs of them, the game-type tutorial's
// done check, its page start, closing the tutorial view and finishing a
// game-type tutorial; and the report of a finished feature tutorial to the
// server (tutorial_states.cpp).
#include <optional>
#include <string>

#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "gameplay/gameplay_records.h"

namespace sheep {

class MainScript;

class TutorialManagerScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> tutorialViewPanel;
  bool tutorialViewOpen = false;
  float tutorialViewClosedTime = 0;  // real time
  GamePlayType currentGameTypeTutorial = GamePlayType::Count;
  int currentGameTypeTutorialPage = -1;

  bool IsGameTypeTutorialDone(GamePlayType type) const;
  void StartGameTypeTutorialPage(GamePlayType type, int pageIndex, bool flag);
  void CloseTutorialView();
  void FinishGameTypeTutorial(GamePlayType type);
  void CheckToShowAnyTutorial(bool disable_recheck);

  // Sets the tutorial's state in the saved states, sends it and takes the
  // server's states from the answer; the same name finished again within
  // 30 s of game time is not sent. Runs on without a result.
  void SetUserFinishedTutorialStateRequestToServer(const std::string& tutorial_name, bool set_state);
  // The last name sent as finished, and when (game time; 0 = never).
  std::optional<std::string> lastSentFinishedTutorialName;
  float lastSentFinishedTutorialTime = 0;

  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::Task<> SetFinishedStateRoutine(std::string tutorial_name, bool set_state);
};

}  // namespace sheep
