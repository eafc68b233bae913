#pragma once
// The identity service client that speaks HTTP to an identity server (the
// local server's identity base in this build): sign-in with a custom token or
// a provider credential,
// identity tokens that expire and are refreshed with the session's refresh
// token, sign-out. Requests run on the transport's own thread; every outcome
// reaches the main thread through the promises, and the state-changed signal
// is raised there. The session lives in memory only; no token is logged.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/native/identity_service.h"
#include "engine/net/transport.h"
#include "protocol/identity.h"

namespace eng {

// The identity server's calls, fields and answer keys.
namespace identity_wire = ::protocol::identity;

class HttpIdentityService : public IdentityService {
 public:
  struct Options {
    std::string baseUrl;                   // e.g. "http://127.0.0.1:PORT/identity"
    std::shared_ptr<Transport> transport;  // its callbacks may run on any thread
    // Seconds on a monotonic clock, for token ages; default: the steady clock.
    std::function<double()> now;
    // A token this close to its expiry counts as expired.
    double refreshMarginSeconds = 300;
  };

  explicit HttpIdentityService(Options options);
  ~HttpIdentityService() override;
  HttpIdentityService(const HttpIdentityService&) = delete;
  HttpIdentityService& operator=(const HttpIdentityService&) = delete;

  Promise<IdentityDependencyStatus> CheckAndFixDependencies() override;
  std::shared_ptr<const IdentityUser> CurrentUser() const override;
  Promise<IdTokenResult> GetIdToken(bool forceRefresh) override;
  Promise<IdentitySignInResult> SignInWithCustomToken(std::string customToken) override;
  Promise<IdentitySignInResult> SignInWithCredential(IdentityCredential credential) override;
  Promise<IdentitySignInResult> SignInAndRetrieveDataWithCredential(IdentityCredential credential) override;
  // Always fails here: the service's provider pages are not offered.
  Promise<IdentitySignInResult> SignInWithProvider(std::string providerId, std::vector<std::string> scopes) override;
  // Ends the session at once; the server is told to revoke its refresh token.
  void SignOut() override;

 private:
  struct Session {
    std::shared_ptr<const IdentityUser> user;
    std::string idToken;
    std::string refreshToken;
    double expiresAt = 0;
    uint64_t generation = 0;  // changes with every sign-in and sign-out
  };
  struct Shared;  // what in-flight requests keep alive

  void Post(const std::string& path, NameValues form, std::function<void(HttpResponse)> done);
  // A sign-in call whose answer is a new session.
  Promise<IdentitySignInResult> StartSession(const char* path, NameValues form, bool withData);
  static NameValues CredentialForm(IdentityCredential credential);

  Options options_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);  // for work posted to the main thread
  std::shared_ptr<Shared> shared_;
};

// What a stand-in sign-in provider vouches for in its credentials.
struct StandInProviderClaims {
  std::string providerId;
  std::string subject;      // the provider's user id
  std::string displayName;  // may be empty
  std::string nonceDigest;  // lowercase hex SHA-256 of the raw nonce; empty for none
};
// An identity token (or, with `code`, an authorization code) of a stand-in
// provider, in the format the local identity server takes.
std::string MintStandInProviderToken(const StandInProviderClaims& claims, bool code);

}  // namespace eng
