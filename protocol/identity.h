#pragma once
// The identity server's calls: sign-in with a custom token or a provider
// credential, token refresh and sign-out, and the formats of the tokens it
// issues and takes. Errors come as the common error record.
#include "protocol/common.h"

namespace protocol::identity {

inline constexpr const char* kSignInWithCustomTokenPath = "/v1/signInWithCustomToken";
inline constexpr const char* kTokenPath = "/v1/token";
inline constexpr const char* kSignOutPath = "/v1/signOut";
inline constexpr const char* kSignInWithIdpPath = "/v1/signInWithIdp";
// Form fields.
inline constexpr const char* kFieldCustomToken = "token";
inline constexpr const char* kFieldGrantType = "grant_type";
inline constexpr const char* kGrantRefreshToken = "refresh_token";
inline constexpr const char* kFieldRefreshToken = "refresh_token";
// A provider credential: the provider id, its identity token, its access token
// (an authorization code) and, for providers that bind one, the raw nonce.
inline constexpr const char* kFieldProviderId = "provider_id";
inline constexpr const char* kFieldIdpIdToken = "id_token";
inline constexpr const char* kFieldIdpAccessToken = "access_token";
inline constexpr const char* kFieldRawNonce = "nonce";
inline constexpr const char* kProviderGoogle = "google.com";
inline constexpr const char* kProviderApple = "apple.com";
// Answer keys.
inline constexpr const char* kKeyIdToken = "idToken";
inline constexpr const char* kKeyRefreshToken = "refreshToken";
inline constexpr const char* kKeyExpiresIn = "expiresIn";  // seconds
inline constexpr const char* kKeyLocalId = "localId";      // the user's uid
// Provider sign-in answers also carry these.
inline constexpr const char* kKeyProviderId = "providerId";
inline constexpr const char* kKeyDisplayName = "displayName";
inline constexpr const char* kKeyIsNewUser = "isNewUser";
// Refusals.
inline constexpr const char* kCodeInvalidCustomToken = "invalid_custom_token";
using protocol::kCodeInvalidRefreshToken;
inline constexpr const char* kCodeUnsupportedGrant = "unsupported_grant_type";
inline constexpr const char* kCodeInvalidIdpResponse = "invalid_idp_response";
inline constexpr const char* kCodeInvalidNonce = "missing_or_invalid_nonce";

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

// Credentials of the stand-in sign-in providers (Google, Apple), which the
// identity server takes in a provider sign-in:
//   "<prefix><base64 JSON claims>.<hex HMAC-SHA-256 of the rest>"
// Claims: the provider id, the provider's user id, a display name (may be
// empty) and, in an Apple identity token, the nonce as the lowercase hex
// SHA-256 of the raw nonce. The identity token and the authorization code of
// one sign-in name the same user. The key guards nothing real.
inline constexpr const char* kStandInProviderSigningText = "sheep-provider-stand-in-v1";
inline constexpr const char* kStandInProviderIdTokenPrefix = "spi1.";
inline constexpr const char* kStandInProviderCodePrefix = "spc1.";
inline constexpr const char* kClaimIssuer = "iss";
inline constexpr const char* kClaimSubject = "sub";
inline constexpr const char* kClaimName = "name";
inline constexpr const char* kClaimNonce = "nonce";

}  // namespace protocol::identity
