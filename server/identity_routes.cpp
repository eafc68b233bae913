#include "server/identity_routes.h"

#include <algorithm>
#include <chrono>

#include "core/modular_api_call_result.h"
#include "engine/base/crypto.h"
#include "engine/native/http_identity_service.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = eng::identity_wire;

constexpr const char* kIdentityKey = "identity";
constexpr const char* kUseId = "id";
constexpr const char* kUseCustom = "custom";
constexpr size_t kSigningKeyBytes = 32;

std::string Digest(std::string_view token) { return eng::crypto::HexEncode(eng::crypto::Sha256(token)); }

std::string Base64Url(std::string_view bytes) {
  std::string text = eng::crypto::Base64Encode(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

std::optional<std::string> FromBase64Url(std::string_view text) {
  std::string padded(text);
  for (char& c : padded) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
    else if (c == '+' || c == '/' || c == '=') return std::nullopt;
  }
  while (padded.size() % 4 != 0) padded += '=';
  try {
    return eng::crypto::Base64Decode(padded);
  } catch (const eng::crypto::CryptoError&) {
    return std::nullopt;
  }
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> HexDecode(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string raw;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    raw += static_cast<char>(high * 16 + low);
  }
  return raw;
}

json& Section(json& doc, const char* name) {
  json& identity = doc[kIdentityKey];
  if (!identity.is_object()) identity = json::object();
  json& section = identity[name];
  if (!section.is_object()) section = json::object();
  return section;
}

// The state's signing key, raw bytes; none while the state has none.
std::optional<std::string> ReadSigningKey(const State& state) {
  std::optional<std::string> key;
  state.Read([&](const json& doc) {
    auto identity = doc.find(kIdentityKey);
    if (identity == doc.end() || !identity->is_object()) return;
    auto hex = identity->find("signing_key");
    if (hex == identity->end() || !hex->is_string()) return;
    key = HexDecode(hex->get<std::string>());
    if (key && key->size() != kSigningKeyBytes) key.reset();
  });
  return key;
}

std::string SigningKey(State& state) {
  if (auto key = ReadSigningKey(state)) return *key;
  std::string fresh = eng::crypto::HexEncode(eng::crypto::RandomBytes(kSigningKeyBytes));
  state.Update([&](json& doc) {
    json& identity = doc[kIdentityKey];
    if (!identity.is_object()) identity = json::object();
    // Two first uses at once: the first key written stays.
    auto hex = identity.find("signing_key");
    bool usable = hex != identity.end() && hex->is_string() && HexDecode(hex->get<std::string>()) &&
                  hex->get<std::string>().size() == kSigningKeyBytes * 2;
    if (!usable) identity["signing_key"] = fresh;
  });
  return ReadSigningKey(state).value();
}

std::string Sign(const std::string& key, std::string_view uid, const char* use, int64_t now, int64_t lifetime) {
  json header = {{"alg", "HS256"}, {"typ", "JWT"}};
  // A random id makes every token distinct, also two issued in the same second.
  json claims = {{"sub", uid},
                 {"use", use},
                 {"iat", now},
                 {"exp", now + lifetime},
                 {"jti", eng::crypto::HexEncode(eng::crypto::RandomBytes(8))}};
  std::string signedPart = Base64Url(header.dump()) + "." + Base64Url(claims.dump());
  return signedPart + "." + Base64Url(eng::crypto::HmacSha256(key, signedPart));
}

std::optional<std::string> Check(const std::optional<std::string>& key, std::string_view token, const char* use,
                                 int64_t now) {
  if (!key) return std::nullopt;
  size_t first = token.find('.');
  size_t last = token.rfind('.');
  if (first == std::string_view::npos || first == last) return std::nullopt;
  std::string_view signedPart = token.substr(0, last);
  if (!SameText(token.substr(last + 1), Base64Url(eng::crypto::HmacSha256(*key, signedPart)))) return std::nullopt;
  auto header = FromBase64Url(token.substr(0, first));
  auto claimsText = FromBase64Url(token.substr(first + 1, last - first - 1));
  if (!header || !claimsText) return std::nullopt;
  json h = json::parse(*header, nullptr, false);
  json c = json::parse(*claimsText, nullptr, false);
  if (!h.is_object() || h.value("alg", json()) != "HS256") return std::nullopt;
  if (!c.is_object() || c.value("use", json()) != use) return std::nullopt;
  auto sub = c.find("sub");
  auto exp = c.find("exp");
  if (sub == c.end() || !sub->is_string() || sub->get<std::string>().empty()) return std::nullopt;
  if (exp == c.end() || !exp->is_number_integer() || exp->get<int64_t>() <= now) return std::nullopt;
  return sub->get<std::string>();
}

Reply SessionReply(const std::string& idToken, const std::string& refreshToken, int64_t lifetime,
                   const std::string& uid) {
  return JsonReply({{wire::kKeyIdToken, idToken},
                    {wire::kKeyRefreshToken, refreshToken},
                    {wire::kKeyExpiresIn, lifetime},
                    {wire::kKeyLocalId, uid}});
}

struct Service {
  State& state;
  IdentityOptions options;

  Reply SignInWithCustomToken(const Request& request) {
    int64_t now = options.now();
    auto uid = Check(ReadSigningKey(state), request.Field(wire::kFieldCustomToken), kUseCustom, now);
    if (!uid) return ErrorAnswer(401, kCodeInvalidCustomToken, "the custom token is not valid");
    std::string refreshToken = "irt_" + eng::crypto::HexEncode(eng::crypto::RandomBytes(32));
    state.Update([&](json& doc) {
      Section(doc, "refresh_tokens")[Digest(refreshToken)] = {{"uid", *uid}, {"created_s", now}};
      json& user = Section(doc, "users")[*uid];
      if (!user.is_object()) user = {{"created_s", now}};
      user["last_sign_in_s"] = now;
    });
    std::string idToken = Sign(SigningKey(state), *uid, kUseId, now, options.idTokenLifetimeSeconds);
    return SessionReply(idToken, refreshToken, options.idTokenLifetimeSeconds, *uid);
  }

  Reply Refresh(const Request& request) {
    if (request.Field(wire::kFieldGrantType) != wire::kGrantRefreshToken)
      return ErrorAnswer(400, kCodeUnsupportedGrant, "only refresh tokens are exchanged here");
    std::string refreshToken = request.Field(wire::kFieldRefreshToken);
    std::optional<std::string> uid;
    if (!refreshToken.empty()) {
      state.Read([&](const json& doc) {
        auto identity = doc.find(kIdentityKey);
        if (identity == doc.end() || !identity->is_object()) return;
        auto tokens = identity->find("refresh_tokens");
        if (tokens == identity->end() || !tokens->is_object()) return;
        auto it = tokens->find(Digest(refreshToken));
        if (it == tokens->end() || !it->is_object()) return;
        auto owner = it->find("uid");
        if (owner != it->end() && owner->is_string()) uid = owner->get<std::string>();
      });
    }
    if (!uid) return ErrorAnswer(401, kCodeInvalidIdentityRefreshToken, "the refresh token is not valid");
    int64_t now = options.now();
    std::string idToken = Sign(SigningKey(state), *uid, kUseId, now, options.idTokenLifetimeSeconds);
    return SessionReply(idToken, refreshToken, options.idTokenLifetimeSeconds, *uid);
  }

  Reply SignOut(const Request& request) {
    std::string refreshToken = request.Field(wire::kFieldRefreshToken);
    // Unknown or already revoked tokens end the same way: signed out.
    if (!refreshToken.empty())
      state.Update([&](json& doc) { Section(doc, "refresh_tokens").erase(Digest(refreshToken)); });
    return JsonReply(json::object());
  }
};

}  // namespace

int64_t UnixSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string MintCustomToken(State& state, std::string_view uid, int64_t lifetimeSeconds, int64_t now) {
  return Sign(SigningKey(state), uid, kUseCustom, now, lifetimeSeconds);
}

std::optional<std::string> VerifyIdToken(const State& state, std::string_view idToken, int64_t now) {
  return Check(ReadSigningKey(state), idToken, kUseId, now);
}

std::optional<RoadCaller> VerifyRequestCaller(const State& state, const Request& request, int64_t now) {
  std::string idToken = request.Field(road::kFieldIdentityToken);
  if (!idToken.empty()) {
    if (auto uid = VerifyIdToken(state, idToken, now)) return RoadCaller{*uid, false};
  }
  // Only the guest access token is left to the road; an identity token that
  // did not verify here must not be tried under any other key.
  Request guestOnly;
  guestOnly.form.emplace_back(road::kFieldGuestToken, request.Field(road::kFieldGuestToken));
  return VerifyCaller(state, guestOnly);
}

Handler VerifiedRoute(State& state, std::function<Reply(const Request&, const RoadCaller&)> handler) {
  return [&state, handler = std::move(handler)](const Request& request) {
    std::optional<RoadCaller> caller = VerifyRequestCaller(state, request);
    if (!caller) return ErrorAnswer(401, road::kCodeInvalidToken, "no valid identity token");
    if (request.Has(road::kFieldUserId) && request.Field(road::kFieldUserId) != caller->user_id)
      return ErrorAnswer(403, road::kCodeUserMismatch, "the user id does not match the token");
    return handler(request, *caller);
  };
}

void RegisterIdentityRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, IdentityOptions options) {
  if (!options.now) options.now = UnixSecondsNow;
  auto service = std::make_shared<Service>(Service{server.state(), std::move(options)});
  SigningKey(server.state());  // made now, so the first sign-ins do not race for it
  auto add = [&](const char* path, Reply (Service::*call)(const Request&)) {
    Handler handler = [service, call](const Request& request) { return ((*service).*call)(request); };
    if (gate) handler = gate->Guard(LocalServer::Kind::Identity, std::move(handler));
    server.AddIdentityRoute(path, std::move(handler));
  };
  add(wire::kSignInWithCustomTokenPath, &Service::SignInWithCustomToken);
  add(wire::kTokenPath, &Service::Refresh);
  add(wire::kSignOutPath, &Service::SignOut);
}

}  // namespace sheep::server
