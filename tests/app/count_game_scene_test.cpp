// A Count game in the app's own scene, tapped with the pointer on the manual
// clock: taps in the middle and at the end of the windows, taps with no sheep
// in the air, a pause that drops the windows, and the lives running out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/signed_in_main_scene.h"
#include "core/main_script.h"
#include "engine/input/input_script.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "support/account_test_support.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;

namespace {

constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";

class CountGameSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  GamePlayManagerScript& game() { return *hub().gamePlayManagerScript; }
  static float Now() { return static_cast<float>(eng::Time::realtimeSinceStartup()); }

  void Tap() {
    eng::InputScript in;
    in.Press(centre_);
    engine->Step();
    in.Release(centre_);
    engine->Step();
  }
  // Waits for the window a tap would judge to be `ratio` through, then taps.
  void TapWindowAt(float ratio) {
    ASSERT_TRUE(engine->RunUntil([this] { return !game().countSheepWindows.empty(); }, 5)) << "no sheep jumped";
    auto earliest = game().countSheepWindows.begin();
    for (auto it = earliest; it != game().countSheepWindows.end(); ++it)
      if (it->second.end < earliest->second.end) earliest = it;
    const GamePlayManagerScript::CountSheepWindow w = earliest->second;
    ASSERT_TRUE(engine->RunUntil([&] { return (Now() - w.start) / (w.end - w.start) >= ratio; }, 5));
    Tap();
  }

  eng::Vec2 centre_;
};

TEST_F(CountGameSceneTest, ACountGamePlayedWithThePointerScoresExactlyAndEndsWhenTheLivesRunOut) {
  // Every draw in the middle of its range: gaps of about a second, no extra gaps.
  eng::GameRandom().Script(std::vector<double>(20000, 0.5));
  eng::InputScript().TapNode(std::string(kHolder) + "MainPanel/CountGameButton");
  engine->Step(3);
  ASSERT_TRUE(game().inGame);
  EXPECT_EQ(game().currentGamePlayType, GamePlayType::Count);
  EXPECT_EQ(game().createdGameSheepObjects.size(), 30u);
  EXPECT_TRUE(game().countMapLines->activeSelf());
  EXPECT_TRUE(game().countButtons->activeSelf());
  ASSERT_TRUE(engine->RunUntil([this] { return game().gameTimeStarted; }, 3));
  EXPECT_EQ(game().livesLeft, 3);
  EXPECT_EQ(game().nextScoreTarget, 250);
  eng::Node* button = engine->world().FindPath(std::string(kHolder) + "GamePlayUI/GameButtonLayer/JumpButton");
  ASSERT_NE(button, nullptr);
  const auto corners = button->rect()->WorldCorners();
  centre_ = {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  for (const auto& sheep : game().createdGameSheepObjects)
    EXPECT_TRUE(sheep->clonedOnSheepAnimationsDictionary.contains(GamePlayManagerScript::kCountCircleEntry));

  struct Step {
    float ratio;  // < 0: a tap at once, with no sheep in the air
    int64_t score;
    int lives;
  };
  // Before 15 s of play a perfect tap scores 0 + 5 + 2 in the middle, 0 + 3 + 2 at 0.7; a miss costs 5 + t / 4.
  const Step steps[] = {{-1, 0, 2}, {0.5f, 7, 2}, {0.9f, 8, 2}, {0.7f, 13, 2}, {0.5f, 20, 2}};
  for (const Step& s : steps) {
    if (s.ratio < 0)
      Tap();
    else
      TapWindowAt(s.ratio);
    SCOPED_TRACE("after the tap worth " + std::to_string(s.score));
    EXPECT_EQ(game().gameScore, s.score);
    EXPECT_EQ(game().livesLeft, s.lives);
  }
  EXPECT_EQ(game().gameScoreText->text(), "20");
  EXPECT_LT(game().ElapsedPlayTime(), 6);

  // Losing focus pauses: the open windows go without a penalty.
  ASSERT_FALSE(game().countSheepWindows.empty());
  engine->SetFocus(false);
  engine->Step(2);
  EXPECT_TRUE(game().countSheepWindows.empty());
  engine->RunFor(5);
  engine->SetFocus(true);
  eng::ui::Button* resume =
      testing_support::ButtonWithText(hub().tolvernWarningManager->allCreatedCurrentWarnings.back().get(), "Resume");
  ASSERT_NE(resume, nullptr);
  eng::InputScript().TapNode(resume->node());
  engine->Step();
  ASSERT_FALSE(game().gamePaused);
  EXPECT_EQ(game().gameScore, 20);
  EXPECT_EQ(game().missedCountSheep, 0);

  // Two taps right after the resume, with no sheep up yet: 6 points each, one life for both.
  Tap();
  Tap();
  EXPECT_EQ(game().gameScore, 8);
  EXPECT_EQ(game().livesLeft, 1);

  // Then no more taps: the first window to run out takes the last life (7 points at 8 to 10 s).
  ASSERT_TRUE(engine->RunUntil([this] { return game().livesLeft == 0; }, 10));
  EXPECT_EQ(game().gameScore, 1);
  EXPECT_EQ(game().missedCountSheep, 1);
  ASSERT_TRUE(engine->RunUntil([this] { return !game().inGame; }, 7)) << "the game ends, with or without a continue offer";
  EXPECT_TRUE(hub().GameEndingScreenTransform->activeInHierarchy());
  EXPECT_EQ(game().gameScore, 1);
  EXPECT_EQ(game().countedSheepTotal, 7);
  EXPECT_EQ(game().countTapsWithoutSheep, 3);
  EXPECT_EQ(game().missedCountSheep, 1);
  EXPECT_EQ(game().totalPerfectHitsInCurrentGame, 3);
  EXPECT_EQ(game().totalSheepJumpsInCurrentGame, 5);
  EXPECT_TRUE(eng::GameRandom().Scripted()) << "every draw of the game came from the script";
}

}  // namespace
