#include "support/scripted_provider_sign_in.h"

#include <thread>
#include <utility>

#include "engine/native/http_identity_service.h"

namespace eng {

namespace {

constexpr int kInternalErrorStatus = 8;
constexpr int kAppleUnknownError = 1000;

}  // namespace

ScriptedGoogleSignIn::ScriptedGoogleSignIn(std::string subject, std::string displayName)
    : subject_(std::move(subject)), displayName_(std::move(displayName)) {}

void ScriptedGoogleSignIn::SetAnswer(Answer answer) {
  std::lock_guard lk(m_);
  answer_ = answer;
}

void ScriptedGoogleSignIn::FailConfiguration(std::string error) {
  std::lock_guard lk(m_);
  configurationError_ = std::move(error);
}

void ScriptedGoogleSignIn::FailSignOut(std::string error) {
  std::lock_guard lk(m_);
  signOutError_ = std::move(error);
}

int ScriptedGoogleSignIn::signIns() const {
  std::lock_guard lk(m_);
  return signIns_;
}

int ScriptedGoogleSignIn::signOuts() const {
  std::lock_guard lk(m_);
  return signOuts_;
}

int ScriptedGoogleSignIn::configurationsInstalled() const {
  std::lock_guard lk(m_);
  return installs_;
}

std::optional<GoogleSignInConfiguration> ScriptedGoogleSignIn::Configuration() const {
  std::lock_guard lk(m_);
  return configuration_;
}

// A scripted error is returned once and cleared. That call leaves the former configuration and the
// install count untouched, so the count covers successful calls only.
std::optional<std::string> ScriptedGoogleSignIn::SetConfiguration(GoogleSignInConfiguration configuration) {
  std::lock_guard lk(m_);
  if (auto error = std::exchange(configurationError_, std::nullopt)) return error;
  configuration_ = std::move(configuration);
  ++installs_;
  return std::nullopt;
}

Promise<GoogleSignInResult> ScriptedGoogleSignIn::SignIn() {
  Promise<GoogleSignInResult> promise;
  std::lock_guard lk(m_);
  // Counts every attempt, also those that end cancelled or in a fault.
  ++signIns_;
  GoogleSignInResult r;
  switch (answer_) {
    case Answer::Cancel:
      r.outcome = GoogleSignInOutcome::Cancelled;
      break;
    case Answer::Fault:
      r.inner.push_back({kInternalErrorStatus, "the picker broke"});
      r.error = "sign-in failed";
      break;
    case Answer::User:
    case Answer::UserWithoutAuthCode:
    case Answer::UserWithoutIdToken:
    case Answer::ForgedUser:
      r.outcome = GoogleSignInOutcome::Completed;
      // Without an installed configuration the user is made from a default one, so SignIn does not
      // require SetConfiguration first.
      r.user = StandInGoogleSignIn::MakeUser(subject_, displayName_, "gwen@example.test",
                                             configuration_.value_or(GoogleSignInConfiguration{}));
      if (answer_ == Answer::UserWithoutAuthCode) r.user->AuthCode.clear();
      if (answer_ == Answer::UserWithoutIdToken) r.user->IdToken.clear();
      // Changes just the last character and always to a different one: a final 'a' becomes '0', a
      // final '0' becomes '1'. The length stays the same, so the token still looks well formed.
      if (answer_ == Answer::ForgedUser) r.user->IdToken.back() = r.user->IdToken.back() == '0' ? '1' : '0';
      break;
  }
  promise.Resolve(std::move(r));
  return promise;
}

std::optional<std::string> ScriptedGoogleSignIn::SignOut() {
  std::lock_guard lk(m_);
  ++signOuts_;
  // Hands out the scripted error once; the next SignOut succeeds. The call is counted either way.
  return std::exchange(signOutError_, std::nullopt);
}

// ---- Apple ----------------------------------------------------------------------

ScriptedAppleSignIn::ScriptedAppleSignIn(std::string user, std::string displayName)
    : StandInAppleSignIn(user, displayName), user_(std::move(user)), displayName_(std::move(displayName)) {}

void ScriptedAppleSignIn::SetSupported(bool supported) {
  std::lock_guard lk(m_);
  supported_ = supported;
}

void ScriptedAppleSignIn::SetLoginAnswer(Answer answer) {
  std::lock_guard lk(m_);
  answer_ = answer;
}

void ScriptedAppleSignIn::SetCredentialState(std::optional<AppleCredentialState> state) {
  std::lock_guard lk(m_);
  state_ = state;
}

// Joins the thread, so the handler has finished when this returns; a handler that waits for the
// calling thread would therefore never end. The mutex is not held meanwhile, so the handler may
// call this client. The scripted credential state does not change by itself; use
// SetCredentialState for that.
void ScriptedAppleSignIn::Revoke() {
  auto handler = RevokedHandler();
  if (!handler) return;
  std::thread([handler, user = user_] { handler(user); }).join();
}

std::vector<AppleLoginArgs> ScriptedAppleSignIn::logins() const {
  std::lock_guard lk(m_);
  return logins_;
}

bool ScriptedAppleSignIn::IsCurrentPlatformSupported() const {
  std::lock_guard lk(m_);
  return supported_;
}

// The answer is the scripted state whatever user id is asked about.
Promise<AppleCredentialStateResult> ScriptedAppleSignIn::GetCredentialState(std::string) {
  Promise<AppleCredentialStateResult> promise;
  std::lock_guard lk(m_);
  AppleCredentialStateResult r;
  if (state_)
    r.state = state_;
  else
    r.error = AppleAuthorizationError{kAppleUnknownError, "state unknown"};
  promise.Resolve(std::move(r));
  return promise;
}

// Takes the same path as a full login, so it follows the same scripted answer and also appears in
// logins().
Promise<AppleLoginResult> ScriptedAppleSignIn::QuickLogin(AppleLoginArgs args) {
  return LoginWithAppleId(std::move(args));
}

Promise<AppleLoginResult> ScriptedAppleSignIn::LoginWithAppleId(AppleLoginArgs args) {
  Promise<AppleLoginResult> promise;
  std::lock_guard lk(m_);
  // Recorded before the answer is chosen, so failed logins are listed too.
  logins_.push_back(args);
  AppleLoginResult r;
  if (answer_ == Answer::Error) {
    r.error = AppleAuthorizationError{kAppleUnknownError, "login failed"};
  } else {
    // The nonce in the arguments is passed on as the digest, without hashing it here. The wrong
    // one has 64 characters, the length of a hex SHA-256, so it fails by its value and not by its
    // size.
    std::string digest = answer_ == Answer::WrongNonce ? std::string(64, '0') : args.nonce;
    r.credential = MakeCredential(user_, displayName_, digest);
    // The credential is otherwise left as made; only its kind changes.
    if (answer_ == Answer::PasswordCredential) r.credential->kind = AppleCredentialKind::Password;
    if (answer_ == Answer::WithoutAuthorizationCode) r.credential->authorizationCode.clear();
  }
  promise.Resolve(std::move(r));
  return promise;
}

}  // namespace eng
