// The user check: the website's record of the signed-in player, and what its
// answer decides (signed in or not, the welcome, deleted and other accounts,
// the web-view key, and after a fresh sign-in the main panels and the first
// call). The form, the tokens, the answer and the web-view key are never logged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/daily_notifications_database.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "market/admob_manager_script.h"
#include "ui/tolvern_warning_manager.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "ui/display_notification_manager.h"

namespace sheep {

using namespace account_calls;

namespace {

constexpr const char* kLabel = "user check";

// Banners.
constexpr const char* kOtherAccountText = "You signed in with another account. Its game data is loaded now.";
constexpr const char* kOtherAccountKey = "user_check_other_account";
constexpr const char* kAccountLoadFailedText = "Your account could not be loaded. Please try again later.";
constexpr const char* kAccountLoadFailedKey = "account_load_failed";
constexpr const char* kWelcomeHeading = "Welcome to the flock!";
constexpr const char* kWelcomeHeadingKey = "user_check_welcome_heading";
// The greeting table's first heading and its 52nd body text.
constexpr const char* kGreetingHeadingWithName = greeting_texts::kFirstHeadingWithName;
constexpr const char* kGreetingHeadingWithNameKey = greeting_texts::kFirstHeadingWithNameKey;
constexpr const char* kGreetingHeading = greeting_texts::kFirstHeading;
constexpr const char* kGreetingHeadingKey = greeting_texts::kFirstHeadingKey;
constexpr const char* kGreetingBody = greeting_texts::kDefaultBody;
constexpr const char* kGreetingBodyKey = greeting_texts::kDefaultBodyKey;
constexpr const char* kGreetingNamePlaceholder = greeting_texts::kNamePlaceholder;

std::string JoinList(const std::vector<std::string>& items) {
  std::string text = kIncludeListPrefix;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) text += kIncludeListSeparator;
    text += items[i];
  }
  return text + kIncludeListSuffix;
}

std::string CutBefore(std::string text, std::string_view separator) {
  size_t at = text.find(separator);
  if (at != std::string::npos) text.resize(at);
  return text;
}

bool DeviceValueKnown(const std::string& value) { return !value.empty() && value != kUnavailableDeviceValue; }

std::string DeviceText(const eng::DeviceInfo& device) {
  std::string text;
  for (const std::string* part : {&device.model, &device.name}) {
    if (!DeviceValueKnown(*part)) continue;
    if (!text.empty()) text += kDeviceSeparator;
    text += *part;
  }
  return text;
}

bool IsResetCode(const std::string& code) {
  return code == ResetChoiceErrorCode || code == ResetOfferErrorCode || code == ResetOnlyErrorCode;
}

const char* PresetForResetCode(const std::string& code) {
  if (code == ResetChoiceErrorCode) return preset::ResetAccountDataChoice;
  if (code == ResetOfferErrorCode) return preset::AccountProblemResetOffer;
  return preset::AccountProblemResetOnly;
}

}  // namespace

eng::Task<> UserBaseFunctionsScript::StartUserCheck(bool forceTokenRefresh) {
  bool tokenUsable = co_await AwaitUserCheckToken(forceTokenRefresh);
  if (!tokenUsable || !Data() || !mainscript.get()) co_return;
  eng::NameValues form = UserCheckForm();
  const std::string checkedFor = SignedInAs();
  // Transport errors and failures of the server itself (5xx) are worth
  // another server; any other answer is judged by what it says.
  ServerCallPolicy policy{.label = kLabel, .server_type = ServerTypeWebsite, .path = kUserCheckPath,
                          .answers = AnswerRule::AnyStatusBelow500};
  ServerCallOutcome sent = co_await PostInTurn(std::move(policy), std::move(form));
  if (!Data() || !mainscript.get()) co_return;
  // Another player signed in while the check ran: its record is not theirs.
  if (SignedInAs() != checkedFor) {
    Note("user check: the signed-in player changed while it ran; its answer is dropped");
    co_return;
  }
  std::optional<GetUserResultObject> user = JudgeUserCheckAnswer(sent);
  if (user) ApplyUserRecord(std::move(*user), forceTokenRefresh);
}

// Waits for a sign-in and for a token that the pass running now made ready;
// false when the check is not to be sent.
eng::Task<bool> UserBaseFunctionsScript::AwaitUserCheckToken(bool forceTokenRefresh) {
  eng::Until signedIn{[this] {
    PlayerData* d = Data();
    return user_checked || (d && d->was_signed_in_as_guest);
  }};
  co_await signedIn;
  PlayerData* data = Data();
  if (!data || !mainscript.get()) {
    Note("user check: no hub set; not run");
    co_return false;
  }
  if (!user_signed_in && !data->was_signed_in_as_guest) {
    Note("user check: not signed in; nothing to check");
    co_return false;
  }

  // The outcome of an earlier pass must not decide this check: wait for the
  // pass that is running now, and send only a token that it made ready (a
  // stale one would be refused and read as a broken account).
  idToken_ready = idToken_error = false;
  guestAccessToken_ready = guestAccessToken_error = false;
  if (forceTokenRefresh) tokenCheckRunning = false;
  co_await GetUserIDTokenForFirebaseAsTask(forceTokenRefresh);

  bool usable = (idToken_ready && !firebase_idToken.empty()) || (guestAccessToken_ready && !guestAccessToken.empty());
  if (!usable) {
    Note("user check: no usable token; not sent");
    ReportNoAnswer(ServerTypeWebsite, kLabel);
  }
  co_return usable;
}

std::string UserBaseFunctionsScript::SignedInAs() const {
  // Compared only, never logged: the guest part is the guest's refresh token.
  std::string who;
  if (firebase_auth)
    if (auto current = firebase_auth->CurrentUser()) who = "identity:" + current->uid;
  const PlayerData* data = Data();
  if (data && data->was_signed_in_as_guest) who += "|guest:" + data->guestRefreshToken.value_or("");
  return who;
}

eng::NameValues UserBaseFunctionsScript::UserCheckForm() const {
  const PlayerData& data = *Data();
  eng::DeviceInfo device = eng::Device();
  eng::NameValues form;
  if (idToken_ready && !firebase_idToken.empty()) form.emplace_back(road::kFieldIdentityToken, firebase_idToken);
  if (guestAccessToken_ready && !guestAccessToken.empty()) form.emplace_back(road::kFieldGuestToken, guestAccessToken);
  form.emplace_back(kFieldInclude, JoinList({kIncludeItem}));
  if (data.user && !data.user->user_id.empty()) form.emplace_back(road::kFieldUserId, data.user->user_id);
  for (auto& field : AppFields(*mainscript.get())) form.push_back(std::move(field));
  if (!data.webview_secret_key || data.webview_secret_key->empty())
    form.emplace_back(kFieldWebviewKeyRequest, kWebviewKeyRequestValue);
  std::string os = CutBefore(CutBefore(device.operatingSystem, kOsSeparator1), kOsSeparator2);
  if (!os.empty()) form.emplace_back(kFieldDeviceOs, os);
  std::string deviceText = DeviceText(device);
  if (!deviceText.empty()) form.emplace_back(kFieldDevice, deviceText);
  if (!data.last_used_language_sent_to_tolvern_server && data.language && !data.language->empty())
    form.emplace_back(kFieldLanguage, *data.language);
  return form;
}

std::optional<GetUserResultObject> UserBaseFunctionsScript::JudgeUserCheckAnswer(const ServerCallOutcome& outcome) {
  PlayerData* data = Data();
  const std::string answer = outcome.answered ? outcome.response.body : std::string();
  const long status = outcome.answered ? outcome.response.status : 0;
  std::string errorCode;
  if (!answer.empty()) {
    GetErrorResultObject error;
    if (ReadServerAnswer(answer, error)) errorCode = error.errors.code;
  }
  if (IsResetCode(errorCode)) {
    Note("user check: the server asks for an account reset (" + errorCode + ")");
    data->signed_in = false;
    OpenPreset(PresetForResetCode(errorCode));
    return std::nullopt;
  }
  if (answer.empty()) {
    Note("user check: no answer");
    data->signed_in = false;
    ReportNoAnswer(ServerTypeWebsite, kLabel);
    return std::nullopt;
  }
  // The website may refuse the user id of the record held here when the token
  // is another account's; that is the other-account case too.
  if (status == 403 && errorCode == road::kCodeUserMismatch && data->user) {
    StartOtherAccountReset();
    return std::nullopt;
  }
  // Only a 200 answer is a user record; an error body never becomes one.
  if (status != 200) {
    Note("user check: refused with status " + std::to_string(status) +
         (errorCode.empty() ? std::string() : " (" + errorCode + ")"));
    data->signed_in = false;
    ShowAccountLoadFailedBanner();
    return std::nullopt;
  }
  GetUserResultObject user;
  if (!ReadServerAnswer(answer, user)) {
    eng::Log::Warn("account: user check answer is not a JSON object; nothing changed");
    return std::nullopt;
  }
  if (user.uid.empty() || user.user_id.empty()) {
    eng::Log::Warn("account: user check answer has no uid or user id");
    data->signed_in = false;
    ShowAccountLoadFailedBanner();
    return std::nullopt;
  }
  // Readers take the first settings entry; an empty list means the defaults.
  if (user.user_settings.empty()) user.user_settings.emplace_back();
  if (data->user && !data->user->user_id.empty() && data->user->user_id != user.user_id) {
    StartOtherAccountReset();
    return std::nullopt;
  }
  return user;
}

void UserBaseFunctionsScript::ApplyUserRecord(GetUserResultObject user, bool forceTokenRefresh) {
  PlayerData* data = Data();
  MainScript* hub = mainscript.get();
  ShowUserCheckGreeting(user);

  bool routineCheck = !forceTokenRefresh && data->was_signed_in;
  if (!routineCheck) {
    hub->ShowMainPanelsOrSignIn(MainScript::kSignedInReason);
    StartDelayedSettingsRefresh(5);
  }

  data->user = user;
  data->signed_in = true;
  data->first_signin_done = true;
  data->was_signed_in = true;

  if (!websiteApiConnectionsWorking) {
    websiteApiConnectionsWorking = true;
    RetryFailedRequestsFor(ServerTypeWebsite);
    if (!maintenanceErrorShown) connectionErrorShown = false;
  }

  if (!routineCheck) {
    FirstCallToAppServers(true);
    if (AdmobManagerScript* ads = hub->admobManagerScript.get())
      ads->Start();
    else
      Note("user check: no ads manager in the scene; its start step is not run again");
  }

  ShowAccountNotices(user, routineCheck);
  if (!user.webview_secret_key.empty()) data->webview_secret_key = user.webview_secret_key;
  // A finished sign-in is on disk at once, not at the next periodic save.
  if (!routineCheck) hub->SavePlayerDataNow();

  Note("user check: done");
  RefreshNotificationBadges();
  OnWebsiteUserReCheck();
}

// The welcome or greeting banner, once per run; either result confirms the language.
void UserBaseFunctionsScript::ShowUserCheckGreeting(const GetUserResultObject& user) {
  PlayerData* data = Data();
  if (user.user_result == WelcomeUserResult) {
    if (!welcomeBannerShown) {
      ShowWelcomeBanner(true, user);
      welcomeBannerShown = true;
    }
    data->last_used_language_sent_to_tolvern_server = true;
  } else if (user.user_result == GreetUserResult) {
    data->last_used_language_sent_to_tolvern_server = true;
    if (!welcomeBannerShown) {
      if (data->was_signed_in)
        ShowGreetingBanner();
      else
        ShowWelcomeBanner(false, user);
      welcomeBannerShown = true;
    }
  }
}

// The first notice that applies, each at most once per run.
void UserBaseFunctionsScript::ShowAccountNotices(const GetUserResultObject& user, bool routineCheck) {
  const std::string& appState = user.user_app_info.state;
  if (user.state == DeletedAccountState && !setForDeletionWarningShown) {
    Data()->signed_in = false;
    OpenPreset(preset::ResetAccountDataChoice);
    setForDeletionWarningShown = true;
  } else if (user.state == SetForDeletionAccountState && !setForDeletionWarningShown) {
    OpenPreset(preset::AccountWebPageNotice);
    setForDeletionWarningShown = true;
  } else if (appState == SetForDeletionAccountState && !appAccountSetForDeletionWarningShown) {
    OpenPreset(preset::AppAccountWebPageNotice);
    appAccountSetForDeletionWarningShown = true;
  } else if (appState == DeletedAccountState && routineCheck && !appAccountSetForDeletionWarningShown) {
    // After a fresh sign-in the first call reactivates the app account by itself.
    OpenPreset(preset::AppAccountReactivationOffer);
    appAccountSetForDeletionWarningShown = true;
  }
}

void UserBaseFunctionsScript::StartOtherAccountReset() {
  Note("user check: signed in as another account; the player's data is reset");
  ShowBanner("other-account", road::kErrorIcon, road::kErrorTitle, kOtherAccountText, road::kErrorTitleKey,
             kOtherAccountKey, DisplayNotificationManager::kRed);
  // The reset reloads the scene; the check ends here so that nothing of the
  // other account is taken into the old account's data.
  if (MainScript* hub = mainscript.get()) hub->DataUserResetKeepSignIn();
}

void UserBaseFunctionsScript::ShowAccountLoadFailedBanner() {
  ShowBanner("account-load-failed", road::kErrorIcon, road::kErrorTitle, kAccountLoadFailedText,
             road::kErrorTitleKey, kAccountLoadFailedKey, DisplayNotificationManager::kRed);
}

void UserBaseFunctionsScript::ShowWelcomeBanner(bool oneLine, const GetUserResultObject& user) {
  NotificationArgs args;
  args.color_string = DisplayNotificationManager::kGreen;
  if (oneLine) {
    args.header_text = kWelcomeHeading;
    args.header_text_localization_key = kWelcomeHeadingKey;
  } else {
    std::string name = GreetingName(user);
    if (name.empty()) {
      args.header_text = kGreetingHeading;
      args.header_text_localization_key = kGreetingHeadingKey;
    } else {
      args.header_text = kGreetingHeadingWithName;
      args.header_text_localization_key = kGreetingHeadingWithNameKey;
      args.inline_variables_for_header_text = {InlineVariableObject(kGreetingNamePlaceholder, name)};
    }
    args.normal_text = kGreetingBody;
    args.normal_text_localization_key = kGreetingBodyKey;
  }
  ShowBanner(oneLine ? "one-line welcome" : "welcome", std::move(args));
}

void UserBaseFunctionsScript::OpenPreset(const char* name) {
  Note(std::string("preset dialog due: ") + name);
  if (TolvernWarningManager* dialogs = mainscript ? mainscript->tolvernWarningManager.get() : nullptr)
    dialogs->OpenPresetWarning(name);
  else
    Note("no dialog builder in the scene; the preset dialog is not shown");
}

}  // namespace sheep
