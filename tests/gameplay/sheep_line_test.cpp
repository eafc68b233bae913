// The sheep line: turns, line places, walking speeds and the timed jump
// sequence of one sheep, with sequences that another movement takes over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "farm/jumping_area_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "support/engine_fixture.h"

using eng::Node;
using eng::Vec3;
using sheep::GameSheepObjectScript;
using S = sheep::GamePlayAnimationState;

namespace {

// The fence at x 1000, y 50: line place p at x 700 - 220p, y 30; landing at 1300.
constexpr float kFenceX = 1000, kRowY = 30;
float PlaceX(int p) { return kFenceX - 300 - 220 * static_cast<float>(p); }

class SheepLineTest : public testing_support::EngineTest {
 protected:
  SheepLineTest() {
    hub = &eng::NewObject("Hub", nullptr, false).Add<sheep::MainScript>();
    auto& area = eng::NewObject("JumpingArea", nullptr, false).Add<sheep::JumpingAreaManagerScript>();
    Node& fence = eng::NewObject("Fence");
    fence.transform().SetLocalPosition({kFenceX, 50, 0});
    area.fenceHolderTransform = &fence;
    hub->jumpingAreaManagerScript = &area;
    game = &sheep::AddManager(eng::NewObject("Game"), *hub, &sheep::MainScript::gamePlayManagerScript);
  }

  // n game sheep waiting at their places, as the jumping area lines them up.
  void LineUp(int n) {
    game->createdGameSheepObjects.clear();
    game->currentJumpingSheepIndex = 0;
    for (int i = 0; i < n; ++i) {
      auto& s = eng::NewObject("Sheep" + std::to_string(i)).Add<GameSheepObjectScript>();
      s.sheepUsageType = sheep::SheepUsageType::Game;
      s.node().transform().SetLocalPosition({PlaceX(i), kRowY, 0});
      s.gameLeftLinePlaceIndex = i;
      game->createdGameSheepObjects.emplace_back(&s);
    }
    engine->Step();
  }
  // As the end of a game does: running sequences stop at their next step.
  void ClearLine() {
    for (auto& s : game->createdGameSheepObjects) {
      s->cleared = true;
      s->node().SetActive(false);
    }
  }
  GameSheepObjectScript& Sheep(int i) { return *game->createdGameSheepObjects[static_cast<size_t>(i)]; }
  float X(int i) { return Sheep(i).node().transform().localPosition().x; }
  // Releases every `interval` seconds up to now, as the jump button records them.
  void ReleasedEvery(float interval) {
    const float now = static_cast<float>(eng::Time::realtimeSinceStartup());
    game->recentReleaseTimes = {now - 3 * interval, now - 2 * interval, now - interval, now};
  }

  sheep::MainScript* hub = nullptr;
  sheep::GamePlayManagerScript* game = nullptr;
};

TEST_F(SheepLineTest, JumperGoesOverTheFenceAndComesBackAtTheEndOfTheLine) {
  LineUp(3);
  game->JumpCurrentSheep(400, 1);
  EXPECT_EQ(game->currentJumpingSheepIndex, 1);
  EXPECT_EQ(Sheep(0).currentGamePlayAnimationState, S::Jumping);
  EXPECT_EQ(Sheep(0).gameLeftLinePlaceIndex, -1);
  EXPECT_EQ(Sheep(1).gameLeftLinePlaceIndex, 0);
  EXPECT_EQ(Sheep(2).gameLeftLinePlaceIndex, 1);
  EXPECT_EQ(Sheep(1).currentGamePlayAnimationState, S::WalkingOnLeft);

  engine->RunFor(0.5);
  EXPECT_NEAR(X(0), kFenceX, 20) << "over the fence half way through the jump";
  EXPECT_EQ(Sheep(1).currentGamePlayAnimationState, S::WaitingOnLeft);
  EXPECT_EQ(Sheep(1).node().transform().localPosition(), (Vec3{PlaceX(0), kRowY, 0}));
  EXPECT_EQ(Sheep(2).node().transform().localPosition(), (Vec3{PlaceX(1), kRowY, 0}));

  struct Checkpoint {
    double at;
    S state;
  } timeline[] = {{1.5, S::WalkingAfterJump}, {3.5, S::DisappearingAndWalkingAfterJump}, {4.1, S::AppearingOnLeft}};
  double now = 0.5;
  for (const Checkpoint& c : timeline) {
    engine->RunFor(c.at - now);
    now = c.at;
    EXPECT_EQ(Sheep(0).currentGamePlayAnimationState, c.state) << c.at;
  }
  EXPECT_EQ(Sheep(0).gameLeftLinePlaceIndex, 2);
  EXPECT_TRUE(Sheep(0).isVisible());
  EXPECT_GE(X(0), PlaceX(3)) << "re-enters from behind place 2";
  EXPECT_LT(X(0), PlaceX(2));
  engine->RunFor(1.0);
  EXPECT_EQ(Sheep(0).currentGamePlayAnimationState, S::WaitingOnLeft);
  EXPECT_EQ(Sheep(0).node().transform().localPosition(), (Vec3{PlaceX(2), kRowY, 0}));
}

// A sheep still on its way when its turn comes runs up at five times its distance per second, at least 1000.
TEST_F(SheepLineTest, LateSheepRunsUpAndAnotherJumpLeavesItsSequenceRunning) {
  struct Row {
    float distance, speed;
  } rows[] = {{2000, 10000}, {100, 1000}};
  for (const Row& r : rows) {
    LineUp(5);
    Sheep(0).currentGamePlayAnimationState = S::WalkingOnLeft;
    Sheep(0).node().transform().SetLocalPosition({PlaceX(0) - r.distance, kRowY, 0});
    game->JumpCurrentSheep(400, 1);
    EXPECT_FLOAT_EQ(Sheep(0).allowedMoveSpeed, r.speed) << r.distance;
    game->JumpCurrentSheep(400, 1);  // the next sheep goes while the first still runs up
    EXPECT_EQ(Sheep(1).currentGamePlayAnimationState, S::Jumping);
    EXPECT_EQ(game->currentJumpingSheepIndex, 2);

    engine->RunFor(r.distance / r.speed + 0.1);
    EXPECT_GT(X(0), PlaceX(0)) << "jumping from the take-off point, " << r.distance;
    engine->RunFor(1.3);
    EXPECT_EQ(Sheep(0).currentGamePlayAnimationState, S::WalkingAfterJump) << r.distance;
    EXPECT_EQ(Sheep(1).currentGamePlayAnimationState, S::WalkingAfterJump);
    ClearLine();
  }
}

// Walk speeds follow the release pace: factor 2.25 below 0.2 s (root 1.5), 1 without recent releases.
TEST_F(SheepLineTest, FastReleasingSpeedsUpTheLineAndTheWalkOff) {
  struct Row {
    float releaseInterval, place0, place1, place3, walkOff, walkOffSeconds;
  } rows[] = {{0.15f, 1500, 1350, 1050, 675, 2 / 2.25f}, {0, 1000, 900, 700, 300, 2}};
  for (const Row& r : rows) {
    LineUp(5);
    game->recentReleaseTimes.clear();
    if (r.releaseInterval > 0) ReleasedEvery(r.releaseInterval);
    game->JumpCurrentSheep(400, 1);
    EXPECT_FLOAT_EQ(Sheep(1).allowedMoveSpeed, r.place0);
    EXPECT_FLOAT_EQ(Sheep(2).allowedMoveSpeed, r.place1);
    EXPECT_FLOAT_EQ(Sheep(4).allowedMoveSpeed, r.place3);
    engine->RunFor(1.1);
    EXPECT_EQ(Sheep(0).currentGamePlayAnimationState, S::WalkingAfterJump);
    EXPECT_FLOAT_EQ(Sheep(0).allowedMoveSpeed, r.walkOff);
    // The fade follows after the walk-off's own time.
    engine->RunFor(r.walkOffSeconds - 0.15);
    EXPECT_EQ(Sheep(0).currentGamePlayAnimationState, S::WalkingAfterJump) << r.walkOff;
    engine->RunFor(0.25);
    EXPECT_EQ(Sheep(0).currentGamePlayAnimationState, S::DisappearingAndWalkingAfterJump) << r.walkOff;
    ClearLine();
  }
}

TEST_F(SheepLineTest, RequestWithoutAJumpableSheepKeepsTheTurn) {
  game->JumpCurrentSheep(400, 1);  // no sheep at all
  EXPECT_EQ(game->currentJumpingSheepIndex, 0);

  LineUp(3);
  Sheep(0).cleared = true;
  const int token1 = Sheep(1).currentAnimationManagerFunctionIndex;
  game->JumpCurrentSheep(400, 1);
  EXPECT_EQ(game->currentJumpingSheepIndex, 0);
  EXPECT_EQ(Sheep(0).currentGamePlayAnimationState, S::WaitingOnLeft);
  EXPECT_EQ(Sheep(0).gameLeftLinePlaceIndex, 0);
  EXPECT_EQ(Sheep(1).currentAnimationManagerFunctionIndex, token1) << "the line is not rearranged";
}

// Clearing the sheep, or a new movement on it, ends its sequence at the next step.
TEST_F(SheepLineTest, TakenOverSequenceStops) {
  using TakeOver = void (*)(sheep::GamePlayManagerScript&, GameSheepObjectScript&);
  const TakeOver takeOvers[] = {
      [](sheep::GamePlayManagerScript&, GameSheepObjectScript& s) { s.cleared = true; },
      [](sheep::GamePlayManagerScript& g, GameSheepObjectScript& s) {
        s.gameLeftLinePlaceIndex = 4;
        g.WalkSheepToLinePlace(0);
      }};
  for (TakeOver takeOver : takeOvers) {
    LineUp(3);
    game->JumpCurrentSheep(400, 1);
    engine->RunFor(0.5);
    takeOver(*game, Sheep(0));
    const S state = Sheep(0).currentGamePlayAnimationState;
    engine->RunFor(5);
    EXPECT_NE(Sheep(0).currentGamePlayAnimationState, S::WalkingAfterJump);
    EXPECT_NE(Sheep(0).currentGamePlayAnimationState, S::AppearingOnLeft);
    EXPECT_TRUE(Sheep(0).currentGamePlayAnimationState == state ||
                Sheep(0).currentGamePlayAnimationState == S::WaitingOnLeft);
    EXPECT_NE(Sheep(0).gameLeftLinePlaceIndex, 2) << "no re-entry behind the line";
    ClearLine();
  }
}

}  // namespace
