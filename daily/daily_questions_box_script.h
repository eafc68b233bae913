#pragma once
// The daily-question box: for now only its privacy settings dialog, whose two
// checkboxes change the player's flags in the app-user record and save both
// flags on the application server.
#include "engine/async/task.h"
#include "engine/scene/component.h"

namespace sheep {

class MainScript;

class DailyQuestionsBoxScript : public eng::Component {
 public:
  // Texts of the privacy dialog; the other-settings dialog shows the same
  // header on its way here and the same dismiss label.
  static constexpr const char* kSettingsHeaderText = "Daily question privacy";
  static constexpr const char* kSettingsHeaderKey = "daily_question_settings_header";
  static constexpr const char* kKeepOutText = "Keep my answers out of the all-players figures";
  static constexpr const char* kKeepOutKey = "daily_question_settings_keep_out";
  static constexpr const char* kHideText = "Hide my answers from friends";
  static constexpr const char* kHideKey = "daily_question_settings_hide_from_friends";
  static constexpr const char* kMoreSettingsText = "More settings";
  static constexpr const char* kMoreSettingsKey = "daily_question_settings_more";
  static constexpr const char* kDismissText = "Close";
  static constexpr const char* kDismissKey = "dialog_button_close";

  eng::Ref<MainScript> mainscript;  // set in the scene

  void VisitRefs(eng::RefVisitor& v) override { v(mainscript); }

  // Opens the privacy dialog. Without an app-user record there are no flags
  // to show, so nothing opens.
  void OpenDailyQuestionSettings();
  void SetKeepAnswersOutOfGlobalData(bool value);
  void SetHideAnswersFromFriends(bool value);
  void OpenAppSystemSettingsFromDialog();
  // Saves both flags as they stand; the reply is not read and a failure
  // leaves the flags as set on the device.
  void ChangeUserSettingsForDailyQuestionsCall();

 private:
  eng::Task<> SaveSettingsRoutine();
};

}  // namespace sheep
