#pragma once
// The one component that owns a mini-game session: it switches the screen
// between the farm and the game view, starts play after the camera move,
// keeps the score, combo, time and lives, takes the jump button's presses
// and releases, moves the sheep line and ends the game. Each duty lives in
// its own file next to this one:
//   game_session.cpp      start, play start, pause, exit, menus, type grid
//   score_time_lives.cpp  counters, their boxes, stages, floating texts
//   jump_play.cpp         the jump button's press and release, Jump, SheepRush
//   sheep_line.cpp        the turn order, line places and jump sequence
//   game_session_calls.cpp, ending_screen.cpp  what the end of a game hands on
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "barn_audio/pooled_effect_handle.h"
#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "gameplay/gameplay_records.h"

namespace sheep {

class MainScript;
class AudioCommonSoundEffectsScript;
class GameSheepObjectScript;
class LocalizedText;
class LocalizedTextParagraph;

class GamePlayManagerScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;

  // ---- Session (game_session.cpp) ----
  bool inGame = false;
  bool gamePaused = false;
  int gameIndexSinceStart = 0;
  GamePlayType currentGamePlayType = GamePlayType::Count;
  bool gameTimeStarted = false;
  float gameStartTime = 0;  // real time
  float gamePausedTotalTimeLost = 0;
  float temporary_gamePauseStartTime = 0;
  float gameEndTime = 0;
  bool inTutorial = false;
  int tutorialPageIndex = 0;
  int timesContinueWithGemChanceUsed = 0;
  bool waitingForContinueGameWithGemPrompt = false;
  float continueGameWithGemPromptStartTime = 0;
  std::string gameClientBasic_game_temp_random_key;
  std::vector<eng::Ref<GameSheepObjectScript>> createdGameSheepObjects;
  bool fireworksSoundEffectWasPlaying = false;
  PooledEffectHandle fireworksSoundEffectHandle, crowdApplauseSoundEffectHandle;
  // Open flags of the overlays the session closes and opens.
  bool continuePromptOpen = false, pauseBoxOpen = false, switchGameTypeGridOpen = false;
  bool sessionWarningsShown = false, currencyAwardShown = false;

  // Scene references of the session.
  eng::Ref<eng::Node> gamePlayUIRoot, gameButtonLayer, topStopButtons, gameViewPoint, wideViewPoint;
  eng::Ref<eng::Node> endingScreen, endingScreenScoreText, endingScreenTypeIcon;
  eng::Ref<eng::Node> switchGameTypeGridButtonTemplate;
  eng::Ref<eng::Node> topPanelButtonsAllTypes, topPanelButtonsWatch;
  eng::Ref<eng::Node> countMapLines, countButtons, timeItRightClock, howManyNumberButtonsBox;
  // Hidden at start and at the end of a game; shown by the Parts that own them.
  std::vector<eng::Ref<eng::Node>> hiddenAtStart;
  struct WatchToggle {
    eng::Ref<eng::ui::Image> icon;
    eng::Ref<eng::Node> topBackground;
    void VisitRefs(eng::RefVisitor& v) { v(icon), v(topBackground); }
  };
  WatchToggle watchAutoModeToggle, watchVaryingHeightToggle, watchFloatingPointsToggle;
  eng::Ref<eng::ui::Slider> watchJumpFrequencySlider;
  bool ignoreSliderChange = false;
  std::vector<eng::Ref<eng::Node>> playTypeIcons;  // Count, Jump, SheepRush, TimeItRight, HowMany, Watch
  // Shown while their open flags are set.
  eng::Ref<eng::Node> switchGameTypeGridHolder, pauseBoxHolder;
  eng::Ref<LocalizedTextParagraph> gameEndingScreen_YourScoreHeaderText;
  eng::Ref<eng::Node> gameEndingScreen_YourScoreHeaderTextBackground;

  // Sounds of the session.
  static constexpr const char* kGameEndSound = "game_end";
  static constexpr std::array<const char*, 6> kAmbientSheepSounds = {
      "sheep_ambient_1", "sheep_ambient_2", "sheep_ambient_3", "sheep_ambient_4", "sheep_ambient_5", "sheep_ambient_6"};
  // The pause dialog.
  static constexpr const char* kPauseMenuHeaderKey = "game_pause_menu_header";
  static constexpr const char* kPauseMenuHeaderText = "Game paused";
  static constexpr const char* kPauseMenuResumeKey = "game_pause_menu_resume";
  static constexpr const char* kPauseMenuResumeText = "Resume";
  static constexpr const char* kPauseMenuExitKey = "game_pause_menu_exit";
  static constexpr const char* kPauseMenuExitText = "Exit game";
  static constexpr const char* kPauseMenuSkipTutorialKey = "game_pause_menu_skip_tutorial";
  static constexpr const char* kPauseMenuSkipTutorialText = "Skip tutorial";
  // The plain header of the ending screen.
  static constexpr const char* kEndingScreenPlainHeaderKey = "ending_screen_your_score";
  static constexpr const char* kEndingScreenPlainHeaderText = "Your score";

  void StartGameMode(int enterGamePlayTypeIndex);
  void ExitGameMode();
  void SetupGameModeScreen(bool entering);
  void PauseGame(bool pause);
  void OpenGamePauseMenu();
  void OpenPauseBoxFromOtherGamePanels();
  void OpenSwitchGameTypeGrid();
  void CloseSwitchGameTypeGrid();
  void SwitchGameType(int type);
  void RestartTheGame();
  void ReturnToMainMenu();
  void HandleGameOver();
  void RefreshWatchModeButtons();
  void StartGameTypeTutorialMode(GamePlayType type);
  // Play time so far: real time since play start less the paused time.
  float ElapsedPlayTime() const;

  // ---- Score, time, lives and stages (score_time_lives.cpp) ----
  static constexpr const char* kScoreStageSound = "score_stage_reached";
  static constexpr const char* kTimeWarningSound = "time_warning_loop";
  // Animator parameters: the warning flag of the time box and the vignette,
  // the pulse flag of the combo and target boxes, the vignette's hit trigger.
  static constexpr const char* kWarningAnimatorFlag = "Warning";
  static constexpr const char* kPulseAnimatorFlag = "Pulse";
  static constexpr const char* kHitAnimatorTrigger = "Hit";
  // In front of positive floating numbers and the combo; after the combo number.
  static constexpr const char* kPositiveNumberPrefix = "+";
  static constexpr const char* kComboNumberSuffix = "x ";
  // The one number format of the game's boxes and floating texts: whole
  // numbers plain, others with one decimal.
  static std::string FormatGameNumber(double value);

  int64_t gameScore = 0;
  int64_t comboAmount = 0;
  int64_t unCappedComboAmount = 0;
  int64_t maxComboAmountInCurrentGame = 0;
  int64_t totalPerfectHitsInCurrentGame = 0;
  int64_t totalSheepJumpsInCurrentGame = 0;
  int64_t nextScoreTarget = 0;
  int currentScoreStage = 0;
  float gameTimeLimit = 0;
  int livesLeft = 0;
  bool timeWarningSoundPlaying = false;
  PooledEffectHandle timeWarningSoundHandle;
  // Per-type statistics the ending screen shows.
  int64_t countedSheepTotal = 0, missedCountSheep = 0, countTapsWithoutSheep = 0;
  int64_t bestCorrectHowManyTarget = 0, correctHowManyAnswers = 0, howManyAnswerIndex = 0;
  int64_t maxSheepRushTapsPerSecond = 0;
  float bestClockPerfectWindow = 60;
  int64_t totalSpawnedFloatingObjectCount = 0, successfullyCollectedFloatingObjectCount = 0;

  eng::Ref<eng::Node> gameScoreBoxHolderTransform;
  eng::Ref<eng::ui::Text> gameScoreText, gameScoreShadowText;
  eng::Ref<eng::Node> comboAmountTextHolder;
  eng::Ref<LocalizedText> comboAmountLocalizedText;
  eng::Ref<eng::Animator> comboAmountTextAnimator;
  eng::Ref<eng::Node> nextScoreTargetTextBoxHolder;
  eng::Ref<eng::ui::Text> nextScoreTargetText;
  eng::Ref<eng::Animator> nextScoreTargetTextAnimator;
  eng::Ref<eng::Node> leftTimeTextBoxHolder;
  eng::Ref<eng::ui::Text> leftTimeText;
  eng::Ref<eng::Animator> leftTimeTextBoxAnimator;
  eng::Ref<eng::Animator> redWarningVignetteAnimator;
  eng::Ref<eng::Node> leftLivesTextBoxHolder;
  eng::Ref<eng::ui::Text> leftLivesText;
  eng::Ref<eng::Node> leftLivesTextBoxHeartPulseHolder;
  eng::Ref<eng::Node> newAddedPointTextPrototype, clonedAddedPointTextsHolder, clonedAddedTimeTextsHolder;

  int64_t GetGameScore() const { return gameScore; }
  void SetGameScore(int64_t score);
  void RefreshGameScore();
  void RefreshComboAmount();
  void SetNextScoreTarget(int64_t target);
  void RefreshNextScoreTarget();
  float GetGameTimeLimit() const { return gameTimeLimit; }
  void SetGameTimeLimit(float seconds);
  void RefreshTimeLeft(bool tick);
  int GetLivesLeft() const { return livesLeft; }
  void SetLivesLeft(int lives);
  void RefreshLivesLeft();
  void CheckScoreTargets();
  eng::Task<> GameTimeCountdownRoutine();
  eng::Task<> ScoreTargetCheckRoutine();
  void ShowAddedPoints(int64_t amount);
  void ShowAddedTime(float seconds);
  void ShowAddedLives(int64_t amount);
  eng::Task<> ScoreShadowBounceRoutine();
  static eng::AnimationCurve CreateScoreBounceCurve();
  // Stops the running bounce and starts a new one.
  void RestartScoreShadowBounce();
  // Stops the time-warning loop when it plays.
  void StopTimeWarningSound(float fadeSeconds);
  // The hub's sound effects, or null when the hub or the player is missing.
  AudioCommonSoundEffectsScript* soundEffects() const;

  // ---- Jump and SheepRush play (jump_play.cpp) ----
  static constexpr const char* kJumpPerfectSound = "jump_perfect";
  static constexpr const char* kJumpGoodSound = "jump_good";
  static constexpr const char* kJumpMissSound = "jump_miss";
  static constexpr const char* kSheepRushTapSound = "sheep_rush_tap";

  bool jumpClickHoldStarted = false;
  bool pressIgnored = false;
  float jumpHoldStartTime = 0;  // game time
  float nextJumpTargetRatio = 0.5f;
  std::vector<float> recentReleaseTimes;  // real time
  int64_t consecutiveNormalJumps = 0;
  float lastHoldDownHintTime = 0;
  float lastTooFastWarningTime = 0;
  std::vector<double> sheepRushTapTimes;

  eng::Ref<eng::Node> jumpHoldVisualTransformHolder, jumpButtonHoldVisualTransform;
  eng::Ref<eng::ui::Image> jumpButtonHoldVisualImageFill;
  eng::Ref<eng::Node> jumpBarTargetTransform, jumpBarTargetTransform_onTheBack;
  eng::Ref<eng::Node> jumpHoldVisualAnimationsHolder;
  eng::Ref<eng::Node> AchievedPointPrototypeCritical, AchievedPointPrototypeGood, AchievedPointPrototypeNormal;
  eng::Ref<eng::Node> sheepJumpHoldEffectOnMap;
  eng::Ref<eng::Node> tooFastJumpScoreWarningTextPrototype, miscTemporaryAnimationsHolderTransform;
  eng::Ref<eng::Node> TryHoldingDownWarningTransform;

  void PressJumpButton();
  void ReleaseJumpButton();
  void PerformReleaseAction();
  void RecordPressTime();
  float GetAverageJumpInterval() const;
  void PickNewJumpTargetRatio();
  void ScoreJumpHold(float ratio);
  eng::Task<> JumpHoldVisualRoutine();
  eng::Task<> HoldDownHintRoutine();
  void RecordSheepRushTap();
  // The hold ratio at the given game time: 0 to 1 in the first second, back to 0 in the next.
  float HoldRatioAt(float gameTime) const;

  // ---- Sheep line and jump sequence (sheep_line.cpp) ----
  int currentJumpingSheepIndex = 0;

  void JumpCurrentSheep(float height, float duration);
  eng::Task<> SheepJumpSequenceRoutine(int sheepIndex, float height, float duration);
  void ArrangeWaitingSheepLine();
  void WalkSheepToLinePlace(int sheepIndex);
  void EnterSheepAtLinePlace(int sheepIndex);
  float GetSheepWalkSpeedFactor() const;

  // ---- What the end of a game hands on (game_session_calls.cpp, ending_screen.cpp) ----
  void StartNewGameTypeSessionCall(GamePlayType type);
  void SubmitNewGameScoreCall(GamePlayType type, int64_t score, float playTime, float totalTime,
                              const std::string& sessionKey);
  void RefreshTodaysFirstGameAwardMarks();
  void SetEndingScreenScoreHeader();
  eng::Task<> EndingScreenFadeRoutine(bool fadeIn);
  void ClearFloatingPoints();

  void Start() override;
  void OnApplicationPauseOrFocus(bool pausedOrUnfocused);
  void OnPause(bool paused) override;
  void OnFocus(bool focused) override;
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::RoutineHandle startPlayRoutine_, ambientSoundsRoutine_, countdownRoutine_, scoreTargetRoutine_;
  eng::RoutineHandle comboPulseRoutine_, targetPulseRoutine_, shadowBounceRoutine_, endingFadeRoutine_;
  eng::RoutineHandle holdVisualRoutine_, holdDownHintRoutine_, fireworksRoutine_, floatingSpawnerRoutine_;
  eng::Task<> StartPlayAfterDelayRoutine(float delay);
  eng::Task<> AmbientSheepSoundsRoutine();
  void StartPlayForType(GamePlayType type);
  void LeaveToEndingScreen();
  void StopFireworksSounds();
  eng::Task<> ComboTextPulseRoutine();
  eng::Task<> TargetTextPulseRoutine();
};

}  // namespace sheep
