#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/sprite_renderer.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "support/engine_fixture.h"
#include "ui/debug_animation_curve_visualizer.h"
#include "ui/keep_icon_in_screen_edges_script.h"
#include "ui/scroll_background_move_script.h"
#include "ui/split_draw_sprite.h"
#include "ui/sprite_alpha_color_group_script.h"
#include "ui/stick_to_transform_position_script.h"

using eng::Node;
using eng::SpriteRenderer;
using eng::Vec2;
using eng::Vec3;

namespace {

class PlacementHelpersTest : public testing_support::EngineTest {};

// Moves its node one unit right on every physics step while `moving`.
class StepMover : public eng::Component {
 public:
  bool moving = true;
  void FixedUpdate() override {
    if (moving) node().transform().SetLocalPosition(node().transform().localPosition() + Vec3{1, 0, 0});
  }
};

TEST_F(PlacementHelpersTest, SplitSpriteDrawsTwoEqualHalvesAndLeavesAnOddColumnOut) {
  auto source = std::make_shared<eng::Image>();
  source->width = 101;
  source->height = 2;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 101; ++x)
      source->pixels.insert(source->pixels.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255});
  auto sprite = std::make_shared<eng::ui::Sprite>();
  sprite->width = 101;
  sprite->height = 2;
  sprite->image = source;
  sprite->pivot = {0, 0};
  sprite->pixelsPerUnit = 32;

  auto& left = eng::NewObject("Left").Add<SpriteRenderer>();
  auto& right = eng::NewObject("Right").Add<SpriteRenderer>();
  auto& split = eng::NewObject("Sheep").Add<sheep::SplitDrawSprite>();
  split.originalSprite = sprite;
  split.leftRenderer = left;
  split.rightRenderer = right;
  engine->Step();

  ASSERT_TRUE(left.sprite && right.sprite);
  for (auto* half : {left.sprite.get(), right.sprite.get()}) {
    EXPECT_EQ(half->width, 50);
    EXPECT_EQ(half->image->width, 50);
    EXPECT_EQ(half->image->height, 2);
    EXPECT_EQ(half->pivot, (Vec2{0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(half->pixelsPerUnit, 100);
  }
  EXPECT_EQ(left.sprite->image->At(49, 1), (eng::Rgba8{49, 1, 0, 255}));
  EXPECT_EQ(right.sprite->image->At(0, 1), (eng::Rgba8{50, 1, 0, 255}));
  EXPECT_EQ(right.sprite->image->At(49, 0), (eng::Rgba8{99, 0, 0, 255}));
}

TEST_F(PlacementHelpersTest, SplitSpriteWithoutReadablePixelsReportsAndLeavesTheRenderers) {
  eng::LogCapture log;
  auto sprite = std::make_shared<eng::ui::Sprite>();
  sprite->width = 64;
  sprite->height = 64;
  auto& left = eng::NewObject("Left").Add<SpriteRenderer>();
  auto& split = eng::NewObject("Sheep").Add<sheep::SplitDrawSprite>();
  split.originalSprite = sprite;
  split.leftRenderer = left;
  engine->Step();
  EXPECT_FALSE(left.sprite);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
}

TEST_F(PlacementHelpersTest, SpriteGroupsJoinOnceAndFadeOnTheNextApplication) {
  eng::LogCapture log;
  auto& wool = eng::NewObject("Wool").Add<SpriteRenderer>();
  auto& horns = eng::NewObject("Horns").Add<SpriteRenderer>();
  wool.color = {0.2f, 0.3f, 0.4f, 1};
  auto& groups = eng::NewObject("Barn").Add<sheep::SpriteAlphaColorGroupScript>();
  engine->Step();

  groups.AddSpriteToGroup("Sheep", &wool);
  groups.AddSpriteToGroup("Sheep", &wool);
  groups.AddSpriteToGroup("sheep", &horns);
  groups.AddSpriteToGroup("Sheep", nullptr);
  ASSERT_EQ(groups.spriteRendererGroups.size(), 2u) << "names are case-sensitive";
  EXPECT_EQ(groups.spriteRendererGroups[0].spriteRenderers.size(), 1u);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
  EXPECT_FLOAT_EQ(wool.color.a, 1) << "joining does not apply the alpha";

  groups.alpha = 0.4f;  // as an animation would
  engine->Step();
  EXPECT_EQ(wool.color, (eng::Color{0.2f, 0.3f, 0.4f, 0.4f}));
  EXPECT_FLOAT_EQ(horns.color.a, 0.4f);

  groups.spriteRendererGroups.emplace_back("Sheep", std::vector<eng::Ref<SpriteRenderer>>{});
  groups.RemoveSpriteGroup("Sheep");
  ASSERT_EQ(groups.spriteRendererGroups.size(), 1u) << "every group of that name goes";
  EXPECT_EQ(groups.spriteRendererGroups[0].groupName, "sheep");
}

TEST_F(PlacementHelpersTest, FollowerTracksAMovingTargetAndLetsGoAfterThreeStillSteps) {
  Node& target = eng::NewObject("Target");
  target.transform().SetLocalPosition({10, 10, 0});
  auto& mover = target.Add<StepMover>();
  mover.moving = false;
  Node& follower = eng::NewObject("Label");
  auto& stick = follower.Add<sheep::StickToTransformPositionScript>();
  stick.transformToStick = target;
  stick.localPositionCorrection = {1, 2, 0};
  engine->Step();
  EXPECT_EQ(follower.transform().position(), (Vec3{11, 12, 0}));

  mover.moving = true;
  engine->RunFor(0.5);
  EXPECT_FLOAT_EQ(follower.transform().position().x, target.transform().position().x + 1);
  EXPECT_GT(target.transform().position().x, 30);

  mover.moving = false;
  engine->RunFor(0.1);  // five still steps: the watch has ended
  const Vec3 resting = follower.transform().position();
  target.transform().SetLocalPosition({0, 0, 0});
  engine->RunFor(0.1);
  EXPECT_EQ(follower.transform().position(), resting);

  stick.ReCheckPosition();
  EXPECT_EQ(follower.transform().position(), (Vec3{1, 2, 0}));
  follower.SetActive(false);
  target.transform().SetLocalPosition({50, 0, 0});
  stick.ReCheckPosition();
  EXPECT_EQ(follower.transform().position(), (Vec3{1, 2, 0})) << "an inactive follower stays";
}

struct ClampCase {
  const char* name;
  Vec2 iconSize;
  Vec3 wanted;
  Vec3 expected;
};

// Bounds 400 x 300 around the canvas centre on a canvas scaled by 2, so one
// local unit is two screen pixels.
TEST_F(PlacementHelpersTest, IconIsPushedBackInsideTheBoundsByTheOverlapOverTheScale) {
  const std::vector<ClampCase> cases = {
      {"inside stays", {40, 40}, {10, -20, 5}, {10, -20, 5}},
      {"past the right edge", {40, 40}, {190, 0, 5}, {180, 0, 5}},
      {"past the left edge", {40, 40}, {-195, 0, 5}, {-180, 0, 5}},
      {"above the top", {40, 40}, {0, 140, 5}, {0, 130, 5}},
      {"below the bottom", {40, 40}, {0, -150, 5}, {0, -130, 5}},
      {"wider than the bounds gets both corrections", {500, 40}, {20, 0, 5}, {-20, 0, 5}},
  };
  Node& root = eng::NewUiObject("Canvas");
  auto& canvas = root.Add<eng::ui::Canvas>();
  canvas.SetScaleFactor(2);
  Node& bounds = eng::NewUiObject("Bounds", &root);
  bounds.rect()->SetSizeDelta({400, 300});
  Node& iconNode = eng::NewUiObject("Icon", &root);
  auto& icon = iconNode.Add<sheep::KeepIconInScreenEdgesScript>();
  icon.EdgeTransform = bounds;
  icon.myRootCanvas = canvas;
  icon.edgeRootCanvas = canvas;
  engine->Step();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    iconNode.rect()->SetSizeDelta(c.iconSize);
    icon.SetWantedLocalPosition(c.wanted);
    Vec3 at = iconNode.transform().localPosition();
    EXPECT_FLOAT_EQ(at.x, c.expected.x);
    EXPECT_FLOAT_EQ(at.y, c.expected.y);
    EXPECT_FLOAT_EQ(at.z, c.expected.z);
  }

  // Each frame clamps again, so bounds that shrink push the icon.
  iconNode.rect()->SetSizeDelta({40, 40});
  icon.SetWantedLocalPosition({150, 0, 0});
  bounds.rect()->SetSizeDelta({200, 300});
  engine->Step();
  EXPECT_FLOAT_EQ(iconNode.transform().localPosition().x, 80);
  EXPECT_EQ(icon.WantedLocalPosition(), (Vec3{150, 0, 0}));
}

TEST_F(PlacementHelpersTest, BackgroundMovesWithTheScrollContentByTheMultiplier) {
  Node& content = eng::NewObject("Content");
  Node& background = eng::NewObject("Background");
  background.transform().SetLocalPosition({5, 7, 1});
  auto& scroll = background.Add<sheep::ScrollBackgroundMoveScript>();
  scroll.moveMultiplier = 0.5f;
  engine->Step();
  scroll.MoveWithScroll({});
  EXPECT_EQ(background.transform().localPosition(), (Vec3{5, 7, 1})) << "no content: nothing moves";

  scroll.scrollContent = content;
  content.transform().SetLocalPosition({30, -100, 0});
  scroll.MoveWithScroll({0, 0.3f});
  EXPECT_EQ(background.transform().localPosition(), (Vec3{5, -43, 1}));
  content.transform().SetLocalPosition({0, 40, 0});
  scroll.MoveWithScroll({});
  EXPECT_EQ(background.transform().localPosition(), (Vec3{5, 27, 1})) << "measured from the start, not the last move";
}

TEST_F(PlacementHelpersTest, CurveVisualizerRedrawsFortyDotsAcrossTheHolder) {
  Node& panel = eng::NewUiObject("Panel", nullptr, false);
  Node& holder = eng::NewUiObject("Dots", &panel);
  holder.rect()->SetSizeDelta({390, 100});
  Node& prototype = eng::NewUiObject("Dot", &holder, false);
  eng::NewUiObject("OldDot", &holder);
  auto& viz = eng::NewObject("Tool").Add<sheep::DebugAnimationCurveVisualizer>();
  viz.visualizerPanel = panel;
  viz.dotsHolder = holder;
  viz.dotPrototype = prototype;
  // Flat tangents from 0 to 2: top is 2, so the last dot reaches the top edge.
  viz.keys = {{0, 0, 0, 0}, {1, 2, 0, 0}};
  viz.DrawCurve();
  engine->Step();

  EXPECT_TRUE(panel.activeSelf());
  ASSERT_EQ(holder.childCount(), 41u);
  EXPECT_EQ(holder.child(0), &prototype);
  EXPECT_FALSE(prototype.activeSelf());
  EXPECT_EQ(holder.child(1)->transform().localPosition(), (Vec3{-195, -50, 0}));
  EXPECT_EQ(holder.child(40)->transform().localPosition(), (Vec3{195, 50, 0}));
  const Vec3 mid = holder.child(14)->transform().localPosition();  // t = 1/3, v = 14/27
  EXPECT_FLOAT_EQ(mid.x, -195 + 130);
  EXPECT_NEAR(mid.y, -50 + 100 * (7.f / 27), 1e-3);
  EXPECT_TRUE(holder.child(40)->activeSelf());

  viz.keys.clear();
  viz.DrawCurve();
  engine->Step();
  EXPECT_EQ(holder.childCount(), 1u) << "old dots go even with nothing to draw";
}

}  // namespace
