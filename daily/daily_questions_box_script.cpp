#include "daily/daily_questions_box_script.h"

#include <utility>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "protocol/daily_settings.h"
#include "ui/other_app_settings_script.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {

namespace {

namespace daily = protocol::daily_settings;

AppUserObject_user* ProductUser(MainScript* hub) {
  if (!hub) return nullptr;
  PlayerData& data = hub->GetPlayerData();
  return data.appUser ? &data.appUser->pellowvarne_user : nullptr;
}

const char* FlagText(bool value) { return value ? daily::kTrue : daily::kFalse; }

}  // namespace

void DailyQuestionsBoxScript::OpenDailyQuestionSettings() {
  MainScript* hub = mainscript.get();
  AppUserObject_user* user = ProductUser(hub);
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!user || !dialogs) {
    eng::Log::Info("daily question settings: no app-user record or dialog builder yet");
    return;
  }
  eng::Ref<DailyQuestionsBoxScript> self(this);
  using Row = TolvernWarningManager_TextObject;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kSettingsHeaderText, kSettingsHeaderKey));
  Row keepOut(TextType::CheckboxRightNormal, kKeepOutText, kKeepOutKey);
  keepOut.checkboxValue = user->keep_answers_out_of_global_daily_questions_data;
  keepOut.onToggle = [self](bool on) {
    if (DailyQuestionsBoxScript* box = self.get()) box->SetKeepAnswersOutOfGlobalData(on);
  };
  rows.emplace_back(std::move(keepOut));
  Row hide(TextType::CheckboxRightNormal, kHideText, kHideKey);
  hide.checkboxValue = user->hide_daily_question_answers_from_friends;
  hide.onToggle = [self](bool on) {
    if (DailyQuestionsBoxScript* box = self.get()) box->SetHideAnswersFromFriends(on);
  };
  rows.emplace_back(std::move(hide));
  rows.emplace_back(Row(TextType::DoubleButtonBothGray, kMoreSettingsText, kMoreSettingsKey, {},
                        [self] {
                          if (DailyQuestionsBoxScript* box = self.get()) box->OpenAppSystemSettingsFromDialog();
                        },
                        true));
  rows.emplace_back(Row(TextType::DoubleButtonBothGray, kDismissText, kDismissKey, {}, {}, true));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

void DailyQuestionsBoxScript::SetKeepAnswersOutOfGlobalData(bool value) {
  AppUserObject_user* user = ProductUser(mainscript.get());
  if (!user) return;
  user->keep_answers_out_of_global_daily_questions_data = value;
  ChangeUserSettingsForDailyQuestionsCall();
}

void DailyQuestionsBoxScript::SetHideAnswersFromFriends(bool value) {
  AppUserObject_user* user = ProductUser(mainscript.get());
  if (!user) return;
  user->hide_daily_question_answers_from_friends = value;
  ChangeUserSettingsForDailyQuestionsCall();
}

void DailyQuestionsBoxScript::OpenAppSystemSettingsFromDialog() {
  MainScript* hub = mainscript.get();
  if (OtherAppSettingsScript* other = hub ? hub->otherAppSettingsScript.get() : nullptr)
    other->OpenOtherAppSettingsMain();
}

void DailyQuestionsBoxScript::ChangeUserSettingsForDailyQuestionsCall() {
  StartRoutine(SaveSettingsRoutine(), "ChangeUserSettingsForDailyQuestionsCall");
}

eng::Task<> DailyQuestionsBoxScript::SaveSettingsRoutine() {
  MainScript* hub = mainscript.get();
  AppUserObject_user* user = ProductUser(hub);
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!user || !account) co_return;
  // Both flags as they stand now, so each toggle sends the complete settings.
  FormFields form{{daily::kFieldKeepAnswersOutOfGlobalData, FlagText(user->keep_answers_out_of_global_daily_questions_data)},
                  {daily::kFieldHideAnswersFromFriends, FlagText(user->hide_daily_question_answers_from_friends)}};
  ModularApiCallOptions options{.wait_if_no_user_data = true};
  // The reply is not read: a failure leaves the flags as set on the device.
  co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, daily::kSettingsPath, std::move(form),
                            options, call_policy::kFetch);
}

}  // namespace sheep
