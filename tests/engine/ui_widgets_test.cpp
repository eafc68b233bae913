/*
 * Drives the UI controls through the engine the way a player would, with scripted taps, drags and
 * typing, and checks the values, event order and layout that result. The fixture owns the canvas
 * root, fixed text metrics and the input script; tests hang widgets under the root, queue input
 * and step the engine so that the input reaches them. Listeners write what they hear into a vector
 * or log, which is then compared. Setters on sliders, dropdowns and scroll views act at once and
 * need no step. Rects are world coordinates with y pointing up, so a list scrolled towards its end
 * has a rising top edge.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/graphic.h"
#include "support/engine_fixture.h"

using namespace eng;
using namespace eng::ui;
using testing_support::EngineTest;

namespace {

using eng::ui::Image;

class UiWidgetsTest : public EngineTest {
 protected:
  UiWidgetsTest() {
    // The default layout is a pointer into this fixture, so the destructor resets it before the
    // metrics member is gone.
    SetDefaultTextLayout(&metrics);
    root = &NewUiObject("Canvas");
    root->Add<Canvas>();
  }
  ~UiWidgetsTest() override { SetDefaultTextLayout(nullptr); }

  // Places a child by world coordinates: anchors and pivot sit at the bottom-left corner, so the
  // size delta is the full size and the position is an offset from the parent's corner. Under a
  // parent at (100, 100), a rect at (150, 120) gets the anchored position (50, 20). The parent's
  // rect is read once, here, so place the parent first.
  Node& Panel(const std::string& name, Node& parent, Rect r) {
    Node& n = NewUiObject(name, &parent);
    RectTransform& t = *n.rect();
    t.SetAnchors({0, 0}, {0, 0});
    t.SetPivot({0, 0});
    Rect p = WorldRect(parent);
    t.SetAnchoredPosition({r.x - p.x, r.y - p.y});
    t.SetSizeDelta({r.width, r.height});
    return n;
  }

  FixedMetricsText metrics;
  Node* root = nullptr;
  InputScript input;
};

TEST_F(UiWidgetsTest, SliderClampsRoundsAndNotifiesOnlyOnChange) {
  Node& n = Panel("slider", *root, {100, 100, 400, 40});
  n.Add<Image>();
  auto& s = n.Add<Slider>();
  s.maxValue = 10;
  std::vector<float> heard;
  s.onValueChanged.Add([&](float v) { heard.push_back(v); });
  // One row of the table: how to set, what to set, the value expected afterwards, and whether a
  // listener should hear it.
  struct Step {
    bool whole, notify;
    float set, value;
    bool heard;
  };
  // The rows build on each other, since a notification depends on the value left by the row
  // before. 12 clamps to 10 and is heard, then 15 also clamps to 10 and is silent. 2.4 rounds to 2
  // and is heard, then 2.2 rounds to the same 2. The silent 7 is what makes the NaN row, which
  // falls back to 0, count as a change.
  const std::vector<Step> steps = {
      {false, true, 5, 5, true},     {false, true, 5, 5, false},   {false, true, 12, 10, true},
      {false, true, 15, 10, false},  {false, true, -1, 0, true},   {true, true, 2.4f, 2, true},
      {true, true, 2.2f, 2, false},  {false, false, 7, 7, false},  {false, true, NAN, 0, true},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& st = steps[i];
    heard.clear();
    s.wholeNumbers = st.whole;
    if (st.notify)
      s.SetValue(st.set);
    else
      s.SetValueWithoutNotify(st.set);
    EXPECT_FLOAT_EQ(s.value(), st.value) << "step " << i;
    EXPECT_EQ(heard.size(), st.heard ? 1u : 0u) << "step " << i;
  }

  // A press sets the value from the pointer; the fill follows.
  Node& fill = NewUiObject("fill", &n);
  s.fillRect = &fill;
  // The slider spans x from 100 to 500, so x = 200 is a quarter of the way: 0.25 * 10 = 2.5. The
  // last row left the value at 0 and whole numbers off, so nothing rounds it.
  input.Tap({200, 120});
  engine->Step();
  EXPECT_FLOAT_EQ(s.value(), 2.5f);
  EXPECT_FLOAT_EQ(fill.rect()->anchorMax().x, 0.25f);
  s.interactable = false;
  // This press lies at the far right end, so a slider that still took input would leave 2.5.
  input.Tap({500, 120});
  engine->Step();
  EXPECT_FLOAT_EQ(s.value(), 2.5f);
}

TEST_F(UiWidgetsTest, TypingIntoAFieldRaisesItsEventsInOrder) {
  Node& n = Panel("field", *root, {100, 100, 400, 60});
  n.Add<Image>();
  auto& f = n.Add<InputField>();
  Node& shown = NewUiObject("text", &n);
  f.textComponent = &shown.Add<Text>();
  f.placeholder = &NewUiObject("placeholder", &n).Add<Text>();
  std::vector<std::string> log;
  f.onSelect.Add([&](std::string t) { log.push_back("select:" + t); });
  f.onValueChanged.Add([&](std::string t) {
    // Records whether the keyboard is up at the moment of the event, which proves that it opens
    // before the first character arrives and closes only after the last.
    log.push_back("value:" + t + (SoftKeyboard::visible() ? " (keyboard)" : ""));
  });
  f.onEndEdit.Add([&](std::string t) { log.push_back("end:" + t); });
  f.onDeselect.Add([&](std::string t) { log.push_back("deselect:" + t); });

  input.TypeInto(f, "hé!");
  engine->Step();
  // One value event per character, although é takes two bytes in UTF-8. The end event comes before
  // the deselect event, and both carry the final text.
  EXPECT_EQ(log, (std::vector<std::string>{"select:", "value:h (keyboard)", "value:hé (keyboard)",
                                           "value:hé! (keyboard)", "end:hé!", "deselect:hé!"}));
  EXPECT_EQ(f.textComponent->text(), "hé!");
  EXPECT_FALSE(f.placeholder->enabled());
  EXPECT_FALSE(f.isFocused());
  EXPECT_FALSE(SoftKeyboard::visible());

  // The limit counts characters; a single-line field drops line breaks.
  log.clear();
  f.SetTextWithoutNotify("");
  EXPECT_TRUE(f.placeholder->enabled());
  f.characterLimit = 3;
  // The line break is dropped before it can use up the limit: a, b and c fill the three places,
  // and d, e and f are refused.
  input.TypeInto(f, "ab\ncdef");
  engine->Step();
  EXPECT_EQ(f.text(), "abc");

  // Read-only: focus and end, but no change.
  log.clear();
  f.readOnly = true;
  input.TypeInto(f, "x");
  engine->Step();
  EXPECT_EQ(log, (std::vector<std::string>{"select:abc", "end:abc", "deselect:abc"}));
}

TEST_F(UiWidgetsTest, TapFocusesAFieldAndCancellingTheKeyboardRevertsIt) {
  Node& n = Panel("field", *root, {100, 100, 400, 60});
  n.Add<Image>();
  auto& f = n.Add<InputField>();
  f.SetText("old");
  Panel("elsewhere", *root, {600, 600, 100, 100}).Add<Image>();
  std::vector<std::string> log;
  f.onKeyboardStatusChanged.Add([&](KeyboardStatus s) { log.push_back("status:" + std::to_string(int(s))); });
  f.onValueChanged.Add([&](std::string t) { log.push_back("value:" + t); });
  f.onEndEdit.Add([&](std::string t) { log.push_back("end:" + t); });
  // Sets the height the keyboard reports while it is shown; once it closes, the height is 0 again.
  SoftKeyboard::SetShownHeight(700);

  input.Tap({300, 130});
  engine->Step();
  ASSERT_TRUE(f.isFocused());
  EXPECT_EQ(InputField::focused(), &f);
  EXPECT_FLOAT_EQ(SoftKeyboard::height(), 700);
  EXPECT_EQ(f.selectionAnchor(), 3);  // caret at the end
  // Selects the whole of the old text, so the first typed character replaces it and the next two
  // append: n, ne, new.
  f.SetSelection(0, 3);
  f.Type("new");  // replaces the selection
  EXPECT_EQ(f.text(), "new");
  input.CancelKeyboard();
  engine->Step();
  // The status change to cancelled is heard first, then the return to the text held when editing
  // began, then the end event with that restored text.
  EXPECT_EQ(log, (std::vector<std::string>{"status:0", "value:n", "value:ne", "value:new", "status:2", "value:old",
                                           "end:old"}));
  EXPECT_EQ(SoftKeyboard::status(), KeyboardStatus::Canceled);
  EXPECT_FLOAT_EQ(SoftKeyboard::height(), 0);

  // Pressing anywhere else ends editing.
  input.Tap({300, 130});
  engine->Step();
  ASSERT_TRUE(f.isFocused());
  // Lands on the other panel, which has an image to receive the press. Leaving the field this way
  // ends with Done, not Canceled.
  input.Tap({650, 650});
  engine->Step();
  EXPECT_FALSE(f.isFocused());
  EXPECT_EQ(SoftKeyboard::status(), KeyboardStatus::Done);
}

TEST_F(UiWidgetsTest, DropdownClampsAndShowsTheChosenOption) {
  Node& n = Panel("dropdown", *root, {0, 0, 200, 50});
  auto& d = n.Add<Dropdown>();
  d.captionText = &NewUiObject("caption", &n).Add<Text>();
  d.options = {"English", "Deutsch", "Français"};
  std::vector<int> heard;
  d.onValueChanged.Add([&](int v) { heard.push_back(v); });
  d.SetValue(2);
  d.SetValue(2);
  d.SetValue(9);
  d.SetValue(-3);
  // Four calls give two events: 2 is heard, the second 2 is no change, 9 clamps to the last index
  // 2 and is silent, and -3 clamps to 0 and is heard.
  EXPECT_EQ(heard, (std::vector<int>{2, 0}));
  EXPECT_EQ(d.captionText->text(), "English");
  d.options.clear();
  d.SetValue(1);  // no options: stays at 0, nothing to show
  EXPECT_EQ(d.value(), 0);
  EXPECT_EQ(d.captionText->text(), "");
}

// A 400 high view over a 1000 high list, so there are 600 units to scroll. The list's top edge is
// at 500 when scrolled to the top and at 1100 when scrolled to the bottom.
class ScrollViewTest : public UiWidgetsTest {
 protected:
  ScrollViewTest() {
    view = &Panel("view", *root, {100, 100, 400, 400});
    view->Add<Image>();
    view->Add<Mask>();
    content = &NewUiObject("content", view);
    RectTransform& c = *content->rect();
    c.SetAnchors({0, 1}, {1, 1});  // a list hanging from the top
    c.SetPivot({0, 1});
    // The anchors stretch across the view's width, so a width delta of 0 means the same width as
    // the view, while the height is absolute because both anchors share one y.
    c.SetSizeDelta({0, 1000});
    scroll = &view->Add<ScrollView>();
    scroll->content = content;
    scroll->horizontal = false;
    scroll->onValueChanged.Add([this](Vec2 p) { heard.push_back(p); });
  }
  float ContentTop() const { return WorldRect(*content).yMax(); }

  Node* view = nullptr;
  Node* content = nullptr;
  ScrollView* scroll = nullptr;
  std::vector<Vec2> heard;
};

TEST_F(ScrollViewTest, NormalizedPositionMovesTheContentBothWays) {
  EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 1);  // at the top
  scroll->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(WorldRect(*content).yMin(), 100);  // bottom on the view's bottom
  scroll->SetNormalizedPosition({0, 0.5f});
  // Half of the 600 unit range lifts the top edge by 300 from its resting place at 500.
  EXPECT_FLOAT_EQ(ContentTop(), 500 + 300);
  EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 0.5f);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_FLOAT_EQ(heard[1].y, 0.5f);

  // Moved by code: reported once, in the next late step.
  heard.clear();
  content->rect()->SetAnchoredPosition({0, 0});
  // Two steps, so that a second report of the same move would show up in the count.
  engine->Step(2);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FLOAT_EQ(heard[0].y, 1);
}

TEST_F(ScrollViewTest, DragScrollsAndAPullPastTheTopSpringsBack) {
  scroll->inertia = false;
  // Finger up by 200 in steps of 50: the list follows from where the drag began (no jump).
  input.Drag({300, 300}, {300, 500}, 4);
  engine->Step(input.framesPending());
  // The finger travels 200 but the list only 150: the first step of 50 starts the drag, and
  // following begins from there.
  EXPECT_NEAR(ContentTop(), 650, 0.01);
  scroll->SetVerticalNormalizedPosition(1);

  input.Drag({300, 500}, {300, 300}, 4);  // down by 200 at the top: pulled past the end, with resistance
  engine->Step(input.framesPending());
  float pulled = 500 - ContentTop();
  // The bounds are loose on purpose: the list must give way visibly, yet by less than the 150 that
  // an unresisted drag would give.
  EXPECT_GT(pulled, 20);
  EXPECT_LT(pulled, 150);
  EXPECT_GT(heard.back().y, 1);
  // The spring back works with inertia switched off; that flag governs only the glide after a
  // release.
  engine->RunFor(1);
  EXPECT_NEAR(ContentTop(), 500, 0.01);
  EXPECT_NEAR(heard.back().y, 1, 1e-4);

  // A flick glides on after release, slows down and stays within the ends.
  scroll->inertia = true;
  input.Drag({300, 300}, {300, 500}, 4);
  engine->Step(input.framesPending());
  float released = ContentTop();
  engine->Step();
  EXPECT_GT(ContentTop(), released);
  engine->RunFor(8);
  // Compared exactly, so the glide must come to a full stop and not just become very slow.
  EXPECT_EQ(scroll->velocity(), (Vec2{0, 0}));
  EXPECT_LE(ContentTop(), 1100.01f);  // the bottom end
}

TEST_F(UiWidgetsTest, ClonedButtonCallsIntoItsOwnCopy) {
  struct Counter : Component {
    int hits = 0;
  };
  Node& templ = Panel("template", *root, {0, 0, 100, 100});
  templ.Add<Image>();
  auto& counter = templ.Add<Counter>();
  auto& button = templ.Add<Button>();
  // The target is passed beside the callback and handed back as its argument, which lets cloning
  // swap in the copy's own counter. A captured reference would keep pointing at the template.
  button.onClick.AddPersistent(counter, [](Counter& c) { ++c.hits; });
  button.onClick.Add([] {});  // run-time listeners stay behind

  Node& copy = Instantiate(templ, root);
  // Moves the copy clear of the template, which covers 0 to 100, so that the tap can hit only the
  // copy.
  copy.rect()->SetAnchoredPosition({500, 500});
  ASSERT_EQ(copy.Get<Button>()->onClick.Count(), 1u);
  input.TapNode(copy);
  engine->Step();
  EXPECT_EQ(copy.Get<Counter>()->hits, 1);
  EXPECT_EQ(counter.hits, 0);
}

TEST_F(UiWidgetsTest, DrawListGivesOrderAlphaAndClipForTheRenderer) {
  Node& panel = Panel("panel", *root, {0, 0, 500, 500});
  panel.Add<Image>().color = {1, 0, 0, 0.5f};
  panel.Add<OpacityGroup>().SetAlpha(0.5f);
  panel.Add<Mask>().showMaskGraphic = false;
  Node& icon = Panel("icon", panel, {400, 400, 200, 200});
  auto& img = icon.Add<Image>();
  // Above the range on purpose; the draw list must carry it clamped to 1.
  img.SetFillAmount(1.5f);
  auto sprite = std::make_shared<Sprite>();
  sprite->name = "sheep";
  img.sprite = sprite;
  icon.Add<OpacityGroup>().SetAlpha(0.4f);
  Node& label = Panel("label", panel, {10, 10, 100, 20});
  label.Add<Text>().SetText("Baa");
  label.Add<DrawOrderGroup>().order = -1;  // lifted below the canvas
  Panel("bare", panel, {0, 0, 50, 50});    // nothing to draw

  auto items = CollectDrawList();
  // The panel stays in the list although its graphic is hidden by the mask setting; it is only
  // marked as not visible. The bare node gives no item.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].node, &label);
  EXPECT_EQ(items[0].sortOrder, -1);
  EXPECT_EQ(items[1].node, &panel);
  EXPECT_FALSE(items[1].visible);
  // The image's own alpha times its group's: 0.5 * 0.5.
  EXPECT_FLOAT_EQ(items[1].color.a, 0.25f);
  const DrawItem& i = items[2];
  EXPECT_EQ(i.node, &icon);
  // Groups multiply down the tree: 0.5 from the panel times 0.4 from the icon. The icon's colour
  // is opaque, so its final alpha is the same 0.2.
  EXPECT_FLOAT_EQ(i.groupAlpha, 0.2f);
  EXPECT_FLOAT_EQ(i.color.a, 0.2f);
  ASSERT_TRUE(i.clip.has_value());
  EXPECT_EQ(*i.clip, (Rect{0, 0, 500, 500}));
  // Bounds are not cut by the clip: the icon reaches to 600 while the mask ends at 500, and the
  // renderer gets both rects.
  EXPECT_EQ(i.bounds, (Rect{400, 400, 200, 200}));
  EXPECT_FLOAT_EQ(static_cast<Image*>(i.graphic)->fillAmount(), 1);
  EXPECT_EQ(static_cast<Image*>(i.graphic)->sprite->name, "sheep");
}

TEST_F(UiWidgetsTest, TextMeasuresWhileInactive) {
  Node& hidden = Panel("hidden", *root, {0, 0, 50, 100});
  hidden.SetActive(false);
  auto& t = hidden.Add<Text>();
  t.fontSize = 10;
  t.SetText("one two three");  // 10 characters per line at 50 px
  // Lays the text out on demand, since the node is inactive and no step is run.
  t.ForceUpdate();
  EXPECT_EQ(t.lineCount(), 2);
  // Two lines of 11. Each character is 5 wide at this size, so the 13 characters need 65 on one
  // line, and a 50 wide box breaks after "two".
  EXPECT_FLOAT_EQ(t.renderedHeight(), 22);
  EXPECT_FLOAT_EQ(t.preferredWidth(), 65);
  t.SetText("");
  EXPECT_EQ(t.lineCount(), 0);
  EXPECT_FLOAT_EQ(t.renderedHeight(), 0);
}

}  // namespace
