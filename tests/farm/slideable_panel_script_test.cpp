/*
 * Steps an engine with one camera and one panel script on the same node, then checks where the
 * camera ends up and how large its orthographic size is. Each test builds that pair through
 * MakeView, gives a focus order or a press, lets frames pass and reads the camera's own transform
 * and size. Loops that build several views switch the old camera node off at the end of each pass.
 * Expected values come from hand-computed geometry, with the orthographic size taken as half the
 * view's height.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "farm/slideable_panel_script.h"
#include "support/engine_fixture.h"
#include "ui/device_screen_size_manager.h"

using eng::Node;
using eng::Vec3;
using sheep::SlideablePanelScript;

namespace {

constexpr float kStartZoom = 1000;
// Step counts rest on this length: 30 steps are half a second, and 60 complete a move of duration
// 1.
constexpr float kFrame = 1.f / 60;

class SlideablePanelTest : public testing_support::EngineTest {
 protected:
  struct View {
    eng::Camera* camera;
    SlideablePanelScript* panel;
    Vec3 position() const { return camera->node().transform().position(); }
  };

  // Camera, limits and start size are set before the single Step, so the panel's first frame
  // already finds them. The returned View holds plain pointers into the scene and owns nothing. No
  // containerTransform is given, so panning is unbounded until a test sets one.
  View MakeView() {
    Node& n = eng::NewObject("Camera");
    n.transform().SetLocalPosition({0, 0, -10});
    auto& camera = n.Add<eng::Camera>();
    camera.orthographicSize = kStartZoom;
    auto& panel = n.Add<SlideablePanelScript>();
    panel.sceneCamera = &camera;
    panel.minZoomScale = 100;
    panel.maxZoomScale = 5000;
    engine->Step();
    return {&camera, &panel};
  }
  static Node& Point(Vec3 at) {
    Node& n = eng::NewObject("Point");
    n.transform().SetLocalPosition(at);
    return n;
  }
  static Node& Rectangle(Vec3 at, eng::Vec2 size) {
    Node& n = eng::NewUiObject("Area");
    n.rect()->SetSizeDelta(size);
    n.transform().SetLocalPosition(at);
    return n;
  }
  // The order the game session gives, with the flags that matter here.
  static void Fly(const View& v, Node& to, float duration, bool keepUserControl, float zoomBump = 0,
                  float targetZoom = 0, float block = 0) {
    // The second node is null, so there is no rectangle to fit the zoom to. `block` is a point in
    // engine time, not a length, and 0 means the order brings no block.
    v.panel->FocusViewOnTarget(&to, nullptr, duration, true, true, true, keepUserControl, zoomBump, targetZoom, block);
  }
};

TEST_F(SlideablePanelTest, QuickStartFocusIsAtFourFifthsHalfwayAndEndsExactlyOnTarget) {
  View v = MakeView();
  Node& target = Point({1000, 500, 0});
  Fly(v, target, 1, false, 0, 2000);
  engine->Step(29);  // the first step ran with the order: 30 frames, half the duration
  // At half time the move has covered 0.8 of the way: 0.8 * 1000 = 800 and 0.8 * 500 = 400, while
  // the size goes from 1000 to 1000 + 0.8 * 1000 = 1800.
  EXPECT_NEAR(v.position().x, 800, 0.5);
  EXPECT_NEAR(v.position().y, 400, 0.5);
  EXPECT_NEAR(v.camera->orthographicSize, 1800, 0.5);
  // The target lies at z 0, yet the camera keeps its own depth; a move changes x and y only.
  EXPECT_FLOAT_EQ(v.position().z, -10);

  // Now 70 frames have run for a move of 60, so the comparisons below can be exact: the end is the
  // target itself, not a value close to it.
  engine->Step(40);
  EXPECT_FALSE(v.panel->focusAnimationRunning());
  EXPECT_EQ(v.position(), (Vec3{1000, 500, -10}));
  EXPECT_EQ(v.camera->orthographicSize, 2000);
}

TEST_F(SlideablePanelTest, ZoomBumpPeaksAtThirtyPercentAndFallsBack) {
  View v = MakeView();
  Node& target = Point({300, 0, 0});
  // The target zoom equals the start zoom, so whatever change shows up in the samples comes from
  // the bump of 50 alone.
  Fly(v, target, 1, false, 50, kStartZoom);
  std::vector<float> sizes{v.camera->orthographicSize};
  for (int i = 0; i < 70; ++i) {
    engine->Step();
    sizes.push_back(v.camera->orthographicSize);
  }
  auto peak = std::max_element(sizes.begin(), sizes.end());
  // The order already ran the first frame, so sample 0 belongs to frame 1 and the index needs the
  // + 1. A peak at 0.3 s is frame 18, index 17; one frame of slack is allowed.
  EXPECT_NEAR((peak - sizes.begin() + 1) * kFrame, 0.3, kFrame + 1e-4);
  EXPECT_NEAR(*peak, kStartZoom + 50, 0.1);
  EXPECT_EQ(sizes.back(), kStartZoom);
}

TEST_F(SlideablePanelTest, FitZoomShowsTheWholeRectangleWithinTheLimits) {
  View v = MakeView();
  const float aspect = v.camera->aspect();
  // The zoom is the larger of half the height and half the width divided by the aspect, then
  // clamped to 100..5000. With an aspect of 0.5625, 2000 x 800 gives max(400, 1777.8), and 20000 x
  // 100 gives 17777.8, which is cut to 5000.
  struct Case {
    eng::Vec2 size;
    float zoom;
  } cases[] = {
      {{2000, 800}, 1000 / aspect},  // width decides
      {{400, 3000}, 1500},           // height decides
      {{10, 10}, 100},               // the closest zoom
      {{20000, 100}, 5000},          // the widest zoom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.x);
    EXPECT_NEAR(v.panel->GetFitZoomForTarget(Rectangle({50, 50, 0}, c.size)), c.zoom, 0.01);
  }
  EXPECT_EQ(v.panel->GetFitZoomForTarget(Point({0, 0, 0})), kStartZoom) << "a point has no extent to fit";

  Node& area = Rectangle({-400, 200, 0}, {400, 3000});
  // One node serves as both target and rectangle, and the target zoom is 0, so the size comes from
  // the fit: half of 3000 is 1500.
  v.panel->FocusViewOnTarget(&area, &area, 0.5f, true, true, true, true, 0, 0);
  engine->RunFor(1);
  EXPECT_EQ(v.position(), (Vec3{-400, 200, -10}));
  EXPECT_FLOAT_EQ(v.camera->orthographicSize, 1500);
}

// A first order blocks until now + 0.5 s; a second one follows.
TEST_F(SlideablePanelTest, BlockedOrdersIgnoreSmallerBlockTimesUntilTheBlockPasses) {
  struct Case {
    float blockAfterNow;  // 0: no block of its own
    double delay;
    bool passes;
  } cases[] = {{0, 0, false}, {0.3f, 0, false}, {0.8f, 0, true}, {0, 0.6, true}};
  // The second order is refused while the first block lasts, unless its own block time is later:
  // 0.3 loses against 0.5, 0.8 wins. After 0.6 s the block has passed and no block time is needed.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blockAfterNow << " after " << c.delay);
    View v = MakeView();
    Node& first = Point({1000, 0, 0});
    Node& second = Point({-1000, 0, 0});
    const float now = static_cast<float>(eng::Time::time());
    Fly(v, first, 1, false, 0, 0, now + 0.5f);
    EXPECT_FLOAT_EQ(v.panel->newCameraOrdersBlockedUntil, now + 0.5f);
    if (c.delay > 0) engine->RunFor(c.delay);
    Fly(v, second, 1, false, 0, 0, c.blockAfterNow ? now + c.blockAfterNow : 0);
    // Long enough for either flight of 1 s to finish, so the sign of x tells which order moved the
    // camera.
    engine->RunFor(2.5);
    EXPECT_EQ(v.position().x, c.passes ? -1000 : 1000);
    v.camera->node().SetActive(false);  // no camera of an earlier case is the main one
  }
}

TEST_F(SlideablePanelTest, KeptUserControlEndsAtAPressShortOfTheTarget) {
  View v = MakeView();
  Node& target = Point({1000, 0, 0});
  Fly(v, target, 1, true);
  engine->Step(10);
  EXPECT_TRUE(v.panel->draggable && v.panel->zoomable) << "the player keeps pan and zoom";
  // The press comes after 11 of 60 frames, well inside the move. The stop is checked one frame
  // later, when the panel has had a step to react.
  v.panel->OnPointerDown({});
  EXPECT_TRUE(v.panel->pressInProgress());
  engine->Step();
  EXPECT_FALSE(v.panel->focusAnimationRunning());
  const float stoppedAt = v.position().x;
  // The rest of the move would fit into these 2 s, so an unchanged x proves it does not resume.
  // With no content set, no spring back can shift the view either.
  engine->RunFor(2);
  EXPECT_EQ(v.position().x, stoppedAt);
  EXPECT_LT(stoppedAt, 1000);
  v.panel->OnPointerUp({});
  EXPECT_FALSE(v.panel->pressInProgress());
}

// Without kept control the switches are off during the move and come back as
// they were, also when a newer order took over the move.
TEST_F(SlideablePanelTest, TakenControlIsGivenBackAsItWas) {
  enum class Then { Nothing, AnotherTakingControl, OneKeepingControl };
  struct Case {
    bool draggable, zoomable;
    Then then;
  } cases[] = {{true, true, Then::Nothing},
               {false, true, Then::Nothing},
               {true, false, Then::AnotherTakingControl},
               {true, true, Then::OneKeepingControl}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.then));
    View v = MakeView();
    v.panel->draggable = c.draggable;
    v.panel->zoomable = c.zoomable;
    Node& target = Point({1000, 0, 0});
    Fly(v, target, 1, false);
    engine->Step(10);
    EXPECT_FALSE(v.panel->draggable || v.panel->zoomable);
    v.panel->OnPointerDown({});
    EXPECT_FALSE(v.panel->pressInProgress()) << "a press is ignored while the view is locked";
    // This order arrives while the first one holds both switches off. What must come back is the
    // state from before the first order; saving the switches afresh here would record false and
    // leave the player locked out.
    if (c.then != Then::Nothing) Fly(v, target, 1, c.then == Then::OneKeepingControl);
    if (c.then == Then::AnotherTakingControl) {
      EXPECT_FALSE(v.panel->draggable || v.panel->zoomable);
    }
    // Counted from the later order, this outlasts its duration of 1 s, so the switches are read
    // after the move.
    engine->RunFor(1.5);
    EXPECT_EQ(v.panel->draggable, c.draggable);
    EXPECT_EQ(v.panel->zoomable, c.zoomable);
    EXPECT_EQ(v.position().x, 1000);
    v.camera->node().SetActive(false);
  }
}

// The interface scale lowers only the bound a fit zoom may reach, so a
// custom zoom between it and the minimum is kept.
TEST_F(SlideablePanelTest, ZoomLimitsFollowTheModeTheMultiplierAndTheInterfaceScale) {
  struct Case {
    bool camera;
    float multiplier, interfaceScale;
    // Min and max are 100 and 5000 times the multiplier. The fit floor divides that min by the
    // interface scale: 100 * 2 / 2 = 100 while the min stays 200.
    float min, max, fitFloor;
    float size, afterCheck;  // a zoom below the fit floor bounces back to the minimum
  } cases[] = {
      {true, 0, 1, 100, 5000, 100, 50, 100},  // a multiplier of 0 counts as 1
      {true, 2, 1, 200, 10000, 200, 150, 200},
      {true, 2, 2, 200, 10000, 100, 150, 150},
      {true, 2, 2, 200, 10000, 100, 50, 200},
      {false, 2, 1, 100, 5000, 100, 0, 0},
  };
  // With a min of 200 and a floor of 100, a size of 150 is kept, but 50 goes to 200 and not to
  // 100. In the last row camera positioning is off, so the multiplier has no effect and the zeros
  // go unread.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.camera << " m " << c.multiplier << " cs " << c.interfaceScale);
    View v = MakeView();
    Node& hub = eng::NewObject("Hub", nullptr, false);
    auto& sizes = hub.Add<sheep::DeviceScreenSizeManager>();
    sizes.currentScale = c.interfaceScale;
    hub.Add<sheep::MainScript>().deviceScreenSizeManager = &sizes;
    // The interface scale is found through this object, so the hub has to be wired up before a
    // limit is asked for.
    v.panel->mainscript = hub.Get<sheep::MainScript>();
    v.panel->cameraUsageZoomMultiplier = c.multiplier;
    v.panel->useCameraPositioning = c.camera;
    EXPECT_FLOAT_EQ(v.panel->GetEffectiveMinZoomScale(), c.min);
    EXPECT_FLOAT_EQ(v.panel->GetEffectiveMaxZoomScale(), c.max);
    if (c.camera) {
      // A 1 x 1 rectangle needs a size below 1, so the result is the floor itself.
      EXPECT_FLOAT_EQ(v.panel->GetFitZoomForTarget(Rectangle({0, 0, 0}, {1, 1})), c.fitFloor);
      v.camera->orthographicSize = c.size;
      v.panel->CheckCustomScaleToFitZoomScale();
      engine->RunFor(1);
      EXPECT_FLOAT_EQ(v.camera->orthographicSize, c.afterCheck);
    }
    v.camera->node().SetActive(false);
  }
}

// Content 4000 x 3000 about (500, 0); the view is 562.5 x 1000 half-wide and high.
TEST_F(SlideablePanelTest, PanLimitsKeepTheViewOnTheContentAndAFocusSpringsBackIntoThem) {
  View v = MakeView();
  using Limits = std::pair<float, float>;
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(v.panel->GetPanLimits(true), (Limits{-inf, inf})) << "no content: no bounds";
  v.panel->containerTransform = &Rectangle({500, 0, 0}, {4000, 3000});
  // Content spans x from -1500 to 2500, and half the view, 562.5, comes off each side: -937.5 and
  // 1937.5. Vertically, -1500..1500 less 1000 gives -500..500.
  EXPECT_EQ(v.panel->GetPanLimits(true), (Limits{-937.5f, 1937.5f}));
  EXPECT_EQ(v.panel->GetPanLimits(false), (Limits{-500, 500}));

  Node& beyond = Point({3000, 0, 0});
  v.panel->FocusViewOnTarget(&beyond, nullptr, 0.5f, true, false, true, true, 0, 0);
  engine->RunFor(0.5);
  EXPECT_GT(v.position().x, 1937.5f) << "the flight itself ends on its target";
  engine->RunFor(1.5);
  // The spring back slows down next to the limit of 1937.5 and may rest a fraction outside it,
  // hence a range and not an exact value.
  EXPECT_NEAR(v.position().x, 1937.6, 0.1);
  EXPECT_FLOAT_EQ(v.position().y, 0);
}

// Content narrower and lower than the view: its limits cross, and the view
// settles on the content's middle instead of swinging between them.
TEST_F(SlideablePanelTest, SpringBackCentresContentSmallerThanTheView) {
  View v = MakeView();
  v.panel->containerTransform = &Rectangle({0, 0, 0}, {400, 400});
  // The content reaches 200 to each side, so the x limits are -200 + 562.5 = 362.5 and 200 - 562.5
  // = -362.5, the lower above the upper. Clamping to one and then the other would throw the view
  // back and forth.
  v.camera->node().transform().SetPosition({300, -100, -10});
  // A press and release without a drag is enough to start the spring back.
  v.panel->OnPointerDown({});
  v.panel->OnPointerUp({});
  engine->RunFor(2);
  const Vec3 settled = v.position();
  EXPECT_NEAR(settled.x, 0, 0.2);
  EXPECT_NEAR(settled.y, 0, 0.2);
  // Ten more frames with exact equality show that the view is at rest, not still creeping or
  // swinging.
  engine->Step(10);
  EXPECT_EQ(v.position(), settled);
}

}  // namespace
