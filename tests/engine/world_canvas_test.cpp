#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/sprite_renderer.h"
#include "engine/gfx/world_draw_list.h"
#include "engine/input/input_script.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "support/engine_fixture.h"

namespace eng {
namespace {

using ui::Canvas;
using ui::EventSystem;
using ui::RenderMode;

// A 400 x 800 screen and a camera of size 4 at the origin: 100 pixels a world
// unit, the world origin at the screen's centre (200, 400). The world canvas
// sits on a plain object; its button is one unit square, centred at (1, 0)
// under a plain holder, so on screen it covers 250..350 x 350..450.
class WorldCanvasTest : public testing_support::EngineTest {
 protected:
  WorldCanvasTest() {
    testing_support::UseScreenSize(400, 800);
    Node& camNode = NewObject("Camera");
    camNode.transform().SetLocalPosition({0, 0, -10});
    camera = &camNode.Add<Camera>();
    camera->orthographicSize = 4;
    Node& world = NewObject("World");
    worldCanvas = &world.Add<Canvas>();
    worldCanvas->renderMode = RenderMode::WorldSpace;
    Node& holder = NewObject("Holder", &world);
    holder.transform().SetLocalPosition({1, 0, 0});
    target = &NewUiObject("Target", &holder);
    target->rect()->SetSizeDelta({1, 1});
    target->Add<ui::Image>();
    target->Add<ui::Button>().onClick.Add([this] { ++clicks; });
  }

  // An overlay canvas with one image over a screen rect.
  Node& OverlayImage(Rect r) {
    Node& canvas = NewUiObject("Overlay");
    canvas.Add<Canvas>();
    Node& n = NewUiObject("Cover", &canvas);
    n.rect()->SetAnchors({0, 0}, {0, 0});
    n.rect()->SetPivot({0, 0});
    n.rect()->SetAnchoredPosition({r.x, r.y});
    n.rect()->SetSizeDelta({r.width, r.height});
    n.Add<ui::Image>();
    return n;
  }

  static std::string NameAt(Vec2 p) {
    Node* n = EventSystem::Raycast(p);
    return n ? n->name : "none";
  }

  Camera* camera = nullptr;
  Canvas* worldCanvas = nullptr;
  Node* target = nullptr;
  int clicks = 0;
};

TEST_F(WorldCanvasTest, HitAtItsProjectedPointThroughPanAndZoom) {
  struct Case {
    const char* name;
    Vec3 cameraAt;
    float size;
    Vec2 point;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"at its projected centre", {0, 0, -10}, 4, {300, 400}, "Target"},
      {"inside its projected edge", {0, 0, -10}, 4, {345, 445}, "Target"},
      {"just past its projected edge", {0, 0, -10}, 4, {355, 400}, "none"},
      {"at its world coordinates, not projected", {0, 0, -10}, 4, {1, 0}, "none"},
      {"the screen centre after panning onto it", {1, 0, -10}, 4, {200, 400}, "Target"},
      {"its old place after the pan", {1, 0, -10}, 4, {300, 400}, "none"},
      // Size 2: 200 pixels a unit, so it covers 200..400 x 300..500.
      {"zoomed in, it grows", {0, 0, -10}, 2, {390, 490}, "Target"},
      {"zoomed in, its centre moves out", {0, 0, -10}, 2, {300, 400}, "Target"},
      {"zoomed out, it shrinks", {0, 0, -10}, 8, {300, 400}, "none"},
      {"zoomed out, at its new centre", {0, 0, -10}, 8, {250, 400}, "Target"},
  };
  for (const Case& c : cases) {
    camera->node().transform().SetLocalPosition(c.cameraAt);
    camera->orthographicSize = c.size;
    EXPECT_EQ(NameAt(c.point), c.want) << c.name;
  }
}

TEST_F(WorldCanvasTest, TapsReachTheButtonBothWays) {
  InputScript input;
  input.Tap({300, 400});
  engine->Step(input.framesPending());
  EXPECT_EQ(clicks, 1);
  // A tap by path lands on the projected centre, also after a pan.
  camera->node().transform().SetLocalPosition({-0.5f, 1, -10});
  ASSERT_TRUE(input.TapNode("World/Holder/Target"));
  engine->Step(input.framesPending());
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(ui::ScreenCentre(*target), (Vec2{350, 300}));
  input.Tap({200, 400});  // the empty world
  engine->Step(input.framesPending());
  EXPECT_EQ(clicks, 2);
}

TEST_F(WorldCanvasTest, OverlayCanvasesStayOnTopAndUnchanged) {
  Node& cover = OverlayImage({280, 380, 40, 40});
  // Overlay first, whatever the sort orders say.
  worldCanvas->sortOrder = 100;
  const std::vector<Node*> hits = EventSystem::RaycastAll({300, 400});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], &cover);
  EXPECT_EQ(hits[1], target);
  EXPECT_EQ(NameAt({260, 400}), "Target");  // beside the cover
  InputScript input;
  input.Tap({300, 400});
  engine->Step(input.framesPending());
  EXPECT_EQ(clicks, 0);

  const std::vector<ui::DrawItem> items = ui::CollectDrawList();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].node, target);
  EXPECT_FLOAT_EQ(items[0].pixelsPerUnit, 100);
  const Rect b = items[0].bounds;
  EXPECT_FLOAT_EQ(b.x, 250);
  EXPECT_FLOAT_EQ(b.y, 350);
  EXPECT_FLOAT_EQ(b.width, 100);
  EXPECT_FLOAT_EQ(b.height, 100);
  // The overlay's item is its screen rect, as before.
  EXPECT_EQ(items[1].node, &cover);
  EXPECT_FLOAT_EQ(items[1].pixelsPerUnit, 1);
  const Rect o = items[1].bounds;
  EXPECT_FLOAT_EQ(o.x, 280);
  EXPECT_FLOAT_EQ(o.y, 380);
  EXPECT_FLOAT_EQ(o.width, 40);
  EXPECT_FLOAT_EQ(o.height, 40);
}

TEST_F(WorldCanvasTest, CameraChoiceAndOwnRect) {
  // Its own camera wins over the main one.
  Node& other = NewObject("Other");
  other.transform().SetLocalPosition({1, 0, -10});
  auto& own = other.Add<Camera>();
  own.isMain = false;
  own.orthographicSize = 4;
  worldCanvas->worldCamera = &own;
  EXPECT_EQ(NameAt({200, 400}), "Target");
  // Without any camera nothing sees it: no item, no hit.
  worldCanvas->worldCamera.Reset();
  camera->SetEnabled(false);
  EXPECT_TRUE(ui::CollectDrawList().empty());
  EXPECT_EQ(NameAt({300, 400}), "none");
  camera->SetEnabled(true);

  // A world canvas on an interface root keeps its rect through layout.
  Node& board = NewUiObject("Board");
  board.rect()->SetSizeDelta({6, 3});
  auto& c = board.Add<Canvas>();
  c.renderMode = RenderMode::WorldSpace;
  board.rect()->SetSizeDelta({6, 3});
  engine->Step();
  EXPECT_EQ(board.rect()->sizeDelta(), (Vec2{6, 3}));
  EXPECT_EQ(board.transform().localScale(), (Vec3{1, 1, 1}));
}

TEST_F(WorldCanvasTest, SpritesInsideAWorldCanvasStayWorldSprites) {
  Node& picture = NewObject("Picture", World::Current().FindRoot("World"));
  picture.Add<SpriteRenderer>();
  Node& overlay = OverlayImage({0, 0, 10, 10});
  NewObject("OverlaySprite", &overlay).Add<SpriteRenderer>();
  std::vector<std::string> names;
  for (const WorldDrawItem& item : CollectWorldDrawList()) names.push_back(item.node->name);
  EXPECT_EQ(names, std::vector<std::string>{"Picture"});
}

// A model shown in an interface cell: its sprite is drawn with the overlay's
// items, after the cell, at its place on the screen, and the tap reaches the cell.
TEST_F(WorldCanvasTest, SpritesInsideAnOverlayAreDrawnInItsOrderAndTakeNoTap) {
  Node& cell = OverlayImage({100, 200, 200, 200});
  Node& model = NewObject("Model", &cell);
  model.transform().SetLocalPosition({60, 50, 0});
  SpriteRenderer& sprite = model.Add<SpriteRenderer>();
  sprite.size = Vec2{40, 30};
  sprite.color = Color{1, 0, 0, 1};
  std::vector<std::string> names;
  const ui::DrawItem* drawn = nullptr;
  for (const ui::DrawItem& item : ui::CollectDrawList()) {
    if (item.canvas != cell.parent()->Get<Canvas>()) continue;
    names.push_back(item.node->name);
    if (item.sprite == &sprite) drawn = &item;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Cover", "Model"}));
  ASSERT_NE(drawn, nullptr);
  // The cell hangs from its bottom-left corner (100, 200); the model's centre is 60 right and 50 up of it.
  EXPECT_NEAR(drawn->bounds.x, 140, 0.01);
  EXPECT_NEAR(drawn->bounds.y, 235, 0.01);
  EXPECT_NEAR(drawn->bounds.width, 40, 0.01);
  EXPECT_NEAR(drawn->bounds.height, 30, 0.01);
  EXPECT_EQ(drawn->graphic, nullptr);
  EXPECT_EQ(EventSystem::Raycast({160, 250}), &cell);
}

}  // namespace
}  // namespace eng
