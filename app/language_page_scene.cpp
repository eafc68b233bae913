// The language page: one button per offered language with its flag, name and
// native name, opened from the account screen by a button that shows the
// current language's flag.
#include <string>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "ui/dialog_labels.h"
#include "ui/disable_on_language.h"
#include "ui/localization_start_helper.h"
#include "ui/localized_text.h"
#include "ui/translations_suggestion_manager.h"

namespace sheep::app {

namespace {

constexpr const char* kLanguageButtonKey = "settings_language_button";
constexpr const char* kLanguagePageTitleKey = "language_page_title";
constexpr const char* kLanguagePageCloseKey = dialog_labels::kClose.key;
constexpr const char* kTranslationHelpKey = "translation_suggestion_help_header";

// Each language's name in that language, in the order of the language list.
constexpr const char* kNativeLanguageNames =
    "Türkçe\nEnglish\nDeutsch\nFrançais\n中文\nEspañol\nItaliano\nPortuguês\nРусский\n日本語\n한국어\nالعربية\n"
    "Nederlands\nPolski\nSvenska\nNorsk\nDansk\nSuomi\nΕλληνικά\nČeština\nMagyar\nRomână\nУкраїнська\n"
    "Bahasa Indonesia\nTiếng Việt";
constexpr const char* kNativeNameTags = "<color=#5B6B52>";

constexpr eng::Vec2 kCellSize{480, 150};

void LocalizeText(eng::SceneBuilder& b, eng::ui::Text& text, const char* key) {
  b.Add<LocalizedText>(text.node()).LocalizationKey = key;
}

// The hidden button the page clones once per language: its flag, name and native name.
eng::Node& BuildLanguageButtonTemplate(eng::SceneBuilder& b, eng::Node& page) {
  eng::Node& templ = Box(b, page, "LanguageButtonPrototype", {0, 0}, kCellSize, kButtonCream, false);
  b.Add<eng::ui::Button>(templ);
  eng::Node& flag = b.Ui(LocalizationStartHelper::kButtonFlagName, &templ);
  flag.rect()->SetSizeDelta({120, 80});
  flag.rect()->SetAnchoredPosition({-165, 0});
  b.Add<eng::ui::Image>(flag).preserveAspect = true;
  eng::ui::Text& name = Label(b, templ, LocalizationStartHelper::kButtonLanguageName, "", 40, {70, 28}, {320, 56});
  name.bold = true;
  name.alignment = eng::ui::Alignment::MiddleLeft;
  Label(b, templ, LocalizationStartHelper::kButtonNativeName, "", 36, {70, -32}, {320, 52}).alignment =
      eng::ui::Alignment::MiddleLeft;
  return templ;
}

// The scrolled list of buttons: a masked view, its content and the grid in it.
void BuildLanguageGrid(eng::SceneBuilder& b, LocalizationStartHelper& helper, eng::Node& page) {
  eng::Node& view = b.Ui("LanguageView", &page);
  view.rect()->SetAnchoredPosition({0, 40});
  view.rect()->SetSizeDelta({1000, 1400});
  b.Add<eng::ui::Mask>(view);
  auto& scroll = b.Add<eng::ui::ScrollView>(view);
  scroll.horizontal = false;
  // The page fits the content's height to the grid's rows when it is built.
  eng::Node& content = b.Ui("Content", &view);
  content.rect()->SetAnchors({0.5f, 1}, {0.5f, 1});
  content.rect()->SetPivot({0.5f, 1});
  content.rect()->SetSizeDelta({1000, 0});
  scroll.content = &content;
  eng::Node& grid = b.Ui("LanguageGrid", &content);
  grid.rect()->Stretch();
  auto& layout = b.Add<eng::ui::GridLayout>(grid);
  layout.cellSize = kCellSize;
  layout.spacing = {20, 20};
  layout.padding = {10, 10, 10, 10};
  helper.chooseLanguageGrid = &grid;
  helper.chooseLanguageViewportContentTransform = &content;
}

}  // namespace

// The page lies over the account screen; the opening button sits beside the website pages.
void BuildLanguagePage(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  auto& helper = ctx.Need(ctx.hub.localizationStartHelper, "localizationStartHelper");
  auto& suggestions = ctx.Need(ctx.hub.translationsSuggestionManager, "translationsSuggestionManager");
  eng::Node& settings = ctx.Need(ctx.hub.SettingsPanelTransform, "SettingsPanelTransform");

  // The opening button comes first: the page, the last sibling, draws over it.
  eng::Node& open = Box(b, settings, "LanguageButton", {425, -150}, {210, 270}, kButtonCream);
  eng::Node& flag = b.Ui("Flag", &open);
  flag.rect()->SetSizeDelta({150, 100});
  flag.rect()->SetAnchoredPosition({0, 40});
  helper.changeFlagImages = {&b.Add<eng::ui::Image>(flag)};
  LocalizeText(b, Label(b, open, "Label", "Language", 36, {0, -80}, {200, 60}), kLanguageButtonKey);
  eng::ui::Button& opener = b.Add<eng::ui::Button>(open);

  eng::Node& page = Panel(b, settings, "LanguagePage", false);
  b.Add<eng::ui::Image>(page).color = {0.98f, 0.97f, 0.92f, 1};
  LocalizeText(b, Label(b, page, "Title", "Choose your language", 56, {0, 820}, {1000, 100}), kLanguagePageTitleKey);
  helper.chooseLanguageButtonPrototype = &BuildLanguageButtonTemplate(b, page);
  BuildLanguageGrid(b, helper, page);
  eng::ui::Text& natives = Label(b, page, "NativeLanguageNames", kNativeLanguageNames, 36, {0, 0}, {10, 10});
  natives.node().SetActive(false);
  helper.NativeLanguageNames = &natives;
  helper.languagePageNativeLanguageNameRichTags = kNativeNameTags;

  // English and Turkish are written first hand; in every other language the page invites better translations.
  eng::ui::Button& help = TextButton(b, page, "TranslationHelpButton", "Suggest a better translation", {0, -740},
                                     {800, 100});
  LocalizeLabel(b, help, kTranslationHelpKey);
  help.onClick.AddPersistent(suggestions, [](TranslationsSuggestionManager& t) { t.ShowOpeningGestureHelp(); });
  auto& onLanguage = b.Add<DisableOnLanguage>(page);
  onLanguage.disableOnEnglishList = {&help.node()};
  onLanguage.disableOnTurkishList = {&help.node()};

  eng::Ref<eng::Node> pageRef = &page;
  eng::ui::Button& close = TextButton(b, page, "CloseButton", "Close", {0, -860}, {440, 100});
  LocalizeLabel(b, close, kLanguagePageCloseKey);
  close.onClick.AddPersistent(helper, [pageRef](LocalizationStartHelper&) {
    if (eng::Node* p = pageRef.get()) p->SetActive(false);
  });
  opener.onClick.AddPersistent(helper, [pageRef](LocalizationStartHelper& h) {
    if (eng::Node* p = pageRef.get()) p->SetActive(true);
    h.PopulateLanguageChoosePage();
  });
}

}  // namespace sheep::app
