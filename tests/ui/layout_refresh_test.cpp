/*
 * Checks how layout components turn requests into rebuilds and sizes: gathered relayout requests,
 * grid height from row count, cells stretched to the grid width, and parents sized from a list or
 * a text. Tests set fields before the first step, because start and the first fit happen while
 * stepping. After that, some changes act at once inside SetSizeDelta or a direct call, while
 * others only set a dirty flag that a later frame serves. Checks placed before a step therefore
 * look at the flag or the old size, and checks after it at the result. Text heights come from
 * fixed metrics shared by the whole fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/text/text_layout.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "support/engine_fixture.h"
#include "ui/grid_layout_change_height.h"
#include "ui/grid_layout_flex_child_size.h"
#include "ui/set_parent_size_for_text.h"
#include "ui/vertical_layout_change_parent_height.h"
#include "ui/vertical_layout_refresh.h"

using eng::Node;
using eng::Vec2;
using eng::ui::GridLayout;
using eng::ui::LinearLayout;
using sheep::GridLayoutChangeHeight;
using sheep::GridLayoutFlexChildSize;
using sheep::SetParentSizeForText;
using sheep::VerticalLayoutChangeParentHeight;
using sheep::VerticalLayoutRefresh;

namespace {

// Counts the layout passes that reach its node (two per rebuild: one per axis).
class CountingController : public eng::Component, public eng::ui::LayoutController {
 public:
  int calls = 0;
  void SetLayout(eng::Axis) override { ++calls; }
};

// Requests relayouts from its own late step, which runs before the refresh's.
class LateRequester : public eng::Component {
 public:
  VerticalLayoutRefresh* target = nullptr;
  int* refreshes = nullptr;
  // Stays at -1 if the late step never ran with a target, so a check for 0 can't pass by accident.
  int refreshesSeenLate = -1;
  void LateUpdate() override {
    if (!target) return;
    // Read before the requests below, so it tells whether the refresh had already run in this
    // frame.
    refreshesSeenLate = *refreshes;
    for (int i = 0; i < 10; ++i) target->SetDirty();
  }
};

class LayoutRefreshTest : public testing_support::EngineTest {
 protected:
  // The default layout is a global pointer to this fixture's own member. The destructor body
  // clears it before the member is destroyed, so no later code is left with a dangling pointer.
  LayoutRefreshTest() { eng::SetDefaultTextLayout(&metrics); }
  ~LayoutRefreshTest() override { eng::SetDefaultTextLayout(nullptr); }

  static Node& Box(const std::string& name, Node* parent, Vec2 size, bool active = true) {
    Node& n = eng::NewUiObject(name, parent, active);
    n.rect()->SetSizeDelta(size);
    return n;
  }
  static float Height(const Node& n) { return n.rect()->rect().height; }

  eng::FixedMetricsText metrics;
};

// ---- VerticalLayoutRefresh -------------------------------------------------

TEST_F(LayoutRefreshTest, ManyRequestsInAFrameGiveOneImmediateRebuildAfterOtherLateSteps) {
  Node& list = Box("list", nullptr, {200, 300});
  auto& counter = list.Add<CountingController>();
  auto& refresh = list.Add<VerticalLayoutRefresh>();
  int refreshes = 0;
  int callsAtRefresh = -1;
  refresh.onRefresh.Add([&] {
    ++refreshes;
    callsAtRefresh = counter.calls;
  });
  auto& requester = eng::NewObject("requester").Add<LateRequester>();
  // Lets start-up layout settle with the requester still unwired; the counters are then reset so
  // that only the next frame is measured.
  engine->Step(1);
  counter.calls = 0;
  refreshes = 0;
  requester.target = &refresh;
  requester.refreshes = &refreshes;
  engine->Step(1);
  EXPECT_EQ(requester.refreshesSeenLate, 0);
  EXPECT_EQ(refreshes, 1);
  // The count is taken inside onRefresh, so a value of 2 also shows that the rebuild is finished
  // when listeners are called.
  EXPECT_EQ(callsAtRefresh, 2);  // one rebuild, both axes, before the deferred pass
  EXPECT_FALSE(refresh.dirty());
}

TEST_F(LayoutRefreshTest, RequestFromOnRefreshIsServedInTheNextFrame) {
  Node& list = Box("list", nullptr, {200, 300});
  auto& refresh = list.Add<VerticalLayoutRefresh>();
  std::vector<int64_t> frames;
  refresh.onRefresh.Add([&] {
    frames.push_back(engine->frameCount());
    // Only the first call asks again; without this condition every frame would refresh and the
    // later count could not stay at 2.
    if (frames.size() == 1) refresh.SetDirty();
  });
  engine->Step(1);
  refresh.SetDirty();
  engine->Step(1);
  ASSERT_EQ(frames.size(), 1u);
  // The flag has to be cleared before the listeners are called. Clearing it afterwards would wipe
  // out the request made in the callback.
  EXPECT_TRUE(refresh.dirty());
  engine->Step(1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], frames[0] + 1);
  engine->Step(3);
  EXPECT_EQ(frames.size(), 2u);
}

// A request on an inactive object is kept, not dropped: the flag survives three frames without a
// refresh and is served in the first frame after activation.
TEST_F(LayoutRefreshTest, RequestOnInactiveObjectWaitsUntilActivated) {
  Node& list = Box("list", nullptr, {200, 300});
  auto& refresh = list.Add<VerticalLayoutRefresh>();
  int refreshes = 0;
  refresh.onRefresh.Add([&] { ++refreshes; });
  engine->Step(1);
  list.SetActive(false);
  refresh.SetDirty();
  engine->Step(3);
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(refresh.dirty());
  list.SetActive(true);
  engine->Step(1);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(LayoutRefreshTest, OwnResizeRequestsRelayoutButResizeByTheRebuildDoesNot) {
  // The list fits its height to its children, so its rebuild resizes it.
  Node& list = Box("list", nullptr, {200, 10});
  auto& layout = list.Add<LinearLayout>();
  layout.padding.top = 5;
  list.Add<eng::ui::ContentSizeFitter>().verticalFit = eng::ui::ContentSizeFitter::Fit::Preferred;
  auto& refresh = list.Add<VerticalLayoutRefresh>();
  int refreshes = 0;
  refresh.onRefresh.Add([&] { ++refreshes; });
  Node& row = Box("row", &list, {200, 40});
  // Gets the refreshes caused by building the list out of the way, with the list fitted to 5 + 40
  // = 45.
  engine->Step(2);
  refreshes = 0;

  row.rect()->SetSizeDelta({200, 70});
  refresh.SetDirty();
  engine->Step(1);
  EXPECT_EQ(refreshes, 1);
  EXPECT_FLOAT_EQ(Height(list), 75);
  // The rebuild changed the list's height from 45 to 75. If that counted as a resize request,
  // these frames would show a further refresh.
  engine->Step(2);
  EXPECT_EQ(refreshes, 1);

  // The height is already the fitted 75, so the width alone makes this a change.
  list.rect()->SetSizeDelta({250, 75});  // a resize from outside
  EXPECT_TRUE(refresh.dirty());
  engine->Step(1);
  EXPECT_EQ(refreshes, 2);
}

// ---- GridLayoutChangeHeight ------------------------------------------------

struct GridCase {
  std::string name;
  float width, cellWidth, spacingX;
  int activeChildren, hiddenChildren, childrenWithoutRect;
  float wantHeight;
};

// Columns are the whole cells that fit between the side paddings: 500 - 20 = 480 holds 4 cells of
// 100 with 20 between them, so 9 children need 3 rows. The height is rows × 50 + (rows - 1) × 5 +
// 10. With no active child the row count is 0 and the spacing term turns negative, which gives 10
// - 5. A cell and spacing of no width would make the divisor zero, so that case has to end up with
// one column.
TEST_F(LayoutRefreshTest, GridHeightComesFromRowsOfActiveChildren) {
  // Padding 10/10 left/right, 7/3 top/bottom; cell height 50, vertical spacing 5.
  const std::vector<GridCase> cases = {
      {"4 columns, 9 children: 3 rows", 500, 100, 20, 9, 0, 0, 50 * 3 + 5 * 2 + 10},
      {"exactly full row", 500, 100, 20, 4, 0, 0, 50 + 10},
      {"hidden children do not count", 500, 100, 20, 4, 3, 0, 50 + 10},
      {"children without a rect take cells", 500, 100, 20, 3, 0, 2, 50 * 2 + 5 + 10},
      {"no active child", 500, 100, 20, 0, 2, 0, 10 - 5},
      {"no whole cell fits: one column", 50, 100, 20, 3, 0, 0, 50 * 3 + 5 * 2 + 10},
      {"cells of no width: one column", 500, 0, 0, 2, 0, 0, 50 * 2 + 5 + 10},
  };
  for (const auto& c : cases) {
    Node& grid = Box("grid", nullptr, {c.width, 1});
    auto& g = grid.Add<GridLayout>();
    g.padding = {10, 10, 7, 3};
    g.cellSize = {c.cellWidth, 50};
    g.spacing = {c.spacingX, 5};
    for (int i = 0; i < c.activeChildren; ++i) Box("cell", &grid, {10, 10});
    for (int i = 0; i < c.hiddenChildren; ++i) Box("hidden", &grid, {10, 10}, false);
    for (int i = 0; i < c.childrenWithoutRect; ++i) eng::NewObject("bare", &grid);
    grid.Add<GridLayoutChangeHeight>();
    engine->Step(1);
    EXPECT_FLOAT_EQ(grid.rect()->sizeDelta().y, c.wantHeight) << c.name;
    EXPECT_FLOAT_EQ(grid.rect()->sizeDelta().x, c.width) << c.name;
    eng::Destroy(grid);
    engine->Step(1);
  }
}

// At width 500 there is room for 4 columns, so 9 cells take 3 rows of 50. At 260, 240 remain after
// padding, which gives 2 columns, 5 rows and a height of 250.
TEST_F(LayoutRefreshTest, GridHeightFollowsWidthAndAsksParentAndGrandparentToRelayout) {
  Node& outer = Box("outer", nullptr, {600, 800});
  auto& outerRefresh = outer.Add<VerticalLayoutRefresh>();
  Node& holder = Box("holder", &outer, {600, 800});
  auto& holderRefresh = holder.Add<VerticalLayoutRefresh>();
  Node& grid = Box("grid", &holder, {500, 1});
  auto& g = grid.Add<GridLayout>();
  g.padding = {10, 10, 0, 0};
  g.cellSize = {100, 50};
  g.spacing = {20, 0};
  for (int i = 0; i < 9; ++i) Box("cell", &grid, {10, 10});
  auto& height = grid.Add<GridLayoutChangeHeight>();
  height.logging = true;
  engine->Step(1);
  EXPECT_FLOAT_EQ(Height(grid), 150);

  // Created after the first step, so the messages checked below come from the resize and not from
  // the calculation on start.
  eng::LogCapture log;
  grid.rect()->SetSizeDelta({260, Height(grid)});  // 2 columns: 5 rows
  EXPECT_FLOAT_EQ(Height(grid), 250);
  // No step has run since the resize, so the requests are still waiting and both flags can be
  // seen.
  EXPECT_TRUE(holderRefresh.dirty());
  EXPECT_TRUE(outerRefresh.dirty());
  EXPECT_TRUE(log.Contains("rounded 2"));
  EXPECT_TRUE(log.Contains("rows 5"));
}

// The grid is created inactive, so start has not run when the height is asked for. The call may
// only note the request; the height stays at 1 until activation and a step give one row of 40.
TEST_F(LayoutRefreshTest, GridHeightRequestedBeforeStartIsPending) {
  Node& grid = Box("grid", nullptr, {500, 1}, false);
  grid.Add<GridLayout>().cellSize = {100, 40};
  Box("cell", &grid, {10, 10});
  auto& height = grid.Add<GridLayoutChangeHeight>();
  height.RecalculateGridHeight();
  EXPECT_TRUE(height.pending());
  EXPECT_FLOAT_EQ(Height(grid), 1);
  grid.SetActive(true);
  engine->Step(1);
  EXPECT_FLOAT_EQ(Height(grid), 40);
}

// ---- GridLayoutFlexChildSize -----------------------------------------------

struct FlexCase {
  std::string name;
  float width;
  int children;
  bool flexToEnd = false, keepHeight = false;
  float maxGridWidth = 0, maxChildWidth = 0;
  int fixedColumns = 0;
  Vec2 wantCell;
};

// Cell width is (available + spacing) / columns - spacing, so (600 + 10) / 5 - 10 = 112, and the
// height follows the smallest cell's 2:1 shape. A grid limit of 300 leaves 290 and room for 2
// columns of 140. At width 60 no whole cell fits, so one column takes the 50 available, although
// that is below the minimum.
TEST_F(LayoutRefreshTest, FlexCellsFillTheAvailableWidth) {
  // Spacing 10, padding 5/5 left/right, smallest cell 100 × 50; at width 610
  // the available width is 600, room for floor(610 / 110) = 5 columns.
  const std::vector<FlexCase> cases = {
      {"five columns", 610, 2, false, false, 0, 0, 0, {610 / 5.f - 10, 56}},
      {"one row flexes to its two children", 610, 2, true, false, 0, 0, 0, {610 / 2.f - 10, 147.5f}},
      {"one row, no child: full width", 610, 0, true, false, 0, 0, 0, {600, 300}},
      {"cell height kept", 610, 2, false, true, 0, 0, 0, {112, 50}},
      {"grid width limit", 610, 6, false, false, 300, 0, 0, {(290 + 10) / 2.f - 10, 70}},
      {"cell width limit", 610, 2, true, false, 0, 200, 0, {200, 100}},
      {"fixed column count wins", 610, 2, true, false, 0, 0, 3, {610 / 3.f - 10, (610 / 3.f - 10) / 2}},
      {"no whole cell fits: one full-width column", 60, 3, false, false, 0, 0, 0, {50, 25}},
  };
  for (const auto& c : cases) {
    Node& grid = Box("grid", nullptr, {c.width, 400});
    auto& g = grid.Add<GridLayout>();
    g.padding = {5, 5, 0, 0};
    g.spacing = {10, 10};
    if (c.fixedColumns > 0) {
      g.constraint = GridLayout::Constraint::FixedColumnCount;
      g.constraintCount = c.fixedColumns;
    }
    for (int i = 0; i < c.children; ++i) Box("cell", &grid, {10, 10});
    auto& flex = grid.Add<GridLayoutFlexChildSize>();
    flex.minChildSize = {100, 50};
    flex.FlexToEndIfOneRow = c.flexToEnd;
    flex.DontChangeCellHeight = c.keepHeight;
    flex.maxGridWidth = c.maxGridWidth;
    flex.maxChildWidth = c.maxChildWidth;
    engine->Step(1);
    EXPECT_FALSE(flex.ready()) << c.name;  // the first fit waits a moment after start
    engine->Step(1);
    EXPECT_TRUE(flex.ready()) << c.name;
    EXPECT_FLOAT_EQ(g.cellSize.x, c.wantCell.x) << c.name;
    EXPECT_FLOAT_EQ(g.cellSize.y, c.wantCell.y) << c.name;
    eng::Destroy(grid);
    engine->Step(1);
  }
}

// Six children need more than one row at each width used here, so flexing a single row can't
// affect the results.
TEST_F(LayoutRefreshTest, FlexCellUsesGridCellSizeAsMinimumAndRefitsOnResize) {
  Node& grid = Box("grid", nullptr, {430, 400});
  auto& g = grid.Add<GridLayout>();
  g.cellSize = {100, 200};
  g.spacing = {10, 0};
  for (int i = 0; i < 6; ++i) Box("cell", &grid, {10, 10});
  auto& flex = grid.Add<GridLayoutFlexChildSize>();
  flex.UseGridCellSizeInputAsMin = true;
  engine->Step(2);
  EXPECT_FLOAT_EQ(flex.minChildSize.x, 100);
  EXPECT_FLOAT_EQ(g.cellSize.x, 100);

  // (540 + 10) / 110 is exactly 5, so this checks that a row which just fits does not lose a
  // column.
  grid.rect()->SetSizeDelta({540, 400});  // room for 5 columns of 100: 540 = 5 × 100 + 4 × 10
  EXPECT_FLOAT_EQ(g.cellSize.x, 100);
  // (500 + 10) / 110 rounds down to 4 columns, and 510 / 4 - 10 = 117.5. The height keeps the
  // 100:200 shape of the minimum.
  grid.rect()->SetSizeDelta({500, 400});  // 4 columns of 117.5
  EXPECT_FLOAT_EQ(g.cellSize.x, 117.5);
  EXPECT_FLOAT_EQ(g.cellSize.y, 235);
}

// Spacers are empty children that take up the cells the wide rect covers. Spanning 3 cells needs 2
// of them right after the first child, which moves the second child to index 3.
TEST_F(LayoutRefreshTest, FirstCellSpansColumnsWithSpacersAfterIt) {
  Node& grid = Box("grid", nullptr, {430, 400});  // 4 columns of 100 with spacing 10
  auto& g = grid.Add<GridLayout>();
  g.spacing = {10, 10};
  Node& first = Box("first", &grid, {10, 10});
  Node& second = Box("second", &grid, {10, 10});
  // The grid sizes its cells; what spans is a rect inside the first one.
  Node& wide = Box("wide", &first, {10, 10});
  auto& flex = grid.Add<GridLayoutFlexChildSize>();
  flex.minChildSize = {100, 100};
  flex.firstChildToExpand = &wide;
  flex.firstChildAllowExpandUpTo = 3;
  // Two steps, because the first fit comes one frame after start.
  engine->Step(2);

  ASSERT_EQ(flex.spacers().size(), 2u);
  ASSERT_EQ(grid.childCount(), 4u);
  EXPECT_EQ(grid.child(0), &first);
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(grid.child(i)->name, GridLayoutFlexChildSize::kSpacerName);
    // A spacer has no rect, which is the kind of child that
    // GridHeightComesFromRowsOfActiveChildren counts as a cell.
    EXPECT_EQ(grid.child(i)->rect(), nullptr);
  }
  EXPECT_EQ(grid.child(3), &second);
  EXPECT_FLOAT_EQ(wide.rect()->rect().width, 3 * 100 + 2 * 10);
  EXPECT_FLOAT_EQ(wide.rect()->rect().height, 100);

  // The span is cut to the 2 columns there are, 2 × 100 + 10 = 210, but the spacer count does not
  // follow the columns down.
  grid.rect()->SetSizeDelta({210, 400});  // 2 columns: the spacers stay
  EXPECT_EQ(flex.spacers().size(), 2u);
  EXPECT_FLOAT_EQ(wide.rect()->rect().width, 2 * 100 + 10);

  grid.rect()->SetSizeDelta({430, 400});  // wide again: none added
  EXPECT_EQ(grid.childCount(), 4u);

  flex.firstChildAllowExpandUpTo = 4;
  // Setting the limit does not refit by itself, so the call is needed. Four columns and a limit of
  // 4 give 4 - 1 = 3 spacers.
  flex.SetNewChildSizeToFit();
  EXPECT_EQ(flex.spacers().size(), 3u);
  flex.firstChildAllowExpandUpTo = 3;
  grid.rect()->SetSizeDelta({210, 400});  // 2 columns with 3 spacers: one goes, from the front
  Node* kept = flex.spacers().back().get();
  EXPECT_EQ(flex.spacers().size(), 2u);
  EXPECT_EQ(flex.spacers().back().get(), kept);

  flex.firstChildAllowExpandUpTo = 1;  // no spanning: every spacer goes, the first cell is one cell
  flex.SetNewChildSizeToFit();
  EXPECT_TRUE(flex.spacers().empty());
  EXPECT_FLOAT_EQ(wide.rect()->rect().width, 100);
  // The spacer list is empty at once, but the child count is checked only after a step, when the
  // destroyed nodes have left the grid.
  engine->Step(1);
  EXPECT_EQ(grid.childCount(), 2u);
}

// The row height depends on the fitted cell, so the grid height must be worked out after the fit:
// (610 + 10) / 5 - 10 = 114 wide, 57 high, 7 cells in 2 rows, 124 in all. The holder gets the same
// 124; the top gap only moves the grid down.
TEST_F(LayoutRefreshTest, FlexFitUpdatesHeightComponentAndHolder) {
  Node& holder = Box("holder", nullptr, {600, 10});
  Node& grid = Box("grid", &holder, {610, 1});
  auto& g = grid.Add<GridLayout>();
  g.spacing = {10, 10};
  for (int i = 0; i < 7; ++i) Box("cell", &grid, {10, 10});
  grid.Add<GridLayoutChangeHeight>();
  auto& flex = grid.Add<GridLayoutFlexChildSize>();
  flex.minChildSize = {100, 50};
  flex.customHolderParentToSetHeight = &holder;
  flex.topPositionGap = 12;
  engine->Step(2);
  // 5 columns of 114 × 57, 7 cells: 2 rows.
  EXPECT_FLOAT_EQ(Height(grid), 2 * 57 + 10);
  EXPECT_FLOAT_EQ(holder.rect()->sizeDelta().y, 2 * 57 + 10);
  EXPECT_FLOAT_EQ(grid.rect()->localPosition().y, -12);
}

// ---- VerticalLayoutChangeParentHeight ---------------------------------------

class ParentHeightTest : public LayoutRefreshTest {
 protected:
  // A list of children 30, 40 (hidden) and 50 tall, spacing 5, padding 10 top and 20 bottom.
  ParentHeightTest()
      : screen(Box("screen", nullptr, {400, 1000})),
        parent(Box("parent", &screen, {300, 10})),
        always(Box("always", &screen, {300, 10})),
        list(Box("list", &parent, {300, 10})) {
    auto& layout = list.Add<LinearLayout>();
    layout.spacing = 5;
    layout.padding.top = 10;
    layout.padding.bottom = 20;
    rows = {&Box("a", &list, {300, 30}), &Box("b", &list, {300, 40}), &Box("c", &list, {300, 50})};
    rows[1]->SetActive(false);
    sizer = &list.Add<VerticalLayoutChangeParentHeight>();
    sizer->parentRectTransform = &parent;
    sizer->alwaysAdjustThisParentRectTransform = &always;
  }
  void HideAll() {
    for (Node* r : rows) r->SetActive(false);
  }

  // References are initialised in the order of declaration. The screen has to stay ahead of the
  // parent, and the parent ahead of the list, because each is passed as a parent to a later one.
  Node& screen;
  Node& parent;
  Node& always;
  Node& list;
  std::vector<Node*> rows;
  VerticalLayoutChangeParentHeight* sizer = nullptr;
};

TEST_F(ParentHeightTest, HeightOfVisibleChildrenGoesToParentsAndSelf) {
  sizer->changeSelfSize = true;
  sizer->stickToTop = true;
  // An offset that pinning to the top has to remove; starting at 0 would prove nothing.
  list.rect()->SetAnchoredPosition({0, 33});
  engine->Step(1);
  const float h = 30 + 50 + 5 + 10 + 20;
  EXPECT_FLOAT_EQ(parent.rect()->sizeDelta().y, h);
  EXPECT_FLOAT_EQ(always.rect()->sizeDelta().y, h);
  EXPECT_FLOAT_EQ(list.rect()->sizeDelta().y, h);
  EXPECT_FLOAT_EQ(list.rect()->localPosition().y, 0);

  rows[1]->SetActive(true);
  sizer->ChangeHeights();
  EXPECT_FLOAT_EQ(parent.rect()->sizeDelta().y, h + 40 + 5);
}

// The content needs 115 and the cap is 100 high, so the parent stops at 100 while the
// always-adjusted one takes the full 115.
TEST_F(ParentHeightTest, CapLimitsOnlyTheCappedParent) {
  Node& cap = Box("cap", &screen, {400, 100});
  sizer->getScreenHeightFromRectTransform = &cap;
  sizer->afterScreenHeightStopParentResize = true;
  engine->Step(1);
  EXPECT_FLOAT_EQ(parent.rect()->sizeDelta().y, 100);
  EXPECT_FLOAT_EQ(always.rect()->sizeDelta().y, 115);
}

TEST_F(ParentHeightTest, NoVisibleChild) {
  engine->Step(1);
  HideAll();
  sizer->ChangeHeights();
  // No child means -1 gaps, so the plain sum is the padding of 30 less one spacing of 5.
  EXPECT_FLOAT_EQ(parent.rect()->sizeDelta().y, 10 + 20 - 5);

  sizer->setHeightToZeroIfNoChild = true;
  sizer->ChangeHeights();
  EXPECT_FLOAT_EQ(parent.rect()->sizeDelta().y, 0);

  list.Get<LinearLayout>()->padding = {};  // height -5
  sizer->ignoreZeroHeight = true;
  // 77 is a height no calculation in this test gives, so finding it afterwards shows that the
  // parent was not written at all. Both flags are on, so skipping the write wins over writing
  // zero.
  parent.rect()->SetSizeDelta({300, 77});
  sizer->ChangeHeights();
  EXPECT_FLOAT_EQ(parent.rect()->sizeDelta().y, 77);
}

// The children are taken once, while the second row is hidden, so showing it later leaves the
// height at 115. The destroyed row loses its 50 but keeps its place in the count, so one spacing
// of 5 remains: 30 + 5 + 30 = 65.
TEST_F(ParentHeightTest, StaticChildrenAreCollectedOnceAndDestroyedOnesAddNothing) {
  sizer->staticChildCount = true;
  engine->Step(1);
  rows[1]->SetActive(true);
  sizer->ChangeHeights();
  EXPECT_FLOAT_EQ(parent.rect()->sizeDelta().y, 115);
  eng::Destroy(*rows[2]);
  engine->Step(1);
  sizer->ChangeHeights();
  EXPECT_FLOAT_EQ(parent.rect()->sizeDelta().y, 115 - 50);  // its spacing still counts
}

TEST_F(ParentHeightTest, WiredToRelayoutFollowsVisibilityChanges) {
  auto& refresh = list.Add<VerticalLayoutRefresh>();
  // The listener runs once per served request, so hiding a row changes the parent only after
  // SetDirty and a step. One visible row has no gap, which leaves 50 + 30 = 80.
  refresh.onRefresh.AddPersistent(*sizer, [](VerticalLayoutChangeParentHeight& s) { s.ChangeHeights(); });
  engine->Step(1);
  rows[0]->SetActive(false);
  refresh.SetDirty();
  engine->Step(1);
  EXPECT_FLOAT_EQ(parent.rect()->sizeDelta().y, 50 + 10 + 20);
}

// ---- SetParentSizeForText --------------------------------------------------

class TextParentTest : public LayoutRefreshTest {
 protected:
  TextParentTest() : parent(Box("parent", nullptr, {300, 10})), label(Box("label", &parent, {200, 30})) {
    text = &label.Add<eng::ui::Text>();
    text->fontSize = 20;
    text->SetText("Hello");
    sizer = &label.Add<SetParentSizeForText>();
    sizer->parentToSetSizeAfterChange = &parent;
    sizer->bottomGapForParent = 5;
    // Counts applied sizes, so tests can tell a new measurement from a height that merely stayed
    // the same.
    sizer->onSizeChange.Add([this] { ++resizes; });
  }
  float ParentHeight() const { return parent.rect()->sizeDelta().y; }

  Node& parent;
  Node& label;
  eng::ui::Text* text = nullptr;
  SetParentSizeForText* sizer = nullptr;
  int resizes = 0;
};

// Each line but the last adds 1.2 × the font size and the last adds 1.0 ×, so two lines at size 20
// take 24 + 20, plus the gap of 5, which makes 49.
TEST_F(TextParentTest, ParentGetsRenderedHeightOneFrameAfterStart) {
  engine->Step(1);
  EXPECT_FLOAT_EQ(ParentHeight(), 10);
  engine->Step(1);
  EXPECT_FLOAT_EQ(ParentHeight(), 20 + 5);  // one line renders 1.0 × size
  EXPECT_EQ(resizes, 1);
  EXPECT_FLOAT_EQ(parent.rect()->sizeDelta().x, 300);

  text->SetText("Hello\nthere");
  // Passing true measures within the call, so the height is right and the flag is clear without a
  // step. Passing false, as below, leaves the work to the next frame.
  sizer->SetDirty(true);
  EXPECT_FLOAT_EQ(ParentHeight(), 1.2f * 20 + 20 + 5);
  EXPECT_FALSE(sizer->dirty());

  text->SetText("");
  sizer->SetDirty(false);
  EXPECT_TRUE(sizer->dirty());
  engine->Step(1);
  EXPECT_FLOAT_EQ(ParentHeight(), 5);  // no ink: only the gap
  // One resize each for start, the immediate request and the deferred one.
  EXPECT_EQ(resizes, 3);
}

TEST_F(TextParentTest, RequestWhileInactiveWaitsForEnableThenOneFrame) {
  engine->Step(2);
  label.SetActive(false);
  text->SetText("Hello\nthere");
  // Even an immediate request can't be carried out while the label is inactive; it turns into a
  // waiting one.
  sizer->SetDirty(true);
  EXPECT_TRUE(sizer->dirty());
  engine->Step(2);
  EXPECT_FLOAT_EQ(ParentHeight(), 25);

  label.SetActive(true);
  // Enabling does not measure at once: the old 20 + 5 stays until the next frame.
  EXPECT_FLOAT_EQ(ParentHeight(), 25);
  engine->Step(1);
  EXPECT_FLOAT_EQ(ParentHeight(), 1.2f * 20 + 20 + 5);
  EXPECT_FALSE(sizer->dirty());
}

TEST_F(TextParentTest, OwnResizeRemeasuresNextFrame) {
  engine->Step(2);
  text->SetText("aaaa bbbb");  // 90 wide at size 20: one line in 200, two in 60
  // The new width makes the text wrap to two lines. The resize only marks the sizer dirty, and the
  // measuring follows in the next step.
  label.rect()->SetSizeDelta({60, 30});
  EXPECT_TRUE(sizer->dirty());
  engine->Step(1);
  EXPECT_FLOAT_EQ(ParentHeight(), 1.2f * 20 + 20 + 5);
}

// No step runs in this test, so the label's own sizer has not touched the parent, and the height
// of 10 speaks for the textless one alone.
TEST_F(TextParentTest, MissingTextIsLoggedNotApplied) {
  Node& bare = Box("bare", &parent, {100, 20});
  auto& lone = bare.Add<SetParentSizeForText>();
  lone.parentToSetSizeAfterChange = &parent;
  eng::LogCapture log;
  lone.SetDirty(true);
  EXPECT_TRUE(log.Contains("no text"));
  EXPECT_FLOAT_EQ(ParentHeight(), 10);
}

}  // namespace
