#include "server/tokens.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/base/crypto.h"
#include "engine/base/totp.h"
#include "protocol/common.h"
#include "protocol/identity.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace crypto = eng::crypto;
namespace wire = protocol::identity;

// Compares in time that does not depend on where the texts differ.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string Base64Url(std::string_view bytes) {
  std::string text = crypto::Base64Encode(bytes);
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
    return crypto::Base64Decode(padded);
  } catch (const crypto::CryptoError&) {
    return std::nullopt;
  }
}

std::string StandInSignature(std::string_view signedPart) {
  return crypto::HexEncode(crypto::HmacSha256(wire::kStandInSigningText, signedPart));
}

bool WholeNumber(std::string_view text) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string Digest(std::string_view token) { return crypto::HexEncode(crypto::Sha256(token)); }

std::string RandomHex(std::string_view prefix, size_t bytes) {
  std::string text(prefix);
  text += crypto::HexEncode(crypto::RandomBytes(bytes));
  return text;
}

std::string SignJwt(std::string_view key, std::string_view uid, std::string_view use, int64_t now, int64_t lifetime) {
  json header = {{"alg", wire::kTokenAlgorithm}, {"typ", "JWT"}};
  // A random id makes every token distinct, also two issued in the same second.
  json claims = {{"sub", uid}, {"use", use}, {"iat", now}, {"exp", now + lifetime}, {"jti", RandomHex("", 8)}};
  std::string signedPart = Base64Url(header.dump());
  signedPart += '.';
  signedPart += Base64Url(claims.dump());
  return signedPart + "." + Base64Url(crypto::HmacSha256(key, signedPart));
}

std::optional<std::string> CheckJwt(std::string_view key, std::string_view token, std::string_view use, int64_t now) {
  size_t first = token.find('.');
  size_t last = token.rfind('.');
  if (first == std::string_view::npos || first == last) return std::nullopt;
  std::string_view signedPart = token.substr(0, last);
  if (!SameText(token.substr(last + 1), Base64Url(crypto::HmacSha256(key, signedPart)))) return std::nullopt;
  auto header = FromBase64Url(token.substr(0, first));
  auto claimsText = FromBase64Url(token.substr(first + 1, last - first - 1));
  if (!header || !claimsText) return std::nullopt;
  json h = json::parse(*header, nullptr, false);
  json c = json::parse(*claimsText, nullptr, false);
  if (!h.is_object() || h.value("alg", json()) != wire::kTokenAlgorithm) return std::nullopt;
  if (!c.is_object() || c.value("use", json()) != std::string(use)) return std::nullopt;
  auto sub = c.find("sub");
  auto exp = c.find("exp");
  if (sub == c.end() || !sub->is_string() || sub->get<std::string>().empty()) return std::nullopt;
  if (exp == c.end() || !exp->is_number_integer() || exp->get<int64_t>() <= now) return std::nullopt;
  return sub->get<std::string>();
}

std::string MintStandInIdToken(std::string_view uid, uint64_t serial) {
  std::string signedPart = wire::kStandInIdTokenPrefix;
  signedPart += crypto::Base64Encode(uid);
  signedPart += '.';
  signedPart += std::to_string(serial);
  return signedPart + "." + StandInSignature(signedPart);
}

std::optional<std::string> VerifyStandInIdToken(std::string_view idToken) {
  std::string_view prefix = wire::kStandInIdTokenPrefix;
  if (!idToken.starts_with(prefix)) return std::nullopt;
  size_t lastDot = idToken.rfind('.');
  if (lastDot == std::string_view::npos || lastDot < prefix.size()) return std::nullopt;
  std::string_view signedPart = idToken.substr(0, lastDot);
  if (!SameText(idToken.substr(lastDot + 1), StandInSignature(signedPart))) return std::nullopt;
  // "<base64 uid>.<serial>"
  std::string_view body = signedPart.substr(prefix.size());
  size_t dot = body.find('.');
  if (dot == std::string_view::npos || !WholeNumber(body.substr(dot + 1))) return std::nullopt;
  try {
    return crypto::Base64Decode(body.substr(0, dot));
  } catch (const crypto::CryptoError&) {
    return std::nullopt;
  }
}


bool OneTimeCodeFits(std::string_view secret, int64_t stepSeconds, std::string_view code, int64_t nowMs) {
  if (code.empty()) return false;
  int64_t step = stepSeconds < 1 ? 1 : stepSeconds;
  int64_t now = nowMs / 1000;
  for (int64_t t : {now - step, now, now + step}) {
    if (t < 0) continue;
    if (eng::Totp::Generate(secret, t, protocol::kGeneralInfoCodeDigits, step,
                            eng::TotpAlgorithm::Sha256) == code)
      return true;
  }
  return false;
}

}  // namespace sheep::server
