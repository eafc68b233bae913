#pragma once
// Google sign-in: the account picker of the Google client, then a sign-in to
// the identity service with the Google credential. Started by the Google
// sign-in control (OnSignIn); the data reset signs out with GoogleSignOut.
#include <optional>
#include <string>

#include "core/firebase_sign_in_script.h"
#include "engine/native/google_sign_in.h"

namespace sheep {

class GoogleSignInScript : public ProviderSignInScript {
 public:
  // A setting of the build.
  static constexpr const char* kWebClientId = "734052981526-sheepflock.apps.googleusercontent.com";
  static constexpr double kResultDelaySeconds = 0.02;

  std::string webClientId = kWebClientId;
  std::optional<eng::GoogleSignInConfiguration> configuration;  // the one built last

  void Awake() override { GoogleSignInConfigure(); }
  void Start() override { GoogleSignInConfigure(); }

  void GoogleSignInConfigure();
  // Bound to the Google sign-in control.
  void OnSignIn();
  // Errors are logged and swallowed.
  void GoogleSignOut();
  // The picker's outcome, on the main thread.
  eng::Task<> HandleGoogleSignInResult(eng::GoogleSignInResult result);

 private:
  // Installs the configuration just built when the client has none yet.
  void InstallConfigurationIfNone(eng::GoogleSignIn& client);
  eng::Task<> AwaitGoogleSignIn(eng::Promise<eng::GoogleSignInResult> pending);
};

}  // namespace sheep
