// The account layer's start, its preparation of the identity service and the
// handling of the service's user changes, focus, destruction, sign-out and
// the settings refresh loop.
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "core/webview_manager_script.h"
#include "engine/async/promise.h"
#include "engine/core/log.h"
#include "engine/native/identity_service.h"
#include "engine/native/natives.h"
#include "engine/runtime/engine.h"
#include "ui/display_notification_manager.h"

namespace sheep {

namespace {

constexpr double kDependencyCheckDelaySeconds = 0.01;
constexpr double kSettingsRefreshSeconds = 900;

const char* StatusName(eng::IdentityDependencyStatus status) {
  switch (status) {
    case eng::IdentityDependencyStatus::Available:
      return "available";
    case eng::IdentityDependencyStatus::UnavailableMissing:
      return "missing";
    case eng::IdentityDependencyStatus::UnavailableUpdating:
      return "updating";
    case eng::IdentityDependencyStatus::UnavailableOther:
      return "unavailable";
  }
  return "?";
}

}  // namespace

// A user without settings gets shared defaults, so callers need no check for an empty list.
// Otherwise the reference points into the user passed in and must not be kept beyond that object
// or a change of its settings list.
const GetUserResult_UserSettings& FirstUserSettings(const GetUserResultObject& user) {
  static const GetUserResult_UserSettings defaults{};
  return user.user_settings.empty() ? defaults : user.user_settings.front();
}

// The sign-in flag is cleared before StartUserCheck is started, so nothing the check sets is wiped
// afterwards. The routines started below run side by side; none is awaited here.
void UserBaseFunctionsScript::Start() {
  if (PlayerData* data = Data()) data->signed_in = false;  // the user check sets it again

  RegisterPushHandlers();
  eng::Ref<UserBaseFunctionsScript> self(this);
  OnWebsiteUserReCheck.Add([self] {
    if (UserBaseFunctionsScript* account = self.get()) account->ShowCurrentUserProfilePicture();
  });
  OnWebsiteUserReCheck.Add([self] {
    if (UserBaseFunctionsScript* account = self.get()) account->ShowUserNameOnNeededPanels();
  });
  ShowCurrentUserProfilePicture();
  ShowUserNameOnNeededPanels();

  StartRoutine(DependencyCheckRoutine(), "DependencyCheckRoutine");
  StartRoutine(StartUserCheck(false), "StartUserCheck");
  CreateOneTimeCodeGenerator();
  StartRoutine(GeneralInfoRoutine(), "GeneralInfoRoutine");
  FirstCallToAppServers(false);
  StartRoutine(FailedRequestRetryLoop(), "FailedRequestRetryLoop");
  StartRoutine(CleanImageCacheRoutine(), "CleanImageCacheRoutine");
  StartRoutine(SettingsRefreshLoop(), "SettingsRefreshLoop");
  StartRoutine(CountryLookupOnceRoutine(), "CountryLookupOnceRoutine");
}

eng::Task<> UserBaseFunctionsScript::DependencyCheckRoutine() {
  co_await eng::Seconds{kDependencyCheckDelaySeconds};
  auto service = eng::Natives::Get<eng::IdentityService>();
  if (!service) {
    eng::Log::Error("account: no identity service registered; it stays unprepared in this run");
    co_return;
  }
  Note("checking the identity service's dependencies");
  // Both a throw from the call and one from the awaited check leave this value in place, so a
  // failed check is treated as an unavailable service instead of ending the routine.
  eng::IdentityDependencyStatus status = eng::IdentityDependencyStatus::UnavailableOther;
  try {
    auto check = service->CheckAndFixDependencies();
    status = co_await check;
  } catch (const std::exception& e) {
    eng::Log::Error(std::string("account: identity dependency check failed: ") + e.what());
  }
  // The promise brought the outcome to the main thread.
  OnDependencyCheckCompleted(status);
}

// Prepares the account for the identity service. On each early return firebase_auth is left unset,
// and SignOut then falls back on the registered client.
void UserBaseFunctionsScript::OnDependencyCheckCompleted(eng::IdentityDependencyStatus status) {
  if (status != eng::IdentityDependencyStatus::Available) {
    eng::Log::Error(std::string("account: identity service dependencies ") + StatusName(status) +
                    "; the service stays unprepared");
    return;
  }
  auto service = eng::Natives::Get<eng::IdentityService>();
  PlayerData* data = Data();
  if (!service || !data) {
    eng::Log::Error("account: identity service or player data missing; the service stays unprepared");
    return;
  }
  // One object serves as both handles of the headless client.
  firebase_app = service;
  firebase_auth = service;
  eng::Ref<UserBaseFunctionsScript> self(this);
  // The direct call below takes in a user already present, without waiting for a change event. The
  // handle is kept so that OnDestroy can remove the listener.
  authStateListener_ = firebase_auth->stateChanged.Add([self] {
    if (UserBaseFunctionsScript* account = self.get()) account->OnAuthStateChanged();
  });
  OnAuthStateChanged();

  if (firebase_auth->CurrentUser()) {
    if (data->allow_ever_using_firebase_sign_in) {
      user_signed_in = true;
      data->was_signed_in_with_firebase = true;
    } else {
      // A session this player never allowed: out of the service and the web view.
      Note("identity user found without permission to use it; signing out");
      MainScript* hub = mainscript.get();
      if (WebviewManagerScript* webview = hub ? hub->webviewManagerScript.get() : nullptr)
        webview->SignOutOnWebview(false);
      SignOut();
    }
  } else {
    user_signed_in = false;
    // Must come before the flag below is cleared, since the rule reads it. A guest with both
    // was_signed_in and was_signed_in_with_firebase set is reset now; with the flag cleared first,
    // the rule would see only a guest and keep the data.
    ApplySignedOutResetRule();
    data->was_signed_in_with_firebase = false;
  }
  user_checked = true;
}

// Compares the service's user with the last one seen, by pointer: the same object, or null twice,
// means nothing has changed. user_checked is false while a change is taken in and true again on
// both ways out.
void UserBaseFunctionsScript::OnAuthStateChanged() {
  PlayerData* data = Data();
  std::shared_ptr<const eng::IdentityUser> current = firebase_auth ? firebase_auth->CurrentUser() : nullptr;
  if (current == firebase_user) {
    user_checked = true;
    return;
  }
  user_checked = false;
  bool signIn = current != nullptr;
  if (!signIn && firebase_user) {
    Note("identity user signed out");
    user_signed_in = false;
    ApplySignedOutResetRule();
    if (data) data->was_signed_in_with_firebase = false;
  }
  firebase_user = current;
  if (signIn) {
    Note("identity user signed in");
    user_signed_in = true;
    if (data) data->was_signed_in_with_firebase = true;
  }
  user_checked = true;
}

// Resets the player's data after a sign-out, except for a plain guest. A guest who never used the
// identity service gives true && (false || !true), which is false, and keeps the data; a player
// who is no guest gives true && (false || true) and is reset.
void UserBaseFunctionsScript::ApplySignedOutResetRule() {
  PlayerData* data = Data();
  MainScript* hub = mainscript.get();
  if (!data || !hub) return;
  if (data->was_signed_in && (data->was_signed_in_with_firebase || !data->was_signed_in_as_guest)) {
    Note("signed out of the identity service; resetting the player's data");
    hub->ShowMainPanelsOrSignIn(kSignedOutReason);
    hub->DataUserReset();
  }
}

void UserBaseFunctionsScript::SignOut() {
  // Before the service is prepared (or when its check failed) the registered
  // client is signed out all the same, so a reset never leaves a session behind.
  std::shared_ptr<eng::IdentityService> service = firebase_auth ? firebase_auth : eng::Natives::Get<eng::IdentityService>();
  if (service) service->SignOut();
  // Withdraws the permission too: until it is given again, OnDependencyCheckCompleted signs out a
  // user it finds instead of accepting the session.
  if (PlayerData* data = Data()) data->allow_ever_using_firebase_sign_in = false;
}

void UserBaseFunctionsScript::WentForProfileSettingsChanges() { profileSettingsChangePending = true; }

// WentForProfileSettingsChanges sets the flag and the next gain of focus spends it, so one trip to
// the profile settings causes one refresh and ordinary focus changes cause none.
void UserBaseFunctionsScript::OnFocus(bool focused) {
  if (!focused || !profileSettingsChangePending) return;
  profileSettingsChangePending = false;
  StartSettingsRefresh("back from the profile settings");
}

void UserBaseFunctionsScript::OnDestroy() {
  UnregisterPushHandlers();
  if (firebase_auth) firebase_auth->stateChanged.Remove(authStateListener_);
  firebase_auth = nullptr;
}

// Waits until a user is loaded, then refreshes every 900 seconds, that is 15 minutes; the first
// refresh comes only after one full wait. The loop ends for good when its check finds the user
// gone.
eng::Task<> UserBaseFunctionsScript::SettingsRefreshLoop() {
  co_await eng::Until{[this] {
    PlayerData* d = Data();
    return d && d->user.has_value();
  }};
  for (;;) {
    PlayerData* d = Data();
    if (!d || !d->user) co_return;
    co_await eng::Seconds{kSettingsRefreshSeconds};
    StartSettingsRefresh("periodic");
  }
}

void UserBaseFunctionsScript::StartSettingsRefresh(const char* why, bool throttle) {
  // With why "periodic" and throttle true, the note reads "settings refresh due (periodic,
  // throttled)".
  Note(std::string("settings refresh due (") + why + (throttle ? ", throttled" : "") + ")");
  StartRoutine(RefreshSettingsPanelRoutine(nullptr, false, throttle), "RefreshSettingsPanelRoutine");
}

void UserBaseFunctionsScript::StartGuestSignIn() {
  SetLoadingBox(true);
  eng::RoutineHandle run = StartRoutine(GuestSignInRoutine(), "GuestSignInRoutine");
  // A refused start (inactive object) must not leave the box up.
  if (!run) SetLoadingBox(false);
}

void UserBaseFunctionsScript::SetLoadingBox(bool open) {
  MainScript* hub = mainscript.get();
  if (DisplayNotificationManager* box = hub ? hub->displaynotificationmanager.get() : nullptr)
    box->OpenLoadingBox(open);
  else
    Note("no banner manager in the scene; loading box not changed");
}

}  // namespace sheep
