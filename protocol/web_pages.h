#pragma once
// The website's pages as the in-app web view shows them, and the page
// protocol between those pages and the app: the scripts the app runs in a
// page (each one call of a function the page declares, with JSON literal
// arguments), the calls those functions make to the website, and the
// messages a page sends back by navigating to the page-to-app scheme.
#include "protocol/common.h"

namespace protocol::web_pages {

// Below the website's base address.
inline constexpr const char* kStartPagePath = "/app";
inline constexpr const char* kNewsPagePath = "/app/news";
inline constexpr const char* kPrivacyPagePath = "/privacy";
// Redirects to a page of a host that is not one of ours (loopback only).
inline constexpr const char* kElsewherePagePath = "/app/elsewhere";
inline constexpr const char* kStartPageTitle = "Sheep Flock";
inline constexpr const char* kNewsPageTitle = "Sheep Flock News";
inline constexpr const char* kPrivacyPageTitle = "Sheep Flock Privacy";
// The line of a page's text that says who is signed in: the prefix, then the user id.
inline constexpr const char* kSignedInLinePrefix = "Signed in as ";
inline constexpr const char* kSignedOutLine = "Not signed in.";

// Page-to-app messages: <scheme>://message?action=...
inline constexpr const char* kAppScheme = "sheepflock-web";
inline constexpr const char* kMessagePrefix = "sheepflock-web://message?";
inline constexpr const char* kActionParam = "action";
inline constexpr const char* kActionSignInState = "signin_state";
inline constexpr const char* kActionSignInRequest = "signin_request";
inline constexpr const char* kActionOpenInBrowser = "open_in_browser";
inline constexpr const char* kActionRefreshSettings = "refresh_settings";
inline constexpr const char* kActionLog = "log";
inline constexpr const char* kStateParam = "state";
inline constexpr const char* kConfirmParam = "confirm";
inline constexpr const char* kLogParam = "message";
inline constexpr const char* kConfirmValue = "yes";

// Markers in script results and messages.
inline constexpr const char* kTrueMarker = "true";
inline constexpr const char* kNullMarker = "null";
inline constexpr const char* kFalseMarker = "false";

// The functions a page declares, and the website calls behind them.
inline constexpr const char* kFunctionSignedIn = "sheepWeb.isSignedIn";
inline constexpr const char* kFunctionUserId = "sheepWeb.userId";
inline constexpr const char* kFunctionSignOut = "sheepWeb.signOut";
inline constexpr const char* kFunctionSignIn = "sheepWeb.signIn";
inline constexpr const char* kSignedInCallPath = "/webview/state";
inline constexpr const char* kUserIdCallPath = "/webview/user";
inline constexpr const char* kSignOutCallPath = "/webview/sign_out";
inline constexpr const char* kSignInCallPath = "/webview/sign_in";
// The sign-in call's fields, in argument order.
using protocol::kFieldUserId;
using protocol::kFieldIdentityToken;
using protocol::kFieldGuestToken;
inline constexpr const char* kFieldWebviewSecretKey = "webview_secret_key";
inline constexpr const char* kFieldCookieConsent = "cookie_consent";
// What the sign-out call answers.
inline constexpr const char* kSignedOutAnswer = "signed out";
// The sign-in call's refusal: no such caller, another user's id, or a wrong web-view key.
inline constexpr const char* kCodeSignInRefused = "webview_sign_in_refused";

// The website's session cookie, set by the sign-in call and the snap sign-in.
inline constexpr const char* kSessionCookie = "session";

}  // namespace protocol::web_pages
