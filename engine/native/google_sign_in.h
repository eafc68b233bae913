#pragma once
// The Google sign-in client of the phone: a configuration installed once, an
// interactive sign-in (account picker) and sign-out. Its sign-in completes off
// the main thread; the promise hands the outcome to the main thread. Callers
// find the registered client (the default instance) through
// Natives::Get<GoogleSignIn>(); none is registered where the platform has none.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/promise.h"

namespace eng {

struct GoogleSignInConfiguration {
  std::string WebClientId;
  bool RequestIdToken = false;
  bool RequestProfile = true;
  bool RequestAuthCode = false;
  bool UseGameSignIn = false;
};

struct GoogleSignInUser {
  std::string DisplayName, Email, UserId;
  std::string IdToken, AuthCode;  // empty when the client gave none
};

enum class GoogleSignInOutcome { Completed, Cancelled, Faulted };

// One error of a failed sign-in, with the client's status code.
struct GoogleSignInError {
  int Status = 0;
  std::string Message;
};

struct GoogleSignInResult {
  GoogleSignInOutcome outcome = GoogleSignInOutcome::Faulted;
  std::optional<GoogleSignInUser> user;     // when completed
  std::vector<GoogleSignInError> inner;     // when faulted; may be empty
  std::string error;                        // the whole error when faulted
};

class GoogleSignIn {
 public:
  virtual ~GoogleSignIn() = default;
  // The installed configuration; none until one is installed.
  virtual std::optional<GoogleSignInConfiguration> Configuration() const = 0;
  // An error text when the client refuses the configuration.
  virtual std::optional<std::string> SetConfiguration(GoogleSignInConfiguration configuration) = 0;
  virtual Promise<GoogleSignInResult> SignIn() = 0;
  // An error text when the sign-out failed.
  virtual std::optional<std::string> SignOut() = 0;
};

// The headless app's client: the picker always offers one account, which
// signs in with credentials the local identity server takes.
class StandInGoogleSignIn : public GoogleSignIn {
 public:
  StandInGoogleSignIn(std::string subject, std::string displayName, std::string email);
  std::optional<GoogleSignInConfiguration> Configuration() const override;
  std::optional<std::string> SetConfiguration(GoogleSignInConfiguration configuration) override;
  Promise<GoogleSignInResult> SignIn() override;
  std::optional<std::string> SignOut() override;

  // The account's user as a completed sign-in gives it, tokens as asked by `configuration`.
  static GoogleSignInUser MakeUser(const std::string& subject, const std::string& displayName,
                                   const std::string& email, const GoogleSignInConfiguration& configuration);

 private:
  mutable std::mutex m_;
  std::optional<GoogleSignInConfiguration> configuration_;
  std::string subject_, displayName_, email_;
};

}  // namespace eng
