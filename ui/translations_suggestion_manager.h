#pragma once
// A hidden tool for players who notice a poor translation: eight alternating
// taps of two zones in the top-left corner within 5 s open a list of every
// localized text on the screen; picking one shows its English text and its
// current translation, and the player's suggestion goes to the website with a
// comment. A help dialog shows the gesture with an animated hand.
#include <optional>
#include <string>
#include <vector>

#include "engine/async/scheduler.h"
#include "engine/async/task.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

class MainScript;

struct TranslationSuggestionObject {
  std::string objectPath;
  std::string localizationKey;
  std::optional<std::string> englishText;
  std::optional<std::string> currentTranslation;
  std::string language;
  std::optional<std::string> suggestedText;
  std::optional<std::string> description;
  bool flag = false;
  eng::Ref<eng::Node> listButton;
  std::string languageLabel;

  TranslationSuggestionObject(std::string objectPath, std::string localizationKey,
                              std::optional<std::string> englishText, std::optional<std::string> currentTranslation,
                              std::string language, std::optional<std::string> suggestedText,
                              std::optional<std::string> description, bool flag, eng::Ref<eng::Node> listButton,
                              std::string languageLabel);
};

class TranslationsSuggestionManager : public eng::Component {
 public:
  // Gesture zones, in screen pixels from the top-left corner (y upward from the bottom).
  static constexpr float kZoneWidth = 210;
  static constexpr float kCornerZoneDepth = 150;
  static constexpr float kLowerZoneTop = 200;
  static constexpr float kLowerZoneBottom = 350;
  static constexpr size_t kGestureTaps = 8;
  static constexpr double kGestureSeconds = 5;
  static constexpr size_t kMaxPathNames = 15;
  static constexpr const char* kPathSeparator = " < ";
  // The label of the control that opens the help: not a text worth suggesting for.
  static constexpr const char* kExcludedKey = "translation_suggestion_help_button";
  static constexpr const char* kLanguageLabelKey = "translation_suggestion_language_label";
  // The language line: "{label}: {language}" or the like.
  static constexpr const char* kLanguagePlaceholder = "{language}";
  static constexpr const char* kLabelPlaceholder = "{label}";
  // Sent with each suggestion: where it was made.
  static constexpr const char* kSourceText = "in_app_suggestion_tool";
  // Parts of a list button, by index in its EasyFindInParent.
  enum ListButtonPart : size_t { kContainerPart = 0, kKeyTextPart = 1, kEnglishTextPart = 2 };

  static constexpr const char* kHelpHeaderText = "Suggest a better translation";
  static constexpr const char* kHelpHeaderKey = "translation_suggestion_help_header";
  static constexpr const char* kHelpText =
      "Tap the top-left corner of the screen and the area just below it in turn, eight times within five seconds, "
      "to open the translation tool.";
  static constexpr const char* kHelpTextKey = "translation_suggestion_help_text";
  static constexpr const char* kHelpText2 = "Pick a text from the list, write a better translation and send it to us.";
  static constexpr const char* kHelpText2Key = "translation_suggestion_help_text_2";
  static constexpr const char* kHelpButtonText = "Got it";
  static constexpr const char* kHelpButtonKey = "translation_suggestion_help_ok";
  static constexpr const char* kEmptyText = "Please write your suggestion first.";
  static constexpr const char* kEmptyTextKey = "translation_suggestion_empty";
  static constexpr const char* kUnchangedText = "Your suggestion is the same as the current translation.";
  static constexpr const char* kUnchangedTextKey = "translation_suggestion_unchanged";
  static constexpr const char* kThanksHeader = "Thank you!";
  static constexpr const char* kThanksHeaderKey = "translation_suggestion_thanks_header";
  static constexpr const char* kThanksText = "Your suggestion was sent. Thank you for helping us translate.";
  static constexpr const char* kThanksTextKey = "translation_suggestion_thanks_text";

  // Hand positions of the help, matching the two zones; a move takes this long.
  static constexpr eng::Vec2 kDemoPositionA{105, -75};
  static constexpr eng::Vec2 kDemoPositionB{105, -275};
  static constexpr double kDemoMoveSeconds = 0.2;

  // Scene configuration.
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> translationsSuggestionPanel;
  eng::Ref<eng::Node> textChooseButtonPrototype;  // inactive; its parent is the list
  eng::Ref<eng::Node> suggestionFormViewObject;
  eng::Ref<eng::Node> allListViewObject;
  eng::Ref<eng::Node> singleSuggestionView_originalEnglishText;
  eng::Ref<eng::Node> singleSuggestionView_currentTranslationText;
  eng::Ref<eng::Node> singleSuggestionView_currentLanguageText;  // carries a LocalizedTextParagraph
  eng::Ref<eng::Node> singleSuggestionView_suggestionInput;
  eng::Ref<eng::Node> singleSuggestionView_descriptionInput;
  eng::Ref<eng::Node> demoTouchImage;
  eng::Ref<eng::Node> demoAreaTransform;
  eng::Ref<eng::Node> canvasRectTransform;
  eng::Ref<eng::Node> mainCamera;

  bool keepDisplayingDemo = false;

  void Update() override;
  void VisitRefs(eng::RefVisitor& v) override;

  void OpenTranslationSuggestionTool();
  void OpenSuggestionForm(size_t candidate);
  void ReturnToAllList();
  void MakeTranslationSuggestionCall();
  void ShowOpeningGestureHelp();
  // The tool's info dialog, as other settings offer it.
  void OpenTranslationSuggestionsInfo() { ShowOpeningGestureHelp(); }

  const std::vector<TranslationSuggestionObject>& candidates() const { return candidates_; }
  std::optional<size_t> openCandidate() const { return openCandidate_; }

 private:
  void CheckGesture();
  void RecordGestureTap();
  void ClearCandidates();
  void BuildCandidateList();
  void AddListButton(TranslationSuggestionObject& candidate, size_t index);
  void Banner(const char* header, const char* headerKey, const char* text, const char* textKey,
              const char* color) const;
  void SetLoadingBox(bool open) const;
  eng::Task<> SendSuggestion();
  eng::Task<> DemoRoutine();
  eng::Task<> MoveHand(eng::Vec2 target, double seconds);

  std::vector<float> gestureTapTimes_;
  bool gesturePhase_ = false;  // false: the next step is the corner zone
  std::vector<TranslationSuggestionObject> candidates_;
  std::optional<size_t> openCandidate_;
  eng::RoutineHandle demoRoutine_;
};

}  // namespace sheep
