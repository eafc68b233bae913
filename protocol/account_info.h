#pragma once
// The website server's small reports about the player's device: the push
// token it may send push messages to, and the country the player is in.
#include "protocol/common.h"

namespace protocol::account_info {

// Push token (signed in): app id and visibility, the token's kind and the token.
inline constexpr const char* kPushTokenPath = "/user/push_token";
// The store-purchase claims name their token's kind in the same field.
inline constexpr const char* kFieldTokenType = "token_type";
inline constexpr const char* kPushTokenTypeValue = "firebase_cloud_messaging";
inline constexpr const char* kFieldPushToken = "push_token";
inline constexpr const char* kCodeMissingPushToken = "missing_push_token";
inline constexpr const char* kCodeUnknownTokenType = "unknown_token_type";

// Country (signed in): the device's region as a hint, a two-letter ISO 3166
// code; the answer is {"country":{"id":N,"code":"XX"}}.
inline constexpr const char* kCountryPath = "/user/country";
inline constexpr const char* kFieldRegion = "region";
inline constexpr const char* kCountryIdPath = "country.id";
inline constexpr const char* kCodeUnknownCountry = "unknown_country";

}  // namespace protocol::account_info
