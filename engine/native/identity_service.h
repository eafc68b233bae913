#pragma once
// The hosted identity service as the game sees it: a dependency check, the
// current user, sign-in with a custom token, identity tokens and sign-out.
// Its asynchronous calls complete off the main thread; the promises hand the
// outcome to the main thread, and the state-changed signal is raised there.
// Callers find the registered one through Natives::Get<IdentityService>().
// The app runs HttpIdentityService (http_identity_service.h); tests a
// scripted one.
#include <memory>
#include <string>

#include "engine/async/promise.h"
#include "engine/core/signal.h"

namespace eng {

struct IdentityUser {
  std::string uid;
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
};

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
  virtual void SignOut() = 0;

  // Raised on the main thread after the current user changed.
  Signal<> stateChanged;
};

}  // namespace eng
