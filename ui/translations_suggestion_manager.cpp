/*
 * Lets a player propose better translations for texts found in the running scene. A two-zone tap
 * gesture opens the tool, which scans the scene into candidates_ and makes one list button per
 * entry. A click passes that entry's index to the form, which remembers it in openCandidate_;
 * sending reads the index back, checks the input, posts the fields and returns to the list on
 * success. Rebuilding the list invalidates old indices, so both are cleared together. A separate
 * help dialog runs a looping hand animation for as long as keepDisplayingDemo stays true.
 */
#include "ui/translations_suggestion_manager.h"

#include <algorithm>
#include <utility>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/native/device_info.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "protocol/translation_suggestions.h"
#include "ui/display_notification_manager.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localization_manager.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/set_parent_size_for_text.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/vertical_layout_refresh.h"
#include "ui/set_shown.h"

namespace sheep {

namespace {

namespace suggestions = protocol::translation_suggestions;

void Note(const std::string& text) { eng::Log::Info("translation suggestions: " + text); }

// Does nothing when the reference is empty or the node carries no Text, so optional labels need no
// check at the call.
void SetTextOf(const eng::Ref<eng::Node>& node, const std::string& text) {
  if (eng::ui::Text* t = node ? node->Get<eng::ui::Text>() : nullptr) t->SetText(text);
}

// Null covers both an empty reference and a node without an input field; callers must test the
// result.
eng::ui::InputField* FieldIn(const eng::Ref<eng::Node>& node) {
  return node ? node->Get<eng::ui::InputField>() : nullptr;
}

// The object's name, then each ancestor's, child first.
std::string ObjectPath(const eng::Node& node) {
  std::string path;
  size_t names = 0;
  // The counter caps the walk at kMaxPathNames and also keeps the separator off the front: a Label
  // inside Row inside Panel yields Label, Row, Panel with a separator between each two.
  for (const eng::Node* n = &node; n && names < TranslationsSuggestionManager::kMaxPathNames; n = n->parent(), ++names) {
    if (names) path += TranslationsSuggestionManager::kPathSeparator;
    path += n->name;
  }
  return path;
}

// Returns a snapshot of raw pointers that keeps nothing alive, so use it at once and do not store
// it. Components created after the call are not in it.
template <class T>
std::vector<T*> ActiveInScene() {
  std::vector<T*> out;
  for (eng::Node* root : eng::World::Current().Roots())
    for (T* t : root->GetAllInChildren<T>()) out.push_back(t);
  return out;
}

}  // namespace

// The optional texts tell "not there" from "empty" while the entry lives in the list.
// BuildCandidateList passes none for them, AddListButton looks up the English and current texts,
// and SendSuggestion fills in the suggestion and description.
TranslationSuggestionObject::TranslationSuggestionObject(std::string objectPath_, std::string localizationKey_,
                                                         std::optional<std::string> englishText_,
                                                         std::optional<std::string> currentTranslation_,
                                                         std::string language_,
                                                         std::optional<std::string> suggestedText_,
                                                         std::optional<std::string> description_, bool flag_,
                                                         eng::Ref<eng::Node> listButton_, std::string languageLabel_)
    : objectPath(std::move(objectPath_)),
      localizationKey(std::move(localizationKey_)),
      englishText(std::move(englishText_)),
      currentTranslation(std::move(currentTranslation_)),
      language(std::move(language_)),
      suggestedText(std::move(suggestedText_)),
      description(std::move(description_)),
      flag(flag_),
      listButton(std::move(listButton_)),
      languageLabel(std::move(languageLabel_)) {}

void TranslationsSuggestionManager::VisitRefs(eng::RefVisitor& v) {
  // Pointers to the common base let references of different types share one loop. A reference
  // field added to the class is visited only if it is added here too. The listButton references
  // inside candidates_ are not visited.
  for (eng::RefBase* r : std::initializer_list<eng::RefBase*>{
           &mainscript, &translationsSuggestionPanel, &textChooseButtonPrototype, &suggestionFormViewObject,
           &allListViewObject, &singleSuggestionView_originalEnglishText, &singleSuggestionView_currentTranslationText,
           &singleSuggestionView_currentLanguageText, &singleSuggestionView_suggestionInput,
           &singleSuggestionView_descriptionInput, &demoTouchImage, &demoAreaTransform, &canvasRectTransform,
           &mainCamera})
    v(*r);
}

// ---- the opening gesture ---------------------------------------------------------

void TranslationsSuggestionManager::Update() { CheckGesture(); }

// Runs every update and looks only at where the pointer is, not at when it went down. The mouse
// wins over touch, and only the first touch counts. Taps must alternate between a corner zone and
// a lower zone in the same strip of x below kZoneWidth.
void TranslationsSuggestionManager::CheckGesture() {
  eng::Vec2 at;
  if (eng::Input::GetMouseButton(0))
    at = eng::Input::mousePosition();
  else if (eng::Input::touchCount() > 0)
    at = eng::Input::GetTouch(0).position;
  else
    return;
  const auto screenHeight = static_cast<float>(eng::Device().screenHeight);
  if (at.x >= kZoneWidth) return;
  // The phase says which zone is expected next, so a finger resting in one zone over many frames
  // is recorded once. Corner, corner, lower gives two taps: the second corner press finds the
  // phase already set and matches neither branch.
  if (!gesturePhase_) {
    if (at.y > screenHeight - kCornerZoneDepth) {
      RecordGestureTap();
      gesturePhase_ = true;
    }
  } else if (at.y > screenHeight - kLowerZoneBottom && at.y < screenHeight - kLowerZoneTop) {
    RecordGestureTap();
    gesturePhase_ = false;
  }
}

// Keeps just the newest kGestureTaps times, oldest first. A slow start therefore does not spoil
// the gesture, since old taps drop out one by one.
void TranslationsSuggestionManager::RecordGestureTap() {
  const auto now = static_cast<float>(eng::Time::time());
  gestureTapTimes_.push_back(now);
  if (gestureTapTimes_.size() > kGestureTaps)
    gestureTapTimes_.erase(gestureTapTimes_.begin(), gestureTapTimes_.end() - kGestureTaps);
  // The front entry is the oldest kept tap, so this measures the whole series. If the limits were
  // four taps in three seconds, taps at 0, 5, 6, 7 and 8 would pass on the last one: 0 has been
  // dropped and 8 - 5 = 3.
  if (gestureTapTimes_.size() == kGestureTaps && now - gestureTapTimes_.front() <= kGestureSeconds) {
    Note("opening gesture seen");
    OpenTranslationSuggestionTool();
    // Without this the next tap could complete the series again; now a full new series is needed.
    gestureTapTimes_.clear();
  }
}

// ---- the list and the form ---------------------------------------------------------

void TranslationsSuggestionManager::OpenTranslationSuggestionTool() {
  MainScript* hub = mainscript.get();
  // Without a loaded user nothing opens. This check also guarantees the mainscript that
  // BuildCandidateList dereferences unchecked.
  if (!hub || !hub->GetPlayerData().user) return;
  // An open tool keeps its list: clearing it first would leave the open panel empty.
  if (translationsSuggestionPanel && translationsSuggestionPanel->activeSelf()) return;
  // Must come before the build, which appends and then makes a button for every entry, so
  // leftovers would get a second one.
  ClearCandidates();
  BuildCandidateList();
  SetShown(translationsSuggestionPanel, true);
  SetLoadingBox(true);
  SetLoadingBox(false);
  SetShown(allListViewObject, true);
  SetShown(suggestionFormViewObject, false);
  // Opening the tool also ends the help animation, as the player has now managed the gesture.
  keepDisplayingDemo = false;
}

// Buttons go first because the entries hold the references needed to destroy them. The open index
// is dropped too, or it could point at an unrelated text in the next list.
void TranslationsSuggestionManager::ClearCandidates() {
  for (TranslationSuggestionObject& c : candidates_)
    if (eng::Node* button = c.listButton.get()) eng::Destroy(*button);
  candidates_.clear();
  openCandidate_.reset();
}

// Works in two passes: first collect all entries, then create buttons. The second pass holds
// references into candidates_, so the vector must not grow during it. The scan is also finished by
// then, so the new buttons' own paragraphs are not picked up as candidates.
void TranslationsSuggestionManager::BuildCandidateList() {
  std::vector<LocalizedText*> texts = ActiveInScene<LocalizedText>();
  std::vector<LocalizedTextParagraph*> paragraphs = ActiveInScene<LocalizedTextParagraph>();
  Note("found " + std::to_string(texts.size()) + " texts and " + std::to_string(paragraphs.size()) + " paragraphs");
  const std::string label = LocalizationManager::Localize(kLanguageLabelKey).value_or(std::string());
  // No saved choice yet: the language the store shows.
  const std::string language = mainscript->GetPlayerData().language.value_or(LocalizationManager::Language());
  // Keys are not merged: one used by two objects gives two entries with different paths. A
  // paragraph with three usable keys gives three entries that share one path.
  auto add = [&](const eng::Node& node, const std::string& key) {
    if (key.empty() || key == kExcludedKey) return;
    candidates_.emplace_back(ObjectPath(node), key, std::nullopt, std::nullopt, language, std::nullopt, std::nullopt,
                             false, nullptr, label);
  };
  for (LocalizedText* t : texts) add(t->node(), t->LocalizationKey);
  for (LocalizedTextParagraph* p : paragraphs)
    for (const std::string& key : p->LocalizationKeys) add(p->node(), key);
  for (size_t i = 0; i < candidates_.size(); ++i) AddListButton(candidates_[i], i);
}

void TranslationsSuggestionManager::AddListButton(TranslationSuggestionObject& candidate, size_t index) {
  const std::string& key = candidate.localizationKey;
  // Looked up before the prototype check, so the entry has its texts even when no button can be
  // made.
  candidate.englishText = LocalizationManager::SheetText(LocalizationManager::kBaseLanguage, key);
  candidate.currentTranslation = LocalizationManager::SheetText(candidate.language, key);
  eng::Node* prototype = textChooseButtonPrototype.get();
  if (!prototype) return;
  eng::Node& button = eng::Instantiate(*prototype, prototype->parent());
  button.SetActive(true);
  candidate.listButton = &button;
  auto* parts = button.Get<EasyFindInParent>();
  eng::Node* container = parts ? parts->Part(kContainerPart) : nullptr;
  eng::Node* keyText = parts ? parts->Part(kKeyTextPart) : nullptr;
  eng::Node* englishText = parts ? parts->Part(kEnglishTextPart) : nullptr;
  if (auto* paragraph = keyText ? keyText->Get<LocalizedTextParagraph>() : nullptr) {
    // The copy shows the key's text through its own localization, so the key is added first and
    // the refresh follows.
    paragraph->LocalizationKeys.push_back(key);
    paragraph->RefreshLocalization();
  }
  if (auto* text = englishText ? englishText->Get<eng::ui::Text>() : nullptr)
    text->SetText(candidate.englishText.value_or(std::string()));
  if (auto* fitter = englishText ? englishText->Get<SetParentSizeForText>() : nullptr) fitter->SetDirty(true);
  if (auto* layout = container ? container->Get<VerticalLayoutRefresh>() : nullptr) layout->SetDirty();
  if (auto* tap = button.Get<eng::ui::Button>()) {
    eng::Ref<TranslationsSuggestionManager> self(this);
    // Captures the index, not a reference to the entry, because the entry can be gone by the time
    // of the click. The manager is held through a reference that is tested on each click.
    tap->onClick.Add([self, index] {
      if (TranslationsSuggestionManager* manager = self.get()) manager->OpenSuggestionForm(index);
    });
  }
}

// Fills the form from one entry and makes that entry the target of SendSuggestion. An index past
// the end, such as one from a longer earlier list, is ignored.
void TranslationsSuggestionManager::OpenSuggestionForm(size_t index) {
  if (index >= candidates_.size()) return;
  const TranslationSuggestionObject& c = candidates_[index];
  SetShown(suggestionFormViewObject, true);
  SetShown(allListViewObject, false);
  const std::string current = c.currentTranslation.value_or(std::string());
  // The input starts with the current translation, so the player edits it rather than typing from
  // nothing. SendSuggestion turns it down if it comes back unchanged.
  if (eng::ui::InputField* field = FieldIn(singleSuggestionView_suggestionInput)) field->SetText(current);
  SetTextOf(singleSuggestionView_currentTranslationText, current);
  SetTextOf(singleSuggestionView_originalEnglishText, c.englishText.value_or(std::string()));
  if (eng::ui::InputField* field = FieldIn(singleSuggestionView_descriptionInput)) field->SetText({});
  eng::Node* line = singleSuggestionView_currentLanguageText.get();
  if (auto* paragraph = line ? line->Get<LocalizedTextParagraph>() : nullptr) {
    // Assigned rather than appended, so opening a second entry replaces the first one's language
    // values.
    paragraph->inline_variables = {ParagraphInlineVariableObject(
        0, {InlineVariableObject(kLanguagePlaceholder, c.language), InlineVariableObject(kLabelPlaceholder, c.languageLabel)})};
    paragraph->RefreshLocalization();
  }
  openCandidate_ = index;
}

void TranslationsSuggestionManager::ReturnToAllList() {
  SetShown(suggestionFormViewObject, false);
  SetShown(allListViewObject, true);
}

// ---- sending ---------------------------------------------------------------------

void TranslationsSuggestionManager::MakeTranslationSuggestionCall() {
  // Sending waits for the server, so it runs as a routine and this call returns without a result.
  StartRoutine(SendSuggestion(), "MakeTranslationSuggestionCall");
}

// Refusals leave the form open with the typed text. Nothing is stored in the entry until both
// input checks have passed.
eng::Task<> TranslationsSuggestionManager::SendSuggestion() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  eng::ui::InputField* suggestionField = FieldIn(singleSuggestionView_suggestionInput);
  if (!account || !openCandidate_ || *openCandidate_ >= candidates_.size() || !suggestionField) co_return;
  const std::string suggestion = suggestionField->text();
  const size_t index = *openCandidate_;
  TranslationSuggestionObject& c = candidates_[index];
  // Tested before the unchanged check: with no current translation, an empty input would equal the
  // empty fallback and get the wrong message.
  if (suggestion.empty()) {
    Banner(road::kErrorTitle, road::kErrorTitleKey, kEmptyText, kEmptyTextKey, DisplayNotificationManager::kRed);
    co_return;
  }
  if (suggestion == c.currentTranslation.value_or(std::string())) {
    Banner(road::kErrorTitle, road::kErrorTitleKey, kUnchangedText, kUnchangedTextKey, DisplayNotificationManager::kRed);
    co_return;
  }
  eng::ui::InputField* descriptionField = FieldIn(singleSuggestionView_descriptionInput);
  c.suggestedText = suggestion;
  c.description = descriptionField ? descriptionField->text() : std::string();
  // The two dereferenced optionals were assigned just above and so hold values. A missing English
  // or current text is sent as an empty string.
  FormFields form{{suggestions::kFieldLocalizationKey, c.localizationKey},
                  {suggestions::kFieldEnglishText, c.englishText.value_or(std::string())},
                  {suggestions::kFieldCurrentTranslation, c.currentTranslation.value_or(std::string())},
                  {suggestions::kFieldLanguage, c.language},
                  {suggestions::kFieldSuggestedText, *c.suggestedText},
                  {suggestions::kFieldObjectPath, c.objectPath},
                  {suggestions::kFieldSource, kSourceText},
                  {suggestions::kFieldDescription, *c.description}};
  SetLoadingBox(true);
  ModularApiCallOptions options{.auto_add_to_failed_requests = true,
                                .show_internal_and_request_errors = true,
                                .wait_if_no_user_data = true};
  // The list may be rebuilt while this waits, so the code below must not use c or index; the form
  // already holds copies of the strings.
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeWebsiteDefault1,
                                              suggestions::kSuggestionPath, std::move(form), options);
  if (r.ok()) {
    Banner(kThanksHeader, kThanksHeaderKey, kThanksText, kThanksTextKey, DisplayNotificationManager::kGreen);
    ReturnToAllList();
  }
  // Reached on success and failure alike, so the box opened before the call is closed either way.
  // After a failure the form stays open for another try.
  SetLoadingBox(false);
}

// Takes each text next to its key, while OpenNewNotification wants both texts first and then both
// keys; keep the reordering when changing either. Without a notification manager the message is
// dropped.
void TranslationsSuggestionManager::Banner(const char* header, const char* headerKey, const char* text,
                                           const char* textKey, const char* color) const {
  MainScript* hub = mainscript.get();
  DisplayNotificationManager* banners = hub ? hub->displaynotificationmanager.get() : nullptr;
  if (banners) banners->OpenNewNotification("", header, text, headerKey, textKey, color);
}

void TranslationsSuggestionManager::SetLoadingBox(bool open) const {
  MainScript* hub = mainscript.get();
  if (DisplayNotificationManager* banners = hub ? hub->displaynotificationmanager.get() : nullptr)
    banners->OpenLoadingBox(open);
}

// ---- the help ------------------------------------------------------------------------

void TranslationsSuggestionManager::ShowOpeningGestureHelp() {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  // Set before the routine starts, because its loop tests this flag and would otherwise hide the
  // hand again at once.
  keepDisplayingDemo = true;
  // One hand at a time: a second help dialog restarts the demo.
  StopRoutine(demoRoutine_);
  demoRoutine_ = StartRoutine(DemoRoutine(), "TranslationSuggestionsDemo");
  if (!dialogs) return;
  eng::Ref<TranslationsSuggestionManager> self(this);
  using Row = TolvernWarningManager_TextObject;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kHelpHeaderText, kHelpHeaderKey));
  rows.emplace_back(Row(TextType::NormalText, kHelpText, kHelpTextKey));
  rows.emplace_back(Row(TextType::NormalText, kHelpText2, kHelpText2Key));
  rows.emplace_back(Row(TextType::WhiteButton, kHelpButtonText, kHelpButtonKey, {},
                        [self] {
                          // The dialog is opened without a close button, so this answer is what
                          // stops the animation when the dialog is dismissed.
                          if (TranslationsSuggestionManager* m = self.get()) m->keepDisplayingDemo = false;
                        },
                        true));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

// The hand starts at A, so the first move to A is a pause there; later laps go from B back to A
// and out again. The flag is read only between laps, so after it clears the hand may keep moving
// for up to twice kDemoMoveSeconds before it is hidden.
eng::Task<> TranslationsSuggestionManager::DemoRoutine() {
  SetShown(demoTouchImage, true);
  SetShown(demoAreaTransform, true);
  if (eng::RectTransform* hand = demoTouchImage ? demoTouchImage->rect() : nullptr)
    hand->SetAnchoredPosition(kDemoPositionA);
  while (keepDisplayingDemo) {
    co_await MoveHand(kDemoPositionA, kDemoMoveSeconds);
    co_await MoveHand(kDemoPositionB, kDemoMoveSeconds);
  }
  SetShown(demoTouchImage, false);
  SetShown(demoAreaTransform, false);
}

eng::Task<> TranslationsSuggestionManager::MoveHand(eng::Vec2 target, double seconds) {
  eng::RectTransform* hand = demoTouchImage ? demoTouchImage->rect() : nullptr;
  // Still waits the full time without a hand. Returning at once would leave the loop in
  // DemoRoutine spinning without ever giving up the frame.
  if (!hand) {
    eng::Seconds wait{seconds};
    co_await wait;
    co_return;
  }
  const eng::Vec2 from = hand->anchoredPosition();
  for (double elapsed = 0; elapsed < seconds;) {
    eng::NextFrame frame;
    co_await frame;
    elapsed += eng::Time::deltaTime();
    // Fetched again after each frame, since the image can be destroyed while the routine is
    // suspended.
    hand = demoTouchImage ? demoTouchImage->rect() : nullptr;
    if (!hand) co_return;
    // The clamp stops a long last frame from overshooting: 1.1 seconds elapsed out of 1.0 gives 1,
    // not 1.1.
    const auto t = static_cast<float>(std::clamp(elapsed / seconds, 0.0, 1.0));
    hand->SetAnchoredPosition(from + (target - from) * t);
  }
  // Puts the hand on the exact target despite rounding, and is the only placement when seconds is
  // zero and the loop never runs.
  if (hand) hand->SetAnchoredPosition(target);
}

}  // namespace sheep
