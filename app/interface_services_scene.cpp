// The interface services of the main scene: the web view, the shared sound
// effects, market, dialogs and banners, the developer panel, the text-size
// changer, the text input helpers, the gesture hints and the translation
// suggestion tool.
#include <memory>
#include <string>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "app/sound_effects_list.h"
#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/add_manager.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/webview_manager_script.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/text/text_icons.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "market/market_manager_script.h"
#include "protocol/purchases.h"
#include "ui/copy_paste_solution_manager_script.h"
#include "ui/developer_settings_manager.h"
#include "ui/device_screen_size_manager.h"
#include "ui/dialog_templates.h"
#include "ui/display_notification_manager.h"
#include "ui/easy_find_in_parent.h"
#include "ui/input_info_script.h"
#include "ui/input_info_script_helper.h"
#include "ui/input_keyboard_screen_manager.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/notification_templates.h"
#include "ui/set_parent_size_for_text.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/translations_suggestion_manager.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep::app {
namespace {

// The set box of the text-size panel: the presets, the free scale and the ways out.
void BuildTextSizeSetBox(eng::SceneBuilder& b, DeviceScreenSizeManager& sizes, eng::Node& panel) {
  // The three boxes of this panel (set, info, options) all start inactive and are handed to the
  // manager through its fields, so opening the panel node alone shows none of them; one has to be
  // activated as well.
  eng::Node& set = b.Ui("SetBox", &panel, false);
  set.rect()->Stretch();
  sizes.textSizeChangerSetBox = &set;
  Label(b, set, "Title", "Text size", 56, {0, 600}, {900, 100}).bold = true;
  struct Preset {
    const char* name;
    const char* label;
    const char* type;
    eng::Vec2 at;
  };
  // Two columns at x -250 and 250 and two rows at y 400 and 250. The type strings are the
  // manager's own constants, so a button can't ask for a preset under a different spelling.
  const Preset presets[] = {
      {"PhoneButton", "Phone", DeviceScreenSizeManager::kPresetPhone, {-250, 400}},
      {"LargeButton", "Large", DeviceScreenSizeManager::kPresetLarge, {250, 400}},
      {"MediumButton", "Medium", DeviceScreenSizeManager::kPresetMedium, {-250, 250}},
      {"SmallButton", "Small", DeviceScreenSizeManager::kPresetSmall, {250, 250}},
  };
  for (const Preset& p : presets) {
    // The click handler outlives this loop, so it captures its own string by value. Capturing p or
    // the local table by reference would leave the handler reading dead stack memory.
    std::string type = p.type;
    TextButton(b, set, p.name, p.label, p.at)
        .onClick.AddPersistent(sizes, [type](DeviceScreenSizeManager& m) { m.SetSizeWithDeviceTypeManuallyButton(type); });
  }
  eng::Node& sliderNode = Box(b, set, "SizeSlider", {0, 80}, {900, 60}, {0.85f, 0.85f, 0.80f, 1});
  auto& slider = b.Add<eng::ui::Slider>(sliderNode);
  // Both ends of the range come from the manager's constants, so a change to its limits moves the
  // slider with them and no second pair of numbers has to be kept in step.
  slider.minValue = DeviceScreenSizeManager::kMinCustomScale;
  slider.maxValue = DeviceScreenSizeManager::kMaxCustomScale;
  // The handle is a child of the track, and at 80 high against the track's 60 it stands out by 10
  // above and below.
  slider.handleRect = &Box(b, sliderNode, "Handle", {0, 0}, {50, 80}, {0.30f, 0.45f, 0.25f, 1});
  // The handler keeps a checked reference instead of a raw pointer: if the slider is gone when the
  // event fires, get() yields null and the call is skipped.
  eng::Ref<eng::ui::Slider> sliderRef = &slider;
  // The float passed by the event is ignored, because the manager is given the slider itself and
  // not the bare value.
  slider.onValueChanged.AddPersistent(sizes, [sliderRef](DeviceScreenSizeManager& m, float) {
    if (eng::ui::Slider* s = sliderRef.get()) m.SetCustomSizeRange(*s);
  });
  sizes.sizeSliders = {&slider};
  TextButton(b, set, "ResetButton", "Default size", {-250, -100})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.ResetToDefaultSize(); });
  // True opens the options. The same method with false is called by the Back button of the options
  // box and by the Change button of the info box, so a change to its false case affects both.
  TextButton(b, set, "OptionsButton", "Options", {250, -100})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.OpenTextSizeChangerOptions(true); });
  // Closing is split in two: this button calls the first step, and the Keep button of the info box
  // calls the second.
  TextButton(b, set, "CloseButton", "Close", {0, -260})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.CloseTextSizeChangerPanelFirst(); });
}

// The question after a change, and the two options with their on icons.
void BuildTextSizeInfoAndOptions(eng::SceneBuilder& b, DeviceScreenSizeManager& sizes, eng::Node& panel) {
  eng::Node& info = b.Ui("InfoBox", &panel, false);
  info.rect()->Stretch();
  sizes.textSizeChangerInfoBox = &info;
  Label(b, info, "Question", "Keep this text size?", 48, {0, 300}, {900, 100});
  TextButton(b, info, "KeepButton", "Keep", {-250, 100})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.CloseTextSizeChangerPanelSecond(); });
  TextButton(b, info, "BackButton", "Change", {250, 100})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.OpenTextSizeChangerOptions(false); });

  eng::Node& options = b.Ui("OptionsBox", &panel, false);
  options.rect()->Stretch();
  sizes.textSizeChangerOptionsBox = &options;
  // The option number picks everything for its row: 1 gives Option1Button at y 300 with its icon
  // in option1Icon, 2 gives Option2Button at y 150 with option2Icon. The same number goes to
  // ToggleOption, so the pairing of text, icon and number must stay together.
  for (int option : {1, 2}) {
    const bool first = option == 1;
    eng::ui::Button& toggle = TextButton(b, options, first ? "Option1Button" : "Option2Button",
                                         first ? "Four taps in the corner" : "Ask before keeping",
                                         {0, first ? 300.f : 150.f}, {800, 120});
    toggle.onClick.AddPersistent(sizes, [option](DeviceScreenSizeManager& m) { m.ToggleOption(option); });
    // The icon is a hidden child of the button, centred 360 left of its middle. The button is 800
    // wide, so the 50 wide icon runs from -385 to -335 and stays 15 inside the left edge at -400.
    eng::Node& icon = Box(b, toggle.node(), "OnIcon", {-360, 0}, {50, 50}, {0.30f, 0.45f, 0.25f, 1}, false);
    (first ? sizes.option1Icon : sizes.option2Icon) = &icon;
  }
  TextButton(b, options, "BackButton", "Back", {0, -100})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.OpenTextSizeChangerOptions(false); });
}

// Makes an empty label of size 36 and returns its node instead of the text component, since the
// callers either add further components to that node or store the node in the manager.
eng::Node& TextNode(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, eng::Vec2 box) {
  return Label(b, parent, name, "", 36, at, box).node();
}

// Makes a white box with an input field on it and a label inside that the field writes to. The
// label is 20 smaller than the box both ways, leaving 10 on each side: a 960 by 200 box gets a 940
// by 180 text area. The node is returned because the manager's input fields hold nodes.
eng::Node& InputBox(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, eng::Vec2 size) {
  eng::Node& n = Box(b, parent, name, at, size, {1, 1, 1, 1});
  auto& field = b.Add<eng::ui::InputField>(n);
  field.textComponent = &Label(b, n, "Text", "", 36, {0, 0}, {size.x - 20, size.y - 20});
  return n;
}

// The suggestion list: a hidden button prototype in the list, its parts found by index.
void BuildSuggestionList(eng::SceneBuilder& b, TranslationsSuggestionManager& tool, eng::Node& panel) {
  // The list view starts active while the form is built inactive, so the panel opens on the list
  // until the manager swaps them.
  eng::Node& listView = b.Ui("ListView", &panel);
  listView.rect()->Stretch();
  tool.allListViewObject = &listView;
  Label(b, listView, "Title", "Texts on the screen", 52, {0, 800}, {900, 90}).bold = true;
  eng::Node& list = b.Ui("List", &listView);
  list.rect()->SetSizeDelta({1000, 1400});
  // The list and the container inside the prototype both carry a layout refresh: the inner one
  // arranges the two texts of an entry, the outer one arranges the entries.
  b.Add<VerticalLayoutRefresh>(list);
  eng::Node& proto = Box(b, list, "ChooseButton", {0, 0}, {960, 160}, kButtonCream, false);
  b.Add<eng::ui::Button>(proto);
  eng::Node& container = b.Ui("Container", &proto);
  container.rect()->SetSizeDelta({940, 150});
  b.Add<VerticalLayoutRefresh>(container);
  eng::Node& key = TextNode(b, container, "KeyText", {0, 40}, {920, 50});
  b.Add<LocalizedTextParagraph>(key);
  eng::Node& english = TextNode(b, container, "EnglishText", {0, -30}, {920, 80});
  // The English text names the container as the node to resize after it changes. The key text has
  // no such component, so it does not take part in the sizing.
  b.Add<SetParentSizeForText>(english).parentToSetSizeAfterChange = &container;
  // The order is a contract, as the parts are found by index: 0 is the container, 1 the key text,
  // 2 the English text. Add new parts at the end, or the code that reads the copies will pick up
  // the wrong nodes.
  b.Add<EasyFindInParent>(proto).easyAccess = {&container, &key, &english};
  tool.textChooseButtonPrototype = &proto;
  eng::Node& help = TextButton(b, listView, "HelpButton", "Translation help", {0, -850}).node();
  // This relies on the button's label being its first child. The child is dereferenced without a
  // check, so a change in how TextButton orders its children must be matched here.
  b.Add<LocalizedText>(*help.child(0)).LocalizationKey = TranslationsSuggestionManager::kExcludedKey;
  help.Get<eng::ui::Button>()->onClick.AddPersistent(
      tool, [](TranslationsSuggestionManager& t) { t.ShowOpeningGestureHelp(); });
}

// The form for one text: its English and current texts, the language line and the two inputs.
void BuildSuggestionForm(eng::SceneBuilder& b, TranslationsSuggestionManager& tool, eng::Node& panel) {
  eng::Node& form = b.Ui("Form", &panel, false);
  form.rect()->Stretch();
  tool.suggestionFormViewObject = &form;
  // The manager receives the nodes of these texts and inputs, not their components, so the text or
  // input component has to stay on the node that is stored.
  tool.singleSuggestionView_originalEnglishText = &TextNode(b, form, "English", {0, 700}, {960, 120});
  tool.singleSuggestionView_currentTranslationText = &TextNode(b, form, "Current", {0, 540}, {960, 120});
  eng::Node& line = TextNode(b, form, "LanguageLine", {0, 420}, {960, 60});
  // The line is given a list of keys, here with a single entry, which is the manager's language
  // label.
  b.Add<LocalizedTextParagraph>(line).LocalizationKeys = {TranslationsSuggestionManager::kLanguageLabelKey};
  tool.singleSuggestionView_currentLanguageText = &line;
  tool.singleSuggestionView_suggestionInput = &InputBox(b, form, "Suggestion", {0, 200}, {960, 200});
  tool.singleSuggestionView_descriptionInput = &InputBox(b, form, "Comment", {0, -60}, {960, 200});
  TextButton(b, form, "BackButton", "Back", {-250, -300})
      .onClick.AddPersistent(tool, [](TranslationsSuggestionManager& t) { t.ReturnToAllList(); });
  TextButton(b, form, "SendButton", "Send", {250, -300})
      .onClick.AddPersistent(tool, [](TranslationsSuggestionManager& t) { t.MakeTranslationSuggestionCall(); });
}

// The currency pictures of the market: flat shapes in each currency's colour.
// Texts show them inline by the currency's key (<sprite name="gem">).
void AddCurrencyPictures(MarketManagerScript& market) {
  using Currency = CurrencyFunctionsScript;
  // A pointer to member names the market field to fill, so one loop can make the sprite, store it
  // and register it. A new currency needs a new row here and a sprite field in the market manager.
  struct Picture {
    std::shared_ptr<const eng::ui::Sprite> MarketManagerScript::*field;
    const char* key;
    FlatShape shape;
    eng::Color color;
  };
  const Picture pictures[] = {
      {&MarketManagerScript::gem_sprite, Currency::kGem, FlatShape::Diamond, {0.30f, 0.75f, 0.95f, 1}},
      {&MarketManagerScript::cash_sprite, Currency::kCash, FlatShape::Disc, {0.95f, 0.80f, 0.25f, 1}},
      {&MarketManagerScript::simple_screw_sprite, Currency::kSimpleScrew, FlatShape::Ring, {0.65f, 0.65f, 0.70f, 1}},
      {&MarketManagerScript::light_bulb_sprite, Currency::kLightBulb, FlatShape::Disc, {1.00f, 0.95f, 0.55f, 1}},
      {&MarketManagerScript::wooden_plank_sprite, Currency::kWoodenPlank, FlatShape::Square, {0.60f, 0.40f, 0.20f, 1}},
  };
  for (const Picture& p : pictures) {
    // The key is used twice: prefixed for the sprite's name, so gem becomes currency_gem for that
    // key, and bare for the inline icon below. The field must be assigned first, because the icon
    // is taken from the stored sprite's image.
    market.*p.field = FlatSprite(std::string("currency_") + p.key, p.shape, p.color);
    eng::TextIcons::Current().Set(p.key, (market.*p.field)->image);
  }
}

// The store's products. The market panel's buttons come with the panel; until
// then the products are bought from the missing-currency prompt's pack rows
// and the premium dialog, which read this list and the product cache.
void AddStoreProducts(MarketManagerScript& market) {
  // One shared picture for products that are not gem packs; the products hold it through shared
  // ownership, so it lives on after this function.
  auto premium = FlatSprite("store_premium", FlatShape::Diamond, {0.95f, 0.75f, 0.20f, 1});
  for (const auto& p : protocol::purchases::kProducts) {
    InAppPurchaseTransform t;
    t.product_id = p.product_id;
    t.currency_name = p.currency_name;
    t.currency_amount = p.amount;
    // The gem sprite is copied out of the market here, so AddCurrencyPictures must have run before
    // this; later changes to the field do not reach the products already listed. Any currency
    // other than gem gets the premium diamond.
    t.purchaseSprite = t.currency_name == CurrencyFunctionsScript::kGem ? market.gem_sprite : premium;
    market.inAppPurchaseTransformsList.push_back(std::move(t));
  }
  // The clip gets a name and a length here, and no sample data.
  auto sound = std::make_shared<eng::AudioClip>();
  sound->name = "premium_box.wav";
  sound->length = 2.5;
  market.premiumBoxSoundEffect = std::move(sound);
}

}  // namespace

// The web view: the native view lies over the screens; its foreground dims what is behind it.
void BuildWebview(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  auto& webview = ctx.Manager("WebviewManagerScript", &MainScript::webviewManagerScript);
  eng::Node& foreground = b.Ui("WebviewForeground", &ctx.At(Anchor::Canvas), false);
  // Anchors at opposite corners of the parent with a zero size delta make the node exactly as
  // large as the canvas, whatever its size. Black at 0.6 opacity then does the dimming.
  foreground.rect()->SetAnchors({0, 0}, {1, 1});
  foreground.rect()->SetSizeDelta({0, 0});
  b.Add<eng::ui::Image>(foreground).color = {0, 0, 0, 0.6f};
  webview.foreground_image = &foreground;
}

// The shared interface services, drawn over the panels: the sound effects,
// the market, the dialogs and the banners, with their templates.
void BuildInterfaceServices(SceneContext& ctx) {
  MainScript& hub = ctx.hub;
  eng::Node& canvas = ctx.At(Anchor::Canvas);
  // One object carries all four managers made below, so deactivating or destroying it would affect
  // them together.
  eng::Node& services = ctx.b.Object("InterfaceServices");
  auto& sounds = AddManager(services, hub, &MainScript::audioCommonSoundEffectsScript);
  sounds.soundEffectsList = SceneSoundEffectsList();
  auto& market = AddManager(services, hub, &MainScript::marketManagerScript);
  auto& dialogs = AddManager(services, hub, &MainScript::tolvernWarningManager);
  BuildDialogTemplates(canvas, dialogs);
  BuildItemPreviewTemplate(canvas, market);
  // The order of these two calls matters: the currency pictures fill gem_sprite, which the store
  // products then copy.
  AddCurrencyPictures(market);
  AddStoreProducts(market);
  auto& banners = AddManager(services, hub, &MainScript::displaynotificationmanager);
  BuildNotificationTemplates(canvas, banners);
}

// The hidden developer panel and its manager; the corner gesture opens it.
void BuildDeveloperSettings(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  // Unlike the other AddManager calls here, this one names the type and passes no hub field to
  // fill.
  auto& dev = AddManager<DeveloperSettingsManager>(b.Object("DeveloperSettingsManager"), ctx.hub);
  eng::Node& panel = Panel(b, ctx.At(Anchor::Holder), "DeveloperSettingsPanel", false);
  b.Add<eng::ui::Image>(panel).color = {0.93f, 0.93f, 0.97f, 1};
  dev.developerSettingsPanel = &panel;
  dev.panelVerticalLayoutRefreshScript = &b.Add<VerticalLayoutRefresh>(panel);
  Label(b, panel, "Title", "Developer settings", 56, {0, 760}, {900, 100});
  // The three key texts start empty and are stored in the manager, which is where their contents
  // have to come from.
  dev.infoText_saveSystemKeystore = &Label(b, panel, "KeyStoreText", "", 36, {0, 620}, {960, 70});
  dev.infoText_saveEncodedKey = &Label(b, panel, "EncodedKeyText", "", 36, {0, 540}, {960, 70});
  dev.infoText_saveDecodedKey = &Label(b, panel, "DecodedKeyText", "", 36, {0, 460}, {960, 70});
  TextButton(b, panel, "CloseButton", "Close", {400, 880}, {200, 90})
      .onClick.AddPersistent(dev, [](DeveloperSettingsManager& d) {
        // The panel is looked up through the manager at click time and nothing happens if it no
        // longer exists. Closing just deactivates the panel, so its contents remain for the next
        // opening.
        if (eng::Node* p = d.developerSettingsPanel.get()) p->SetActive(false);
      });

  // The server buttons sit in their own hidden group, so they can be shown or hidden together
  // through onlyForModerators. The group is shifted down by 300, so a button at y 300 inside it
  // appears at y 0 of the panel, and the restore button at y 0 appears at -300.
  eng::Node& moderator = b.Ui("ModeratorItems", &panel, false);
  moderator.rect()->SetSizeDelta({1000, 800});
  moderator.rect()->SetAnchoredPosition({0, -300});
  dev.onlyForModerators.push_back(&moderator);
  struct Choice {
    const char* name;
    const char* label;
    const char* forceType;
    eng::Vec2 at;
  };
  const Choice servers[] = {
      {"Website1Button", "Website 1", DeveloperSettingsManager::kWebsite1, {-250, 300}},
      {"Website2Button", "Website 2", DeveloperSettingsManager::kWebsite2, {250, 300}},
      {"AppServer1Button", "App server 1", DeveloperSettingsManager::kAppServer1, {-250, 150}},
      {"AppServer2Button", "App server 2", DeveloperSettingsManager::kAppServer2, {250, 150}},
      {"RestoreServersButton", "Restore servers", DeveloperSettingsManager::kRestoreServers, {0, 0}},
  };
  for (const Choice& c : servers) {
    // As with the size presets, the handler needs its own copy of the string because the table is
    // local to this function.
    std::string forceType = c.forceType;
    TextButton(b, moderator, c.name, c.label, c.at)
        .onClick.AddPersistent(dev, [forceType](DeveloperSettingsManager& d) { d.ForceServers(forceType); });
  }
  // One pass for each state: true gives the left button at x -250, false the right one at 250, and
  // the same flag goes to the manager. The buttons hang on the panel itself, so the hidden
  // moderator group does not hide them.
  for (bool on : {true, false}) {
    const char* name = on ? "SafeAreaOnButton" : "SafeAreaOffButton";
    TextButton(b, panel, name, on ? "Safe area debug on" : "Safe area debug off", {on ? -250.f : 250.f, 320})
        .onClick.AddPersistent(dev, [on](DeveloperSettingsManager& d) { d.StartDebugSafeArea(on); });
  }
}

// The size manager on the canvas, its hidden panel, and the settings button that opens it.
// The panel stays outside the scaled holder so its controls keep their size while the player tries one.
void BuildScreenSize(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& canvas = ctx.At(Anchor::Canvas);
  // The manager is added to the canvas node itself and not to an object of its own.
  auto& sizes = AddManager(canvas, ctx.hub, &MainScript::deviceScreenSizeManager);
  sizes.ParentSafeArea = &ctx.At(Anchor::SafeArea);
  sizes.CanvasInnerHolder = &ctx.At(Anchor::Holder);
  eng::Node& panel = Panel(b, canvas, "TextSizePanel", false);
  b.Add<eng::ui::Image>(panel).color = {0.98f, 0.97f, 0.92f, 0.97f};
  sizes.textSizeChangerPanel = &panel;
  BuildTextSizeSetBox(b, sizes, panel);
  BuildTextSizeInfoAndOptions(b, sizes, panel);
  // The settings panel is built elsewhere and reached through the hub, so its transform must
  // already be set there when this runs.
  eng::Node& settings = ctx.Need(ctx.hub.SettingsPanelTransform, "SettingsPanelTransform");
  TextButton(b, settings, "TextSizeButton", "Text size", {-300, 760}, {360, 90})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.OpenTextSizeChangerPanel(); });
}

// The shared copy-and-paste menu and the keyboard avoidance that moves the holder.
void BuildTextInput(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& canvas = ctx.At(Anchor::Canvas);
  auto& copyPaste = b.Add<CopyPasteSolutionManagerScript>(b.Object("CopyPasteSolutionManagerScript"));
  // The area is active and stretches over the canvas, while the menu inside it starts hidden. The
  // area is also given to the manager as the menu's parent rectangle.
  eng::Node& area = b.Ui("CopyPasteMenuArea", &canvas);
  area.rect()->Stretch();
  eng::Node& menu = b.Ui("CopyPasteMenu", &area, false);
  // The box is 640 wide and holds three 200 wide buttons at x -210, 0 and 210. They cover -310 to
  // 310, with gaps of 10 between them and at both ends, so another action needs a wider box and
  // new positions.
  eng::Node& box = Box(b, menu, "Box", {0, 0}, {640, 110}, {0.15f, 0.15f, 0.15f, 0.95f});
  // The box reaches 55 below its centre, and the 30 high pointer centred at -70 covers -85 to -55,
  // so its top edge just meets the bottom of the box.
  eng::Node& arrow = Box(b, box, "Pointer", {0, -70}, {30, 30}, {0.15f, 0.15f, 0.15f, 0.95f});
  struct Action {
    const char* name;
    const char* label;
    // A pointer to the manager's method lets one handler serve all three buttons. It is copied to
    // a local before capture, since the table row does not outlive this function.
    void (CopyPasteSolutionManagerScript::*act)();
    float x;
  };
  const Action actions[] = {{"CopyButton", "Copy", &CopyPasteSolutionManagerScript::CopyButton, -210},
                            {"CutButton", "Cut", &CopyPasteSolutionManagerScript::CutButton, 0},
                            {"PasteButton", "Paste", &CopyPasteSolutionManagerScript::PasteButton, 210}};
  for (const Action& a : actions) {
    auto act = a.act;
    TextButton(b, box, a.name, a.label, {a.x, 0}, {200, 90})
        .onClick.AddPersistent(copyPaste, [act](CopyPasteSolutionManagerScript& m) { (m.*act)(); });
  }
  copyPaste.copyPasteMenuPrototype = &menu;
  copyPaste.copyPasteMenuBoxRectTransform = &box;
  copyPaste.copyPasteMenuPointer = &arrow;
  copyPaste.copyPasteMenuParentRectTransform = &area;
  copyPaste.mainCamera = &ctx.At(Anchor::Camera);

  // The safe area is passed as the fixed frame and the holder as the part that moves. The size
  // manager holds the same two nodes, so code that changes the holder's transform has to allow for
  // both managers. The text-size panel and the copy-and-paste menu hang on the canvas and do not
  // move with the holder.
  auto& keyboard = b.Add<InputKeyboardScreenManager>(b.Object("InputKeyboardScreenManager"));
  keyboard.canvas = canvas.Get<eng::ui::Canvas>();
  keyboard.m_canvasScaler = canvas.Get<eng::ui::CanvasScaler>();
  keyboard.canvasHolderMainTransform = &ctx.At(Anchor::SafeArea);
  keyboard.canvasHolderMovableTransform = &ctx.At(Anchor::Holder);
}

// The gesture hints: a hidden prototype that plays one state for each kind.
void BuildGestureHints(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& prototype =
      Box(b, ctx.At(Anchor::Canvas), "InputInfoPrototype", {0, 0}, {120, 120}, {1, 1, 1, 0.9f}, false);
  // A hint points at what to tap: the tap goes through it to that.
  prototype.Get<eng::ui::Image>()->raycastTarget = false;
  auto& animator = b.Add<eng::Animator>(prototype);
  animator.AddState("Idle", "idle");
  // The state names come from InputInfoScript's constants, so the states it asks for exist under
  // the same spelling. Each name also serves as the second argument, whereas Idle is written out
  // by hand; a new kind of gesture needs its constant added to this list.
  for (const char* state : {InputInfoScript::kStateTap, InputInfoScript::kStateSwipe, InputInfoScript::kStateHold})
    animator.AddState(state, state);
  // The hint manager and its helper share one object and each holds a pointer to the other, so
  // both must exist before the links below are set.
  eng::Node& services = b.Object("InputInfoScript");
  auto& hints = AddManager(services, ctx.hub, &MainScript::inputInfoScript);
  auto& helper = b.Add<InputInfoScript_Helper>(services);
  helper.inputInfoScript = &hints;
  hints.inputInfoPrototype = &prototype;
  hints.inputInfoScript_Helper = &helper;
}

// The translation suggestion tool, its hidden panel and the help's hand over the two corner zones.
void BuildTranslationSuggestions(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& canvas = ctx.At(Anchor::Canvas);
  auto& tool = ctx.Manager("TranslationsSuggestionManager", &MainScript::translationsSuggestionManager);
  tool.canvasRectTransform = &canvas;
  tool.mainCamera = &ctx.At(Anchor::Camera);
  eng::Node& panel = Panel(b, ctx.At(Anchor::Holder), "TranslationsSuggestionPanel", false);
  b.Add<eng::ui::Image>(panel).color = {0.98f, 0.97f, 0.92f, 1};
  tool.translationsSuggestionPanel = &panel;
  BuildSuggestionList(b, tool, panel);
  BuildSuggestionForm(b, tool, panel);
  // The demo zones lie on the canvas, outside the suggestion panel in the holder, so the help can
  // be shown while that panel is hidden. The node stretches over the full canvas so that its
  // corners are the screen's corners.
  eng::Node& zones = b.Ui("SuggestionDemoZones", &canvas, false);
  zones.rect()->Stretch();
  tool.demoAreaTransform = &zones;
  eng::Node& hand = Box(b, zones, "Hand", {0, 0}, {90, 90}, {1.0f, 0.85f, 0.70f, 1});
  // Equal anchors at (0, 1) pin the hand to the top left corner of the zones, so its anchored
  // position is measured from there. As the two anchors coincide, its size stays 90 by 90 on any
  // screen.
  hand.rect()->SetAnchors({0, 1}, {0, 1});
  tool.demoTouchImage = &hand;
}

}  // namespace sheep::app
