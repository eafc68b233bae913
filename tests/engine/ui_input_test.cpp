/*
 * Checks how scripted pointer, touch, key and wheel input reaches UI objects and what polling code
 * sees of it. The tests place panels at screen positions where they need a target, queue gestures
 * on an InputScript and run engine frames, since nothing queued takes effect before a step.
 * Results are read from a raycast, from event names that a recording component writes to a log,
 * from click counters or from the static Input queries. Destroyed objects go away only when a
 * frame ends, so the table-driven tests that rebuild their panels destroy them and step once
 * before the next case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "support/engine_fixture.h"

using namespace eng;
using namespace eng::ui;
using testing_support::EngineTest;

namespace {

using eng::ui::Image;

class UiInputTest : public EngineTest {
 protected:
  UiInputTest() {
    root = &NewUiObject("Canvas");
    root->Add<Canvas>();
  }

  // An image over a screen rect, anchored to the parent's bottom-left corner.
  Node& Panel(const std::string& name, Node& parent, Rect r) {
    Node& n = NewUiObject(name, &parent);
    RectTransform& t = *n.rect();
    // With anchors and pivot all at the lower-left corner, the anchored position is the plain
    // offset from the parent's corner and the size delta is the size itself.
    t.SetAnchors({0, 0}, {0, 0});
    t.SetPivot({0, 0});
    // The screen rect becomes an offset through the parent's world rect: "inner" at (120, 120) in
    // a parent at (100, 100) gets (20, 20). No scale factor is applied, so this suits a canvas at
    // scale 1.
    Rect p = WorldRect(parent);
    t.SetAnchoredPosition({r.x - p.x, r.y - p.y});
    t.SetSizeDelta({r.width, r.height});
    n.Add<Image>();
    return n;
  }
  // A miss becomes the text "none", so hits and misses can share one column of expected names.
  static std::string NameAt(Vec2 p) {
    Node* n = EventSystem::Raycast(p);
    return n ? n->name : "none";
  }

  Node* root = nullptr;
  // Queued gestures reach the engine frame by frame as it steps; framesPending() tells how many
  // steps drain the queue.
  InputScript input;
};

// setup changes the scene after a, inner and b exist and before the raycast at point, which is in
// screen pixels.
struct HitCase {
  std::string name;
  std::function<void(Node& a, Node& b, Node& canvas)> setup;
  Vec2 point;
  std::string want;
};

// (250, 250) lies in the overlap of a and b but above inner, which spans y 120 to 180. (425, 150)
// is on inner alone, right of a and below b, so clipping by a leaves nothing there. (150, 150) is
// on both a and inner, where the child wins over its parent.
TEST_F(UiInputTest, HitTestFollowsDrawOrderGroupsAndMasks) {
  // a at 100..300, b (the later sibling) at 200..400; a's child "inner" pokes out to 450.
  const std::vector<HitCase> cases = {
      {"the later sibling is on top", [](Node&, Node&, Node&) {}, {250, 250}, "b"},
      {"outside both", [](Node&, Node&, Node&) {}, {50, 50}, "none"},
      {"a draw-order group lifts a", [](Node& a, Node&, Node&) { a.Add<DrawOrderGroup>().order = 5; }, {250, 250}, "a"},
      {"a group that does not override stays in place",
       [](Node& a, Node&, Node&) { a.Add<DrawOrderGroup>().overrideSorting = false; }, {250, 250}, "b"},
      {"a switched-off group stays in place",
       [](Node& a, Node&, Node&) { a.Add<DrawOrderGroup>().order = 5; a.Get<DrawOrderGroup>()->SetEnabled(false); },
       {250, 250}, "b"},
      {"b lets the pointer through", [](Node&, Node& b, Node&) { b.Add<OpacityGroup>().blocksRaycasts = false; },
       {250, 250}, "a"},
      {"an invisible b still takes it", [](Node&, Node& b, Node&) { b.Add<OpacityGroup>().SetAlpha(0); }, {250, 250}, "b"},
      {"b is no raycast target", [](Node&, Node& b, Node&) { b.Get<Image>()->raycastTarget = false; }, {250, 250}, "a"},
      {"b's image is off", [](Node&, Node& b, Node&) { b.Get<Image>()->SetEnabled(false); }, {250, 250}, "a"},
      {"b is inactive", [](Node&, Node& b, Node&) { b.SetActive(false); }, {250, 250}, "a"},
      {"unmasked child outside its parent", [](Node&, Node&, Node&) {}, {425, 150}, "inner"},
      {"a mask clips it", [](Node& a, Node&, Node&) { a.Add<Mask>(); }, {425, 150}, "none"},
      {"a mask keeps what is inside", [](Node& a, Node&, Node&) { a.Add<Mask>(); }, {150, 150}, "inner"},
      {"a canvas sorted above", [](Node&, Node&, Node&) {
         // Made without a parent, this canvas is a root of its own, which is how the cleanup after
         // the case finds it.
         Node& top = NewUiObject("Top");
         top.Add<Canvas>().sortOrder = 1;
         Node& cover = NewUiObject("cover", &top);
         cover.rect()->Stretch();
         cover.Add<Image>();
       }, {250, 250}, "cover"},
      {"a canvas sorted below", [](Node&, Node&, Node&) {
         Node& low = NewUiObject("Low");
         // Created after the fixture's canvas and still beneath it: the sort order decides, not
         // the order of creation.
         low.Add<Canvas>().sortOrder = -1;
         Node& cover = NewUiObject("cover", &low);
         cover.rect()->Stretch();
         cover.Add<Image>();
       }, {250, 250}, "b"},
  };
  for (const auto& c : cases) {
    Node& a = Panel("a", *root, {100, 100, 200, 200});
    Node& inner = Panel("inner", a, {120, 120, 330, 60});
    (void)inner;
    // Must be created after a, because the first case relies on b being the later sibling.
    Node& b = Panel("b", *root, {200, 200, 200, 200});
    c.setup(a, b, *root);
    EXPECT_EQ(NameAt(c.point), c.want) << c.name;
    // Removes the canvases that a setup added. One left behind would still take part in the
    // raycasts of the cases that follow.
    for (Node* n : World::Current().Roots())
      if (n != root) Destroy(*n);
    Destroy(a);
    Destroy(b);
    // Ends the frame so that the destroyed nodes are really gone before the same names and places
    // are used again.
    engine->Step();
  }
}

// The events mask tells the event system which gestures the object takes, so a test can split
// press and drag between two objects. log must be set before the first event, because Add() writes
// through it without a check.
struct Recorder : Component, PointerHandler {
  unsigned events = kPointerPress | kPointerDrag;
  std::vector<std::string>* log = nullptr;
  unsigned handledEvents() const override { return events; }
  void Add(const char* what) { log->push_back(node().name + "." + what); }
  void OnPointerDown(const PointerEvent&) override { Add("down"); }
  void OnPointerUp(const PointerEvent&) override { Add("up"); }
  void OnPointerClick(const PointerEvent&) override { Add("click"); }
  void OnBeginDrag(const PointerEvent& e) override {
    Add("begin");
    lastPress = e.pressPosition;
  }
  void OnDrag(const PointerEvent& e) override {
    Add("drag");
    dragged = dragged + e.delta;
  }
  void OnEndDrag(const PointerEvent&) override { Add("end"); }
  Vec2 lastPress, dragged;
};

struct GestureCase {
  std::string name;
  Vec2 to;  // from (500, 500); equal means a tap
  std::vector<std::string> want;
};

// One object takes both press and drag here, so a real drag does not cost it the click: the click
// follows the up, and the end of the drag comes last.
TEST_F(UiInputTest, TapShortDragAndRealDragOnOneObject) {
  const std::vector<GestureCase> cases = {
      {"tap", {500, 500}, {"banner.down", "banner.up", "banner.click"}},
      {"5 px drag is still a tap", {505, 500}, {"banner.down", "banner.up", "banner.click"}},
      {"40 px drag, then the click still fires",
       {500, 540},
       {"banner.down", "banner.begin", "banner.drag", "banner.drag", "banner.drag", "banner.drag", "banner.up",
        "banner.click", "banner.end"}},
  };
  for (const auto& c : cases) {
    // The recorder keeps a pointer to this vector, so the banner has to be destroyed, and the
    // frame stepped, before the loop body ends.
    std::vector<std::string> log;
    Node& banner = Panel("banner", *root, {400, 400, 300, 300});
    auto& r = banner.Add<Recorder>();
    r.log = &log;
    if (c.to == Vec2{500, 500})
      input.Tap({500, 500});
    else
      input.Drag({500, 500}, c.to, 5);
    // The count is read once, before stepping, and covers the whole gesture.
    engine->Step(input.framesPending());
    EXPECT_EQ(log, c.want) << c.name;
    if (c.name.starts_with("40")) {
      EXPECT_EQ(r.lastPress, (Vec2{500, 500}));
      // Five steps of 8 px give four drag events, 4 x 8 = 32. The first step is too short to start
      // a drag; the second brings both begin and drag.
      EXPECT_EQ(r.dragged, (Vec2{0, 32}));  // from the 8 px step on, where the drag began
    }
    Destroy(banner);
    engine->Step();
  }
}

// The item takes only presses and the list around it only drags. When the list begins its drag,
// the item gets an up at once and no click, unlike an object that takes both.
TEST_F(UiInputTest, ADragTakenByAnotherObjectCancelsTheClick) {
  std::vector<std::string> log;
  Node& list = Panel("list", *root, {0, 0, 1000, 1000});
  auto& dragger = list.Add<Recorder>();
  dragger.events = kPointerDrag;
  dragger.log = &log;
  Node& item = Panel("item", list, {100, 100, 200, 200});
  item.Add<Recorder>().events = kPointerPress;
  item.Get<Recorder>()->log = &log;

  input.Drag({150, 150}, {150, 250}, 4);
  engine->Step(input.framesPending());
  EXPECT_EQ(log, (std::vector<std::string>{"item.down", "list.begin", "item.up", "list.drag", "list.drag",
                                           "list.drag", "list.drag", "list.end"}));
  log.clear();
  // 5 px is too short to begin a drag, so the list stays out of it and the item keeps its click.
  input.Drag({150, 150}, {155, 150}, 4);
  engine->Step(input.framesPending());
  EXPECT_EQ(log, (std::vector<std::string>{"item.down", "item.up", "item.click"}));
  log.clear();
  // Released somewhere else: no click.
  input.Press({150, 150});
  // A single jump far past the drag distance still gives a full drag on the list: begin, one drag,
  // end.
  input.Release({700, 700});
  engine->Step(input.framesPending());
  EXPECT_EQ(log, (std::vector<std::string>{"item.down", "list.begin", "item.up", "list.drag", "list.end"}));
}

TEST_F(UiInputTest, ButtonClicksOnlyWhenInteractable) {
  Node& panel = Panel("panel", *root, {0, 0, 500, 500});
  auto& group = panel.Add<OpacityGroup>();
  Node& ok = Panel("ok", panel, {100, 100, 100, 50});
  auto& button = ok.Add<Button>();
  NewUiObject("label", &ok).Add<Text>();  // a press on the label bubbles to the button
  int clicks = 0;
  button.onClick.Add([&] { ++clicks; });

  struct Case {
    bool interactable, groupInteractable, groupEnabled;
    int clicks;
  };
  // A click needs the button interactable and no enabled group that forbids it. In the last row
  // the group says no but is switched off, so its flag does not count and the click goes through.
  for (Case c : {Case{true, true, true, 1}, Case{false, true, true, 0}, Case{true, false, true, 0},
                 Case{true, false, false, 1}}) {
    clicks = 0;
    button.interactable = c.interactable;
    group.interactable = c.groupInteractable;
    group.SetEnabled(c.groupEnabled);
    // A tap presses and releases within one frame, so a single step is enough to see the click.
    input.TapNode(ok);
    engine->Step();
    EXPECT_EQ(clicks, c.clicks) << c.interactable << c.groupInteractable << c.groupEnabled;
  }
}

TEST_F(UiInputTest, TapNodeFindsTheNodeWhereItIsWhenApplied) {
  Node& ok = Panel("ok", *root, {100, 100, 100, 50});
  int clicks = 0;
  ok.Add<Button>().onClick.Add([&] { ++clicks; });
  // The path is looked up during this call, which reports whether it found a node; the position is
  // read later, when the tap is applied.
  ASSERT_TRUE(input.TapNode("Canvas/ok"));
  ok.rect()->SetAnchoredPosition({600, 900});  // moved after the call, before the input phase
  engine->Step();
  EXPECT_EQ(clicks, 1);

  // Has to exist before the failing lookup, or its message would not be captured.
  LogCapture log;
  EXPECT_FALSE(input.TapNode("Canvas/missing"));
  EXPECT_TRUE(log.Contains("Canvas/missing"));
  input.TapNode(ok);
  Destroy(ok);
  engine->Step(2);  // the target is gone when applied: dropped with a warning
  EXPECT_EQ(clicks, 1);
  // Only the dropped tap counts as a warning, so the message about the missing path is logged at
  // another level.
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// The handler destroys the node whose button is still running it. The node must last until the
// click has been delivered and be gone by the end of the frame.
TEST_F(UiInputTest, AButtonDestroyedByItsOwnClickIsSafe) {
  Node& ok = Panel("ok", *root, {100, 100, 100, 50});
  int clicks = 0;
  ok.Add<Button>().onClick.Add([&] {
    ++clicks;
    Destroy(ok);
  });
  input.Tap({150, 125});
  // Puts the second tap in a later frame, when nothing is left at that spot; without it both taps
  // could meet the button while it still exists.
  input.Wait();
  input.Tap({150, 125});
  engine->Step(input.framesPending());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(root->childCount(), 0u);
}

TEST_F(UiInputTest, PollingReflectsEachFramesInput) {
  input.Tap({10, 20});
  // Press and release fall in the same frame, so down and up are both true and the touch is
  // already in its Ended phase.
  engine->Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), (Vec2{10, 20}));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  engine->Step();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::touchCount(), 0);

  // Wait() closes a frame, so this queues three: both presses, then the move of the first finger,
  // then both releases. Each step below applies one of them.
  input.Press({100, 100});
  input.Press({300, 300}, 1);  // a second finger
  input.Wait();
  input.Move({120, 90});
  input.Wait();
  input.Release();
  input.Release(1);
  engine->Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  engine->Step();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // The change since the previous frame: (120 - 100, 90 - 100).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{20, -10}));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
  engine->Step();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // The mouse position follows the first finger; the second one at (300, 300) has no effect on it.
  EXPECT_EQ(Input::mousePosition(), (Vec2{120, 90}));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // a bad index gives a default touch

  input.Key("escape");
  input.Wheel({0, -1});
  engine->Step();
  EXPECT_TRUE(Input::GetKeyDown("escape"));
  EXPECT_TRUE(Input::GetKeyUp("escape"));
  EXPECT_EQ(Input::mouseScrollDelta(), (Vec2{0, -1}));
  // Key edges and the scroll delta last a single frame and fall back without any further input.
  engine->Step();
  EXPECT_FALSE(Input::GetKeyDown("escape"));
  EXPECT_EQ(Input::mouseScrollDelta(), (Vec2{0, 0}));
  EXPECT_EQ(input.framesPending(), 0);
}

// Leaves one press applied and one still queued, then restarts the engine. The new one must begin
// with no button held, no touches and nothing pressed in the event system.
TEST_F(UiInputTest, StateLeftByOneEngineDoesNotReachTheNext) {
  input.Press({10, 10});
  engine->Step();
  input.Press({20, 20});  // queued, never applied
  Restart();
  // Made after the restart and given no gestures, so the step below adds no input of its own.
  InputScript fresh;
  engine->Step();
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(EventSystem::pressed());
}

}  // namespace
