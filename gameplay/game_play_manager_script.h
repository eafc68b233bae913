#pragma once
// The one component that owns a mini-game session: it switches the screen
// between the farm and the game view, starts play after the camera move,
// keeps the score, combo, time and lives, takes the jump button's presses
// and releases, moves the sheep line and ends the game. Each duty lives in
// its own file next to this one:
//   game_session.cpp      start, play start, pause, exit, menus, type grid
//   score_time_lives.cpp  counters, their boxes, stages, floating texts
//   jump_play.cpp         the jump button's press and release, Jump, SheepRush
//   count_play.cpp        Count: timing windows, taps, misses, circles
//   sheep_line.cpp        the turn order, line places and jump sequence
//   game_session_calls.cpp, ending_screen.cpp  what the end of a game hands on
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/pooled_effect_handle.h"
#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/base/date_time.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "gameplay/floating_point_objects.h"
#include "gameplay/gameplay_records.h"
#include "ui/text_pair.h"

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
  eng::Ref<eng::Node> endingScreen, endingScreenScoreText, endingScreenGameScoreShadowText, endingScreenTypeIcon;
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
  // The league types' pictures, for panels that show a type's icon as a picture.
  std::shared_ptr<const eng::ui::Sprite> playTypeCountIcon, playTypeJumpIcon, playTypeSheepRushIcon,
      playTypeTimeItRightIcon, playTypeHowManyIcon;
  // Shown while their open flags are set.
  eng::Ref<eng::Node> switchGameTypeGridHolder, pauseBoxHolder;
  eng::Ref<LocalizedTextParagraph> gameEndingScreen_YourScoreHeaderText;
  eng::Ref<eng::Node> gameEndingScreen_YourScoreHeaderTextBackground;

  // Sounds of the session.
  static constexpr const char* kGameEndSound = "game_end";
  static constexpr std::array<const char*, 6> kAmbientSheepSounds = {
      "sheep_ambient_1", "sheep_ambient_2", "sheep_ambient_3", "sheep_ambient_4", "sheep_ambient_5", "sheep_ambient_6"};
  // The pause dialog.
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
  // In front of positive floating numbers and the combo.
  static constexpr const char* kPositiveNumberPrefix = "+";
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
  // Stop the running one and start anew, so a tutorial that starts them
  // leaves no second one running into the real game that follows.
  void RestartGameTimeCountdown();
  void RestartScoreTargetCheck();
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

  // ---- Count play (count_play.cpp) ----
  // The circle every game sheep carries, kept under this key on the sheep;
  // its animator (part 0 of the circle) has an active flag and an end trigger.
  static constexpr const char* kCountCircleEntry = "count_circle";
  static constexpr const char* kCountCircleActiveFlag = "Active";
  static constexpr const char* kCountCircleEndTrigger = "End";
  static constexpr const char* kCountPerfectSound = "count_perfect";
  static constexpr const char* kCountGoodSound = "count_good";
  static constexpr const char* kCountMissSound = "count_miss";
  // One timing window per sheep in the air, in real-time seconds.
  struct CountSheepWindow {
    float start = 0, end = 0;
  };
  std::map<int, CountSheepWindow> countSheepWindows;
  std::map<int, eng::RoutineSlot> countCircleRoutines;  // the routine that ends each sheep's circle
  float lastCountLifeLossTime = -1e9f;                   // real time; far back, so a first miss costs a life
  eng::Ref<eng::Node> sheepCircleEdgeImageTransformPrototype;
  eng::Ref<eng::Node> countGameTypeLeftSadFaceAnimHolder, countGameTypeRightSadFaceAnimHolder;
  eng::RoutineSlot countJumpManagerRoutine_, countExpiryCheckerRoutine_;

  // Drops the open windows and the circles, then (re)starts the jump manager and the expiry checker.
  void StartCountPlay();
  eng::Task<> CountGameTypeSheepJumpManager();
  eng::Task<> CountGameTypeCountExpiryTimesChecker();
  // A release in a Count game: judges the window that ends first, or a tap with none open.
  void CountTap();
  void HandleCountTap(bool tapped, int sheepIndex, bool noSheep, bool inWindow, float ratio);
  void ResetCountSheepCircles();
  eng::Task<> EndSheepCircleAnimationRoutine(eng::Ref<eng::Node> circle, float delay);
  // The rules at play time t: window length, gap bounds, perfect points and the miss penalty.
  static float CountWindowLength(float t, bool tutorial);
  static std::pair<float, float> CountGapBounds(float t, bool tutorial);
  static int64_t CountPerfectPoints(float t, float ratio);
  static int64_t CountMissPenalty(float t, bool tutorial);
  // ---- end of Count play ----

  // ---- HowMany play (how_many_play.cpp) ----
  // The button row's animator flag; the row is visible while it is on.
  static constexpr const char* kHowManyRowShownFlag = "Shown";
  static constexpr size_t kHowManyButtonNumberPart = 2;  // the number text in a button's part list
  int howManyGameTypeTargetNumber = 0;
  std::vector<eng::Ref<eng::ui::Button>> howManyNumberButtons;
  eng::Ref<eng::Node> howManyGameTypeNumberButtonPrototype, howManyNumberButtonsVisualAnimationsHolder;
  eng::Ref<eng::Animator> howManyGameTypeNumberGridAnimator;
  eng::RoutineSlot howManyRoundRoutine_, howManySheepJumpsRoutine_, howManyNextTurnRoutine_;

  // A number button's click: what the button showed in the turn it was set up for.
  struct OnHowManyNumberButtonClick {
    eng::Ref<GamePlayManagerScript> game;
    bool right = false;
    int value = 0;
    int index = 0;
    int64_t turnId = 0;
    void operator()() const;
  };
  // Stops a running turn and its jumps, then starts a new turn.
  void StartHowManyRound();
  eng::Task<> HowManyRoundRoutine();
  eng::Task<> HowManySheepJumpsRoutine();
  void EvaluateHowManyAnswer(bool right, int buttonIndex, int64_t value, int64_t turnId);
  // Destroys the number buttons and closes the row, as the end of a game does.
  void ClearHowManyNumberButtons();
  // The rules at play time t: target bounds (both ends included), buttons,
  // gap bounds between jumps, points for a right answer and the wrong answer's penalty.
  static std::pair<int, int> HowManyTargetBounds(float t);
  static int HowManyButtonCount(float t);
  static std::pair<float, float> HowManyGapBounds(float t);
  static int64_t HowManyRightPoints(float t, int target);
  static int64_t HowManyWrongPenalty(float t);
  // ---- end of HowMany play ----

  // ---- TimeItRight play (time_it_right_play.cpp) ----
  // The clock is timeItRightClock; the hand's rotation about the view axis is its angle.
  float timeItClockRotationAngleSpeed = 180;  // degrees per second
  float clockTargetHalfAngle = 60;            // degrees
  bool clockHitThisPass = false;
  eng::Ref<eng::Node> timeItClockRotatingHand, timeItClockVisualAnimationsHolder;
  eng::Ref<eng::ui::Image> timeItClockTargetImage;
  eng::RoutineSlot clockRotationRoutine_;

  enum class ClockZone { Perfect, Good, Outside };
  // What play start and the tutorial start both give the clock: speed,
  // wedge, pass flag, the clock shown and the hand (re)started.
  void StartClockPlay();
  void HandleClockTap();
  void UpdateClockDifficulty();
  eng::Task<> ClockRotationRoutine();
  void SetClockTargetHalfAngle(float degrees);
  void RefreshClockTarget();
  // The hand's angle taken to [0, 360).
  float ClockHandAngle() const;
  // Where angle a in [0, 360) lies for a wedge of half-angle h.
  static ClockZone ClockZoneAt(float a, float halfAngle);
  // ---- end of TimeItRight play ----

  // ---- Watch mode and the paid continue (watch_play.cpp, continue_with_gems.cpp) ----
  static constexpr const char* kWatchOptionOnSound = "watch_option_on";
  static constexpr const char* kWatchOptionOffSound = "watch_option_off";
  float lastWatchJumpTime = 0;  // real time of the last automatic jump
  eng::RoutineSlot watchLoopRoutine_;

  void ToggleWatchSheepGameTypeAutoMode();
  void ToggleWatchSheepGameTypeVaryingHeightMode();
  void ToggleWatchSheepGameTypeFloatingPointsMode();
  void OnWatchGameTypeSheepJumpFrequencySliderValueChange(float value);
  // (Re)starts the automatic jump loop, as the start of a Watch game does.
  void StartWatchPlay();
  eng::Task<> WatchSheepLoopRoutine();
  eng::Task<> WatchHoldVisualRoutine();
  // A release in a Watch game: a jump at the hold's height in manual mode, nothing otherwise.
  void WatchManualJump();
  // Slider value 0..1 to jumps per second (0.25 at the left, 1 in the middle, 4 at the right), and back.
  static float WatchJumpFrequencyFromSlider(float value);
  static float WatchSliderFromJumpFrequency(float frequency);
  // An automatic jump's duration at a frequency: 2 s at 0.25, 1 s at 1, 0.6 s at 4.
  static float WatchJumpDuration(float frequency);

  // The continue prompt: its animator's open flag shows it.
  static constexpr const char* kContinuePromptOpenFlag = "Open";
  static constexpr const char* kContinueGameOverSound = "continue_prompt_game_over";
  static constexpr const char* kContinueMoreTimeOfferKey = "continue_game_more_time_offer";
  static constexpr const char* kContinueMoreTimeOfferText = "Time is up! Continue with 60 more seconds?";
  static constexpr const char* kContinueMoreLivesOfferKey = "continue_game_more_lives_offer";
  static constexpr const char* kContinueMoreLivesOfferText = "No lives left! Continue with 2 more lives?";
  static constexpr const char* kContinueAcceptKey = "continue_game_accept_button";
  static constexpr const char* kContinueAcceptText = "Continue for {price}";
  static constexpr const char* kContinuePricePlaceholder = "{price}";
  eng::Ref<eng::Animator> continueGameWithGemPromptAnimator;
  eng::Ref<LocalizedTextParagraph> continueGameWithGemTextInfoLocalizedText,
      continueGameWithGemAcceptButtonLocalizedText;
  eng::Ref<eng::ui::Image> continueGameWithGemPromptTimeBarImage;
  eng::RoutineSlot continuePromptExpiryRoutine_, resumeAfterContinueRoutine_;

  // Gems of the next continue after `used` paid ones: 5, 10, then 20.
  static int ContinueGemPrice(int used);
  // Bound to the prompt's accept button; pays only while this game's prompt waits.
  void AcceptContinueGameWithGemPrompt();
  // The accept for the game of that index: what the missing-currencies prompt runs after its purchase.
  void AcceptContinueForGame(int gameIndex);
  void OpenContinueGameWithGemPrompt();
  // Shows or hides the prompt.
  void SetContinuePromptOpen(bool open);
  eng::Task<> ContinueGameWithGemCallRoutine(int timesUsed, int price, std::string sessionKey, int gameIndex);
  eng::Task<> ContinuePromptExpiryRoutine();
  eng::Task<> ResumeAfterContinueRoutine();
  // ---- end of Watch mode and the paid continue ----

  // ---- Sheep line and jump sequence (sheep_line.cpp) ----
  int currentJumpingSheepIndex = 0;

  void JumpCurrentSheep(float height, float duration);
  eng::Task<> SheepJumpSequenceRoutine(int sheepIndex, float height, float duration);
  void ArrangeWaitingSheepLine();
  void WalkSheepToLinePlace(int sheepIndex);
  void EnterSheepAtLinePlace(int sheepIndex);
  float GetSheepWalkSpeedFactor() const;

  // ---- Floating reward points (floating_points.cpp, floating_point_objects.cpp) ----
  // The reward table, the same rows for every component.
  std::vector<FloatingPointSimpleRewardObject> floatingPointSimpleRewardObjects = DefaultFloatingPointRewardTable();
  float lastFloatingPointSpawnTime = 0;  // real time
  eng::Ref<GameFloatingScreenPointManagerScript> gameFloatingScreenPointManagerScript;

  static std::vector<FloatingPointSimpleRewardObject> DefaultFloatingPointRewardTable();
  // One spawner cycle's wait and point lifetime for a type, and whether it
  // waits for a new HowMany turn.
  struct FloatingSpawnTiming {
    float interval, lifetime;
    bool onePerTurn;
  };
  FloatingSpawnTiming DrawFloatingSpawnTiming(GamePlayType type) const;
  std::optional<FloatingPointSimpleRewardObject> PickFloatingRewardForGameType(GamePlayType type) const;
  eng::Task<> FloatingRewardSpawnRoutine();
  void RestartFloatingRewardSpawner();
  // A resume moves the points' and the spawner's clocks on by the paused time.
  void MoveFloatingPointTimesLater(float seconds);
  // ---- end of Floating reward points ----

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
  static const std::array<TextPair, 19> goodPerformanceReviewTexts;
  static const std::array<TextPair, 52> otherPerformanceReviewTexts;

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
  // The inline value of the need-more-score text.
  static constexpr const char* kMinScorePlaceholder = "{min_score}";

  // mode: kEndingHeaderModeNewBest, kEndingHeaderModeNewTodayBest, or anything else for plain.
  void SetEndingScreenScoreHeader(const std::string& mode);
  // The rows of a type, in order.
  static std::vector<ScoreDetailRowKind> ScoreDetailRowsFor(GamePlayType type);
  static TextPair ScoreDetailRowLabel(ScoreDetailRowKind kind);
  std::string ScoreDetailRowValue(ScoreDetailRowKind kind) const;
  void AddScoreDetailRow(ScoreDetailRowKind kind);
  // Destroys the previous rows, adds this type's, shows the review holder for league types.
  void DrawEndingScreenScoreDetails(GamePlayType type);
  void ShowPerformanceReview(bool good);
  void RefreshEndingScreenLeagueIcon();
  // Shows the boxes, warnings, awards and added points lastSubmitResult decided.
  void DrawEndingScreenSubmitResult();
  // Leaving a game: no warning, award or note of the game before stays, and
  // the box of the premium notes is shown for this game's submission to fill.
  void ClearEndingScreenSubmitResult();
  eng::Task<> LeaguePointsCountUpRoutine(int from, int to);
  // Shows the first-reach award of the league those points stand in, once
  // the new-league view has had its moment.
  eng::Task<> LeagueReachAwardRoutine(int leaguePoints);
  static constexpr const char* kLeagueReachAwardSound = "league_reach_award";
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
  // Four pieces: a caption, today's best, a caption, the best score.
  eng::Ref<LocalizedTextParagraph> gameEndingScreenBestScoresLocalizedText;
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
