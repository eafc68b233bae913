/*
 * Plays whole game sessions against a small scene built in code and checks what the game manager
 * reports after each step. A scene builder wires the managers to the hub, the fixture loads that
 * scene afresh and finds its scripts by name, and the tests start, pause, restart and leave games
 * through the manager's public calls. The engine is stepped by hand, so delays, camera moves and
 * pauses are measured in simulated seconds and the order of calls and steps decides the result.
 * Player data, open dialogs, routine counts and captured log lines serve as evidence beside the
 * manager's own fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "farm/slideable_panel_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
using testing_support::ButtonWithText;
using testing_support::EngineTest;
using testing_support::TextsUnder;

namespace {

// Hub with dialogs, a camera under the map view, the farm manager, a jumping
// area with a bare sheep template, the tutorials and the game manager with
// the few interface pieces the session touches.
void BuildSessionScene(eng::SceneBuilder& b) {
  // Has to run first: the next two lines dereference the Hub and Canvas roots, which nothing else
  // in this builder creates.
  testing_support::BuildManualAccountScene(b, {"https://web1.test"}, {"https://app1.test"});
  MainScript& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
  eng::Node& canvas = *b.world().FindRoot("Canvas");

  // The camera is left at its initial position, and the first test depends on that being x 0,
  // because a camera that has not moved yet gets the longer start.
  eng::Node& cameraNode = b.Object("MainCamera");
  auto& camera = b.Add<eng::Camera>(cameraNode);
  hub.mainCamera = &cameraNode;
  // The view gets no member pointer as the other managers do; the farm manager holds the link to
  // it, set three lines below.
  auto& view = AddManager<SlideablePanelScript>(b.Object("MapView"), hub);
  view.sceneCamera = &camera;
  auto& farm = AddManager(b.Object("Farm"), hub, &MainScript::farmManagerScript);
  farm.worldSlideablePanelScript = &view;
  farm.OtherCurrencyInfoOnTopForFarmView = &b.Ui("FarmCurrencies", &canvas);
  farm.MainMenuButtonForFarmView = &b.Ui("FarmMenuButton", &canvas);
  hub.MainPanelTransform = &b.Ui("MainPanel", &canvas);

  auto& area = AddManager(b.Object("JumpingArea"), hub, &MainScript::jumpingAreaManagerScript);
  area.fenceHolderTransform = &b.Object("Fence");
  area.gameSheepsHolder = &b.Object("GameSheeps");
  // The template carries the sheep script alone, without skin, shadow or rig, so tests on this
  // scene can count the line of sheep but not check how they look.
  eng::Node& sheep = b.Object("SheepTemplate", nullptr, false);
  b.Add<GameSheepObjectScript>(sheep);
  area.gameSheepPrototype = &sheep;

  auto& sounds = b.Add<AudioCommonSoundEffectsScript>(b.Object("Sounds"));
  // The game-over test counts sound plays, so the end sound needs an entry here under the very
  // name the manager asks for.
  sounds.soundEffectsList.push_back({GamePlayManagerScript::kGameEndSound, "game_end_clip", 1});
  hub.audioCommonSoundEffectsScript = &sounds;

  AddManager(b.Object("Tutorial"), hub, &MainScript::tutorialManagerScript);

  auto& game = AddManager(b.Object("Game"), hub, &MainScript::gamePlayManagerScript);
  eng::Node& ui = b.Ui("GameUi", &canvas);
  game.gamePlayUIRoot = &ui;
  game.gameButtonLayer = &b.Ui("GameButtonLayer", &ui);
  game.topStopButtons = &b.Ui("TopStopButtons", &ui);
  game.gameScoreBoxHolderTransform = &b.Ui("ScoreBox", &ui, false);
  game.switchGameTypeGridHolder = &b.Ui("Grid", &ui);
  eng::Node& cell = b.Ui("Cell", game.switchGameTypeGridHolder.get(), false);
  b.Add<eng::ui::Button>(cell);
  // The order matters: the switch grid test reads Part(0) as the mark of the current type, so Mark
  // has to stay ahead of Icon.
  b.Add<EasyFindInParent>(cell).easyAccess = {&b.Ui("Mark", &cell), &b.Ui("Icon", &cell)};
  game.switchGameTypeGridButtonTemplate = &cell;
  eng::Node& ending = b.Ui("EndingScreen", &canvas);
  b.Add<eng::ui::OpacityGroup>(ending);
  game.endingScreen = &ending;
  eng::Node& gamePoint = b.Object("GameViewPoint");
  // The x of 400 is the value the first test expects once the camera move has ended. Neither view
  // point has x 0, so a camera resting at one of them is not mistaken for an untouched one.
  gamePoint.transform().SetPosition({400, 300, 0});
  game.gameViewPoint = &gamePoint;
  eng::Node& widePoint = b.Object("WideViewPoint");
  widePoint.transform().SetPosition({-200, 100, 0});
  game.wideViewPoint = &widePoint;
}

class GameSessionTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("GameSessionTest", BuildSessionScene);
    engine->world().LoadSceneNow("GameSessionTest");
    engine->Step();
    // Tests run with tutorials off unless they switch them on again. That has to happen before
    // StartGameMode, as the two tutorial tests do, because the session is a tutorial or a normal
    // game from its start.
    hub().GetPlayerData().skipAllTutorials = true;
  }

  // The accessors look their object up by name on each call instead of keeping pointers, and they
  // dereference the result, so a renamed root in the scene builder crashes the tests rather than
  // failing an expectation.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  GamePlayManagerScript& game() { return *engine->world().FindRoot("Game")->Get<GamePlayManagerScript>(); }
  SlideablePanelScript& view() { return *engine->world().FindRoot("MapView")->Get<SlideablePanelScript>(); }
  TolvernWarningManager& dialogs() { return *engine->world().FindRoot("Dialogs")->Get<TolvernWarningManager>(); }
  eng::Node& camera() { return *engine->world().FindRoot("MainCamera"); }
  double Now() const { return eng::Time::realtimeSinceStartup(); }
  // An entry can outlive its dialog and then holds null, so the size of the list is not the number
  // of open dialogs; the count takes the non-null entries.
  size_t OpenDialogs() {
    auto& open = dialogs().allCreatedCurrentWarnings;
    return static_cast<size_t>(std::count_if(open.begin(), open.end(), [](const auto& d) { return d.get(); }));
  }
  eng::Node* LastDialog() {
    auto& open = dialogs().allCreatedCurrentWarnings;
    return open.empty() ? nullptr : open.back().get();
  }
  // Presses a button of the newest dialog by calling its click handler directly, then steps once
  // so that closing the dialog takes effect before the caller counts again. The fatal assertion
  // leaves this helper only; the calling test carries on.
  void Tap(const std::string& label) {
    eng::ui::Button* button = ButtonWithText(LastDialog(), label);
    ASSERT_NE(button, nullptr) << label << " in\n" << TextsUnder(LastDialog());
    button->onClick();
    engine->Step();
  }
  // Starts a game and runs through its start delay.
  void StartAndPlay(GamePlayType type) {
    // The wait below works only because starting a session clears gameTimeStarted at once. Were
    // the flag of an earlier game still set, RunUntil would return before the new delay had
    // passed.
    game().StartGameMode(static_cast<int>(type));
    ASSERT_TRUE(engine->RunUntil([&] { return game().gameTimeStarted; }, 5));
  }
};

TEST_F(GameSessionTest, FirstGameFromTheUntouchedViewMovesLongerAndWaitsLonger) {
  ASSERT_EQ(camera().transform().position().x, 0);
  game().StartGameMode(static_cast<int>(GamePlayType::Jump));
  engine->RunFor(1.7);
  EXPECT_FALSE(game().gameTimeStarted);
  EXPECT_TRUE(view().focusAnimationRunning());
  engine->RunFor(0.2);  // 1.9 s: play has begun, the 2 s move is still going
  EXPECT_TRUE(game().gameTimeStarted);
  EXPECT_TRUE(view().focusAnimationRunning());
  engine->RunFor(0.2);
  EXPECT_FALSE(view().focusAnimationRunning());
  EXPECT_FLOAT_EQ(camera().transform().position().x, 400);

  game().ExitGameMode();
  engine->RunFor(2);
  // Precondition for the short start: with the camera back at x 0 the restart would count as a
  // first one and the 1.4 s check below would fail.
  ASSERT_NE(camera().transform().position().x, 0);
  game().RestartTheGame();
  engine->RunFor(1.2);
  EXPECT_FALSE(game().gameTimeStarted);
  engine->RunFor(0.2);  // 1.4 s
  EXPECT_TRUE(game().gameTimeStarted);
  EXPECT_TRUE(view().focusAnimationRunning());
  engine->RunFor(0.2);  // 1.6 s: the 1.5 s move is done
  EXPECT_FALSE(view().focusAnimationRunning());
}

// The first session would begin play at 1.8 s, the second at 1.0 + 1.3 = 2.3 s. The check at 1.9 s
// catches a delay left over from the first session, the one at 2.4 s proves that the second still
// fires.
TEST_F(GameSessionTest, StartingAgainDuringTheDelayWaitsForTheNewSessionsDelay) {
  game().StartGameMode(static_cast<int>(GamePlayType::Jump));
  engine->RunFor(1.0);
  game().StartGameMode(static_cast<int>(GamePlayType::SheepRush));  // the camera has moved: 1.3 s
  engine->RunFor(0.9);  // past the first session's 1.8 s
  EXPECT_FALSE(game().gameTimeStarted);
  engine->RunFor(0.5);
  EXPECT_TRUE(game().gameTimeStarted);
  EXPECT_EQ(game().currentGamePlayType, GamePlayType::SheepRush);
}

TEST_F(GameSessionTest, CountingAndRushTypesLineUpThirtySheepTheOthersFifteen) {
  const struct {
    GamePlayType type;
    size_t sheep;
  } cases[] = {{GamePlayType::Count, 30},       {GamePlayType::Jump, 15},    {GamePlayType::SheepRush, 30},
               {GamePlayType::TimeItRight, 15}, {GamePlayType::HowMany, 30}, {GamePlayType::Watch, 15}};
  // No exit between the rounds, so each start also has to clear the line before it: Jump after
  // Count must give 15 sheep, not 45.
  for (const auto& c : cases) {
    game().StartGameMode(static_cast<int>(c.type));
    engine->Step();
    EXPECT_EQ(game().createdGameSheepObjects.size(), c.sheep) << static_cast<int>(c.type);
  }
  game().ExitGameMode();
  EXPECT_TRUE(game().createdGameSheepObjects.empty());
}

// Worked through: 3 s of play, 20 s paused, 2 s of play. Counted from play start that is 25 s in
// total and 25 - 20 = 5 s of play; the 1.8 s delay is in neither figure because gameStartTime is
// taken again when play begins.
TEST_F(GameSessionTest, PlayTimeLeavesOutTheStartDelayAndPauses) {
  eng::LogCapture log;
  const double started = Now();
  StartAndPlay(GamePlayType::SheepRush);
  EXPECT_NEAR(game().gameStartTime, started + 1.8, 0.05);  // taken again at play start
  engine->RunFor(3);
  game().PauseGame(true);
  engine->RunFor(20);
  game().PauseGame(false);
  EXPECT_NEAR(game().gamePausedTotalTimeLost, 20, 0.05);
  EXPECT_FALSE(game().gamePaused);
  engine->RunFor(2);
  EXPECT_NEAR(game().ElapsedPlayTime(), 5, 0.05);
  game().ExitGameMode();
  EXPECT_TRUE(log.Contains("play time 5.0")) << log.All();
  EXPECT_TRUE(log.Contains("total time 25.0")) << log.All();
}

// The second pause at 10 s overwrites the first pause time, so the resume at 15 s adds 5 and not
// 15. The resume 3 s later must leave that sum alone; with the old pause time still in use it
// would grow again.
TEST_F(GameSessionTest, PausingAgainRestartsThePauseClock) {
  StartAndPlay(GamePlayType::Jump);
  game().PauseGame(true);
  engine->RunFor(10);
  game().PauseGame(true);
  engine->RunFor(5);
  game().PauseGame(false);
  EXPECT_NEAR(game().gamePausedTotalTimeLost, 5, 0.05);
  // A resume with no pause in between adds nothing.
  engine->RunFor(3);
  game().PauseGame(false);
  EXPECT_NEAR(game().gamePausedTotalTimeLost, 5, 0.05);
}

TEST_F(GameSessionTest, APauseDuringTheStartDelayAddsNoPausedTime) {
  // Paused across play start: only the part after play start was paused play.
  game().StartGameMode(static_cast<int>(GamePlayType::Jump));
  // Paused at 0.5 s, play start at 1.8 s, resumed at 10.5 s: the lost time is about 8.7 s, counted
  // from play start. Counting from the pause would give 10 s and a negative play time.
  engine->RunFor(0.5);
  game().PauseGame(true);
  engine->RunFor(10);
  ASSERT_TRUE(game().gameTimeStarted);
  game().PauseGame(false);
  EXPECT_NEAR(game().ElapsedPlayTime(), 0, 0.05);
  EXPECT_NEAR(game().gamePausedTotalTimeLost, Now() - game().gameStartTime, 0.05);

  // Paused and resumed before play start: nothing.
  game().StartGameMode(static_cast<int>(GamePlayType::Jump));
  engine->RunFor(0.2);
  game().PauseGame(true);
  engine->RunFor(0.6);
  // Resumed at 0.8 s, ahead of the 1.3 s this second start takes, so play begins with a paused
  // time of exactly 0.
  game().PauseGame(false);
  ASSERT_TRUE(engine->RunUntil([&] { return game().gameTimeStarted; }, 5));
  EXPECT_EQ(game().gamePausedTotalTimeLost, 0);
}

TEST_F(GameSessionTest, LosingFocusPausesARunningGameOnceAndComingBackDoesNothing) {
  engine->SetFocus(false);  // no game: nothing
  engine->SetFocus(true);
  EXPECT_EQ(OpenDialogs(), 0u);

  StartAndPlay(GamePlayType::Jump);
  engine->SetFocus(false);
  engine->Step();
  EXPECT_TRUE(game().gamePaused);
  EXPECT_EQ(OpenDialogs(), 1u);
  engine->SetFocus(true);
  // Losing focus and being paused by the system both lead to the pause menu, and gamePaused keeps
  // the second event from stacking another dialog on the first.
  engine->SetPause(true);  // already paused: no second menu
  engine->SetPause(false);
  engine->Step();
  EXPECT_TRUE(game().gamePaused);
  EXPECT_EQ(OpenDialogs(), 1u);
  EXPECT_EQ(ButtonWithText(LastDialog(), GamePlayManagerScript::kPauseMenuSkipTutorialText), nullptr);
  Tap(GamePlayManagerScript::kPauseMenuResumeText);
  EXPECT_FALSE(game().gamePaused);
  EXPECT_EQ(OpenDialogs(), 0u);

  game().OpenGamePauseMenu();
  engine->Step();
  Tap(GamePlayManagerScript::kPauseMenuExitText);
  EXPECT_FALSE(game().inGame);
  EXPECT_TRUE(game().endingScreen->activeSelf());
}

TEST_F(GameSessionTest, SwitchingToTheCurrentTypeOnlyClosesTheGrid) {
  StartAndPlay(GamePlayType::Jump);
  game().ExitGameMode();
  game().OpenSwitchGameTypeGrid();
  engine->Step();
  EXPECT_TRUE(game().switchGameTypeGridOpen);
  eng::Node* grid = game().switchGameTypeGridHolder.get();
  // The template stays in the grid as child 0 and the cells follow it, so Jump is child 2 and
  // TimeItRight child 4.
  ASSERT_EQ(grid->childCount(), 7u);  // the template and one cell a type
  auto* jumpCell = grid->child(2)->Get<EasyFindInParent>();
  EXPECT_TRUE(jumpCell->Part(0)->activeSelf());
  EXPECT_FALSE(grid->child(1)->Get<EasyFindInParent>()->Part(0)->activeSelf());

  const int sessions = game().gameIndexSinceStart;
  game().SwitchGameType(static_cast<int>(GamePlayType::Jump));
  EXPECT_FALSE(game().switchGameTypeGridOpen);
  EXPECT_FALSE(game().inGame);
  EXPECT_EQ(game().gameIndexSinceStart, sessions);

  game().OpenSwitchGameTypeGrid();  // the old cells go, six new ones come
  // The step lets the removal of the old cells take effect before the count; with them still
  // present there would be 13 children instead of 7.
  engine->Step();
  ASSERT_EQ(grid->childCount(), 7u);
  grid->child(4)->Get<eng::ui::Button>()->onClick();  // TimeItRight
  EXPECT_FALSE(game().switchGameTypeGridOpen);
  EXPECT_TRUE(game().inGame);
  EXPECT_EQ(game().currentGamePlayType, GamePlayType::TimeItRight);
  EXPECT_EQ(game().gameIndexSinceStart, sessions + 1);
}

TEST_F(GameSessionTest, RestartStartsWithEveryCounterAtItsStartValue) {
  StartAndPlay(GamePlayType::Jump);
  GamePlayManagerScript& g = game();
  // Each field gets a value it cannot have after a reset, so a counter that the restart forgets
  // shows up. A new per-game counter belongs both here and in the checks below.
  g.gameScore = g.comboAmount = g.unCappedComboAmount = g.maxComboAmountInCurrentGame = 7;
  g.totalPerfectHitsInCurrentGame = g.totalSheepJumpsInCurrentGame = g.consecutiveNormalJumps = 7;
  g.currentScoreStage = 3;
  g.totalSpawnedFloatingObjectCount = g.successfullyCollectedFloatingObjectCount = 7;
  g.bestCorrectHowManyTarget = g.correctHowManyAnswers = g.countedSheepTotal = g.howManyAnswerIndex = 7;
  g.maxSheepRushTapsPerSecond = g.missedCountSheep = g.countTapsWithoutSheep = 7;
  g.sheepRushTapTimes = {1, 2};
  g.currentJumpingSheepIndex = 4;
  g.bestClockPerfectWindow = 12;
  g.timesContinueWithGemChanceUsed = 2;
  // A real pause of 3 s gives gamePausedTotalTimeLost a value other than 0 as well.
  g.PauseGame(true);
  engine->RunFor(3);
  g.PauseGame(false);
  g.ExitGameMode();

  g.RestartTheGame();
  // No step lies between the restart and these checks, so the reset must happen inside the call.
  // The braced list needs elements of one type; a counter of another type takes a check of its
  // own.
  for (int64_t v : {g.gameScore, g.comboAmount, g.unCappedComboAmount, g.maxComboAmountInCurrentGame,
                    g.totalPerfectHitsInCurrentGame, g.totalSheepJumpsInCurrentGame, g.consecutiveNormalJumps,
                    g.totalSpawnedFloatingObjectCount, g.successfullyCollectedFloatingObjectCount,
                    g.bestCorrectHowManyTarget, g.correctHowManyAnswers, g.countedSheepTotal, g.howManyAnswerIndex,
                    g.maxSheepRushTapsPerSecond, g.missedCountSheep, g.countTapsWithoutSheep})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(g.currentScoreStage, 0);
  EXPECT_TRUE(g.sheepRushTapTimes.empty());
  EXPECT_EQ(g.currentJumpingSheepIndex, 0);
  EXPECT_EQ(g.bestClockPerfectWindow, 60);
  EXPECT_EQ(g.timesContinueWithGemChanceUsed, 0);
  EXPECT_EQ(g.gamePausedTotalTimeLost, 0);
  EXPECT_TRUE(g.inGame);
  EXPECT_FALSE(g.gameTimeStarted);
  EXPECT_EQ(g.currentGamePlayType, GamePlayType::Jump);
}

TEST_F(GameSessionTest, GameOverEndsTheGameAtOnceAfterThreeContinues) {
  auto& sounds = *hub().audioCommonSoundEffectsScript;
  // Fewer continues open the prompt: the continue tests cover that road.
  StartAndPlay(GamePlayType::SheepRush);
  game().timesContinueWithGemChanceUsed = 3;
  game().waitingForContinueGameWithGemPrompt = true;
  // Read after play has begun, so that sounds from the start of the game do not enter the
  // difference.
  const uint64_t plays = sounds.playCount();
  game().HandleGameOver();
  EXPECT_FALSE(game().inGame);
  EXPECT_FALSE(game().gamePaused);
  EXPECT_FALSE(game().waitingForContinueGameWithGemPrompt);
  EXPECT_TRUE(game().endingScreen->activeSelf());
  EXPECT_EQ(sounds.playCount(), plays + 1) << "the game-end sound";
}

TEST_F(GameSessionTest, TutorialSessionSkipsFromThePauseMenuIntoANormalGame) {
  eng::LogCapture log;
  hub().GetPlayerData().skipAllTutorials = false;
  TutorialManagerScript& tutorial = *hub().tutorialManagerScript;
  StartAndPlay(GamePlayType::Jump);
  EXPECT_TRUE(game().inTutorial);
  ASSERT_TRUE(tutorial.currentGameTypeTutorialPageState);
  EXPECT_EQ(tutorial.currentGameTypeTutorialPageState->type, GamePlayType::Jump);
  EXPECT_EQ(game().tutorialPageIndex, 0);
  EXPECT_FALSE(game().gameScoreBoxHolderTransform->activeSelf());  // the pages show it when they need it
  EXPECT_FALSE(log.Contains("game session start")) << "a tutorial makes no server call";

  game().OpenGamePauseMenu();
  engine->Step();
  // Taken before the tap: skipping ends the tutorial and starts a normal game of the same type,
  // which counts as one more session.
  const int sessions = game().gameIndexSinceStart;
  Tap(GamePlayManagerScript::kPauseMenuSkipTutorialText);
  const auto& played = hub().GetPlayerData().locallyPlayedGameTypeTutorials;
  EXPECT_NE(std::find(played.begin(), played.end(), GamePlayType::Jump), played.end());
  EXPECT_TRUE(hub().GetPlayerData().floatingPointTutorialShown);
  EXPECT_FALSE(game().inTutorial);
  EXPECT_TRUE(game().inGame);
  EXPECT_FALSE(game().gamePaused);
  EXPECT_EQ(game().gameIndexSinceStart, sessions + 1);
  EXPECT_TRUE(log.Contains("game session start")) << log.All();
  EXPECT_FALSE(game().endingScreen->activeSelf());

  // Another type still starts as its tutorial, and leaving it submits nothing.
  StartAndPlay(GamePlayType::SheepRush);
  EXPECT_TRUE(game().inTutorial);
  game().ExitGameMode();
  EXPECT_FALSE(log.Contains("game score of type 2")) << log.All();
}

}  // namespace

namespace {

// The tutorial's time and target pages start the countdown and the target
// check through the game's restart, whose routines the real game's start
// stops; a restart replaces the running one and never adds a second.
TEST_F(GameSessionTest, ARestartStopsTheRunningCountdownAndTargetCheckAlsoAfterATutorial) {
  // Setting pages 6 and 7 directly starts the countdown and the target check without playing
  // through the earlier pages. The limits tell the two sessions apart: 300 in the tutorial, 60 in
  // the real game.
  hub().GetPlayerData().skipAllTutorials = false;
  TutorialManagerScript& tutorial = *hub().tutorialManagerScript;
  StartAndPlay(GamePlayType::Jump);
  ASSERT_TRUE(game().inTutorial);
  tutorial.StartGameTypeTutorialPage(GamePlayType::Jump, 6, true);  // time set-up
  tutorial.StartGameTypeTutorialPage(GamePlayType::Jump, 7, true);  // target set-up
  engine->Step();
  ASSERT_EQ(game().tutorialPageIndex, 7);
  EXPECT_FLOAT_EQ(game().gameTimeLimit, 300);
  tutorial.FinishGameTypeTutorial(GamePlayType::Jump);
  ASSERT_FALSE(game().inTutorial);
  ASSERT_TRUE(engine->RunUntil([&] { return game().gameTimeStarted; }, 5));
  EXPECT_FLOAT_EQ(game().gameTimeLimit, 60);
  // The camera move ends about 0.2 s after play start, so 1.5 s leaves it time to finish before
  // the routines are counted.
  engine->RunFor(1.5);
  const size_t afterTutorial = engine->scheduler().LiveRoots();
  // Both restarts and the count run without a step between them, so the old routine has to be gone
  // when the call returns. One left running would raise the count by one.
  game().RestartGameTimeCountdown();
  game().RestartScoreTargetCheck();
  EXPECT_EQ(engine->scheduler().LiveRoots(), afterTutorial) << "a restart replaces, never adds";
}

}  // namespace
