// Small controls screens share: the checkbox, the logarithmic slider, press
// and creation actions, pull-to-load for lists and the countdown text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "ui/checkbox_simple_script.h"
#include "ui/loading_visual_trigger_script.h"
#include "ui/localization_manager.h"
#include "ui/localization_start_helper.h"
#include "ui/on_mouse_down_do_script.h"
#include "ui/on_start_do_list.h"
#include "ui/show_countdown_text_script.h"
#include "ui/slider_custom_scaler_script.h"
#include "ui/vertical_layout_refresh.h"

using eng::Node;
using eng::Vec2;
using sheep::CheckboxSimpleScript;
using sheep::LoadingVisualTriggerScript;
using sheep::ShowCountdownTextScript;
using sheep::SliderCustomScalerScript;

namespace {

// Shared base for the control tests: a canvas in a fresh engine, plus helpers that make boxes and
// play taps. The canvas has to exist before Box is called, as it is the default parent.
class ControlsTest : public testing_support::EngineTest {
 protected:
  ControlsTest() {
    canvas = &eng::NewUiObject("Canvas");
    canvas->Add<eng::ui::Canvas>();
  }
  // A hit-testable box on the canvas.
  Node& Box(const std::string& name, Vec2 size, Node* parent = nullptr, bool active = true) {
    Node& n = eng::NewUiObject(name, parent ? parent : canvas, active);
    n.rect()->SetSizeDelta(size);
    // The image is what pointer input hits. A box that lies over another and should let input
    // through must switch off its raycastTarget.
    n.Add<eng::ui::Image>();
    return n;
  }
  void Tap(Vec2 at) {
    eng::InputScript in;
    in.Tap(at);
    // Plays the whole script, so press and release are both over when Tap returns.
    engine->Step(in.framesPending());
  }

  Node* canvas = nullptr;
};

// ---- checkbox ----------------------------------------------------------------------------

TEST_F(ControlsTest, ClickingACheckboxFlipsItsMarkAndTellsEachNewValue) {
  Node& box = Box("Box", {80, 80});
  Node& mark = Box("Mark", {40, 40}, &box);
  auto& button = box.Add<eng::ui::Button>();
  int strayClicks = 0;
  button.onClick.Add([&] { ++strayClicks; });  // the box takes the click over
  auto& check = box.Add<CheckboxSimpleScript>();
  check.checkTransform = &mark;
  std::vector<bool> told;
  check.onButtonChange.Add([&](bool v) { told.push_back(v); });
  // The checkbox starts in this frame and brings the mark, which was made active, in line with its
  // unchecked value.
  engine->Step();
  EXPECT_FALSE(mark.activeSelf()) << "starts unchecked";

  const eng::Rect r = eng::ui::WorldRect(box);
  Tap({r.x + r.width / 2, r.y + r.height / 2});
  EXPECT_TRUE(check.IsChecked());
  EXPECT_TRUE(mark.activeSelf());
  Tap({r.x + r.width / 2, r.y + r.height / 2});
  EXPECT_FALSE(check.IsChecked());
  EXPECT_FALSE(mark.activeSelf());
  // One entry per click with the value after it, so a click that told twice or told the old value
  // would fail.
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_EQ(strayClicks, 0);
}

TEST_F(ControlsTest, ACheckboxWithAProviderReadsAndWritesThroughIt) {
  // A setter counts only together with a provider; alone it is ignored and the box keeps its own
  // value. A provider without a setter is read-only, so a toggle leaves false in place and warns.
  struct Case {
    const char* name;
    bool provider, setter;
    bool afterToggle;  // the value read after one toggle from false
    bool warns;
  } cases[] = {
      {"stored value", false, false, true, false},
      {"provider and setter", true, true, true, false},
      {"provider without setter", true, false, false, true},
      {"setter alone is ignored", false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node& box = Box(c.name, {80, 80});
    Node& mark = Box("Mark", {40, 40}, &box);
    auto& check = box.Add<CheckboxSimpleScript>();
    check.checkTransform = &mark;
    bool setting = false;
    int writes = 0;
    if (c.provider) check.boolValueProvider = [&] { return setting; };
    // The comma runs both parts, storing the value and counting the write.
    if (c.setter) check.boolValueSetter = [&](bool v) { setting = v, ++writes; };
    engine->Step();
    // Starts after the first frame, so only warnings from the toggle are counted.
    eng::LogCapture log;
    check.ToggleChecked();
    EXPECT_EQ(check.IsChecked(), c.afterToggle);
    EXPECT_EQ(mark.activeSelf(), c.afterToggle);
    EXPECT_EQ(writes, c.provider && c.setter ? 1 : 0);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), c.warns ? 1 : 0);
    check.boolValueProvider = nullptr;  // it outlives this case's locals
    check.boolValueSetter = nullptr;
  }
}

TEST_F(ControlsTest, ACheckboxShowsAValueChangedElsewhereWhenEnabledAgain) {
  Node& box = Box("Box", {80, 80});
  Node& mark = Box("Mark", {40, 40}, &box);
  auto& check = box.Add<CheckboxSimpleScript>();
  check.checkTransform = &mark;
  bool setting = false;
  check.boolValueProvider = [&] { return setting; };
  engine->Step();
  // The value changes while the box is off, with no event to announce it. No frame is stepped
  // after switching on, so the mark must be updated while the box is being enabled.
  box.SetActive(false);
  setting = true;
  box.SetActive(true);
  EXPECT_TRUE(mark.activeSelf());
}

// ---- scaled slider -----------------------------------------------------------------------

class SliderTest : public ControlsTest {
 protected:
  // Does not step, so a test chooses whether the slider has started before it is used. A further
  // call points slider at the new control, while heard goes on collecting from all of them.
  SliderCustomScalerScript& Make(float min, float max) {
    Node& n = Box("Slider", {400, 40});
    slider = &n.Add<eng::ui::Slider>();
    auto& s = n.Add<SliderCustomScalerScript>();
    s.minValue = min;
    s.maxValue = max;
    s.onValueChanged.Add([this](float v) { heard.push_back(v); });
    return s;
  }
  eng::ui::Slider* slider = nullptr;
  std::vector<float> heard;
};

TEST_F(SliderTest, StartsAtOneSilentlyAndAUserMoveToTheEndGivesTheMaximum) {
  auto& s = Make(0.5f, 2);
  engine->Step();
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);  // log 2 / log 4
  EXPECT_FLOAT_EQ(s.GetScaledValue(), 1);
  // Starting moves the slider to its default, which must not look like a change made by the user.
  EXPECT_TRUE(heard.empty());
  const eng::Rect r = eng::ui::WorldRect(slider->node());
  eng::InputScript in;
  // The drag ends 50 px beyond the right edge, so the position has to be limited to 1, which
  // stands for the maximum of 2.
  in.Drag({r.x + r.width / 2, r.y + r.height / 2}, {r.x + r.width + 50, r.y + r.height / 2}, 5);
  engine->Step(in.framesPending());
  // Fatal on failure, because back() on an empty vector is undefined.
  ASSERT_FALSE(heard.empty());
  EXPECT_FLOAT_EQ(heard.back(), 2);
}

TEST_F(SliderTest, ScaledValuesMapToPositionsAndBackOnALogScale) {
  auto& s = Make(0.5f, 2);
  // The position is log(value / min) / log(max / min). For 0.7071 that is log 1.4142 / log 4 =
  // 0.25, and for 1.4142 it is log 2.8284 / log 4 = 0.75. Zero and negative values have no
  // logarithm, so they must be limited to the minimum first.
  struct Case {
    float value;
    float raw;
    bool warns;  // outside the range: limited to the nearer end
  } cases[] = {
      {0.5f, 0, false}, {0.70710678f, 0.25f, false}, {1.41421356f, 0.75f, false},
      {2, 1, false},    {3, 1, true},                {0.1f, 0, true},
      {0, 0, true},     {-4, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    eng::LogCapture log;
    // No frame has run before the first case, so setting a value must also work on a slider that
    // has not been through a step.
    s.SetScaledValue(c.value, false);
    EXPECT_NEAR(slider->value(), c.raw, 1e-5f);
    // Reading back gives the limited value, not the one asked for: 3 reads as 2 and -4 as 0.5.
    EXPECT_NEAR(s.GetScaledValue(), std::clamp(c.value, 0.5f, 2.f), 1e-5f);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), c.warns ? 1 : 0);
  }
  EXPECT_TRUE(heard.empty()) << "values set from code without event stay silent";
}

TEST_F(SliderTest, AnEventfulSetIsHeardWithTheLimitedValue) {
  auto& s = Make(0.5f, 2);
  // Lets the silent return to the default happen first, so it cannot undo the value set below.
  engine->Step();
  eng::LogCapture log;
  s.SetScaledValue(3, true);
  // The warning names the value that was asked for, while the listener gets the limited one.
  EXPECT_TRUE(log.Contains("3.0")) << log.All();
  EXPECT_FLOAT_EQ(slider->value(), 1);
  EXPECT_EQ(heard, (std::vector<float>{2}));
}

TEST_F(SliderTest, TheDefaultOutsideTheRangeGoesToTheNearerEnd) {
  struct Case {
    // The default is 1, which lies below 2 to 8 and above 0.1 to 0.5. In the range 3 to 3 the
    // logarithm of max / min is 0, so the position cannot come from the division and is expected
    // to be 0.
    float min, max, raw, scaled;
  } cases[] = {{2, 8, 0, 2}, {0.1f, 0.5f, 1, 0.5f}, {3, 3, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.min);
    heard.clear();
    eng::LogCapture log;
    auto& s = Make(c.min, c.max);
    s.ReturnToDefault(true);  // starts it, which itself returns to the default
    EXPECT_FLOAT_EQ(slider->value(), c.raw);
    EXPECT_FLOAT_EQ(s.GetScaledValue(), c.scaled);
    // At least one, since both the start and the explicit call may find the default out of range.
    EXPECT_GE(log.Count(eng::LogLevel::Warning), 1);
    // Although an event was asked for, the start has already put the slider at that end, so there
    // is no change to tell.
    EXPECT_TRUE(heard.empty()) << "already at that end: the slider does not move";
  }
}

// ---- press and creation actions ------------------------------------------------------------

TEST_F(ControlsTest, PressActionsRunOnThePressAndCreationActionsBeforeStart) {
  Node& target = Box("Target", {80, 80});
  int presses = 0;
  target.Add<sheep::OnMouseDownDoScript>().actions.Add([&] { ++presses; });
  const eng::Rect r = eng::ui::WorldRect(target);
  eng::InputScript in;
  // Only the press is scripted, so the count below is taken with the pointer still down.
  in.Press({r.x + 10, r.y + 10});
  engine->Step(in.framesPending());
  EXPECT_EQ(presses, 1) << "no need to wait for the release";
  in.Release();
  engine->Step(in.framesPending());
  EXPECT_EQ(presses, 1);

  // Made inactive, so that adding the component does not yet run its actions.
  Node& later = eng::NewObject("Later", nullptr, false);
  int created = 0;
  later.Add<sheep::OnStartDoList>().onStartDo.Add([&] { ++created; });
  engine->Step();
  EXPECT_EQ(created, 0) << "an object never shown is not created yet";
  later.SetActive(true);
  // Checked without a step: the actions run inside SetActive, before any frame. Switching off and
  // on again must not repeat them.
  EXPECT_EQ(created, 1);
  later.SetActive(false);
  later.SetActive(true);
  EXPECT_EQ(created, 1);
}

// ---- pull to load --------------------------------------------------------------------------

class PullTest : public ControlsTest {
 protected:
  // The pull distance for a full indicator. Positions in the tests are given against it: 0.5 of it
  // fills half, and going beyond it arms the trigger.
  static constexpr float kT = 100;

  // A 500-high view with its content pinned at the top edge.
  LoadingVisualTriggerScript& Make(float contentHeight, bool fromBottom, bool withView = true) {
    // Builds a complete new set and points the members at it, so At and Fill work on the latest
    // one. The loads counter is shared by all of them.
    view = &Box("View", {300, 500});
    view->rect()->SetPivot({0.5f, 1});
    content = &Box("Content", {300, contentHeight}, view);
    // Anchor and pivot both at the top edge make y = 0 the rest position. Positive y scrolls into
    // the list and negative y pulls it down past the top.
    content->rect()->SetAnchors({0.5f, 1}, {0.5f, 1});
    content->rect()->SetPivot({0.5f, 1});
    holder = &eng::NewUiObject("Loading", canvas, false);
    fill = &Box("Fill", {50, 50});
    fill->Get<eng::ui::Image>()->raycastTarget = false;  // it sits over the view
    group = &fill->Add<eng::ui::OpacityGroup>();
    refresh = &view->Add<sheep::VerticalLayoutRefresh>();
    auto& t = view->Add<LoadingVisualTriggerScript>();
    t.scrollContent = content;
    // Leaving the view out tests the bottom end without a view height to subtract.
    if (withView) t.scrollView = view;
    t.loadingHolder = holder;
    t.fillingImage = fill->Get<eng::ui::Image>();
    t.fillingImageCanvasGroup = group;
    t.triggerAfterTravel = kT;
    t.fromBottom = fromBottom;
    t.verticalLayoutRefresh = refresh;
    t.onTrigger.Add([this] { ++loads; });
    return t;
  }
  // The list scrolled so its content sits at y (below 0: pulled past the top).
  void At(LoadingVisualTriggerScript& t, float y) {
    content->rect()->SetAnchoredPosition({0, y});
    // Stands in for the scroll view's event. The argument is left empty because the travel is
    // taken from where the content sits.
    t.ScrollTrigger({});
  }
  float Fill() const { return fill->Get<eng::ui::Image>()->fillAmount(); }

  Node *view = nullptr, *content = nullptr, *holder = nullptr, *fill = nullptr;
  eng::ui::OpacityGroup* group = nullptr;
  sheep::VerticalLayoutRefresh* refresh = nullptr;
  int loads = 0;
};

TEST_F(PullTest, TravelIsMeasuredAtTheWatchedEnd) {
  // At the bottom, rest is content height minus view height, but not below 0. For 1000 in 500 that
  // is 500, so y = 550 is 50 past it and fills 50 / 100 = 0.5. A list of 300 rests at 0, so y = 50
  // gives the same. Without a view nothing is subtracted: rest is 1000 and y = 1050 is again 50
  // past.
  struct Case {
    const char* name;
    float contentHeight;
    bool fromBottom, withView;
    float y, fill;  // fill = how far past the end / T
  } cases[] = {
      {"top, pulled down", 1000, false, true, -50, 0.5f},
      {"top, scrolled into the list", 1000, false, true, 300, 0},
      {"bottom, pulled up", 1000, true, true, 550, 0.5f},  // at rest the bottom end is at 500
      {"bottom, at rest", 1000, true, true, 500, 0},
      {"bottom of a short list", 300, true, true, 50, 0.5f},  // it ends at the bottom of the view
      {"bottom without a view", 1000, true, false, 1050, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& t = Make(c.contentHeight, c.fromBottom, c.withView);
    engine->Step();
    At(t, c.y);
    EXPECT_FLOAT_EQ(Fill(), c.fill);
    EXPECT_FLOAT_EQ(group->alpha(), c.fill);
    // Half the distance shows the indicator but does not arm the trigger.
    EXPECT_FALSE(t.armed());
    view->SetActive(false);
  }
}

TEST_F(PullTest, ReleasingPastHalfTheDistanceLoadsOnceAndTheListRearmsNearItsEnd) {
  auto& t = Make(1000, false);
  engine->Step();
  eng::InputScript in;
  // The press only keeps a pointer down, which holds back the load; the list itself is moved by
  // At.
  in.Press({5, 5});  // a finger still on the screen
  engine->Step(in.framesPending());
  At(t, -0.8f * kT);
  EXPECT_FLOAT_EQ(Fill(), 0.8f);
  EXPECT_FALSE(t.armed());
  At(t, -1.2f * kT);
  EXPECT_TRUE(t.armed());
  // 120 of 100 would be 1.2, so the fill is limited to 1.
  EXPECT_FLOAT_EQ(Fill(), 1);
  EXPECT_EQ(loads, 0) << "nothing loads while the finger holds the list";
  in.Release();
  engine->Step(in.framesPending() + 1);

  // At 60 of 100 the list is still past the half mark with the finger gone, which is what lets the
  // armed pull load.
  At(t, -0.6f * kT);
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(holder->activeSelf());
  EXPECT_TRUE(refresh->dirty());
  At(t, -0.55f * kT);
  At(t, -20);
  EXPECT_EQ(loads, 1) << "one load per pull";
  // Kept from the moment of the load at 60, although the list has since moved on to 20.
  EXPECT_FLOAT_EQ(Fill(), 0.6f) << "the indicator holds while loading";
  engine->Step();
  // At 20 from the end the pull still counted as running; at 9 it is over, so the indicator
  // empties and the next pull can arm.
  At(t, -9);
  EXPECT_FALSE(t.armed());
  EXPECT_FLOAT_EQ(Fill(), 0);
  EXPECT_TRUE(refresh->dirty());

  // Armed again, but let go when less than half the distance is left.
  in.Press({5, 5});
  engine->Step(in.framesPending());
  At(t, -1.5f * kT);
  in.Release();
  engine->Step(in.framesPending() + 1);
  // 40 of 100 is under the half mark, so this pull loads nothing, and coming near the end then
  // disarms it.
  At(t, -0.4f * kT);
  At(t, -9);
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(t.armed());
}

TEST_F(PullTest, ARealPullOnAScrollViewLoadsOncePerPull) {
  auto& t = Make(1000, false);
  auto& scroll = view->Add<eng::ui::ScrollView>();
  scroll.content = content;
  scroll.horizontal = false;
  // The listener holds a Ref rather than a pointer, so a scroll event after the script is gone
  // does nothing.
  eng::Ref<LoadingVisualTriggerScript> trigger(&t);
  scroll.onValueChanged.Add([trigger](Vec2 p) {
    if (auto* s = trigger.get()) s->ScrollTrigger(p);
  });
  engine->Step();
  const eng::Rect r = eng::ui::WorldRect(*view);
  const Vec2 from{r.x + r.width / 2, r.y + r.height - 20};
  // The second round shows that the trigger arms again by itself once the list has sprung back.
  for (int pull = 1; pull <= 2; ++pull) {
    SCOPED_TRACE(pull);
    eng::InputScript in;
    in.Drag(from, {from.x, from.y - 800}, 20);
    // Stops before the release, so the armed state is seen while the finger still holds the list
    // and nothing has loaded.
    engine->Step(in.framesPending() - 1);
    EXPECT_TRUE(t.armed()) << "pulled well past the top";
    EXPECT_EQ(loads, pull - 1);
    engine->Step();  // let go; the list springs back
    ASSERT_TRUE(engine->RunUntil([&] { return !t.armed(); }, 3));
    EXPECT_EQ(loads, pull);
  }
}

// ---- countdown text ------------------------------------------------------------------------

class CountdownTest : public ControlsTest {
 protected:
  // The unit letters must be on disk and the folder set before Read, or the countdown texts could
  // not use them. The folder setting and the default text layout are global, so the destructor
  // puts them back.
  CountdownTest() {
    const auto assets = dataFolder / "assets";
    std::filesystem::create_directories(assets / "localization");
    std::ofstream(assets / "localization" / "general.csv") << "Key,English\n"
                                                              "time_days_abbreviation,d\n"
                                                              "time_hours_abbreviation,h\n"
                                                              "time_minutes_abbreviation,m\n"
                                                              "time_seconds_abbreviation,s\n";
    std::ofstream(assets / "localization" / sheep::LocalizationSettings::kFileName)
        << R"({"Sheets": [{"Name": "General", "Id": 1, "File": "general.csv"}]})";
    savedAssets_ = sheep::LocalizationManager::AssetsFolder();
    sheep::LocalizationManager::SetAssetsFolder(assets);
    sheep::LocalizationManager::Read();
    eng::SetDefaultTextLayout(&metrics_);
    // Only the hub's references and clock are used: it is never activated.
    hub = &eng::NewObject("Hub", nullptr, false).Add<sheep::MainScript>();
    sheep::AddManager(eng::NewObject("Helper", nullptr, false), *hub, &sheep::MainScript::localizationStartHelper);
  }
  ~CountdownTest() override {
    // The engine goes first, while the text layout its texts may use still exists. The default
    // layout is then cleared, because it points to a member that is destroyed right after this
    // body.
    engine.reset();
    sheep::LocalizationManager::SetAssetsFolder(savedAssets_);
    eng::SetDefaultTextLayout(nullptr);
  }

  // The latest text replaces text, so Shown reads the newest countdown, while ended counts for all
  // those made in a test.
  ShowCountdownTextScript& Make(int portions = 2, bool localized = true, bool active = true) {
    Node& n = eng::NewUiObject("Countdown", canvas, active);
    text = &n.Add<eng::ui::Text>();
    auto& c = sheep::AddManager<ShowCountdownTextScript>(n, *hub);
    c.max_portions = portions;
    c.in_localized_view = localized;
    c.onCountdownEnded.Add([this] { ++ended; });
    return c;
  }
  // The hub's clock rather than the device's, so targets are set on the same time the countdown
  // counts by.
  eng::DateTime Now() const { return hub->GetServerCorrectedNow(); }
  const std::string& Shown() const { return text->text(); }

  sheep::MainScript* hub = nullptr;
  eng::ui::Text* text = nullptr;
  int ended = 0;

 private:
  eng::FixedMetricsText metrics_;
  std::filesystem::path savedAssets_;
};

TEST_F(CountdownTest, TheTextShowsTheTimeLeftAndTheZeroTextOncePassed) {
  // The largest units come first, and at most portions of them are shown: 90061 s is 86400 + 3600
  // + 60 + 1, one of each. The short form fills up with 00 to the full number of portions. Exactly
  // 0 has not passed yet, so it shows the zero text without ending.
  struct Case {
    double left;
    int portions;
    bool localized;
    std::string text;
    int endedAtOnce;
  } cases[] = {
      {90, 2, true, "1m 30s", 0},
      {60, 2, true, "1m 0s", 0},        // exactly a minute
      {59.5, 2, true, "59s", 0},        // whole seconds, rounded down
      {3600, 2, true, "1h 0m", 0},      // exactly an hour
      {86400, 2, true, "1d 0h", 0},     // exactly a day
      {90061, 4, true, "1d 1h 1m 1s", 0},
      {90061, 4, false, "01:01:01:01", 0},
      {0, 2, true, "0s", 0},            // not yet past
      {-1, 2, true, "0s", 1},
      {-90061, 4, true, "0s", 1},       // long overdue reads as nothing left
      {-90061, 2, false, "00:00", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    ended = 0;
    auto& countdown = Make(c.portions, c.localized);
    engine->Step();
    countdown.SetCountdownTarget(Now().AddSeconds(c.left));
    // No frame runs after the target is set, so both the text and the end of an overdue target
    // must come from that call.
    EXPECT_EQ(Shown(), c.text);
    EXPECT_EQ(ended, c.endedAtOnce);
    // Switched off because ended is shared: the target at exactly 0 would otherwise pass during
    // the next case's step and be counted there.
    countdown.node().SetActive(false);
  }
}

TEST_F(CountdownTest, WithoutATargetItShowsTheZeroTextAndNeverEnds) {
  Make(3, true);
  engine->Step();
  // The unit form shows a single zero whatever the portions, while the short form below has three
  // pairs for three portions.
  EXPECT_EQ(Shown(), "0s");
  auto& shortForm = Make(3, false);
  engine->Step();
  EXPECT_EQ(Shown(), "00:00:00");
  // Restarting without a target must not count as reaching one, even after 2 s.
  shortForm.RestartCountdown();
  engine->RunFor(2);
  EXPECT_EQ(ended, 0);
}

TEST_F(CountdownTest, ItRedrawsOnEachWholeSecondAndEndsOncePerTarget) {
  auto& countdown = Make();
  engine->Step();
  countdown.SetCountdownTarget(Now().AddSeconds(90));
  std::vector<std::string> seen{Shown()};
  // 95 s of frames, 5 s longer than the countdown, so a second end or a text below zero would show
  // up.
  for (int frame = 0; frame < 95 * 60; ++frame) {
    engine->Step();
    // Only changes are kept, so entry i is the text for 90 - i seconds: entry 30 stands for 60 s
    // and reads "1m 0s".
    if (Shown() != seen.back()) seen.push_back(Shown());
  }
  ASSERT_EQ(seen.size(), 91u);  // 1m 30s down to 1s, then 0s
  EXPECT_EQ(seen[1], "1m 29s");
  EXPECT_EQ(seen[30], "1m 0s");
  EXPECT_EQ(seen[31], "59s");
  EXPECT_EQ(seen.back(), "0s");
  EXPECT_EQ(ended, 1);

  countdown.node().SetActive(false);  // enabling again does not end it again
  countdown.node().SetActive(true);
  engine->RunFor(2);
  EXPECT_EQ(ended, 1);

  // A new target can end again. After 4.9 s there is 0.1 s left and the count is unchanged; after
  // 6.1 s it has gone up by one.
  countdown.SetCountdownTarget(Now().AddSeconds(5));
  EXPECT_EQ(Shown(), "5s");
  engine->RunFor(4.9);
  EXPECT_EQ(ended, 1);
  engine->RunFor(1.2);
  EXPECT_EQ(ended, 2);
}

TEST_F(CountdownTest, ATargetPassedWhileHiddenEndsWhenShownAgain) {
  auto& countdown = Make();
  engine->Step();
  countdown.SetCountdownTarget(Now().AddSeconds(30));
  engine->RunFor(5.5);
  // 30 - 5.5 leaves 24.5 s, rounded down to 24.
  EXPECT_EQ(Shown(), "24s");
  countdown.node().SetActive(false);
  engine->RunFor(60);
  EXPECT_EQ(Shown(), "24s") << "hidden: not redrawn";
  EXPECT_EQ(ended, 0);
  // The target is by now more than 35 s past. No step follows, so the redraw and the missed end
  // both have to happen while the node is being enabled.
  countdown.node().SetActive(true);
  EXPECT_EQ(Shown(), "0s");
  EXPECT_EQ(ended, 1);
}

TEST_F(CountdownTest, ItCountsOnTheServersClockNotTheDevices) {
  auto& account = eng::NewObject("Account", nullptr, false).Add<testing_support::ManualAccount>();
  // Gives the hub an account to take the server time from. It is set before the target, since the
  // text is drawn as soon as the target is known.
  hub->userBaseScript = &account;
  auto& countdown = Make();
  engine->Step();
  const eng::DateTime device = eng::Time::DeviceUtcNow();
  account.SetServerClock(device.AddSeconds(3600).ToUnixMs());  // the phone is an hour behind
  // Only 30 s ahead on the server's clock but 3630 s on the device's. Counting by the device would
  // show "1h 0m" and would not end within the 31 s run below.
  countdown.SetCountdownTarget(device.AddSeconds(3630));
  EXPECT_EQ(Shown(), "30s");
  engine->RunFor(31);
  EXPECT_EQ(ended, 1);
}

}  // namespace
