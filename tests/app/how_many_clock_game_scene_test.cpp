// A HowMany game and a TimeItRight game in the app's own scene, played with
// the pointer on the manual clock: the number buttons are tapped by where
// they stand, the jump button when the clock's hand stands where the result
// asks for, and each game runs to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/signed_in_main_scene.h"
#include "core/main_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "gameplay/game_play_manager_script.h"
#include "support/engine_fixture.h"
#include "ui/easy_find_in_parent.h"

using namespace sheep;
using Zone = GamePlayManagerScript::ClockZone;

namespace {

constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";

eng::Vec2 Centre(const eng::Node& node) {
  auto corners = node.rect()->WorldCorners();
  return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

// The scoring rules as the game's design gives them, for the expected totals.
int64_t RightPoints(float t, int target) {
  const float c = std::clamp(t / 180, 0.f, 1.f);
  return static_cast<int64_t>(std::nearbyint((1 + 3 * c) * (target / 2.5f + 10))) + (t > 20 ? 20 : 0);
}
int64_t WrongPenalty(float t) {
  return static_cast<int64_t>(std::nearbyint(10 + 40 * std::clamp(t / 180, 0.f, 1.f)));
}

class HowManyClockGameSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  GamePlayManagerScript& game() { return *hub().gamePlayManagerScript; }

  void StartFromMenu(const std::string& button, GamePlayType type) {
    ASSERT_TRUE(eng::InputScript().TapNode(std::string(kHolder) + "MainPanel/" + button));
    engine->Step(3);
    ASSERT_TRUE(game().inGame);
    ASSERT_EQ(game().currentGamePlayType, type);
    engine->RunFor(2);  // the first game's camera move and start delay
    ASSERT_TRUE(game().gameTimeStarted);
  }
  void TapAndStep(eng::Vec2 at) {
    eng::InputScript().Tap(at);
    engine->Step();
  }
  bool RowShown() { return game().howManyGameTypeNumberGridAnimator->GetBool(GamePlayManagerScript::kHowManyRowShownFlag); }
  int Number(size_t i) {
    const auto* parts = game().howManyNumberButtons[i]->node().Get<EasyFindInParent>();
    return std::stoi(parts->Part(GamePlayManagerScript::kHowManyButtonNumberPart)->Get<eng::ui::Text>()->text());
  }
  // The right button's index, or the first other one.
  size_t Button(bool right) {
    for (size_t i = 0; i < game().howManyNumberButtons.size(); ++i)
      if ((Number(i) == game().howManyGameTypeTargetNumber) == right) return i;
    ADD_FAILURE() << "no such button";
    return 0;
  }
  // Steps a frame at a time, at most a few seconds, until the hand stands where asked.
  bool StepUntilHand(const std::function<bool(float a, float h)>& where) {
    return engine->RunUntil([&] { return where(game().ClockHandAngle(), game().clockTargetHalfAngle); }, 5);
  }
};

TEST_F(HowManyClockGameSceneTest, AHowManyGameAnsweredOnTheButtonsScoresExactlyAndEndsWithTheLives) {
  StartFromMenu("HowManyGameButton", GamePlayType::HowMany);
  EXPECT_EQ(game().createdGameSheepObjects.size(), 30u);
  EXPECT_EQ(game().livesLeft, 3);
  EXPECT_EQ(game().nextScoreTarget, 300);
  EXPECT_TRUE(game().howManyNumberButtonsBox->activeInHierarchy());

  int64_t score = 0, counted = 0;
  int lives = 3;
  const bool answers[] = {true, true, false, false, false};
  for (size_t turn = 0; turn < std::size(answers); ++turn) {
    SCOPED_TRACE("turn " + std::to_string(turn));
    const int64_t jumpsBefore = game().totalSheepJumpsInCurrentGame;
    ASSERT_TRUE(engine->RunUntil([this] { return RowShown(); }, 60));
    const int target = game().howManyGameTypeTargetNumber;
    EXPECT_EQ(game().totalSheepJumpsInCurrentGame - jumpsBefore, target) << "as many sheep jumped as the answer";
    ASSERT_GE(game().howManyNumberButtons.size(), 2u);
    if (turn == 0)
      if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
        eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "how_many_game.png");
    const size_t pick = Button(answers[turn]);
    const int value = Number(pick);
    const eng::Vec2 at = Centre(game().howManyNumberButtons[pick]->node());
    eng::InputScript().Tap(at);
    engine->Step();
    const float t = game().ElapsedPlayTime();
    if (answers[turn]) {
      score += RightPoints(t, target);
    } else {
      score = std::max<int64_t>(score - WrongPenalty(t), 0);
      --lives;
    }
    counted += value;
    EXPECT_EQ(game().gameScore, score);
    EXPECT_EQ(game().livesLeft, lives);
    EXPECT_EQ(game().howManyAnswerIndex, static_cast<int64_t>(turn + 1));
    // The row is gone until the next turn's sheep have jumped: a second tap there does nothing.
    TapAndStep(at);
    EXPECT_EQ(game().gameScore, score);
    EXPECT_EQ(game().howManyAnswerIndex, static_cast<int64_t>(turn + 1));
  }
  EXPECT_EQ(game().correctHowManyAnswers, 2);
  EXPECT_EQ(game().countedSheepTotal, counted);

  // The last life is gone: no turn comes, and the game ends (after the
  // continue offer when there is one).
  engine->RunFor(8);
  EXPECT_FALSE(game().inGame);
  EXPECT_FALSE(RowShown());
  EXPECT_EQ(game().howManyAnswerIndex, 5);
  EXPECT_EQ(game().gameScore, score);
  EXPECT_TRUE(hub().GameEndingScreenTransform->activeInHierarchy());
  EXPECT_FALSE(game().howManyNumberButtonsBox->activeSelf());
}

TEST_F(HowManyClockGameSceneTest, ATimeItRightGameTappedOnTheClockScoresExactlyAndEndsWhenTimeRunsOut) {
  StartFromMenu("TimeItRightGameButton", GamePlayType::TimeItRight);
  EXPECT_TRUE(game().timeItRightClock->activeInHierarchy());
  EXPECT_FLOAT_EQ(game().gameTimeLimit, 60);
  EXPECT_EQ(game().nextScoreTarget, 250);
  eng::Node* button = engine->world().FindPath(std::string(kHolder) + "GamePlayUI/GameButtonLayer/JumpButton");
  ASSERT_NE(button, nullptr);
  const eng::Vec2 centre = Centre(*button);

  // Where to tap for each result: well inside the wedge on the hand's way
  // in, in the band just before it, or far from the top.
  auto perfect = [](float a, float h) { return a > 0.25f * h && a < 0.75f * h; };
  auto good = [](float a, float h) {
    const float g = std::clamp(h, 10.f, 30.f);
    return a > h + 0.3f * g && a < h + 0.8f * g;
  };
  auto far = [](float a, float) { return a > 150 && a < 210; };
  enum class Then { NewPass, SamePass };
  struct Step {
    std::function<bool(float, float)> where;
    Then then;
    bool perfect;  // the hit whose crossing time the statistic keeps
    int64_t score, combo;
  };
  const Step steps[] = {{perfect, Then::NewPass, true, 6, 1},   {perfect, Then::SamePass, false, 5, 0},
                        {perfect, Then::NewPass, true, 11, 1},  {perfect, Then::NewPass, true, 18, 2},
                        {good, Then::NewPass, false, 19, 2},    {far, Then::NewPass, false, 18, 0},
                        {perfect, Then::NewPass, true, 24, 1}};
  float bestWindow = 60;
  for (const Step& s : steps) {
    SCOPED_TRACE("towards " + std::to_string(s.score));
    if (s.then == Then::NewPass) {
      ASSERT_TRUE(engine->RunUntil([this] { return !game().clockHitThisPass; }, 5));
      ASSERT_TRUE(StepUntilHand(s.where));
    }
    if (s.perfect)
      bestWindow = std::min(bestWindow, 2 * game().clockTargetHalfAngle / game().timeItClockRotationAngleSpeed);
    TapAndStep(centre);
    EXPECT_EQ(game().gameScore, s.score);
    EXPECT_EQ(game().comboAmount, s.combo);
  }
  EXPECT_EQ(game().totalPerfectHitsInCurrentGame, 4);
  EXPECT_EQ(game().maxComboAmountInCurrentGame, 2);
  EXPECT_EQ(game().totalSheepJumpsInCurrentGame, 7);
  EXPECT_NEAR(game().bestClockPerfectWindow, bestWindow, 1e-4);
  EXPECT_LT(game().bestClockPerfectWindow, 120.f / 180) << "the hand got faster and the wedge narrower";

  auto picture = eng::CaptureScreen();
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "time_it_right_game.png");

  // Untouched, the clock runs out (after the continue offer when there is one).
  engine->RunFor(68);
  EXPECT_FALSE(game().inGame);
  EXPECT_EQ(game().gameScore, 24);
  EXPECT_TRUE(hub().GameEndingScreenTransform->activeInHierarchy());
  EXPECT_FALSE(game().timeItRightClock->activeSelf());
  EXPECT_FALSE(game().clockRotationRoutine_.handle.Running());
}

}  // namespace
