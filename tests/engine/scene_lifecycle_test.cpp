/*
 * Checks component callbacks, routines, deferred destruction, cloning and rect sizing by building
 * small node trees and stepping the engine. Recording components append "tag.callback" strings to
 * the global g_calls, so an expected vector states both which callbacks ran and in what order.
 * Tests compare the whole log, its last entry or a filtered part of it. Effects that must happen
 * inside a call, such as those of SetActive, are checked before the next Step, and work left to
 * the frame is checked after it. The rect tests compare with hand-worked numbers or with sizes
 * recomputed recursively from the root.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/world.h"
#include "support/engine_fixture.h"

using namespace eng;
using testing_support::EngineTest;

namespace {
// Global because components made by scene builders and clones need a place to log without being
// handed one. It outlives a single test, so it has to be emptied before each.
std::vector<std::string> g_calls;

struct Probe : Component {
  std::string tag;
  void Awake() override { g_calls.push_back(tag + ".awake"); }
  void OnEnable() override { g_calls.push_back(tag + ".enable"); }
  void Start() override { g_calls.push_back(tag + ".start"); }
  void Update() override {
    // Off by default: several tests look at g_calls.back() after a Step, and an update entry per
    // frame would bury the callback they check.
    if (logUpdates) g_calls.push_back(tag + ".update");
  }
  void OnDisable() override { g_calls.push_back(tag + ".disable"); }
  void OnDestroy() override { g_calls.push_back(tag + ".destroy"); }
  bool logUpdates = false;
};
// The order is a constant of the type, not of the instance. Lower values run earlier, so Early
// (-100) goes before a plain Probe and Late (100) after it.
struct Early : Probe {
  static constexpr int kExecutionOrder = -100;
};
struct Late : Probe {
  static constexpr int kExecutionOrder = 100;
};

class LifecycleTest : public EngineTest {
 protected:
  void SetUp() override { g_calls.clear(); }
};

TEST_F(LifecycleTest, SceneBuildRunsEveryCreationBeforeAnyStartInExecutionOrder) {
  World::RegisterScene("order", [](SceneBuilder& b) {
    Node& a = b.Object("a");
    // The tag is set after Add returns, yet "late.awake" is logged with it: creation callbacks
    // wait until the builder has finished. The objects are also added in the reverse of the
    // expected order, so insertion order cannot pass for execution order.
    b.Add<Late>(a).tag = "late";
    b.Add<Probe>(a).tag = "plain";
    Node& hidden = b.Object("hidden", &a, false);
    b.Add<Probe>(hidden).tag = "hidden";
    b.Add<Early>(b.Object("e")).tag = "early";
  });
  engine->world().LoadSceneNow("order");
  engine->Step();
  // Awake and OnEnable run as a pair per component, and the starts follow once each active
  // component has had its pair. Nothing of "hidden" appears, because its object was built
  // inactive.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"early.awake", "early.enable", "plain.awake", "plain.enable",
                                               "late.awake", "late.enable", "early.start", "plain.start",
                                               "late.start"}));
  g_calls.clear();
  // A never-active object gets its creation step when first activated.
  engine->world().FindPath("a/hidden")->SetActive(true);
  // Awake and OnEnable happen inside SetActive, before any Step. Start is not part of that call
  // and comes with the next Step.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hidden.awake", "hidden.enable"}));
  engine->Step();
  EXPECT_EQ(g_calls.back(), "hidden.start");
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesChildrenAndStopsTheirRoutinesForGood) {
  Node& parent = NewObject("parent");
  Node& child = NewObject("child", &parent);
  auto& p = child.Add<Probe>();
  p.tag = "c";
  int ticks = 0;
  // The counter comes in as a parameter, not a capture: parameters are copied into the coroutine
  // frame, while captures stay in the lambda object and would dangle if a routine outlived it.
  auto loop = [](int* t) -> Task<> {
    for (;;) {
      ++*t;
      co_await NextFrame{};
    }
  };
  RoutineHandle h = p.StartRoutine(loop(&ticks), "loop");
  engine->Step(3);
  // StartRoutine runs the body up to its first co_await, which gives 1, and each of the three
  // steps resumes it once: 1 + 3 = 4.
  EXPECT_EQ(ticks, 4);
  parent.SetActive(false);
  // Checked with no Step in between: deactivating the parent ends the child's routine within the
  // call, although the child's own active flag was not touched.
  EXPECT_FALSE(h.Running());
  EXPECT_EQ(g_calls.back(), "c.disable");
  engine->Step(3);
  parent.SetActive(true);
  engine->Step(3);
  EXPECT_EQ(ticks, 4);  // not resumed on reactivation
  EXPECT_EQ(g_calls.back(), "c.enable");
  // Starting a routine on an inactive object is refused.
  parent.SetActive(false);
  // The refusal shows as a handle that is not running, so callers can test the result without
  // checking the object first.
  EXPECT_FALSE(p.StartRoutine(loop(&ticks), "refused").Running());
}

TEST_F(LifecycleTest, DisablingOnlyTheComponentKeepsItsRoutines) {
  auto& p = NewObject("o").Add<Probe>();
  int ticks = 0;
  auto loop = [](int* t) -> Task<> {
    for (;;) {
      ++*t;
      co_await NextFrame{};
    }
  };
  p.StartRoutine(loop(&ticks));
  // Unlike deactivating the object, disabling the component leaves its routine running: 1 tick at
  // the start plus 2 steps gives 3.
  p.SetEnabled(false);
  engine->Step(2);
  EXPECT_EQ(ticks, 3);
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfThePhase) {
  struct Closer : Component {
    Ref<Node> target;
    bool sawTarget = false;
    void Update() override {
      // A Ref tests false once its node is gone, so an Update after the destruction returns here
      // and does not dereference a dead target.
      if (!target) return;
      World::Current().Destroy(*target);
      sawTarget = target.get() != nullptr;  // still there within the phase
    }
  };
  Node& dialog = NewObject("dialog");
  dialog.Add<Probe>().tag = "d";
  auto& closer = NewObject("closer").Add<Closer>();
  closer.target = &dialog;
  // The plain reference dialog dangles once the step has destroyed the node. What follows
  // therefore asks this Ref and the world, which both report the loss.
  Ref<Node> handle(&dialog);
  engine->Step();
  EXPECT_TRUE(closer.sawTarget);
  EXPECT_FALSE(handle);
  EXPECT_EQ(g_calls.back(), "d.destroy");
  EXPECT_EQ(engine->world().FindRoot("dialog"), nullptr);
}

TEST_F(LifecycleTest, SceneReloadRecreatesEveryComponentAndKillsOldRoutines) {
  // Static so that the captureless builder can count in it and it stays valid for as long as the
  // scene is registered. It is reset by hand because a static keeps its value if the test runs
  // again in the same process.
  static int built = 0;
  built = 0;
  World::RegisterScene("main", [](SceneBuilder& b) {
    ++built;
    b.Add<Probe>(b.Object("hub")).tag = "hub";
  });
  engine->world().LoadSceneNow("main");
  auto* hub = engine->world().FindRoot("hub")->Get<Probe>();
  bool resumed = false;
  auto wait = [](bool* r) -> Task<> {
    co_await Seconds{1};
    *r = true;
  };
  // The wait lasts one second and the reload comes first. Running on for 2 seconds afterwards
  // would set resumed if the old routine had survived its component.
  hub->StartRoutine(wait(&resumed));
  engine->world().LoadScene("main");
  engine->Step();
  // One build from LoadSceneNow and one from the reload. After this step hub points to a destroyed
  // component and must not be used.
  EXPECT_EQ(built, 2);
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "hub.destroy"), g_calls.end());
  engine->RunFor(2);
  EXPECT_FALSE(resumed);
}

// ---- clone -----------------------------------------------------------------

struct Parts : Component {
  std::vector<Ref<Node>> easyAccess;
  Ref<Node> outside;
  Signal<> onTap;
  int taps = 0;
  // Lists the references a clone may have to repoint. Each field is handed to the visitor, which
  // can then swap a node inside the cloned tree for its copy.
  void VisitRefs(RefVisitor& v) override {
    v(easyAccess);
    v(outside);
    v(onTap);
  }
};

TEST_F(LifecycleTest, CloneRepointsInnerReferencesAndWiredListenersOnly) {
  Node& outsideNode = NewObject("outside");
  Node& templ = NewObject("template", nullptr, false);
  Node& body = NewObject("body", &templ);
  NewObject("hiddenChild", &templ, false);
  auto& parts = templ.Add<Parts>();
  parts.easyAccess = {&body, &templ};
  parts.outside = &outsideNode;
  // The listener captures nothing and gets its target as an argument, so a clone can bind the same
  // function to its own Parts. The listener added with Add below captures a local of the test and
  // has no such target to swap.
  parts.onTap.AddPersistent(parts, [](Parts& p) { ++p.taps; });
  int runtimeCalls = 0;
  parts.onTap.Add([&] { ++runtimeCalls; });

  Node& copy = engine->world().Instantiate(templ);
  auto* cp = copy.Get<Parts>();
  ASSERT_NE(cp, nullptr);
  EXPECT_FALSE(copy.activeSelf());                // a hidden template gives a hidden clone
  ASSERT_NE(copy.Find("hiddenChild"), nullptr);  // inactive children too
  EXPECT_EQ(cp->easyAccess[0].get(), copy.Find("body"));
  EXPECT_EQ(cp->easyAccess[1].get(), &copy);
  EXPECT_EQ(cp->outside.get(), &outsideNode);  // outside references kept
  // Fires the copy's signal. The wired listener must count on the copy (1) and leave the template
  // at 0, and the capturing one must stay silent.
  cp->onTap();
  EXPECT_EQ(cp->taps, 1);
  EXPECT_EQ(parts.taps, 0);
  EXPECT_EQ(runtimeCalls, 0);  // run-time listeners are not copied
}

TEST_F(LifecycleTest, CloneUnderAnActiveParentRunsCreationInsideTheCall) {
  Node& templ = NewObject("t", nullptr, false);
  templ.Add<Probe>().tag = "t";
  Node& holder = NewObject("holder");
  Node& copy = engine->world().Instantiate(templ, &holder);
  // The copy takes over the template's inactive flag, so an active holder is not enough to start
  // it. Creation then runs inside SetActive(true), with the tag "t" copied from the template.
  EXPECT_TRUE(g_calls.empty());
  copy.SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"t.awake", "t.enable"}));
}

// ---- rect transform ------------------------------------------------------

TEST_F(LifecycleTest, RectFollowsAnchorsPivotAndSizeDelta) {
  Node& canvas = NewUiObject("canvas");
  canvas.rect()->SetSizeDelta({1000, 2000});
  Node& n = NewUiObject("n", &canvas);
  // Size is anchor span times parent size plus sizeDelta, and the rect's origin is minus pivot
  // times size. The third case on the 1000x2000 canvas: width 1 * 1000 - 20 = 980, height 0 * 2000
  // + 80 = 80, and pivot (0, 1) puts the origin at (0, -80).
  struct Case {
    Vec2 aMin, aMax, pivot, sizeDelta;
    Rect expect;
  } cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {-50, -25, 100, 50}},
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-500, -1000, 1000, 2000}},
      {{0, 0}, {1, 0}, {0, 1}, {-20, 80}, {0, -80, 980, 80}},
  };
  for (auto& c : cases) {
    auto* r = n.rect();
    r->SetAnchors(c.aMin, c.aMax);
    r->SetPivot(c.pivot);
    r->SetSizeDelta(c.sizeDelta);
    EXPECT_EQ(r->rect(), c.expect);
  }
  auto* r = n.rect();
  r->SetAnchors({0, 0}, {1, 0});
  // The anchors stay and sizeDelta absorbs the difference: they span the canvas's 1000, so a width
  // of 300 needs 300 - 1000 = -700.
  r->SetSizeWithCurrentAnchors(Axis::Horizontal, 300);
  EXPECT_FLOAT_EQ(r->rect().width, 300);
  EXPECT_FLOAT_EQ(r->sizeDelta().x, -700);
  // Corners: bottom-left, top-left, top-right, bottom-right.
  r->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  r->SetPivot({0.5f, 0.5f});
  r->SetSizeDelta({100, 60});
  r->SetAnchoredPosition({10, 20});
  // A 100x60 rect centred on (10, 20) spans x from 10 - 50 to 10 + 50 and y from 20 - 30 to 20 +
  // 30, with y pointing up.
  auto c = r->WorldCorners();
  EXPECT_EQ(c[0], (Vec3{-40, -10, 0}));
  EXPECT_EQ(c[1], (Vec3{-40, 50, 0}));
  EXPECT_EQ(c[2], (Vec3{60, 50, 0}));
  EXPECT_EQ(c[3], (Vec3{60, -10, 0}));
}

TEST_F(LifecycleTest, SizeChangeNoticesAreSynchronousAndSkipInactiveObjects) {
  struct Watch : Component {
    int notices = 0;
    void OnRectSizeChanged() override { ++notices; }
  };
  Node& canvas = NewUiObject("canvas");
  canvas.rect()->SetSizeDelta({100, 100});
  Node& child = NewUiObject("child", &canvas);
  child.rect()->Stretch();
  // Added after Stretch, so the count starts at zero and covers just the canvas resizes below.
  auto& w = child.Add<Watch>();
  canvas.rect()->SetSizeDelta({200, 100});
  EXPECT_EQ(w.notices, 1);
  child.SetActive(false);
  canvas.rect()->SetSizeDelta({300, 100});
  EXPECT_EQ(w.notices, 1);

  // A rect narrower than nothing still hears of its changes.
  Node& negative = NewUiObject("negative", &canvas);
  negative.rect()->SetSizeDelta({-5, 10});
  auto& n = negative.Add<Watch>();
  negative.rect()->SetSizeDelta({-8, 10});
  EXPECT_EQ(n.notices, 1);
}

// Steps come from the type's own body, a base's, or one it keeps private.
struct Stepper : Component {
  std::string tag;
  void FixedUpdate() override { g_calls.push_back(tag + ".fixed"); }
  void Update() override { g_calls.push_back(tag + ".update"); }
  void LateUpdate() override { g_calls.push_back(tag + ".late"); }
};
struct EarlyStepper : Stepper {
  static constexpr int kExecutionOrder = -100;
};
class Private : public Component {
 public:
  std::string tag;

 private:
  // Private here but callable through Component: C++ checks access against the class named in the
  // call, not against the override that runs.
  void Update() override { g_calls.push_back(tag + ".update"); }
};
struct Quiet : Component {};

TEST_F(LifecycleTest, EveryStepATypeWritesRunsInExecutionOrderAlsoInheritedPrivateOrCloned) {
  Node& a = NewObject("a");
  a.Add<Quiet>();
  a.Add<Stepper>().tag = "plain";
  a.Add<Private>().tag = "private";
  Node& b = NewObject("b");
  b.Add<EarlyStepper>().tag = "early";
  // Only the cloned Stepper is renamed. The cloned Private keeps the tag "private", which is why
  // "private.update" is expected twice.
  World::Current().Instantiate(a).Get<Stepper>()->tag = "copy";
  engine->Step();
  // Drops what the first step logged, so the lists below come from one step with everything
  // already started.
  g_calls.clear();
  engine->Step();
  auto only = [](const std::string& suffix) {
    std::vector<std::string> out;
    for (const std::string& c : g_calls)
      if (c.ends_with(suffix)) out.push_back(c);
    return out;
  };
  // "early" was created after "a" but leads through its order of -100. Components of equal order
  // run in the order they were created, the clone's last.
  EXPECT_EQ(only(".update"), (std::vector<std::string>{"early.update", "plain.update", "private.update",
                                                      "copy.update", "private.update"}));
  EXPECT_EQ(only(".late"), (std::vector<std::string>{"early.late", "plain.late", "copy.late"}));
  // Fixed steps follow the fixed clock: however many ran, each took all three steppers in order.
  auto fixed = only(".fixed");
  // Without this an empty list would pass, because the loop below would check nothing.
  ASSERT_FALSE(fixed.empty());
  for (size_t i = 0; i < fixed.size(); ++i)
    EXPECT_EQ(fixed[i], (std::vector<std::string>{"early.fixed", "plain.fixed", "copy.fixed"}[i % 3]));
}

// The size each rect should have, worked out from the root without any kept size.
Vec2 SizeFromAnchors(const Node& n) {
  const RectTransform& r = *n.rect();
  const Node* p = n.parent();
  // A root, or a node whose parent has no rect, has nothing to stretch against, so its sizeDelta
  // is its whole size. The caller must pass a node that has a rect.
  if (!p || !p->rect()) return r.sizeDelta();
  // For "stretched" under the 400x300 root: (1, 1) * (400, 300) + (-20, -10) = (380, 290).
  return (r.anchorMax() - r.anchorMin()).Scale(SizeFromAnchors(*p)) + r.sizeDelta();
}

void ExpectKeptSizesRight(const Node& n, const std::string& step) {
  if (n.rect()) {
    Vec2 want = SizeFromAnchors(n), got = n.rect()->size();
    EXPECT_TRUE(want == got) << step << ": " << n.Path() << " has " << got.x << "x" << got.y << ", wants " << want.x
                             << "x" << want.y;
  }
  // Also descends below nodes without a rect, so a gap in the tree does not hide wrong sizes
  // further down.
  for (size_t i = 0; i < n.childCount(); ++i) ExpectKeptSizesRight(*n.child(i), step);
}

TEST_F(LifecycleTest, KeptSizesFollowEveryChangeAndNoticesSeeTheNewSizes) {
  // Resizes its first child when its own size changes, and reads the child's
  // size inside the notice, before the engine has handed it down.
  struct Follower : Component {
    std::vector<float> seen;
    void OnRectSizeChanged() override {
      RectTransform* own = node().rect();
      Node* ch = node().child(0);
      seen.push_back(ch->rect()->size().x);
      // Changes the child while the owner's resize is still being passed down, so the final sizes
      // must include this new sizeDelta. It needs a first child to exist, and the test builds it
      // before adding the Follower.
      ch->rect()->SetSizeDelta({own->size().x / 2, ch->rect()->sizeDelta().y});
    }
  };
  Node& a = NewUiObject("a");
  a.rect()->SetSizeDelta({400, 300});
  Node& b = NewUiObject("b");
  b.rect()->SetSizeDelta({50, 60});
  Node& stretched = NewUiObject("stretched", &a);
  stretched.rect()->Stretch();
  stretched.rect()->SetSizeDelta({-20, -10});
  Node& half = NewUiObject("half", &stretched);
  half.rect()->SetAnchors({0, 0}, {0.5f, 1});
  Node& point = NewUiObject("point", &half);
  point.rect()->SetSizeDelta({7, 8});
  Node& leaf = NewUiObject("leaf", &point);
  leaf.rect()->Stretch();
  ExpectKeptSizesRight(a, "built");

  a.rect()->SetSizeDelta({500, 200});
  ExpectKeptSizesRight(a, "root resized");
  // The subtree now hangs under a 50x60 parent. Both trees are checked, since a move may leave
  // stale sizes on either side.
  half.SetParent(&b);
  ExpectKeptSizesRight(a, "moved out");
  ExpectKeptSizesRight(b, "moved in");
  half.rect()->SetAnchorMax({1, 1});
  b.rect()->SetSizeWithCurrentAnchors(Axis::Horizontal, 90);
  ExpectKeptSizesRight(b, "anchors and a size along an axis");
  // The clone lands under a parent of another size than the original's, so sizes copied as they
  // were would be wrong.
  Node& copy = World::Current().Instantiate(half, &stretched);
  ExpectKeptSizesRight(a, "copied under another parent");

  Node& owner = NewUiObject("owner");
  owner.rect()->SetSizeDelta({100, 100});
  Node& inner = NewUiObject("inner", &owner);
  inner.rect()->Stretch();
  Node& innerLeaf = NewUiObject("innerLeaf", &inner);
  innerLeaf.rect()->Stretch();
  auto& follower = owner.Add<Follower>();
  owner.rect()->SetSizeDelta({300, 100});
  ExpectKeptSizesRight(owner, "resized from a notice");
  ASSERT_EQ(follower.seen.size(), 1u);
  EXPECT_EQ(follower.seen[0], 300);  // the stretched child's new size, not its kept one
  // The notice sets the child's sizeDelta to 300 / 2 = 150, so inner is 300 + 150 = 450 wide, and
  // the stretched leaf must follow to 450.
  EXPECT_EQ(innerLeaf.rect()->size().x, 450);
  (void)copy;
}

}  // namespace
