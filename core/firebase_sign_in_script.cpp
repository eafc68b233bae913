// Provider credentials into identity-service sessions. Tokens, codes and
// nonces never reach the log.
#include "core/firebase_sign_in_script.h"

#include "core/main_script.h"
#include "core/modular_api_call_result.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/async/promise.h"
#include "engine/core/log.h"
#include "engine/native/natives.h"
#include "ui/display_notification_manager.h"

namespace sheep {

namespace {

std::string UserLine(const eng::IdentitySignInResult& r) {
  if (!r.user) return "no user";
  return "user '" + r.user->displayName + "' (" + r.user->uid + ")";
}

}  // namespace

void ShowSignInFailedBanner(MainScript* hub) {
  DisplayNotificationManager* banners = hub ? hub->displaynotificationmanager.get() : nullptr;
  if (!banners) {
    eng::Log::Info("sign-in: no banner manager in the scene; sign-in-failed banner not shown");
    return;
  }
  eng::Log::Info("sign-in: sign-in-failed banner shown");
  banners->OpenNewNotification(road::kErrorIcon, provider_sign_in::kSignInFailedTitle, road::kServerProblemText,
                               provider_sign_in::kSignInFailedTitleKey, road::kServerProblemKey,
                               DisplayNotificationManager::kRed);
}

// ---- shared by the provider components ------------------------------------------

void ProviderSignInScript::VisitRefs(eng::RefVisitor& v) { v(mainscript); }

void ProviderSignInScript::Note(const std::string& text) const { eng::Log::Info(TypeName() + ": " + text); }

void ProviderSignInScript::StartIdentitySignIn(eng::IdentityCredential credential, bool retrieveData) {
  auto service = eng::Natives::Get<eng::IdentityService>();
  MainScript* hub = mainscript.get();
  if (!service || !hub) {
    Note("no identity service or hub; the sign-in cannot go on");
    ShowSignInFailedBanner(hub);
    return;
  }
  firebase_sign_in_successful = false;
  firebase_sign_in_error = false;
  outcomeArrived_.Reset();
  hub->GetPlayerData().allow_ever_using_firebase_sign_in = true;
  auto pending = retrieveData ? service->SignInAndRetrieveDataWithCredential(std::move(credential))
                              : service->SignInWithCredential(std::move(credential));
  StartRoutine(AwaitIdentityResult(std::move(pending)), "IdentitySignInResult");
  StartRoutine(FinishProviderSignIn(), "FinishProviderSignIn");
}

eng::Task<> ProviderSignInScript::AwaitIdentityResult(eng::Promise<eng::IdentitySignInResult> pending) {
  eng::IdentitySignInResult result = co_await pending;
  HandleIdentityResult(result);
}

void ProviderSignInScript::HandleIdentityResult(const eng::IdentitySignInResult& result) {
  if (result.outcome == eng::IdentityOutcome::Completed && result.user) {
    Note("identity sign-in succeeded: " + UserLine(result));
    firebase_sign_in_successful = true;
  } else {
    Note(std::string("identity sign-in ") +
         (result.outcome == eng::IdentityOutcome::Cancelled ? "cancelled: " : "failed: ") + result.error);
    firebase_sign_in_error = true;
    ShowSignInFailedBanner(mainscript.get());
  }
  outcomeArrived_.Set();
}

eng::Task<> ProviderSignInScript::FinishProviderSignIn() {
  co_await outcomeArrived_.Wait();
  if (!firebase_sign_in_successful) co_return;
  Note("provider sign-in finished; taking the new user");
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) {
    Note("no account layer in the scene; the new user is not taken");
    co_return;
  }
  account->user_checked = false;
  account->StartRoutine(account->StartUserCheck(true), "StartUserCheck");
  account->OnAuthStateChanged();
  if (DisplayNotificationManager* banners = hub->displaynotificationmanager.get()) banners->OpenLoadingBox(false);
  hub->ShowMainPanelsOrSignIn(MainScript::kSignedInReason);
}

// ---- FirebaseSignInScript ---------------------------------------------------------

void FirebaseSignInScript::VisitRefs(eng::RefVisitor& v) { v(mainscript); }

void FirebaseSignInScript::FirebaseSignInWithGoogleTokens(std::string idToken, std::string accessToken) {
  auto service = eng::Natives::Get<eng::IdentityService>();
  if (!service) {
    eng::Log::Info("FirebaseSignInScript: no identity service");
    return;
  }
  auto pending = service->SignInWithCredential(eng::GoogleCredential(std::move(idToken), std::move(accessToken)));
  StartRoutine(LogSignInOutcome(std::move(pending)), "FirebaseSignInWithGoogleTokens");
}

eng::Task<> FirebaseSignInScript::LogSignInOutcome(eng::Promise<eng::IdentitySignInResult> pending) {
  eng::IdentitySignInResult result = co_await pending;
  switch (result.outcome) {
    case eng::IdentityOutcome::Cancelled:
      eng::Log::Info("FirebaseSignInScript: sign-in cancelled");
      break;
    case eng::IdentityOutcome::Faulted:
      eng::Log::Info("FirebaseSignInScript: sign-in failed: " + result.error);
      break;
    case eng::IdentityOutcome::Completed:
      eng::Log::Info("FirebaseSignInScript: signed in: " + UserLine(result));
      break;
  }
}

}  // namespace sheep
