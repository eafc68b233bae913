/*
 * Exercises the game-play manager's score stages, countdown, lives, combo box, floating texts and
 * number format against a small hand-built scene. The fixture builds the nodes, hands them to the
 * manager and steps the engine once; googletest constructs it anew for each TEST_F, while cases
 * looped inside one test share the same manager and must reset what they depend on. Tests put the
 * manager into a running state with Play, change a value through a setter or directly, then read
 * the resulting texts, animator flags and recorded sounds. Where a result needs time, they advance
 * the engine with Step or RunFor. The final number-format test calls a static function and needs
 * no fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "barn_audio/audio_player_manager.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "gameplay/game_play_manager_script.h"
#include "support/engine_fixture.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"

using namespace sheep;
using testing_support::EngineTest;
using Game = GamePlayManagerScript;

namespace {

// A game-play manager with its boxes, a hub that only holds references, and the sound players.
class ScoreTimeLivesTest : public EngineTest {
 protected:
  ScoreTimeLivesTest() {
    hub = &eng::NewObject("Hub", nullptr, false).Add<MainScript>();
    eng::Node& audio = eng::NewObject("Audio");
    sounds = &AddManager(audio, *hub, &MainScript::audioCommonSoundEffectsScript);
    AddManager(audio, *hub, &MainScript::audioPlayerManagerScript);
    // Each clip is registered under its own constant, so a test can compare lastPlay().clip with
    // that same constant.
    for (const char* name : {Game::kScoreStageSound, Game::kTimeWarningSound})
      sounds->soundEffectsList.emplace_back(name, std::string(name), 1.f);

    canvas = &eng::NewUiObject("Canvas");
    canvas->Add<eng::ui::Canvas>();
    game = &AddManager(eng::NewObject("Game"), *hub, &MainScript::gamePlayManagerScript);
    game->gameScoreText = &Text("Score");
    game->gameScoreShadowText = &Text("Shadow");
    game->nextScoreTargetText = &Text("Target");
    game->leftTimeText = &Text("Time");
    game->leftLivesText = &Text("Lives");
    game->leftTimeTextBoxAnimator = &eng::NewObject("TimeBox").Add<eng::Animator>();
    game->redWarningVignetteAnimator = &eng::NewObject("Vignette").Add<eng::Animator>();
    game->leftLivesTextBoxHeartPulseHolder = &eng::NewUiObject("Heart", canvas);
    game->comboAmountTextHolder = &eng::NewUiObject("Combo", canvas);
    game->comboAmountTextAnimator = &game->comboAmountTextHolder->Add<eng::Animator>();
    // This label must be the holder's first child, because the next line and the combo test both
    // reach it as child(0). Its word "Combo" is the tail of the expected "+3x Combo".
    Text("ComboLabel", game->comboAmountTextHolder.get()).SetText("Combo");
    game->comboAmountLocalizedText = &game->comboAmountTextHolder->child(0)->Add<LocalizedText>();
    // The first frame runs only after the references above are assigned, so anything the manager
    // does in it finds them set.
    engine->Step();
  }

  eng::ui::Text& Text(const char* name, eng::Node* parent = nullptr) {
    return eng::NewUiObject(name, parent ? parent : canvas).Add<eng::ui::Text>();
  }
  // Puts the manager into a running game by writing its state directly. Taking the current time as
  // the start makes the elapsed time zero, so a limit set right afterwards is also the time left.
  // Score, stage, lives and limit are not touched, so they carry over from the previous case.
  void Play(GamePlayType type) {
    game->currentGamePlayType = type;
    game->inGame = game->gameTimeStarted = true;
    game->gameStartTime = static_cast<float>(eng::Time::realtimeSinceStartup());
  }
  bool Warning() const { return game->leftTimeTextBoxAnimator->GetBool(Game::kWarningAnimatorFlag); }

  MainScript* hub = nullptr;
  AudioCommonSoundEffectsScript* sounds = nullptr;
  eng::Node* canvas = nullptr;
  Game* game = nullptr;
};

TEST_F(ScoreTimeLivesTest, ScoreStagesRaiseTheTargetAndPayOncePerStage) {
  struct Case {
    GamePlayType type;
    // Reaching a target moves it on: Count goes 250, 600, 1090, so a score of 700 pays two stages
    // and stops below 1090. Each stage in the table gives Count and HowMany one life and Jump 20
    // seconds. SheepRush and Watch have target 0 and gain nothing even at 5000.
    int64_t target, score, wantTarget;
    int wantStages, wantLives;
    float wantLimit;
    // Sounds for the whole check, not per stage: the Count case that pays two stages still plays
    // one.
    uint64_t wantSounds;
  };
  const std::vector<Case> cases = {
      {GamePlayType::Count, 250, 700, 1090, 2, 5, 60, 1},  // 240 -> 700 passes 250 and 600 at once
      {GamePlayType::Jump, 200, 250, 450, 1, 3, 80, 1},
      {GamePlayType::HowMany, 300, 320, 750, 1, 4, 60, 1},
      {GamePlayType::Count, 250, 249, 250, 0, 3, 60, 0},
      {GamePlayType::SheepRush, 0, 5000, 0, 0, 3, 60, 0},
      {GamePlayType::Watch, 0, 5000, 0, 0, 3, 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Play(c.type);
    game->currentScoreStage = 0;
    game->SetLivesLeft(3);
    game->SetGameTimeLimit(60);
    game->SetNextScoreTarget(c.target);
    game->SetGameScore(240);
    // The play count keeps growing across the cases, so only the difference from here is compared.
    // In the Jump case 240 is already past the target of 200, yet the sound is expected after this
    // point: setting the score to 240 must not pay the stage by itself.
    const uint64_t soundsBefore = sounds->playCount();
    game->SetGameScore(c.score);
    game->CheckScoreTargets();
    EXPECT_EQ(game->nextScoreTarget, c.wantTarget);
    EXPECT_EQ(game->nextScoreTargetText->text(), std::to_string(c.wantTarget));
    EXPECT_EQ(game->currentScoreStage, c.wantStages);
    EXPECT_EQ(game->livesLeft, c.wantLives);
    EXPECT_FLOAT_EQ(game->gameTimeLimit, c.wantLimit);
    EXPECT_EQ(sounds->playCount() - soundsBefore, c.wantSounds);
  }
}

TEST_F(ScoreTimeLivesTest, TheTargetRoutineFollowsTheScoreAndEndsWithTheGame) {
  Play(GamePlayType::Count);
  game->SetNextScoreTarget(250);
  eng::RoutineHandle routine = game->StartRoutine(game->ScoreTargetCheckRoutine());
  game->SetGameScore(260);
  // The score was only set, with no direct call to CheckScoreTargets, so the move from 250 to 600
  // has to come from the routine during these frames.
  engine->Step(2);
  EXPECT_EQ(game->nextScoreTarget, 600);
  game->inGame = false;
  engine->Step(2);
  EXPECT_FALSE(routine.Running());

  Play(GamePlayType::SheepRush);
  routine = game->StartRoutine(game->ScoreTargetCheckRoutine());
  // No frame has run since StartRoutine, so for SheepRush the routine must finish within its very
  // first run instead of waiting for the game to end.
  EXPECT_FALSE(routine.Running());
}

TEST_F(ScoreTimeLivesTest, TimeLeftTextWarningAndLoop) {
  struct Case {
    // Shown rounded up and never below zero: 10.01 gives "11", 0.2 gives "1", -0.5 gives "0". The
    // warning starts at exactly 10, judged on the unrounded value. The case of 30 comes last on
    // purpose of order: the warning is still on from -0.5, and it must go off again.
    float left;
    std::string shown;
    bool warning;
  };
  const std::vector<Case> cases = {
      {10.01f, "11", false}, {10.0f, "10", true}, {0.2f, "1", true}, {-0.5f, "0", true}, {30, "30", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    Play(GamePlayType::Jump);
    game->SetGameTimeLimit(c.left);
    EXPECT_EQ(game->leftTimeText->text(), c.shown);
    EXPECT_EQ(Warning(), c.warning);
    EXPECT_EQ(game->redWarningVignetteAnimator->GetBool(Game::kWarningAnimatorFlag), c.warning);
    EXPECT_EQ(game->timeWarningSoundPlaying, c.warning);
    if (c.warning) {
      EXPECT_EQ(sounds->lastPlay().clip, Game::kTimeWarningSound);
      EXPECT_TRUE(sounds->lastPlay().loop);
    }
  }
}

TEST_F(ScoreTimeLivesTest, AnOpenContinuePromptStopsTheClock) {
  Play(GamePlayType::Jump);
  game->SetGameTimeLimit(60);
  engine->RunFor(5);
  game->RefreshTimeLeft(true);
  EXPECT_EQ(game->leftTimeText->text(), "55");

  // The flag and its start time are set as a pair, since the time left is frozen at the moment the
  // prompt opened. Five seconds had passed by then, so 60 - 5 stays 55 through the next 20
  // seconds, and a limit of 70 gives 70 - 5 = 65.
  game->waitingForContinueGameWithGemPrompt = true;
  game->continueGameWithGemPromptStartTime = static_cast<float>(eng::Time::realtimeSinceStartup());
  engine->RunFor(20);
  game->RefreshTimeLeft(true);
  EXPECT_EQ(game->leftTimeText->text(), "55");
  game->SetGameTimeLimit(70);  // the continue's extra seconds count from where the prompt opened
  EXPECT_EQ(game->leftTimeText->text(), "65");
  EXPECT_TRUE(game->inGame);
}

TEST_F(ScoreTimeLivesTest, RunningOutEndsTheGameOutsideATutorialOnly) {
  struct Case {
    const char* what;
    bool tutorial;
    std::function<void(Game&)> runOut;
  };
  const std::vector<Case> cases = {
      {"time", false, [this](Game& g) {
         g.SetGameTimeLimit(1);
         g.StartRoutine(g.GameTimeCountdownRoutine());
         // Slightly longer than the one-second limit, so the countdown gets a frame after the time
         // has run out.
         engine->RunFor(1.1);
       }},
      {"time", true, [this](Game& g) {
         g.SetGameTimeLimit(1);
         g.StartRoutine(g.GameTimeCountdownRoutine());
         engine->RunFor(1.1);
       }},
      {"lives", false, [](Game& g) { g.SetLivesLeft(0); }},
      {"lives", true, [](Game& g) { g.SetLivesLeft(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.tutorial ? " in a tutorial" : ""));
    Play(GamePlayType::Jump);
    game->inTutorial = c.tutorial;
    game->timesContinueWithGemChanceUsed = 3;  // no continue offered: the game ends at once
    c.runOut(*game);
    // The game goes on exactly when it is a tutorial, so the tutorial flag doubles as the expected
    // value.
    EXPECT_EQ(game->inGame, c.tutorial);
    // Tutorial cases leave the game running. Ending it here and stepping once gives a countdown
    // still alive a frame to notice, before the next Play sets inGame again.
    game->inGame = false;
    engine->Step();
  }
}

TEST_F(ScoreTimeLivesTest, CountersNeverShowBelowZeroAndTheHeartPulsesUnderTwoLives) {
  struct Case {
    int lives;
    // The value kept in livesLeft, not just the text: -1 is stored as 0. The pulse begins at one
    // life, and two lives leave it off.
    int stored;
    bool pulse;
  };
  for (const Case& c : std::vector<Case>{{2, 2, false}, {1, 1, true}, {-1, 0, true}}) {
    game->SetLivesLeft(c.lives);
    EXPECT_EQ(game->livesLeft, c.stored) << c.lives;
    EXPECT_EQ(game->leftLivesText->text(), std::to_string(c.stored));
    EXPECT_EQ(game->leftLivesTextBoxHeartPulseHolder->activeSelf(), c.pulse) << c.lives;
  }
  game->SetGameScore(20);
  // Writes the field directly to get past the setter: 20 - 50 leaves -30, and the refresh must
  // correct the stored score as well as both texts.
  game->gameScore -= 50;
  game->RefreshGameScore();
  EXPECT_EQ(game->gameScore, 0);
  EXPECT_EQ(game->gameScoreText->text(), "0");
  EXPECT_EQ(game->gameScoreShadowText->text(), "0");
}

TEST_F(ScoreTimeLivesTest, ComboBoxShowsWhileThereIsACombo) {
  game->comboAmount = 3;
  game->RefreshComboAmount();
  EXPECT_TRUE(game->comboAmountTextHolder->activeSelf());
  EXPECT_EQ(game->comboAmountTextHolder->child(0)->Get<eng::ui::Text>()->text(), "+3x Combo");
  EXPECT_TRUE(game->comboAmountTextAnimator->GetBool(Game::kPulseAnimatorFlag));
  // The pulse flag is a bool that stays set until cleared, so the manager has to drop it itself
  // within these frames; otherwise a later combo could not be seen as a new pulse.
  engine->Step(2);
  EXPECT_FALSE(game->comboAmountTextAnimator->GetBool(Game::kPulseAnimatorFlag));
  game->comboAmount = 0;
  game->RefreshComboAmount();
  EXPECT_FALSE(game->comboAmountTextHolder->activeSelf());
}

TEST_F(ScoreTimeLivesTest, FloatingTextsSayTheNumberWhereAndHowLong) {
  eng::Node& templ = eng::NewUiObject("Template", canvas, false);
  eng::ui::Text& label = Text("Label", &templ);
  // The label is listed here as well as being a child, and the clone's text is later checked
  // through child(0).
  templ.Add<EasyFindInParent>().easyAccess = {&label.node()};
  game->newAddedPointTextPrototype = &templ;
  game->clonedAddedPointTextsHolder = &eng::NewUiObject("Points", canvas);
  game->clonedAddedTimeTextsHolder = &eng::NewUiObject("Times", canvas);
  const eng::Color red{174 / 255.f, 0, 18 / 255.f, 1}, light{239 / 255.f, 1, 223 / 255.f, 1};
  struct Case {
    std::function<void(Game&)> show;
    eng::Node* holder;
    std::string text;
    float x;  // with the random draw at its top
    eng::Color color;
  };
  const std::vector<Case> cases = {
      {[](Game& g) { g.ShowAddedPoints(5); }, game->clonedAddedPointTextsHolder.get(), "+5", 100, light},
      {[](Game& g) { g.ShowAddedPoints(-3); }, game->clonedAddedPointTextsHolder.get(), "-3", 220, red},
      {[](Game& g) { g.ShowAddedTime(2.5f); }, game->clonedAddedTimeTextsHolder.get(), "+2.5", 20, light},
      {[](Game& g) { g.ShowAddedTime(20); }, game->clonedAddedTimeTextsHolder.get(), "+20", 20, light},
      {[](Game& g) { g.ShowAddedLives(-1); }, game->clonedAddedTimeTextsHolder.get(), "-1", 20, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Fixes the next random draw at 1, which makes the horizontal position predictable: 100 for
    // gained points, 220 for lost ones, 20 for time and lives.
    eng::GameRandom().Script({1});
    c.show(*game);
    ASSERT_EQ(c.holder->childCount(), 1u);
    eng::Node& clone = *c.holder->child(0);
    EXPECT_TRUE(clone.activeSelf());
    EXPECT_FLOAT_EQ(clone.transform().localPosition().x, c.x);
    const auto* text = clone.child(0)->Get<eng::ui::Text>();
    EXPECT_EQ(text->text(), c.text);
    EXPECT_EQ(text->color.r, c.color.r);
    EXPECT_EQ(text->color.b, c.color.b);
    // The clone must be gone after just over two seconds. This also empties the holder, which the
    // childCount of 1 in the next case relies on, as several cases share a holder.
    engine->RunFor(2.05);
    EXPECT_EQ(c.holder->childCount(), 0u);
  }
  // Two of the five cases show a loss, -3 points and -1 life, but the list must hold a single hit
  // trigger.
  EXPECT_EQ(game->redWarningVignetteAnimator->triggersFired(), std::vector<std::string>{Game::kHitAnimatorTrigger});
}

TEST_F(ScoreTimeLivesTest, TheScoreShadowBouncesOnTheCurve) {
  const eng::AnimationCurve curve = Game::CreateScoreBounceCurve();
  struct Key {
    float t, value;
  };
  // With slopes 5 and -1 on a half-unit span, the cubic's midpoint is 0.5 + 0.5 * (5 + 1) / 8 =
  // 0.875, the value expected at 0.25. The key at 2 checks that the curve holds its last value
  // past the end.
  for (const Key& k : std::vector<Key>{{0, 0}, {0.25f, 0.875f}, {0.5f, 1}, {0.75f, 0.5f}, {1, 0}, {2, 0}})
    EXPECT_NEAR(curve.Evaluate(k.t), k.value, 1e-5) << k.t;
  // The out-slope 5 at the start and the in-slope -1 at the peak: it rises steeply and overshoots just before it.
  EXPECT_NEAR(curve.Evaluate(0.001f), 0.005f, 1e-4);
  // Falling into the peak with slope -1 means the curve is near 1.01 a hundredth before it.
  EXPECT_GT(curve.Evaluate(0.49f), 1.f);

  game->RestartScoreShadowBounce();
  EXPECT_EQ(game->gameScoreShadowText->color.a, 1);
  // The shadow is sampled in mid-bounce, moved equally in x and y. By 0.35 seconds in total it
  // must be back at exactly zero and fully transparent.
  engine->RunFor(0.15);
  const eng::Vec3 mid = game->gameScoreShadowText->node().transform().localPosition();
  EXPECT_GT(mid.x, 9.f);
  EXPECT_EQ(mid.x, mid.y);
  engine->RunFor(0.2);
  EXPECT_EQ(game->gameScoreShadowText->node().transform().localPosition().x, 0);
  EXPECT_EQ(game->gameScoreShadowText->color.a, 0);
}

// The choice between whole and decimal is made after rounding: 20.04 becomes 20.0 and prints as
// "20". The value 0.25 is an exact tie and goes to the even digit, "0.2". 1e12 is beyond 32-bit
// integers and must print without an exponent.
TEST(GameNumberFormat, WholeNumbersPlainOthersWithOneDecimal) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{0, "0"}, {1090, "1090"}, {-3, "-3"}, {2.5, "2.5"}, {20.04, "20"},
                                          {0.25, "0.2"}, {-0.5, "-0.5"}, {1e12, "1000000000000"}})
    EXPECT_EQ(GamePlayManagerScript::FormatGameNumber(c.value), c.text) << c.value;
}

}  // namespace
