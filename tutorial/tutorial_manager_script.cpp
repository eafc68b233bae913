#include "tutorial/tutorial_manager_script.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "gameplay/game_play_manager_script.h"

namespace sheep {
namespace {

bool PlayedBefore(const UserGameTypeScoresInfoResult& saved, GamePlayType type) {
  for (const UserGameTypeScoreInfo& entry : saved.user_game_scores_info)
    if (entry.game_type == static_cast<int>(type) && entry.times_played > 0) return true;
  return false;
}

}  // namespace

bool TutorialManagerScript::IsGameTypeTutorialDone(GamePlayType type) const {
  MainScript* hub = mainscript.get();
  if (!hub) return false;
  const PlayerData& data = hub->GetPlayerData();
  if (data.skipAllTutorials) return true;
  const auto& played = data.locallyPlayedGameTypeTutorials;
  if (std::find(played.begin(), played.end(), type) != played.end()) return true;
  return data.user_game_type_scores_info_result && PlayedBefore(*data.user_game_type_scores_info_result, type);
}

// The page driver comes with the tutorial pages; until then the start is only recorded.
void TutorialManagerScript::StartGameTypeTutorialPage(GamePlayType type, int pageIndex, bool /*flag*/) {
  currentGameTypeTutorial = type;
  currentGameTypeTutorialPage = pageIndex;
}

void TutorialManagerScript::CloseTutorialView() {
  tutorialViewOpen = false;
  tutorialViewClosedTime = static_cast<float>(eng::Time::realtimeSinceStartup());
  if (eng::Node* panel = tutorialViewPanelTransform.get()) panel->SetActive(false);
}

void TutorialManagerScript::FinishGameTypeTutorial(GamePlayType type) {
  CloseTutorialView();
  MainScript* hub = mainscript.get();
  if (!hub) return;
  PlayerData& data = hub->GetPlayerData();
  auto& played = data.locallyPlayedGameTypeTutorials;
  if (std::find(played.begin(), played.end(), type) == played.end()) played.push_back(type);
  data.floatingPointTutorialShown = true;
  currentGameTypeTutorialPage = -1;

  GamePlayManagerScript* game = hub->gamePlayManagerScript.get();
  if (!game) return;
  // The guided game ends without ending screen and without submission.
  game->gameEndTime = static_cast<float>(eng::Time::realtimeSinceStartup());
  game->gameTimeStarted = false;
  game->gamePaused = false;
  game->inGame = false;
  game->jumpClickHoldStarted = false;
  game->waitingForContinueGameWithGemPrompt = false;
  if (eng::Node* box = game->gameScoreBoxHolderTransform.get()) box->SetActive(false);
  // Points the guided pages spawned would otherwise float on into the real game.
  game->ClearFloatingPoints();
  game->StartGameMode(static_cast<int>(type));
}

void TutorialManagerScript::Start() { CheckTutorialStatesAtStart(); }

void TutorialManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(tutorialViewPanelTransform);
  v(tutorialViewPanelAnimator);
  v(tutorialViewPanelText);
  v(tutorialViewPanelNextButton);
  v(tutorialViewPanelNextButtonText);
  v(tutorialCircleMaskTransform);
  v(tutorialBackgroundFullClickBlocker);
  v(tutorialBackgroundSquareClickBlockerHolder);
  v(mainMenuPanel_farmViewButton);
  v(mainMenuPanel_barnSheepsButton);
  v(farmSignBillboardButtonAreaOnWorldMap);
  v(topPanelMarketButton);
  v(topPanelDailyObjectivesButton);
}

}  // namespace sheep
