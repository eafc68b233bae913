// The privacy dialog: whether the answers count in the all-players and
// country figures, and whether friends see them. Each change posts both
// flags; one post is in flight at a time and a change made meanwhile goes
// after it, so the newest choice is the one the server keeps. A failed post
// puts the choice back to what the server holds, and says so.
#include <utility>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_questions_box_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "protocol/daily_settings.h"
#include "ui/display_notification_manager.h"
#include "ui/other_app_settings_script.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {

namespace {

namespace wire = protocol::daily_settings;

const char* FlagText(bool value) { return value ? wire::kTrue : wire::kFalse; }

}  // namespace

// Also called by RevertPrivacyChoice to rebuild an open dialog, so the checkboxes must always be
// filled from the user record and not from earlier dialog state.
void DailyQuestionsBoxScript::OpenDailyQuestionSettings() {
  MainScript* hub = mainscript.get();
  AppUserObject_user* user = ServerUser();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!user || !dialogs) {
    eng::Log::Info("daily question settings: no app-user record or dialog builder yet");
    return;
  }
  // During a post the record already holds a choice the server has not accepted. Copying it then
  // would make a later revert restore the unaccepted choice.
  if (!settingsPostInFlight_) {
    // The record as last loaded is what the server holds.
    confirmedKeepOut_ = user->keep_answers_out_of_global_daily_questions_data;
    confirmedHide_ = user->hide_daily_question_answers_from_friends;
  }
  eng::Ref<DailyQuestionsBoxScript> self(this);
  using Row = TolvernWarningManager_TextObject;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kSettingsHeaderText, kSettingsHeaderKey));
  Row keepOut(TextType::CheckboxRightNormal, kKeepOutText, kKeepOutKey);
  keepOut.checkboxValue = user->keep_answers_out_of_global_daily_questions_data;
  // The dialog can outlive this object, so the handler holds a reference and checks it at the
  // moment of the toggle.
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
  WarningRows built = dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
  // Remembers the dialog through its first row so that a failed post can replace it. If no rows
  // were built, there is nothing to replace.
  settingsDialog_ = built.empty() || !built.front() ? nullptr : built.front()->dialogObject.get();
}

void DailyQuestionsBoxScript::SetKeepAnswersOutOfGlobalData(bool value) {
  AppUserObject_user* user = ServerUser();
  if (!user) return;
  // Has to come before the flag is overwritten. Otherwise, with nothing confirmed yet, the new
  // choice would be kept as the confirmed one and a failed post would have nothing to go back to.
  KeepConfirmedFlags(*user);
  user->keep_answers_out_of_global_daily_questions_data = value;
  ChangeUserSettingsForDailyQuestionsCall();
}

// Works like SetKeepAnswersOutOfGlobalData for the other flag; both end in the same post, which
// carries the two flags together.
void DailyQuestionsBoxScript::SetHideAnswersFromFriends(bool value) {
  AppUserObject_user* user = ServerUser();
  if (!user) return;
  KeepConfirmedFlags(*user);
  user->hide_daily_question_answers_from_friends = value;
  ChangeUserSettingsForDailyQuestionsCall();
}

void DailyQuestionsBoxScript::KeepConfirmedFlags(const AppUserObject_user& user) {
  // These are optionals, so a confirmed false still counts as held. Once both are held, further
  // changes leave them alone until a post succeeds or the dialog is opened with no post in flight.
  if (confirmedKeepOut_ && confirmedHide_) return;
  confirmedKeepOut_ = user.keep_answers_out_of_global_daily_questions_data;
  confirmedHide_ = user.hide_daily_question_answers_from_friends;
}

void DailyQuestionsBoxScript::OpenAppSystemSettingsFromDialog() {
  MainScript* hub = mainscript.get();
  if (OtherAppSettingsScript* other = hub ? hub->otherAppSettingsScript.get() : nullptr)
    other->OpenOtherAppSettingsMain();
}

// Several changes during one post set the same pending mark and so lead to a single further post,
// which reads the flags as they stand by then.
void DailyQuestionsBoxScript::ChangeUserSettingsForDailyQuestionsCall() {
  if (settingsPostInFlight_) {
    settingsPostPending_ = true;  // sent when the one in flight is answered
    return;
  }
  // Set before the routine starts, so that a change arriving from here on is queued and does not
  // start a second routine.
  settingsPostInFlight_ = true;
  StartRoutine(SaveSettingsRoutine(), "ChangeUserSettingsForDailyQuestionsCall");
}

eng::Task<> DailyQuestionsBoxScript::SaveSettingsRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  AppUserObject_user* user = ServerUser();
  if (!user || !account) {
    // Without a record or account nothing is sent; the mark is cleared so that a later change can
    // try again.
    settingsPostInFlight_ = false;
    co_return;
  }
  bool failed = false;
  do {
    // Cleared before the flags are read. A change made during the wait below sets it again and
    // brings another pass; clearing it after the wait would lose that change.
    settingsPostPending_ = false;
    // Looked up on each pass, because the record may have been replaced while the last call was
    // awaited.
    user = ServerUser();
    if (!user) break;
    // Copies of what is sent, since the record can change during the wait. If true is sent and the
    // player unticks the box meanwhile, true is confirmed here and the next pass sends false.
    const bool keep = user->keep_answers_out_of_global_daily_questions_data;
    const bool hide = user->hide_daily_question_answers_from_friends;
    FormFields form{{wire::kFieldKeepAnswersOutOfGlobalData, FlagText(keep)},
                    {wire::kFieldHideAnswersFromFriends, FlagText(hide)}};
    ModularApiCallOptions options{.wait_if_no_user_data = true};
    AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kSettingsPath,
                                                std::move(form), options, call_policy::kFetch);
    if (!mainscript) co_return;
    if (!r.ok()) {
      // A failure ends the loop even with a change pending, so that change is dropped as well and
      // both flags go back to the last confirmed pair.
      failed = true;
      break;
    }
    confirmedKeepOut_ = keep;
    confirmedHide_ = hide;
  } while (settingsPostPending_);
  // Must be cleared before the revert: OpenDailyQuestionSettings, which the revert may call, takes
  // the record as confirmed only when no post is in flight.
  settingsPostInFlight_ = false;
  settingsPostPending_ = false;
  if (failed && confirmedKeepOut_ && confirmedHide_) RevertPrivacyChoice(*confirmedKeepOut_, *confirmedHide_);
}

void DailyQuestionsBoxScript::RevertPrivacyChoice(bool keep, bool hide) {
  // The record is put back first because the dialog rebuilt below reads its checkboxes from it.
  if (AppUserObject_user* user = ServerUser()) {
    user->keep_answers_out_of_global_daily_questions_data = keep;
    user->hide_daily_question_answers_from_friends = hide;
  }
  // The dialog's checkboxes show the choice as kept: an open one is built again from the flags.
  if (eng::Node* dialog = settingsDialog_.get()) {
    // Hidden before it is destroyed, so the old checkboxes do not show beside the new dialog.
    dialog->SetActive(false);
    eng::Destroy(*dialog);
    // Cleared before reopening, because OpenDailyQuestionSettings can return early without setting
    // it.
    settingsDialog_ = nullptr;
    OpenDailyQuestionSettings();
  }
  MainScript* hub = mainscript.get();
  // The notice is shown whether or not the dialog was still open, as the player may have closed it
  // before the reply came.
  if (DisplayNotificationManager* banners = hub ? hub->displaynotificationmanager.get() : nullptr) {
    NotificationArgs args;
    args.header_text = kSettingsNotSavedText;
    args.header_text_localization_key = kSettingsNotSavedKey;
    args.color_string = DisplayNotificationManager::kRed;
    banners->OpenNewNotification(std::move(args));
  }
}

}  // namespace sheep
