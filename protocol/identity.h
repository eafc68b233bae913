#pragma once
// The identity server's calls: sign-in with a custom token, token refresh and
// sign-out, and the formats of the tokens it issues. Errors come as the common
// error record.
#include "protocol/common.h"

namespace protocol::identity {

inline constexpr const char* kSignInWithCustomTokenPath = "/v1/signInWithCustomToken";
inline constexpr const char* kTokenPath = "/v1/token";
inline constexpr const char* kSignOutPath = "/v1/signOut";
// Form fields.
inline constexpr const char* kFieldCustomToken = "token";
inline constexpr const char* kFieldGrantType = "grant_type";
inline constexpr const char* kGrantRefreshToken = "refresh_token";
inline constexpr const char* kFieldRefreshToken = "refresh_token";
// Answer keys.
inline constexpr const char* kKeyIdToken = "idToken";
inline constexpr const char* kKeyRefreshToken = "refreshToken";
inline constexpr const char* kKeyExpiresIn = "expiresIn";  // seconds
inline constexpr const char* kKeyLocalId = "localId";      // the user's uid
// Refusals.
inline constexpr const char* kCodeInvalidCustomToken = "invalid_custom_token";
using protocol::kCodeInvalidRefreshToken;
inline constexpr const char* kCodeUnsupportedGrant = "unsupported_grant_type";

// Identity and custom tokens are HS256 JWTs; the "use" claim tells them apart.
inline constexpr const char* kTokenAlgorithm = "HS256";
inline constexpr const char* kIdTokenUse = "id";
inline constexpr const char* kCustomTokenUse = "custom";
// Refresh tokens are opaque: this prefix, then random hex.
inline constexpr const char* kRefreshTokenPrefix = "irt_";

// Tokens of the scripted stand-in service that unit tests sign in with:
//   "<prefix><base64 uid>[.<serial>].<hex HMAC-SHA-256 of the rest>"
// the identity token with a serial, the custom token without. The key guards
// nothing real: both ends are test programs.
inline constexpr const char* kStandInSigningText = "sheep-identity-stand-in-v1";
inline constexpr const char* kStandInIdTokenPrefix = "sit1.";
inline constexpr const char* kStandInCustomTokenPrefix = "sct1.";

}  // namespace protocol::identity
