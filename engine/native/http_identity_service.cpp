#include "engine/native/http_identity_service.h"

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/async/main_thread.h"
#include "engine/base/crypto.h"

namespace eng {

namespace {

using nlohmann::json;

// Request ids of their own range, so a transport shared with the engine's web
// requests never sees the same id twice.
uint64_t NextRequestId() {
  static std::atomic<uint64_t> next{0};
  return (uint64_t{1} << 63) + ++next;
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A session answer of the server, or the short reason it is not one. The
// reason names the status or the server's error code, never a token.
struct SessionAnswer {
  bool ok = false;
  std::string idToken, refreshToken, uid;
  std::string providerId, displayName;  // provider sign-ins only
  bool isNewUser = false;
  double expiresIn = 0;
  std::string error;
};

SessionAnswer ReadSessionAnswer(const HttpResponse& response) {
  SessionAnswer a;
  if (response.outcome == HttpOutcome::ConnectionError || response.outcome == HttpOutcome::DataProcessingError) {
    a.error = "no answer from the identity server (" + response.error + ")";
    return a;
  }
  json doc = json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  if (response.status != 200) {
    a.error = "identity server refused (status " + std::to_string(response.status);
    if (doc.is_object() && doc.contains("errors") && doc["errors"].is_object() &&
        doc["errors"].value("code", json()).is_string())
      a.error += ", " + doc["errors"]["code"].get<std::string>();
    a.error += ")";
    return a;
  }
  if (!doc.is_object()) {
    a.error = "identity server answer is not JSON";
    return a;
  }
  auto text = [&](const char* key) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  a.idToken = text(identity_wire::kKeyIdToken);
  a.refreshToken = text(identity_wire::kKeyRefreshToken);
  a.uid = text(identity_wire::kKeyLocalId);
  a.providerId = text(identity_wire::kKeyProviderId);
  a.displayName = text(identity_wire::kKeyDisplayName);
  auto isNew = doc.find(identity_wire::kKeyIsNewUser);
  a.isNewUser = isNew != doc.end() && isNew->is_boolean() && isNew->get<bool>();
  auto expires = doc.find(identity_wire::kKeyExpiresIn);
  if (expires != doc.end() && expires->is_number()) {
    a.expiresIn = expires->get<double>();
  } else if (expires != doc.end() && expires->is_string()) {
    try {
      a.expiresIn = std::stod(expires->get<std::string>());
    } catch (const std::exception&) {
      a.expiresIn = 0;
    }
  }
  if (a.idToken.empty() || a.expiresIn <= 0) {
    a.error = "identity server answer without a token";
    return a;
  }
  a.ok = true;
  return a;
}

}  // namespace

struct HttpIdentityService::Shared {
  std::mutex m;
  Session session;
  std::function<double()> now;
  double margin = 0;
  std::function<void()> raiseStateChanged;  // posts to the main thread; safe after the service is gone
};

HttpIdentityService::HttpIdentityService(Options options) : options_(std::move(options)) {
  if (!options_.now) options_.now = SteadySeconds;
  while (!options_.baseUrl.empty() && options_.baseUrl.back() == '/') options_.baseUrl.pop_back();
  shared_ = std::make_shared<Shared>();
  shared_->now = options_.now;
  shared_->margin = options_.refreshMarginSeconds;
  std::weak_ptr<char> alive = alive_;
  shared_->raiseStateChanged = [this, alive] {
    MainThread::Post([this, alive] {
      if (alive.lock()) stateChanged();
    });
  };
}

HttpIdentityService::~HttpIdentityService() = default;

void HttpIdentityService::Post(const std::string& path, NameValues form, std::function<void(HttpResponse)> done) {
  if (!options_.transport) {
    HttpResponse none;
    none.error = "no transport";
    done(std::move(none));
    return;
  }
  HttpRequest request;
  request.id = NextRequestId();
  request.method = "POST";
  request.url = options_.baseUrl + path;
  request.form = std::move(form);
  options_.transport->Start(request, std::move(done));
}

Promise<IdentityDependencyStatus> HttpIdentityService::CheckAndFixDependencies() {
  // Nothing to install on this platform; the answer still comes through the
  // main-thread queue, as the phone's does.
  Promise<IdentityDependencyStatus> promise;
  promise.Resolve(IdentityDependencyStatus::Available);
  return promise;
}

std::shared_ptr<const IdentityUser> HttpIdentityService::CurrentUser() const {
  std::lock_guard lk(shared_->m);
  return shared_->session.user;
}

Promise<IdTokenResult> HttpIdentityService::GetIdToken(bool forceRefresh) {
  Promise<IdTokenResult> promise;
  std::string refreshToken;
  uint64_t generation = 0;
  {
    std::lock_guard lk(shared_->m);
    const Session& s = shared_->session;
    if (!s.user) {
      promise.Resolve(IdTokenResult{IdentityOutcome::Faulted, {}, "no signed-in user"});
      return promise;
    }
    if (!forceRefresh && !s.idToken.empty() && shared_->now() < s.expiresAt - shared_->margin) {
      promise.Resolve(IdTokenResult{IdentityOutcome::Completed, s.idToken, {}});
      return promise;
    }
    refreshToken = s.refreshToken;
    generation = s.generation;
  }
  NameValues form{{identity_wire::kFieldGrantType, identity_wire::kGrantRefreshToken},
                  {identity_wire::kFieldRefreshToken, refreshToken}};
  Post(identity_wire::kTokenPath, std::move(form), [shared = shared_, promise, generation](HttpResponse response) {
    SessionAnswer a = ReadSessionAnswer(response);
    IdTokenResult r;
    {
      std::lock_guard lk(shared->m);
      Session& s = shared->session;
      if (s.generation != generation || !s.user) {
        // Signed out (or in as someone else) meanwhile: the answer belongs to no session.
        r.error = "the session ended during the token refresh";
      } else if (!a.ok) {
        r.error = a.error;
      } else if (!a.uid.empty() && a.uid != s.user->uid) {
        r.error = "identity server gave a token for another user";
      } else {
        s.idToken = a.idToken;
        if (!a.refreshToken.empty()) s.refreshToken = a.refreshToken;
        s.expiresAt = shared->now() + a.expiresIn;
        r.outcome = IdentityOutcome::Completed;
        r.token = s.idToken;
      }
    }
    promise.Resolve(std::move(r));
  });
  return promise;
}

Promise<IdentitySignInResult> HttpIdentityService::SignInWithCustomToken(std::string customToken) {
  return StartSession(identity_wire::kSignInWithCustomTokenPath,
                      {{identity_wire::kFieldCustomToken, std::move(customToken)}}, false);
}

Promise<IdentitySignInResult> HttpIdentityService::SignInWithCredential(IdentityCredential credential) {
  return StartSession(identity_wire::kSignInWithIdpPath, CredentialForm(std::move(credential)), false);
}

Promise<IdentitySignInResult> HttpIdentityService::SignInAndRetrieveDataWithCredential(IdentityCredential credential) {
  return StartSession(identity_wire::kSignInWithIdpPath, CredentialForm(std::move(credential)), true);
}

Promise<IdentitySignInResult> HttpIdentityService::SignInWithProvider(std::string, std::vector<std::string>) {
  // The service's own provider pages need a browser round trip this client does not make.
  Promise<IdentitySignInResult> promise;
  promise.Resolve(
      IdentitySignInResult{IdentityOutcome::Faulted, nullptr, "provider sign-in pages are not offered here"});
  return promise;
}

NameValues HttpIdentityService::CredentialForm(IdentityCredential credential) {
  return {{identity_wire::kFieldProviderId, std::move(credential.providerId)},
          {identity_wire::kFieldIdpIdToken, std::move(credential.idToken)},
          {identity_wire::kFieldIdpAccessToken, std::move(credential.accessToken)},
          {identity_wire::kFieldRawNonce, std::move(credential.rawNonce)}};
}

Promise<IdentitySignInResult> HttpIdentityService::StartSession(const char* path, NameValues form, bool withData) {
  Promise<IdentitySignInResult> promise;
  uint64_t generation = 0;
  {
    std::lock_guard lk(shared_->m);
    generation = shared_->session.generation;
  }
  Post(path, std::move(form), [shared = shared_, promise, generation, withData](HttpResponse response) {
    SessionAnswer a = ReadSessionAnswer(response);
    IdentitySignInResult r;
    bool changed = false;
    if (!a.ok) {
      r.error = a.error;
    } else if (a.uid.empty() || a.refreshToken.empty()) {
      r.error = "identity server answer without a user";
    } else {
      std::lock_guard lk(shared->m);
      Session& s = shared->session;
      if (s.generation != generation) {
        // Another sign-in or a sign-out finished first; that one stands.
        r.error = "the session changed during the sign-in";
      } else {
        s.user = std::make_shared<const IdentityUser>(IdentityUser{a.uid, a.displayName});
        s.idToken = a.idToken;
        s.refreshToken = a.refreshToken;
        s.expiresAt = shared->now() + a.expiresIn;
        ++s.generation;
        r.outcome = IdentityOutcome::Completed;
        r.user = s.user;
        if (withData) {
          r.providerId = a.providerId;
          r.isNewUser = a.isNewUser;
        }
        changed = true;
      }
    }
    if (changed) shared->raiseStateChanged();
    promise.Resolve(std::move(r));
  });
  return promise;
}

std::string MintStandInProviderToken(const StandInProviderClaims& claims, bool code) {
  json c = {{identity_wire::kClaimIssuer, claims.providerId},
            {identity_wire::kClaimSubject, claims.subject},
            {identity_wire::kClaimName, claims.displayName}};
  if (!claims.nonceDigest.empty()) c[identity_wire::kClaimNonce] = claims.nonceDigest;
  std::string signedPart =
      code ? identity_wire::kStandInProviderCodePrefix : identity_wire::kStandInProviderIdTokenPrefix;
  signedPart += crypto::Base64Encode(c.dump());
  return signedPart + "." +
         crypto::HexEncode(crypto::HmacSha256(identity_wire::kStandInProviderSigningText, signedPart));
}

void HttpIdentityService::SignOut() {
  std::string refreshToken;
  {
    std::lock_guard lk(shared_->m);
    Session& s = shared_->session;
    if (!s.user) return;
    refreshToken = std::move(s.refreshToken);
    s = Session{{}, {}, {}, 0, s.generation + 1};
  }
  shared_->raiseStateChanged();
  // The session is over here whatever the server says; revoking is the server's half.
  Post(identity_wire::kSignOutPath, {{identity_wire::kFieldRefreshToken, std::move(refreshToken)}},
       [](HttpResponse) {});
}

}  // namespace eng
