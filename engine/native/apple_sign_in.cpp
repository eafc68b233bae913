#include "engine/native/apple_sign_in.h"

#include "engine/native/http_identity_service.h"

namespace eng {

StandInAppleSignIn::StandInAppleSignIn(std::string user, std::string displayName)
    : user_(std::move(user)), displayName_(std::move(displayName)) {}

AppleCredential StandInAppleSignIn::MakeCredential(const std::string& user, const std::string& displayName,
                                                   const std::string& nonceDigest) {
  StandInProviderClaims claims{::protocol::identity::kProviderApple, user, displayName, nonceDigest};
  AppleCredential c;
  c.kind = AppleCredentialKind::AppleId;
  c.user = user;
  c.identityToken = MintStandInProviderToken(claims, false);
  c.authorizationCode = MintStandInProviderToken(claims, true);
  c.fullName = displayName;
  return c;
}

Promise<AppleCredentialStateResult> StandInAppleSignIn::GetCredentialState(std::string userId) {
  Promise<AppleCredentialStateResult> promise;
  std::lock_guard lk(m_);
  promise.Resolve({userId == user_ ? AppleCredentialState::Authorized : AppleCredentialState::NotFound, {}});
  return promise;
}

Promise<AppleLoginResult> StandInAppleSignIn::QuickLogin(AppleLoginArgs args) {
  return LoginWithAppleId(std::move(args));
}

Promise<AppleLoginResult> StandInAppleSignIn::LoginWithAppleId(AppleLoginArgs args) {
  Promise<AppleLoginResult> promise;
  std::lock_guard lk(m_);
  promise.Resolve({MakeCredential(user_, displayName_, args.nonce), {}});
  return promise;
}

void StandInAppleSignIn::SetCredentialsRevokedCallback(std::function<void(std::string)> handler) {
  std::lock_guard lk(m_);
  revoked_ = std::move(handler);
}

std::function<void(std::string)> StandInAppleSignIn::RevokedHandler() const {
  std::lock_guard lk(m_);
  return revoked_;
}

}  // namespace eng
