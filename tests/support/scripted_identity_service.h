#pragma once
// A scripted identity service for tests. Tokens are signed texts in the
// format the local server stand-in verifies, so a request's user can be taken
// from its token. Completions come from a worker thread (or, with
// Delivery::Inline, from the calling thread) and reach the main thread through
// the promises.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/native/identity_service.h"

namespace eng {

class ScriptedIdentityService : public IdentityService {
 public:
  enum class Delivery { WorkerThread, Inline };
  enum class TokenAnswer { Token, Cancel, Fault, Hold };

  explicit ScriptedIdentityService(Delivery delivery = Delivery::WorkerThread);
  ~ScriptedIdentityService() override;
  ScriptedIdentityService(const ScriptedIdentityService&) = delete;
  ScriptedIdentityService& operator=(const ScriptedIdentityService&) = delete;

  // Script.
  void SetDependencyStatus(IdentityDependencyStatus status);
  // Signs this user in at once, as a session kept from an earlier run would be
  // (no state-changed signal).
  void SetSignedInUser(std::string uid);
  // How the following token requests end; Hold keeps them open until ReleaseHeld.
  void SetTokenAnswer(TokenAnswer answer);
  // Completes every held request as `answer` says (Hold is taken as Token).
  void ReleaseHeld(TokenAnswer answer = TokenAnswer::Token);

  // What was asked.
  int tokenRequests() const;
  int forcedTokenRequests() const;
  // The token that GetIdToken gives without a forced refresh (empty when signed out).
  std::string currentToken() const;

  Promise<IdentityDependencyStatus> CheckAndFixDependencies() override;
  std::shared_ptr<const IdentityUser> CurrentUser() const override;
  Promise<IdTokenResult> GetIdToken(bool forceRefresh) override;
  Promise<IdentitySignInResult> SignInWithCustomToken(std::string customToken) override;
  // Credentials of the stand-in providers are taken when their signature
  // holds (and, for Apple, the nonce digest fits); the user is "p-<subject>".
  Promise<IdentitySignInResult> SignInWithCredential(IdentityCredential credential) override;
  Promise<IdentitySignInResult> SignInAndRetrieveDataWithCredential(IdentityCredential credential) override;
  // Cancelled: the scripted service has no provider pages.
  Promise<IdentitySignInResult> SignInWithProvider(std::string providerId, std::vector<std::string> scopes) override;
  void SignOut() override;
  int credentialSignIns() const;

  // Token texts shared with the local server stand-in.
  static std::string MintCustomToken(std::string_view uid);
  static std::optional<std::string> UidOfCustomToken(std::string_view customToken);
  static std::string MintIdToken(std::string_view uid, uint64_t serial);
  // The uid an identity token was issued for, when its signature holds.
  static std::optional<std::string> VerifyIdToken(std::string_view idToken);

 private:
  struct Held {
    Promise<IdTokenResult> promise;
    std::string uid;
    bool force = false;
  };
  // Runs `work` on the worker thread (or at once for Inline).
  void Deliver(std::function<void()> work);
  IdTokenResult Answer(TokenAnswer answer, const std::string& uid, bool force);
  Promise<IdentitySignInResult> SignInAs(std::optional<std::string> uid, std::string displayName,
                                         std::string providerId);
  void WorkerLoop();

  Delivery delivery_;
  mutable std::mutex m_;
  IdentityDependencyStatus dependencyStatus_ = IdentityDependencyStatus::Available;
  std::shared_ptr<const IdentityUser> user_;
  TokenAnswer tokenAnswer_ = TokenAnswer::Token;
  std::vector<Held> held_;
  std::string token_;  // the current user's token
  uint64_t serial_ = 0;
  int tokenRequests_ = 0, forcedTokenRequests_ = 0, credentialSignIns_ = 0;

  std::shared_ptr<char> alive_ = std::make_shared<char>(0);  // for work posted to the main thread

  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace eng
