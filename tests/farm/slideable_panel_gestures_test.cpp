/*
 * Pans, pinches, flings and wheel-zooms a slideable view and checks where the camera or the panel
 * ends up. An InputScript queues fingers and wheel turns; stepping the engine plays them to a
 * clear surface, whose ButtonInSlideablePanel passes them on to the SlideablePanelScript. Some
 * tests call the view's pointer methods themselves instead. MapGestureTest lets the view move a
 * camera, while PanelPinchTest builds on it, switches that camera off and scales a panel. Cases in
 * a loop share one view, so they first reset what an earlier case may have changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/input/input_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/button_in_slideable_panel.h"
#include "farm/slideable_panel_script.h"
#include "support/engine_fixture.h"

using eng::Node;
using eng::Vec2;
using eng::Vec3;
using sheep::ButtonInSlideablePanel;
using sheep::SlideablePanelScript;

namespace {

// Camera mode on the 1080x1920 screen at size 960: one world unit a pixel.
// The content spans +-2000, so the pan limits are +-1460 across, +-1040 up.
constexpr float kSize = 960;
// 2000 - 540: half the content less half the width of the view. It holds only at kSize, since the
// visible width changes with the zoom.
constexpr float kLimitX = 1460;
constexpr Vec2 kCentre{540, 960};

class MapGestureTest : public testing_support::EngineTest {
 protected:
  MapGestureTest() {
    canvas = &eng::NewUiObject("Canvas");
    canvas->Add<eng::ui::Canvas>();
    Node& cameraNode = eng::NewObject("Camera");
    cameraNode.transform().SetLocalPosition({0, 0, -10});
    camera = &cameraNode.Add<eng::Camera>();
    camera->orthographicSize = kSize;
    view = &cameraNode.Add<SlideablePanelScript>();
    view->sceneCamera = camera;
    Configure(*view, 300, 1920);
    Node& content = eng::NewUiObject("Content");
    content.rect()->SetSizeDelta({4000, 4000});
    view->containerTransform = &content;
    // What the scene puts under the farm view: a clear surface that passes the pointer on.
    Surface(*canvas, *view);
    engine->Step();
  }

  // The zoom limits are in the view's own unit: an orthographic size for the camera, where smaller
  // means closer, and a scale for the panel, where larger does.
  static void Configure(SlideablePanelScript& v, float minZoom, float maxZoom) {
    v.minZoomScale = minZoom;
    v.maxZoomScale = maxZoom;
    v.dragThreshold = 20;
    v.dragBorderElasticityAllowanceForCameraUse = 500;
    v.dragBorderElasticityAllowance = 500;
    v.inertiaDecay = 0.9f;
    v.minimumVelocity = 10;
    v.positionRecordTimeInvalidAfter = 0.1f;
    v.mouseWheelScrollZoomInMultiplier = 1.25f;
    v.elacticityAllowance = 1;
  }
  static Node& Surface(Node& parent, SlideablePanelScript& v) {
    Node& surface = eng::NewUiObject("Surface", &parent);
    surface.rect()->Stretch();
    // Alpha 0 hides the image, but it still takes the pointer; Stretch makes it fill the canvas.
    surface.Add<eng::ui::Image>().color = {0, 0, 0, 0};
    surface.Add<ButtonInSlideablePanel>().slideablePanelScript = &v;
    return surface;
  }

  Vec3 position() const { return camera->node().transform().position(); }
  void Run(eng::InputScript& in) { engine->Step(in.framesPending()); }
  // Mouse events straight to the view (no touches on the screen).
  void MouseDown(Vec2 p) { view->OnPointerDown({p, p, {}}); }
  // The second point stays at kCentre, so move and release belong to a press made there.
  void MouseMove(Vec2 p) { view->OnPointerMove({p, kCentre, {}}); }
  void MouseUp(Vec2 p) { view->OnPointerUp({p, kCentre, {}}); }

  // Two fingers 200 apart; the first move (finger 0 by 10 px) takes the
  // reference (210 apart, midpoint (535, 960)); the second doubles the
  // distance and lowers the midpoint by 100 px.
  void Pinch(eng::InputScript& in) {
    in.Press({440, 960}, 0);
    in.Press({640, 960}, 1);
    in.Wait();
    in.Move({430, 960}, 0);
    in.Wait();
    // No Wait between these two moves, so both fingers move in one frame. They are still down on
    // return; the caller has to release them.
    in.Move({745, 860}, 1);
    in.Move({325, 860}, 0);
    Run(in);
  }

  Node* canvas;
  eng::Camera* camera;
  SlideablePanelScript* view;
};

TEST_F(MapGestureTest, SmallMovesNeverPanAndAButtonInsideClicksUpToTenPixels) {
  Node& buttonNode = eng::NewUiObject("Button", canvas);
  buttonNode.rect()->SetSizeDelta({300, 300});
  buttonNode.rect()->SetAnchoredPosition(kCentre);
  buttonNode.rect()->SetAnchors({0, 0}, {0, 0});
  buttonNode.Add<eng::ui::Image>();
  auto& button = buttonNode.Add<eng::ui::Button>();
  int clicks = 0;
  button.onClick.Add([&clicks] { ++clicks; });
  // The button passes its pointer to the view too, so a press that starts on it can still pan.
  buttonNode.Add<ButtonInSlideablePanel>().slideablePanelScript = view;
  engine->Step();

  struct Case {
    float move;
    // 10 px is still a click; 19 is too far for a click but short of the 20 px threshold; 60 pans
    // and must not click.
    bool clicks, pans;
  } cases[] = {{10, true, false}, {19, false, false}, {60, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    clicks = 0;
    camera->node().transform().SetPosition({0, 0, -10});
    eng::InputScript in;
    in.Press(kCentre);
    in.Wait();
    in.Move({kCentre.x + c.move / 2, kCentre.y});
    in.Wait();
    in.Move({kCentre.x + c.move, kCentre.y});
    in.Wait();
    in.Release();
    Run(in);
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
    EXPECT_EQ(position().x < -1, c.pans) << position().x;
    engine->RunFor(0.05);
    EXPECT_TRUE(button.interactable) << "enabled again after the release";
  }
}

TEST_F(MapGestureTest, SwitchesDecideWhetherAPinchZoomsAndPans) {
  struct Case {
    bool draggable, zoomable;
    // The distance goes from 210 to 420, so the size halves from 960 to 480. The midpoint drops
    // 100 px: 100 units at the old size, 50 at the new one, so the zoom has to be applied before
    // the pan.
    float size, y;
  } cases[] = {
      {false, false, kSize, 0},  // the press is ignored
      {false, true, 480, 0},     // zooms, the view stays
      {true, false, kSize, 100},
      {true, true, 480, 50},  // the pan converts at the new size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.draggable << c.zoomable);
    camera->node().transform().SetPosition({0, 0, -10});
    camera->orthographicSize = kSize;
    view->draggable = c.draggable;
    view->zoomable = c.zoomable;
    eng::InputScript in;
    Pinch(in);
    EXPECT_EQ(view->pressInProgress(), c.draggable || c.zoomable);
    EXPECT_NEAR(camera->orthographicSize, c.size, 0.01);
    EXPECT_NEAR(position().y, c.y, 0.01);
    EXPECT_FLOAT_EQ(position().x, 0);
    in.Release(1);
    in.Release(0);
    Run(in);
    EXPECT_FALSE(view->pressInProgress());
  }
}

TEST_F(MapGestureTest, LiftingTheSecondFingerGoesOnAsADragLiftingTheFirstEnds) {
  for (int lifted : {1, 0}) {
    SCOPED_TRACE(lifted);
    camera->node().transform().SetPosition({0, 0, -10});
    camera->orthographicSize = kSize;
    eng::InputScript in;
    Pinch(in);
    const Vec3 before = position();
    const int stays = 1 - lifted;
    const float x = stays == 0 ? 325 : 745;
    in.Release(lifted);
    in.Wait();
    in.Move({x, 840}, stays);  // a new reference: no jump
    in.Wait();
    Run(in);
    EXPECT_EQ(position(), before);
    in.Move({x, 740}, stays);
    in.Wait();
    Run(in);
    EXPECT_EQ(view->pressInProgress(), lifted == 1);
    // 100 px at 0.5 world units a pixel, or nothing once the gesture ended.
    EXPECT_NEAR(position().y, before.y + (lifted == 1 ? 50 : 0), 0.01);
    in.Release(stays);
    // Gives a fling time to run out before the next case puts the camera back.
    engine->RunFor(1);
  }
}

TEST_F(MapGestureTest, DragPastAnEdgeIsDampedKeptTouchingAndSpringsBack) {
  camera->node().transform().SetPosition({-kLimitX, 0, -10});
  MouseDown(kCentre);
  MouseMove({kCentre.x + 20, kCentre.y});  // reaches the threshold on the edge itself
  std::vector<float> ratios;               // of the camera's step to the pointer's
  // 300 moves of 10 px go well past the allowance of 500. No frame has to run between them, as the
  // view moves the camera within OnPointerMove.
  for (int i = 1; i <= 300; ++i) {
    const float x = position().x;
    MouseMove({kCentre.x + 20 + 10.f * static_cast<float>(i), kCentre.y});
    ratios.push_back((x - position().x) / 10);
  }
  EXPECT_NEAR(ratios.front(), 1, 0.05) << "undamped at the edge";
  EXPECT_NEAR(ratios.back(), 0.1f, 1e-3) << "a tenth beyond one allowance";
  for (size_t i = 1; i < ratios.size(); ++i) ASSERT_LE(ratios[i], ratios[i - 1] + 1e-3) << i;
  // The camera stops at -1460 - 1080 = -2540 however far the pointer goes. The view's right edge,
  // 540 further on, is then at -2000, the content's left edge.
  MouseMove({kCentre.x + 50000, kCentre.y});
  EXPECT_FLOAT_EQ(position().x, -kLimitX - 2 * 540) << "the view still touches the content";
  EXPECT_FLOAT_EQ(position().y, 0);

  MouseUp({kCentre.x + 50000, kCentre.y});
  engine->RunFor(1);
  EXPECT_GE(position().x, -kLimitX - 0.2f);
  EXPECT_LT(position().x, -kLimitX) << "eases toward the limit without snapping onto it";
}

// Six moves of 30 px a frame, then the release: a fling of 1500 px/s.
TEST_F(MapGestureTest, AFlingGoesOnUnlessTheReleaseIsLateAndStopsAtAnEdge) {
  // At 60 frames a second, 1500 px/s starts as 25 px a frame. Over 48 frames 25 + 22.5 + ... comes
  // to 250 * (1 - 0.9^48), about 248.4, and the speed has dropped below 10; with the 180 dragged
  // that makes -428.4.
  struct Case {
    float startX;
    // 12 frames are 0.2 s, longer than the 0.1 s for which a recorded position counts, so nothing
    // is left to fling with.
    int framesBeforeRelease;
    float lowestX;  // the furthest the camera gets after the release
    // From -1160 the drag ends at -1340, 120 short of the limit. The fling covers about 117 in six
    // frames, crosses on the seventh and is near -1482 after the eighth, where it turns back.
    float endX;
  } cases[] = {
      {0, 0, -428.4f, -428.4f},  // 180 dragged; 25 a frame, decaying by 0.9 to 10 px/s
      {0, 12, -180, -180},
      {-1160, 0, -1485, -kLimitX},  // 2 frames past the limit, then back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framesBeforeRelease);
    camera->node().transform().SetPosition({c.startX, 0, -10});
    MouseDown(kCentre);
    for (int i = 1; i <= 6; ++i) {
      MouseMove({kCentre.x + 30.f * static_cast<float>(i), kCentre.y});
      engine->Step();
    }
    EXPECT_FLOAT_EQ(position().x, c.startX - 180);
    engine->Step(c.framesBeforeRelease);
    MouseUp({kCentre.x + 180, kCentre.y});
    float lowest = position().x;
    for (int i = 0; i < 120; ++i) {
      engine->Step();
      lowest = std::min(lowest, position().x);
    }
    EXPECT_NEAR(lowest, c.lowestX, 10);
    EXPECT_NEAR(position().x, c.endX, 0.2);
  }
}

TEST_F(MapGestureTest, ACameraPinchNeverShowsAZoomBeyondTheLimits) {
  struct Case {
    // The reference distance is 210. At 21 apart the size would be 9600 and at 2100 apart 96, both
    // far outside 300 to 1920.
    Vec2 finger0, finger1;
    float limit;
  } cases[] = {{{530, 960}, {551, 960}, 1920},  // fingers close in tenfold
               {{-520, 960}, {1580, 960}, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    camera->orthographicSize = kSize;
    eng::InputScript in;
    in.Press({440, 960}, 0);
    in.Press({640, 960}, 1);
    in.Wait();
    in.Move({430, 960}, 0);
    for (int step = 1; step <= 5; ++step) {
      const float t = static_cast<float>(step) / 5;
      in.Wait();
      in.Move({640 + (c.finger1.x - 640) * t, 960}, 1);
      in.Move({430 + (c.finger0.x - 430) * t, 960}, 0);
    }
    in.Wait();
    in.Release(1);
    in.Release(0);
    float lo = kSize, hi = kSize;
    // Steps the engine here instead of calling Run, so the size is read after every frame of the
    // pinch and the release. Unlike the panel, the camera may not overshoot even for one frame.
    for (int i = 0; i < 60; ++i) {
      engine->Step();
      lo = std::min(lo, camera->orthographicSize);
      hi = std::max(hi, camera->orthographicSize);
    }
    EXPECT_GE(lo, 300);
    EXPECT_LE(hi, 1920);
    EXPECT_FLOAT_EQ(camera->orthographicSize, c.limit);
  }
}

TEST_F(MapGestureTest, TheWheelZoomsAboutTheCentreWithinTheLimits) {
  struct Case {
    float delta;
    // Without a limit 20 turns would take 960 down to about 11. The sixth turn already passes 300
    // (about 252), and outward the fourth passes 1920.
    int turns;
    bool zoomable;
    float size;
  } cases[] = {{1, 1, true, kSize / 1.25f}, {-1, 1, true, kSize * 1.25f}, {1, 20, true, 300},
               {-1, 20, true, 1920},        {1, 1, false, kSize}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delta << " x" << c.turns);
    camera->orthographicSize = kSize;
    view->zoomable = c.zoomable;
    eng::InputScript in;
    for (int i = 0; i < c.turns; ++i) {
      in.Wheel({0, c.delta});
      in.Wait();
    }
    Run(in);
    EXPECT_NEAR(camera->orthographicSize, c.size, 0.01);
    EXPECT_EQ(position(), (Vec3{0, 0, -10}));
  }
}

// Panel mode: a 4000-unit panel on a canvas of scale 1, zoom limits [2, 4].
class PanelPinchTest : public MapGestureTest {
 protected:
  PanelPinchTest() {
    camera->node().SetActive(false);
    Node& panelCanvas = eng::NewUiObject("PanelCanvas");
    auto& c = panelCanvas.Add<eng::ui::Canvas>();
    // Sorted above the first canvas, whose surface also fills the screen, so the fingers land on
    // the panel's surface.
    c.sortOrder = 1;
    panel = &eng::NewUiObject("Tiles", &panelCanvas);
    panel->rect()->SetSizeDelta({4000, 4000});
    Node& content = eng::NewUiObject("Content", panel);
    content.rect()->SetSizeDelta({4000, 4000});
    tiles = &panel->Add<SlideablePanelScript>();
    tiles->useCameraPositioning = false;
    tiles->TilesPanel = panel;
    tiles->myCanvas = &c;
    tiles->containerTransform = &content;
    Configure(*tiles, 2, 4);
    Surface(panelCanvas, *tiles);
    engine->Step();
  }
  float scale() const { return panel->transform().localScale().x; }

  Node* panel;
  SlideablePanelScript* tiles;
};

// From scale 2, fingers 410 apart move to `distance` apart over five frames
// and lift. Below the minimum the stretch takes log2(2r - 1).
TEST_F(PanelPinchTest, APanelPinchStretchesPastALimitStaysFiniteAndBouncesBack) {
  struct Case {
    // From scale 2, 1640 / 410 asks for 8 and must pass 4 for a moment. 205 / 410 leads to log2(0)
    // and a distance of 0 to log2(-1), neither of which is a finite number, so the argument has to
    // be kept above 0.
    float distance;
    bool beyondMax;
    float limit;
  } cases[] = {{1640, true, 4},
               {205, false, 2},  // the logarithm's argument reaches 0
               {0, false, 2}};   // and goes below it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    panel->transform().SetLocalScale({2, 2, 2});
    panel->transform().SetLocalPosition({0, 0, 0});
    eng::InputScript in;
    in.Press({340, 960}, 0);
    in.Press({740, 960}, 1);
    in.Wait();
    in.Move({330, 960}, 0);  // the reference: 410 apart about x = 535
    for (int step = 1; step <= 5; ++step) {
      const float half = 205 + (c.distance / 2 - 205) * static_cast<float>(step) / 5;
      in.Wait();
      in.Move({535 + half, 960}, 1);
      in.Move({535 - half, 960}, 0);
    }
    Run(in);
    EXPECT_TRUE(std::isfinite(scale()) && scale() > 0) << scale();
    EXPECT_TRUE(c.beyondMax ? scale() > 4 : scale() < 2) << "stretched past the limit: " << scale();
    in.Release(1);
    in.Release(0);
    engine->RunFor(1);
    EXPECT_FLOAT_EQ(scale(), c.limit);
    EXPECT_TRUE(std::isfinite(panel->transform().localPosition().x));
  }
}

TEST(SlideablePanelStretch, StaysFinitePositiveAndUndoesItself) {
  struct Case {
    float s, limit, elasticity;
  } cases[] = {{3, 2, 1}, {1.5f, 2, 1}, {1, 2, 1}, {0, 2, 1}, {-5, 2, 1}, {3, 2, 0}, {3, 2, 2}, {3, 2, -1},
               {0.5f, 2, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << " " << c.limit << " " << c.elasticity);
    const float s = SlideablePanelScript::StretchBeyondLimit(c.s, c.limit, c.elasticity);
    EXPECT_TRUE(std::isfinite(s) && s > 0) << s;
    EXPECT_EQ(s > c.limit, c.s > c.limit);
    const float back = SlideablePanelScript::UndoStretch(s, c.limit, c.elasticity);
    EXPECT_TRUE(std::isfinite(back) && back > 0) << back;
    // The way back is checked only where s + 1 - limit, the logarithm's argument, is clearly above
    // 0 and the elasticity lies between 0 and 2. That is the first two rows, with arguments 2 and
    // 0.5; for the others the result must just be finite and positive.
    if (c.s + 1 - c.limit > 0.01f && c.elasticity > 0 && c.elasticity < 2) {
      EXPECT_NEAR(back, c.s, 1e-3);
    }
  }
}

}  // namespace
