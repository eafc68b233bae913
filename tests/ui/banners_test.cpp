/*
 * Drives the notification banners through a running engine: banners are opened on the manager,
 * frames are stepped, and positions, texts, colours and the banner stack are read back. A banner
 * starts at height 360, comes down to one of four slots 160 apart, and leaves upward when its time
 * is up, when it is closed, or when a fifth banner needs room. Vertical motion belongs to the
 * banner node, sideways dragging to its body child. Timings assume frames of 1/60 s, and checks on
 * resting banners first run about 3 s, inside the 6.5 s a banner stays. The smoothing formula is
 * checked at the end without an engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/gfx/painter.h"
#include "engine/input/input_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "support/engine_fixture.h"
#include "ui/display_notification_manager.h"
#include "ui/localization_manager.h"
#include "ui/localized_text.h"
#include "ui/notification_object_script.h"
#include "ui/notification_templates.h"

using eng::Node;
using eng::Ref;
using eng::Vec2;
using sheep::DisplayNotificationManager;
using sheep::LocalizationManager;
using sheep::LocalizedText;
using sheep::NotificationArgs;
using sheep::NotificationObjectScript;

namespace {

// gtest builds a new fixture for each test, so nodes, timers and the banner stack start fresh.
// Setup builds the banner templates on a canvas and lets one frame pass before the test body runs.
class BannerTest : public testing_support::EngineTest {
 protected:
  BannerTest() {
    // Pictures and text sheets come from a folder of this test.
    assets = dataFolder / "assets";
    // The sheet index names general.csv, so the file written next must have that name and sit in
    // the same folder. Both are on disk before the manager is pointed at the folder.
    WriteFile(assets / "localization" / sheep::LocalizationSettings::kFileName,
              R"({"Sheets": [{"Name": "General", "Id": 1, "File": "general.csv"}]})");
    // The row keeps the placeholder {name}. Tests replace it through inline variables, so
    // banner_hello with {name} set to Bo reads "Hello Bo".
    WriteFile(assets / "localization" / "general.csv", "Key,English\nbanner_hello,Hello {name}\n");
    LocalizationManager::SetAssetsFolder(assets);

    auto& w = engine->world();
    canvas = &w.CreateUiObject("Canvas");
    canvas->Add<eng::ui::Canvas>();
    managerNode = &w.CreateObject("NotificationManager");
    manager = &managerNode->Add<DisplayNotificationManager>();
    sheep::BuildNotificationTemplates(*canvas, *manager);
    engine->Step();
  }

  // The folders are made first because an ofstream does not create them. The stream is a temporary
  // that closes at the end of its statement, so the text is written out before the function
  // returns.
  static void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }

  // The newest banner draws behind the others: it is the first child.
  Node* Open(NotificationArgs args = {}) {
    // Only for banners without a positive delay. A delayed one does not exist yet when this
    // returns, so the result would be an earlier banner or null; tests of delays call the manager
    // directly.
    manager->OpenNewNotification(std::move(args));
    return Newest();
  }
  // Gives null when the parent is gone or has no banners yet.
  Node* Newest() const {
    Node* parent = manager->notificationparent.get();
    return parent && parent->childCount() > 0 ? parent->child(0) : nullptr;
  }
  // Counts the nodes under the parent, placed or not, so it can differ from Stack().size(): an
  // inactive manager makes a banner that does not enter the stack. The parent must still exist.
  size_t BannerCount() const { return manager->notificationparent->childCount(); }
  static Node* Body(Node* banner) { return banner->Find(DisplayNotificationManager::kBodyName); }
  // Height is read from the banner and sideways offset from its body. The two motions use
  // different nodes, so a drag does not disturb the slot a banner is moving to.
  static float Y(Node* banner) { return banner->transform().localPosition().y; }
  static float BodyX(Node* banner) { return Body(banner)->transform().localPosition().x; }
  static NotificationObjectScript* Script(Node* banner) { return Body(banner)->Get<NotificationObjectScript>(); }
  // Oldest first, the order of the slots from the top down. The references become plain pointers
  // so that a test can compare the whole stack in one check.
  std::vector<Node*> Stack() const {
    std::vector<Node*> out;
    for (auto& r : manager->bannerStack) out.push_back(r.get());
    return out;
  }
  // The middle of the node in the coordinates that input scripts take, for drags that need
  // explicit start and end points.
  static Vec2 Centre(Node* n) {
    eng::Rect r = eng::ui::WorldRect(*n);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }

  std::filesystem::path assets;
  // The world owns these nodes, so the pointers are valid only while the nodes live. A test that
  // destroys a node must take a Ref beforehand to whatever it still wants to read.
  Node* canvas = nullptr;
  Node* managerNode = nullptr;
  DisplayNotificationManager* manager = nullptr;
};

}  // namespace


TEST_F(BannerTest, FiveBannersAtOnceStackFourAndTheFifthPushesTheFirstOut) {
  // Held as Ref because the first banner is destroyed during the loop below; its Ref then turns
  // false instead of dangling.
  std::vector<Ref<Node>> b;
  for (int i = 0; i < 5; ++i) b.emplace_back(Open({.header_text = "banner " + std::to_string(i)}));
  // No frame has run yet, so the stack changes inside the opening call itself; only the motion
  // takes time.
  ASSERT_EQ(Stack(), (std::vector<Node*>{b[1].get(), b[2].get(), b[3].get(), b[4].get()}));
  EXPECT_EQ(Newest(), b[4].get()) << "a new banner draws behind the older ones";

  // Each remaining banner comes down to its new slot without passing it and
  // without jumping: no step moves it by more than the speed limit allows.
  const float targets[] = {0, -160, -320, -480};
  // Every banner starts at 360, so the first frame is checked against the starting height as well.
  std::vector<float> last(4, 360);
  float topOfFirst = Y(b[0].get());
  // 240 frames are 4 s: enough to settle, yet short of the 6.5 s after which the banners would
  // leave by themselves.
  for (int frame = 0; frame < 240; ++frame) {
    engine->Step();
    for (int k = 0; k < 4; ++k) {
      float y = Y(b[k + 1].get());
      EXPECT_GE(y, targets[k] - 0.1f) << "banner " << k + 1 << " frame " << frame;
      EXPECT_LE(y, last[k] + 0.01f) << "banner " << k + 1 << " moved back up at frame " << frame;
      // The speed limit of 1000 a second over 0.05 s gives 50 units. A normal frame of 1/60 s
      // covers at most about 17, so only a real jump fails.
      EXPECT_LE(last[k] - y, 1000 * 0.05f) << "banner " << k + 1 << " jumped at frame " << frame;
      last[k] = y;
    }
    // The highest point has to be collected while the banner lives, since its position cannot be
    // read after it is destroyed.
    if (b[0]) topOfFirst = std::max(topOfFirst, Y(b[0].get()));
  }
  EXPECT_FALSE(b[0]) << "the pushed-out banner is destroyed once it is away";
  // Shows the banner went all the way back to its starting height before it was destroyed. The 0.1
  // of slack allows for the last frame seen being slightly short of 360.
  EXPECT_GE(topOfFirst, 359.9f);
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(Y(b[k + 1].get()), targets[k]);
  // Arriving is not enough: a banner at rest must also have left the lists of moving ones.
  EXPECT_TRUE(manager->movingUp.empty());
  EXPECT_TRUE(manager->movingDown.empty());
  EXPECT_TRUE(manager->movingDownAgain.empty());
}

TEST_F(BannerTest, BannerLeavesByItselfAfterSixAndAHalfSecondsOfGameTime) {
  Ref<Node> b(Open({.normal_text = "bye"}));
  engine->RunFor(3);
  EXPECT_FLOAT_EQ(Y(b.get()), 0);
  // 3 + 3.4 = 6.4 s, just before the limit; the next 0.15 s brings it to 6.55 s, just after.
  engine->RunFor(3.4);
  EXPECT_EQ(Stack().size(), 1u);
  engine->RunFor(0.15);
  EXPECT_TRUE(Stack().empty());
  // Leaving the stack and being destroyed are separate stages. The banner must still exist here,
  // as its upward motion is read next.
  ASSERT_TRUE(b);
  EXPECT_GT(Y(b.get()), 0) << "it moves up and away";
  EXPECT_TRUE(engine->RunUntil([&] { return !b; }, 4));
}

TEST_F(BannerTest, ClosingTheMiddleOfThreeMovesOnlyTheOneBelowUp) {
  Ref<Node> b1(Open({.normal_text = "1"}));
  Ref<Node> b2(Open({.normal_text = "2"}));
  Ref<Node> b3(Open({.normal_text = "3"}));
  engine->RunFor(3);
  ASSERT_FLOAT_EQ(Y(b3.get()), -320);

  // Capturing starts before the close, so a complaint from the closed banner's leftover timer
  // would be found at the end.
  eng::LogCapture log;
  manager->CloseNotification(*b2);
  EXPECT_EQ(Stack(), (std::vector<Node*>{b1.get(), b3.get()}));
  // Timers share the index of their banner. After the second of three closes, the third banner's
  // timer moves from index 2 to 1, leaving 2 and 3 empty.
  EXPECT_TRUE(manager->dismissTimers[0].Running() && manager->dismissTimers[1].Running());
  EXPECT_FALSE(manager->dismissTimers[2] || manager->dismissTimers[3]) << "the timers moved with their banners";
  for (int frame = 0; frame < 150; ++frame) {
    engine->Step();
    // Checked on each frame, because a banner that moved off and came back would pass a check made
    // only at the end.
    EXPECT_FLOAT_EQ(Y(b1.get()), 0) << "frame " << frame;
  }
  EXPECT_FLOAT_EQ(Y(b3.get()), -160);
  EXPECT_TRUE(engine->RunUntil([&] { return !b2; }, 1)) << "the closed one moves away and is destroyed";

  // The others still leave on time; the closed one's own timer finds nothing to do.
  engine->RunFor(6.6 - eng::Time::time());
  // The wait above is counted from the current time, since RunUntil may stop anywhere within its
  // second. It ends at 6.6 s of game time, just after both remaining banners are due.
  EXPECT_TRUE(Stack().empty());
  engine->RunFor(3);
  EXPECT_FALSE(b1);
  EXPECT_FALSE(b3);
  EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0) << log.All();
}

TEST_F(BannerTest, TextLayoutFollowsWhichTextsAreGiven) {
  struct Case {
    std::string header, normal;
    std::vector<std::pair<const char*, std::string>> shown;  // part name, text
  };
  // Two texts use the two-line parts and a lone text its single-line part. With neither, the
  // single text part stays on and is empty.
  const std::vector<Case> cases = {
      {"Head", "Body", {{DisplayNotificationManager::kTwoLineHeaderName, "Head"},
                        {DisplayNotificationManager::kTwoLineTextName, "Body"}}},
      {"Head", "", {{DisplayNotificationManager::kSingleHeaderName, "Head"}}},
      {"", "Body", {{DisplayNotificationManager::kSingleTextName, "Body"}}},
      {"", "", {{DisplayNotificationManager::kSingleTextName, ""}}},
  };
  const char* parts[] = {DisplayNotificationManager::kTwoLineHeaderName, DisplayNotificationManager::kTwoLineTextName,
                         DisplayNotificationManager::kSingleHeaderName, DisplayNotificationManager::kSingleTextName};
  for (const Case& c : cases) {
    SCOPED_TRACE("header '" + c.header + "', text '" + c.normal + "'");
    // Four cases open four banners, which just fill the slots, so none is pushed out.
    Node* body = Body(Open({.header_text = c.header, .normal_text = c.normal}));
    for (const char* part : parts) {
      // Find has to return inactive parts too, as each part is looked up whether or not it should
      // be shown.
      Node* n = body->Find(part);
      ASSERT_NE(n, nullptr) << part;
      // The names are compared as strings; comparing the two char pointers would only compare
      // addresses.
      auto it = std::find_if(c.shown.begin(), c.shown.end(), [&](const auto& s) { return std::string(s.first) == part; });
      EXPECT_EQ(n->activeSelf(), it != c.shown.end()) << part;
      if (it != c.shown.end()) {
        EXPECT_EQ(n->Get<eng::ui::Text>()->text(), it->second) << part;
      }
      EXPECT_FALSE(n->Get<LocalizedText>()->enabled()) << part << " has no key";
    }
  }
}

// Only the header has a key, so its "Hi" gives way to the sheet's text. The variable for the body
// matches a word that really occurs in "Plain body", so applying it without a key would show.
TEST_F(BannerTest, TextsWithAKeyAreLocalizedWithTheirInlineVariables) {
  Node* body = Body(Open({.header_text = "Hi",
                          .normal_text = "Plain body",
                          .header_text_localization_key = "banner_hello",
                          .inline_variables_for_header_text = {{"{name}", "Bo"}},
                          .inline_variables_for_normal_text = {{"body", "ignored without a key"}}}));
  Node* header = body->Find(DisplayNotificationManager::kTwoLineHeaderName);
  Node* text = body->Find(DisplayNotificationManager::kTwoLineTextName);
  EXPECT_EQ(header->Get<eng::ui::Text>()->text(), "Hello Bo");
  EXPECT_TRUE(header->Get<LocalizedText>()->enabled());
  EXPECT_EQ(text->Get<eng::ui::Text>()->text(), "Plain body");
  EXPECT_FALSE(text->Get<LocalizedText>()->enabled());
}

TEST_F(BannerTest, BackgroundColourByColourName) {
  const eng::Color gray{0.4528302f, 0.4528302f, 0.4528302f, 1};
  // Passed in every case, so the named colours also prove that set_color counts only for kCustom.
  // The half alpha shows that transparency is kept.
  const eng::Color halfRed{1, 0, 0, 0.5f};
  struct Case {
    std::string name;
    eng::Color expected;
  };
  const std::vector<Case> cases = {
      {"", gray},
      {DisplayNotificationManager::kGray, gray},
      {"purple", gray},
      {DisplayNotificationManager::kGreen, {0.06803671f, 0.7735849f, 0.04743683f, 1}},
      {DisplayNotificationManager::kRed, {0.7830189f, 0.09972411f, 0.1056293f, 1}},
      {DisplayNotificationManager::kOrange, {0.7843137f, 0.5029399f, 0.09803922f, 1}},
      {DisplayNotificationManager::kYellow, {0.83f, 0.74f, 0.18f, 1}},
      {DisplayNotificationManager::kCustom, halfRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("colour name '" + c.name + "'");
    // The colour is read right after opening with no frame in between, so it does not matter that
    // there are more cases than slots.
    Node* b = Open({.normal_text = "x", .color_string = c.name, .set_color = halfRed});
    EXPECT_EQ(Body(b)->Get<eng::ui::Image>()->color, c.expected);
  }
}

TEST_F(BannerTest, DelayIsRealTimeAndZeroOrNegativeShowsAtOnce) {
  // No frame is stepped before the counts, so a delay of 0 or below has to make the banner inside
  // the call.
  Open({.normal_text = "now", .delay_seconds = 0});
  EXPECT_EQ(BannerCount(), 1u);
  Open({.normal_text = "also now", .delay_seconds = -2});
  EXPECT_EQ(BannerCount(), 2u);

  // Called directly, since Open would hand back the previous banner here.
  manager->OpenNewNotification(NotificationArgs{.normal_text = "later", .delay_seconds = 1.5f});
  EXPECT_EQ(BannerCount(), 2u);
  engine->Step(89);  // 1.483 s
  EXPECT_EQ(BannerCount(), 2u);
  // 91 frames are 1.517 s, the first point checked after the 1.5 s delay.
  engine->Step(2);
  ASSERT_EQ(BannerCount(), 3u);
  EXPECT_EQ(Newest()->Find("Body/SingleText")->Get<eng::ui::Text>()->text(), "later");
  EXPECT_EQ(Stack().size(), 3u);
}

TEST_F(BannerTest, DelayedBannerOfADestroyedManagerIsNeverMade) {
  manager->OpenNewNotification(NotificationArgs{.normal_text = "later", .delay_seconds = 0.5f});
  // The parent is reached through the manager, so it must be taken before the manager's node is
  // destroyed.
  Ref<Node> parent(manager->notificationparent.get());
  eng::Destroy(*managerNode);
  engine->RunFor(1);
  EXPECT_EQ(parent->childCount(), 0u);
}

TEST_F(BannerTest, InactiveManagerMakesBannersButDoesNotPlaceThem) {
  managerNode->SetActive(false);
  Ref<Node> b(Open({.normal_text = "x"}));
  // 8 s is longer than a banner's 6.5 s stay. Still being at 360 and alive shows that neither
  // placing nor dismissal was started.
  engine->RunFor(8);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->activeSelf());
  EXPECT_TRUE(Stack().empty());
  EXPECT_FLOAT_EQ(Y(b.get()), 360);
}

TEST_F(BannerTest, IconFromPathOrSprite) {
  // Width and height differ, so a loader that swapped them would be noticed.
  eng::Painter painter(8, 6);
  painter.Clear(eng::Color::White());
  std::filesystem::create_directories(assets / "Icons");
  ASSERT_TRUE(painter.WritePng(assets / "Icons" / "ok.png"));
  auto sprite = std::make_shared<eng::ui::Sprite>();
  sprite->name = "given";
  auto IconOf = [](Node* b) { return b->Find("Body/Icon")->Get<eng::ui::Image>()->sprite; };

  // The path is relative to the assets folder and leaves out the extension: "Icons/ok" finds
  // ok.png.
  auto fromPath = IconOf(Open({.image_path = "Icons/ok", .normal_text = "x"}));
  ASSERT_TRUE(fromPath);
  EXPECT_EQ(fromPath->width, 8);
  EXPECT_EQ(fromPath->height, 6);

  EXPECT_EQ(IconOf(Open({.image_path = "Icons/ok", .normal_text = "x", .image_sprite = sprite})), sprite)
      << "the sprite wins over the path";

  eng::LogCapture log;
  Node* missing = Open({.image_path = "Icons/none", .normal_text = "x"});
  EXPECT_TRUE(log.Contains("Icons/none"));
  // The template's icon has no sprite of its own, so null means the failed load put nothing in its
  // place.
  EXPECT_FALSE(IconOf(missing)) << "the template's icon stays";
  EXPECT_TRUE(missing->activeSelf());
}

TEST_F(BannerTest, TapRunsExactlyOneActionWithItsParameter) {
  std::vector<std::string> calls;
  struct Case {
    const char* name;
    NotificationArgs args;
    std::vector<std::string> expected;
  };
  // The callbacks write to calls by reference, so calls is declared first and outlives them. Where
  // two callbacks are given, only the winning one may leave an entry.
  std::vector<Case> cases;
  cases.push_back({"onClick wins over onClickWithInt",
                   {.onClick = [&] { calls.push_back("click"); },
                    .onClickWithInt = [&](int i) { calls.push_back("int " + std::to_string(i)); },
                    .onClickWithInt_parameter = 3},
                   {"click"}});
  cases.push_back({"onClickWithString wins over onClickWithInt",
                   {.onClickWithString = [&](std::string s) { calls.push_back("string " + s); },
                    .onClickWithInt = [&](int i) { calls.push_back("int " + std::to_string(i)); },
                    .onClickWithString_parameter = "abc"},
                   {"string abc"}});
  cases.push_back({"onClickWithInt", {.onClickWithInt = [&](int i) { calls.push_back("int " + std::to_string(i)); },
                                      .onClickWithInt_parameter = 7},
                   {"int 7"}});
  cases.push_back({"no action", {}, {}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    c.args.normal_text = "tap me";
    Ref<Node> b(Open(std::move(c.args)));
    // The banner has to be at rest, because the tap is aimed at where the body is when it is
    // scripted.
    engine->RunFor(3);
    eng::InputScript in;
    in.TapNode(*Body(b.get()));
    engine->Step(in.framesPending());
    EXPECT_EQ(calls, c.expected);
    // Closed and waited for, so the next case again has a single banner in the top slot.
    manager->CloseNotification(*b);
    engine->RunUntil([&] { return !b; }, 5);
  }
}

TEST_F(BannerTest, ShortDragIsATap) {
  int taps = 0;
  Node* b = Open({.normal_text = "x", .onClick = [&] { ++taps; }});
  engine->RunFor(3);
  Vec2 c = Centre(Body(b));
  eng::InputScript in;
  in.Drag(c, {c.x + 5, c.y}, 5);
  engine->Step(in.framesPending());
  EXPECT_FLOAT_EQ(BodyX(b), 0) << "a 5-px drag does not move the banner";
  EXPECT_EQ(taps, 1) << "its release is a tap";
  // The short pause on taps after a real drag must not apply here, since the banner did not move.
  in.TapNode(*Body(b));
  engine->Step(in.framesPending());
  EXPECT_EQ(taps, 2) << "and a tap right after is taken";
}

TEST_F(BannerTest, DragFollowsSlidesBackAndBlocksTapsBriefly) {
  int taps = 0;
  Node* b = Open({.normal_text = "x", .onClick = [&] { ++taps; }});
  engine->RunFor(3);
  Vec2 c = Centre(Body(b));
  eng::InputScript in;
  in.Drag(c, {c.x + 100, c.y}, 10);
  // Stopping one frame short keeps the pointer down, so the drag is seen while it is still going
  // on.
  engine->Step(in.framesPending() - 1);
  EXPECT_NEAR(BodyX(b), 90, 0.01f) << "the body follows the pointer";
  EXPECT_TRUE(Script(b)->dragging);
  engine->Step();  // release
  EXPECT_EQ(taps, 0) << "the release of a drag is no tap";
  EXPECT_LT(BodyX(b), 100);

  in.TapNode(*Body(b));  // one frame (1/60 s) after the release
  engine->Step(in.framesPending());
  EXPECT_EQ(taps, 0) << "a tap within 0.03 s of the release is ignored";

  // Long enough for the body to slide back, and the whole test stays under the 6.5 s at which the
  // banner would leave.
  engine->RunFor(2);
  EXPECT_NEAR(BodyX(b), 0, 0.1f);
  EXPECT_FALSE(Script(b)->dragging);
  in.TapNode(*Body(b));
  engine->Step(in.framesPending());
  EXPECT_EQ(taps, 1);
}

TEST_F(BannerTest, DragLeftNeverMovesTheBanner) {
  Node* b = Open({.normal_text = "x"});
  engine->RunFor(3);
  Vec2 c = Centre(Body(b));
  eng::InputScript in;
  in.Drag(c, {c.x - 200, c.y}, 10);
  engine->Step(in.framesPending() - 1);
  // Read with the pointer still down, so this shows the body ignores the drag rather than having
  // slid back.
  EXPECT_FLOAT_EQ(BodyX(b), 0);
  EXPECT_FALSE(Script(b)->dragging);
}

TEST_F(BannerTest, SwipePastTheLimitSlidesOutFadesAndCloses) {
  int taps = 0;
  Ref<Node> b(Open({.normal_text = "x", .onClick = [&] { ++taps; }}));
  Ref<Node> other(Open({.normal_text = "stays"}));
  engine->RunFor(3);
  Vec2 c = Centre(Body(b.get()));
  eng::InputScript in;
  in.Drag(c, {c.x + 300, c.y}, 10);
  // The limit is passed during the drag, before all 300 px are covered. This stops on the first
  // frame that shows it, and the later times are measured from there.
  ASSERT_TRUE(engine->RunUntil([&] { return Script(b.get())->dismissed; }, 1));
  const double swiped = eng::Time::time();
  const float xAtSwipe = BodyX(b.get());
  engine->Step(in.framesPending());
  auto* group = Body(b.get())->Get<eng::ui::OpacityGroup>();

  // Swiped away, it takes no further tap.
  engine->RunFor(0.06);
  in.TapNode(*Body(b.get()));
  engine->Step(in.framesPending());
  EXPECT_EQ(taps, 0);

  ASSERT_TRUE(engine->RunUntil([&] { return Stack().size() == 1; }, 1));
  // Steps are whole frames, so the close may be seen up to 1/60 s late.
  EXPECT_NEAR(eng::Time::time() - swiped, 0.2, 1.0 / 60 + 1e-6) << "closed 0.2 s after the swipe";
  EXPECT_EQ(Stack(), (std::vector<Node*>{other.get()}));
  EXPECT_GT(group->alpha(), 0);
  EXPECT_GT(BodyX(b.get()), xAtSwipe);

  // Runs the rest of the 0.65 s plus 0.03 s, about two frames, so the fade has surely ended.
  engine->RunFor(0.65 - (eng::Time::time() - swiped) + 0.03);
  EXPECT_EQ(group->alpha(), 0) << "faded within 0.65 s";
  float x = BodyX(b.get());
  engine->Step(10);
  EXPECT_GT(BodyX(b.get()), x) << "still sliding towards 1200";
  EXPECT_LT(BodyX(b.get()), 1200);
  EXPECT_TRUE(engine->RunUntil([&] { return !b; }, 4)) << "destroyed once it is away";
  EXPECT_FLOAT_EQ(Y(other.get()), 0) << "the other banner moved up";
}

TEST_F(BannerTest, LoadingBoxFollowsTheLastCall) {
  struct Case {
    std::vector<bool> calls;
    bool shown;
  };
  // Calls are not counted: after true, true, false the box is hidden by the single false.
  const std::vector<Case> cases = {{{true}, true}, {{true, true, false}, false}, {{false, true}, true}};
  for (const Case& c : cases) {
    for (bool open : c.calls) manager->OpenLoadingBox(open);
    EXPECT_EQ(manager->loadingBox->activeSelf(), c.shown);
  }
  // Without a box the call must only warn once and carry on.
  manager->loadingBox = nullptr;
  eng::LogCapture log;
  manager->OpenLoadingBox(true);
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
}

TEST_F(BannerTest, GeneralWarningPaper) {
  auto TextOf = [](const Ref<Node>& n) { return n->Get<eng::ui::Text>()->text(); };

  manager->ShowGeneralWarningPaper("No code here", "", "");
  EXPECT_TRUE(manager->GeneralWarningPaper->activeSelf());
  EXPECT_EQ(TextOf(manager->GeneralWarningPaper_Text), "No code here");
  EXPECT_FALSE(manager->GeneralWarningPaper_ExtraCodePart->activeSelf()) << "an empty extra code hides the block";

  // The variables are set on the component beforehand, as the call takes only the text, the key
  // and the extra code.
  manager->GeneralWarningPaper_LocalizedText->inline_variables = {{"{name}", "Bo"}};
  manager->ShowGeneralWarningPaper("Hi", "banner_hello", "E-42");
  EXPECT_EQ(TextOf(manager->GeneralWarningPaper_Text), "Hello Bo");
  EXPECT_TRUE(manager->GeneralWarningPaper_ExtraCodePart->activeSelf());
  EXPECT_EQ(TextOf(manager->GeneralWarningPaper_ExtraCodeText), "E-42");
  EXPECT_FALSE(manager->GeneralWarningPaper_LocalizedText->enabled()) << "switched off again once shown";

  // A later paper without a key keeps its own text, also over a language change.
  manager->ShowGeneralWarningPaper("Plain", "", "");
  // An enabled LocalizedText with the old key could bring "Hello Bo" back here, which is why it
  // has to be off after each paper.
  LocalizationManager::SetLanguage(LocalizationManager::kBaseLanguage);
  EXPECT_EQ(TextOf(manager->GeneralWarningPaper_Text), "Plain");
}

TEST_F(BannerTest, ShiftControlHOpensTheTestBanner) {
  eng::InputScript in;
  in.Key("h");
  engine->Step(in.framesPending() + 1);
  EXPECT_EQ(BannerCount(), 0u);

  eng::LogCapture log;
  in.Key(DisplayNotificationManager::kTestShiftKey);
  in.Key(DisplayNotificationManager::kTestControlKey);
  in.Key(DisplayNotificationManager::kTestKey);
  engine->Step(in.framesPending() + 1);
  ASSERT_EQ(BannerCount(), 1u);
  EXPECT_EQ(Newest()->Find("Body/TwoLineHeader")->Get<eng::ui::Text>()->text(), DisplayNotificationManager::kTestHeader);
  // rfind from position 0 can match only at the start, so this tests that the text begins with
  // kTestText, whatever follows.
  EXPECT_EQ(Newest()->Find("Body/TwoLineText")->Get<eng::ui::Text>()->text().rfind(DisplayNotificationManager::kTestText, 0),
            0u);
  EXPECT_TRUE(log.Contains("test banner"));
  EXPECT_TRUE(log.Contains(DisplayNotificationManager::kTestIconPath)) << "its icon is missing in this test";
}

TEST_F(BannerTest, BannerDestroyedFromOutsideGivesUpItsSlot) {
  Ref<Node> gone(Open({.normal_text = "gone"}));
  engine->RunFor(1);
  eng::Destroy(*gone);
  // Gives the manager a frame after the loss before new banners arrive.
  engine->Step();
  std::vector<Ref<Node>> b;
  // Four fit only if the destroyed banner's slot is free; otherwise the fourth would push b[0]
  // out.
  for (int i = 0; i < 4; ++i) b.emplace_back(Open({.normal_text = std::to_string(i)}));
  EXPECT_EQ(Stack(), (std::vector<Node*>{b[0].get(), b[1].get(), b[2].get(), b[3].get()}));
  engine->RunFor(3.5);
  EXPECT_FLOAT_EQ(Y(b[3].get()), -480);
}

// SmoothStep needs no manager or engine, so single steps can be compared with worked numbers.
TEST(BannerSmoothing, StepMatchesTheCriticallyDampedFormula) {
  struct Case {
    float current, target, velocity;
    float expected, expectedVelocity;
  };
  // A smoothing time of 0.5 gives a rate of 2 / 0.5 = 4. From 360: 4 * 360 * 0.02 = 28.8, the
  // decay over 0.02 s is about 0.9232, so the position is 388.8 * 0.9232 = 358.94 and the velocity
  // -4 * 28.8 * 0.9232 = -106.35. From 1000 the distance counts as 1000 * 0.5 = 500 at most: 500 +
  // 540 * 0.9232 = 998.53.
  const Case cases[] = {
      {360, 0, 0, 358.939029f, -106.352305f},
      {1000, 0, 0, 998.526430f, -147.711535f},  // distance limited by the speed
      {-480, 0, 0, -478.585373f, 141.803073f},
      {0.05f, 0, -30, 0, 0},                     // would overshoot: lands on the target
      {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    float v = c.velocity;
    // v goes in as the old velocity and comes back as the new one, to be passed to the next step.
    // The last three arguments are the smoothing time, the speed limit and the time step.
    float r = DisplayNotificationManager::SmoothStep(c.current, c.target, v, 0.5f, 1000, 0.02f);
    EXPECT_NEAR(r, c.expected, 1e-3) << c.current << " -> " << c.target;
    EXPECT_NEAR(v, c.expectedVelocity, 1e-3) << c.current << " -> " << c.target;
  }
}
