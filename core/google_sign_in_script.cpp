#include "core/google_sign_in_script.h"

#include "core/main_script.h"
#include "engine/native/natives.h"

namespace sheep {

void GoogleSignInScript::GoogleSignInConfigure() {
  configuration = eng::GoogleSignInConfiguration{
      .WebClientId = webClientId, .RequestIdToken = true, .RequestProfile = false, .RequestAuthCode = true};
}

void GoogleSignInScript::InstallConfigurationIfNone(eng::GoogleSignIn& client) {
  if (client.Configuration()) return;
  eng::GoogleSignInConfiguration installed = *configuration;
  installed.UseGameSignIn = false;
  installed.RequestIdToken = true;
  installed.RequestAuthCode = true;
  if (auto error = client.SetConfiguration(std::move(installed))) Note("configuration not installed: " + *error);
}

void GoogleSignInScript::OnSignIn() {
  GoogleSignInConfigure();
  Note("Google sign-in started");
  auto client = eng::Natives::Get<eng::GoogleSignIn>();
  if (!client) {
    Note("no Google sign-in client on this device");
    ShowSignInFailedBanner(mainscript.get());
    return;
  }
  InstallConfigurationIfNone(*client);
  StartRoutine(AwaitGoogleSignIn(client->SignIn()), "HandleGoogleSignInResult");
}

eng::Task<> GoogleSignInScript::AwaitGoogleSignIn(eng::Promise<eng::GoogleSignInResult> pending) {
  eng::GoogleSignInResult result = co_await pending;
  co_await HandleGoogleSignInResult(std::move(result));
}

eng::Task<> GoogleSignInScript::HandleGoogleSignInResult(eng::GoogleSignInResult result) {
  co_await eng::Seconds{kResultDelaySeconds};
  switch (result.outcome) {
    case eng::GoogleSignInOutcome::Faulted:
      if (result.inner.empty())
        Note("Google sign-in error: " + result.error);
      else
        Note("Google sign-in error, status " + std::to_string(result.inner.front().Status) + ": " +
             result.inner.front().Message);
      Note("Google sign-in failed");
      ShowSignInFailedBanner(mainscript.get());
      co_return;
    case eng::GoogleSignInOutcome::Cancelled:
      Note("Google sign-in cancelled");
      ShowSignInFailedBanner(mainscript.get());
      co_return;
    case eng::GoogleSignInOutcome::Completed:
      break;
  }
  if (!result.user || result.user->IdToken.empty() || result.user->AuthCode.empty()) {
    Note("Google sign-in gave no id token or no auth code");
    ShowSignInFailedBanner(mainscript.get());
    co_return;
  }
  eng::GoogleSignInUser& user = *result.user;
  Note("Google user '" + user.DisplayName + "' <" + user.Email + "> signed in; signing in to the identity service");
  StartIdentitySignIn(eng::GoogleCredential(std::move(user.IdToken), std::move(user.AuthCode)),
                      /*retrieveData=*/true);
}

void GoogleSignInScript::GoogleSignOut() {
  try {
    GoogleSignInConfigure();
    auto client = eng::Natives::Get<eng::GoogleSignIn>();
    if (!client) {
      Note("no Google sign-in client; nothing to sign out");
      return;
    }
    InstallConfigurationIfNone(*client);
    if (auto error = client->SignOut()) Note("Google sign-out failed, ignored: " + *error);
  } catch (const std::exception& e) {
    Note(std::string("Google sign-out failed, ignored: ") + e.what());
  }
}

}  // namespace sheep
