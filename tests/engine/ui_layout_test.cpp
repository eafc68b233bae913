/*
 * Checks the rects, sizes and repeated work of the UI layout: linear lists, grids, content fitters
 * and the canvas scaler. The tests build nodes under a canvas, run the layout either at once with
 * Layout::RebuildNow or in the layout phase of engine->Step(), and compare child rects measured
 * down from the parent's top-left corner. Text uses fixed metrics, so wrapped heights can be
 * worked out by hand. Counting versions of the text measurer and the layout show when work was
 * skipped. One test needs no engine and only watches the revision number of the layout settings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/scene/world.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "support/engine_fixture.h"

using namespace eng;
using namespace eng::ui;
using testing_support::EngineTest;

namespace {

using eng::ui::Layout;  // not the text measure of the same name

class UiLayoutTest : public EngineTest {
 protected:
  UiLayoutTest() {
    SetDefaultTextLayout(&metrics);
    canvas = &NewUiObject("Canvas");
    canvas->Add<Canvas>();
  }
  // The default text layout points at a member of this fixture, so it has to be cleared before
  // that member is destroyed.
  ~UiLayoutTest() override { SetDefaultTextLayout(nullptr); }

  Node& Box(const std::string& name, Node& parent, Vec2 size) {
    Node& n = NewUiObject(name, &parent);
    n.rect()->SetSizeDelta(size);
    return n;
  }
  Node& Item(const std::string& name, Node& parent, Vec2 preferred, float flexibleWidth = -1) {
    // The node's own 10 x 10 differs from the preferred sizes the tests pass in, so a result shows
    // which of the two the layout used.
    Node& n = Box(name, parent, {10, 10});
    auto& e = n.Add<LayoutElement>();
    e.preferredWidth = preferred.x;
    e.preferredHeight = preferred.y;
    e.flexibleWidth = flexibleWidth;
    return n;
  }
  // A child's rect from its parent's top-left corner, y down: {x, top, width, height}.
  static Rect InParent(const Node& child) {
    // World y points up, so the distance from the top is the difference of the two upper edges: a
    // parent reaching up to 500 and a child reaching up to 470 give 30.
    Rect p = WorldRect(*child.parent()), c = WorldRect(child);
    return {c.x - p.x, p.yMax() - c.yMax(), c.width, c.height};
  }
  static void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
    // The small tolerance absorbs rounding, such as when spare width is divided by three.
    EXPECT_NEAR(got.x, want.x, 0.01) << what;
    EXPECT_NEAR(got.y, want.y, 0.01) << what;
    EXPECT_NEAR(got.width, want.width, 0.01) << what;
    EXPECT_NEAR(got.height, want.height, 0.01) << what;
  }

  // A list under the canvas, 110 wide, with padding 5 and spacing 4, that
  // sets its rows' widths and heights and fits its height to them.
  LinearLayout& FittedList() {
    // The height of 10 is only a start value; the fitter replaces it with the preferred height on
    // the first layout. The width stays 110, which leaves 100 for the rows.
    Node& list = Box("list", *canvas, {110, 10});
    auto& l = list.Add<LinearLayout>();
    l.padding = {5, 5, 5, 5};
    l.spacing = 4;
    l.controlChildWidth = l.controlChildHeight = l.childForceExpandWidth = true;
    list.Add<ContentSizeFitter>().verticalFit = ContentSizeFitter::Fit::Preferred;
    return l;
  }

  FixedMetricsText metrics;
  Node* canvas = nullptr;
};

struct ListCase {
  std::string name;
  bool controlWidth, controlHeight, expandWidth, expandHeight, reverse;
  Alignment align;
  std::vector<Rect> want;  // children a, b, c
};

// The expanded case has 500 - 30 - 40 - 2 x 5 = 420 px for rows that prefer 180, so each gets 240
// / 3 = 80 more: 130, 180 and 110. Centred, the block of 190 leaves 240 of the 430 inside the
// padding, so it starts at 30 + 120 = 150. Reversed, c comes first and a last.
TEST_F(UiLayoutTest, VerticalListPlacesChildrenByPaddingSpacingControlAndExpand) {
  const std::vector<ListCase> cases = {
      {"children keep their size", false, false, false, false, false, Alignment::UpperLeft,
       {{10, 30, 10, 10}, {10, 45, 10, 10}, {10, 60, 10, 10}}},
      {"controlled: preferred sizes", true, true, false, false, false, Alignment::UpperLeft,
       {{10, 30, 100, 50}, {10, 85, 120, 100}, {10, 190, 80, 30}}},
      {"expanded: extra room shared", true, true, true, true, false, Alignment::UpperLeft,
       {{10, 30, 270, 130}, {10, 165, 270, 180}, {10, 350, 270, 110}}},
      {"centred block", true, true, false, false, false, Alignment::MiddleCenter,
       {{95, 150, 100, 50}, {85, 205, 120, 100}, {105, 310, 80, 30}}},
      {"reversed", true, true, false, false, true, Alignment::UpperLeft,
       {{10, 170, 100, 50}, {10, 65, 120, 100}, {10, 30, 80, 30}}},
  };
  for (const auto& c : cases) {
    Node& list = Box("list", *canvas, {300, 500});
    auto& l = list.Add<LinearLayout>();
    // The order is left, right, top, bottom: children start at x 10 and y 30, and an expanded row
    // is 300 - 10 - 20 = 270 wide.
    l.padding = {10, 20, 30, 40};
    l.spacing = 5;
    l.controlChildWidth = c.controlWidth;
    l.controlChildHeight = c.controlHeight;
    l.childForceExpandWidth = c.expandWidth;
    l.childForceExpandHeight = c.expandHeight;
    l.reverse = c.reverse;
    l.childAlignment = c.align;
    Node& a = Item("a", list, {100, 50});
    Node& b = Item("b", list, {120, 100});
    Node& cc = Item("c", list, {80, 30});
    // Lays out at once, so the rects can be read without running a frame.
    Layout::RebuildNow(list);
    ExpectRect(InParent(a), c.want[0], c.name + " a");
    ExpectRect(InParent(b), c.want[1], c.name + " b");
    ExpectRect(InParent(cc), c.want[2], c.name + " c");
    Destroy(list);
    // Completes the removal of the list before the next case builds another under the same name.
    engine->Step();
  }
}

TEST_F(UiLayoutTest, HorizontalListSharesExtraWidthByFlexibleWeight) {
  Node& row = Box("row", *canvas, {400, 100});
  auto& l = row.Add<LinearLayout>();
  l.vertical = false;
  l.padding.left = 5;
  l.spacing = 10;
  l.controlChildWidth = l.controlChildHeight = true;
  // Gives a, which has no flexible width of its own, a weight of 1, while b keeps its 2. The spare
  // width is 400 - 5 - 10 - 150 = 235.
  l.childForceExpandWidth = true;
  Node& a = Item("a", row, {50, 20});
  Node& b = Item("b", row, {100, 40}, 2);
  // Ignored and inactive children take no room.
  Item("ignored", row, {500, 500}).Get<LayoutElement>()->ignoreLayout = true;
  Item("hidden", row, {500, 500}).SetActive(false);
  Layout::RebuildNow(row);
  // 235 spare pixels go 1 : 2.
  ExpectRect(InParent(a), {5, 0, 50 + 235.f / 3, 20}, "a");
  ExpectRect(InParent(b), {5 + 50 + 235.f / 3 + 10, 0, 100 + 2 * 235.f / 3, 40}, "b");
  // The preferred width is 5 + 50 + 10 + 100 = 165, and the weights add up to 1 + 2 = 3; the
  // ignored and the hidden child are in neither sum.
  LayoutSizes s = Layout::SizesOf(row, Axis::Horizontal);
  EXPECT_FLOAT_EQ(s.preferred, 165);
  EXPECT_FLOAT_EQ(s.flexible, 3);
}

struct GridCase {
  std::string name;
  GridLayout::Constraint constraint;
  int count;
  GridLayout::Corner corner;
  // False makes a plain object without a rect. It still uses up a cell but has no entry in want.
  std::vector<bool> hasRect;   // one per child, in order
  std::vector<Rect> want;      // for the children with a rect
  float preferredHeight;
};

// With two fixed rows, three children need two columns, and cells still fill row by row. Flexible
// fits four columns into the 480 px inside the padding, as 4 x 100 + 3 x 20 = 460. From the upper
// right, two children use only two of the three columns, so the first lands at x 130 and not at
// 250.
TEST_F(UiLayoutTest, GridPlacesCellsByConstraintAndCorner) {
  using C = GridLayout::Constraint;
  using K = GridLayout::Corner;
  const std::vector<GridCase> cases = {
      {"three columns", C::FixedColumnCount, 3, K::UpperLeft, {true, true, true, true, true},
       {{10, 20, 100, 50}, {130, 20, 100, 50}, {250, 20, 100, 50}, {10, 80, 100, 50}, {130, 80, 100, 50}}, 130},
      {"zero columns count as one", C::FixedColumnCount, 0, K::UpperLeft, {true, true, true},
       {{10, 20, 100, 50}, {10, 80, 100, 50}, {10, 140, 100, 50}}, 190},
      {"a child without a rect takes a cell", C::FixedColumnCount, 2, K::UpperLeft, {true, false, true, true},
       {{10, 20, 100, 50}, {10, 80, 100, 50}, {130, 80, 100, 50}}, 130},
      {"fixed rows", C::FixedRowCount, 2, K::UpperLeft, {true, true, true},
       {{10, 20, 100, 50}, {130, 20, 100, 50}, {10, 80, 100, 50}}, 130},
      {"flexible: as many columns as fit", C::Flexible, 0, K::UpperLeft,
       {true, true, true, true, true, true, true, true, true},
       {{10, 20, 100, 50}, {130, 20, 100, 50}, {250, 20, 100, 50}, {370, 20, 100, 50}, {10, 80, 100, 50},
        {130, 80, 100, 50}, {250, 80, 100, 50}, {370, 80, 100, 50}, {10, 140, 100, 50}},
       190},
      {"from the upper right", C::FixedColumnCount, 3, K::UpperRight, {true, true},
       {{130, 20, 100, 50}, {10, 20, 100, 50}}, 70},
  };
  for (const auto& c : cases) {
    Node& grid = Box("grid", *canvas, {500, 400});
    auto& g = grid.Add<GridLayout>();
    // Left 10, right 10, top 20, bottom 0. With the cell size and spacing below, columns start
    // every 120 px from 10 and rows every 60 px from 20, so two rows prefer 20 + 50 + 10 + 50 =
    // 130.
    g.padding = {10, 10, 20, 0};
    g.spacing = {20, 10};
    g.cellSize = {100, 50};
    g.constraint = c.constraint;
    g.constraintCount = c.count;
    g.startCorner = c.corner;
    std::vector<Node*> placed;
    // Children are created in table order, since that order decides their cells; placed keeps only
    // those whose rect can be checked.
    for (size_t i = 0; i < c.hasRect.size(); ++i) {
      std::string name = "cell" + std::to_string(i);
      if (c.hasRect[i])
        placed.push_back(&Box(name, grid, {7, 7}));
      else
        NewObject(name, &grid);
    }
    Box("hidden", grid, {7, 7}).SetActive(false);  // takes no cell
    Layout::RebuildNow(grid);
    // Stops the test when a table row is inconsistent, because the loop below indexes want by
    // placed.
    ASSERT_EQ(placed.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < placed.size(); ++i) ExpectRect(InParent(*placed[i]), c.want[i], c.name + " #" + std::to_string(i));
    EXPECT_FLOAT_EQ(Layout::SizesOf(grid, Axis::Vertical).preferred, c.preferredHeight) << c.name;
    Destroy(grid);
    engine->Step();
  }
}

TEST_F(UiLayoutTest, FitterSizesAListOfWrappedTextsAndFollowsTextChanges) {
  // Fixed metrics at size 10: 5 px per character, 12 px per line.
  LinearLayout& l = FittedList();
  Node& list = l.node();
  Node& t1 = Box("t1", list, {0, 0});
  auto& text1 = t1.Add<Text>();
  text1.fontSize = 10;
  text1.SetText("aaaa bbbb cccc dddd eeee ffff");  // 19 + 9 characters at 100 px: two lines
  Node& t2 = Box("t2", list, {0, 0});
  auto& text2 = t2.Add<Text>();
  text2.fontSize = 10;
  text2.SetText("hi");

  engine->Step();  // the deferred pass
  EXPECT_FLOAT_EQ(t1.rect()->size().x, 100);
  EXPECT_EQ(text1.lineCount(), 2);
  EXPECT_FLOAT_EQ(text1.preferredHeight(), 24);
  EXPECT_FLOAT_EQ(text1.renderedHeight(), 22);
  ExpectRect(InParent(t1), {5, 5, 100, 24}, "t1");
  ExpectRect(InParent(t2), {5, 33, 100, 12}, "t2");
  // Padding, two lines, spacing, one line, padding: 5 + 24 + 4 + 12 + 5 = 50.
  EXPECT_FLOAT_EQ(list.rect()->size().y, 50);

  text1.SetText("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj");  // three lines
  EXPECT_FLOAT_EQ(list.rect()->size().y, 50);  // not before the layout phase
  engine->Step();
  // One more line of 12 px makes the list 62 high and pushes t2 from 33 down to 45.
  EXPECT_FLOAT_EQ(list.rect()->size().y, 62);
  ExpectRect(InParent(t2), {5, 45, 100, 12}, "t2 after");

  // A text with its own fitter and no width limit takes one line.
  Node& free = Box("free", *canvas, {0, 0});
  auto& t = free.Add<Text>();
  t.fontSize = 10;
  t.wrap = false;
  // With wrapping off, only the newline breaks the text. The longer line has 8 characters, so the
  // width is 8 x 5 = 40, and two lines make 24 high.
  t.SetText("one line\nand two");
  auto& fit = free.Add<ContentSizeFitter>();
  fit.horizontalFit = fit.verticalFit = ContentSizeFitter::Fit::Preferred;
  engine->Step();
  EXPECT_FLOAT_EQ(free.rect()->size().x, 40);
  EXPECT_FLOAT_EQ(free.rect()->size().y, 24);
}

// Counts the measures the layout asks for.
struct CountingMeasure final : TextLayout {
  FixedMetricsText fixed;
  int measures = 0;
  // Each call is counted and then passed on to the fixed metrics, so sizes stay the same as in the
  // other tests and an unchanged count means that no text was measured again.
  eng::Layout Measure(const TextStyle& style, std::string_view text, float maxWidth) override {
    ++measures;
    return fixed.Measure(style, text, maxWidth);
  }
};

// The cases run on one list and build on each other, so their order matters and each row of
// heights includes the effects of the changes before it.
TEST_F(UiLayoutTest, RelayoutRequestsKeepUnchangedRectsAndFollowEveryKindOfChange) {
  CountingMeasure counting;
  // The measurer is a local object, so the fixture's own one must be put back before this test
  // returns.
  SetDefaultTextLayout(&counting);
  // Fixed metrics: 0.5 x size per character, 1.2 x size per line.
  LinearLayout& l = FittedList();
  Node& list = l.node();
  std::vector<Node*> rows;
  std::vector<Text*> texts;
  for (const char* words : {"aaaa bbbb cccc dddd eeee ffff", "hi", "hello there"}) {
    Node& row = Box(std::string("row") + std::to_string(rows.size()), list, {0, 0});
    auto& t = row.Add<Text>();
    t.fontSize = 10;
    t.SetText(words);
    rows.push_back(&row);
    texts.push_back(&t);
  }
  auto& element = rows[2]->Add<LayoutElement>();  // no opinion until a case gives one

  // A snapshot of the list and its rows in world coordinates, compared before and after a request
  // that should change nothing.
  auto rects = [&] {
    std::vector<Rect> out{WorldRect(list)};
    for (Node* r : rows) out.push_back(WorldRect(*r));
    return out;
  };
  // Rows stacked from the top padding with the list's spacing; the list fits them.
  auto expectStack = [&](const std::vector<float>& heights, const std::string& what) {
    float top = l.padding.top;
    for (size_t i = 0; i < rows.size(); ++i) {
      ExpectRect(InParent(*rows[i]), {5, top, list.rect()->size().x - 10, heights[i]}, what + " row " + std::to_string(i));
      top += heights[i] + l.spacing;
    }
    // The loop adds a spacing after the last row too, so it is taken off before the bottom padding
    // is added. The first layout gives 5 + 24 + 4 + 12 + 4 + 12 + 5 = 66.
    EXPECT_FLOAT_EQ(list.rect()->size().y, top - l.spacing + 5) << what;
  };

  Layout::RebuildNow(list);
  expectStack({24, 12, 12}, "first layout");

  struct Change {
    std::string name;
    std::function<void()> apply;
    std::vector<float> heights;  // of the rows afterwards
    int measures;                // texts measured again (-1: not counted)
  };
  // At size 20 a character is 10 px wide, so 100 px hold two words, and six words need three lines
  // of 24 = 72. At a list width of 60 the rows have 50 px: one word per line in the first (6 x 24
  // = 144), two in the second (5 x 12 = 60), and "hello there" at 55 px breaks into two lines. An
  // element's preferred height wins over that of the text beside it.
  const std::vector<Change> changes = {
      {"font size, a field with no notice", [&] { texts[0]->fontSize = 20; }, {72, 12, 12}, 1},
      {"content", [&] { texts[1]->SetText("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj"); }, {72, 36, 12}, 1},
      {"width of the list: every row wraps again", [&] { list.rect()->SetSizeWithCurrentAnchors(Axis::Horizontal, 60); },
       {144, 60, 24}, -1},
      {"wrapping off", [&] { texts[0]->wrap = false; }, {24, 60, 24}, 1},
      {"an element's preferred height", [&] { element.preferredHeight = 40; }, {24, 60, 40}, 0},
      {"the list's spacing", [&] { l.spacing = 10; }, {24, 60, 40}, 0},
      {"the list's top padding, a part of a field", [&] { l.padding.top = 9; }, {24, 60, 40}, 0},
      {"the element switched off", [&] { element.SetEnabled(false); }, {24, 60, 24}, 0},
      {"and on again", [&] { element.SetEnabled(true); }, {24, 60, 40}, 0},
      {"a setting written with the value it has", [&] { texts[0]->fontSize = 20; }, {24, 60, 40}, 0},
  };
  for (const Change& c : changes) {
    // Taken before the change is applied, so a measurement made by the setter itself would count
    // as well.
    int before = counting.measures;
    c.apply();
    Layout::RebuildNow(list);
    expectStack(c.heights, c.name);
    if (c.measures >= 0) {
      EXPECT_EQ(counting.measures - before, c.measures) << c.name;
    }

    // Asked again with nothing changed: nothing is measured and nothing moves.
    const std::vector<Rect> laidOut = rects();
    before = counting.measures;
    Layout::RebuildNow(list);
    EXPECT_EQ(rects(), laidOut) << c.name;
    EXPECT_EQ(counting.measures, before) << c.name;
  }

  // A row moved by code is put back by the next request.
  rows[1]->rect()->SetAnchoredPosition({0, 0});
  Layout::RebuildNow(list);
  expectStack({24, 60, 40}, "row moved by code");

  // Rows switched off, added and moved out change the list without any notice.
  rows[1]->SetActive(false);
  Layout::RebuildNow(list);
  EXPECT_FLOAT_EQ(list.rect()->size().y, 9 + 24 + 10 + 40 + 5);
  rows[1]->SetActive(true);
  // Added as the last child, it becomes the bottom row: one more spacing of 10 and one line of 12.
  Node& extra = Box("extra", list, {0, 0});
  extra.Add<Text>().fontSize = 10;
  extra.Get<Text>()->SetText("one");
  Layout::RebuildNow(list);
  EXPECT_FLOAT_EQ(list.rect()->size().y, 9 + 24 + 10 + 60 + 10 + 40 + 10 + 12 + 5);
  // Moving the node to the canvas takes it out of the list without destroying it, so the list must
  // shrink by that row and its spacing.
  extra.SetParent(canvas);
  Layout::RebuildNow(list);
  EXPECT_FLOAT_EQ(list.rect()->size().y, 9 + 24 + 10 + 60 + 10 + 40 + 5);
  // Moved by code outside the list, then back in.
  extra.rect()->SetAnchoredPosition({1, 1});
  extra.SetParent(&list);
  Layout::RebuildNow(list);
  EXPECT_FLOAT_EQ(list.rect()->size().y, 9 + 24 + 10 + 60 + 10 + 40 + 10 + 12 + 5);
  extra.SetParent(canvas);
  Layout::RebuildNow(list);

  // A row taken out of the list by a field of its element.
  element.ignoreLayout = true;
  Layout::RebuildNow(list);
  EXPECT_FLOAT_EQ(list.rect()->size().y, 9 + 24 + 10 + 60 + 5);
  // The counting measurer goes out of scope here, and the default must not keep pointing at it.
  SetDefaultTextLayout(&metrics);
}

// Lays out as a list does and counts how often.
struct CountingList : LinearLayout {
  int layouts = 0;
  void SetLayout(Axis axis) override {
    // Counts passes rather than rebuilds, since the layout calls this once for each axis it sets.
    ++layouts;
    LinearLayout::SetLayout(axis);
  }
};

TEST_F(UiLayoutTest, ChangesOutsideAListDoNotLayItOutAgain) {
  Node& list = Box("list", *canvas, {110, 100});
  auto& l = list.Add<CountingList>();
  l.controlChildWidth = l.controlChildHeight = true;
  Node& row = Box("row", list, {0, 0});
  row.Add<Text>().SetText("a row");
  Node& elsewhere = Box("elsewhere", *canvas, {50, 50});
  auto& other = elsewhere.Add<Text>();
  Layout::RebuildNow(list);
  // A baseline taken after the first full layout; the checks compare with it instead of assuming
  // how many passes that took.
  const int first = l.layouts;

  other.SetText("news elsewhere");  // asks for its own relayout
  other.fontSize = 30;
  elsewhere.rect()->SetSizeDelta({60, 60});
  Layout::RebuildNow(list);
  // Even a direct request runs no pass on the list, because neither the list nor anything below it
  // has changed.
  EXPECT_EQ(l.layouts, first);

  row.Get<Text>()->SetText("a row that changed");
  Layout::RebuildNow(list);
  EXPECT_GT(l.layouts, first);
}

TEST_F(UiLayoutTest, RowsDestroyedSinceTheLastLayoutAreNotReadAgain) {
  // Plain rows: nothing on them asks for a relayout when they go.
  LinearLayout& l = FittedList();
  Node& list = l.node();
  std::vector<Node*> rows;
  for (int i = 0; i < 3; ++i) {
    Node& row = Box("row" + std::to_string(i), list, {0, 0});
    row.Add<LayoutElement>().preferredHeight = 10;
    rows.push_back(&row);
  }
  // Gives the destroyed row a child of its own, so that more than one level below the list
  // disappears.
  Node& inner = Box("inner", *rows[1], {5, 5});  // below a row that goes
  Layout::RebuildNow(list);
  EXPECT_FLOAT_EQ(list.rect()->size().y, 5 + 3 * 10 + 2 * 4 + 5);

  // From the end of the next step on, rows[1] and inner refer to nodes that are gone and must not
  // be used.
  Destroy(*rows[1]);
  engine->Step();  // gone at the end of the frame; the layout phase has looked again
  (void)inner;
  Layout::RebuildNow(list);
  // Two rows and one spacing remain, so the height falls from 48 to 34.
  EXPECT_FLOAT_EQ(list.rect()->size().y, 5 + 2 * 10 + 4 + 5);
}

// Uses bare layout objects without nodes or an engine, since only the revision number is under
// test.
TEST(LayoutSettingTest, OnlyAWriteThatChangesTheValueCounts) {
  LinearLayout l;
  GridLayout g;
  const uint64_t start = LayoutSettingsRevision();
  // These four writes repeat the default values. Should a default change, the check after them
  // would fail.
  l.spacing = 0;
  l.padding.left = 0;
  g.cellSize = {100, 100};
  l.vertical = true;
  EXPECT_EQ(LayoutSettingsRevision(), start) << "values written again";
  // The writes run in order on the same two objects, so each must differ from the value left by
  // the one before: spacing goes from 0 to 2 and then to 3, which is checked at the end.
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"a float", [&] { l.spacing = 2; }},
      {"a float by +=", [&] { l.spacing += 1; }},
      {"a part of the padding", [&] { l.padding.left = 3; }},
      {"the padding whole", [&] { l.padding = {1, 2, 3, 4}; }},
      {"a part of a size", [&] { g.cellSize.x = 50; }},
      {"a size whole", [&] { g.cellSize = {1, 1}; }},
      {"an enum", [&] { g.constraint = GridLayout::Constraint::FixedRowCount; }},
      {"a flag", [&] { l.reverse = true; }},
  };
  for (const auto& [what, write] : writes) {
    const uint64_t before = LayoutSettingsRevision();
    write();
    EXPECT_GT(LayoutSettingsRevision(), before) << what;
  }
  EXPECT_EQ(l.spacing, 3);
  EXPECT_EQ(Vec2(g.cellSize), (Vec2{1, 1}));
}

// Stores the size found at the moment of each notice, so an extra notice or one sent with an
// intermediate size would show up in the list.
struct SizeProbe : Component {
  std::vector<Vec2> sizes;
  void OnRectSizeChanged() override { sizes.push_back(node().rect()->size()); }
};

// Sits beside the real layout on the same node and is called in the same passes, which lets a test
// count them without changing any rect.
struct PassCounter : Component, LayoutController {
  int calls = 0;
  void SetLayout(Axis) override { ++calls; }
};

TEST_F(UiLayoutTest, RebuildDeliversOneSizeNoticeWithTheFinalSizeAndSchedulesNothing) {
  Node& list = Box("list", *canvas, {300, 200});
  auto& l = list.Add<LinearLayout>();
  l.controlChildWidth = l.controlChildHeight = l.childForceExpandWidth = l.childForceExpandHeight = true;
  auto& counter = list.Add<PassCounter>();
  Node& a = Item("a", list, {50, 50});
  Node& b = Item("b", list, {50, 50});
  auto& probeA = a.Add<SizeProbe>();
  b.Add<SizeProbe>();
  engine->Step();
  // The first step delivered the notices of the initial layout; clearing them leaves only what the
  // change below causes.
  probeA.sizes.clear();
  counter.calls = 0;

  b.SetActive(false);  // the group notices the change of its children by itself
  engine->Step();
  ASSERT_EQ(probeA.sizes.size(), 1u);
  EXPECT_EQ(probeA.sizes[0], (Vec2{300, 200}));
  EXPECT_EQ(counter.calls, 2);  // one rebuild: one horizontal and one vertical pass

  probeA.sizes.clear();
  b.SetActive(true);
  Layout::RebuildNow(list);  // synchronous
  ASSERT_EQ(probeA.sizes.size(), 1u);
  // With b back, the two equal children share the height of 200, as the list has neither padding
  // nor spacing here.
  EXPECT_EQ(probeA.sizes[0], (Vec2{300, 100}));
  counter.calls = 0;
  engine->Step(2);
  EXPECT_EQ(counter.calls, 0);  // the notices inside the rebuild scheduled no other
}

// The list does not control child sizes, so it places b by the actual height of a: 40 + 10 = 50,
// and after the resize 90 + 10 = 100. No rebuild is requested here; the frame's layout phase has
// to pick up the resize.
TEST_F(UiLayoutTest, ListFollowsAChildResizedByCode) {
  Node& list = Box("list", *canvas, {300, 500});
  list.Add<LinearLayout>().spacing = 10;
  Node& a = Box("a", list, {100, 40});
  Node& b = Box("b", list, {100, 40});
  engine->Step();
  EXPECT_FLOAT_EQ(InParent(b).y, 50);
  a.rect()->SetSizeWithCurrentAnchors(Axis::Vertical, 90);
  engine->Step();
  EXPECT_FLOAT_EQ(InParent(b).y, 100);
}

TEST_F(UiLayoutTest, CanvasCoversTheScreenAtTheScalerFactor) {
  testing_support::UseScreenSize(540, 1200);
  // Clears the device info provider however the test ends, so the small screen does not carry over
  // into tests that run later.
  struct Restore {
    ~Restore() { Natives::Set<DeviceInfoProvider>(nullptr); }
  } restore;
  Node& root = NewUiObject("Scaled");
  auto& c = root.Add<Canvas>();
  auto& scaler = root.Add<CanvasScaler>();
  EXPECT_FLOAT_EQ(c.scaleFactor(), 0.5f);  // matches the width of 1080
  // The canvas size is the screen divided by the factor, 540 / 0.5 by 1200 / 0.5, while its world
  // rect stays in screen pixels.
  EXPECT_EQ(root.rect()->size(), (Vec2{1080, 2400}));
  Rect r = WorldRect(root);
  EXPECT_EQ(r, (Rect{0, 0, 540, 1200}));

  scaler.matchWidthOrHeight = 1;  // now the height of 1920
  // The new match value is applied during the frame: 1200 / 1920 = 0.625, which makes the canvas
  // 540 / 0.625 = 864 wide.
  engine->Step();
  EXPECT_FLOAT_EQ(c.scaleFactor(), 0.625f);
  EXPECT_NEAR(root.rect()->size().x, 864, 1e-3);
}

}  // namespace
