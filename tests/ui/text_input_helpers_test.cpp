/*
 * Drives the helpers around text fields with simulated touches, a scripted clipboard and a
 * simulated soft keyboard, and checks the copy and paste menu, the field corrections, the shift
 * above the keyboard and the gesture hints. The base fixture supplies the canvas, text metrics
 * with fixed sizes and builders for a field and the shared menu; two derived fixtures add the
 * keyboard manager and the hint services. Time moves only when a test steps the engine, so the
 * expected values follow from the durations and positions written in each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/input/input_script.h"
#include "engine/native/clipboard.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/scene/world.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "support/engine_fixture.h"
#include "ui/copy_paste_solution_for_text_input_script.h"
#include "ui/copy_paste_solution_manager_script.h"
#include "ui/input_field_corrections_script.h"
#include "ui/input_info_script.h"
#include "ui/input_info_script_helper.h"
#include "ui/input_keyboard_screen_manager.h"

using eng::Node;
using eng::Vec2;
using eng::Vec3;
using eng::ui::InputField;
using sheep::CopyPasteSolutionManagerScript;

namespace {

// A 1080 x 1920 screen at canvas scale 1: world units are screen pixels.
class TextInputTest : public testing_support::EngineTest {
 protected:
  TextInputTest() {
    eng::SetDefaultTextLayout(&metrics);
    eng::Natives::Set<eng::Clipboard>(clipboard);
    canvas = &eng::NewUiObject("Canvas");
    canvas->Add<eng::ui::Canvas>();
  }
  // The default layout points at the member metrics, so it is cleared here, before that member is
  // destroyed.
  ~TextInputTest() override { eng::SetDefaultTextLayout(nullptr); }

  InputField& Field(Node* parent, Vec2 at, Vec2 size = {400, 100}) {
    Node& n = eng::NewUiObject("Field", parent ? parent : canvas);
    n.rect()->SetSizeDelta(size);
    // This is a world position even when another parent is given, which lets a caller place a
    // field by its height on the screen.
    n.transform().SetPosition({at.x, at.y, 0});
    n.Add<eng::ui::Image>();
    return n.Add<InputField>();
  }

  // The shared menu inside a 400 x 300 area at the screen's middle, with a
  // 200 x 60 box and its arrow.
  CopyPasteSolutionManagerScript& Menu() {
    Node& area = eng::NewUiObject("MenuArea", canvas);
    area.rect()->SetSizeDelta({400, 300});
    Node& menu = eng::NewUiObject("Menu", &area, false);
    Node& box = eng::NewUiObject("Box", &menu);
    box.rect()->SetSizeDelta({200, 60});
    Node& arrow = eng::NewUiObject("Arrow", &box);
    arrow.rect()->SetSizeDelta({20, 20});
    // The box reaches 30 units below its centre, so an arrow 20 high at -40 spans -50 to -30 and
    // touches the box's lower edge from outside.
    arrow.rect()->SetAnchoredPosition({0, -40});
    auto& m = eng::NewObject("CopyPaste").Add<CopyPasteSolutionManagerScript>();
    m.copyPasteMenuPrototype = &menu;
    m.copyPasteMenuBoxRectTransform = &box;
    m.copyPasteMenuPointer = &arrow;
    m.copyPasteMenuParentRectTransform = &area;
    return m;
  }

  eng::FixedMetricsText metrics;
  std::shared_ptr<eng::ScriptedClipboard> clipboard = std::make_shared<eng::ScriptedClipboard>();
  Node* canvas = nullptr;
};

// ---- copy, cut and paste ---------------------------------------------------

TEST_F(TextInputTest, MenuActionsWorkOnTheSelectionOrTheWholeText) {
  enum class Act { Copy, Cut, Paste };
  struct Case {
    const char* what;
    Act act;
    std::string text;
    int anchor, focus;
    std::string clip;
    bool readOnly = false, password = false, failing = false;
    std::string wantText, wantClip;
    int wantAnchor, wantFocus;
    bool menuOpen = false;
  };
  // The three flags after the clipboard text are readOnly, password and failing. The last flag is
  // left out where the action closes the menu. A paste that changes nothing leaves the menu open,
  // as does a copy from an empty field, while a refused cut and a refused password copy still
  // close it. Selection positions count code points: in the accented case the letter between 1 and
  // 2 takes two bytes, so byte positions would cut it in half.
  const Case cases[] = {
      {"copy with no selection copies all", Act::Copy, "hello", 2, 2, "old", false, false, false, "hello", "hello", 2, 2},
      {"copy copies the selection, caret to its end", Act::Copy, "hello", 1, 3, "old", false, false, false, "hello", "el", 3, 3},
      {"either selection order", Act::Copy, "hello", 3, 1, "old", false, false, false, "hello", "el", 3, 3},
      {"code points, not bytes", Act::Copy, "h\xc3\xa9llo", 1, 2, "", false, false, false, "h\xc3\xa9llo", "\xc3\xa9", 2, 2},
      {"copy of an empty field does nothing", Act::Copy, "", 0, 0, "old", false, false, false, "", "old", 0, 0, true},
      {"a password is never copied", Act::Copy, "secret", 0, 6, "old", false, true, false, "secret", "old", 6, 6},
      {"cut with no selection empties the field", Act::Cut, "hello", 5, 5, "old", false, false, false, "", "hello", 0, 0},
      {"cut removes the selection, caret at its start", Act::Cut, "hello", 3, 1, "old", false, false, false, "hlo", "el", 1, 1},
      {"cut of a read-only field only copies", Act::Cut, "hello", 0, 0, "old", true, false, false, "hello", "hello", 0, 0},
      {"a password is never cut to the clipboard, nor lost", Act::Cut, "secret", 0, 0, "old", false, true, false, "secret", "old", 0, 0},
      {"a refused clipboard keeps the cut text in the field", Act::Cut, "hello", 0, 5, "old", false, false, true, "hello", "old", 0, 5},
      {"paste at the caret selects the pasted text", Act::Paste, "abcd", 2, 2, "xy", false, false, false, "abxycd", "xy", 2, 4},
      {"paste replaces the selection", Act::Paste, "abcd", 3, 1, "xy", false, false, false, "axyd", "xy", 1, 3},
      {"paste into a password field", Act::Paste, "", 0, 0, "pw", false, true, false, "pw", "pw", 0, 2},
      {"paste into a read-only field does nothing", Act::Paste, "abcd", 2, 2, "xy", true, false, false, "abcd", "xy", 2, 2, true},
      {"an empty clipboard pastes nothing", Act::Paste, "abcd", 2, 2, "", false, false, false, "abcd", "", 2, 2, true},
      {"a failed read ends quietly, menu open", Act::Paste, "abcd", 2, 2, "xy", false, false, true, "abcd", "xy", 2, 2, true},
  };
  // One menu serves all the cases while each case gets a field of its own, so OpenMenu has to
  // replace whatever the case before left behind.
  CopyPasteSolutionManagerScript& menu = Menu();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputField& f = Field(nullptr, {540, 300});
    f.SetText(c.text);
    f.readOnly = c.readOnly;
    f.password = c.password;
    // Comes after SetText because the positions refer to the new text.
    f.SetSelection(c.anchor, c.focus);
    // This is the same object that the fixture registered as the native clipboard, so the menu
    // reads what is written here and the checks below see what the menu wrote.
    clipboard->text = c.clip;
    clipboard->failing = c.failing;
    menu.OpenMenu(f, {540, 960});
    if (c.act == Act::Copy) menu.CopyButton();
    if (c.act == Act::Cut) menu.CutButton();
    if (c.act == Act::Paste) menu.PasteButton();
    clipboard->failing = false;
    EXPECT_EQ(f.text(), c.wantText);
    EXPECT_EQ(clipboard->text, c.wantClip);
    EXPECT_EQ(f.selectionAnchor(), c.wantAnchor);
    EXPECT_EQ(f.selectionFocus(), c.wantFocus);
    EXPECT_EQ(menu.copyPasteMenuPrototype->activeSelf(), c.menuOpen);
    // The next case puts its field at the same place.
    eng::Destroy(f.node());
  }
}

TEST_F(TextInputTest, CopyAllLeavesTheMenuOpenAndKeepsPasswordsOff) {
  CopyPasteSolutionManagerScript& menu = Menu();
  InputField& f = Field(nullptr, {540, 300});
  f.SetText("share me");
  menu.OpenMenu(f, {540, 960});
  menu.CopyAllButton(f);
  EXPECT_EQ(clipboard->text, "share me");
  EXPECT_TRUE(menu.copyPasteMenuPrototype->activeSelf());

  f.password = true;
  f.SetText("secret");
  // The clipboard still holds the first copy, so finding it unchanged shows that the password was
  // not written.
  menu.CopyAllButton(f);
  EXPECT_EQ(clipboard->text, "share me");
}

TEST_F(TextInputTest, TheMenuStaysInsideItsAreaAndItsArrowInsideTheBox) {
  // Area centre (540, 960); menu x within +-80, y within +-100 of it; arrow within +-80 of the box.
  struct Case {
    Vec2 at;
    Vec2 menuLocal;
    float arrowLocalX;
  };
  // The menu aims 70 above the touch and is then clamped; the arrow takes what is left of the
  // touch's x, clamped in turn. For (345, 815) the offset from the centre is (-195, -145): x is
  // held at -80, y becomes -75, and the arrow would need -115 but stops at -80. For (560, 1000)
  // the offset is (20, 40): y would be 110 and is held at 100, while x fits, so the arrow stays at
  // 0.
  const Case cases[] = {{{540, 960}, {0, 70}, 0},
                        {{345, 815}, {-80, -75}, -80},
                        {{1000, 1900}, {80, 100}, 80},
                        {{560, 1000}, {20, 100}, 0}};
  CopyPasteSolutionManagerScript& menu = Menu();
  InputField& f = Field(nullptr, {540, 300});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    menu.OpenMenu(f, c.at);
    Vec3 local = menu.copyPasteMenuPrototype->transform().localPosition();
    EXPECT_NEAR(local.x, c.menuLocal.x, 0.01f);
    EXPECT_NEAR(local.y, c.menuLocal.y, 0.01f);
    EXPECT_NEAR(menu.copyPasteMenuPointer->transform().localPosition().x, c.arrowLocalX, 0.01f);
    EXPECT_NEAR(menu.copyPasteMenuPointer->transform().localPosition().y, -40, 0.01f) << "the arrow keeps its height";
    EXPECT_TRUE(menu.copyPasteMenuPrototype->activeSelf());
  }
}

TEST_F(TextInputTest, ALongPressThatStaysWithin50PixelsOpensTheMenu) {
  CopyPasteSolutionManagerScript& menu = Menu();
  InputField& f = Field(nullptr, {540, 300});
  auto& press = f.node().Add<sheep::CopyPasteSolutionForTextInputScript>();
  press.copyPasteSolutionManagerScript = &menu;
  f.SetText("hello");
  engine->Step();
  f.Activate();
  eng::InputScript in;
  struct Case {
    const char* what;
    Vec2 drift;
    bool opens;
  };
  // The pointer moves 0.8 s into the press; the menu is checked 1.3 s in.
  const Case cases[] = {{"drifts 51 px", {51, 0}, false}, {"stays within 50 px", {30, 40}, true}};
  // The drift (30, 40) is exactly 50 pixels long, so the limit itself still counts as staying in
  // place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    menu.copyPasteMenuPrototype->SetActive(false);
    in.Press({500, 300});
    // Steps as many frames as the script has queued, so that the press has arrived before the time
    // is counted.
    engine->Step(in.framesPending());
    engine->RunFor(0.8);
    in.Move(Vec2{500, 300} + c.drift);
    engine->Step(in.framesPending());
    EXPECT_FALSE(menu.copyPasteMenuPrototype->activeSelf()) << "not yet a second";
    // Brings the press to about 1.3 s, past the one second it needs, while the check before it
    // fell at about 0.8 s.
    engine->RunFor(0.5);
    EXPECT_EQ(menu.copyPasteMenuPrototype->activeSelf(), c.opens);
    in.Release();
    // The additional frame separates this release from the press of the next case.
    engine->Step(in.framesPending() + 1);
  }
  EXPECT_EQ(menu.openFor(), &f);
  // The x is 500 + 30, where the pointer was when the second was up and not where the press began.
  // It lies 10 left of the area's centre, so neither the menu nor the arrow is clamped.
  EXPECT_NEAR(menu.copyPasteMenuPointer->transform().position().x, 530, 0.01f) << "opened at the pointer";

  menu.copyPasteMenuPrototype->SetActive(false);
  f.DeactivateInputField();
  // The press is on the field, which spans x 340 to 740 and y 250 to 350, and is held well past a
  // second, so the missing focus is what keeps the menu closed.
  in.Press({500, 300});
  engine->Step(in.framesPending());
  engine->RunFor(1.5);
  EXPECT_FALSE(menu.copyPasteMenuPrototype->activeSelf()) << "only while the field is selected";
}

// ---- field corrections -----------------------------------------------------

TEST_F(TextInputTest, ACancelledKeyboardKeepsTheLastEdit) {
  InputField& f = Field(nullptr, {540, 300});
  f.node().Add<sheep::InputFieldCorrectionsScript>();
  InputField& plain = Field(nullptr, {540, 600});
  engine->Step();
  // Both fields go through the same steps; the second one, without the script, shows what the
  // keyboard does by itself.
  for (InputField* field : {&f, &plain}) {
    field->Activate();
    field->Type("abc");
    eng::ui::SoftKeyboard::Cancel();
  }
  EXPECT_EQ(f.text(), "abc");
  EXPECT_EQ(plain.text(), "") << "without the corrections the keyboard reverts";

  f.Activate();
  // The field holds abc from before, so typing one letter gives abcd.
  f.Type("d");
  f.DeactivateInputField();
  EXPECT_EQ(f.text(), "abcd") << "a normal end of editing is left alone";
  // Focused again and cancelled without typing: the text stays, it does not
  // fall back to the one before the last edit.
  f.Activate();
  eng::ui::SoftKeyboard::Cancel();
  EXPECT_EQ(f.text(), "abcd");
}

TEST_F(TextInputTest, TheTapCatcherCoversTheFieldAndReopensTheKeyboard) {
  InputField& f = Field(nullptr, {300, 400}, {320, 80});
  auto& fix = f.node().Add<sheep::InputFieldCorrectionsScript>();
  engine->Step();
  Node* catcher = fix.tapCatcher();
  // Stops the test here if there is no catcher, since the lines below dereference it.
  ASSERT_NE(catcher, nullptr);
  EXPECT_EQ(catcher->parent(), f.node().parent());
  EXPECT_EQ(catcher->SiblingIndex(), f.node().SiblingIndex() + 1) << "drawn after the field";
  EXPECT_EQ(eng::ui::WorldRect(*catcher), eng::ui::WorldRect(f.node()));
  // The image is fully transparent, yet the tap further down shows that it still takes touches.
  EXPECT_EQ(catcher->Get<eng::ui::Image>()->color.a, 0);

  f.node().rect()->SetSizeDelta({500, 120});
  // Called by hand so that the change is reported without an engine step; the check below
  // therefore shows that the catcher follows within this very call.
  f.node().rect()->SizeMayHaveChanged();
  EXPECT_EQ(eng::ui::WorldRect(*catcher), eng::ui::WorldRect(f.node())) << "follows the field's size";

  eng::InputScript in;
  // The tap goes to the catcher and not to the field, so focus and keyboard can only come from the
  // catcher passing it on.
  in.TapNode(*catcher);
  engine->Step(in.framesPending());
  EXPECT_TRUE(f.isFocused());
  EXPECT_TRUE(eng::ui::SoftKeyboard::visible());
}

TEST_F(TextInputTest, AMultiLineFieldGrowsWithItsTextKeepingItsTopEdge) {
  Node& frame = eng::NewUiObject("Frame", canvas);
  frame.rect()->SetSizeDelta({300, 60});
  frame.transform().SetPosition({540, 1000, 0});
  InputField& f = Field(&frame, {540, 1000}, {300, 60});
  // Makes the field follow the frame's size in place of the fixed size that Field gave it. The
  // script resizes the frame, and field and text grow along through their stretched anchors.
  f.node().rect()->Stretch();
  f.multiLine = true;
  Node& textNode = eng::NewUiObject("Text", &f.node());
  textNode.rect()->Stretch();
  textNode.rect()->SetSizeDelta({-20, -20});  // 10 units of frame around the text
  f.textComponent = &textNode.Add<eng::ui::Text>();
  auto& fix = f.node().Add<sheep::InputFieldCorrectionsScript>();
  fix.resizeMultilineOnChange = true;
  fix.inputFieldOuterParent = &frame;
  int resized = 0;
  fix.onResizeMultiline.Add([&] { ++resized; });
  engine->Step(3);
  // Starting up may already have raised the event, so the later counts are taken relative to this
  // one.
  int atStart = resized;
  // The frame is 60 high around y 1000, so its top is at 1030. Growing to 120 around the same
  // centre would lift the top to 1060; the centre has to drop by 30 for the top to stay.
  float top = eng::ui::WorldRect(frame).yMax();

  f.SetText("one\ntwo\nthree\nfour\nfive");
  engine->Step(2);
  float rendered = f.textComponent->renderedHeight();
  // The text box starts 40 high, the frame's 60 less 20 of border. Text that fitted would leave
  // the resize untested.
  ASSERT_GT(rendered, 40) << "the text outgrows its box";
  EXPECT_NEAR(frame.rect()->size().y, 20 + rendered, 0.01f);
  EXPECT_NEAR(eng::ui::WorldRect(frame).yMax(), top, 0.01f);
  EXPECT_EQ(resized, atStart + 1);

  f.SetText("five");
  engine->Step(2);
  EXPECT_NEAR(frame.rect()->size().y, 60, 0.01f) << "never below the base height";
  EXPECT_NEAR(eng::ui::WorldRect(frame).yMax(), top, 0.01f);

  f.SetText("four");
  engine->Step(2);
  // The two resizes are the growth to five lines and the return to one; swapping one single line
  // for another adds none.
  EXPECT_EQ(resized, atStart + 2) << "same line count: no resize";
}

// ---- keyboard avoidance ----------------------------------------------------

class KeyboardShiftTest : public TextInputTest {
 protected:
  KeyboardShiftTest() {
    // The reference resolution equals the screen, so a keyboard height in pixels is the same
    // number in canvas units.
    canvas->Add<eng::ui::CanvasScaler>().referenceResolution = {1080, 1920};
    Node& main = eng::NewUiObject("Main", canvas);
    main.rect()->Stretch();
    Node& movable = eng::NewUiObject("Movable", &main);
    movable.rect()->Stretch();
    shift = &eng::NewObject("Keyboard").Add<sheep::InputKeyboardScreenManager>();
    shift->m_canvasScaler = canvas->Get<eng::ui::CanvasScaler>();
    // The main node fills the canvas and stays put, while the movable one inside it carries the
    // fields and is shifted.
    shift->canvasHolderMainTransform = &main;
    shift->canvasHolderMovableTransform = &movable;
    eng::ui::SoftKeyboard::SetShownHeight(800);  // 800 units free-area middle: 960 + 400
  }
  InputField& FieldAt(float y) {
    // The y is a world position, so this has to be called while the movable holder is at rest;
    // otherwise the field's place would include the shift.
    InputField& f = Field(shift->canvasHolderMovableTransform.get(), {540, y});
    // This link is how the manager comes to know of the field's focus.
    f.node().Add<sheep::InputFieldCorrectionsScript>().inputkeyboardscreenmanager = shift;
    // Gives the script a frame before the test activates the field.
    engine->Step();
    return f;
  }
  float Moved() const { return shift->canvasHolderMovableTransform->transform().localPosition().y; }
  sheep::InputKeyboardScreenManager* shift = nullptr;
};

TEST_F(KeyboardShiftTest, AFieldBelowTheFreeAreasMiddleIsMovedAboveTheKeyboardAndBack) {
  struct Case {
    float fieldY, moved;
  };
  // With the keyboard 800 high, the free area runs from 800 to 1920 and its middle is 1360. A
  // field at 300 moves up by 1360 - 300 = 1060. One exactly at the middle stays, and one above it
  // is not pulled down.
  const Case cases[] = {{300, 1060}, {1360, 0}, {1500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fieldY);
    InputField& f = FieldAt(c.fieldY);
    f.Activate();
    engine->RunFor(0.3);
    EXPECT_NEAR(Moved(), c.moved, 0.01f);
    f.DeactivateInputField();
    engine->Step();
    EXPECT_NEAR(Moved(), 0, 0.01f) << "back when the field lets go";
    // The fields share one holder, so each is removed, with a step to carry it out, before the
    // next is placed.
    eng::Destroy(f.node());
    engine->Step();
  }
  EXPECT_TRUE(eng::ui::SoftKeyboard::inputLineHidden());
}

TEST_F(KeyboardShiftTest, TheKeyboardHeightIsReadAgainForAboutTwoSeconds) {
  InputField& f = FieldAt(300);
  f.Activate();
  engine->RunFor(1);
  EXPECT_NEAR(Moved(), 1060, 0.01f);
  eng::ui::SoftKeyboard::SetShownHeight(1000);  // free-area middle now 960 + 500
  engine->RunFor(0.3);
  // The field already sits at 1360 after the first move and the new middle is 1460. The shift is
  // reckoned from the resting place, 1460 - 300, and not added on top of the earlier 1060.
  EXPECT_NEAR(Moved(), 1160, 0.01f) << "the field is again just at the middle";
  EXPECT_TRUE(shift->shifting());
  // About 2.3 s have passed by now, while 21 readings with 20 gaps of 0.1 s between them take
  // about 2 s.
  engine->RunFor(1);
  EXPECT_FALSE(shift->shifting()) << "21 readings, 0.1 s apart";
  // If the height were still read, the middle would be 960 + 700 = 1660 and the shift 1360.
  eng::ui::SoftKeyboard::SetShownHeight(1400);
  engine->RunFor(0.5);
  EXPECT_NEAR(Moved(), 1160, 0.01f) << "no longer read";
}

// ---- gesture hints ---------------------------------------------------------

class HintsTest : public TextInputTest {
 protected:
  HintsTest() {
    Node& templ = eng::NewUiObject("HintTemplate", canvas, false);
    auto& anim = templ.Add<eng::Animator>();
    // This is the state a hint stays in when its kind has no state of its own.
    anim.AddState("Idle", "idle");
    for (const char* s : {sheep::InputInfoScript::kStateTap, sheep::InputInfoScript::kStateSwipe,
                          sheep::InputInfoScript::kStateHold})
      anim.AddState(s, s);
    Node& services = eng::NewObject("Hints");
    hints = &services.Add<sheep::InputInfoScript>();
    helper = &services.Add<sheep::InputInfoScript_Helper>();
    helper->inputInfoScript = hints;
    // The helper starts switched off; showing a hint turns it on and the next touch turns it off
    // again.
    helper->SetEnabled(false);
    hints->inputInfoPrototype = &templ;
    hints->inputInfoScript_Helper = helper;
    // The hint tests measure ages in this unit: two loops take 1.5 s.
    hints->animationCycleSeconds = 0.75;
    parent = &eng::NewUiObject("Target", canvas);
    engine->Step();
  }
  void Touch() {
    eng::InputScript in;
    in.Tap({900, 1800});
    engine->Step(in.framesPending());
  }
  sheep::InputInfoScript* hints = nullptr;
  sheep::InputInfoScript_Helper* helper = nullptr;
  Node* parent = nullptr;
};

TEST_F(HintsTest, AHintIsPlacedTurnedScaledAndPlaysItsKind) {
  Node* hint = hints->ShowInputInfo(sheep::InputInfoScript::kKindSwipe, *parent, {200, 300, 0}, 90, {10, 5}, 2);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->parent(), parent);
  EXPECT_TRUE(hint->activeSelf());
  // The offset (10, 5) is added to (200, 300) as it stands. Turned by 90 degrees it would give x
  // 195, and scaled by 2 it would give x 220.
  EXPECT_NEAR(hint->transform().position().x, 210, 0.01f);
  EXPECT_NEAR(hint->transform().position().y, 305, 0.01f);
  EXPECT_FLOAT_EQ(hint->transform().localEulerAngles().z, 90);
  EXPECT_FLOAT_EQ(hint->transform().localScale().x, 2);
  EXPECT_FLOAT_EQ(hint->transform().localScale().z, 2);
  EXPECT_EQ(hint->Get<eng::Animator>()->CurrentState(), sheep::InputInfoScript::kStateSwipe);
  EXPECT_TRUE(helper->enabled());

  Node* other = hints->ShowInputInfo("wave", *parent, {}, 0, {}, 1);
  EXPECT_EQ(other->Get<eng::Animator>()->CurrentState(), "Idle") << "unknown kind keeps the default";
}

TEST_F(HintsTest, TheNextTouchRemovesOldHintsAtOnceAndLetsYoungOnesFinishTheirLoop) {
  // A Ref turns false once its node is destroyed, so it can still be asked afterwards, where a
  // plain pointer would dangle.
  eng::Ref<Node> old = hints->ShowInputInfo(sheep::InputInfoScript::kKindTap, *parent, {}, 0, {}, 1);
  engine->RunFor(3);
  eng::Ref<Node> young = hints->ShowInputInfo(sheep::InputInfoScript::kKindHold, *parent, {}, 0, {}, 1);
  engine->RunFor(1);  // young is 1.33 loops in: it finishes at 1.5 s
  Touch();
  engine->Step();
  EXPECT_FALSE(old) << "shown 4 s ago";
  EXPECT_TRUE(young);
  // The list is emptied at the touch although the young hint still lives, so its removal no longer
  // depends on the list or on the helper, which is off as well.
  EXPECT_TRUE(hints->currentInfos.empty());
  EXPECT_FALSE(helper->enabled());
  // The young hint is now about 1.3 s old, short of the 1.5 s that end its second loop; the next
  // 0.3 s take it past that.
  engine->RunFor(0.3);
  EXPECT_TRUE(young) << "still finishing its loop";
  engine->RunFor(0.3);
  EXPECT_FALSE(young);
}

}  // namespace
