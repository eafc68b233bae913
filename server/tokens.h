#pragma once
// The server's own tokens: how they are kept (digests), made (random hex,
// HS256 JWTs) and checked, and the identity tokens of the scripted stand-in
// service that unit tests sign in with (protocol/identity.h has the formats).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sheep::server {

// Hex SHA-256. Tokens are looked up by digest, so the state file holds none of them.
std::string Digest(std::string_view token);
// `prefix`, then `bytes` secure random bytes in hex.
std::string RandomHex(std::string_view prefix, size_t bytes);

// A JWT for `uid` whose "use" claim is `use`, signed with `key`, that expires
// `lifetime` seconds after `now`.
std::string SignJwt(std::string_view key, std::string_view uid, std::string_view use, int64_t now, int64_t lifetime);
// The uid of a JWT that `key` signed for `use`, while it has not expired at `now`.
std::optional<std::string> CheckJwt(std::string_view key, std::string_view token, std::string_view use, int64_t now);

// Whether `code` is the general-info one-time code of `secret` for the time
// step of `nowMs` or one step either side (clocks a little apart).
bool OneTimeCodeFits(std::string_view secret, int64_t stepSeconds, std::string_view code, int64_t nowMs);

// The stand-in service's identity token for `uid`; the serial tells a user's tokens apart.
std::string MintStandInIdToken(std::string_view uid, uint64_t serial);
// The uid a stand-in identity token was issued for, when its signature holds.
std::optional<std::string> VerifyStandInIdToken(std::string_view idToken);

}  // namespace sheep::server
