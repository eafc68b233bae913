#pragma once
// The dialog builder: every prompt of the game is a modal dialog composed at
// run time from an ordered list of rows. A caller fills the rows, opens the
// dialog and reads back what was created for each row.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "ui/inline_variable_object.h"

namespace eng::ui {
struct Sprite;
}

namespace sheep {

class MainScript;
class EasyFindInParent;

// Row kind. The values are shared by every feature that builds dialogs.
enum class TextType : int {
  NormalText = 0,
  HeaderText = 1,
  URL_Button = 2,
  LowerText = 3,
  WhiteButton = 4,
  GrayButton = 5,
  NormalImage = 6,
  GridItemImages = 7,
  LightRedButton = 8,
  NumberSlider = 9,
  DoubleButton = 10,
  CheckboxRightNormal = 11,
  DoubleButtonBothGray = 12,
  StatsSpreadText = 13,
  TextInputSingleLine = 14,
  ObjectAsNormalImage = 15,
  NormalTextRed = 16,
  DoubleButtonBothWhite = 17,
  BasicSlider = 18,
};

// One dialog row. The builder reads it and fills only createdObject and
// dialogObject; both point into the dialog and read as none once it is gone.
struct TolvernWarningManager_TextObject {
  static constexpr float kDefaultHeight = 368;

  TextType textType = TextType::NormalText;
  std::string englishText;      // shown before localization; also the English source text
  std::string localizationKey;  // empty: not localized; also picks a button's click sound
  std::string url;              // opened by a button
  std::function<void()> onClick;
  bool closeOnClick = false;
  std::vector<ParagraphInlineVariableObject> inlineVariables;
  std::shared_ptr<const eng::ui::Sprite> sprite;  // picture rows and grid cells
  eng::Ref<eng::Node> createdObject;              // for a button pair: that row's button
  eng::Ref<eng::Node> dialogObject;
  eng::Ref<eng::Node> sourceObject;  // shown as a picture (object pictures, grid cells)
  bool checkboxValue = false;
  std::function<void(bool)> onToggle;
  std::vector<std::string> statsTexts;             // the two columns
  std::vector<std::string> statsLocalizationKeys;  // their keys
  std::vector<std::vector<ParagraphInlineVariableObject>> statsInlineVariables;
  float aspectRatio = 0;  // width over height of the picture; 0 keeps its shape
  float height = kDefaultHeight;
  eng::Vec2 objectScale;     // zero keeps the shown object's own scale
  eng::Vec2 objectPosition;  // zero keeps the shown object's own position
  std::function<void(eng::Node&)> onCreated;  // told the copy made from sourceObject
  std::string tag;                            // not read by the builder; lets callers find the row

  TolvernWarningManager_TextObject(TextType textType, std::string englishText = {}, std::string localizationKey = {},
                                   std::string url = {}, std::function<void()> onClick = {}, bool closeOnClick = false,
                                   std::vector<ParagraphInlineVariableObject> inlineVariables = {},
                                   std::shared_ptr<const eng::ui::Sprite> sprite = {}, bool checkboxValue = false,
                                   std::function<void(bool)> onToggle = {}, std::vector<std::string> statsTexts = {},
                                   std::vector<std::string> statsLocalizationKeys = {},
                                   std::vector<std::vector<ParagraphInlineVariableObject>> statsInlineVariables = {},
                                   float aspectRatio = 0, float height = kDefaultHeight,
                                   eng::Node* sourceObject = nullptr, eng::Vec2 objectScale = {},
                                   eng::Vec2 objectPosition = {}, std::function<void(eng::Node&)> onCreated = {},
                                   std::string tag = {});
};

// The rows of one dialog; an empty entry is skipped.
using WarningRows = std::vector<std::optional<TolvernWarningManager_TextObject>>;

class TolvernWarningManager : public eng::Component {
 public:
  // Style names.
  static constexpr const char* kStylePlain = "normal";
  static constexpr const char* kStyleGold = "gold";
  static constexpr const char* kStyleGreen = "green";

  // Keys of dismissing answers: their buttons play the dismiss click.
  static constexpr std::array<std::string_view, 6> kDismissKeys = {
      "dialog_button_close", "dialog_button_cancel", "dialog_button_no",
      "dialog_button_not_now", "dialog_button_later", "dialog_button_back"};
  static constexpr const char* kGridCellDefaultKey = "dialog_grid_cell_label";

  // Sound effect names.
  static constexpr const char* kClickSound = "ui_click";
  static constexpr const char* kDismissClickSound = "ui_click_dismiss";
  static constexpr const char* kUncheckSound = "ui_uncheck";

  // Parts of the dialog frame, by index in its EasyFindInParent.
  enum FramePart : size_t { kContentPart = 0, kPanelImagePart = 1, kOrnamentPart = 2, kHeaderStripPart = 3, kCloseButtonPart = 4 };
  // Row templates, by index in warningOriginal_FindInParent.
  enum RowTemplate : size_t {
    kHeaderTextTemplate = 0,
    kNormalTextTemplate = 1,
    kLowerTextTemplate = 2,
    kLinkButtonTemplate = 3,
    kWhiteButtonTemplate = 4,
    kGrayButtonTemplate = 5,
    kPictureTemplate = 6,
    kGridTemplate = 7,
    kLightRedButtonTemplate = 8,
    kNumberSliderTemplate = 9,
    kButtonPairTemplate = 10,
    kCheckboxTemplate = 11,
    kTwoColumnTextTemplate = 12,
    kTextInputTemplate = 13,
    kObjectPictureTemplate = 14,
    kBasicSliderTemplate = 15,
    kRowTemplateCount = 16,
  };

  // Scene configuration.
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> warningsHolder;    // parent of every open dialog
  eng::Ref<eng::Node> warningPrototype;  // the dialog frame
  eng::Ref<eng::Node> warningOriginal;   // holds the row templates
  eng::Ref<EasyFindInParent> warningOriginal_FindInParent;

  // The open dialogs, oldest first.
  std::vector<eng::Ref<eng::Node>> allCreatedCurrentWarnings;

  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  // Builds and shows one dialog and returns the rows with createdObject and
  // dialogObject filled. The row actions run later, on clicks.
  WarningRows OpenCustomWarning(WarningRows rows, const std::string& style = kStylePlain,
                                bool showCloseButton = false, std::function<void()> onClose = {});
  // Opens the preset dialog of that name (ui/preset_dialogs.h) in the plain
  // style; an unknown name is logged and opens nothing.
  void OpenPresetWarning(const std::string& preset_name);

  static bool IsDismissKey(std::string_view key);

 private:
  friend class TolvernWarningDialogLink;
  friend struct WarningDialogContext;
  // Takes a dialog out of the open list.
  void ForgetWarning(const eng::Node* dialog);
};

}  // namespace sheep
