/*
 * Builds the rows of a settings dialog and hands them to the dialog builder found through the hub.
 * The stored tutorial switch is read while the rows are built, so calling again picks up its
 * current value. The callbacks keep only a reference to the hub and look up their targets on each
 * click; a click does nothing if the hub or the target cannot be found by then.
 */
#include "ui/other_app_settings_script.h"

#include <functional>
#include <utility>

#include "core/main_script.h"
#include "core/player_data.h"
#include "daily/daily_questions_box_script.h"
#include "engine/core/log.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/translations_suggestion_manager.h"

namespace sheep {

void OtherAppSettingsScript::OpenOtherAppSettingsMain() {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) {
    eng::Log::Info("other settings: no dialog builder");
    return;
  }
  // The actions reach their targets through the hub when clicked: the hub may
  // have been given other components by then.
  eng::Ref<MainScript> hubRef(hub);
  std::function<void()> openDailySettings = [hubRef] {
    MainScript* h = hubRef.get();
    if (DailyQuestionsBoxScript* box = h ? h->dailyQuestionsBoxScript.get() : nullptr) box->OpenDailyQuestionSettings();
  };
  std::function<void()> openSuggestionsInfo = [hubRef] {
    MainScript* h = hubRef.get();
    if (TranslationsSuggestionManager* s = h ? h->translationsSuggestionManager.get() : nullptr)
      s->OpenTranslationSuggestionsInfo();
  };
  std::function<void(bool)> setSkipTutorials = [hubRef](bool on) {
    if (MainScript* h = hubRef.get()) h->GetPlayerData().skipAllTutorials = on;
  };

  using Row = TolvernWarningManager_TextObject;
  using Box = DailyQuestionsBoxScript;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kTitleText, kTitleKey));
  // The empty braces fill the link slot, which this row does not use, and the final true closes
  // the dialog on click.
  rows.emplace_back(Row(TextType::WhiteButton, Box::kSettingsHeaderText, Box::kSettingsHeaderKey, {},
                        std::move(openDailySettings), true));
  rows.emplace_back(Row(TextType::WhiteButton, TranslationsSuggestionManager::kHelpHeaderText,
                        TranslationsSuggestionManager::kHelpHeaderKey, {}, std::move(openSuggestionsInfo), true));
  Row skip(TextType::CheckboxRightNormal, kSkipTutorialsText, kSkipTutorialsKey);
  // The hub needs no null check here, because the dialog builder could only have been found
  // through it.
  skip.checkboxValue = hub->GetPlayerData().skipAllTutorials;
  skip.onToggle = std::move(setSkipTutorials);
  rows.emplace_back(std::move(skip));
  rows.emplace_back(Row(TextType::GrayButton, Box::kDismissText, Box::kDismissKey, {}, {}, true));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

}  // namespace sheep
