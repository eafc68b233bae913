#pragma once
// Apple sign-in where the platform offers it: a login with an Apple ID bound
// to a fresh nonce, then a sign-in to the identity service with the Apple
// credential; also the credential-state check and quick login of the stored
// Apple user id. Without an Apple sign-in manager every operation does nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/firebase_sign_in_script.h"
#include "engine/native/apple_sign_in.h"
#include "protocol/identity.h"

namespace sheep {

class AppleSignInScript_ios : public ProviderSignInScript {
 public:
  // Texts of the build.
  static constexpr const char* AppleUserIdKey = "AppleUserId";
  static constexpr const char* kAppleProviderId = protocol::identity::kProviderApple;
  static constexpr const char* kScopeEmail = "email";
  static constexpr const char* kScopeName = "name";
  static constexpr std::string_view kNonceCharacterSet =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-._";
  static constexpr int kNonceLength = 32;

  // Only where the platform supports Apple sign-in.
  std::shared_ptr<eng::AppleSignInManager> appleAuthManager;
  std::string rawNonce;  // of the sign-in under way, until its credential arrives

  void Awake() override;
  void OnDestroy() override;

  // Bound to the Apple sign-in control.
  void SignInWithAppleButtonPressed();
  void PrepareAppleSignIn();
  void CheckAppleCredentialState(std::string userId);
  void AppleQuickLogin();
  void SignInWithApple();
  void SignInWithAppleProvider();

  struct NonceResult {
    std::optional<std::string> nonce;
    std::string error;  // when there is no nonce
  };
  static NonceResult GenerateNonce(int length);
  static std::string Sha256Hex(std::string_view text);

 private:
  // Runs `handler` on the main thread while this component lives.
  void SetRevokedHandler(void (AppleSignInScript_ios::*handler)(const std::string&));
  void ResetUserDataOnRevoke(const std::string& user);
  void ForgetUserOnRevoke(const std::string& user);
  eng::Task<> AwaitCredentialState(eng::Promise<eng::AppleCredentialStateResult> pending);
  eng::Task<> AwaitQuickLogin(eng::Promise<eng::AppleLoginResult> pending);
  eng::Task<> AwaitAppleLogin(eng::Promise<eng::AppleLoginResult> pending);
  eng::Task<> LogProviderSignIn(eng::Promise<eng::IdentitySignInResult> pending);
  void OnAppleLogin(const eng::AppleLoginResult& result);
};

}  // namespace sheep
