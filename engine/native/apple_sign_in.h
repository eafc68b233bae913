#pragma once
// The Apple sign-in manager of the phone: credential state of a user, quick
// login, login with an Apple ID and the credentials-revoked notice. Its calls
// complete off the main thread; the promises hand the outcome to the main
// thread, while the revoked handler may run on any thread. Callers find it
// through Natives::Get<AppleSignInManager>(); none, or one that reports the
// platform unsupported, where Apple sign-in is not offered.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "engine/async/promise.h"

namespace eng {

enum class AppleCredentialState { Revoked, Authorized, NotFound, Transferred };
enum class AppleCredentialKind { AppleId, Password };

struct AppleAuthorizationError {
  int code = 0;
  std::string message;
};

struct AppleCredential {
  AppleCredentialKind kind = AppleCredentialKind::AppleId;
  std::string user;  // the Apple user id
  // UTF-8 bytes, as the platform hands them over; empty when it gave none.
  std::string identityToken, authorizationCode;
  std::string fullName, email;  // given only at the first login
};

struct AppleCredentialStateResult {
  std::optional<AppleCredentialState> state;
  std::optional<AppleAuthorizationError> error;
};

struct AppleLoginResult {
  std::optional<AppleCredential> credential;
  std::optional<AppleAuthorizationError> error;
};

struct AppleLoginArgs {
  bool includeFullName = false, includeEmail = false;
  std::string nonce;  // what the identity token is to carry; empty for none
  std::string state;
};

class AppleSignInManager {
 public:
  virtual ~AppleSignInManager() = default;
  virtual bool IsCurrentPlatformSupported() const = 0;
  virtual Promise<AppleCredentialStateResult> GetCredentialState(std::string userId) = 0;
  virtual Promise<AppleLoginResult> QuickLogin(AppleLoginArgs args) = 0;
  virtual Promise<AppleLoginResult> LoginWithAppleId(AppleLoginArgs args) = 0;
  // Replaces the handler of an earlier call; null removes it.
  virtual void SetCredentialsRevokedCallback(std::function<void(std::string)> handler) = 0;
};

// The headless app's manager: one Apple ID whose logins give credentials the
// local identity server takes.
class StandInAppleSignIn : public AppleSignInManager {
 public:
  StandInAppleSignIn(std::string user, std::string displayName);
  bool IsCurrentPlatformSupported() const override { return true; }
  Promise<AppleCredentialStateResult> GetCredentialState(std::string userId) override;
  Promise<AppleLoginResult> QuickLogin(AppleLoginArgs args) override;
  Promise<AppleLoginResult> LoginWithAppleId(AppleLoginArgs args) override;
  void SetCredentialsRevokedCallback(std::function<void(std::string)> handler) override;

  // A login's Apple ID credential for `user`; the identity token carries `nonceDigest`.
  static AppleCredential MakeCredential(const std::string& user, const std::string& displayName,
                                        const std::string& nonceDigest);

 protected:
  // The handler now registered (null when none), for a revoke to call.
  std::function<void(std::string)> RevokedHandler() const;

 private:
  mutable std::mutex m_;
  std::string user_, displayName_;
  std::function<void(std::string)> revoked_;
};

}  // namespace eng
