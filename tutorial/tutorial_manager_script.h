#pragma once
// The tutorials. Feature tutorials: their finished states and server sync
// (tutorial_states.cpp), the choice of the next due one and its recheck
// (tutorial_selection.cpp), and the page driver that runs their pages
// (tutorial_page_driver.cpp, pages in feature_tutorial_page.h). Game-mode
// tutorials drive the first game of each type page by page
// (tutorial_game_mode.cpp: the driver and the view; tutorial_game_mode_pages.cpp:
// the page scripts; tutorial_game_mode_waits.cpp: the waits and spawners).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/async/task.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "gameplay/gameplay_records.h"

namespace sheep {

class MainScript;
class GamePlayManagerScript;
class LocalizedTextParagraph;
struct GameModeTutorialPage;

class TutorialManagerScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;
  // ---- The view panel both tutorial kinds share (set in the scene) ----
  eng::Ref<eng::Node> tutorialViewPanelTransform;
  eng::Ref<eng::Animator> tutorialViewPanelAnimator;
  eng::Ref<LocalizedTextParagraph> tutorialViewPanelText;
  eng::Ref<eng::Node> tutorialViewPanelNextButton;
  eng::Ref<LocalizedTextParagraph> tutorialViewPanelNextButtonText;
  eng::Ref<eng::Node> tutorialCircleMaskTransform;
  eng::Ref<eng::Node> tutorialBackgroundFullClickBlocker;
  eng::Ref<eng::Node> tutorialBackgroundSquareClickBlockerHolder;
  float lastTutorialViewHideTime = 0;  // game time
  // ---- end of the shared view panel ----

  // ---- Game-mode tutorials (tutorial_game_mode*.cpp) ----
  // The view panel's animator flag: on shows the panel.
  static constexpr const char* kTutorialViewOpenFlag = "Open";
  static constexpr const char* kTutorialPageSound = "tutorial_page";
  // Marked zones of the Count field and the Watch controls the pages point at.
  eng::Ref<eng::Node> CountTutorialCountingArea, CountTutorialPerfectArea, CountTutorialPenaltyArea;
  eng::Ref<eng::Node> watchGameType_AutoManualButton, watchGameType_VaryingHeightButton,
      watchGameType_FloatingPointsOnButton, watchGameType_SheepJumpFrequencySlider;
  // The running jump-hold demonstration (a routine of the game manager).
  eng::RoutineSlot jumpHoldDemoRoutine;
  // One page as it runs: what its next button sets off.
  struct GameTypeTutorialPageState {
    GamePlayType type = GamePlayType::Count;
    int page = 0;
    eng::Signal<> nextActions;
  };
  std::shared_ptr<GameTypeTutorialPageState> currentGameTypeTutorialPageState;

  void Start() override;

  bool IsGameTypeTutorialDone(GamePlayType type) const;
  void StartGameTypeTutorialPage(GamePlayType type, int page, bool immediate);
  void CloseTutorialView();
  void FinishGameTypeTutorial(GamePlayType type);

  // What the page scripts use (tutorial_game_mode_pages.cpp, _waits.cpp).
  GamePlayManagerScript* Game() const;
  void SetTutorialViewOpen(bool open);
  // Circle mask over the target's world place, at scale s.
  void HighlightTarget(const eng::Ref<eng::Node>& target, float s);
  void StartJumpHoldDemo();
  // The page's next-page wait: ends when the game is left or keepWaiting says no.
  void StartPageWait(GamePlayType type, int nextPage, std::function<bool(const GamePlayManagerScript&)> keepWaiting);
  void WaitScoreGainRoutine(GamePlayType type, int nextPage, int64_t n);
  void WaitScoreReachedRoutine(GamePlayType type, int nextPage, int64_t n);
  void WaitScoreChangeRoutine(GamePlayType type, int nextPage, int64_t n, float seconds, bool livesCheck);
  void WaitPerfectHitsRoutine(GamePlayType type, int nextPage, int64_t n);
  void WaitComboRoutine(GamePlayType type, int nextPage, int64_t n);
  void WaitFloatingPointsCollectedRoutine(GamePlayType type, int nextPage, int64_t n, float seconds);
  // Floating points spawned while the page that started them stays.
  void TutorialFloatingPointTrickleRoutine(GamePlayType type);
  void TutorialFloatingPointBurstRoutine(GamePlayType type);

  // ---- Feature-tutorial states and server sync (tutorial/tutorial_states.cpp) ----
  // Fetches the states unless every tutorial is finished, else checks at once.
  void CheckTutorialStatesAtStart();
  void FetchUserFinishedTutorialStatesFromServer();
  // Sets the tutorial's state in the saved states, sends it and merges the
  // server's states from the answer (a finish never turns back); the same
  // name finished again within 30 s of game time is not sent.
  void SetUserFinishedTutorialStateRequestToServer(const std::string& tutorial_name, bool set_state);
  // The last name sent as finished, and when (game time; 0 = never).
  std::optional<std::string> lastSentFinishedTutorialName;
  float lastSentFinishedTutorialTime = 0;
  bool ignoreLocalTutorialSave = false, forceTutorialPlay = false;
#ifndef NDEBUG
  // Developer operations: no caller in the game, not in release builds.
  std::string debugResetMenuTutorialType;
  void DebugResetMenuTutorial();
  void DebugLogTutorialStates();
#endif

  // ---- Feature-tutorial selection and recheck (tutorial/tutorial_selection.cpp) ----
  bool currentlyInMenuTutorial = false;
  std::string menuTutorialType;
  int menuTutorialPageIndex = 0;
  float lastTimeMenuTutorialEnded = 0;  // game time; 0 = none ended in this run
  eng::RoutineHandle recheckRoutine;
  // Starts the first due tutorial; every call from outside (false) restarts
  // the 25 rechecks over the next 38 s.
  void CheckToShowAnyTutorial(bool disable_recheck);

  // ---- Feature-tutorial page driver (tutorial/tutorial_page_driver.cpp) ----
  // Fixed targets of the pages (set in the scene).
  eng::Ref<eng::Node> mainMenuPanel_farmViewButton, mainMenuPanel_barnSheepsButton,
      farmSignBillboardButtonAreaOnWorldMap, topPanelMarketButton, topPanelDailyObjectivesButton;

  void StartMenuTutorial(const std::string& name, int page, bool immediate);
  void MenuTutorialPageRoutine(const std::string& name, int page, bool immediate);
  // Starts the page once the condition holds, if the tutorial has not moved past it.
  void WaitThenShowMenuTutorialPage(std::function<bool()> condition, const std::string& name, int page,
                                    bool immediate);
  // Eases the target's local y by delta over the duration, ending exactly there.
  void SlideLocalY(eng::Node& target, float delta, float duration);
  void HideBlockersWhenDialogOpens(const std::string& name, int page);
  // Sets the open flag false and notes the time.
  void HideTutorialView();
  // A page start after its tutorial has ended: the view closes.
  void CloseMenuTutorialView();

  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::Task<> SetFinishedStateRoutine(std::string tutorial_name, bool set_state);
  eng::Task<> GameTypeTutorialPageRoutine(GamePlayType type, int page, bool immediate);
  bool DropUnfittingPageCall(GamePlayType type);
  void ShowGameTypeTutorialPanel(const std::shared_ptr<GameTypeTutorialPageState>& state,
                                 const GameModeTutorialPage* script);
  eng::Task<> HideTutorialViewRoutine();
  eng::Task<> PageWaitRoutine(GamePlayType type, int nextPage,
                              std::function<bool(const GamePlayManagerScript&)> keepWaiting);
  eng::Task<> FloatingPointSpawnerRoutine(GamePlayType type, float lifetime, float period);
  eng::Task<> FetchStatesRoutine();
  eng::Task<> RecheckTutorialsRoutine();
  eng::Task<> PageRoutine(std::string name, int page, bool immediate);
  eng::Task<> WaitRoutine(std::function<bool()> condition, std::string name, int page, bool immediate);
  eng::Task<> SlideRoutine(eng::Ref<eng::Node> target, float delta, float duration);
  eng::Task<> HideBlockersRoutine(std::string name, int page);
};

}  // namespace sheep
