// A run's script in the app's own scene: a tap by path reaches one of
// several same-named siblings by its index, a tap by text finds the shown
// button that reads it, a drag pans the farm and a pinch zooms it, and a shot
// is written only when the steps on its way found what they looked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/run_script.h"
#include "core/main_script.h"
#include "engine/scene/camera.h"
#include "farm/farm_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "app/signed_in_main_scene.h"

using namespace sheep;

namespace {

class RunScriptSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  GamePlayManagerScript& game() { return *hub().gamePlayManagerScript; }
  // Plays the whole script at once, then lets its input take effect.
  int Play(const std::string& text) {
    std::string error;
    auto steps = app::ParseRunScript(text, error);
    EXPECT_TRUE(steps) << error;
    app::RunScriptPlayer player(steps.value_or(std::vector<app::ScriptStep>{}));
    player.Tick(0);
    engine->RunFor(0.5);
    EXPECT_TRUE(player.done());
    return player.failedSteps();
  }
  eng::Camera& camera() { return *eng::Camera::Main(); }
};

// The pause menu of a tutorial game has two white buttons: exit, then skip.
TEST_F(RunScriptSceneTest, APathIndexOrAButtonsTextReachesOneOfTheSameNamedPauseMenuButtons) {
  const std::string rows = "MainUICanvas/Warnings/WarningPrototype/Content/";
  const struct {
    std::string step;
    bool skipped;  // the tutorial was skipped and the game goes on; else the game was left
  } cases[] = {{"tap " + rows + "WhiteButton[1]", true},
               {"tap-text Skip tutorial", true},
               {"tap " + rows + "WhiteButton", false},
               {"tap-text Exit game", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    hub().GetPlayerData().skipAllTutorials = false;
    hub().GetPlayerData().locallyPlayedGameTypeTutorials.clear();
    game().StartGameMode(static_cast<int>(GamePlayType::Jump));
    ASSERT_TRUE(game().inTutorial);
    engine->RunFor(2.5);
    game().OpenGamePauseMenu();
    engine->RunFor(0.5);
    EXPECT_EQ(Play("0 " + c.step), 0);
    EXPECT_EQ(game().inGame, c.skipped);
    if (c.skipped) {
      EXPECT_FALSE(game().inTutorial);
    }
    game().ReturnToMainMenu();
    engine->RunFor(1);
  }
}

TEST_F(RunScriptSceneTest, ADragPansTheFarmAndAPinchZoomsIt) {
  ASSERT_EQ(Play("0 tap MainUICanvas/ParentSafeArea/CanvasInnerHolder/MainPanel/FarmButton"), 0);
  engine->RunFor(1);
  ASSERT_TRUE(hub().farmManagerScript->currentlyFarmViewOpened);
  const float x = camera().node().transform().position().x;
  EXPECT_EQ(Play("0 drag 540 1100 240 1100 8"), 0);
  EXPECT_GT(camera().node().transform().position().x, x + 100) << "dragged left, the view moves right";
  const float size = camera().orthographicSize;
  EXPECT_EQ(Play("0 pinch 540 960 500 200 10"), 0);
  EXPECT_GT(camera().orthographicSize, size * 1.5f) << "fingers closing zoom out";
}

TEST_F(RunScriptSceneTest, AShotIsWrittenOnlyWhenItsWayFoundWhatItLookedFor) {
  const std::filesystem::path folder = dataFolder / "shots";
  std::filesystem::create_directories(folder);
  const std::string hidden = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/SettingsPanel/CloseButton";
  EXPECT_EQ(Play("0 tap-text No such button\n+0 shot " + (folder / "a.png").string() + "\n+0 shot " +
                 (folder / "b.png").string() + "\n+0 tap " + hidden + "\n+0 shot " + (folder / "c.png").string() +
                 "\n+0 tap " + hidden + "\n+0 wait MainUICanvas\n+0 shot " + (folder / "d.png").string() + "\n"),
            3);
  EXPECT_FALSE(std::filesystem::exists(folder / "a.png"));
  EXPECT_TRUE(std::filesystem::exists(folder / "b.png"));
  EXPECT_FALSE(std::filesystem::exists(folder / "c.png")) << "a hidden object is not tapped";
  EXPECT_TRUE(std::filesystem::exists(folder / "d.png")) << "a wait that saw its object starts afresh";
}

}  // namespace
