#pragma once
// The tutorials: here what a game needs of them, the game-type tutorial's
// done check, its page start, closing the tutorial view and finishing a
// game-type tutorial.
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

  void VisitRefs(eng::RefVisitor& v) override;
};

}  // namespace sheep
