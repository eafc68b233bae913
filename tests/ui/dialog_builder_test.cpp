/*
 * Exercises the dialog manager end to end against a real engine world: rows go in, and the tests
 * inspect the scene objects, sounds, links and logs that come out. The fixture builds the scene, a
 * small localization sheet, a scripted browser and the row templates, then steps one frame. Tests
 * open a dialog, take it from the back of the manager's open list and look up its pieces by part
 * index. Layout and taps need engine steps, so a test steps after opening and before measuring or
 * clicking. The last tests cover the market's item preview and the sound list directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/native/browser.h"
#include "engine/native/natives.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "market/market_manager_script.h"
#include "support/engine_fixture.h"
#include "ui/dialog_templates.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localization_manager.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/transform_ratio_fitter.h"
#include "ui/vertical_layout_refresh.h"

using eng::Node;
using eng::Vec2;
using sheep::AudioCommonSoundEffectsScript;
using sheep::EasyFindInParent;
using sheep::LocalizationManager;
using sheep::ParagraphInlineVariableObject;
using sheep::TextType;
using sheep::TolvernWarningManager;
using sheep::WarningRows;
using Row = sheep::TolvernWarningManager_TextObject;
using M = sheep::TolvernWarningManager;

namespace {

// Takes channels as 0 to 255 and divides by a float, since integer division would turn everything
// below 255 into 0. For example 58 becomes about 0.227 and 255 becomes exactly 1.
eng::Color Rgba(int r, int g, int b, int a) { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }

// Yields null for a null node or one without the part list, so lookups can be nested, as in
// Part(Part(pair, 1), 0), without a check at each level.
Node* Part(Node* n, size_t i) {
  auto* f = n ? n->Get<EasyFindInParent>() : nullptr;
  return f ? f->Part(i) : nullptr;
}
// This and the three helpers below dereference the component unchecked: the node must exist and
// carry that component, otherwise the test crashes instead of failing.
eng::Color ImageColor(Node* n) { return n->Get<eng::ui::Image>()->color; }
eng::Color TextColor(Node* n) { return n->Get<eng::ui::Text>()->color; }
const std::string& TextOf(Node* n) { return n->Get<eng::ui::Text>()->text(); }
eng::ui::Button& ButtonOf(Node* n) { return *n->Get<eng::ui::Button>(); }

class DialogBuilderTest : public testing_support::EngineTest {
 protected:
  // The order matters: the sheet files must exist before the assets folder is set, and the sounds,
  // market and hub must be wired before the templates are built on the manager.
  DialogBuilderTest() {
    assets = dataFolder / "assets";
    WriteFile(assets / "localization" / sheep::LocalizationSettings::kFileName,
              R"({"Sheets": [{"Name": "Dialogs", "Id": 1, "File": "dialogs.csv"}]})");
    // The placeholders in braces are filled from a row's inline variables. The two languages
    // differ in their text, so a language switch shows up in the label.
    WriteFile(assets / "localization" / "dialogs.csv",
              "Key,English,Turkish\n"
              "dlg_hello,Hello {name},Merhaba {name}\n"
              "dlg_cell,Cell {n},Hucre {n}\n");
    LocalizationManager::SetAssetsFolder(assets);
    browser = std::make_shared<eng::ScriptedBrowser>();
    // The opener is registered globally, while the fixture keeps a shared pointer to the same
    // object so that tests can read which links were opened.
    eng::Natives::Set<eng::BrowserOpener>(browser);

    auto& w = engine->world();
    canvas = &w.CreateUiObject("Canvas");
    canvas->Add<eng::ui::Canvas>();
    // The hub is never activated: only its references and link opener are used.
    hub = &w.CreateObject("Hub", nullptr, false).Add<sheep::MainScript>();
    Node& managers = w.CreateObject("Managers");
    sounds = &managers.Add<AudioCommonSoundEffectsScript>();
    // Each sound has its own clip name, so the last clip played tells which branch of the click
    // handling ran.
    sounds->soundEffectsList = {{M::kClickSound, "click.wav", 0.5f},
                                {M::kDismissClickSound, "dismiss.wav", 0.6f},
                                {M::kUncheckSound, "uncheck.wav", 0.7f}};
    market = &managers.Add<sheep::MarketManagerScript>();
    manager = &managers.Add<TolvernWarningManager>();
    // The manager is handed the hub rather than the sounds and the market themselves, so these
    // references have to be filled in by hand here.
    hub->audioCommonSoundEffectsScript = sounds;
    hub->marketManagerScript = market;
    manager->mainscript = hub;
    templates = sheep::BuildDialogTemplates(*canvas, *manager);
    sheep::BuildItemPreviewTemplate(*canvas, *market);
    // Runs one frame so that a test begins with the scene objects already started.
    engine->Step();
  }
  // Clears the global opener so that later tests don't inherit this test's browser.
  ~DialogBuilderTest() override { eng::Natives::Set<eng::BrowserOpener>(nullptr); }

  // Creates the parent folders first, since a file stream can't. The stream is a temporary, so the
  // file is flushed and closed when the statement ends and can be read right away.
  static void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }

  // The defaults give a plain dialog with no close button and no close callback. The returned rows
  // match the input index by index and carry handles to what was built for them.
  WarningRows Open(WarningRows rows, const std::string& style = M::kStylePlain, bool closeButton = false,
                   std::function<void()> onClose = {}) {
    return manager->OpenCustomWarning(std::move(rows), style, closeButton, std::move(onClose));
  }
  // New dialogs are appended to the open list, so the last entry is the latest one opened; null
  // when none is open. Call it straight after Open, before another dialog is added.
  Node* Newest() const {
    return manager->allCreatedCurrentWarnings.empty() ? nullptr : manager->allCreatedCurrentWarnings.back().get();
  }
  static Node* Content(Node* dialog) { return Part(dialog, M::kContentPart); }
  // The row objects of a dialog, in order (the frame's own parts left out).
  static std::vector<Node*> Rows(Node* dialog) {
    std::vector<Node*> out;
    // Frame parts share the content node with the rows and are told apart by name alone. A row
    // template given one of these three names would vanish from the result.
    for (Node* c : Content(dialog)->Children())
      if (c->name != "HeaderStrip" && c->name != "Ornament" && c->name != "CloseButton") out.push_back(c);
    return out;
  }
  static std::vector<std::string> RowNames(Node* dialog) {
    std::vector<std::string> out;
    for (Node* r : Rows(dialog)) out.push_back(r->name);
    return out;
  }
  // Compares addresses and never dereferences the argument, so it can still be asked about a
  // dialog that has already been closed.
  bool IsOpen(Node* dialog) const {
    for (auto& r : manager->allCreatedCurrentWarnings)
      if (r.get() == dialog) return true;
    return false;
  }
  // Queues a tap on the node and then runs as many frames as the script still has pending. The
  // script object has to outlive that step, and the button must already have been laid out for the
  // tap to land.
  void Click(Node* button) {
    eng::InputScript in;
    in.TapNode(*button);
    engine->Step(in.framesPending());
  }
  std::string LastSound() const { return sounds->lastPlay().clip; }

  std::filesystem::path assets;
  std::shared_ptr<eng::ScriptedBrowser> browser;
  Node* canvas = nullptr;
  sheep::MainScript* hub = nullptr;
  AudioCommonSoundEffectsScript* sounds = nullptr;
  sheep::MarketManagerScript* market = nullptr;
  TolvernWarningManager* manager = nullptr;
  // Kept so that a test which clears one of the manager's template references can put it back.
  sheep::DialogTemplates templates;
};

// Opens one single-row dialog per kind and checks which object the row reports and which child
// appears in the content.
TEST_F(DialogBuilderTest, EveryRowKindBuildsFromItsTemplate) {
  Node& source = eng::NewUiObject("Model", canvas, false);
  struct Case {
    TextType kind;
    // Name of the object handed back in the row. For pairs this is the left button, which sits one
    // level below the row's own holder, so the two names differ.
    const char* createdName;
    const char* rowName;  // the direct child of the content
  } cases[] = {
      {TextType::NormalText, "NormalText", "NormalText"},
      {TextType::HeaderText, "HeaderText", "HeaderText"},
      {TextType::URL_Button, "LinkButton", "LinkButton"},
      {TextType::LowerText, "LowerText", "LowerText"},
      {TextType::WhiteButton, "WhiteButton", "WhiteButton"},
      {TextType::GrayButton, "GrayButton", "GrayButton"},
      {TextType::NormalImage, "Picture", "Picture"},
      {TextType::GridItemImages, "Grid", "Grid"},
      {TextType::LightRedButton, "LightRedButton", "LightRedButton"},
      {TextType::NumberSlider, "NumberSlider", "NumberSlider"},
      {TextType::DoubleButton, "Left", "ButtonPair"},
      {TextType::CheckboxRightNormal, "Checkbox", "Checkbox"},
      {TextType::DoubleButtonBothGray, "Left", "ButtonPair"},
      {TextType::StatsSpreadText, "TwoColumnText", "TwoColumnText"},
      {TextType::TextInputSingleLine, "TextInput", "TextInput"},
      {TextType::ObjectAsNormalImage, "ObjectPicture", "ObjectPicture"},
      {TextType::NormalTextRed, "NormalText", "NormalText"},
      {TextType::DoubleButtonBothWhite, "Left", "ButtonPair"},
      {TextType::BasicSlider, "BasicSlider", "BasicSlider"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Every case gets a source object and column texts, whether or not its kind uses them, so one
    // loop body serves all kinds.
    Row row(c.kind, "Some text", "");
    row.sourceObject = &source;
    row.statsTexts = {"a", "b"};
    WarningRows rows = Open({row});
    Node* dialog = Newest();
    // Stops the test here, because the lines below dereference the created object.
    ASSERT_TRUE(rows[0]->createdObject);
    EXPECT_EQ(rows[0]->dialogObject.get(), dialog);
    EXPECT_EQ(rows[0]->createdObject->name, c.createdName);
    EXPECT_TRUE(rows[0]->createdObject->activeInHierarchy());
    EXPECT_EQ(RowNames(dialog), std::vector<std::string>{c.rowName});
  }
  // Templates are never shown themselves.
  for (auto& t : manager->warningOriginal_FindInParent->easyAccess) EXPECT_FALSE(t->activeSelf()) << t->name;
  // Nothing closes a dialog inside the loop, so the open list grows by one for each case.
  EXPECT_EQ(manager->allCreatedCurrentWarnings.size(), std::size(cases));
}

TEST_F(DialogBuilderTest, SkipsEmptyEntriesAndUnknownKindsAndReturnsTheRows) {
  eng::LogCapture log;
  // Mixes empty entries, two numbers that match no kind, and one good row. The bad ones are passed
  // over without stopping the walk, so the good row after them is still built.
  WarningRows rows = Open({std::nullopt, Row(static_cast<TextType>(19), "bad"), Row(static_cast<TextType>(-1)),
                           Row(TextType::NormalText, "kept"), std::nullopt});
  Node* dialog = Newest();
  // Skipped entries keep their slot in the result, so a caller can go on using the indexes it
  // passed in.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_FALSE(rows[0].has_value());
  EXPECT_FALSE(rows[1]->createdObject);
  // A row of unknown kind isn't linked to the dialog either, although the dialog itself was
  // created.
  EXPECT_FALSE(rows[1]->dialogObject);
  EXPECT_EQ(TextOf(rows[3]->createdObject.get()), "kept");
  EXPECT_EQ(RowNames(dialog), std::vector<std::string>{"NormalText"});
  EXPECT_TRUE(log.Contains("unknown kind 19"));

  // An empty dialog is only its frame; the close button only when asked for.
  EXPECT_TRUE(Open({}).empty());
  EXPECT_TRUE(Rows(Newest()).empty());
  EXPECT_FALSE(Part(Newest(), M::kCloseButtonPart)->activeSelf());
  Open({}, M::kStylePlain, true);
  EXPECT_TRUE(Part(Newest(), M::kCloseButtonPart)->activeInHierarchy());
}

// Checks geometry rather than exact numbers: each row has a height, stays inside the content and
// starts no higher than the end of the row before it.
TEST_F(DialogBuilderTest, RowsAreLaidOutInOrderAndThePanelFitsThem) {
  Open({Row(TextType::HeaderText, "Title"), Row(TextType::NormalText, "Body text that is long enough to wrap onto "
                                                                      "more than one line of the dialog panel."),
        Row(TextType::NormalImage), Row(TextType::WhiteButton, "OK")});
  Node* dialog = Newest();
  // Rectangles are measured only after a frame has run the layout.
  engine->Step();
  auto rows = Rows(dialog);
  ASSERT_EQ(rows.size(), 4u);
  float top = eng::ui::WorldRect(*Content(dialog)).yMax();
  float bottom = eng::ui::WorldRect(*Content(dialog)).yMin();
  // World y grows upwards, so the first row has the largest values and a row's yMax must not
  // exceed the yMin of the row before it. The 0.01 absorbs float rounding.
  for (size_t i = 0; i < rows.size(); ++i) {
    eng::Rect r = eng::ui::WorldRect(*rows[i]);
    EXPECT_GT(r.height, 0) << rows[i]->name;
    EXPECT_LE(r.yMax(), top + 0.01f) << rows[i]->name;
    EXPECT_GE(r.yMin(), bottom - 0.01f) << rows[i]->name;
    if (i > 0) {
      EXPECT_LE(r.yMax(), eng::ui::WorldRect(*rows[i - 1]).yMin() + 0.01f) << rows[i]->name;
    }
  }
  // A height left at its default makes a picture row 368 high.
  EXPECT_FLOAT_EQ(rows[2]->rect()->size().y, 368);
}

// A pair row takes the entry right after it as its right button if that is a pair row too.
// Otherwise it stands alone in its holder.
TEST_F(DialogBuilderTest, ButtonPairsTakeTheNextPairRowOnly) {
  const eng::Color dark = Rgba(58, 58, 58, 255), darkText = Rgba(188, 188, 188, 255);
  const eng::Color white = Rgba(241, 241, 241, 255), black = Rgba(0, 0, 0, 255);
  Node* pairTemplate = manager->warningOriginal_FindInParent->Part(M::kButtonPairTemplate);
  // The colours are read from the template, so "not recoloured" means equal to these and doesn't
  // depend on fixed values.
  const eng::Color leftLook = ImageColor(Part(pairTemplate, 0)), rightLook = ImageColor(Part(pairTemplate, 1));

  {  // A pair, the right button dark; the normal text follows the pair.
    // The second row's kind decides the look of the right button: here both-gray darkens its image
    // and text, while the left button keeps the template's colours.
    WarningRows rows = Open({Row(TextType::DoubleButton, "Yes"), Row(TextType::DoubleButtonBothGray, "No"),
                             Row(TextType::NormalText, "after")});
    Node* dialog = Newest();
    EXPECT_EQ(RowNames(dialog), (std::vector<std::string>{"ButtonPair", "NormalText"}));
    Node* pair = Rows(dialog)[0];
    EXPECT_EQ(rows[0]->createdObject.get(), Part(pair, 0));
    EXPECT_EQ(rows[1]->createdObject.get(), Part(pair, 1));
    EXPECT_FALSE(rows[1]->dialogObject);  // the consumed row is not walked
    EXPECT_EQ(TextOf(Part(Part(pair, 1), 0)), "No");
    EXPECT_EQ(ImageColor(Part(pair, 1)), dark);
    EXPECT_EQ(TextColor(Part(Part(pair, 1), 0)), darkText);
    EXPECT_EQ(ImageColor(Part(pair, 0)), leftLook);
  }
  {  // Three in a row: the third gets a holder of its own with only its left button.
    // Pairing is greedy from the front: rows 1 and 2 share the first holder, and row 3 starts a
    // second one.
    WarningRows rows = Open({Row(TextType::DoubleButton, "1"), Row(TextType::DoubleButton, "2"),
                             Row(TextType::DoubleButton, "3")});
    auto pairs = Rows(Newest());
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(rows[2]->createdObject.get(), Part(pairs[1], 0));
    Node* unused = Part(pairs[1], 1);
    // The spare right button stays in the holder but gets no click handler, text or colour from
    // any row.
    EXPECT_EQ(ButtonOf(unused).onClick.Count(), 0u);
    EXPECT_NE(TextOf(Part(unused, 0)), "3");
    EXPECT_EQ(ImageColor(unused), rightLook);
  }
  {  // Both-gray on the left and both-white on the right: neither is recoloured.
    // Recolouring depends on the side as well as the kind: both-gray changes a right button, as
    // above, and both-white a left one, as below. Swapped round, neither has an effect.
    Open({Row(TextType::DoubleButtonBothGray, "L"), Row(TextType::DoubleButtonBothWhite, "R")});
    Node* pair = Rows(Newest())[0];
    EXPECT_EQ(ImageColor(Part(pair, 0)), leftLook);
    EXPECT_EQ(ImageColor(Part(pair, 1)), rightLook);
  }
  {  // Both-white on the left is recoloured; a pair row last, or before an empty entry, stands alone.
    // The empty entry sits directly after the left button and so blocks pairing. The two pair rows
    // end up in two holders, each with an unused right button.
    WarningRows rows = Open({Row(TextType::DoubleButtonBothWhite, "L"), std::nullopt, Row(TextType::DoubleButton, "x")});
    auto pairs = Rows(Newest());
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(ImageColor(Part(pairs[0], 0)), white);
    EXPECT_EQ(TextColor(Part(Part(pairs[0], 0), 0)), black);
    EXPECT_EQ(ButtonOf(Part(pairs[0], 1)).onClick.Count(), 0u);
    EXPECT_EQ(ButtonOf(Part(pairs[1], 1)).onClick.Count(), 0u);
    EXPECT_EQ(rows[2]->createdObject.get(), Part(pairs[1], 0));
  }
}

// Neighbouring grid rows become cells of one grid, and any other entry between them ends that
// grid.
TEST_F(DialogBuilderTest, ConsecutiveGridRowsShareOneGrid) {
  auto cells = [](Node* grid) {
    int n = 0;
    // Counts active children only, which leaves out the hidden cell template that stays in the
    // grid.
    for (Node* c : grid->Children()) n += c->activeSelf() ? 1 : 0;
    return n;
  };
  {
    // Four rows give three built objects: a grid with cells a and b, the text, and a second grid
    // with cell c.
    WarningRows rows = Open({Row(TextType::GridItemImages, "a"), Row(TextType::GridItemImages, "b"),
                             Row(TextType::NormalText, "t"), Row(TextType::GridItemImages, "c")});
    auto built = Rows(Newest());
    ASSERT_EQ(built.size(), 3u);
    // Every row in a run reports the shared grid, not its own cell, so a cell has to be reached
    // through the grid's children.
    EXPECT_EQ(rows[0]->createdObject.get(), built[0]);
    EXPECT_EQ(rows[1]->createdObject.get(), built[0]);
    EXPECT_EQ(rows[3]->createdObject.get(), built[2]);
    EXPECT_EQ(cells(built[0]), 2);
    EXPECT_EQ(cells(built[2]), 1);
    // The cell template stays hidden; cells come after it, in row order.
    EXPECT_FALSE(Part(built[0], 0)->activeSelf());
    // Child 0 is the template, so child 2 is the second cell.
    EXPECT_EQ(TextOf(Part(built[0]->child(2), 0)), "b");
  }
  {  // An empty entry ends the run too.
    Open({Row(TextType::GridItemImages, "a"), std::nullopt, Row(TextType::GridItemImages, "b")});
    EXPECT_EQ(RowNames(Newest()), (std::vector<std::string>{"Grid", "Grid"}));
  }
}

// Puts four differently configured cells into one grid and checks where each label and picture
// comes from.
TEST_F(DialogBuilderTest, GridCellLabelsAndPictures) {
  auto sprite = std::make_shared<eng::ui::Sprite>();
  sprite->name = "wool";
  Node& model = eng::NewUiObject("Model", canvas, false);
  model.Add<eng::ui::DrawOrderGroup>();
  Node* told = nullptr;
  Row plain(TextType::GridItemImages, "Plain");
  plain.sprite = sprite;
  // The key's sheet text "Cell {n}" replaces the row's own "Cell", and the variable then turns it
  // into "Cell 7".
  Row keyed(TextType::GridItemImages, "Cell", "dlg_cell", "", {}, false,
            {ParagraphInlineVariableObject(0, {{"{n}", "7"}})});
  Row shown(TextType::GridItemImages, "Shown");
  shown.sourceObject = &model;
  shown.aspectRatio = 2;
  shown.height = 100;
  shown.objectScale = {0.5f, 0.5f};
  // Records which object the callback is given, to be compared below with the copy inside the
  // preview.
  shown.onCreated = [&](Node& n) { told = &n; };
  Row blank(TextType::GridItemImages, "");
  WarningRows rows = Open({plain, keyed, shown, blank});
  Node* grid = rows[0]->createdObject.get();
  // Cells are numbered from 1 here because the hidden template is child 0.
  Node* cellPlain = grid->child(1);
  Node* cellKeyed = grid->child(2);
  Node* cellShown = grid->child(3);
  Node* cellBlank = grid->child(4);

  // Labels: a caption of its own shows as it is (the default key's sheet text
  // would replace it), the row's key localizes it, and only a cell without a
  // caption gets the fixed default key.
  EXPECT_EQ(Part(cellPlain, 0)->Get<sheep::LocalizedText>()->LocalizationKey, "");
  EXPECT_EQ(Part(cellBlank, 0)->Get<sheep::LocalizedText>()->LocalizationKey, M::kGridCellDefaultKey);
  EXPECT_EQ(TextOf(Part(cellPlain, 0)), "Plain");
  EXPECT_EQ(TextOf(Part(cellKeyed, 0)), "Cell 7");
  EXPECT_EQ(Part(cellPlain, 1)->Get<eng::ui::Image>()->sprite, sprite);

  // A source object goes through the market's item preview.
  Node* picture = Part(cellShown, 1);
  // The cell's own image is switched off, since the preview placed beneath it is the picture.
  EXPECT_FALSE(picture->Get<eng::ui::Image>()->enabled());
  ASSERT_EQ(picture->childCount(), 1u);
  Node* wrapper = picture->child(0);
  // The objects are chained through reserved slots: slot 0 of the grid holds the preview wrapper,
  // and slot 0 of the wrapper holds the copy of the model.
  EXPECT_EQ(grid->Get<EasyFindInParent>()->emptyReservedAccess.at(0).get(), wrapper);
  EXPECT_EQ(wrapper->Get<eng::ui::DrawOrderGroup>()->order, 13008);
  Node* copy = wrapper->Get<EasyFindInParent>()->emptyReservedAccess.at(0).get();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(told, copy);
  EXPECT_EQ(copy->name, "Model");
  // The holder is height times aspect ratio wide and height tall, each multiplied by the object
  // scale: 0.5 * 100 * 2 = 100 by 0.5 * 100 = 50.
  Vec2 holderSize = Part(wrapper, 0)->rect()->size();
  EXPECT_FLOAT_EQ(holderSize.x, 0.5f * 100 * 2);
  EXPECT_FLOAT_EQ(holderSize.y, 0.5f * 100);
}

// One button gets a link, an event and the close flag together. The event records what has already
// happened when it runs, which reveals the order of the actions.
TEST_F(DialogBuilderTest, ButtonClickRunsItsActionsInOrder) {
  struct Seen {
    size_t linksOpened = 0;
    bool stillOpen = false;
    uint64_t sounds = 0;
  };
  struct Case {
    TextType kind;
    const char* key;
    // openDuringEvent says whether the dialog is still listed as open while the row's event runs.
    bool linkBeforeEvent, openDuringEvent;
    const char* sound;
  } cases[] = {
      {TextType::URL_Button, "dialog_button_close", true, false, "click.wav"},
      {TextType::WhiteButton, "dialog_button_close", true, true, "dismiss.wav"},
      {TextType::GrayButton, "some_key", true, true, "click.wav"},
      {TextType::LightRedButton, "", true, true, "click.wav"},
      {TextType::DoubleButton, "dialog_button_cancel", true, true, "dismiss.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    Seen seen;
    // The event captures this variable by reference. It is filled in after Open returns, which is
    // early enough because the event runs only on the click.
    Node* dialog = nullptr;
    // The browser and the sounds keep counting across the cases, so each case compares against the
    // counts from its own start.
    auto before = browser->opened().size();
    auto soundsBefore = sounds->playCount();
    WarningRows rows = Open({Row(c.kind, "Go", c.key, "https://example.org/help", [&] {
      seen.linksOpened = browser->opened().size() - before;
      seen.stillOpen = IsOpen(dialog);
      seen.sounds = sounds->playCount() - soundsBefore;
    }, true)});
    dialog = Newest();
    engine->Step();
    Node* button = rows[0]->createdObject.get();
    Click(button);
    // The event ran after the link and before the sound; it saw the close
    // only when the close comes first; the handlers after a close still ran.
    EXPECT_EQ(seen.linksOpened, 1u);
    EXPECT_EQ(seen.stillOpen, c.openDuringEvent);
    EXPECT_EQ(seen.sounds, 0u);
    EXPECT_EQ(sounds->playCount(), soundsBefore + 1);
    EXPECT_EQ(LastSound(), c.sound);
    // The dialog leaves the open list during the click itself.
    EXPECT_FALSE(IsOpen(dialog));
    EXPECT_EQ(browser->opened().back(), "https://example.org/help");
  }
  // Destroyed once the click is handled.
  engine->Step();
  EXPECT_TRUE(manager->allCreatedCurrentWarnings.empty());
  EXPECT_EQ(canvas->Find("Warnings")->childCount(), 0u);
}

// With no close flag and an empty link, a click runs just the event. The second click shows that
// the handler stays attached.
TEST_F(DialogBuilderTest, AButtonWithoutCloseKeepsTheDialogOpen) {
  int clicks = 0;
  WarningRows rows = Open({Row(TextType::WhiteButton, "Again", "", "", [&] { ++clicks; })});
  engine->Step();
  Click(rows[0]->createdObject.get());
  Click(rows[0]->createdObject.get());
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(manager->allCreatedCurrentWarnings.size(), 1u);
  EXPECT_TRUE(browser->opened().empty());
}

TEST_F(DialogBuilderTest, CloseButtonRunsOnCloseThenCloses) {
  int closes = 0;
  bool openDuringOnClose = false;
  Node* withOnClose = nullptr;
  // The first dialog has a close callback and the second has none, so both paths of the corner
  // button are covered.
  Open({Row(TextType::WhiteButton, "OK", "", "", {}, true)}, M::kStylePlain, true, [&] {
    ++closes;
    // Records whether the callback runs before the dialog leaves the open list.
    openDuringOnClose = IsOpen(withOnClose);
  });
  withOnClose = Newest();
  Open({}, M::kStylePlain, true);
  Node* without = Newest();
  engine->Step();

  uint64_t soundsBefore = sounds->playCount();
  // The second dialog was opened later and draws above the first, so it is the one to close first.
  Click(Part(without, M::kCloseButtonPart));
  EXPECT_FALSE(IsOpen(without));
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(sounds->playCount(), soundsBefore);  // the close button is silent

  Click(Part(withOnClose, M::kCloseButtonPart));
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(openDuringOnClose);
  EXPECT_FALSE(IsOpen(withOnClose));

  // Closing by a row button never runs onClose.
  WarningRows rows = Open({Row(TextType::GrayButton, "Bye", "", "", {}, true)}, M::kStylePlain, true, [&] { ++closes; });
  engine->Step();
  Click(rows[0]->createdObject.get());
  // Still 1 from the corner button: this dialog has a callback too, but its row button closed it
  // without running it.
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(manager->allCreatedCurrentWarnings.empty());
}

// A caller may destroy the dialog object itself instead of going through a button, and the
// manager's list has to follow.
TEST_F(DialogBuilderTest, ADialogClosedByItsCallerLeavesTheOpenList) {
  WarningRows first = Open({Row(TextType::NormalText, "Waiting...")});
  WarningRows second = Open({Row(TextType::NormalText, "On top")});
  Node* holder = manager->warningsHolder.get();
  ASSERT_EQ(holder->childCount(), 2u);
  EXPECT_EQ(holder->child(1), second[0]->dialogObject.get());  // the newer one draws above

  eng::Destroy(*first[0]->dialogObject);
  engine->Step();
  ASSERT_EQ(manager->allCreatedCurrentWarnings.size(), 1u);
  EXPECT_EQ(manager->allCreatedCurrentWarnings[0].get(), second[0]->dialogObject.get());
  // The handles in the returned rows don't keep the objects alive. Once the dialog is destroyed
  // they read as empty.
  EXPECT_FALSE(first[0]->createdObject);

  eng::Destroy(*second[0]->dialogObject);
  engine->Step();
  EXPECT_TRUE(manager->allCreatedCurrentWarnings.empty());

  // Also one that was never on screen, under a hidden holder.
  holder->SetActive(false);
  // With its holder hidden, the dialog never becomes active in the hierarchy, so its removal from
  // the list can't depend on it having been shown.
  WarningRows hidden = Open({Row(TextType::NormalText, "Unseen")});
  ASSERT_EQ(manager->allCreatedCurrentWarnings.size(), 1u);
  eng::Destroy(*hidden[0]->dialogObject);
  engine->Step();
  EXPECT_TRUE(manager->allCreatedCurrentWarnings.empty());
}

TEST_F(DialogBuilderTest, StylesRecolourTheFrame) {
  Node* proto = manager->warningPrototype.get();
  // These looks are read from the prototype and the template before any dialog opens, and serve as
  // the expected values wherever a style changes nothing.
  const eng::Color panel = ImageColor(Part(proto, M::kPanelImagePart));
  const eng::Color strip = ImageColor(Part(proto, M::kHeaderStripPart));
  const eng::Color lower = TextColor(manager->warningOriginal_FindInParent->Part(M::kLowerTextTemplate));
  const bool ornament = Part(proto, M::kOrnamentPart)->activeSelf();
  const eng::Color tinted = Rgba(214, 206, 177, 22);
  struct Case {
    const char* style;
    bool ornament;
    eng::Color panel, strip, lower;
  } cases[] = {
      {M::kStylePlain, false, panel, strip, lower},
      {M::kStyleGold, true, tinted, Rgba(192, 135, 34, 255), Rgba(63, 63, 63, 255)},
      {M::kStyleGreen, false, tinted, Rgba(77, 150, 43, 255), lower},
      {"sepia", ornament, panel, strip, lower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    WarningRows rows = Open({Row(TextType::LowerText, "small print")}, c.style);
    Node* dialog = Newest();
    EXPECT_EQ(Part(dialog, M::kOrnamentPart)->activeSelf(), c.ornament);
    EXPECT_EQ(ImageColor(Part(dialog, M::kPanelImagePart)), c.panel);
    EXPECT_EQ(ImageColor(Part(dialog, M::kHeaderStripPart)), c.strip);
    EXPECT_EQ(TextColor(Part(rows[0]->createdObject.get(), 0)), c.lower);
  }
  // The red text kind takes its colour from the row kind, not from the dialog's style.
  WarningRows red = Open({Row(TextType::NormalTextRed, "careful")});
  EXPECT_EQ(TextColor(red[0]->createdObject.get()), Rgba(255, 106, 105, 255));
}

// The box keeps its own on/off state. Each click flips it, reports the new value and updates the
// colour, mark and sound.
TEST_F(DialogBuilderTest, CheckboxTogglesItsOwnState) {
  std::vector<bool> told;
  // The last two arguments are the starting state, here checked, and the callback that receives
  // each new state.
  WarningRows rows = Open({Row(TextType::CheckboxRightNormal, "Hide me", "", "", {}, false, {}, nullptr, true,
                               [&](bool on) { told.push_back(on); }),
                           Row(TextType::CheckboxRightNormal, "Inert")});
  engine->Step();
  Node* row = rows[0]->createdObject.get();
  Node* box = Part(row, 1);
  Node* mark = Part(row, 2);
  EXPECT_EQ(TextOf(Part(row, 0)), "Hide me");
  EXPECT_EQ(ImageColor(box), Rgba(110, 110, 110, 255));
  EXPECT_TRUE(mark->activeSelf());

  Click(box);
  // The box began checked, so the first click reports false. That value is the state after the
  // click, not before it.
  EXPECT_EQ(told, std::vector<bool>{false});
  EXPECT_EQ(LastSound(), "uncheck.wav");
  EXPECT_EQ(ImageColor(box), Rgba(70, 70, 70, 255));
  EXPECT_FALSE(mark->activeSelf());

  Click(box);
  EXPECT_EQ(told, (std::vector<bool>{false, true}));
  EXPECT_EQ(LastSound(), "click.wav");
  EXPECT_EQ(ImageColor(box), Rgba(110, 110, 110, 255));
  EXPECT_TRUE(mark->activeSelf());

  Node* inert = rows[1]->createdObject.get();
  EXPECT_EQ(ButtonOf(Part(inert, 1)).onClick.Count(), 0u);
  EXPECT_FALSE(Part(inert, 2)->activeSelf());
  EXPECT_EQ(manager->allCreatedCurrentWarnings.size(), 1u);
}

// The picture's shape is set by scaling it inside its rectangle, so the row's height stays as
// requested.
TEST_F(DialogBuilderTest, PictureKeepsItsShapeByAspectRatio) {
  struct Case {
    float aspect, height;
    Vec2 scale;
  } cases[] = {
      {0, 368, {1, 1}},    // shape left alone
      {2, 368, {1, 0.5f}},  // wider than the square: y halved
      {0.5f, 368, {0.5f, 1}},
      {2, 184, {2, 1}},  // equal to the rect's 2:1 ratio: x multiplied by it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aspect);
    Row row(TextType::NormalImage);
    row.aspectRatio = c.aspect;
    row.height = c.height;
    WarningRows rows = Open({row});
    Node* picture = Part(rows[0]->createdObject.get(), 0);
    eng::Vec3 s = picture->transform().localScale();
    EXPECT_FLOAT_EQ(s.x, c.scale.x);
    EXPECT_FLOAT_EQ(s.y, c.scale.y);
    // An aspect ratio of 0 means no scaling is done and z stays 1. Once the scale is set, its z
    // becomes 0.
    EXPECT_FLOAT_EQ(s.z, c.aspect == 0 ? 1 : 0);
    EXPECT_FLOAT_EQ(rows[0]->createdObject->rect()->size().y, c.height);
  }
}

TEST_F(DialogBuilderTest, ObjectPictureShowsACopyOfTheSource) {
  Node& model = eng::NewUiObject("Sheep", canvas, false);
  // The three axes are given recognisable values so that the checks can tell the source's own x, y
  // and z from what the row overrides.
  model.transform().SetLocalScale({3, 3, 5});
  model.transform().SetLocalPosition({7, 8, 9});
  model.Add<eng::ui::DrawOrderGroup>();
  struct Case {
    Vec2 scale, position;
    eng::Vec3 wantScale, wantPosition;
  } cases[] = {
      {{0, 0}, {0, 0}, {3, 3, 5}, {7, 8, 9}},
      {{0, 1}, {2, 0}, {0, 1, 5}, {2, 0, 9}},
  };
  for (const Case& c : cases) {
    Node* told = nullptr;
    Row row(TextType::ObjectAsNormalImage);
    row.sourceObject = &model;
    row.height = 250;
    row.objectScale = c.scale;
    row.objectPosition = c.position;
    row.onCreated = [&](Node& n) { told = &n; };
    WarningRows rows = Open({row});
    Node* created = rows[0]->createdObject.get();
    Node* holder = Part(created, 0);
    ASSERT_EQ(holder->childCount(), 1u);
    Node* copy = holder->child(0);
    EXPECT_EQ(told, copy);
    // The copy can be reached both as the holder's only child and through the row's reserved slot
    // 0.
    EXPECT_EQ(created->Get<EasyFindInParent>()->emptyReservedAccess.at(0).get(), copy);
    EXPECT_EQ(copy->transform().localScale(), c.wantScale);
    EXPECT_EQ(copy->transform().localPosition(), c.wantPosition);
    // The copy's own draw order group is disabled, and so is the holder's placeholder image,
    // leaving the copy as what the row shows.
    EXPECT_FALSE(copy->Get<eng::ui::DrawOrderGroup>()->enabled());
    EXPECT_FALSE(holder->Get<eng::ui::Image>()->enabled());
    EXPECT_FLOAT_EQ(holder->rect()->size().y, 250);
    EXPECT_FLOAT_EQ(created->rect()->size().y, 250);
  }
  // Without a source the row is its empty frame.
  eng::LogCapture log;
  WarningRows rows = Open({Row(TextType::ObjectAsNormalImage)});
  EXPECT_EQ(Part(rows[0]->createdObject.get(), 0)->childCount(), 0u);
  EXPECT_TRUE(log.Contains("no source object"));
}

TEST_F(DialogBuilderTest, TwoColumnTextAndTextInput) {
  Node* statsTemplate = manager->warningOriginal_FindInParent->Part(M::kTwoColumnTextTemplate);
  const std::string templateRight = TextOf(Part(statsTemplate, 1));
  Row both(TextType::StatsSpreadText);
  // There are two columns, so the third text has nowhere to go. The right column's own text is
  // replaced by the sheet text of its key.
  both.statsTexts = {"Left {v}", "Right", "ignored"};
  both.statsLocalizationKeys = {"", "dlg_hello"};
  // One list of variables per column, matched by index like the texts and the keys.
  both.statsInlineVariables = {{ParagraphInlineVariableObject(0, {{"{v}", "1"}})},
                               {ParagraphInlineVariableObject(0, {{"{name}", "Bo"}})}};
  Row one(TextType::StatsSpreadText);
  one.statsTexts = {"Only"};
  statsTemplate->SetActive(true);  // shown by mistake: every open hides it again
  // The second row fills only the left column and the third fills neither. A column without a text
  // keeps what the template says.
  WarningRows rows = Open({both, one, Row(TextType::StatsSpreadText),
                           Row(TextType::TextInputSingleLine, "Your name {x}", "", "", {}, false,
                               {ParagraphInlineVariableObject(0, {{"{x}", "here"}})}),
                           Row(TextType::TextInputSingleLine, "Say hi", "dlg_hello")});
  Node* r0 = rows[0]->createdObject.get();
  EXPECT_EQ(TextOf(Part(r0, 0)), "Left {v}");  // without a key the text is shown as given
  // The variable is still stored on the column, although without a key it isn't filled into the
  // text.
  ASSERT_EQ(Part(r0, 0)->Get<sheep::LocalizedTextParagraph>()->inline_variables.size(), 1u);
  EXPECT_EQ(TextOf(Part(r0, 1)), "Hello Bo");
  EXPECT_EQ(TextOf(Part(rows[1]->createdObject.get(), 0)), "Only");
  EXPECT_EQ(TextOf(Part(rows[1]->createdObject.get(), 1)), templateRight);
  EXPECT_EQ(TextOf(Part(rows[2]->createdObject.get(), 0)), TextOf(Part(statsTemplate, 0)));

  Node* input = rows[3]->createdObject.get();
  EXPECT_NE(Part(input, 0)->Get<eng::ui::InputField>(), nullptr);
  auto* placeholder = Part(input, 1)->Get<sheep::LocalizedText>();
  auto* templatePlaceholder =
      Part(manager->warningOriginal_FindInParent->Part(M::kTextInputTemplate), 1)->Get<sheep::LocalizedText>();
  // A row without a key leaves the template's placeholder key in place; a row with one, checked
  // below, overwrites it.
  EXPECT_EQ(placeholder->LocalizationKey, templatePlaceholder->LocalizationKey);
  // Unlike a paragraph without a key, the placeholder does get its variables filled in: "Your name
  // {x}" becomes "Your name here".
  EXPECT_EQ(TextOf(Part(input, 1)), "Your name here");
  EXPECT_EQ(Part(rows[4]->createdObject.get(), 1)->Get<sheep::LocalizedText>()->LocalizationKey, "dlg_hello");
  EXPECT_FALSE(statsTemplate->activeSelf());
}

TEST_F(DialogBuilderTest, TextsAreLocalizedAndRelayOutOnALanguageChange) {
  WarningRows rows = Open({Row(TextType::NormalText, "Hello {name}", "dlg_hello", "", {}, false,
                               {ParagraphInlineVariableObject(0, {{"{name}", "Ann"}})}),
                           Row(TextType::NormalText, "Not localized {name}", "", "", {}, false,
                               {ParagraphInlineVariableObject(0, {{"{name}", "Ann"}})})});
  Node* text = rows[0]->createdObject.get();
  auto* paragraph = text->Get<sheep::LocalizedTextParagraph>();
  EXPECT_EQ(paragraph->LocalizationKeys, std::vector<std::string>{"dlg_hello"});
  EXPECT_EQ(paragraph->OriginalEnglishTexts, std::vector<std::string>{"Hello {name}"});
  EXPECT_EQ(TextOf(text), "Hello Ann");
  EXPECT_TRUE(rows[1]->createdObject->Get<sheep::LocalizedTextParagraph>()->LocalizationKeys.empty());
  // Variables are filled in only along with a sheet text here, so a paragraph without a key shows
  // its braces unchanged.
  EXPECT_EQ(TextOf(rows[1]->createdObject.get()), "Not localized {name}");

  engine->Step();
  auto* layout = Part(Newest(), M::kContentPart)->Get<sheep::VerticalLayoutRefresh>();
  // The layout must have settled first, otherwise the dirty check at the end would prove nothing.
  ASSERT_FALSE(layout->dirty());
  // The open dialog's text is rewritten at once from the Turkish column with the same variable,
  // and the changed text marks the layout for another pass without a frame in between.
  LocalizationManager::SetLanguage("Turkish");
  EXPECT_EQ(TextOf(text), "Merhaba Ann");
  EXPECT_TRUE(layout->dirty());
}

TEST_F(DialogBuilderTest, StartHidesTheTemplates) {
  // Undoes the hiding done during setup, so that the second manager has something to hide.
  manager->warningOriginal->SetActive(true);
  manager->warningOriginal_FindInParent->Part(M::kGridTemplate)->SetActive(true);
  // Created inactive so that the references can be filled in before activation; its start code
  // runs on them once the object is active.
  Node& late = engine->world().CreateObject("Late", nullptr, false);
  auto& second = late.Add<TolvernWarningManager>();
  second.warningOriginal = manager->warningOriginal;
  second.warningPrototype = manager->warningPrototype;
  second.warningOriginal_FindInParent = manager->warningOriginal_FindInParent;
  late.SetActive(true);
  engine->Step();
  EXPECT_FALSE(manager->warningOriginal->activeSelf());
  EXPECT_FALSE(manager->warningPrototype->activeSelf());
  EXPECT_FALSE(manager->warningOriginal_FindInParent->Part(M::kGridTemplate)->activeSelf());
}

TEST_F(DialogBuilderTest, MissingSceneParts) {
  eng::LogCapture log;
  // Without a prototype no dialog can be made: the rows come back unbuilt, nothing joins the open
  // list and an error is logged.
  manager->warningPrototype = nullptr;
  WarningRows rows = Open({Row(TextType::NormalText, "x")});
  EXPECT_FALSE(rows[0]->createdObject);
  EXPECT_TRUE(manager->allCreatedCurrentWarnings.empty());
  EXPECT_GT(log.Count(eng::LogLevel::Error), 0);

  // No hub: buttons still close, and say why nothing else happened.
  manager->warningPrototype = templates.prototype;
  manager->mainscript = nullptr;
  rows = Open({Row(TextType::WhiteButton, "Go", "", "https://example.org/", {}, true)});
  // Invokes the handler directly instead of tapping, so the result can be checked without running
  // a frame.
  rows[0]->createdObject->Get<eng::ui::Button>()->onClick.Invoke();
  EXPECT_TRUE(manager->allCreatedCurrentWarnings.empty());
  EXPECT_TRUE(log.Contains("no hub"));
  // Opening the link goes through the hub, so without one the browser is never reached, although
  // the close still works.
  EXPECT_TRUE(browser->opened().empty());
}

// Calls the preview twice with opposite settings, then once without its template.
TEST_F(DialogBuilderTest, ItemPreviewPlacesACopyInTheParentCell) {
  Node& cell = eng::NewUiObject("Cell", canvas);
  cell.rect()->SetSizeDelta({200, 100});
  Node& model = eng::NewUiObject("Model", canvas, false);
  model.transform().SetLocalScale({4, 4, 6});
  model.transform().SetLocalPosition({1, 2, 3});

  // With a zero scale and the flag off, the copy is put at scale 1 and at the origin in x and y,
  // the wrapper fills the 200 by 100 cell, and the last argument becomes the holder's x and y
  // scale.
  Node* wrapper = market->InstantiateItemPreview(model, cell, {0, 0}, {50, 50}, {0, 0}, 24, false, 0.75f);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_TRUE(wrapper->activeSelf());
  EXPECT_EQ(wrapper->rect()->size(), (Vec2{200, 100}));
  Node* holder = Part(wrapper, 0);
  EXPECT_EQ(holder->rect()->size(), (Vec2{0, 0}));  // a zero scale sizes the holder to nothing
  EXPECT_FALSE(wrapper->Get<sheep::TransformAspectRatioFitter>()->enabled());
  EXPECT_EQ(holder->transform().localScale(), (eng::Vec3{0.75f, 0.75f, 1}));
  Node* copy = wrapper->Get<EasyFindInParent>()->emptyReservedAccess.at(0).get();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(copy->transform().localScale(), (eng::Vec3{1, 1, 1}));
  // Only x and y are replaced; the depth of 3 comes from the model.
  EXPECT_EQ(copy->transform().localPosition(), (eng::Vec3{0, 0, 3}));

  wrapper = market->InstantiateItemPreview(model, cell, {2, 1}, {50, 50}, {5, 6}, 24, true, 0.75f);
  copy = wrapper->Get<EasyFindInParent>()->emptyReservedAccess.at(0).get();
  // The holder is the given size times the scale on each axis: 50 * 2 = 100 by 50 * 1 = 50.
  EXPECT_EQ(Part(wrapper, 0)->rect()->size(), (Vec2{100, 50}));
  // With the flag on, the copy takes the given scale and position in x and y, while z keeps the
  // model's 6 and 3.
  EXPECT_EQ(copy->transform().localScale(), (eng::Vec3{2, 1, 6}));
  EXPECT_EQ(copy->transform().localPosition(), (eng::Vec3{5, 6, 3}));

  eng::LogCapture log;
  market->GameObjectAsNormalImagePrototype = nullptr;
  // A missing template gives null and a log entry, so callers have to check the result.
  EXPECT_EQ(market->InstantiateItemPreview(model, cell, {1, 1}, {1, 1}, {}, 0, true, 1), nullptr);
  EXPECT_TRUE(log.Contains("no item preview template"));
}

// Needs no engine fixture, as the script is used as a plain object with its list filled in by
// hand.
TEST(SoundEffectsTest, PlaysTheFirstEntryOfTheNameAndLogsUnknownNames) {
  AudioCommonSoundEffectsScript s;
  s.soundEffectsList = {{"tap", "tap_a.wav", 0.3f}, {"tap", "tap_b.wav", 1}, {"pop", "pop.wav", 0.9f}};
  // Two entries share this name. The first in list order wins, so tap_b.wav is never reached by
  // name.
  s.PlaySoundEffect("tap");
  EXPECT_EQ(s.lastPlay().clip, "tap_a.wav");
  EXPECT_FLOAT_EQ(s.lastPlay().volume, 0.3f);
  EXPECT_FLOAT_EQ(s.lastPlay().pitch, 1);
  eng::LogCapture log;
  s.PlaySoundEffect("boom");
  // An unknown name logs one error and doesn't count as a play, so the count stays at 1 from the
  // earlier sound.
  EXPECT_EQ(s.playCount(), 1u);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("boom"));
}

}  // namespace
