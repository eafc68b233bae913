// Floating reward points: the table and the weighted pick, the spawner's
// timing per type, what a point shows, the tap radius, collection, expiry
// with its penalty, pauses, and the wobble.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "barn_audio/audio_player_manager.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/base/noise.h"
#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "gameplay/floating_point_objects.h"
#include "gameplay/game_play_manager_script.h"
#include "support/engine_fixture.h"
#include "ui/device_screen_size_manager.h"
#include "ui/easy_find_in_parent.h"

using namespace sheep;
using testing_support::EngineTest;
using Game = GamePlayManagerScript;
using Points = GameFloatingScreenPointManagerScript;

namespace {

// Length of one engine step in these tests, used to predict the time the next frame will have.
constexpr double kFrame = 1.0 / 60;
constexpr float kPointSide = 120;  // hit radius 60

// A game-play component and a point manager on a hub that only holds
// references; the spawn area has no size, so points appear at its centre.
class FloatingPointsTest : public EngineTest {
 protected:
  // The game must be added before the points manager, which is registered in one of the game's own
  // fields. The template needs the canvas as its parent, and the closing step lets the new
  // components run a first frame before a test begins.
  FloatingPointsTest() {
    hub = &eng::NewObject("Hub", nullptr, false).Add<MainScript>();
    eng::Node& audio = eng::NewObject("Audio");
    sounds = &AddManager(audio, *hub, &MainScript::audioCommonSoundEffectsScript);
    AddManager(audio, *hub, &MainScript::audioPlayerManagerScript);
    sounds->soundEffectsList.emplace_back(Points::kCollectSound, std::string("collect.wav"), 1.f);

    canvas = &eng::NewUiObject("Canvas");
    canvas->Add<eng::ui::Canvas>();
    game = &AddManager(eng::NewObject("Game"), *hub, &MainScript::gamePlayManagerScript);
    points = &AddManager(eng::NewObject("Points"), *hub, *game, &Game::gameFloatingScreenPointManagerScript);
    area = &eng::NewUiObject("Area", canvas);
    area->rect()->SetSizeDelta({0, 0});
    // An offset from the canvas centre, so a point that ignored the area and appeared at a default
    // place would be noticed.
    area->rect()->SetAnchoredPosition({100, 200});
    points->buttonSpawnAreaTransform = area;
    points->floatingPointPrototype = &BuildTemplate();
    // Empty sprites are enough: the tests only ask whether an icon was assigned, not what it looks
    // like.
    points->timeIcon = std::make_shared<eng::ui::Sprite>();
    points->heartIcon = std::make_shared<eng::ui::Sprite>();
    engine->Step();
  }

  // Builds a point's template with the parts the manager looks up by index. The outer node carries
  // the opacity group for fading, while the inner moving node carries the disc that is tapped and
  // all visible parts.
  eng::Node& BuildTemplate() {
    eng::Node& templ = eng::NewUiObject("Template", canvas);
    templ.Add<eng::ui::OpacityGroup>();
    eng::Node& moving = eng::NewUiObject("Moving", &templ);
    moving.rect()->SetSizeDelta({kPointSide, kPointSide});
    // With no radius the wobble leaves the point in place, so a centre read before a tap is still
    // right in the frame that handles the tap.
    moving.Add<FloatingPointMagicalMovementScript>().radius = 0;  // stays where it appears
    auto part = [&](const char* name, bool text) -> eng::Node& {
      eng::Node& n = eng::NewUiObject(name, &moving);
      if (text)
        n.Add<eng::ui::Text>();
      else
        n.Add<eng::ui::Image>();
      return n;
    };
    eng::Node &heart = part("Heart", false), &pointsText = part("PointsText", true), &fill = part("Fill", false),
              &timeIcon = part("TimeIcon", false), &timeText = part("TimeText", true);
    // The order is a contract: Part finds a node by its position in this list, and the indices
    // such as Points::HeartImage count on it. Moving an entry would make the tests and the manager
    // pick the wrong part.
    templ.Add<EasyFindInParent>().easyAccess = {&moving, &heart, &pointsText, &fill, &timeIcon, &timeText};
    return templ;
  }

  // Puts the game straight into a running state without going through a real start. It does not
  // start the spawner, so tests that need points to appear by themselves call
  // RestartFloatingRewardSpawner afterwards.
  void Play(GamePlayType type) {
    game->currentGamePlayType = type;
    game->inGame = game->gameTimeStarted = true;
    game->gamePaused = false;
    game->gameStartTime = static_cast<float>(eng::Time::realtimeSinceStartup());
  }
  // Creates a point directly, past the weighted pick and the timing, and returns the newest entry
  // of the list. The reference is good only while the point is in that list; tests that look
  // further keep a Ref to its node instead.
  GameFloatingPointObject& Spawn(const char* kind, int amount, float lifetime, const char* penalty = "",
                                 int penaltyAmount = 0) {
    points->SpawnFloatingPoint(kind, eng::Decimal(amount), lifetime, penalty, eng::Decimal(penaltyAmount));
    return *points->createdFloatingPoints.back();
  }
  eng::Node* Part(const GameFloatingPointObject& p, size_t index) {
    return p.point_node->Get<EasyFindInParent>()->Part(index);
  }
  // Where the point's disc is, in the pixels a tap is given in.
  eng::Vec2 Centre(const GameFloatingPointObject& p) {
    // Drops the depth, since a tap has just x and y.
    const eng::Vec3 c = p.moving_node->transform().position();
    return {c.x, c.y};
  }
  // A tap is only input until a frame handles it, so the step is part of tapping. It also moves
  // time on by one frame.
  void TapAt(eng::Vec2 at) {
    eng::InputScript().Tap(at);
    engine->Step();
  }

  // Plain pointers into the scene, filled anew by the constructor for each test. The fixture never
  // deletes what they point to.
  MainScript* hub = nullptr;
  AudioCommonSoundEffectsScript* sounds = nullptr;
  eng::Node *canvas = nullptr, *area = nullptr;
  Game* game = nullptr;
  Points* points = nullptr;
};

TEST_F(FloatingPointsTest, TheRewardTableHoldsEachTypesRowsAndPenalties) {
  const auto& table = game->floatingPointSimpleRewardObjects;
  // Matches the rows per type below: 15 + 9 + 6 + 11 + 5 + 12 = 58. Adding or removing a row means
  // changing both.
  ASSERT_EQ(table.size(), 58u);
  struct Expect {
    int rows;
    float weights;
    int penalised;
  };
  // For each type the number of rows, the sum of their weights and how many carry a penalty. The
  // sum matters because a row's chance is its weight divided by that sum, so changing one weight
  // shifts the chances of the whole type.
  const std::map<GamePlayType, Expect> want = {
      {GamePlayType::Jump, {15, 14.25f, 15}},       {GamePlayType::SheepRush, {9, 21.6f, 9}},
      {GamePlayType::Watch, {6, 5.1f, 5}},          {GamePlayType::TimeItRight, {11, 13.1f, 0}},
      {GamePlayType::HowMany, {5, 5.3f, 0}},        {GamePlayType::Count, {12, 7.3f, 0}}};
  std::map<GamePlayType, Expect> got;
  for (const FloatingPointSimpleRewardObject& row : table) {
    Expect& e = got[row.game_type];
    ++e.rows;
    e.weights += row.weight;
    // An empty penalty name means missing the point costs nothing, and the amount must then be
    // zero. A named penalty must be negative, since it is added to the score or time.
    if (!row.miss_penalty_name.empty()) {
      ++e.penalised;
      EXPECT_LT(row.miss_penalty_amount, eng::Decimal(0));
      EXPECT_EQ(row.miss_penalty_name, row.reward_name) << "a miss costs the same kind it would have paid";
    } else {
      EXPECT_EQ(row.miss_penalty_amount, eng::Decimal(0));
    }
  }
  for (const auto& [type, e] : want) {
    SCOPED_TRACE(static_cast<int>(type));
    EXPECT_EQ(got[type].rows, e.rows);
    // The weights are added up as floats, so a small rounding error is allowed.
    EXPECT_NEAR(got[type].weights, e.weights, 1e-4);
    EXPECT_EQ(got[type].penalised, e.penalised);
  }
  EXPECT_EQ(table.front().reward_amount, eng::Decimal(20));
  EXPECT_EQ(table.back().reward_name, kFloatingRewardLife);
  // Watch has six rows but five penalties, and this is the row without one.
  EXPECT_EQ(table[26].reward_amount, eng::Decimal(26)) << "Watch's rare 26 has no penalty";
  EXPECT_TRUE(table[26].miss_penalty_name.empty());
}

TEST_F(FloatingPointsTest, PickFollowsTheWeightsAndGivesNoneForATypeWithoutRows) {
  auto& table = game->floatingPointSimpleRewardObjects;
  // The weightless rows stand first and last among Jump's, where a draw at either end of the range
  // could wrongly land on them. Count's row has the largest weight, so a pick that forgot to
  // filter by type would soon return 2.
  table = {{GamePlayType::Jump, kFloatingRewardPoints, eng::Decimal(1), 0, "", eng::Decimal(0)},
           {GamePlayType::Count, kFloatingRewardPoints, eng::Decimal(2), 5, "", eng::Decimal(0)},
           {GamePlayType::Jump, kFloatingRewardTime, eng::Decimal(3), 2, "", eng::Decimal(0)},
           {GamePlayType::Jump, kFloatingRewardPoints, eng::Decimal(4), 0, "", eng::Decimal(0)}};
  for (int i = 0; i < 20; ++i) {
    auto row = game->PickFloatingRewardForGameType(GamePlayType::Jump);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->reward_amount, eng::Decimal(3)) << "only the weighted row of the type is ever drawn";
  }
  // Watch has no row in this table and 9 is not a known type. Both must give an empty result, not
  // a row of another type.
  EXPECT_FALSE(game->PickFloatingRewardForGameType(GamePlayType::Watch).has_value());
  EXPECT_FALSE(game->PickFloatingRewardForGameType(static_cast<GamePlayType>(9)).has_value());
}

TEST_F(FloatingPointsTest, EachTypeDrawsItsIntervalAndLifetimeInsideItsBounds) {
  struct Case {
    GamePlayType type;
    float intervalMin, intervalMax, lifeMin, lifeMax;
    bool onePerTurn;
  };
  // The last case is a type the switch does not know, which falls back to an interval of 5 to 20
  // s. HowMany alone asks for one point per turn.
  const Case cases[] = {{GamePlayType::Count, 6, 14, 10, 20, false},
                        {GamePlayType::Jump, 5, 13, 4.25f, 8, false},
                        {GamePlayType::SheepRush, 1.5f, 4, 4.25f, 8, false},
                        {GamePlayType::TimeItRight, 5, 12, 6, 10, false},
                        {GamePlayType::HowMany, 12, 25, 15, 25, true},
                        {static_cast<GamePlayType>(9), 5, 20, 4.25f, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The values are drawn at random, so forty draws make it likely that a wrong bound shows up.
    // Both ends of each range are allowed.
    for (int i = 0; i < 40; ++i) {
      const Game::FloatingSpawnTiming t = game->DrawFloatingSpawnTiming(c.type);
      EXPECT_GE(t.interval, c.intervalMin);
      EXPECT_LE(t.interval, c.intervalMax);
      EXPECT_GE(t.lifetime, c.lifeMin);
      EXPECT_LE(t.lifetime, c.lifeMax);
      EXPECT_EQ(t.onePerTurn, c.onePerTurn);
    }
  }
  // Watch waits 5 s over the jump frequency, kept within 5 to 12 s.
  const std::pair<float, float> watch[] = {{0.25f, 12}, {4, 5}, {1, 5}, {0.5f, 10}, {0, 12}};
  // The wait is 5 / frequency, then clamped: 0.25 gives 20 and is cut to 12, 4 gives 1.25 and is
  // raised to 5, while 0.5 gives 10 and stays. A frequency of 0 must give the longest wait and not
  // an endless one.
  for (auto [frequency, interval] : watch) {
    hub->GetPlayerData().watchSheepJumpFrequency = frequency;
    const Game::FloatingSpawnTiming t = game->DrawFloatingSpawnTiming(GamePlayType::Watch);
    EXPECT_FLOAT_EQ(t.interval, interval) << "frequency " << frequency;
    EXPECT_GE(t.lifetime, 8);
    EXPECT_LE(t.lifetime, 12);
  }
}

TEST_F(FloatingPointsTest, APointShowsOnlyItsRewardKindAndAppearsInTheAreaScaledToTheInterface) {
  auto& screen = eng::NewObject("Screen", nullptr, false).Add<DeviceScreenSizeManager>();
  // An interface scale of 2 must be cancelled by a local scale of 1 / 2 = 0.5 on the point, with z
  // left at 1.
  screen.currentScale = 2;
  hub->deviceScreenSizeManager = &screen;
  struct Case {
    const char* kind;
    size_t shownText, shownPicture;  // 99: none
    std::string text;
  };
  const Case cases[] = {{kFloatingRewardTime, Points::TimeText, Points::TimeIconImage, "+10"},
                        {kFloatingRewardPoints, Points::PointsText, 99, "+10"},
                        {kFloatingRewardLife, 99, Points::HeartImage, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // No frame is run after the spawn, so everything below must already be right when
    // SpawnFloatingPoint returns.
    GameFloatingPointObject& p = Spawn(c.kind, 10, 5);
    eng::Node& clone = *p.point_node;
    EXPECT_TRUE(clone.activeSelf());
    EXPECT_EQ(clone.parent(), canvas) << "beside the template";
    // The fixture builds the template active, so the manager must have hidden it. The clone next
    // to it has to be switched on separately.
    EXPECT_FALSE(points->floatingPointPrototype->activeSelf()) << "the template stays hidden";
    EXPECT_EQ(clone.transform().localScale().x, 0.5f);
    EXPECT_EQ(clone.transform().localScale().z, 1.f);
    const eng::Vec3 at = clone.transform().position(), want = area->transform().position();
    EXPECT_FLOAT_EQ(at.x, want.x);
    EXPECT_FLOAT_EQ(at.y, want.y);
    // Each part that could show a reward must be active exactly when it belongs to this kind. A
    // life shows no text at all, and points show no picture.
    for (size_t part : {Points::HeartImage, Points::PointsText, Points::TimeIconImage, Points::TimeText})
      EXPECT_EQ(Part(p, part)->activeSelf(), part == c.shownText || part == c.shownPicture) << "part " << part;
    if (c.shownText != 99) {
      EXPECT_EQ(Part(p, c.shownText)->Get<eng::ui::Text>()->text(), c.text);
    }
    if (c.shownPicture != 99) {
      auto* image = Part(p, c.shownPicture)->Get<eng::ui::Image>();
      EXPECT_NE(image->sprite, nullptr);
      EXPECT_FLOAT_EQ(image->color.g, 231 / 255.f);
    }
    // The heart sits 5 units lower when it is the reward, and stays at 0 for the other kinds.
    const float heartY = c.shownPicture == Points::HeartImage ? -5.f : 0.f;
    EXPECT_FLOAT_EQ(Part(p, Points::HeartImage)->transform().localPosition().y, heartY);
  }
}

TEST_F(FloatingPointsTest, ATapOnTheRadiusCollectsTheRewardOnceAndOneBeyondItDoesNot) {
  Play(GamePlayType::Jump);
  // Starting values other than zero, so that a reward which overwrites the value instead of adding
  // to it would fail.
  game->gameTimeLimit = 60;
  game->gameScore = 7;
  struct Case {
    const char* kind;
    int amount;
  };
  for (Case c : {Case{kFloatingRewardPoints, 50}, Case{kFloatingRewardTime, 5}, Case{kFloatingRewardLife, 1}}) {
    SCOPED_TRACE(c.kind);
    const int64_t scoreBefore = game->gameScore, collectedBefore = game->successfullyCollectedFloatingObjectCount;
    const float timeBefore = game->gameTimeLimit;
    const int livesBefore = game->livesLeft;
    const uint64_t playsBefore = sounds->playCount();
    GameFloatingPointObject& p = Spawn(c.kind, c.amount, 5);
    // Becomes null once the node is destroyed, so it can still be asked after collection, when p
    // no longer refers to a live point.
    eng::Ref<eng::Node> node = p.point_node;
    const eng::Vec2 centre = Centre(p);
    // The radius is half of 120. This tap lands 61 from the centre and misses; the next lands
    // exactly 60 away, on the other axis, and counts.
    TapAt({centre.x + kPointSide / 2 + 1, centre.y});
    ASSERT_TRUE(node.get()) << "a tap past the radius misses";
    TapAt({centre.x, centre.y - kPointSide / 2});
    EXPECT_FALSE(node.get()) << "a tap exactly on the radius collects";
    EXPECT_TRUE(points->createdFloatingPoints.empty());
    EXPECT_EQ(game->successfullyCollectedFloatingObjectCount, collectedBefore + 1);
    // One play for two taps: the miss must stay silent.
    EXPECT_EQ(sounds->playCount(), playsBefore + 1);
    // The collect sound varies its pitch by up to 0.08 around 1, so the test checks a range.
    EXPECT_GE(sounds->lastPlay().pitch, 0.92f);
    EXPECT_LE(sounds->lastPlay().pitch, 1.08f);
    // Wrapping the constant in a string compares the letters; comparing two char pointers would
    // compare addresses.
    const bool isPoints = c.kind == std::string(kFloatingRewardPoints);
    const bool isTime = c.kind == std::string(kFloatingRewardTime);
    // Each reward may change only its own value. The three checks run for every kind, so a points
    // reward that also added time or lives would fail.
    EXPECT_EQ(game->gameScore, scoreBefore + (isPoints ? c.amount : 0));
    EXPECT_FLOAT_EQ(game->gameTimeLimit, timeBefore + (isTime ? c.amount : 0));
    EXPECT_EQ(game->livesLeft, livesBefore + (!isPoints && !isTime ? c.amount : 0));
  }
}

TEST_F(FloatingPointsTest, ThePointsDepthNeverMattersToATap) {
  Play(GamePlayType::Count);
  // The spawned point takes over the area's depth of 350. If depth counted in the distance, a tap
  // at the centre would be 350 away, far outside the radius of 60.
  area->transform().SetLocalPosition({100, 200, 350});
  GameFloatingPointObject& p = Spawn(kFloatingRewardPoints, 20, 5);
  // Makes sure the depth really reached the point; otherwise the tap below would prove nothing.
  ASSERT_GT(p.moving_node->transform().position().z, 300);
  TapAt(Centre(p));
  EXPECT_EQ(game->gameScore, 20);
}

TEST_F(FloatingPointsTest, APointCanBeTakenAtItsLastMomentAndExpiresJustAfterWithItsPenalty) {
  Play(GamePlayType::Jump);
  // Born in the coming frame with no lifetime: its age then equals its lifetime.
  GameFloatingPointObject& last = Spawn(kFloatingRewardPoints, 30, 0, kFloatingRewardPoints, -5);
  // The tap's frame then runs at exactly spawn_time, so the age is 0 against a lifetime of 0.
  // Equal must still count as alive, and the reward of 30 arrives in place of the penalty.
  last.spawn_time = static_cast<float>(eng::Time::time() + kFrame);
  TapAt(Centre(last));
  EXPECT_EQ(game->gameScore, 30);

  struct Case {
    const char* penalty;
    int amount;
    int64_t score, wantScore;
    float time, wantTime;
  };
  // With a score of 20, a penalty of 5 leaves 15, while one of 50 stops at 0 and not at -30. A
  // time penalty takes 2 s off the limit and leaves the score alone.
  const Case cases[] = {{kFloatingRewardPoints, -5, 20, 15, 60, 60},
                        {kFloatingRewardPoints, -50, 20, 0, 60, 60},  // never below 0
                        {kFloatingRewardTime, -2, 20, 20, 60, 58},
                        {"", 0, 20, 20, 60, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.penalty) + std::to_string(c.amount));
    game->gameScore = c.score;
    game->gameTimeLimit = c.time;
    // The reward is points in all four cases while the penalty varies, so the value lost must
    // follow the penalty's own kind.
    GameFloatingPointObject& p = Spawn(kFloatingRewardPoints, 30, 1, c.penalty, c.amount);
    eng::Ref<eng::Node> node = p.point_node;
    engine->RunFor(0.98);
    ASSERT_TRUE(node.get()) << "still there near its lifetime";
    // Opacity follows the time left over 2 s: with about 0.02 s left that is 0.01, close enough to
    // nothing. A life of 1 s is shorter than the fade, so this point is never fully opaque.
    EXPECT_NEAR(p.fade_group->alpha(), 0, 0.02) << "faded out over its last 2 s";
    // Three frames are 0.05 s, which brings the age from about 0.98 to about 1.03, past the
    // lifetime of 1.
    engine->Step(3);
    EXPECT_FALSE(node.get());
    EXPECT_TRUE(points->createdFloatingPoints.empty());
    EXPECT_EQ(game->gameScore, c.wantScore);
    EXPECT_FLOAT_EQ(game->gameTimeLimit, c.wantTime);
  }
  // Just the first point was collected. The four that expired must not be counted.
  EXPECT_EQ(game->successfullyCollectedFloatingObjectCount, 1);
}

TEST_F(FloatingPointsTest, APauseNeitherCollectsNorAgesAPoint) {
  Play(GamePlayType::SheepRush);
  GameFloatingPointObject& p = Spawn(kFloatingRewardPoints, 10, 2, kFloatingRewardPoints, -5);
  eng::Ref<eng::Node> node = p.point_node;
  // Kept to measure how far the pause moves the birth time. Age is the current time minus
  // spawn_time, so moving the birth on by the paused time keeps the age where it was.
  const float born = p.spawn_time;
  engine->RunFor(1);
  game->PauseGame(true);
  engine->RunFor(5);
  // Sent while paused, so it must be ignored. Its step adds one more frame of pause, which is why
  // the expected shift is 5 s plus a frame.
  TapAt(Centre(p));
  ASSERT_TRUE(node.get()) << "neither taken nor expired while paused";
  game->PauseGame(false);
  EXPECT_NEAR(p.spawn_time - born, 5 + kFrame, 2 * kFrame) << "the pause moved its birth on";
  engine->RunFor(0.5);
  ASSERT_TRUE(node.get());
  // Before the pause 1 s was used and after it another 0.5 s, so the ring shows the 0.5 s left of
  // 2, which is 0.25.
  EXPECT_NEAR(p.timer_fill_image->fillAmount(), 0.25f, 0.02) << "1.5 of its 2 s used";
  TapAt(Centre(p));
  EXPECT_FALSE(node.get());
  EXPECT_EQ(game->gameScore, 10);
}

TEST_F(FloatingPointsTest, ClearingDestroysEveryPointWithoutPenalty) {
  Play(GamePlayType::Jump);
  game->gameScore = 40;
  // This point lives 0.1 s, and the ten frames run below take about 0.17 s. If clearing left it in
  // the list it would expire there and cost 5 points, leaving 35 instead of 40.
  eng::Ref<eng::Node> a = Spawn(kFloatingRewardPoints, 10, 0.1f, kFloatingRewardPoints, -5).point_node;
  eng::Ref<eng::Node> b = Spawn(kFloatingRewardTime, 10, 5, kFloatingRewardTime, -2).point_node;
  game->ClearFloatingPoints();
  engine->Step(10);
  EXPECT_FALSE(a.get());
  EXPECT_FALSE(b.get());
  EXPECT_TRUE(points->createdFloatingPoints.empty());
  EXPECT_EQ(game->gameScore, 40);
}

TEST_F(FloatingPointsTest, TheSpawnerWaitsItsIntervalAndStopsWithTheGame) {
  hub->GetPlayerData().watchSheepJumpFrequency = 4;  // every 5 s
  Play(GamePlayType::Watch);
  game->RestartFloatingRewardSpawner();
  // The two runs close in on the 5 s interval from both sides: nothing after 4.9 s, one point
  // after 5.1 s.
  engine->RunFor(4.9);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 0);
  engine->RunFor(0.2);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 1);
  ASSERT_EQ(points->createdFloatingPoints.size(), 1u);
  const float lifetime = points->createdFloatingPoints[0]->lifetime;
  EXPECT_GE(lifetime, 8);
  EXPECT_LE(lifetime, 12);

  // Paused time does not count toward the next interval.
  engine->RunFor(2);
  game->PauseGame(true);
  engine->RunFor(10);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 1);
  // About 2.1 s of the next interval had passed before the pause. With 2.5 s more it stands near
  // 4.6 s, still short of 5, and one further second takes it over. Had the paused 10 s counted,
  // the second point would already be there.
  game->PauseGame(false);
  engine->RunFor(2.5);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 1);
  engine->RunFor(1);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 2);

  // Thirty seconds would be room for several intervals, so an unchanged count means that the
  // spawner has ended.
  game->inGame = false;
  engine->RunFor(30);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 2);
}

TEST_F(FloatingPointsTest, ATypeWithoutRowsGetsNoPointAndAWarningEachCycle) {
  game->floatingPointSimpleRewardObjects.clear();
  eng::LogCapture log;
  Play(GamePlayType::SheepRush);  // a point every 1.5 to 4 s
  game->RestartFloatingRewardSpawner();
  // A cycle lasts at most 4 s, so 20 s hold at least 20 / 4 = 5 of them, each with its warning. A
  // spawner that gave up after the first failed pick would log just one.
  engine->RunFor(20);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 0);
  EXPECT_TRUE(points->createdFloatingPoints.empty());
  EXPECT_GE(log.Count(eng::LogLevel::Warning), 5) << "the spawner keeps cycling";
}

TEST_F(FloatingPointsTest, WatchWithFloatingPointsOffShowsNoneUntilSwitchedOn) {
  // A frequency of 1 gives the shortest wait, 5 s.
  hub->GetPlayerData().watchSheepJumpFrequency = 1;
  hub->GetPlayerData().watchSheepSpawnFloatingPointsOn = false;
  Play(GamePlayType::Watch);
  game->RestartFloatingRewardSpawner();
  // The interval runs out long before these 60 s are over. The point then comes within two frames
  // of switching on, so the spawner holds back a point that is due and does not begin a new wait.
  engine->RunFor(60);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 0);
  hub->GetPlayerData().watchSheepSpawnFloatingPointsOn = true;
  engine->Step(2);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 1);
}

TEST_F(FloatingPointsTest, HowManyShowsAtMostOnePointATurn) {
  Play(GamePlayType::HowMany);
  game->RestartFloatingRewardSpawner();
  // Longer than four of the longest intervals of 25 s, so a spawner that ignored the turn would
  // have made several points.
  engine->RunFor(120);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 1) << "a turn with no answer for long gets one point";
  // The answer index marks the turn, and raising it by hand stands for the player having answered.
  ++game->howManyAnswerIndex;
  // Just under the shortest interval of 12 s. Together with the next run it makes 25.1 s, just
  // over the longest, so the second point must appear in between whatever interval was drawn.
  engine->RunFor(11.9);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 1) << "a full interval from the new turn's start";
  engine->RunFor(13.2);
  EXPECT_EQ(game->totalSpawnedFloatingObjectCount, 2);
}

TEST_F(FloatingPointsTest, TheWobbleCirclesItsStartRoughenedByNoiseAndScaledPerAxis) {
  eng::Node& n = eng::NewUiObject("Wobbler", canvas);
  // A start away from the origin and a doubled x scale make it visible that the movement is added
  // to the start and multiplied by the scale of each axis.
  n.transform().SetLocalPosition({10, 20, 3});
  n.transform().SetLocalScale({2, 1, 1});
  auto& wobble = n.Add<FloatingPointMagicalMovementScript>();
  wobble.radius = 30;
  wobble.speed = 1;
  wobble.randomness = 2;
  engine->Step();
  // After one frame the angle is one frame's time.
  const float a = static_cast<float>(kFrame);
  eng::Vec3 p = n.transform().localPosition();
  // The circle adds radius * sin on x and radius * cos on y, and the noise, read at the angle
  // times randomness, adds up to about a radius more. With a = 1/60 the circle moves x by about 30
  // * 0.0167 * 2 = 1 and y by almost 30.
  EXPECT_NEAR(p.x, 10 + 30 * std::sin(a) * 2 + eng::PerlinNoise(a * 2, 0) * 30 * 2, 1e-3);
  EXPECT_NEAR(p.y, 20 + 30 * std::cos(a) + eng::PerlinNoise(0, a * 2) * 30, 1e-3);
  EXPECT_FLOAT_EQ(p.z, 3);
  eng::Vec3 before = p;
  // Ten seconds at speed 1 turn the angle by 10 radians, more than one and a half circles, so all
  // sides of the path are visited.
  for (int i = 0; i < 600; ++i) {
    engine->Step();
    p = n.transform().localPosition();
    EXPECT_LE(std::fabs(p.x - before.x), 6) << "it drifts, it does not jump";
    // On x the circle reaches 30 * 2 = 60 and the noise about as much again, so 120 plus a margin.
    // On y, without the doubled scale, it is 30 + 30 = 60 plus a margin.
    EXPECT_LE(std::fabs(p.x - 10), 130);
    EXPECT_LE(std::fabs(p.y - 20), 65);
    before = p;
  }
}

}  // namespace
