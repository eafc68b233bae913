// TimeItRight: taps judged by the hand's angle against the wedge, one scoring
// tap per pass, the difficulty that follows play time and combo, and the
// hand that turns only while play runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_play_stage.h"
#include "support/engine_fixture.h"

using namespace sheep;
using testing_support::EngineTest;
using Game = GamePlayManagerScript;
using Zone = GamePlayManagerScript::ClockZone;

namespace {

float RealNow() { return static_cast<float>(eng::Time::realtimeSinceStartup()); }

// A game-play manager with the clock (hand, wedge, marker parent) and the
// three result markers; no sheep, so jumps are only counted.
class TimeItRightPlayTest : public EngineTest {
 protected:
  TimeItRightPlayTest() {
    const auto stage = testing_support::NewGamePlayStage(
        {Game::kJumpPerfectSound, Game::kJumpGoodSound, Game::kJumpMissSound});
    hub = stage.hub;
    eng::Node& canvas = *stage.canvas;
    game = stage.game;
    game->timeItRightClock = &eng::NewUiObject("Clock", &canvas, false);
    game->timeItClockRotatingHand = &eng::NewUiObject("Hand", game->timeItRightClock.get());
    game->timeItClockTargetImage = &eng::NewUiObject("Wedge", game->timeItRightClock.get()).Add<eng::ui::Image>();
    markers = &eng::NewUiObject("Markers", game->timeItRightClock.get());
    game->timeItClockVisualAnimationsHolder = markers;
    game->AchievedPointPrototypeCritical = &eng::NewUiObject("Perfect", &canvas, false);
    game->AchievedPointPrototypeGood = &eng::NewUiObject("Good", &canvas, false);
    game->AchievedPointPrototypeNormal = &eng::NewUiObject("Normal", &canvas, false);
    engine->Step();
  }

  void PlayAt(float t) {
    game->currentGamePlayType = GamePlayType::TimeItRight;
    game->inGame = game->gameTimeStarted = true;
    game->gamePaused = false;
    game->gamePausedTotalTimeLost = 0;
    game->gameStartTime = RealNow() - t;
  }
  void SetHand(float angle) {
    game->timeItClockRotatingHand->transform().SetLocalEulerAngles({0, 0, angle});
  }
  // Taps with the hand at the angle; tells the result by the marker it left.
  std::string TapAt(float angle) {
    SetHand(angle);
    game->HandleClockTap();
    return markers->child(markers->childCount() - 1)->name;
  }
  float WedgeAlpha() const { return game->timeItClockTargetImage->color.a; }

  MainScript* hub = nullptr;
  Game* game = nullptr;
  eng::Node* markers = nullptr;
};

TEST_F(TimeItRightPlayTest, TheWedgeIsPerfectAndTheBandBesideItGood) {
  struct Case {
    float a, h;
    Zone zone;
  };
  const std::vector<Case> cases = {
      {359, 60, Zone::Perfect}, {1, 60, Zone::Perfect},   {0, 60, Zone::Perfect},    {59.9f, 60, Zone::Perfect},
      {60, 60, Zone::Good},     {80, 60, Zone::Good},     {280, 60, Zone::Good},     {95, 60, Zone::Outside},
      {90, 60, Zone::Outside},  {270, 60, Zone::Outside}, {29, 15, Zone::Good},      {31, 15, Zone::Outside},
      {14, 5, Zone::Good},      {16, 5, Zone::Outside},   {109, 80, Zone::Good},     {111, 80, Zone::Outside},
  };
  for (const Case& c : cases) EXPECT_EQ(Game::ClockZoneAt(c.a, c.h), c.zone) << c.a << " with h " << c.h;
}

TEST_F(TimeItRightPlayTest, OnePassScoresOneTapAndTheNextIsAMiss) {
  PlayAt(0);
  game->StartClockPlay();
  ASSERT_FLOAT_EQ(game->timeItClockRotationAngleSpeed, 180);
  ASSERT_FLOAT_EQ(game->clockTargetHalfAngle, 60);

  EXPECT_EQ(TapAt(-1), "Perfect");  // a = 359
  EXPECT_EQ(game->comboAmount, 1);
  EXPECT_EQ(game->gameScore, 6);
  EXPECT_TRUE(game->clockHitThisPass);
  EXPECT_NEAR(game->bestClockPerfectWindow, 120.f / 180, 1e-4) << "measured at the speed before the tap";
  EXPECT_EQ(markers->child(0)->transform().localPosition(), (eng::Vec3{0, 0, 0}));

  // Still on the same pass: a miss that clears the combo.
  EXPECT_EQ(TapAt(-2), "Normal");
  EXPECT_EQ(game->gameScore, 5);
  EXPECT_EQ(game->comboAmount, 0);
  EXPECT_EQ(game->unCappedComboAmount, 0);
  EXPECT_EQ(game->consecutiveNormalJumps, 1);

  // New passes: two perfects build the combo, a good keeps it, a miss clears it.
  struct Step {
    float angle;
    const char* result;
    int64_t score, combo;
  };
  const std::vector<Step> steps = {{-10, "Perfect", 11, 1}, {-5, "Perfect", 18, 2}, {70, "Good", 19, 2},
                                   {-3, "Perfect", 27, 3},  {180, "Normal", 26, 0}};
  for (const Step& s : steps) {
    game->clockHitThisPass = false;
    SCOPED_TRACE(s.angle);
    EXPECT_EQ(TapAt(s.angle), s.result);
    EXPECT_EQ(game->gameScore, s.score);
    EXPECT_EQ(game->comboAmount, s.combo);
  }
  EXPECT_EQ(game->maxComboAmountInCurrentGame, 3);
  EXPECT_EQ(game->totalPerfectHitsInCurrentGame, 4);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 7);
  EXPECT_EQ(game->consecutiveNormalJumps, 1);

  // A miss at score 0 stays at 0.
  game->SetGameScore(0);
  EXPECT_EQ(TapAt(180), "Normal");
  EXPECT_EQ(game->gameScore, 0);
  engine->RunFor(3.1);
  EXPECT_EQ(markers->childCount(), 0u) << "markers go after 3 s";
}

TEST_F(TimeItRightPlayTest, SpeedAndWedgeFollowPlayTimeAndCombo) {
  struct Case {
    float t;
    int64_t combo;
    bool tutorial;
    float speed, h;
  };
  const std::vector<Case> cases = {
      {0, 0, false, 180, 60},
      {0, 20, false, 300, 30},
      {10, 0, false, 180 + 10 + 60 + 2, 60 - 10.f / 3},
      {90, 5, false, 180 + 35 + 90 + 90 + 18, 60 - 8.5f - 5},
      {900, 20, false, 700, 17},
      {2000, 40, false, 700, 17},
      {900, 20, true, 240, 40},
      {5, 0, true, 180 + 5 + 30 + 1, 60 - 5.f / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    PlayAt(c.t);
    game->inTutorial = c.tutorial;
    game->comboAmount = c.combo;
    game->UpdateClockDifficulty();
    EXPECT_NEAR(game->timeItClockRotationAngleSpeed, c.speed, 0.05f);
    EXPECT_NEAR(game->clockTargetHalfAngle, c.h, 0.01f);
    // The wedge's fill and turn cover the perfect part.
    EXPECT_NEAR(game->timeItClockTargetImage->fillAmount(), 2 * c.h / 360, 1e-4);
    EXPECT_NEAR(game->timeItClockTargetImage->node().transform().localEulerAngles().z, c.h + 180, 0.01f);
  }
}

TEST_F(TimeItRightPlayTest, TheTutorialKeepsTheComboAtZeroOnItsFirstPages) {
  PlayAt(0);
  game->inTutorial = true;
  for (int page : {0, 1, 2}) {
    game->tutorialPageIndex = page;
    game->clockHitThisPass = false;
    EXPECT_EQ(TapAt(0), "Perfect");
    EXPECT_EQ(game->comboAmount, page < 2 ? 0 : 1) << page;
  }
  EXPECT_EQ(game->gameScore, 5 + 5 + 6);
}

TEST_F(TimeItRightPlayTest, TheHandTurnsClockwiseOnlyWhilePlayRuns) {
  PlayAt(0);
  game->StartClockPlay();
  EXPECT_TRUE(game->timeItRightClock->activeSelf());
  EXPECT_NEAR(game->ClockHandAngle(), 270, 3.1) << "at -90, and one frame's turn";
  // From 270 down to the wedge's edge at 60 takes 210 / 180 = 1.17 s.
  engine->RunFor(1.1);
  EXPECT_EQ(Game::ClockZoneAt(game->ClockHandAngle(), 60), Zone::Good);
  engine->RunFor(0.1);
  ASSERT_EQ(Game::ClockZoneAt(game->ClockHandAngle(), game->clockTargetHalfAngle), Zone::Perfect);
  const float a = game->ClockHandAngle();
  EXPECT_LT(a, 60);
  EXPECT_GT(a, 40);

  // A hit hides the wedge until the hand has left the band; then it shows again.
  game->HandleClockTap();
  EXPECT_TRUE(game->clockHitThisPass);
  engine->Step();
  EXPECT_FLOAT_EQ(WedgeAlpha(), 0);
  ASSERT_TRUE(engine->RunUntil([this] { return !game->clockHitThisPass; }, 2));
  EXPECT_NEAR(WedgeAlpha(), 154 / 255.f, 1e-6);
  EXPECT_EQ(Game::ClockZoneAt(game->ClockHandAngle(), game->clockTargetHalfAngle), Zone::Outside);
  EXPECT_GT(game->ClockHandAngle(), 180) << "it left on the far side of the top";

  // No turning during a pause; none after the game.
  game->gamePaused = true;
  engine->Step();
  const float paused = game->ClockHandAngle();
  engine->RunFor(2);
  EXPECT_FLOAT_EQ(game->ClockHandAngle(), paused);
  game->gamePaused = false;
  engine->RunFor(0.1);
  EXPECT_LT(game->ClockHandAngle(), paused);
  game->inGame = false;
  engine->Step();
  const float ended = game->ClockHandAngle();
  engine->RunFor(1);
  EXPECT_FLOAT_EQ(game->ClockHandAngle(), ended);
  EXPECT_FALSE(game->clockRotationRoutine_.handle.Running());

  // Nor once a game of another type has started over this one.
  PlayAt(0);
  game->StartClockPlay();
  engine->Step();
  ++game->gameIndexSinceStart;
  game->currentGamePlayType = GamePlayType::Jump;
  engine->Step();
  EXPECT_FALSE(game->clockRotationRoutine_.handle.Running());
}

}  // namespace
