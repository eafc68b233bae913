// Count play: the rules by play time, judging taps against the open
// windows, misses and the one-life-per-two-seconds limit, the jump manager
// and the expiry checker on the manual clock, pauses and the tutorial.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "farm/jumping_area_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "support/engine_fixture.h"
#include "ui/easy_find_in_parent.h"

using namespace sheep;
using Game = GamePlayManagerScript;

namespace {

// Added to a run so that it ends a frame past a deadline and not exactly on it.
constexpr double kFrame = 1.0 / 60;

// A game-play manager in a Count game with its circle template, markers,
// sad faces and game sheep, and a hub that only holds references.
class CountPlayTest : public testing_support::EngineTest {
 protected:
  CountPlayTest() {
    hub = &eng::NewObject("Hub", nullptr, false).Add<MainScript>();
    sounds = &eng::NewObject("Audio").Add<AudioCommonSoundEffectsScript>();
    hub->audioCommonSoundEffectsScript = sounds;
    // Each clip is named after its sound, so lastPlay().clip can be compared with the sound
    // constants directly.
    for (const char* name : {Game::kCountPerfectSound, Game::kCountGoodSound, Game::kCountMissSound})
      sounds->soundEffectsList.emplace_back(name, std::string(name), 1.f);
    auto& area = eng::NewObject("JumpingArea", nullptr, false).Add<JumpingAreaManagerScript>();
    area.fenceHolderTransform = &eng::NewObject("Fence");
    hub->jumpingAreaManagerScript = &area;
    game = &AddManager(eng::NewObject("Game"), *hub, &MainScript::gamePlayManagerScript);

    eng::Node& circle = eng::NewObject("Circle", nullptr, false);
    eng::Node& ring = eng::NewObject("Ring", &circle);
    ring.Add<eng::Animator>();
    // Part 0 of a circle is the ring with the animator; CircleAnimator relies on that position.
    circle.Add<EasyFindInParent>().easyAccess = {&ring};
    game->sheepCircleEdgeImageTransformPrototype = &circle;
    // The names of the three marker templates, Perfect, Good and Normal, are what the tests later
    // read back from the overlay layers and the sad face holders.
    game->AchievedPointPrototypeCritical = &eng::NewObject("Perfect", nullptr, false);
    eng::Node& good = eng::NewObject("Good", nullptr, false);
    eng::Node& goodFace = eng::NewObject("Face", &good);
    // Turned away on purpose: a good tap has to bring the copied face back to 0 degrees, which
    // would go unnoticed if it started there.
    goodFace.transform().SetLocalEulerAngles({0, 180, 0});
    good.Add<EasyFindInParent>().easyAccess = {&goodFace};
    game->AchievedPointPrototypeGood = &good;
    game->AchievedPointPrototypeNormal = &eng::NewObject("Normal", nullptr, false);
    game->countGameTypeLeftSadFaceAnimHolder = &eng::NewObject("LeftSadFace");
    game->countGameTypeRightSadFaceAnimHolder = &eng::NewObject("RightSadFace");
    engine->Step();
  }

  // Sheep i gets the same number as its place in the list and in the line, and that number is also
  // its key in countSheepWindows.
  void LineUp(int n) {
    for (int i = 0; i < n; ++i) {
      eng::Node& node = eng::NewObject("Sheep" + std::to_string(i));
      auto& s = node.Add<GameSheepObjectScript>();
      s.sheepUsageType = SheepUsageType::Game;
      s.sheepSkinAnimator = &eng::NewObject("Skin", &node);
      s.gameLeftLinePlaceIndex = i;
      game->createdGameSheepObjects.emplace_back(&s);
    }
  }
  // A Count game in play since `playedFor` seconds, the real clock on a whole second.
  void Play(float playedFor, int lives = 3) {
    const double now = eng::Time::realtimeSinceStartup();
    // Moves on to a whole second, at least one second ahead: from 3.2 to 5. Times are kept as
    // floats, and whole numbers keep the window shares exact, which the cases right on the 15 and
    // 75 percent borders need.
    clock->Advance(std::ceil(now + 1) - now);
    game->currentGamePlayType = GamePlayType::Count;
    game->inGame = game->gameTimeStarted = true;
    game->gamePaused = false;
    game->gameStartTime = Now() - playedFor;
    game->livesLeft = lives;
  }
  static float Now() { return static_cast<float>(eng::Time::realtimeSinceStartup()); }
  // A 100 s window for sheep k that is `percent` of the way through now.
  void OpenWindow(int k, int percent) {
    // With 15 percent the window runs from 15 s ago to 85 s ahead, a share of exactly 0.15. Being
    // 100 s long, it will not run out during a short run.
    game->countSheepWindows[k] = {Now() - static_cast<float>(percent), Now() + static_cast<float>(100 - percent)};
  }
  // Works only once StartCountPlay has given the sheep their circles; before that the lookup with
  // at() throws.
  eng::Animator& CircleAnimator(int k) {
    eng::Node* circle = game->createdGameSheepObjects[static_cast<size_t>(k)]
                            ->clonedOnSheepAnimationsDictionary.at(Game::kCountCircleEntry)
                            .get();
    return *circle->Get<EasyFindInParent>()->Part(0)->Get<eng::Animator>();
  }
  // Names of what lies in sheep k's overlay layer, and in a holder.
  std::vector<std::string> Overlay(int k) {
    return Names(game->createdGameSheepObjects[static_cast<size_t>(k)]->GetOverlayLayer());
  }
  static std::vector<std::string> Names(eng::Node* holder) {
    std::vector<std::string> names;
    for (eng::Node* c : holder->Children()) names.push_back(c->name);
    return names;
  }

  MainScript* hub = nullptr;
  AudioCommonSoundEffectsScript* sounds = nullptr;
  Game* game = nullptr;
};

TEST_F(CountPlayTest, RulesTightenWithPlayTime) {
  struct Window {
    float t, length, low, high;
  };
  // At 90 s the length is 2.5 - 90 / 90 = 1.5 and the upper gap bound 0.7 - 0.55 * 50 / 300, about
  // 0.608, where 50 is the time past 40 s. The rows at 390 and 1000 s agree because the limits
  // have been reached.
  for (const Window& w : std::vector<Window>{{0, 2.5f, 0.5f, 1.5f}, {40, 2.5f - 40.f / 90, 0.5f - 0.47f * 40 / 60, 0.7f},
                                             {90, 1.5f, 0.03f, 0.7f - 0.55f * 50 / 300}, {390, 0.3f, 0.03f, 0.15f},
                                             {1000, 0.3f, 0.03f, 0.15f}}) {
    SCOPED_TRACE(w.t);
    EXPECT_NEAR(Game::CountWindowLength(w.t, false), w.length, 1e-5);
    EXPECT_NEAR(Game::CountGapBounds(w.t, false).first, w.low, 1e-5);
    EXPECT_NEAR(Game::CountGapBounds(w.t, false).second, w.high, 1e-5);
    EXPECT_FLOAT_EQ(Game::CountWindowLength(w.t, true), 2.5f) << "the tutorial keeps the easy pace";
    EXPECT_EQ(Game::CountGapBounds(w.t, true), (std::pair<float, float>{0.5f, 1.5f}));
  }

  // Ties go to the even neighbour: 2.5 gives 2, 4.5 gives 4, 27.5 gives 28.
  struct Points {
    float t, ratio;
    int64_t points;
  };
  // The middle of the window pays most, and the points fall to 4 at the shares 0.15 and 0.75. The
  // part for play time stops growing: 190 s and 600 s both give 25.
  for (const Points& p : std::vector<Points>{{0, 0.5f, 7}, {0, 0.3f, 5}, {0, 0.25f, 4}, {0, 0.15f, 4}, {0, 0.75f, 4},
                                             {55, 0.5f, 11}, {190, 0.5f, 25}, {600, 0.5f, 25}})
    EXPECT_EQ(Game::CountPerfectPoints(p.t, p.ratio), p.points) << "t " << p.t << " ratio " << p.ratio;
  struct Penalty {
    float t;
    bool tutorial;
    int64_t penalty;
  };
  // The penalty climbs from 5 to 50 over 180 s. At 90 s that is 5 + 45 / 2 = 27.5, rounded to 28;
  // in the tutorial it stays 1.
  for (const Penalty& p : std::vector<Penalty>{{0, false, 5}, {90, false, 28}, {180, false, 50}, {900, false, 50},
                                               {90, true, 1}})
    EXPECT_EQ(Game::CountMissPenalty(p.t, p.tutorial), p.penalty) << p.t;
}

TEST_F(CountPlayTest, ATapIsJudgedByHowFarThroughItsWindowItComes) {
  LineUp(2);
  game->StartCountPlay();  // gives the sheep their circles
  struct Case {
    int percent;
    const char* marker;
    int64_t points;
  };
  // Both borders of the perfect range, 15 and 75, belong to it. One percent outside it a tap still
  // hits the sheep, but earns a single point.
  const std::vector<Case> cases = {{50, "Perfect", 7}, {15, "Perfect", 4}, {75, "Perfect", 4},
                                   {14, "Good", 1},    {76, "Good", 1},    {0, "Good", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    // Restarts play time for every case, so that the time part of the score stays the same.
    Play(0);
    game->gameScore = 100;
    OpenWindow(1, c.percent);
    // A real jump would have switched the circle on; this window is opened by hand, so the flag
    // has to be set too.
    CircleAnimator(1).SetBool(Game::kCountCircleActiveFlag, true);
    const int64_t perfects = game->totalPerfectHitsInCurrentGame;
    game->CountTap();
    EXPECT_EQ(game->gameScore, 100 + c.points);
    EXPECT_TRUE(game->countSheepWindows.empty());
    EXPECT_EQ(Overlay(1).back(), c.marker);
    EXPECT_EQ(game->totalPerfectHitsInCurrentGame - perfects, std::string(c.marker) == "Perfect" ? 1 : 0);
    EXPECT_FALSE(CircleAnimator(1).GetBool(Game::kCountCircleActiveFlag));
    EXPECT_FALSE(CircleAnimator(1).GetTrigger(Game::kCountCircleEndTrigger)) << "a tapped circle just stops";
  }
  // All six cases tapped sheep 1, and none was a miss, so the totals carry over between cases and
  // the three lives are untouched.
  EXPECT_EQ(game->countedSheepTotal, 6);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 6);
  EXPECT_EQ(game->missedCountSheep, 0);
  EXPECT_EQ(game->livesLeft, 3);
  eng::Node* good = game->createdGameSheepObjects[1]->GetOverlayLayer()->Children().back();
  EXPECT_EQ(good->Get<EasyFindInParent>()->Part(0)->transform().localEulerAngles().y, 0) << "the good face turns to us";
  EXPECT_EQ(sounds->lastPlay().clip, Game::kCountGoodSound);

  // A perfect tap at the middle 55 s into play scores 4 + 5 + 2.
  Play(55);
  game->gameScore = 0;
  OpenWindow(0, 50);
  game->CountTap();
  EXPECT_EQ(game->gameScore, 11);
  EXPECT_EQ(sounds->lastPlay().clip, Game::kCountPerfectSound);
  engine->RunFor(3.1);
  EXPECT_TRUE(Overlay(0).size() == 1 && Overlay(1).size() == 1) << "markers go after 3 s, the circles stay";
}

TEST_F(CountPlayTest, WithTwoWindowsOpenTheTapTakesTheOneEndingFirst) {
  LineUp(3);
  Play(0);
  // Sheep 0 is a quarter through its window and would score 4, the others are halfway through
  // theirs and score 7, so the score shows which kind was taken. No circles exist here, and the
  // tap has to do without them.
  game->countSheepWindows[0] = {Now() - 1, Now() + 3};
  game->countSheepWindows[1] = {Now() - 1, Now() + 1};
  game->countSheepWindows[2] = {Now() - 1, Now() + 1};
  game->CountTap();
  EXPECT_EQ(game->gameScore, 7) << "the middle of sheep 1's window";
  ASSERT_EQ(game->countSheepWindows.size(), 2u);
  EXPECT_TRUE(game->countSheepWindows.contains(0));
  EXPECT_TRUE(game->countSheepWindows.contains(2)) << "on equal ends the first one wins";
}

TEST_F(CountPlayTest, MissesCostPointsEachButAtMostOneLifeInTwoSeconds) {
  LineUp(2);
  game->StartCountPlay();
  // At 90 s of play a miss costs 28, so the score goes from 100 to 72 and then to 44.
  Play(90);
  game->gameScore = 100;
  game->CountTap();  // nothing in the air
  EXPECT_EQ(game->gameScore, 72);
  EXPECT_EQ(game->livesLeft, 2);
  EXPECT_EQ(game->countTapsWithoutSheep, 1);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 0);
  EXPECT_EQ(Names(game->countGameTypeLeftSadFaceAnimHolder.get()), std::vector<std::string>{"Normal"});
  EXPECT_EQ(sounds->lastPlay().clip, Game::kCountMissSound);

  // A window running out 1 s later costs its points but no life.
  engine->RunFor(1);
  // The second that just passed would raise the penalty, so play time is put back to 90 s.
  game->gameStartTime = Now() - 90;
  CircleAnimator(1).SetBool(Game::kCountCircleActiveFlag, true);
  // Called directly, as for a window that has run out. Unlike the empty tap before, this miss
  // belongs to a sheep, so it counts as a jump and marks the right sad face and the sheep itself.
  game->HandleCountTap(false, 1, false, false, 0.5f);
  EXPECT_EQ(game->gameScore, 44);
  EXPECT_EQ(game->livesLeft, 2);
  EXPECT_EQ(game->missedCountSheep, 1);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 1);
  EXPECT_EQ(Names(game->countGameTypeRightSadFaceAnimHolder.get()), std::vector<std::string>{"Normal"});
  EXPECT_EQ(Overlay(1).back(), "Normal");
  EXPECT_TRUE(CircleAnimator(1).GetTrigger(Game::kCountCircleEndTrigger)) << "a missed circle plays its end";
  EXPECT_FALSE(CircleAnimator(1).GetBool(Game::kCountCircleActiveFlag));

  // Past two seconds since the life was lost, the next miss costs one again; the score stops at 0.
  engine->RunFor(1.1);
  // A fresh start brings the penalty down to 5: 44 - 5 = 39. The life was lost 2.1 s ago, so this
  // miss may take another.
  game->gameStartTime = Now();
  game->CountTap();
  EXPECT_EQ(game->gameScore, 39);
  EXPECT_EQ(game->livesLeft, 1);
  // 3 - 5 would be negative, so the score stops at 0. The life lost a moment ago protects the last
  // one.
  game->gameScore = 3;
  game->CountTap();
  EXPECT_EQ(game->gameScore, 0);
  EXPECT_EQ(game->livesLeft, 1);

  game->inGame = false;
  // The three earlier empty taps are already counted; this one must leave the count at 3.
  game->CountTap();
  EXPECT_EQ(game->countTapsWithoutSheep, 3) << "nothing is judged after the game";
}

TEST_F(CountPlayTest, TheManagerJumpsTheSheepInTurnEachWithAWindowAndItsCircle) {
  LineUp(1);
  Play(0);
  engine->Step();  // the clock's jump to a whole second passes first
  // Two gaps at their low end with no extra, the first jump at middle height.
  eng::GameRandom().Script({0, 1, 0.5, 0, 1});
  game->StartCountPlay();
  eng::Animator& circle = CircleAnimator(0);
  EXPECT_EQ(game->createdGameSheepObjects[0]->clonedOnSheepAnimationsDictionary.at(Game::kCountCircleEntry)
                ->transform()
                .localPosition(),
            (eng::Vec3{0, -40, 0}));
  const float started = Now();
  engine->RunFor(0.5 + kFrame);
  ASSERT_EQ(game->countSheepWindows.count(0), 1u) << "the first jump after the 0.5 s gap";
  const Game::CountSheepWindow first = game->countSheepWindows.at(0);
  EXPECT_NEAR(first.start - started, 0.5, 2 * kFrame);
  // The first jump's middle height makes its window 0.102 s longer than the plain 2.5 s.
  EXPECT_NEAR(first.end - first.start, 2.5 + 0.102, 1e-3);
  EXPECT_TRUE(circle.GetBool(Game::kCountCircleActiveFlag));

  // The only sheep jumps again before its window ends: the open one is a miss first.
  engine->RunFor(0.5 + kFrame);
  EXPECT_EQ(game->missedCountSheep, 1);
  EXPECT_EQ(game->livesLeft, 2);
  ASSERT_EQ(game->countSheepWindows.count(0), 1u);
  const Game::CountSheepWindow second = game->countSheepWindows.at(0);
  // Same key, later start: the new jump has replaced the window that was judged as a miss, not
  // added a second one.
  EXPECT_GT(second.start, first.start);
  EXPECT_TRUE(circle.GetBool(Game::kCountCircleActiveFlag)) << "the circle runs again for the new jump";

  // The game ends: no more jumps, but the circle still ends 0.1 s after its jump.
  game->inGame = false;
  engine->RunFor(2.5);
  EXPECT_TRUE(circle.GetBool(Game::kCountCircleActiveFlag));
  engine->RunFor(0.2);
  EXPECT_FALSE(circle.GetBool(Game::kCountCircleActiveFlag));
  EXPECT_TRUE(circle.GetTrigger(Game::kCountCircleEndTrigger));
  engine->RunFor(3);
  // With the game over no window is judged any more: the entry stays as it was, even after its
  // end, and adds no miss.
  EXPECT_EQ(game->countSheepWindows.at(0).start, second.start);
  EXPECT_EQ(game->missedCountSheep, 1);
}

TEST_F(CountPlayTest, AWindowThatRunsOutUntappedIsAMiss) {
  LineUp(1);
  Play(0);
  // The first 1 picks the long end of the gap, 1.5 s, and the 0 after it adds 0.6 s more. No jump
  // can then disturb the 0.2 s window set by hand.
  eng::GameRandom().Script({1, 0, 1});  // the first jump only after 2.1 s
  game->StartCountPlay();
  game->countSheepWindows[0] = {Now(), Now() + 0.2f};
  CircleAnimator(0).SetBool(Game::kCountCircleActiveFlag, true);
  // The window is still open at 0.1 s and has run out at 0.25 s, so the miss comes from the expiry
  // alone, without a tap.
  engine->RunFor(0.1);
  EXPECT_EQ(game->countSheepWindows.size(), 1u);
  engine->RunFor(0.15);
  EXPECT_TRUE(game->countSheepWindows.empty());
  EXPECT_EQ(game->missedCountSheep, 1);
  // The score was 0 to begin with and the penalty may not take it below that; the life is lost all
  // the same.
  EXPECT_EQ(game->gameScore, 0);
  EXPECT_EQ(game->livesLeft, 2);
  EXPECT_FALSE(CircleAnimator(0).GetBool(Game::kCountCircleActiveFlag));
  EXPECT_TRUE(CircleAnimator(0).GetTrigger(Game::kCountCircleEndTrigger));
  EXPECT_EQ(Overlay(0).back(), "Normal");
}

TEST_F(CountPlayTest, APauseDropsTheWindowsAndHoldsBackTheNextJump) {
  LineUp(2);
  Play(0);
  eng::GameRandom().Script({0, 1, 0.5, 1, 1});  // a 0.5 s gap, then about 1.5 s
  game->StartCountPlay();
  engine->RunFor(0.5 + kFrame);
  ASSERT_EQ(game->countSheepWindows.size(), 1u);
  game->gamePaused = true;
  // One frame is enough for the pause to take effect. The dropped window is no miss, so lives and
  // miss count stay as they were.
  engine->Step();
  EXPECT_TRUE(game->countSheepWindows.empty());
  EXPECT_FALSE(CircleAnimator(0).GetBool(Game::kCountCircleActiveFlag));
  engine->RunFor(10);
  EXPECT_TRUE(game->countSheepWindows.empty()) << "no jump while paused";
  EXPECT_EQ(game->livesLeft, 3);
  EXPECT_EQ(game->missedCountSheep, 0);

  // The next jump comes 0.5 s after the gap that sees the resume, no sooner.
  game->gamePaused = false;
  engine->RunFor(0.5);
  EXPECT_TRUE(game->countSheepWindows.empty());
  engine->RunFor(1.5 + 2 * kFrame);
  // The turn moved on although the first sheep's window was dropped, so the key is 1 and not 0.
  EXPECT_EQ(game->countSheepWindows.count(1), 1u) << "the second sheep's turn";
}

TEST_F(CountPlayTest, TutorialPagesDecideWhatIsJudged) {
  LineUp(1);
  Play(0);
  game->inTutorial = true;
  struct Case {
    int page;
    bool tapJudged, expiryJudged;
  };
  // Taps count on pages 2, 4, 6 and 14, but a window running out counts only on 6 and 14. The
  // pages between show that the rule is looked up by page and does not simply switch on at some
  // point.
  for (const Case& c : std::vector<Case>{{0, false, false}, {1, false, false}, {2, true, false}, {3, false, false},
                                         {4, true, false}, {6, true, true}, {13, false, false}, {14, true, true}}) {
    SCOPED_TRACE(c.page);
    game->tutorialPageIndex = c.page;
    game->gameScore = 10;
    game->totalSheepJumpsInCurrentGame = 0;
    OpenWindow(0, 50);
    game->CountTap();
    EXPECT_EQ(game->gameScore, c.tapJudged ? 17 : 10);
    game->HandleCountTap(false, 0, false, false, 0.5f);
    // On pages 6 and 14 the score goes from 10 to 17 by the tap at the middle and to 16 by the
    // miss.
    EXPECT_EQ(game->gameScore, c.tapJudged ? 17 - (c.expiryJudged ? 1 : 0) : 10) << "a tutorial miss costs 1";
    EXPECT_EQ(game->totalSheepJumpsInCurrentGame, (c.tapJudged ? 1 : 0) + (c.expiryJudged ? 1 : 0));
  }
  game->livesLeft = 1;
  // Puts the last lost life far more than two seconds back, so the limit cannot keep this one. The
  // page is still 14, where misses are judged.
  game->lastCountLifeLossTime = -100;
  game->HandleCountTap(false, 0, true, false, 0.5f);
  EXPECT_EQ(game->livesLeft, 0);
  EXPECT_TRUE(game->inGame) << "running out of lives never ends a tutorial";
}

TEST_F(CountPlayTest, TheTutorialStartGivesLivesAndTheJumpsButNoScoreTarget) {
  LineUp(2);
  game->inGame = true;
  game->inTutorial = true;
  game->currentGamePlayType = GamePlayType::Count;
  // The tutorial start must clear this window, or it could later be judged as if it belonged to
  // the new game.
  OpenWindow(0, 50);  // left over from before
  game->StartGameTypeTutorialMode(GamePlayType::Count);
  EXPECT_TRUE(game->gameTimeStarted);
  EXPECT_EQ(game->livesLeft, 3);
  EXPECT_TRUE(game->countSheepWindows.empty());
  game->gameScore = 400;
  // Sets the gap to its upper bound of 1.5 s with no extra, so the run below reaches the first
  // jump but no second one.
  eng::GameRandom().Script({1, 1});
  engine->RunFor(1.5 + 2 * kFrame);
  EXPECT_EQ(game->countSheepWindows.size(), 1u) << "the jump manager runs";
  EXPECT_EQ(game->currentScoreStage, 0) << "no score target routine";
  EXPECT_EQ(game->livesLeft, 3);
}

}  // namespace
