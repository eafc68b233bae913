#include "server/identity_routes.h"

#include "engine/base/crypto.h"
#include "protocol/common.h"
#include "protocol/identity.h"
#include "server/tokens.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::identity;

constexpr const char* kIdentityKey = "identity";
constexpr const char* kSigningKeyKey = "signing_key";
constexpr size_t kSigningKeyBytes = 32;

// A signing key as the state keeps it: hex of the right length.
std::optional<std::string> UsableKey(const Records& doc) {
  const json* hex = doc.Find(kIdentityKey, kSigningKeyKey);
  if (!hex || !hex->is_string()) return std::nullopt;
  std::optional<std::string> key = eng::crypto::HexDecode(hex->get<std::string>());
  if (!key || key->size() != kSigningKeyBytes) return std::nullopt;
  return key;
}

// The state's signing key, raw bytes; none while the state has none.
std::optional<std::string> ReadSigningKey(const State& state) {
  std::optional<std::string> key;
  state.Read([&](const Records& doc) { key = UsableKey(doc); });
  return key;
}

std::string SigningKey(State& state) {
  if (auto key = ReadSigningKey(state)) return *key;
  std::string fresh = RandomHex("", kSigningKeyBytes);
  state.Update([&](Records& doc) {
    // Two first uses at once: the first key written stays.
    if (!UsableKey(doc)) doc.At(kIdentityKey, kSigningKeyKey) = fresh;
  });
  return ReadSigningKey(state).value();
}

std::optional<std::string> Check(const std::optional<std::string>& key, std::string_view token, const char* use,
                                 int64_t now) {
  if (!key) return std::nullopt;
  return CheckJwt(*key, token, use, now);
}

json SessionAnswer(const std::string& idToken, const std::string& refreshToken, int64_t lifetime,
                   const std::string& uid) {
  return {{wire::kKeyIdToken, idToken},
          {wire::kKeyRefreshToken, refreshToken},
          {wire::kKeyExpiresIn, lifetime},
          {wire::kKeyLocalId, uid}};
}

Reply SessionReply(const std::string& idToken, const std::string& refreshToken, int64_t lifetime,
                   const std::string& uid) {
  return JsonReply(SessionAnswer(idToken, refreshToken, lifetime, uid));
}

// The claims of a stand-in provider's token with this prefix, when its signature holds.
std::optional<json> ProviderClaims(std::string_view token, std::string_view prefix) {
  if (!token.starts_with(prefix)) return std::nullopt;
  size_t lastDot = token.rfind('.');
  if (lastDot == std::string_view::npos || lastDot < prefix.size()) return std::nullopt;
  std::string_view signedPart = token.substr(0, lastDot);
  std::string expected =
      eng::crypto::HexEncode(eng::crypto::HmacSha256(wire::kStandInProviderSigningText, signedPart));
  if (Digest(token.substr(lastDot + 1)) != Digest(expected)) return std::nullopt;  // no early exit on a mismatch
  std::string text;
  try {
    text = eng::crypto::Base64Decode(signedPart.substr(prefix.size()));
  } catch (const eng::crypto::CryptoError&) {
    return std::nullopt;
  }
  json claims = json::parse(text, nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  return claims;
}

std::string ClaimText(const json& claims, const char* key) {
  auto it = claims.find(key);
  return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A provider sign-in's user, or the refusal: the identity token and the code
// were issued by the named provider for the same user, and an Apple identity
// token carries the digest of the raw nonce sent with it.
struct ProviderUser {
  std::string providerId, subject, displayName;
  std::optional<Reply> refusal;
};

ProviderUser CheckProviderCredential(const Request& request) {
  ProviderUser user{request.Field(wire::kFieldProviderId), {}, {}, {}};
  auto refuse = [&](const char* code, const char* text) {
    user.refusal = ErrorAnswer(401, code, text);
    return user;
  };
  if (user.providerId != wire::kProviderGoogle && user.providerId != wire::kProviderApple)
    return refuse(wire::kCodeInvalidIdpResponse, "the provider is not offered");
  auto idClaims = ProviderClaims(request.Field(wire::kFieldIdpIdToken), wire::kStandInProviderIdTokenPrefix);
  auto codeClaims = ProviderClaims(request.Field(wire::kFieldIdpAccessToken), wire::kStandInProviderCodePrefix);
  if (!idClaims || !codeClaims) return refuse(wire::kCodeInvalidIdpResponse, "the credential is not valid");
  user.subject = ClaimText(*idClaims, wire::kClaimSubject);
  if (user.subject.empty() || ClaimText(*idClaims, wire::kClaimIssuer) != user.providerId ||
      ClaimText(*codeClaims, wire::kClaimIssuer) != user.providerId ||
      ClaimText(*codeClaims, wire::kClaimSubject) != user.subject)
    return refuse(wire::kCodeInvalidIdpResponse, "the credential is not valid");
  if (user.providerId == wire::kProviderApple) {
    std::string rawNonce = request.Field(wire::kFieldRawNonce);
    if (rawNonce.empty() || ClaimText(*idClaims, wire::kClaimNonce) != Digest(rawNonce))
      return refuse(wire::kCodeInvalidNonce, "the nonce does not match the identity token");
  }
  user.displayName = ClaimText(*idClaims, wire::kClaimName);
  return user;
}

struct Service {
  State& state;
  IdentityOptions options;

  Reply SignInWithCustomToken(const Request& request) {
    int64_t now = options.now();
    auto uid = Check(ReadSigningKey(state), request.Field(wire::kFieldCustomToken), wire::kCustomTokenUse, now);
    if (!uid) return ErrorAnswer(401, wire::kCodeInvalidCustomToken, "the custom token is not valid");
    std::string refreshToken = RandomHex(wire::kRefreshTokenPrefix, 32);
    bool kept = state.Update([&](Records& doc) {
      doc.At(kIdentityKey, "refresh_tokens", Digest(refreshToken)) = {{"uid", *uid}, {"created_s", now}};
      json& user = doc.At(kIdentityKey, "users", *uid);
      if (!user.is_object()) user = {{"created_s", now}};
      user["last_sign_in_s"] = now;
    });
    if (!kept) return NotKeptAnswer();
    std::string idToken = SignJwt(SigningKey(state), *uid, wire::kIdTokenUse, now, options.idTokenLifetimeSeconds);
    return SessionReply(idToken, refreshToken, options.idTokenLifetimeSeconds, *uid);
  }

  // A provider's user keeps one uid; the first sign-in makes it.
  Reply SignInWithIdp(const Request& request) {
    ProviderUser provider = CheckProviderCredential(request);
    if (provider.refusal) return *provider.refusal;
    int64_t now = options.now();
    std::string link = provider.providerId + "|" + provider.subject;
    std::string fresh = RandomHex("p", 12);
    std::string refreshToken = RandomHex(wire::kRefreshTokenPrefix, 32);
    std::string uid;
    bool isNew = false;
    bool kept = state.Update([&](Records& doc) {
      json& linked = doc.At(kIdentityKey, "provider_users", link);
      isNew = !linked.is_string();
      if (isNew) linked = fresh;
      uid = linked.get<std::string>();
      doc.At(kIdentityKey, "refresh_tokens", Digest(refreshToken)) = {{"uid", uid}, {"created_s", now}};
      json& user = doc.At(kIdentityKey, "users", uid);
      if (!user.is_object()) user = {{"created_s", now}, {"provider", provider.providerId}};
      user["last_sign_in_s"] = now;
    });
    if (!kept) return NotKeptAnswer();
    std::string idToken = SignJwt(SigningKey(state), uid, wire::kIdTokenUse, now, options.idTokenLifetimeSeconds);
    json answer = SessionAnswer(idToken, refreshToken, options.idTokenLifetimeSeconds, uid);
    answer[wire::kKeyProviderId] = provider.providerId;
    answer[wire::kKeyDisplayName] = provider.displayName;
    answer[wire::kKeyIsNewUser] = isNew;
    return JsonReply(answer);
  }

  Reply Refresh(const Request& request) {
    if (request.Field(wire::kFieldGrantType) != wire::kGrantRefreshToken)
      return ErrorAnswer(400, wire::kCodeUnsupportedGrant, "only refresh tokens are exchanged here");
    std::string refreshToken = request.Field(wire::kFieldRefreshToken);
    std::optional<std::string> uid;
    if (!refreshToken.empty()) {
      state.Read([&](const Records& doc) {
        const json* session = doc.Find(kIdentityKey, "refresh_tokens", Digest(refreshToken));
        if (!session || !session->is_object()) return;
        auto owner = session->find("uid");
        if (owner != session->end() && owner->is_string()) uid = owner->get<std::string>();
      });
    }
    if (!uid) return ErrorAnswer(401, wire::kCodeInvalidRefreshToken, "the refresh token is not valid");
    int64_t now = options.now();
    std::string idToken = SignJwt(SigningKey(state), *uid, wire::kIdTokenUse, now, options.idTokenLifetimeSeconds);
    return SessionReply(idToken, refreshToken, options.idTokenLifetimeSeconds, *uid);
  }

  Reply SignOut(const Request& request) {
    std::string refreshToken = request.Field(wire::kFieldRefreshToken);
    // Unknown or already revoked tokens end the same way: signed out.
    if (!refreshToken.empty() &&
        !state.Update([&](Records& doc) { doc.Erase(kIdentityKey, "refresh_tokens", Digest(refreshToken)); }))
      return NotKeptAnswer();
    return JsonReply(json::object());
  }
};

}  // namespace

std::string MintCustomToken(State& state, std::string_view uid, int64_t lifetimeSeconds, int64_t now) {
  return SignJwt(SigningKey(state), uid, wire::kCustomTokenUse, now, lifetimeSeconds);
}

std::optional<std::string> VerifyIdToken(const State& state, std::string_view idToken, int64_t now) {
  return Check(ReadSigningKey(state), idToken, wire::kIdTokenUse, now);
}

std::optional<RoadCaller> VerifyRequestCaller(const State& state, const Request& request, int64_t now) {
  std::string idToken = request.Field(protocol::kFieldIdentityToken);
  if (!idToken.empty()) {
    if (auto uid = VerifyIdToken(state, idToken, now)) return RoadCaller{*uid, false};
  }
  // Only the guest access token is left to the road; an identity token that
  // did not verify here must not be tried under any other key.
  Request guestOnly;
  guestOnly.form.emplace_back(protocol::kFieldGuestToken, request.Field(protocol::kFieldGuestToken));
  return VerifyCaller(state, guestOnly);
}

Handler VerifiedRoute(State& state, CallerHandler handler) {
  auto check = [](const State& s, const Request& request) { return VerifyRequestCaller(s, request); };
  return SignedInRoute(state, check, std::move(handler));
}

void RegisterIdentityRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, IdentityOptions options) {
  if (!options.now) options.now = UnixSecondsNow;
  auto service = std::make_shared<Service>(Service{server.state(), std::move(options)});
  SigningKey(server.state());  // made now, so the first sign-ins do not race for it
  auto add = [&](const char* path, Reply (Service::*call)(const Request&)) {
    Handler handler = [service, call](const Request& request) { return ((*service).*call)(request); };
    if (gate) handler = gate->Guard(LocalServer::Kind::Identity, std::move(handler));
    server.AddIdentityRoute(path, std::move(handler), {.postOnly = true});
  };
  add(wire::kSignInWithCustomTokenPath, &Service::SignInWithCustomToken);
  add(wire::kTokenPath, &Service::Refresh);
  add(wire::kSignOutPath, &Service::SignOut);
  add(wire::kSignInWithIdpPath, &Service::SignInWithIdp);
}

}  // namespace sheep::server
