/*
 * Signs the player in with an Apple ID and keeps or deletes the stored Apple user id by what Apple
 * answers. Awake takes the platform's sign-in manager or leaves it null, and that null switches
 * the Apple calls off. A manager request returns a promise that a coroutine awaits; the login path
 * runs SignInWithApple, AwaitAppleLogin, OnAppleLogin and ends with a credential for the identity
 * service. rawNonce links the two ends of that path.
 */
#include "core/apple_sign_in_script_ios.h"

#include "core/main_script.h"
#include "engine/async/main_thread.h"
#include "engine/base/crypto.h"
#include "engine/core/log.h"
#include "engine/native/natives.h"
#include "engine/platform/prefs.h"
#include "engine/runtime/random_sources.h"

namespace sheep {

namespace {

constexpr int kNonceBatch = 16;

std::string ErrorCode(const std::optional<eng::AppleAuthorizationError>& error) {
  return error ? std::to_string(error->code) : std::string("unknown");
}

}  // namespace

// The handler is set after the assignment, since SetRevokedHandler uses appleAuthManager without a
// null check.
void AppleSignInScript_ios::Awake() {
  auto manager = eng::Natives::Get<eng::AppleSignInManager>();
  if (!manager || !manager->IsCurrentPlatformSupported()) return;
  appleAuthManager = std::move(manager);
  SetRevokedHandler(&AppleSignInScript_ios::ResetUserDataOnRevoke);
}

void AppleSignInScript_ios::OnDestroy() {
  if (appleAuthManager) appleAuthManager->SetCredentialsRevokedCallback(nullptr);
}

void AppleSignInScript_ios::SetRevokedHandler(void (AppleSignInScript_ios::*handler)(const std::string&)) {
  // The callback may outlive this component, so it holds a Ref instead of `this` and asks it on
  // the main thread, when the posted work runs; if the component is gone by then, nothing is
  // called.
  eng::Ref<AppleSignInScript_ios> self(this);
  appleAuthManager->SetCredentialsRevokedCallback([self, handler](std::string user) {
    eng::MainThread::Post([self, handler, user = std::move(user)] {
      if (AppleSignInScript_ios* script = self.get()) (script->*handler)(user);
    });
  });
}

void AppleSignInScript_ios::ResetUserDataOnRevoke(const std::string&) {
  Note("Apple credentials revoked; resetting the user's data");
  if (MainScript* hub = mainscript.get()) hub->DataUserReset();
}

void AppleSignInScript_ios::ForgetUserOnRevoke(const std::string&) {
  Note("Apple credentials revoked; the stored Apple user id is deleted");
  eng::Prefs::Delete(AppleUserIdKey);
}

void AppleSignInScript_ios::SignInWithAppleButtonPressed() {
  // The Android build offers no Apple sign-in: there is no manager there.
  if (!appleAuthManager) return;
  SignInWithApple();
}

void AppleSignInScript_ios::PrepareAppleSignIn() {
  if (!appleAuthManager) return;
  // Takes the place of the handler set in Awake: from here on a revocation deletes the stored id
  // and leaves the user's data alone.
  SetRevokedHandler(&AppleSignInScript_ios::ForgetUserOnRevoke);
  if (eng::Prefs::Has(AppleUserIdKey))
    CheckAppleCredentialState(eng::Prefs::GetString(AppleUserIdKey));
  else
    AppleQuickLogin();
}

void AppleSignInScript_ios::CheckAppleCredentialState(std::string userId) {
  if (!appleAuthManager) return;
  StartRoutine(AwaitCredentialState(appleAuthManager->GetCredentialState(std::move(userId))),
               "CheckAppleCredentialState");
}

// `pending` is taken by value so that it lives in the coroutine's frame; a reference would dangle
// once the caller's temporary is gone. A failed check says nothing about the id, so the id is
// kept.
eng::Task<> AppleSignInScript_ios::AwaitCredentialState(eng::Promise<eng::AppleCredentialStateResult> pending) {
  eng::AppleCredentialStateResult result = co_await pending;
  if (!result.state) {
    eng::Log::Warn("AppleSignInScript_ios: credential state check failed, code " + ErrorCode(result.error));
    co_return;
  }
  // Only these two answers delete the id; with any other state it stays, and the next
  // PrepareAppleSignIn checks it again instead of trying a quick login.
  if (*result.state == eng::AppleCredentialState::Revoked || *result.state == eng::AppleCredentialState::NotFound) {
    Note("stored Apple user is no longer signed in; its id is deleted");
    eng::Prefs::Delete(AppleUserIdKey);
  }
}

void AppleSignInScript_ios::AppleQuickLogin() {
  if (!appleAuthManager) return;
  StartRoutine(AwaitQuickLogin(appleAuthManager->QuickLogin({})), "AppleQuickLogin");
}

eng::Task<> AppleSignInScript_ios::AwaitQuickLogin(eng::Promise<eng::AppleLoginResult> pending) {
  eng::AppleLoginResult result = co_await pending;
  if (result.credential) {
    if (result.credential->kind == eng::AppleCredentialKind::AppleId)
      eng::Prefs::SetString(AppleUserIdKey, result.credential->user);
    co_return;
  }
  eng::Log::Warn("AppleSignInScript_ios: quick login failed, code " + ErrorCode(result.error));
}

void AppleSignInScript_ios::SignInWithApple() {
  if (!appleAuthManager) return;
  NonceResult nonce = GenerateNonce(kNonceLength);
  if (!nonce.nonce) {
    Note(nonce.error);
    ShowSignInFailedBanner(mainscript.get());
    return;
  }
  // Stored before the login starts, because OnAppleLogin needs the raw text later. Apple gets only
  // its SHA-256; the identity service can hash the raw nonce and compare it with the one in the
  // identity token, which ties the token to this request.
  rawNonce = std::move(*nonce.nonce);
  eng::AppleLoginArgs args{.includeFullName = true, .includeEmail = true, .nonce = Sha256Hex(rawNonce), .state = {}};
  StartRoutine(AwaitAppleLogin(appleAuthManager->LoginWithAppleId(std::move(args))), "SignInWithApple");
}

eng::Task<> AppleSignInScript_ios::AwaitAppleLogin(eng::Promise<eng::AppleLoginResult> pending) {
  eng::AppleLoginResult result = co_await pending;
  OnAppleLogin(result);
}

void AppleSignInScript_ios::OnAppleLogin(const eng::AppleLoginResult& result) {
  if (!result.credential) {
    eng::Log::Warn("AppleSignInScript_ios: Apple login failed, code " + ErrorCode(result.error));
    ShowSignInFailedBanner(mainscript.get());
    return;
  }
  const eng::AppleCredential& apple = *result.credential;
  if (apple.kind != eng::AppleCredentialKind::AppleId) {
    eng::Log::Warn("AppleSignInScript_ios: Apple login gave no Apple ID credential");
    ShowSignInFailedBanner(mainscript.get());
    return;
  }
  // The token and the code travel as UTF-8 bytes: the same text here.
  const std::string& identityToken = apple.identityToken;
  const std::string& code = apple.authorizationCode;
  auto credential = eng::OAuthCredential(kAppleProviderId, identityToken, rawNonce, code);
  // The credential itself may be empty too; the dereference further down relies on this test.
  if (identityToken.empty() || code.empty() || !credential) {
    eng::Log::Warn("AppleSignInScript_ios: Apple login gave no identity token or no authorization code");
    ShowSignInFailedBanner(mainscript.get());
    return;
  }
  Note("Apple ID login done; signing in to the identity service");
  StartIdentitySignIn(std::move(*credential), /*retrieveData=*/false);
}

// Goes through the identity service alone, so it does not ask for appleAuthManager. The outcome is
// only logged, with no banner.
void AppleSignInScript_ios::SignInWithAppleProvider() {
  auto service = eng::Natives::Get<eng::IdentityService>();
  if (!service) {
    Note("no identity service");
    return;
  }
  StartRoutine(LogProviderSignIn(service->SignInWithProvider(kAppleProviderId, {kScopeEmail, kScopeName})),
               "SignInWithAppleProvider");
}

eng::Task<> AppleSignInScript_ios::LogProviderSignIn(eng::Promise<eng::IdentitySignInResult> pending) {
  eng::IdentitySignInResult result = co_await pending;
  if (result.outcome == eng::IdentityOutcome::Completed && result.user)
    Note("Apple provider sign-in succeeded: user " + result.user->uid);
  else
    Note("Apple provider sign-in did not succeed: " + result.error);
}

// Picks characters by rejection: a byte below the set's size of 65 is an index, any other is
// thrown away. Byte 10 gives 'A', 64 gives '_', 65 is dropped. Taking the byte modulo 65 would
// favour the first 61 characters, as 256 is not a multiple of 65.
AppleSignInScript_ios::NonceResult AppleSignInScript_ios::GenerateNonce(int length) {
  if (length <= 0) return {std::nullopt, "the nonce length must be above zero"};
  std::string nonce;
  nonce.reserve(static_cast<size_t>(length));
  while (nonce.size() < static_cast<size_t>(length)) {
    unsigned char batch[kNonceBatch];
    for (unsigned char& value : batch) value = static_cast<unsigned char>(eng::SecureRandomBytes(1)[0]);
    for (unsigned char value : batch) {
      // A batch can hold more usable bytes than are still needed; this stop keeps the length
      // exact.
      if (nonce.size() == static_cast<size_t>(length)) break;
      if (value < kNonceCharacterSet.size()) nonce += kNonceCharacterSet[value];
    }
  }
  return {std::move(nonce), {}};
}

std::string AppleSignInScript_ios::Sha256Hex(std::string_view text) {
  return eng::crypto::HexEncode(eng::crypto::Sha256(text));
}

}  // namespace sheep
