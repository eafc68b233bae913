#pragma once
// The hosted identity service as the game sees it: a dependency check, the
// current user, sign-in with a custom token or a provider credential,
// identity tokens and sign-out.
// Its asynchronous calls complete off the main thread; the promises hand the
// outcome to the main thread, and the state-changed signal is raised there.
// Callers find the registered one through Natives::Get<IdentityService>().
// The app runs HttpIdentityService (http_identity_service.h); tests a
// scripted one.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/promise.h"
#include "engine/core/signal.h"
#include "protocol/identity.h"

namespace eng {

struct IdentityUser {
  std::string uid;
  std::string displayName;  // as the provider gave it; may be empty
};

enum class IdentityDependencyStatus { Available, UnavailableMissing, UnavailableUpdating, UnavailableOther };

// How an asynchronous call of the service ended.
enum class IdentityOutcome { Completed, Cancelled, Faulted };

struct IdTokenResult {
  IdentityOutcome outcome = IdentityOutcome::Faulted;
  std::string token;  // when completed
  std::string error;  // a short reason otherwise; never a token
};

struct IdentitySignInResult {
  IdentityOutcome outcome = IdentityOutcome::Faulted;
  std::shared_ptr<const IdentityUser> user;
  std::string error;
  // Filled by the sign-ins that also return the provider's user data.
  std::string providerId;
  bool isNewUser = false;
};

// A credential of a sign-in provider, for the service to sign in with.
struct IdentityCredential {
  std::string providerId;
  std::string idToken;
  std::string accessToken;  // Google: the auth code; Apple: the authorization code
  std::string rawNonce;     // Apple: the nonce whose digest the identity token carries
};

inline constexpr const char* kGoogleProviderId = ::protocol::identity::kProviderGoogle;

inline IdentityCredential GoogleCredential(std::string idToken, std::string accessToken) {
  return {kGoogleProviderId, std::move(idToken), std::move(accessToken), {}};
}
// None without a provider id or an identity token.
inline std::optional<IdentityCredential> OAuthCredential(std::string providerId, std::string idToken,
                                                         std::string rawNonce, std::string accessToken) {
  if (providerId.empty() || idToken.empty()) return std::nullopt;
  return IdentityCredential{std::move(providerId), std::move(idToken), std::move(accessToken), std::move(rawNonce)};
}

class IdentityService {
 public:
  virtual ~IdentityService() = default;

  virtual Promise<IdentityDependencyStatus> CheckAndFixDependencies() = 0;
  // The signed-in user, or null. The same object until the user changes, so
  // a caller can tell a new sign-in by comparing pointers.
  virtual std::shared_ptr<const IdentityUser> CurrentUser() const = 0;
  // The current user's identity token; a forced refresh always issues a new one.
  virtual Promise<IdTokenResult> GetIdToken(bool forceRefresh) = 0;
  virtual Promise<IdentitySignInResult> SignInWithCustomToken(std::string customToken) = 0;
  virtual Promise<IdentitySignInResult> SignInWithCredential(IdentityCredential credential) = 0;
  // The same sign-in; the result also names the provider and tells a new user.
  virtual Promise<IdentitySignInResult> SignInAndRetrieveDataWithCredential(IdentityCredential credential) = 0;
  // The service's own sign-in flow with a provider (its own browser pages).
  virtual Promise<IdentitySignInResult> SignInWithProvider(std::string providerId,
                                                           std::vector<std::string> scopes) = 0;
  virtual void SignOut() = 0;

  // Raised on the main thread after the current user changed.
  Signal<> stateChanged;
};

}  // namespace eng
