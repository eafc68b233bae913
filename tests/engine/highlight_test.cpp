// The tutorial highlight and its blockers: a tap is swallowed by a blocker,
// passes through the framing blocker's hole, and passes a view's blocker once
// the view's flag is off; the highlight follows a target on a world canvas.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/input/input_script.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/graphic.h"
#include "engine/ui/highlight.h"
#include "support/engine_fixture.h"

namespace eng {
namespace {

// A 400 x 800 screen. A world canvas (100 pixels a unit, origin at the screen's
// centre) holds a map button at world (1, 0): screen 250..350 x 350..450. An
// overlay canvas above it holds a menu button at 0..100 x 0..100, then the
// highlight and the blockers.
class HighlightTest : public testing_support::EngineTest {
 public:
  // Builds the scene described above. Siblings on the overlay are added from bottom to top, so
  // both blockers lie over the menu button, the full one last.
  HighlightTest() {
    testing_support::UseScreenSize(400, 800);
    Node& camNode = NewObject("Camera");
    camNode.transform().SetLocalPosition({0, 0, -10});
    // An orthographic size of 4 is half the view's height: 8 units over 800 pixels, or 100 pixels
    // a unit. World (1, 0) therefore lands at 200 + 100 = 300 across and 400 up.
    camNode.Add<Camera>().orthographicSize = 4;
    Node& world = NewObject("World");
    world.Add<ui::Canvas>().renderMode = ui::RenderMode::WorldSpace;
    mapButton = &NewUiObject("MapButton", &world);
    mapButton->transform().SetLocalPosition({1, 0, 0});
    mapButton->rect()->SetSizeDelta({1, 1});
    mapButton->Add<ui::Image>();
    mapButton->Add<ui::Button>().onClick.Add([this] { ++mapTaps; });

    Node& overlay = NewUiObject("Overlay");
    overlay.Add<ui::Canvas>();
    menuButton = &Rect("MenuButton", overlay, {0, 0, 100, 100});
    menuButton->Add<ui::Button>().onClick.Add([this] { ++menuTaps; });
    mask = &NewUiObject("Mask", &overlay);
    mask->rect()->SetSizeDelta({100, 100});
    highlight = &mask->Add<ui::CircleHighlight>();
    frame = &Rect("Frame", overlay, {0, 0, 400, 800}).Add<ui::InputBlocker>();
    Node& view = NewObject("View");
    animator = &view.Add<Animator>();
    full = &Rect("FullBlocker", overlay, {0, 0, 400, 800}).Add<ui::InputBlocker>();
    // Ties this blocker to the animator's "open" flag; while the flag is false, taps go through
    // it.
    full->shownWhile = animator;
    full->flag = "open";
  }
  // Places a child by screen pixels: with anchors and pivot at the parent's zero corner, the
  // position is simply the rectangle's corner. The parameter type is qualified because the
  // method's own name hides it inside the class.
  Node& Rect(const std::string& name, Node& parent, ::eng::Rect r) {
    Node& n = NewUiObject(name, &parent);
    n.rect()->SetAnchors({0, 0}, {0, 0});
    n.rect()->SetPivot({0, 0});
    n.rect()->SetAnchoredPosition({r.x, r.y});
    n.rect()->SetSizeDelta({r.width, r.height});
    n.Add<ui::Image>();
    return n;
  }
  void Tap(Vec2 at) {
    InputScript in;
    in.Tap(at);
    // Runs the queued frames plus one more, so the tap is fully played out before the counters are
    // read.
    engine->Step(in.framesPending() + 1);
  }

  Node *mapButton = nullptr, *menuButton = nullptr, *mask = nullptr;
  ui::CircleHighlight* highlight = nullptr;
  ui::InputBlocker *frame = nullptr, *full = nullptr;
  Animator* animator = nullptr;
  int mapTaps = 0, menuTaps = 0;
};

TEST_F(HighlightTest, ATapIsSwallowedOutsideTheHoleAndPassesInsideIt) {
  struct Case {
    const char* name;
    // Receives the fixture as an argument and runs after the loop has put it back to its starting
    // state.
    std::function<void(HighlightTest&)> setup;
    Vec2 at;
    int map, menu;
  };
  const Case cases[] = {
      {"the framing blocker without a hole swallows all", [](HighlightTest&) {}, {300, 400}, 0, 0},
      {"the hole over the map button lets its tap through",
       [](HighlightTest& t) {
         // The hole is the mask's area, and Follow moves the mask onto the map button; it takes
         // both to open the framing blocker there.
         t.frame->hole = t.mask;
         t.highlight->Follow(t.mapButton);
       },
       {300, 400}, 1, 0},
      {"outside the hole the menu button gets nothing",
       [](HighlightTest& t) {
         t.frame->hole = t.mask;
         t.highlight->Follow(t.mapButton);
       },
       {50, 50}, 0, 0},
      {"an inactive hole holds nothing",
       [](HighlightTest& t) {
         t.frame->hole = t.mask;
         t.highlight->Follow(t.mapButton);
         // With the mask inactive the framing blocker has no opening, so the same tap at (300,
         // 400) is swallowed again.
         t.mask->SetActive(false);
       },
       {300, 400}, 0, 0},
      {"the view's blocker swallows while the view shows",
       [](HighlightTest& t) {
         // Takes the framing blocker out, so the result depends on the view's blocker alone.
         t.frame->node().SetActive(false);
         t.animator->SetBool("open", true);
       },
       {50, 50}, 0, 0},
      {"and passes once the view is told to hide",
       [](HighlightTest& t) {
         t.frame->node().SetActive(false);
         t.animator->SetBool("open", true);
         // Clearing the flag leaves no blocker active at (50, 50), so the menu button counts its
         // one tap.
         t.animator->SetBool("open", false);
       },
       {50, 50}, 0, 1},
  };
  for (const Case& c : cases) {
    // The rows share one fixture, so whatever the previous row changed has to be undone first.
    frame->hole.Reset();
    frame->node().SetActive(true);
    mask->SetActive(true);
    animator->SetBool("open", false);
    mapTaps = menuTaps = 0;
    c.setup(*this);
    // One frame lets the highlight move the mask onto its target before the tap is tested against
    // the hole.
    engine->Step();
    Tap(c.at);
    EXPECT_EQ(mapTaps, c.map) << c.name;
    EXPECT_EQ(menuTaps, c.menu) << c.name;
  }
}

TEST_F(HighlightTest, TheHighlightFollowsItsTargetAsTheMapMovesAndKeepsItsRaise) {
  // The raise of 20 pixels is added to the target's centre: (300, 400) becomes (300, 420).
  highlight->Follow(mapButton, 20);
  engine->Step();
  Vec2 at = ui::ScreenCentre(*mask);
  EXPECT_NEAR(at.x, 300, 0.01);
  EXPECT_NEAR(at.y, 420, 0.01);
  // Half a unit to the right is 50 pixels, so the target slides left on screen from 300 to 250
  // while its height stays.
  Camera::Main()->node().transform().SetLocalPosition({0.5f, 0, -10});  // the map view pans
  engine->Step();
  at = ui::ScreenCentre(*mask);
  EXPECT_NEAR(at.x, 250, 0.01);
  EXPECT_NEAR(at.y, 420, 0.01);
}

}  // namespace
}  // namespace eng
