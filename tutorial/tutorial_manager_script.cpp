/*
 * Answers whether a game type's tutorial still has to run, starts the check of the tutorial
 * states, and lists the component's references for the engine. The answer is worked out from the
 * player data on each call and nothing is cached here, so a change in that data shows at the next
 * call.
 */
#include "tutorial/tutorial_manager_script.h"

#include <algorithm>

#include "core/main_script.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {
namespace {

bool PlayedBefore(const UserGameTypeScoresInfoResult& saved, GamePlayType type) {
  // An entry with zero plays does not count, and the search goes on past it.
  for (const UserGameTypeScoreInfo& entry : saved.user_game_scores_info)
    if (entry.game_type == static_cast<int>(type) && entry.times_played > 0) return true;
  return false;
}

}  // namespace

bool TutorialManagerScript::IsGameTypeTutorialDone(GamePlayType type) const {
  MainScript* hub = mainscript.get();
  // Without the hub there is no player data, and the tutorial counts as not done.
  if (!hub) return false;
  const PlayerData& data = hub->GetPlayerData();
  if (data.skipAllTutorials) return true;
  const auto& played = data.locallyPlayedGameTypeTutorials;
  // The local list is enough by itself, so a tutorial can count as done while the score result is
  // still empty.
  if (std::find(played.begin(), played.end(), type) != played.end()) return true;
  return data.user_game_type_scores_info_result && PlayedBefore(*data.user_game_type_scores_info_result, type);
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
  // An eng::Ref member added to the class needs its place in this method, or the visitor does not
  // get to see it.
  for (eng::Ref<eng::Node>* n : {&CountTutorialCountingArea, &CountTutorialPerfectArea, &CountTutorialPenaltyArea,
                                 &watchGameType_AutoManualButton, &watchGameType_VaryingHeightButton,
                                 &watchGameType_FloatingPointsOnButton, &watchGameType_SheepJumpFrequencySlider})
    v(*n);
  v(mainMenuPanel_farmViewButton);
  v(mainMenuPanel_barnSheepsButton);
  v(farmSignBillboardButtonAreaOnWorldMap);
  v(topPanelMarketButton);
  v(topPanelDailyObjectivesButton);
}

}  // namespace sheep
