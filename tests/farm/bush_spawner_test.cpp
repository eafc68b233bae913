/*
 * Checks a component that scatters copies of a bush over its rectangle, a limited number per
 * frame, and stays out of skip areas. MakeSpawner sets the component up before the first Step, and
 * each Step then lets its routine go one round. Fixed scales and a one-second animation make sizes
 * and alphas predictable at a given time. The last test calls DrawFreePoint directly with a
 * counting draw function and needs no engine.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/anim/sprite_renderer.h"
#include "engine/scene/camera.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "farm/bush_spawner_script.h"
#include "support/engine_fixture.h"

namespace sheep {
namespace {

class BushSpawnerTest : public testing_support::EngineTest {
 protected:
  BushSpawnerTest() {
    // Stays at its default place, so a spawner at the origin counts as on screen and one at x 500
    // does not.
    eng::Node& camNode = eng::NewObject("Camera");
    camera = &camNode.Add<eng::Camera>();
    eng::Node& templ = eng::NewObject("Bush", nullptr, false);
    templ.Add<eng::SpriteRenderer>();
    prototype = &templ;
  }

  // A spawner over a 4 x 2 rectangle centred on `centre`.
  BushSpawnScript& MakeSpawner(int total, int limit, eng::Vec3 centre = {0, 0, 0}) {
    eng::Node& n = eng::NewUiObject("Spawner");
    n.rect()->SetSizeDelta({4, 2});
    n.transform().SetPosition(centre);
    // The fields are set after the component is added but before a frame passes, so the spawner
    // has to read them when its routine starts and not on being added.
    auto& s = n.Add<BushSpawnScript>();
    s.bushPrototype = prototype;
    s.sprites = {std::make_shared<eng::ui::Sprite>(), std::make_shared<eng::ui::Sprite>()};
    // Equal ends leave nothing to chance: a finished bush has a scale of exactly 2, which the
    // tests compare without a tolerance.
    s.MinMaxScale = {2, 2};
    s.totalBushCount = total;
    s.createPerFrameLimit = limit;
    s.mainCamera = camera;
    s.visibleAnimationTime = 1;
    return s;
  }

  eng::Node& Area(eng::Vec2 size, eng::Vec3 centre) {
    eng::Node& n = eng::NewUiObject("Skip");
    n.rect()->SetSizeDelta(size);
    n.transform().SetPosition(centre);
    return n;
  }

  // Relies on the bush being a copy of the prototype, which carries the renderer.
  static float Alpha(const eng::Node& bush) { return bush.Get<eng::SpriteRenderer>()->color.a; }

  eng::Camera* camera = nullptr;
  eng::Node* prototype = nullptr;
};

TEST_F(BushSpawnerTest, CreatesAtMostTheLimitPerStepUntilTheTotal) {
  struct Case {
    int total, limit;
    std::vector<size_t> perFrame;  // bushes after each frame (one step per frame)
    bool routineEnds;
  };
  // With 25 bushes and a limit of 10, frames add 10, 10 and the remaining 5, then nothing. A limit
  // of zero or less adds none and leaves the total unreached.
  const Case cases[] = {
      {25, 10, {10, 20, 25, 25}, true},
      {0, 10, {0, 0}, true},
      {5, 0, {0, 0, 0}, false},  // no bush, and the routine keeps waiting
      {5, -3, {0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total * 100 + c.limit);
    BushSpawnScript& s = MakeSpawner(c.total, c.limit);
    for (size_t expected : c.perFrame) {
      engine->Step();
      EXPECT_EQ(s.createdBushes.size(), expected);
    }
    // The routine's end is read from the counter: 0 of 0 is finished, whereas 0 of 5 is still
    // waiting.
    EXPECT_EQ(s.createdBushCount == c.total, c.routineEnds);
    for (const auto& bush : s.createdBushes) EXPECT_TRUE(bush->IsChildOf(s.node()));
    // Destroys the spawner and lets a frame pass before the next case, so the reference s must not
    // be used after this.
    eng::Destroy(s.node());
    engine->Step();
  }
}

TEST_F(BushSpawnerTest, BushesStayOutOfSkipAreasAndAFullCoverEndsWithoutBushes) {
  // The right half is skipped, bounds included.
  BushSpawnScript& half = MakeSpawner(40, 40);
  // Covers x from 0 to 2 of a spawner that reaches from -2 to 2. All 40 bushes must still be made,
  // so a point drawn there is drawn again rather than given up at once.
  half.skipAreas.emplace_back(&Area({2, 2}, {1, 0, 0}));
  // Covered all over through the auto parent's children: every draw is skipped.
  BushSpawnScript& covered = MakeSpawner(3, 3, {20, 0, 0});
  eng::Node& parent = eng::NewObject("AutoSkip");
  // Covers x from 15 to 25, while the spawner reaches from 18 to 22, so no free point exists.
  Area({10, 10}, {20, 0, 0}).SetParent(&parent, true);
  covered.autoSkipAreasParent = &parent;
  engine->Step();

  ASSERT_EQ(half.createdBushes.size(), 40u);
  for (const auto& bush : half.createdBushes) {
    const eng::Vec3 p = bush->transform().position();
    EXPECT_LT(p.x, 0.f);
    EXPECT_GE(p.x, -2.f);
    EXPECT_LE(std::abs(p.y), 1.f);
  }
  EXPECT_TRUE(covered.createdBushes.empty());
  // A bush that found no place still counts towards the total. Otherwise a fully covered spawner
  // would go on trying for ever.
  EXPECT_EQ(covered.createdBushCount, 3);
  EXPECT_EQ(covered.skipAreas.size(), 1u);
}

TEST_F(BushSpawnerTest, OnScreenBushesFadeInAndGrowWhileFarOnesShowAtOnce) {
  BushSpawnScript& near = MakeSpawner(1, 1);
  BushSpawnScript& far = MakeSpawner(1, 1, {500, 0, 0});
  engine->Step();
  ASSERT_EQ(near.createdBushes.size(), 1u);
  ASSERT_EQ(far.createdBushes.size(), 1u);
  eng::Node& a = *near.createdBushes[0];
  eng::Node& b = *far.createdBushes[0];
  EXPECT_EQ(b.transform().localScale().x, 2.f);
  EXPECT_EQ(Alpha(b), 1.f);
  // An on-screen bush starts near half of its final scale and near alpha 0. Halfway through the
  // second it is at about 1.5, and after 0.5 and 0.6 seconds it has reached 2.
  EXPECT_LT(a.transform().localScale().x, 1.1f);
  EXPECT_LT(Alpha(a), 0.1f);

  engine->RunFor(0.5);
  EXPECT_NEAR(a.transform().localScale().x, 1.5f, 0.1f);
  EXPECT_NEAR(Alpha(a), 0.5f, 0.1f);
  engine->RunFor(0.6);
  EXPECT_EQ(a.transform().localScale().x, 2.f);
  EXPECT_EQ(Alpha(a), 1.f);
}

TEST_F(BushSpawnerTest, HandPlacedBushesGetAPictureAndSizeEvenWithNoneToCreate) {
  eng::Node& holder = eng::NewObject("Placed");
  eng::Node& placed = eng::NewObject("Bush1", &holder);
  placed.Add<eng::SpriteRenderer>();
  // The odd depth of 7 shows that the new size is written to x and y while z is kept.
  placed.transform().SetLocalScale({1, 1, 7});
  BushSpawnScript& s = MakeSpawner(0, 5);
  s.MinMaxScale = {3, 3};
  s.getCreatedTransformsFromParentsOnStart.emplace_back(&holder);
  engine->Step();
  EXPECT_NE(placed.Get<eng::SpriteRenderer>()->sprite, nullptr);
  EXPECT_EQ(placed.transform().localScale(), (eng::Vec3{3, 3, 7}));
}

TEST(FreePointDraw, GivesUpAfterItsTriesAndKeepsTheFirstFreePoint) {
  int draws = 0;
  auto draw = [&draws] { return eng::Vec3{float(draws++), 0, 0}; };
  EXPECT_FALSE(DrawFreePoint(draw, [](eng::Vec3) { return true; }, 50).has_value());
  EXPECT_EQ(draws, 50);
  // Starts the count again at 0. Points 0, 1 and 2 are then blocked and 3 is the first free one;
  // going on from 50 would make the very first draw free.
  draws = 0;
  std::optional<eng::Vec3> p = DrawFreePoint(draw, [](eng::Vec3 v) { return v.x < 3; }, 50);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->x, 3.f);
}

}  // namespace
}  // namespace sheep
