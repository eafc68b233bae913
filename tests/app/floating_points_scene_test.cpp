// A SheepRush game in the app's own scene on the manual clock: a floating
// reward appears over the field, a tap on it takes its reward (and does not
// also play the field under it), and leaving the game clears the rest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/signed_in_main_scene.h"
#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "gameplay/floating_point_objects.h"
#include "gameplay/game_play_manager_script.h"

using namespace sheep;

namespace {

// Plays one SheepRush game from the menu tap to ExitGameMode, with time moving only through the
// fixture's engine calls. The test waits for the first entry in createdFloatingPoints, notes
// score, jumps and time limit, and taps the point, so the later checks compare against those
// values. It then waits for another point and ends the game while that one is still on the field.
constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";

class FloatingPointsSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  GamePlayManagerScript& game() { return *hub().gamePlayManagerScript; }
  GameFloatingScreenPointManagerScript& points() { return *game().gameFloatingScreenPointManagerScript; }
};

TEST_F(FloatingPointsSceneTest, ATapOnAFloatingRewardTakesItAndLeavingTheGameClearsTheRest) {
  // points() dereferences this reference without a check, so a missing manager has to stop the
  // test here.
  ASSERT_TRUE(game().gameFloatingScreenPointManagerScript);
  ASSERT_TRUE(eng::InputScript().TapNode(std::string(kHolder) + "MainPanel/SheepRushGameButton"));
  engine->Step(3);
  ASSERT_TRUE(game().inGame);
  engine->RunFor(2);  // the camera move and start delay
  ASSERT_TRUE(game().gameTimeStarted);
  ASSERT_TRUE(engine->RunUntil([&] { return !points().createdFloatingPoints.empty(); }, 10));
  EXPECT_EQ(game().totalSpawnedFloatingObjectCount, 1);

  // Copied out of the list instead of bound to its front element, because the reward's name and
  // amount are read again after the tap has removed the node.
  auto point = points().createdFloatingPoints.front();
  eng::Ref<eng::Node> node = point->point_node;
  ASSERT_TRUE(node->activeInHierarchy());
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "floating_point.png");

  const int64_t scoreBefore = game().gameScore, jumpsBefore = game().totalSheepJumpsInCurrentGame;
  const float timeBefore = game().gameTimeLimit;
  // Read right before the tap with no step in between, so the moving point cannot drift away from
  // the tapped position.
  const eng::Vec3 at = point->moving_node->transform().position();
  eng::InputScript().Tap({at.x, at.y});
  engine->Step(2);
  EXPECT_FALSE(node.get()) << "the tapped point is gone";
  EXPECT_EQ(game().successfullyCollectedFloatingObjectCount, 1);
  EXPECT_EQ(hub().audioCommonSoundEffectsScript->lastPlay().clip, "floating_point_collect.wav");
  EXPECT_EQ(game().totalSheepJumpsInCurrentGame, jumpsBefore) << "the point took the tap, not the field";
  const int64_t amount = point->reward_amount.ToInt64();
  // Either kind of reward may appear, so the point itself picks the check. With an amount of 5, a
  // score of 40 must become 45, or a time limit of 60 must become 65.
  if (point->reward_name == kFloatingRewardPoints) {
    EXPECT_EQ(game().gameScore, scoreBefore + amount);
  } else {
    EXPECT_EQ(point->reward_name, kFloatingRewardTime);
    EXPECT_FLOAT_EQ(game().gameTimeLimit, timeBefore + static_cast<float>(amount));
  }

  ASSERT_TRUE(engine->RunUntil([&] { return !points().createdFloatingPoints.empty(); }, 10));
  eng::Ref<eng::Node> left = points().createdFloatingPoints.front()->point_node;
  game().ExitGameMode();
  engine->Step();
  EXPECT_FALSE(left.get()) << "the end of the game clears its points";
  EXPECT_TRUE(points().createdFloatingPoints.empty());
  EXPECT_FALSE(points().floatingPointPrototype->activeSelf());
}

}  // namespace
