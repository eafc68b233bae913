#pragma once
// Rewarded-ad rewards (application server).
//   - rules (signed in, app_id): the reward rules per currency and the
//     caller's claim state: {"currecy_ad_rewards_info": [{currency_name,
//     type_id, frequency_minutes, collectable_times, collectable_amounts,
//     first_one_free}], "user_claims_info": [{currency_name, type_id,
//     claimed_in_time_anchor_period, last_time_anchor_time,
//     next_time_anchor_time}], "user_currency_info": {...}}. A period that
//     has ended reads as 0 claims with empty anchors;
//   - claim (signed in, gated, app_id, currency_type, claim_user_id): one
//     reward of the current period. The first claim of a period is free when
//     the rules say so; every other claim spends one verified, unused
//     verification callback of the caller for that currency. The answer
//     carries updated_currency_info and the claim state's fields;
//   - verification (the ad network, no sign-in): the signed callback the
//     network posts before it rewards the player. Each callback id counts once.
// The custom data of an ad names the app and the currency index:
// kCustomDataPrefix + app id + kCustomDataSeparator + index + kCustomDataSuffix.
// The signature is the hex HMAC-SHA256, under the verification key both sides
// read from their settings, of VerificationMessage().
#include <cstdint>
#include <string>

#include "protocol/common.h"

namespace protocol::ads {

inline constexpr const char* kRulesPath = "/app/ads/reward-rules";
inline constexpr const char* kClaimPath = "/app/ads/claim";
inline constexpr const char* kVerificationPath = "/app/ads/verify";

// Claim form.
inline constexpr const char* kFieldCurrencyType = "currency_type";
// The user the claim was made by; a stored claim sent again under another
// signed-in user is refused with kCodeUserMismatch.
inline constexpr const char* kFieldClaimUserId = "claim_user_id";

// Answer keys.
inline constexpr const char* kRulesKey = "currecy_ad_rewards_info";
inline constexpr const char* kClaimsKey = "user_claims_info";
inline constexpr const char* kUserCurrencyKey = "user_currency_info";
inline constexpr const char* kCurrencyName = "currency_name";
inline constexpr const char* kTypeId = "type_id";
inline constexpr const char* kFrequencyMinutes = "frequency_minutes";
inline constexpr const char* kCollectableTimes = "collectable_times";
inline constexpr const char* kCollectableAmounts = "collectable_amounts";
inline constexpr const char* kFirstOneFree = "first_one_free";
inline constexpr const char* kClaimed = "claimed_in_time_anchor_period";
inline constexpr const char* kLastAnchor = "last_time_anchor_time";
inline constexpr const char* kNextAnchor = "next_time_anchor_time";
inline constexpr const char* kClaimUserId = "user_id";

// Verification callback form.
inline constexpr const char* kFieldVerifyUserId = "ssv_user_id";
inline constexpr const char* kFieldVerifyCustomData = "custom_data";
inline constexpr const char* kFieldVerifyCallbackId = "callback_id";
inline constexpr const char* kFieldVerifyAdUnit = "ad_unit";
inline constexpr const char* kFieldVerifyTimestampMs = "timestamp_ms";
inline constexpr const char* kFieldVerifySignature = "signature";

inline constexpr const char* kCustomDataPrefix = "app=";
inline constexpr const char* kCustomDataSeparator = ";currency=";
inline constexpr const char* kCustomDataSuffix = ";";

// The default of the verification key setting, the same on both sides.
inline constexpr const char* kDefaultVerificationKey = "sheepflock-local-ad-verification-key-4d1e8b07";
// Settings files: {"ad_verification_key": ..., "verification_url": ...}.
inline constexpr const char* kSettingsVerificationKey = "ad_verification_key";
inline constexpr const char* kSettingsVerificationUrl = "verification_url";

// Refusals.
inline constexpr const char* kCodeUnknownCurrency = "ad_reward_unknown_currency";
inline constexpr const char* kCodeLimitReached = "ad_reward_limit_reached";
inline constexpr const char* kCodeNotVerified = "ad_reward_not_verified";
inline constexpr const char* kCodeNoReward = "ad_reward_none";
inline constexpr const char* kCodeBadSignature = "ad_verification_bad_signature";
inline constexpr const char* kCodeReplayed = "ad_verification_replayed";
inline constexpr const char* kCodeBadCustomData = "ad_verification_bad_custom_data";
inline constexpr const char* kCodeUserMismatch = protocol::kCodeUserMismatch;

// Currency keys by their index, as the claim's currency_type names them.
inline constexpr const char* kCurrencyKeys[] = {"cash", "gem", "simple_screw", "light_bulb", "wooden_plank"};

inline std::string CustomData(const std::string& appId, int currencyIndex) {
  return kCustomDataPrefix + appId + kCustomDataSeparator + std::to_string(currencyIndex) + kCustomDataSuffix;
}

// What the signature covers, each field on its own line.
inline std::string VerificationMessage(const std::string& userId, const std::string& customData,
                                       const std::string& callbackId, const std::string& adUnit,
                                       int64_t timestampMs) {
  return userId + "\n" + customData + "\n" + callbackId + "\n" + adUnit + "\n" + std::to_string(timestampMs);
}

}  // namespace protocol::ads
