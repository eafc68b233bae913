#pragma once
// Sign-in to the identity service with a provider credential: the plain
// Google-token sign-in, and the steps that the Google and the Apple
// components share (outcome flags, the finish routine, the sign-in-failed
// banner).
#include <string>

#include "engine/async/event.h"
#include "engine/async/task.h"
#include "engine/core/object.h"
#include "engine/native/identity_service.h"
#include "engine/scene/component.h"

namespace sheep {

class MainScript;

namespace provider_sign_in {
inline constexpr const char* kSignInFailedTitle = "Sign-in failed";
inline constexpr const char* kSignInFailedTitleKey = "signin_failed_title";
}  // namespace provider_sign_in

// The sign-in-failed banner; the body is the general error text of the
// request-failed banner. Logged and skipped without a banner manager.
void ShowSignInFailedBanner(MainScript* hub);

// What a provider component does once the provider gave a credential.
class ProviderSignInScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;  // set in the scene
  // The outcome of the current identity-service sign-in; cleared before each one.
  bool firebase_sign_in_successful = false, firebase_sign_in_error = false;

  void VisitRefs(eng::RefVisitor& v) override;
  // Waits for the outcome; after a success the account takes the new user
  // and the main panels show. After an error the banner was already shown.
  eng::Task<> FinishProviderSignIn();

 protected:
  // Clears the outcome, allows the service's sign-in for this player, starts
  // the sign-in with `credential` and queues the finish routine.
  void StartIdentitySignIn(eng::IdentityCredential credential, bool retrieveData);
  // The identity sign-in's completion, on the main thread (the same for
  // Google and Apple).
  void HandleIdentityResult(const eng::IdentitySignInResult& result);
  void Note(const std::string& text) const;

 private:
  eng::Task<> AwaitIdentityResult(eng::Promise<eng::IdentitySignInResult> pending);
  eng::Event outcomeArrived_;  // set with either outcome flag
};

// A Google-credential sign-in that no flow uses; its outcome is only logged.
class FirebaseSignInScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;  // set in the scene

  void VisitRefs(eng::RefVisitor& v) override;
  void FirebaseSignInWithGoogleTokens(std::string idToken, std::string accessToken);

 private:
  eng::Task<> LogSignInOutcome(eng::Promise<eng::IdentitySignInResult> pending);
};

}  // namespace sheep
