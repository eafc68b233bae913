// HowMany: the turn's target and numbers, the sheep jumps before the row
// shows, one answer per turn, and the next turn after a lost last life.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_play_stage.h"
#include "support/engine_fixture.h"
#include "ui/easy_find_in_parent.h"

using namespace sheep;
using testing_support::EngineTest;
using Game = GamePlayManagerScript;

namespace {

float RealNow() { return static_cast<float>(eng::Time::realtimeSinceStartup()); }

// A game-play manager with the number row (animator, grid, button template
// whose third part is the number) and the marker parent; no sheep, so jumps
// are only counted.
class HowManyPlayTest : public EngineTest {
 protected:
  HowManyPlayTest() {
    const auto stage = testing_support::NewGamePlayStage({Game::kJumpPerfectSound, Game::kJumpMissSound});
    hub = stage.hub;
    eng::Node& canvas = *stage.canvas;
    game = stage.game;

    row = &eng::NewUiObject("Row", &canvas, false);
    game->howManyGameTypeNumberGridAnimator = &row->Add<eng::Animator>();
    eng::Node& grid = eng::NewUiObject("Grid", row);
    eng::Node& button = eng::NewUiObject("NumberButton", &grid, false);
    button.Add<eng::ui::Button>();
    eng::Node& number = eng::NewUiObject("Number", &button);
    number.Add<eng::ui::Text>();
    button.Add<EasyFindInParent>().easyAccess = {&eng::NewUiObject("Shadow", &button),
                                                 &eng::NewUiObject("Face", &button), &number};
    game->howManyGameTypeNumberButtonPrototype = &button;
    markers = &eng::NewUiObject("Markers", &canvas);
    game->howManyNumberButtonsVisualAnimationsHolder = markers;
    game->AchievedPointPrototypeCritical = &eng::NewUiObject("Perfect", &canvas, false);
    game->AchievedPointPrototypeNormal = &eng::NewUiObject("Normal", &canvas, false);
    engine->Step();
  }

  // A running HowMany game whose play time is t now.
  void PlayAt(float t, int lives = 3) {
    game->currentGamePlayType = GamePlayType::HowMany;
    game->inGame = game->gameTimeStarted = true;
    game->gamePaused = false;
    game->gamePausedTotalTimeLost = 0;
    game->gameStartTime = RealNow() - t;
    game->livesLeft = lives;
  }
  bool RowShown() const { return game->howManyGameTypeNumberGridAnimator->GetBool(Game::kHowManyRowShownFlag); }
  int Number(size_t i) const {
    const auto* parts = game->howManyNumberButtons[i]->node().Get<EasyFindInParent>();
    return std::stoi(parts->Part(Game::kHowManyButtonNumberPart)->Get<eng::ui::Text>()->text());
  }
  void Click(size_t i) { game->howManyNumberButtons[i]->onClick.Invoke(); }
  // The button showing the target, which is the right one.
  size_t RightButton() const {
    for (size_t i = 0; i < game->howManyNumberButtons.size(); ++i)
      if (Number(i) == game->howManyGameTypeTargetNumber) return i;
    ADD_FAILURE() << "no button shows the target";
    return 0;
  }
  // Starts a turn with the target and the right button's index scripted
  // (draw values mapped onto the ranges), then waits for the row.
  void TurnWith(int target, int rightIndex, int low, int high, int buttons) {
    eng::GameRandom().Script({(target - low + 0.5) / (high - low + 1), (rightIndex + 0.5) / buttons});
    game->StartHowManyRound();
    ASSERT_TRUE(engine->RunUntil([this] { return RowShown(); }, 60));
  }

  MainScript* hub = nullptr;
  Game* game = nullptr;
  eng::Node* row = nullptr;
  eng::Node* markers = nullptr;
};

TEST_F(HowManyPlayTest, TheRulesGrowWithPlayTime) {
  struct Case {
    float t;
    int low, high, buttons;
    float gapLow, gapHigh;
    int64_t rightPointsFor5, wrongPenalty;
  };
  const std::vector<Case> cases = {
      {0, 0, 3, 2, 0.25f, 0.95f, 12, 10},
      {8.5f, 1, 12, 2, 0.25f - 0.22f * 8.5f / 30, 0.95f - 0.6f * 8.5f / 180, 14, 12},
      {10, 1, 12, 2, 0.25f - 0.22f / 3, 0.95f - 0.6f / 18, 14, 12},
      {10.5f, 1, 13, 3, 0.25f - 0.22f * 10.5f / 30, 0.95f - 0.6f * 10.5f / 180, 14, 12},
      {90, 9, 32, 4, 0.03f, 0.65f, 50, 30},
      {100, 10, 35, 4, 0.03f, 0.95f - 0.6f * 100 / 180, 52, 32},
      {180, 10, 55, 5, 0.03f, 0.35f, 68, 50},
      {200, 10, 60, 5, 0.03f, 0.12f, 68, 50},
      {900, 10, 90, 5, 0.03f, 0.12f, 68, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(Game::HowManyTargetBounds(c.t), std::make_pair(c.low, c.high));
    EXPECT_EQ(Game::HowManyButtonCount(c.t), c.buttons);
    const auto [gapLow, gapHigh] = Game::HowManyGapBounds(c.t);
    EXPECT_NEAR(gapLow, c.gapLow, 1e-5);
    EXPECT_NEAR(gapHigh, c.gapHigh, 1e-5);
    EXPECT_EQ(Game::HowManyRightPoints(c.t, 5), c.rightPointsFor5);
    EXPECT_EQ(Game::HowManyWrongPenalty(c.t), c.wrongPenalty);
  }
}

TEST_F(HowManyPlayTest, ATurnJumpsTheTargetThenShowsNumbersAroundIt) {
  // Target 12 at t = 100: four buttons, the spread of 2 raised to 3.
  PlayAt(100);
  TurnWith(12, 2, 10, 35, 4);
  ASSERT_EQ(game->howManyNumberButtons.size(), 4u);
  EXPECT_EQ(game->howManyGameTypeTargetNumber, 12);
  EXPECT_EQ(Number(2), 12);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 12) << "the row shows once every sheep has jumped";
  std::set<int> numbers;
  for (size_t i = 0; i < 4; ++i) {
    numbers.insert(Number(i));
    if (i == 2) continue;
    EXPECT_GE(Number(i), 9);
    EXPECT_LE(Number(i), 15);
  }
  EXPECT_EQ(numbers.size(), 4u) << "no number twice in a row";
  EXPECT_TRUE(row->activeSelf());

  // Target 0 in the first seconds: no sheep, the row at once after the short
  // hide, the wrong number between 1 and 3. Going back to two buttons starts
  // the row afresh.
  for (int turn = 0; turn < 8; ++turn) {
    PlayAt(0);
    const int64_t jumps = game->totalSheepJumpsInCurrentGame;
    eng::GameRandom().Script({0, turn % 2 ? 0.9 : 0.1});
    game->StartHowManyRound();
    engine->RunFor(0.15);
    EXPECT_FALSE(RowShown()) << "hidden for the short pause";
    engine->RunFor(0.07);
    ASSERT_TRUE(RowShown());
    ASSERT_EQ(game->howManyNumberButtons.size(), 2u);
    EXPECT_EQ(game->totalSheepJumpsInCurrentGame, jumps);
    const size_t right = turn % 2 ? 1 : 0;
    EXPECT_EQ(Number(right), 0);
    EXPECT_GE(Number(1 - right), 1);
    EXPECT_LE(Number(1 - right), 3);
  }
  EXPECT_EQ(game->howManyGameTypeNumberButtonPrototype->parent()->childCount(), 3u)
      << "the template and two buttons; the old ones are gone";
}

TEST_F(HowManyPlayTest, EachTurnTakesOneAnswer) {
  PlayAt(180);
  TurnWith(12, 0, 10, 55, 5);
  const int target = game->howManyGameTypeTargetNumber;
  const size_t right = RightButton();
  const int64_t turn = game->howManyAnswerIndex;
  Click(right);
  EXPECT_EQ(game->gameScore, Game::HowManyRightPoints(180, target));
  EXPECT_EQ(game->correctHowManyAnswers, 1);
  EXPECT_EQ(game->bestCorrectHowManyTarget, target);
  EXPECT_EQ(game->countedSheepTotal, target);
  EXPECT_EQ(game->howManyAnswerIndex, turn + 1);
  EXPECT_FALSE(RowShown());
  ASSERT_EQ(markers->childCount(), 1u);
  const eng::Vec3 marker = markers->child(0)->transform().position();
  const eng::Vec3 button = game->howManyNumberButtons[right]->node().transform().position();
  EXPECT_NEAR(marker.x, button.x, 1e-3);
  EXPECT_NEAR(marker.y - button.y, 170 * markers->transform().lossyScale().y, 1e-3);

  // A second click on the same row, right or wrong, changes nothing.
  const int64_t score = game->gameScore;
  Click(right);
  Click(right == 0 ? 1 : 0);
  EXPECT_EQ(game->gameScore, score);
  EXPECT_EQ(game->livesLeft, 3);
  EXPECT_EQ(game->howManyAnswerIndex, turn + 1);
  engine->RunFor(3.5);
  EXPECT_EQ(markers->childCount(), 0u) << "markers go after 3 s";

  // The next turn came by itself; a wrong answer costs 50 points and a life.
  ASSERT_TRUE(engine->RunUntil([this] { return RowShown(); }, 60));
  const size_t wrong = RightButton() == 0 ? 1 : 0;
  const int picked = Number(wrong);
  Click(wrong);
  EXPECT_EQ(game->gameScore, std::max<int64_t>(score - 50, 0));
  EXPECT_EQ(game->livesLeft, 2);
  EXPECT_EQ(game->countedSheepTotal, target + picked);
  EXPECT_EQ(game->correctHowManyAnswers, 1);
  EXPECT_EQ(game->howManyAnswerIndex, turn + 2);
  EXPECT_TRUE(engine->RunUntil([this] { return RowShown(); }, 60)) << "lives left: the next turn starts";
}

TEST_F(HowManyPlayTest, AfterTheLastLifeTheNextTurnWaitsForLivesInTheSameGame) {
  // Play not yet counted as started, so the lost life opens no end of game:
  // the state a paid continue's prompt holds the game in.
  PlayAt(50, 1);
  TurnWith(8, 1, 5, 23, 3);
  game->gameTimeStarted = false;
  const int64_t turn = game->howManyAnswerIndex;
  Click(RightButton() == 0 ? 1 : 0);
  EXPECT_EQ(game->livesLeft, 0);
  game->gamePaused = true;
  engine->RunFor(3);
  EXPECT_FALSE(RowShown());
  EXPECT_EQ(game->howManyAnswerIndex, turn + 1);
  EXPECT_FALSE(game->howManyRoundRoutine_.handle.Running() || game->howManySheepJumpsRoutine_.handle.Running())
      << "no new turn was prepared";

  // Lives back, play resumed: the next turn comes.
  game->livesLeft = 2;
  game->gamePaused = false;
  ASSERT_TRUE(engine->RunUntil([this] { return RowShown(); }, 60));

  // A game that ends instead gets no turn, nor does the next game.
  game->livesLeft = 0;
  Click(RightButton() == 0 ? 1 : 0);
  game->inGame = false;
  engine->Step();
  PlayAt(50, 3);
  game->gameIndexSinceStart++;
  engine->RunFor(2);
  EXPECT_FALSE(RowShown());

  // In a tutorial the next turn always starts.
  game->inTutorial = true;
  game->StartHowManyRound();
  ASSERT_TRUE(engine->RunUntil([this] { return RowShown(); }, 60));
  game->livesLeft = 0;
  const int64_t answered = game->howManyAnswerIndex;
  Click(RightButton() == 0 ? 1 : 0);
  EXPECT_TRUE(engine->RunUntil([this] { return RowShown(); }, 60));
  EXPECT_EQ(game->howManyAnswerIndex, answered + 1);
}

TEST_F(HowManyPlayTest, TutorialTargetsStayBetweenTwoAndSix) {
  PlayAt(8.5f);
  game->inTutorial = true;
  for (double v : {0.0, 0.5, 1.0}) {
    eng::GameRandom().Script({v});
    game->StartHowManyRound();
    engine->RunFor(0.21);
    EXPECT_EQ(game->howManyGameTypeTargetNumber, v == 0 ? 2 : v == 1 ? 6 : 4);
  }
  // Below a bound of 7 the tutorial draws as the game does (t = 0: 0 to 3).
  PlayAt(0);
  eng::GameRandom().Script({1.0});
  game->StartHowManyRound();
  engine->RunFor(0.21);
  EXPECT_EQ(game->howManyGameTypeTargetNumber, 3);
}

TEST_F(HowManyPlayTest, SheepJumpAtTheDrawnGapsAndWaitOutAPause) {
  PlayAt(0);
  game->howManyGameTypeTargetNumber = 3;
  // Per jump: the gap (0 gives the low bound, 0.25 s), the rare-extra draw
  // (below 0.07 adds 0.1 to 0.6 s: here 1.0 gives 0.6), the jump height.
  eng::GameRandom().Script({0, 0.5, 0.5, 0, 0.01, 1.0, 0.5, 0, 0.5, 0.5});
  game->StartRoutine(game->HowManySheepJumpsRoutine(), "jumps");
  engine->RunFor(0.23);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 0);
  engine->RunFor(0.05);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 1);
  engine->RunFor(0.8);  // 0.25 + 0.6
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 1);

  game->gamePaused = true;
  engine->RunFor(3);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 2) << "the jump already waited for goes; then the pause holds";
  EXPECT_FALSE(RowShown());
  game->gamePaused = false;
  engine->RunFor(0.3);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 3);
  EXPECT_TRUE(RowShown());

  // A game that ends during the jumps never shows the row.
  game->howManyGameTypeTargetNumber = 5;
  game->howManyGameTypeNumberGridAnimator->SetBool(Game::kHowManyRowShownFlag, false);
  game->StartRoutine(game->HowManySheepJumpsRoutine(), "jumps");
  engine->RunFor(0.5);
  game->inGame = false;
  engine->RunFor(5);
  EXPECT_FALSE(RowShown());
}

}  // namespace
