/*
 * Checks how a manager classifies the screen by physical size, scales a holder so that it still
 * fills the safe area, and runs the panel where a player changes that scale. The constructor
 * installs a scripted device and a hub; Rig then builds canvas, panel and sliders around a new
 * manager and runs one frame, in which the manager starts. Screen data and stored player choices
 * must therefore be set before Rig is called. The hub and its player data outlive a rig, so
 * calling Rig twice in one test plays the part of a restart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/input/input_script.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "support/engine_fixture.h"
#include "ui/device_screen_size_manager.h"

using eng::Node;
using eng::Vec2;
using sheep::DeviceScreenSizeManager;
using sheep::GeneralDeviceType;
using Type = sheep::GeneralDeviceType;

namespace {

// A screen of the given physical size in inches at 400 dots per inch, with a
// safe area 100 pixels shorter than the screen.
eng::DeviceInfo Screen(float widthInches, float diagonalInches, eng::DeviceKind kind = eng::DeviceKind::Handheld,
                       float dpi = 400) {
  // Pythagoras gives the height from width and diagonal, so the diagonal must not be smaller than
  // the width. For 2.8 by 6.1 inches it is about 5.42 inches, which makes a screen of 1120 by 2168
  // pixels.
  float heightInches = std::sqrt(diagonalInches * diagonalInches - widthInches * widthInches);
  eng::DeviceInfo d;
  d.dpi = dpi;
  d.kind = kind;
  // Pixels are worked out with a fixed 400, not with dpi. A row that passes a density of 0 thus
  // has the same pixels as the phone and differs just in what the device reports.
  d.screenWidth = static_cast<int>(std::lround(widthInches * 400));
  d.screenHeight = static_cast<int>(std::lround(heightInches * 400));
  d.safeArea = {0, 0, static_cast<float>(d.screenWidth), static_cast<float>(d.screenHeight - 100)};
  return d;
}

class DeviceScreenSizeTest : public testing_support::EngineTest {
 protected:
  DeviceScreenSizeTest() {
    // The fixture keeps a share of the provider, so tests can swap its info later and the next rig
    // sees the new screen.
    device = std::make_shared<eng::ScriptedDeviceInfo>(Screen(2.8f, 6.1f));
    eng::Natives::Set<eng::DeviceInfoProvider>(device);
    Node& hubNode = eng::NewObject("Hub");
    hub = &hubNode.Add<sheep::MainScript>();
    sounds = &eng::NewObject("Sounds").Add<sheep::AudioCommonSoundEffectsScript>();
    // Each switch sound has its own clip name, which lets a test tell from the last play whether
    // an option went on or off.
    sounds->soundEffectsList = {{M::kClickSound, "click.wav", 1},
                                {M::kSwitchOnSound, "on.wav", 1},
                                {M::kSwitchOffSound, "off.wav", 1}};
    hub->audioCommonSoundEffectsScript = sounds;
    engine->Step();
  }
  using M = DeviceScreenSizeManager;

  // The canvas, safe area, holder, panel and manager as the app scene has them;
  // its start step runs with the next frame.
  DeviceScreenSizeManager& Rig() {
    // Removes the rig of an earlier call. References to its manager, nodes or sliders must not be
    // used afterwards.
    if (rig) eng::Destroy(*rig);
    eng::DeviceInfo d = device->info;
    Node& canvas = eng::NewUiObject("Canvas");
    rig = &canvas;
    canvas.Add<eng::ui::Canvas>();
    Node& safe = eng::NewUiObject("SafeArea", &canvas);
    safe.rect()->SetSizeDelta(d.safeArea.size());
    Node& holder = eng::NewUiObject("Holder", &safe);
    holder.rect()->Stretch();
    // The manager sits on the canvas node itself, which is why tests can fetch it again with
    // rig->Get.
    auto& m = sheep::AddManager<DeviceScreenSizeManager>(canvas, *hub);
    m.ParentSafeArea = &safe;
    m.CanvasInnerHolder = &holder;
    // "Panel" has to come before its children, because they look it up as their parent.
    // "Panel/Set" becomes a node "Set" under the panel, while "Icon1" has no slash and goes
    // straight under the canvas. These nodes start inactive, so a visible one was switched on
    // later.
    for (const char* name : {"Panel", "Panel/Set", "Panel/Info", "Panel/Options", "Icon1", "Icon2"}) {
      std::string path = name;
      Node* parent = path.rfind("Panel/", 0) == 0 ? canvas.Find("Panel") : &canvas;
      eng::NewUiObject(path.substr(path.rfind('/') + 1), parent, false);
    }
    m.textSizeChangerPanel = canvas.Find("Panel");
    m.textSizeChangerSetBox = canvas.Find("Panel/Set");
    m.textSizeChangerInfoBox = canvas.Find("Panel/Info");
    m.textSizeChangerOptionsBox = canvas.Find("Panel/Options");
    m.option1Icon = canvas.Find("Icon1");
    m.option2Icon = canvas.Find("Icon2");
    for (int i = 0; i < 2; ++i) {
      auto& slider = eng::NewUiObject("Slider" + std::to_string(i), &canvas).Add<eng::ui::Slider>();
      // The slider range is wider than the scales the manager accepts, so values outside the
      // limits reach it and its own clamping is tested.
      slider.minValue = 0;
      slider.maxValue = 2;
      // Captures the manager and slider by reference; both belong to the same rig as the listener.
      slider.onValueChanged.Add([&m, &slider](float) { m.SetCustomSizeRange(slider); });
      m.sizeSliders.emplace_back(&slider);
    }
    // Added before the first frame, so the resize raised by the start step is counted too.
    m.onCanvasResize.Add([this] { ++resizes; });
    engine->Step();
    return m;
  }

  // The holder's scale, and whether its scaled rect fills the safe area.
  static void ExpectFills(const DeviceScreenSizeManager& m, float scale) {
    Node& holder = *m.CanvasInnerHolder;
    EXPECT_FLOAT_EQ(holder.transform().localScale().x, scale);
    EXPECT_FLOAT_EQ(holder.transform().localScale().y, scale);
    Vec2 safe = m.ParentSafeArea->rect()->size();
    EXPECT_NEAR(holder.rect()->size().x * scale, safe.x, 0.01f);
    EXPECT_NEAR(holder.rect()->size().y * scale, safe.y, 0.01f);
  }
  static bool Shown(const eng::Ref<Node>& n) { return n->activeSelf(); }
  sheep::PlayerData& data() { return hub->GetPlayerData(); }

  std::shared_ptr<eng::ScriptedDeviceInfo> device;
  sheep::MainScript* hub = nullptr;
  sheep::AudioCommonSoundEffectsScript* sounds = nullptr;
  Node* rig = nullptr;
  int resizes = 0;
};

// Size alone does not decide: the same 4 by 7 inch screen is a tablet as a handheld and a PC as a
// desktop or console. The rows share one player data object, so they also show that an automatic
// type is not stored as a choice; otherwise the first row's phone would carry over.
TEST_F(DeviceScreenSizeTest, ScreensClassifyByInchesAndScaleTheHolderToFillTheSafeArea) {
  struct Case {
    const char* what;
    eng::DeviceInfo screen;
    Type type;
    float scale;
  };
  const Case cases[] = {
      {"6.1 inch phone, 2.8 wide", Screen(2.8f, 6.1f), Type::Phone, 1.0f},
      {"8 inch, 4.8 wide", Screen(4.8f, 8), Type::MiniTablet, 0.85f},
      {"7 inch, 4 wide: too wide for a phone, too small for a mini tablet", Screen(4, 7), Type::Tablet, 0.7f},
      {"the same screen on a desktop", Screen(4, 7, eng::DeviceKind::Desktop), Type::PC, 0.6f},
      {"the same screen on a console", Screen(4, 7, eng::DeviceKind::Console), Type::PC, 0.6f},
      {"10.5 inch tablet", Screen(7, 10.5f), Type::Tablet, 0.7f},
      {"24 inch desktop", Screen(20.9f, 24, eng::DeviceKind::Desktop), Type::PC, 0.6f},
      {"a large handheld is not mobile-like", Screen(11, 16), Type::PC, 0.6f},
      {"no reported density", Screen(2.8f, 6.1f, eng::DeviceKind::Handheld, 0), Type::PC, 0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device->info = c.screen;
    DeviceScreenSizeManager& m = Rig();
    EXPECT_EQ(m.autoDeviceType, c.type);
    EXPECT_EQ(m.chosenDeviceType, c.type);
    ExpectFills(m, c.scale);
    EXPECT_FLOAT_EQ(m.currentScale, c.scale);
    for (auto& s : m.sizeSliders) EXPECT_FLOAT_EQ(s->value(), c.scale);
  }
}

TEST_F(DeviceScreenSizeTest, CustomScalesAreKeptWithinTheirRange) {
  data().chosenDeviceType = Type::Custom;
  // Stored before the rig is built because the manager reads it on starting. The value 2.0 lies
  // above the upper limit and is applied as 1.3.
  data().customScreenScale = 2.0f;
  DeviceScreenSizeManager& m = Rig();
  ExpectFills(m, 1.3f);

  eng::ui::Slider& source = *m.sizeSliders[0];
  // Goes through the slider's listener into SetCustomSizeRange. The value 0.1 is raised to the
  // lower limit 0.3, and that limited value is what gets stored and shown on the other slider.
  source.SetValue(0.1f);
  ExpectFills(m, 0.3f);
  EXPECT_EQ(data().chosenDeviceType, Type::Custom);
  EXPECT_FLOAT_EQ(data().customScreenScale, 0.3f);
  EXPECT_FLOAT_EQ(source.value(), 0.1f) << "the slider the player moves is left where it is";
  EXPECT_FLOAT_EQ(m.sizeSliders[1]->value(), 0.3f);
}

// The screen is a tablet with an automatic scale of 0.7, so the phone preset's 1.0 proves that the
// choice overrides the detected type. The rows run on one manager and their order matters: the
// unknown text must change nothing, so it expects the phone state left by the row before.
TEST_F(DeviceScreenSizeTest, PresetButtonsPickTheirSizeAndStoreIt) {
  struct Case {
    const char* text;
    Type type;
    float scale;
  };
  const Case cases[] = {{M::kPresetLarge, Type::Custom, 0.785f},
                        {M::kPresetMedium, Type::Custom, 0.56f},
                        {M::kPresetSmall, Type::Custom, 0.33f},
                        {M::kPresetPhone, Type::Phone, 1.0f},
                        {"unknown preset", Type::Phone, 1.0f}};
  device->info = Screen(7, 10.5f);
  DeviceScreenSizeManager& m = Rig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    m.SetSizeWithDeviceTypeManuallyButton(c.text);
    ExpectFills(m, c.scale);
    EXPECT_EQ(data().chosenDeviceType, c.type);
    for (auto& s : m.sizeSliders) EXPECT_FLOAT_EQ(s->value(), c.scale);
  }
}

TEST_F(DeviceScreenSizeTest, ResetFollowsTheAutomaticTypeNowAndAtTheNextStart) {
  device->info = Screen(4.8f, 8);
  DeviceScreenSizeManager& first = Rig();
  first.SetSizeWithDeviceTypeManuallyButton(M::kPresetSmall);
  // This call destroys the first rig, so the reference named first is dead from here on. The new
  // manager is fetched through rig below.
  EXPECT_EQ(Rig().chosenDeviceType, Type::Custom) << "a stored choice outlives the start";
  ExpectFills(*rig->Get<DeviceScreenSizeManager>(), 0.33f);

  DeviceScreenSizeManager& m = *rig->Get<DeviceScreenSizeManager>();
  m.ResetToDefaultSize();
  ExpectFills(m, 0.85f);
  // Null as the stored type means that no choice was made. The next start then classifies the
  // screen again and arrives at MiniTablet.
  EXPECT_EQ(data().chosenDeviceType, Type::Null);
  DeviceScreenSizeManager& next = Rig();
  EXPECT_EQ(next.chosenDeviceType, Type::MiniTablet);
  ExpectFills(next, 0.85f);
}

TEST_F(DeviceScreenSizeTest, ASizeChangeRescalesOnlyWhenTheScreenOrScaleChanged) {
  DeviceScreenSizeManager& m = Rig();
  int afterStart = resizes;
  // The start step itself applies the scale once, and later counts are measured from there.
  EXPECT_EQ(afterStart, 1);
  m.ApplyScale();
  EXPECT_EQ(resizes, afterStart) << "same scale, same screen";

  // Rotation: the screen and its safe area turn.
  eng::DeviceInfo turned = device->info;
  std::swap(turned.screenWidth, turned.screenHeight);
  device->info = turned;
  // The safe area node was sized by Rig and does not follow the device info by itself, so it is
  // resized by hand. The turned screen is 2168 by 1120, which leaves a safe area of 2088 by 1120.
  m.ParentSafeArea->rect()->SetSizeDelta({static_cast<float>(turned.screenWidth) - 80,
                                          static_cast<float>(turned.screenHeight)});
  // The rects are told about the new size before the manager is, so that it measures current
  // values. Whichever of these calls sets off the rescale, the count may rise by just one.
  m.CanvasInnerHolder->rect()->SizeMayHaveChanged();
  rig->rect()->SizeMayHaveChanged();
  m.OnRectSizeChanged();
  EXPECT_EQ(resizes, afterStart + 1);
  // The phone keeps its scale of 1 after turning, although its width has grown from 2.8 to about
  // 5.4 inches.
  ExpectFills(m, 1.0f);
}

TEST_F(DeviceScreenSizeTest, FourQuickCornerTapsOpenThePanelOnlyWhileTheOptionIsOn) {
  DeviceScreenSizeManager& m = Rig();
  eng::InputScript in;
  // Plays each tap to its end and then waits, so taps are spaced by the given time plus the frames
  // they use.
  auto taps = [&](int count, Vec2 at, double apart) {
    for (int i = 0; i < count; ++i) {
      in.Tap(at);
      engine->Step(in.framesPending());
      engine->RunFor(apart);
    }
  };
  taps(3, {100, 100}, 0.3);
  EXPECT_FALSE(Shown(m.textSizeChangerPanel)) << "three taps";
  // This would be the fourth tap within the time limit, so the panel staying closed comes down to
  // the position.
  taps(1, {300, 100}, 0.3);
  EXPECT_FALSE(Shown(m.textSizeChangerPanel)) << "a tap outside the corner does not count";
  // A pause longer than the 2 s window keeps the earlier taps from counting towards the next
  // series.
  engine->RunFor(3);
  // Three gaps of 0.8 s make 2.4 s, over the limit; the gaps of 0.3 s further down make 0.9 s and
  // open the panel.
  taps(4, {100, 100}, 0.8);
  EXPECT_FALSE(Shown(m.textSizeChangerPanel)) << "four taps spread over more than 2 s";
  taps(4, {209, 179}, 0.3);
  EXPECT_TRUE(Shown(m.textSizeChangerPanel));
  EXPECT_TRUE(Shown(m.textSizeChangerSetBox));

  m.CloseTextSizeChangerPanelSecond();
  // The option starts on, so one toggle turns it off. The panel was closed first, otherwise the
  // last check could not tell whether the taps had opened it.
  m.ToggleOption(1);
  EXPECT_FALSE(data().textScaleOption_tap4TimesToOpenPanel);
  engine->RunFor(3);
  taps(4, {100, 100}, 0.2);
  EXPECT_FALSE(Shown(m.textSizeChangerPanel)) << "option off";
}

// The question depends on a change made since the panel was opened. The first close then swaps the
// set box for the info box and leaves the panel up; the second close hides everything. With option
// 2 off, the first close shuts the panel even after a change.
TEST_F(DeviceScreenSizeTest, ClosingAfterAChangeAsksFirstWhileThatOptionIsOn) {
  DeviceScreenSizeManager& m = Rig();
  m.OpenTextSizeChangerPanel();
  m.CloseTextSizeChangerPanelFirst();
  EXPECT_FALSE(Shown(m.textSizeChangerPanel)) << "nothing changed: closes at once";

  m.OpenTextSizeChangerPanel();
  m.SetSizeWithDeviceTypeManuallyButton(M::kPresetMedium);
  m.CloseTextSizeChangerPanelFirst();
  EXPECT_TRUE(Shown(m.textSizeChangerPanel));
  EXPECT_TRUE(Shown(m.textSizeChangerInfoBox));
  EXPECT_FALSE(Shown(m.textSizeChangerSetBox));
  m.CloseTextSizeChangerPanelSecond();
  for (auto* n : {&m.textSizeChangerPanel, &m.textSizeChangerSetBox, &m.textSizeChangerInfoBox,
                  &m.textSizeChangerOptionsBox})
    EXPECT_FALSE(Shown(*n));

  m.ToggleOption(2);
  EXPECT_FALSE(data().textScaleOption_alwaysAskIfSureAboutScale);
  EXPECT_FALSE(Shown(m.option2Icon));
  EXPECT_EQ(sounds->lastPlay().clip, "off.wav");
  m.OpenTextSizeChangerPanel();
  m.SetSizeWithDeviceTypeManuallyButton(M::kPresetSmall);
  m.CloseTextSizeChangerPanelFirst();
  EXPECT_FALSE(Shown(m.textSizeChangerPanel)) << "ask-if-sure off";
  m.ToggleOption(2);
  EXPECT_TRUE(Shown(m.option2Icon));
  EXPECT_EQ(sounds->lastPlay().clip, "on.wav");
}

// Opening the options at 10 s restarts the wait. At 20 s the panel is still up, though counting
// from the opening it would have closed by 18 s at the latest.
TEST_F(DeviceScreenSizeTest, ThePanelClosesItself15SecondsAfterTheLastControlUse) {
  DeviceScreenSizeManager& m = Rig();
  m.OpenTextSizeChangerPanel();
  engine->RunFor(10);
  m.OpenTextSizeChangerOptions(true);
  EXPECT_TRUE(Shown(m.textSizeChangerOptionsBox));
  engine->RunFor(10);
  EXPECT_TRUE(Shown(m.textSizeChangerPanel)) << "10 s after the last use";
  // Ends 18 s after the last use: the 15 s limit plus one full 3 s interval, so a check has come
  // round wherever the limit fell between two checks.
  engine->RunFor(8);  // checked every 3 s
  EXPECT_FALSE(Shown(m.textSizeChangerPanel));
  EXPECT_FALSE(Shown(m.textSizeChangerOptionsBox));
}

}  // namespace
