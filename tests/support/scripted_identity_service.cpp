/*
 * Signs test users in and hands out HMAC-signed token texts that can be checked without any stored
 * session. Requests count themselves or check credentials on the calling thread, then pass a
 * closure to Deliver, which runs it on the worker or in place; the closure reads or changes the
 * state under the mutex and resolves the promise after letting the mutex go. Sign-in and sign-out
 * replace the user and token together and post the state-changed signal to the main thread. The
 * mutex is not recursive, so Deliver must be called without holding it.
 */
#include "support/scripted_identity_service.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/async/main_thread.h"
#include "engine/base/crypto.h"
#include "protocol/identity.h"

namespace eng {

namespace {

// The local server stand-in checks the same format; it guards nothing real:
// both ends are test programs.
using protocol::identity::kStandInSigningText;
constexpr std::string_view kIdTokenPrefix = protocol::identity::kStandInIdTokenPrefix;
constexpr std::string_view kCustomTokenPrefix = protocol::identity::kStandInCustomTokenPrefix;

// The signature covers the prefix too, so a text signed as one kind of token does not pass as
// another kind with a different prefix.
std::string Signature(std::string_view signedPart) {
  return crypto::HexEncode(crypto::HmacSha256(kStandInSigningText, signedPart));
}

// Differences are gathered over the whole length instead of stopping at the first one; only
// unequal lengths return early.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// "<prefix><base64 uid>[.<serial>].<signature>" -> uid, when the signature holds.
std::optional<std::string> CheckSigned(std::string_view token, std::string_view prefix, bool withSerial) {
  if (!token.starts_with(prefix)) return std::nullopt;
  // The signature is hex and holds no dot, so the last dot is where the signed part ends, with or
  // without a serial.
  size_t lastDot = token.rfind('.');
  // A last dot inside the prefix would leave a signed part shorter than the prefix, and the substr
  // that cuts the prefix off below would throw.
  if (lastDot == std::string_view::npos || lastDot < prefix.size()) return std::nullopt;
  std::string_view signedPart = token.substr(0, lastDot);
  if (!SameText(token.substr(lastDot + 1), Signature(signedPart))) return std::nullopt;
  std::string_view body = signedPart.substr(prefix.size());
  if (withSerial) {
    // Base64 text has no dot, so the first one separates uid and serial: in
    // "<prefix>dTE=.7.<signature>" the body is "dTE=.7", the serial is 7 and the uid decodes to
    // "u1".
    size_t dot = body.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string_view serial = body.substr(dot + 1);
    uint64_t value = 0;
    auto [end, error] = std::from_chars(serial.data(), serial.data() + serial.size(), value);
    // The number must fill the whole field: "7x" stops early and an empty serial is an error, so
    // both are refused. The value itself is not compared with anything, so an older token of the
    // same user still verifies.
    if (error != std::errc() || end != serial.data() + serial.size()) return std::nullopt;
    body = body.substr(0, dot);
  }
  try {
    return crypto::Base64Decode(body);
  } catch (const crypto::CryptoError&) {
    return std::nullopt;
  }
}

// What a checked credential yields: the subject is never empty, the name may be.
struct ProviderClaims {
  std::string subject, name;
};

// A stand-in provider's token: "<prefix><base64 JSON claims>.<signature>".
std::optional<nlohmann::json> SignedClaims(std::string_view token, std::string_view prefix) {
  if (!token.starts_with(prefix)) return std::nullopt;
  size_t lastDot = token.rfind('.');
  if (lastDot == std::string_view::npos || lastDot < prefix.size()) return std::nullopt;
  std::string_view signedPart = token.substr(0, lastDot);
  std::string expected =
      crypto::HexEncode(crypto::HmacSha256(protocol::identity::kStandInProviderSigningText, signedPart));
  if (!SameText(token.substr(lastDot + 1), expected)) return std::nullopt;
  try {
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object and
    // so ends in nullopt; only the Base64 step needs the catch.
    auto claims = nlohmann::json::parse(crypto::Base64Decode(signedPart.substr(prefix.size())), nullptr, false);
    if (claims.is_object()) return claims;
  } catch (const crypto::CryptoError&) {
  }
  return std::nullopt;
}

// Both signed texts must hold and must name the same subject and the credential's own provider, so
// an id token of one user cannot be paired with the code of another.
std::optional<ProviderClaims> CheckProviderCredential(const IdentityCredential& c) {
  namespace wire = protocol::identity;
  auto id = SignedClaims(c.idToken, wire::kStandInProviderIdTokenPrefix);
  auto code = SignedClaims(c.accessToken, wire::kStandInProviderCodePrefix);
  if (!id || !code) return std::nullopt;
  // A claim that is missing or not a string reads as empty text, so the comparisons below need no
  // separate check for it.
  auto text = [](const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  std::string subject = text(*id, wire::kClaimSubject);
  if (subject.empty() || text(*id, wire::kClaimIssuer) != c.providerId ||
      text(*code, wire::kClaimIssuer) != c.providerId || text(*code, wire::kClaimSubject) != subject)
    return std::nullopt;
  // The id token carries the hex SHA-256 of the nonce, while the credential carries the raw nonce;
  // it is hashed here before comparing. An empty raw nonce is refused outright.
  if (c.providerId == wire::kProviderApple &&
      (c.rawNonce.empty() || text(*id, wire::kClaimNonce) != crypto::HexEncode(crypto::Sha256(c.rawNonce))))
    return std::nullopt;
  return ProviderClaims{subject, text(*id, wire::kClaimName)};
}

}  // namespace

ScriptedIdentityService::ScriptedIdentityService(Delivery delivery) : delivery_(delivery) {
  if (delivery_ == Delivery::WorkerThread) worker_ = std::thread([this] { WorkerLoop(); });
}

ScriptedIdentityService::~ScriptedIdentityService() {
  {
    std::lock_guard lk(m_);
    // Set under the mutex so that the worker cannot miss the change between testing its condition
    // and going to sleep.
    stopping_ = true;
  }
  wake_.notify_all();
  // Queued closures use this object, so the join must come before the members go away. The worker
  // first runs what is still queued.
  if (worker_.joinable()) worker_.join();
}

void ScriptedIdentityService::WorkerLoop() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lk(m_);
      wake_.wait(lk, [this] { return stopping_ || !work_.empty(); });
      if (work_.empty()) return;  // stopping, nothing left
      work = std::move(work_.front());
      work_.pop_front();
    }
    // Runs with the mutex released, because the closures lock it themselves.
    work();
  }
}

// With Inline the work has finished, promise included, when this returns.
void ScriptedIdentityService::Deliver(std::function<void()> work) {
  if (delivery_ == Delivery::Inline) {
    work();
    return;
  }
  {
    std::lock_guard lk(m_);
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void ScriptedIdentityService::SetDependencyStatus(IdentityDependencyStatus status) {
  std::lock_guard lk(m_);
  dependencyStatus_ = status;
}

void ScriptedIdentityService::SetSignedInUser(std::string uid) {
  std::lock_guard lk(m_);
  // The user object is replaced, never changed, so a pointer taken earlier from CurrentUser keeps
  // showing the former user.
  user_ = std::make_shared<const IdentityUser>(IdentityUser{std::move(uid)});
  // The serial only grows, which makes each new token text differ from earlier ones even for the
  // same uid.
  token_ = MintIdToken(user_->uid, ++serial_);
}

void ScriptedIdentityService::SetTokenAnswer(TokenAnswer answer) {
  std::lock_guard lk(m_);
  tokenAnswer_ = answer;
}

// Decides one token request against the state at the time of the answer, not of the request.
IdTokenResult ScriptedIdentityService::Answer(TokenAnswer answer, const std::string& uid, bool force) {
  // Called with m_ held.
  IdTokenResult r;
  switch (answer) {
    case TokenAnswer::Cancel:
      r.outcome = IdentityOutcome::Cancelled;
      r.error = "cancelled";
      return r;
    case TokenAnswer::Fault:
      r.outcome = IdentityOutcome::Faulted;
      r.error = "token request failed";
      return r;
    case TokenAnswer::Token:
    case TokenAnswer::Hold:
      break;
  }
  // The uid was noted when the request was made. If that user has signed out or another has signed
  // in since, the request faults instead of returning someone else's token.
  if (!user_ || user_->uid != uid) {
    r.outcome = IdentityOutcome::Faulted;
    r.error = "no signed-in user";
    return r;
  }
  // After SetSignedInUser on a new service the token has serial 1; unforced requests repeat it,
  // and a forced one mints serial 2, which later unforced requests then return.
  if (force || token_.empty()) token_ = MintIdToken(uid, ++serial_);
  r.outcome = IdentityOutcome::Completed;
  r.token = token_;
  return r;
}

void ScriptedIdentityService::ReleaseHeld(TokenAnswer answer) {
  std::vector<Held> held;
  {
    std::lock_guard lk(m_);
    // Taking the whole list at once frees the mutex for Deliver. The scripted answer stays as it
    // was, so under Hold new requests are kept for the next release.
    held.swap(held_);
  }
  for (auto& h : held) {
    Deliver([this, h, answer] {
      IdTokenResult r;
      {
        std::lock_guard lk(m_);
        r = Answer(answer, h.uid, h.force);
      }
      h.promise.Resolve(std::move(r));
    });
  }
}

int ScriptedIdentityService::tokenRequests() const {
  std::lock_guard lk(m_);
  return tokenRequests_;
}

int ScriptedIdentityService::forcedTokenRequests() const {
  std::lock_guard lk(m_);
  return forcedTokenRequests_;
}

std::string ScriptedIdentityService::currentToken() const {
  std::lock_guard lk(m_);
  return user_ ? token_ : std::string();
}

Promise<IdentityDependencyStatus> ScriptedIdentityService::CheckAndFixDependencies() {
  Promise<IdentityDependencyStatus> promise;
  Deliver([this, promise] {
    IdentityDependencyStatus status;
    {
      std::lock_guard lk(m_);
      status = dependencyStatus_;
    }
    promise.Resolve(status);
  });
  return promise;
}

std::shared_ptr<const IdentityUser> ScriptedIdentityService::CurrentUser() const {
  std::lock_guard lk(m_);
  return user_;
}

Promise<IdTokenResult> ScriptedIdentityService::GetIdToken(bool forceRefresh) {
  Promise<IdTokenResult> promise;
  std::string uid;
  {
    std::lock_guard lk(m_);
    ++tokenRequests_;
    if (forceRefresh) ++forcedTokenRequests_;
    uid = user_ ? user_->uid : std::string();
    if (tokenAnswer_ == TokenAnswer::Hold) {
      // Kept under the same lock that counted it, so a test that sees the count go up can release
      // the request at once.
      held_.push_back({promise, uid, forceRefresh});
      return promise;
    }
  }
  Deliver([this, promise, uid, forceRefresh] {
    IdTokenResult r;
    {
      std::lock_guard lk(m_);
      // The scripted answer is read here, when the work runs, so a SetTokenAnswer made while the
      // request is queued still affects it.
      r = Answer(tokenAnswer_, uid, forceRefresh);
    }
    promise.Resolve(std::move(r));
  });
  return promise;
}

Promise<IdentitySignInResult> ScriptedIdentityService::SignInWithCustomToken(std::string customToken) {
  return SignInAs(UidOfCustomToken(customToken), {}, {});
}

// Shared end of all token and credential sign-ins. No uid means the check failed: the present user
// then stays signed in and no signal is sent.
Promise<IdentitySignInResult> ScriptedIdentityService::SignInAs(std::optional<std::string> uid,
                                                                std::string displayName, std::string providerId) {
  Promise<IdentitySignInResult> promise;
  // The posted signal may run after the service is gone. The weak pointer has then expired and the
  // call is skipped.
  std::weak_ptr<char> alive = alive_;
  Deliver([this, promise, alive, uid = std::move(uid), displayName = std::move(displayName),
           providerId = std::move(providerId)] {
    IdentitySignInResult r;
    if (uid) {
      std::lock_guard lk(m_);
      user_ = std::make_shared<const IdentityUser>(IdentityUser{*uid, displayName});
      token_ = MintIdToken(*uid, ++serial_);
      r.outcome = IdentityOutcome::Completed;
      r.user = user_;
      r.providerId = providerId;
    } else {
      r.error = providerId.empty() ? "custom token not accepted" : "credential not accepted";
    }
    if (r.outcome == IdentityOutcome::Completed) {
      MainThread::Post([this, alive] {
        if (alive.lock()) stateChanged();
      });
    }
    promise.Resolve(std::move(r));
  });
  return promise;
}

Promise<IdentitySignInResult> ScriptedIdentityService::SignInWithCredential(IdentityCredential credential) {
  {
    std::lock_guard lk(m_);
    ++credentialSignIns_;
  }
  std::optional<ProviderClaims> claims = CheckProviderCredential(credential);
  if (!claims) return SignInAs(std::nullopt, {}, credential.providerId);
  // Subject "apple-user-1" signs in as "p-apple-user-1".
  return SignInAs("p-" + claims->subject, claims->name, credential.providerId);
}

Promise<IdentitySignInResult> ScriptedIdentityService::SignInAndRetrieveDataWithCredential(
    IdentityCredential credential) {
  return SignInWithCredential(std::move(credential));
}

Promise<IdentitySignInResult> ScriptedIdentityService::SignInWithProvider(std::string, std::vector<std::string>) {
  Promise<IdentitySignInResult> promise;
  // Resolved directly on the calling thread, in either delivery mode.
  promise.Resolve(IdentitySignInResult{IdentityOutcome::Cancelled, nullptr, "no provider pages here"});
  return promise;
}

int ScriptedIdentityService::credentialSignIns() const {
  std::lock_guard lk(m_);
  return credentialSignIns_;
}

void ScriptedIdentityService::SignOut() {
  {
    std::lock_guard lk(m_);
    // Without a user there is no change, so a second SignOut sends no signal.
    if (!user_) return;
    user_.reset();
    token_.clear();
  }
  std::weak_ptr<char> alive = alive_;
  MainThread::Post([this, alive] {
    if (alive.lock()) stateChanged();
  });
}

std::string ScriptedIdentityService::MintCustomToken(std::string_view uid) {
  std::string signedPart = std::string(kCustomTokenPrefix) + crypto::Base64Encode(uid);
  return signedPart + "." + Signature(signedPart);
}

std::optional<std::string> ScriptedIdentityService::UidOfCustomToken(std::string_view customToken) {
  return CheckSigned(customToken, kCustomTokenPrefix, false);
}

// The inverse of VerifyIdToken; a custom token differs in its prefix and in having no serial.
std::string ScriptedIdentityService::MintIdToken(std::string_view uid, uint64_t serial) {
  std::string signedPart = std::string(kIdTokenPrefix) + crypto::Base64Encode(uid) + "." + std::to_string(serial);
  return signedPart + "." + Signature(signedPart);
}

std::optional<std::string> ScriptedIdentityService::VerifyIdToken(std::string_view idToken) {
  return CheckSigned(idToken, kIdTokenPrefix, true);
}

}  // namespace eng
