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

// URL sign-in through the external browser. A login client is a short-lived
// ticket: the app asks for one, opens its sign-in page in the browser, polls
// its status and, once the player signed in on the page, collects the result.
// The page sends the player back through the app's own link scheme; that link
// carries nothing but the wake-up, the result comes through the completion.
inline constexpr const char* kLoginClientPath = "/auth/url/login_client";
inline constexpr const char* kLoginClientRequestParam = "request";
inline constexpr const char* kLoginClientRequestValue = "new_login_client";
inline constexpr const char* kParamAppId = "app_id";
inline constexpr const char* kParamAppVisibility = "app_visibility_code";
// Answer keys; the client id, status check code, password and page part are
// also the field names of the status and completion forms.
inline constexpr const char* kFieldClientId = "client_id";
inline constexpr const char* kFieldClientPassword = "client_password";
inline constexpr const char* kFieldSigninUrl = "signin_url";
inline constexpr const char* kFieldSecurityNumber = "security_number";
inline constexpr const char* kFieldStatusCheckCode = "status_check_code";
inline constexpr const char* kFieldValidUntil = "valid_until";
// The end time's text is UTC in the form "yyyy-MM-dd HH:mm:ss".
// The sign-in page: the prefix, the login client's page part, then the client
// id, app id and visibility parameters.
inline constexpr const char* kSignInPageRoute = "/auth/url/page";
inline constexpr const char* kPageParamSignin = "s";
inline constexpr const char* kSignInPagePrefix = "/auth/url/page?s=";
inline constexpr const char* kPageParamClientId = "&client_id=";
inline constexpr const char* kPageParamAppId = "&app_id=";
inline constexpr const char* kPageParamAppVisibility = "&app_visibility_code=";
// The page's own form (what the player fills in on the website).
inline constexpr const char* kPageFieldUserName = "user_name";
inline constexpr const char* kPageFieldPassword = "password";
inline constexpr const char* kPageFieldGuest = "guest";  // "1": go on as a new guest
inline constexpr const char* kStatusPath = "/auth/url/status";
inline constexpr const char* kReadyPath = "ready";  // "true" once the player signed in
inline constexpr const char* kCompletionPath = "/auth/url/complete";
inline constexpr const char* kOkPath = "ok";
inline constexpr const char* kCustomTokenPath = "custom_token";
// The refresh token comes under kFieldGuestRefreshToken, as in the guest sign-in.
inline constexpr const char* kWebviewSecretKeyPath = "webview_secret_key";
inline constexpr const char* kCodeUnknownLoginClient = "unknown_login_client";
inline constexpr const char* kCodeLoginClientExpired = "login_client_expired";
inline constexpr const char* kCodeWrongCredentials = "wrong_credentials";

// Signed-in web pages: the web-view secret key buys a snap sign-in pass (one
// use, short-lived, bound to its user), which a website address then spends.
inline constexpr const char* kSnapPassPath = "/auth/snap_pass";
inline constexpr const char* kFieldWebviewSecretKey = "webview_secret_key";
inline constexpr const char* kSnapPassKey = "snap_pass";
inline constexpr const char* kSnapSignInPath = "/auth/snap_sign_in";
inline constexpr const char* kParamUserId = "user_id";
inline constexpr const char* kParamRedirect = "redirect";
inline constexpr const char* kParamPass = "pass";
inline constexpr const char* kSnapPassPrefix = "ssp_";
inline constexpr const char* kCodeInvalidWebviewKey = "invalid_webview_secret_key";
inline constexpr const char* kCodeInvalidPass = "invalid_snap_pass";
inline constexpr const char* kCodeForeignRedirect = "foreign_redirect";

// The user check's uid of a guest account starts with this.
inline constexpr const char* kGuestUidPrefix = "w-g";

// Account deletion: a signed-in caller asks for a nonce (one use, short-lived,
// bound to the caller), then spends it on deleting the whole account or only
// the app account. The status page shows a deletion request's state.
inline constexpr const char* kDeletionNoncePath = "/user/deletion/nonce";
inline constexpr const char* kCompleteDeletionPath = "/user/deletion/complete";
inline constexpr const char* kAppDeletionPath = "/user/deletion/app";
inline constexpr const char* kFieldDeletionNonce = "deletion_nonce";  // also the nonce answer's key
inline constexpr const char* kFieldDeletionConfirmation = "deletion_confirmation";
inline constexpr const char* kDeletionConfirmationValue = "delete_permanently";
// Complete deletion only: a whole number in [kDeletionRandomMin, kDeletionRandomMax], plain decimal.
inline constexpr const char* kFieldDeletionRandomNumber = "deletion_random_number";
inline constexpr int kDeletionRandomMin = 1000;
inline constexpr int kDeletionRandomMax = 9999;
// App-only deletion only: the app whose account goes (the road's own app id field travels with every call).
inline constexpr const char* kFieldDeletionAppId = "deletion_app_id";
inline constexpr const char* kDeletionNoncePrefix = "adn_";
// Answer of a complete deletion.
inline constexpr const char* kDeletionRequestRefKey = "deletion_request_ref";
inline constexpr const char* kDeletionRequestDisplayKey = "deletion_request_number";
// Already held for deletion: the account (complete) or the app account (app-only).
inline constexpr const char* kCodeAccountAlreadySetForDeletion = "account_already_set_for_deletion";
inline constexpr const char* kCodeAppAccountAlreadySetForDeletion = "app_account_already_set_for_deletion";
inline constexpr const char* kCodeInvalidDeletionNonce = "invalid_deletion_nonce";
inline constexpr const char* kCodeDeletionNotConfirmed = "deletion_not_confirmed";
inline constexpr const char* kCodeInvalidDeletionNumber = "invalid_deletion_random_number";
inline constexpr const char* kCodeUnknownDeletionRequest = "unknown_deletion_request";
// Status page (GET): ?request=<reference>&user_id=<user id>.
inline constexpr const char* kDeletionStatusPath = "/account/deletion/status";
inline constexpr const char* kParamDeletionRequest = "request";
inline constexpr const char* kDeletionStatePending = "pending";

}  // namespace protocol::website
