// A Jump game in the app's own scene, played with the pointer on the manual
// clock: the game button starts it, holds of chosen lengths are judged
// against the target mark, a pause costs no play time, and the clock ends it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/gfx/world_draw_list.h"
#include "engine/input/input_script.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "farm/farm_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "support/engine_fixture.h"
#include "app/signed_in_main_scene.h"

using namespace sheep;

namespace {

constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";
constexpr double kFrame = 1.0 / 60;

enum class Hit { Perfect, Good, Normal };

class JumpGameSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  GamePlayManagerScript& game() { return *hub().gamePlayManagerScript; }

  eng::Vec2 JumpButtonCentre() {
    eng::Node* button = engine->world().FindPath(std::string(kHolder) + "GamePlayUI/GameButtonLayer/JumpButton");
    EXPECT_NE(button, nullptr);
    if (!button) return {540, 900};
    auto corners = button->rect()->WorldCorners();
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  }

  // Holds the jump button so that the release comes at the hold ratio the
  // result asks for against the current target, then rests 1.5 s so no
  // release counts as too fast.
  void Play(Hit hit) {
    const float target = game().nextJumpTargetRatio;
    float ratio = target;
    if (hit == Hit::Good) ratio = target <= 0.85f ? target + 0.12f : target - 0.12f;
    if (hit == Hit::Normal) ratio = target >= 0.3f ? target - 0.3f : target + 0.3f;
    const int frames = std::max(1, static_cast<int>(std::lround(ratio / kFrame)));
    eng::InputScript in;
    in.Press(centre_);
    engine->Step();
    engine->Step(frames - 1);
    in.Release(centre_);
    engine->Step();
    engine->RunFor(1.5);
  }

  eng::Vec2 centre_;
};

TEST_F(JumpGameSceneTest, AJumpGamePlayedWithThePointerScoresExactlyAndEndsWhenTimeRunsOut) {
  eng::InputScript().TapNode(std::string(kHolder) + "MainPanel/JumpGameButton");
  engine->Step(3);  // the sheep skins load from the catalogue in a later frame
  ASSERT_TRUE(game().inGame);
  EXPECT_EQ(game().currentGamePlayType, GamePlayType::Jump);
  EXPECT_FALSE(hub().MainPanelTransform->activeSelf()) << "the main menu makes room for the game";
  EXPECT_EQ(game().createdGameSheepObjects.size(), 15u);
  // Floating rewards have their own tests; their penalties would move the exact score and time.
  game().gameFloatingScreenPointManagerScript = nullptr;
  engine->RunFor(2);  // the first game's camera move and start delay
  ASSERT_TRUE(game().gameTimeStarted);
  EXPECT_FLOAT_EQ(game().gameTimeLimit, 60);
  centre_ = JumpButtonCentre();

  struct Step {
    Hit hit;
    int64_t score, combo;
  };
  const Step steps[] = {{Hit::Perfect, 6, 1},  {Hit::Perfect, 13, 2}, {Hit::Good, 16, 2},
                        {Hit::Perfect, 24, 3}, {Hit::Normal, 25, 0},  {Hit::Perfect, 31, 1}};
  for (const Step& s : steps) {
    Play(s.hit);
    SCOPED_TRACE("after a release worth " + std::to_string(s.score));
    EXPECT_EQ(game().gameScore, s.score);
    EXPECT_EQ(game().comboAmount, s.combo);
  }
  EXPECT_EQ(game().maxComboAmountInCurrentGame, 3);
  EXPECT_EQ(game().totalPerfectHitsInCurrentGame, 4);
  EXPECT_EQ(game().totalSheepJumpsInCurrentGame, 6);
  EXPECT_EQ(game().gameScoreText->text(), "31");

  // Sheep are over the fence and walking off; the game view is on screen.
  auto picture = eng::CaptureScreen();
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "jump_game.png");
  int sheepOnScreen = 0;
  eng::Camera* cam = eng::Camera::Main();
  ASSERT_NE(cam, nullptr);
  for (const eng::WorldDrawItem& item : eng::CollectWorldDrawList()) {
    eng::Vec2 at = cam->WorldToScreenPoint({item.rect.x + item.rect.width / 2, item.rect.y, 0});
    bool isSheep = item.node->name == "Animator";
    if (isSheep && at.x > 0 && at.x < 1080 && at.y > 0 && at.y < 1920) ++sheepOnScreen;
  }
  EXPECT_GE(sheepOnScreen, 5) << "the head of the line is in view";

  // Losing focus pauses with the menu; 20 s later the game resumes with its time left as it was.
  const std::string leftBefore = game().leftTimeText->text();
  engine->SetFocus(false);
  engine->Step();
  EXPECT_TRUE(game().gamePaused);
  engine->RunFor(20);
  EXPECT_EQ(game().leftTimeText->text(), leftBefore) << "no time passes while paused";
  engine->SetFocus(true);
  game().PauseGame(false);
  engine->Step();
  EXPECT_NEAR(game().gamePausedTotalTimeLost, 20, 2 * kFrame);

  engine->RunFor(60);
  EXPECT_FALSE(game().inGame) << "the clock ended the game";
  EXPECT_TRUE(hub().GameEndingScreenTransform->activeInHierarchy());
  EXPECT_NEAR(game().gameEndTime - game().gameStartTime - game().gamePausedTotalTimeLost, 60, 2 * kFrame)
      << "the play time is the limit, the pause left out";
  EXPECT_EQ(game().gameScore, 31);
  EXPECT_TRUE(game().createdGameSheepObjects.empty());
}

}  // namespace
