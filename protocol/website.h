#pragma once
// The website server's calls: guest sign-in and guest-token renewal, the user
// check and the app account's reactivation. General info is in common.h.
#include "protocol/common.h"

namespace protocol::website {

// Guest sign-in: a new guest user; the answer carries its guest refresh token.
inline constexpr const char* kGuestSignInPath = "/auth/guest/sign_in";
inline constexpr const char* kFieldGuestRefreshToken = "guest_refresh_token";  // also the sign-in answer's key
inline constexpr const char* kCodeMissingAppId = "missing_app_id";

// Guest-token renewal: a guest access token (kFieldGuestToken) for a guest refresh token.
inline constexpr const char* kGuestRenewalPath = "/auth/guest/renew";
using protocol::kCodeInvalidRefreshToken;

// Tokens the website issues are opaque to clients: a prefix, then random hex.
inline constexpr const char* kGuestRefreshTokenPrefix = "grt_";
inline constexpr const char* kGuestAccessTokenPrefix = "gat_";
inline constexpr const char* kWebviewKeyPrefix = "wvk_";

// User check.
inline constexpr const char* kUserCheckPath = "/user/check";
// The list field names the extra records the answer should carry, as a JSON list of texts.
inline constexpr const char* kFieldInclude = "include";
inline constexpr const char* kIncludeItem = "user_app_info";
inline constexpr const char* kIncludeListPrefix = "[\"";
inline constexpr const char* kIncludeListSeparator = "\",\"";
inline constexpr const char* kIncludeListSuffix = "\"]";
inline constexpr const char* kFieldWebviewKeyRequest = "webview_secret_key_request";
inline constexpr const char* kWebviewKeyRequestValue = "1";
inline constexpr const char* kFieldDeviceOs = "device_os";
inline constexpr const char* kFieldDevice = "device";
using protocol::kFieldLanguage;
// Codes and values of the user check's answer.
inline constexpr const char* ResetChoiceErrorCode = "account_reset_choice";
inline constexpr const char* ResetOfferErrorCode = "account_problem_reset_offer";
inline constexpr const char* ResetOnlyErrorCode = "account_problem_reset_only";
inline constexpr const char* WelcomeUserResult = "welcome";
inline constexpr const char* GreetUserResult = "greet";

// Reactivation of a deleted app account.
inline constexpr const char* kReactivationPath = "/user/app/reactivate";

}  // namespace protocol::website
