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
#include "engine/base/date_time.h"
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

  // ---- Ending screen (ending_screen.cpp, ending_screen_rows.cpp, ending_screen_share.cpp) ----
  // Header modes; any other mode text draws the plain header.
  static constexpr const char* kEndingHeaderModeNewBest = "new_best";
  static constexpr const char* kEndingHeaderModeNewTodayBest = "new_today_best";
  static constexpr const char* kEndingScreenNewBestHeaderKey = "ending_screen_new_best_score";
  static constexpr const char* kEndingScreenNewBestHeaderText = "New best score!";
  static constexpr const char* kEndingScreenNewTodayBestHeaderKey = "ending_screen_new_today_best_score";
  static constexpr const char* kEndingScreenNewTodayBestHeaderText = "New best of today!";
  static constexpr const char* kNewBestHeaderSound = "ending_new_best_score";
  static constexpr const char* kNewTodayBestHeaderSound = "ending_new_today_best_score";
  static constexpr const char* kFireworksLoopSound = "ending_fireworks_loop";
  static constexpr const char* kCrowdApplauseLoopSound = "ending_crowd_applause_loop";
  static constexpr const char* kLeaguePointsSuffix = " LP";
  // The panel under the scroll view's edge: its height while shared, its normal height and place.
  static constexpr float kSharePanelHeight = 1700, kNormalPanelHeight = 1302, kNormalPanelY = 20.22f;

  enum class ScoreDetailRowKind {
    GameTime, CountedDifference, SheepJumps, MissedSheep, TapsWithoutSheep, PerfectHits, MaximumCombo,
    JumpsPerSecond, MostTapsPerSecond, BestPerfectWindow, CorrectAnswers, LargestCorrectNumber, FloatingPoints
  };
  struct ReviewText {
    const char* key;
    const char* english;
  };
  static const std::array<ReviewText, 19> goodPerformanceReviewTexts;
  static const std::array<ReviewText, 52> otherPerformanceReviewTexts;

  float lastScoreHeaderSoundTime = 0;  // game time, 0 = never
  std::vector<eng::Ref<eng::Node>> scoreDetailRows;
  eng::Ref<eng::Node> scoreDetailsStatSpreadTextPrototype;
  eng::Ref<LocalizedTextParagraph> endingScreenPerformanceReviewText;
  eng::Ref<eng::Node> endingScreenPerformanceReviewHolder;
  eng::Ref<eng::ui::ScrollView> gameEndingScreenScrollRect;
  eng::Ref<eng::Node> gameEndingScreenPanelHolderUnderEdge, gameEndingScreenBottomButtons;
  eng::Ref<eng::Node> gameEndingScreen_SessionWarningsHolder, gameEndingScreen_LeagueInfoPremiumInfoBoxesHolder;
  eng::Ref<eng::ui::Image> gameEndingScreen_leaguePointFillImage;
  eng::Ref<eng::ui::Text> gameEndingScreen_TotalLeaguePointsText;
  eng::Ref<eng::Node> ScoreWinParticleHolderPrototype;
  eng::Ref<eng::Node> gameEndingScreen_leagueIconHolderTransform, gameEndingScreen_MiddleLeagueInfoHolder;
  eng::Ref<eng::ui::Image> gameEndingScreen_leagueIconImage;
  eng::Ref<eng::ui::Text> gameEndingScreen_LeagueAbbreviationText;
  // The warnings and awards box, and what shows while the submission is awaited.
  eng::Ref<eng::Node> gameEndingScreen_SessionWarningText, gameEndingScreen_OfflineWarningText,
      gameEndingScreen_GameTooShortText, gameEndingScreen_ScoreTooLowText,
      gameEndingScreen_GamePlayTimeDoesNotMatchServerTimeWarning, gameEndingScreen_ScoreTooHighWarning,
      gameEndingScreen_NeedMoreScoreToEarnLeaguePointsTextHolder, gameEndingScreen_DailyLeaguePointLimitReachedText,
      gameEndingScreen_CurrencyAwardsTextsHolder;
  eng::Ref<LocalizedTextParagraph> gameEndingScreen_NeedMoreScoreToEarnLeaguePointsText,
      gameEndingScreen_TodaysFirstGameOfTypeAwardText;
  eng::Ref<eng::Node> gameEndingScreen_loadingIcon, gameEndingScreen_waitingAddedLeaguePointGif;
  eng::Ref<eng::ui::Text> gameEndingScreen_AddedLeaguePointsText;
  eng::Ref<eng::Node> gameEndingScreen_DoubleLeaguePointsGetPremiumTransform,
      gameEndingScreen_DoubleLeaguePointsActivatedTransform, gameEndingScreen_DoubleLeaguePointsMoreScoreNeededTransform;
  // The inline values of the need-more-score and award texts.
  static constexpr const char* kMinScorePlaceholder = "{min_score}";
  static constexpr const char* kCashAmountPlaceholder = "{amount}";

  // mode: kEndingHeaderModeNewBest, kEndingHeaderModeNewTodayBest, or anything else for plain.
  void SetEndingScreenScoreHeader(const std::string& mode);
  // The rows of a type, in order.
  static std::vector<ScoreDetailRowKind> ScoreDetailRowsFor(GamePlayType type);
  static ReviewText ScoreDetailRowLabel(ScoreDetailRowKind kind);
  std::string ScoreDetailRowValue(ScoreDetailRowKind kind) const;
  void AddScoreDetailRow(ScoreDetailRowKind kind);
  // Destroys the previous rows, adds this type's, shows the review holder for league types.
  void DrawEndingScreenScoreDetails(GamePlayType type);
  void ShowPerformanceReview(bool good);
  void RefreshEndingScreenLeagueIcon();
  // Shows the boxes, warnings, awards and added points lastSubmitResult decided.
  void DrawEndingScreenSubmitResult();
  eng::Task<> LeaguePointsCountUpRoutine(int from, int to);
  void ShowLeaguePoints(int points);
  eng::Task<> NewBestScoreFireworksRoutine();
  void StartNewBestScoreFireworks();
  void ShareGameResultButtonClick();
  void SetEndingScreenShareLayout(bool shareLayout, bool startShare);
  eng::Task<> ShareScreenshotRoutine();

  // ---- Game session calls and scores (game_session_calls.cpp, game_score_submission.cpp,
  //      game_session_error_dialogs.cpp) ----
  // What the last submission decided, for the ending screen to draw. Filled
  // before the request (the local guess) and again when its answer is in.
  struct GameScoreSubmitResult {
    enum class Warning { None, Session, Offline, GameTooShort, ScoreTooLow };
    enum class DoublePointsNote { None, Activated, MoreScoreNeeded, GetPremium };
    GamePlayType type = GamePlayType::Count;
    bool waitingForAnswer = false;
    bool counted = false;  // the saved copy changed first
    bool tooShort = false, scoreTooLow = false, newBest = false, newTodayBest = false;
    bool sessionError = false, offlineError = false, playTimeMismatch = false, scoreTooHigh = false;
    bool mildWarning = false, dailyLimitReached = false, newHighestLeague = false;
    int64_t needMoreScoreMin = 0;  // 0: the need-more-score row stays hidden
    std::string todaysFirstGameCashAwardText;  // the formatted cash amount; empty: no award
    int addedPoints = 0, oldPoints = 0, leaguePoints = 0;
    LeagueTier oldTier = LeagueTier::Null, newTier = LeagueTier::Null;
    bool newLeagueResult = false, highestEverLeague = false;  // the new-league box opens, with its flag
    Warning warning = Warning::None;
    DoublePointsNote doublePointsNote = DoublePointsNote::None;
  };
  GameScoreSubmitResult lastSubmitResult;
  // Cash marks on the main menu's game buttons.
  eng::Ref<eng::Node> countGameTypeMainMenuButtonMoneyIcon, jumpGameTypeMainMenuButtonMoneyIcon,
      sheepRushGameTypeMainMenuButtonMoneyIcon, timeItRightGameTypeMainMenuButtonMoneyIcon,
      howManyGameTypeMainMenuButtonMoneyIcon;
  // The game view's offline warning: box and text.
  eng::Ref<eng::Node> gameViewOfflineWarningBox, gameViewOfflineWarningText;

  static constexpr std::array<const char*, 6> kConsolationSounds = {
      "game_consolation_1", "game_consolation_2", "game_consolation_3",
      "game_consolation_4", "game_consolation_5", "game_consolation_6"};
  // Shown as today's best when today has none yet.
  static constexpr const char* kNoTodaysBestText = "-";

  void FetchUserGameTypeScoresInfoFromServer();
  void CheckIfSavedUserGameScoresStateSameAsServer();
  void RefreshBestScoresText(GamePlayType type);
  // A date-time goes to its nearest midnight.
  static eng::DateTime GetScoreDayDate(eng::DateTime t);
  // Today's best belongs to another score day than now on the server clock.
  bool IsTodaysBestStale(const UserGameTypeScoreInfo& info) const;
  void OpenMoreInfoAboutSessionError();
  void OpenGamePlayTimeDoesNotMatchServerTimeError();
  void OpenGameTooHighScoreError();
  eng::Task<> SessionErrorRecoveryRoutine(std::string previousClientId);
  eng::Task<> HideOfflineWarningRoutine(int gameIndex);
  eng::Task<> GameTypeSessionCallRoutine(GamePlayType type);
  eng::Task<> SubmitNewGameScoreRoutine(GamePlayType type, int64_t score, float playTime, float totalTime,
                                        std::string sessionKey);
  eng::Task<> FetchUserGameTypeScoresInfoRoutine();
  // Today's best (or the placeholder) and the best score, as the best-scores paragraph shows them.
  std::array<std::string, 2> bestScoresTexts;
  eng::RoutineHandle hideOfflineWarningRoutine_;

  void Start() override;
  void OnApplicationPauseOrFocus(bool pausedOrUnfocused);
  void OnPause(bool paused) override;
  void OnFocus(bool focused) override;
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::RoutineHandle startPlayRoutine_, ambientSoundsRoutine_, countdownRoutine_, scoreTargetRoutine_;
  eng::RoutineHandle comboPulseRoutine_, targetPulseRoutine_, shadowBounceRoutine_, endingFadeRoutine_;
  eng::RoutineHandle holdVisualRoutine_, holdDownHintRoutine_, fireworksRoutine_, floatingSpawnerRoutine_;
  eng::RoutineHandle shareRoutine_, leagueCountUpRoutine_;  // ending screen
  eng::Task<> StartPlayAfterDelayRoutine(float delay);
  eng::Task<> AmbientSheepSoundsRoutine();
  void StartPlayForType(GamePlayType type);
  void LeaveToEndingScreen();
  void StopFireworksSounds();
  eng::Task<> ComboTextPulseRoutine();
  eng::Task<> TargetTextPulseRoutine();
};

}  // namespace sheep
