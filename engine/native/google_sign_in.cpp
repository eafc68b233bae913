#include "engine/native/google_sign_in.h"

#include "engine/native/http_identity_service.h"

namespace eng {

StandInGoogleSignIn::StandInGoogleSignIn(std::string subject, std::string displayName, std::string email)
    : subject_(std::move(subject)), displayName_(std::move(displayName)), email_(std::move(email)) {}

std::optional<GoogleSignInConfiguration> StandInGoogleSignIn::Configuration() const {
  std::lock_guard lk(m_);
  return configuration_;
}

std::optional<std::string> StandInGoogleSignIn::SetConfiguration(GoogleSignInConfiguration configuration) {
  std::lock_guard lk(m_);
  configuration_ = std::move(configuration);
  return std::nullopt;
}

GoogleSignInUser StandInGoogleSignIn::MakeUser(const std::string& subject, const std::string& displayName,
                                               const std::string& email,
                                               const GoogleSignInConfiguration& configuration) {
  GoogleSignInUser user{displayName, email, subject, {}, {}};
  StandInProviderClaims claims{kGoogleProviderId, subject, displayName, {}};
  if (configuration.RequestIdToken) user.IdToken = MintStandInProviderToken(claims, false);
  if (configuration.RequestAuthCode) user.AuthCode = MintStandInProviderToken(claims, true);
  return user;
}

Promise<GoogleSignInResult> StandInGoogleSignIn::SignIn() {
  Promise<GoogleSignInResult> promise;
  std::lock_guard lk(m_);
  GoogleSignInResult r;
  if (!configuration_) {
    r.error = "no configuration installed";
  } else {
    r.outcome = GoogleSignInOutcome::Completed;
    r.user = MakeUser(subject_, displayName_, email_, *configuration_);
  }
  promise.Resolve(std::move(r));
  return promise;
}

std::optional<std::string> StandInGoogleSignIn::SignOut() { return std::nullopt; }

}  // namespace eng
