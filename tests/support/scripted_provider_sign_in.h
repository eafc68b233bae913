#pragma once
// Scripted Google and Apple sign-in clients for tests. A successful sign-in
// gives the credentials of the stand-in providers, which the local identity
// server and the scripted identity service take; the other answers are the
// failures a phone's client gives. Completions resolve on the calling thread;
// the promises hand them to the main thread.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/native/apple_sign_in.h"
#include "engine/native/google_sign_in.h"

namespace eng {

class ScriptedGoogleSignIn : public GoogleSignIn {
 public:
  enum class Answer { User, UserWithoutAuthCode, UserWithoutIdToken, Cancel, Fault, ForgedUser };

  explicit ScriptedGoogleSignIn(std::string subject = "google-subject-1", std::string displayName = "Gwen Google");

  void SetAnswer(Answer answer);
  // The next SetConfiguration or SignOut fails with this error text.
  void FailConfiguration(std::string error);
  void FailSignOut(std::string error);

  int signIns() const;
  int signOuts() const;
  int configurationsInstalled() const;

  std::optional<GoogleSignInConfiguration> Configuration() const override;
  std::optional<std::string> SetConfiguration(GoogleSignInConfiguration configuration) override;
  Promise<GoogleSignInResult> SignIn() override;
  std::optional<std::string> SignOut() override;

 private:
  mutable std::mutex m_;
  std::string subject_, displayName_;
  Answer answer_ = Answer::User;
  std::optional<GoogleSignInConfiguration> configuration_;
  std::optional<std::string> configurationError_, signOutError_;
  int signIns_ = 0, signOuts_ = 0, installs_ = 0;
};

class ScriptedAppleSignIn : public StandInAppleSignIn {
 public:
  enum class Answer { AppleId, PasswordCredential, WithoutAuthorizationCode, WrongNonce, Error };

  explicit ScriptedAppleSignIn(std::string user = "apple-user-1", std::string displayName = "Ada Apple");

  void SetSupported(bool supported);
  void SetLoginAnswer(Answer answer);
  void SetCredentialState(std::optional<AppleCredentialState> state);  // none: an error
  // The platform withdrew the user's credentials: the registered handler runs on another thread.
  void Revoke();

  std::vector<AppleLoginArgs> logins() const;

  bool IsCurrentPlatformSupported() const override;
  Promise<AppleCredentialStateResult> GetCredentialState(std::string userId) override;
  Promise<AppleLoginResult> QuickLogin(AppleLoginArgs args) override;
  Promise<AppleLoginResult> LoginWithAppleId(AppleLoginArgs args) override;

 private:
  mutable std::mutex m_;
  std::string user_, displayName_;
  bool supported_ = true;
  Answer answer_ = Answer::AppleId;
  std::optional<AppleCredentialState> state_ = AppleCredentialState::Authorized;
  std::vector<AppleLoginArgs> logins_;
};

}  // namespace eng
