// Keeping the web view's page signed in as the app's player, and the messages
// own pages send to the app. The sign-in script carries tokens and the secret
// key: neither it nor they reach the log.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

#include "core/main_script.h"
#include "core/own_site.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "core/webview_manager_script.h"
#include "engine/async/promise.h"
#include "engine/base/uri.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "protocol/web_pages.h"

namespace sheep {

namespace {

namespace pages = protocol::web_pages;

// Removed from every script result before it is compared; the first also
// marks a string literal in the sign-in script.
constexpr const char* kQuotingTexts[] = {"\"", "'", "\\"};
constexpr const char* kSignInScriptPrefix = "sheepWeb.signIn(";
constexpr const char* kSeparatorA = ", ";
constexpr const char* kSeparatorB = ", ";
constexpr const char* kSeparatorC = ", ";
constexpr const char* kSignInScriptSuffix = ");";
constexpr size_t kMaxPageLogChars = 200;

std::string CallScript(const char* function) { return std::string(function) + "();"; }

// Page text for the log: one line, bounded.
std::string PageLogText(std::string text) {
  if (text.size() > kMaxPageLogChars) text.resize(kMaxPageLogChars);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return text;
}

}  // namespace

std::string WebviewManagerScript::ScriptLiteral(const std::string& value) {
  // JSON string literals are script string literals; ASCII-only output keeps
  // line separators and broken UTF-8 from ending the literal either.
  return nlohmann::json(value).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string WebviewManagerScript::Unquote(std::string result) {
  for (const char* quoting : kQuotingTexts) {
    std::string q(quoting);
    for (size_t at = result.find(q); at != std::string::npos; at = result.find(q, at)) result.erase(at, q.size());
  }
  return result;
}

std::string WebviewManagerScript::BuildSignInScript() const {
  const PlayerData* data = Data();
  const UserBaseFunctionsScript* account = Account();
  std::string userId = data && data->user ? data->user->user_id : std::string();
  std::string consent = data && data->user ? data->user->cookie_consent : std::string();
  std::string idToken = account ? account->firebase_idToken : std::string();
  std::string guestToken = account ? account->guestAccessToken : std::string();
  std::string key = data && data->webview_secret_key ? *data->webview_secret_key : std::string();
  auto tokenOrNull = [](const std::string& token) {
    return token.empty() ? std::string(pages::kNullMarker) : ScriptLiteral(token);
  };
  return kSignInScriptPrefix + ScriptLiteral(userId) + kSeparatorA + tokenOrNull(idToken) + kSeparatorB +
         tokenOrNull(guestToken) + kSeparatorC + ScriptLiteral(key) + kSeparatorA + ScriptLiteral(consent) +
         kSignInScriptSuffix;
}

eng::Task<eng::WebViewScriptResult> WebviewManagerScript::RunScript(std::string script) {
  eng::Promise<eng::WebViewScriptResult> done;
  if (!current_webview) {
    eng::WebViewScriptResult none;
    none.error = "no web view";
    co_return none;
  }
  current_webview->RunJavaScript(script, [done](eng::WebViewScriptResult r) { done.Resolve(std::move(r)); });
  eng::WebViewScriptResult result = co_await done;
  co_return result;
}

bool WebviewManagerScript::HasUsableToken() const {
  const UserBaseFunctionsScript* a = Account();
  return a && ((a->user_signed_in && a->idToken_ready) || (a->guest_signed_in && a->guestAccessToken_ready));
}

void WebviewManagerScript::OpenPendingIfWithin(double seconds) {
  if (pendingUrl.empty() || Now() >= pendingUrlTime + seconds) return;
  std::string page = pendingUrl;
  WebviewGoToURLAndOpen(page);
}

void WebviewManagerScript::StartSignIn(bool force) {
  StartRoutine(WebviewSignInRoutine(force), "WebviewSignInRoutine");
}

void WebviewManagerScript::RestartSignInOnStartPage(bool force) {
  first_page_loaded = false;
  current_webview->Load(StartPageAddress());
  StartSignIn(force);
}

void WebviewManagerScript::StartUserCheck(int attempt) {
  StartRoutine(CheckWebviewUserRoutine(attempt), "CheckWebviewUserRoutine");
}

void WebviewManagerScript::StartSignOut(bool signInAfter) {
  signOutCompleted = false;
  webviewSignOutInProgress = true;
  StartRoutine(WebviewSignOutRoutine(signInAfter), "WebviewSignOutRoutine");
}

void WebviewManagerScript::ReauthenticateUserOnWebview() { StartSignIn(true); }

void WebviewManagerScript::SignOutOnWebview(bool) { StartSignOut(false); }

eng::Task<> WebviewManagerScript::WebviewSignInRoutine(bool force) {
  eng::Until tokenReady{[this] { return HasUsableToken(); }};
  co_await tokenReady;
  eng::Until pageLoaded{[this] { return first_page_loaded; }};
  co_await pageLoaded;
  eng::Until userKnown{[this] { return webviewUserIsSameOrEmpty; }};
  co_await userKnown;
  if (!force && webview_signed_in) co_return;
  lastReauthenticationTime = Now();
  if (!OnStartPage()) {
    Note("not on the start page; going back to it before the page sign-in");
    RestartSignInOnStartPage(force);
    co_return;
  }
  if (!force) {
    eng::WebViewScriptResult check = co_await RunScript(CallScript(pages::kFunctionSignedIn));
    if (check.ok && Unquote(check.result) == pages::kTrueMarker) {
      webview_signed_in = true;
      OpenPendingIfWithin(kPendingOpenSeconds);
      co_return;
    }
    if (!check.ok) Warn("signed-in check failed: " + check.error);
    webview_signed_in = false;
  }
  eng::Until hasUser{[this] {
    const PlayerData* d = Data();
    return d && d->user.has_value();
  }};
  co_await hasUser;
  // The page may have moved on while we waited: the key and tokens go only
  // to our own start page.
  if (!OnStartPage() || !OnOwnPage()) {
    Warn("the page is no longer our start page; the page sign-in starts over");
    RestartSignInOnStartPage(force);
    co_return;
  }
  eng::WebViewScriptResult signIn = co_await RunScript(BuildSignInScript());
  if (!signIn.ok) {
    Warn("page sign-in failed: " + signIn.error);
    co_return;
  }
  Note("page sign-in answered " + PageLogText(Unquote(signIn.result)));
  webview_signed_in = true;
  OpenPendingIfWithin(kPendingOpenSeconds);
}

eng::Task<> WebviewManagerScript::CheckWebviewUserRoutine(int attempt) {
  eng::Until pageLoaded{[this] { return first_page_loaded; }};
  co_await pageLoaded;
  if (attempt > 0) co_await eng::Seconds{kScriptRetrySeconds};
  if (attempt >= kScriptAttempts) co_return;
  eng::WebViewScriptResult result = co_await RunScript(CallScript(pages::kFunctionUserId));
  if (!result.ok) {
    Warn("page user check failed: " + result.error);
    StartUserCheck(attempt + 1);
    co_return;
  }
  std::string pageUser = Unquote(result.result);
  Note("the page's user: " + PageLogText(pageUser));
  const PlayerData* data = Data();
  const std::string* ownId = data && data->user ? &data->user->user_id : nullptr;
  if (!result.result.empty() && pageUser != pages::kNullMarker && (!ownId || pageUser != *ownId)) {
    Warn("the page shows another user than " + (ownId ? *ownId : std::string(pages::kNullMarker)) +
         "; signing the page out");
    StartSignOut(false);
    co_return;
  }
  if (!result.result.empty() && ownId && pageUser == *ownId) {
    webview_signed_in = true;
    webviewUserIsSameOrEmpty = true;
    co_return;
  }
  Note("nobody is signed in on the page");
  webviewUserIsSameOrEmpty = true;
}

eng::Task<> WebviewManagerScript::WebviewSignOutRoutine(bool signInAfter) {
  Note("signing the page out");
  eng::Until pageLoaded{[this] { return first_page_loaded; }};
  co_await pageLoaded;
  StartRoutine(RunWebviewSignOutScript(0), "RunWebviewSignOutScript");
  float started = Now();
  eng::Until finished{[this, started] { return signOutCompleted || Now() - started > kSignOutWaitSeconds; }};
  co_await finished;
  webviewSignOutInProgress = false;
  StartUserCheck(0);
  if (signInAfter) StartSignIn(false);
}

eng::Task<> WebviewManagerScript::RunWebviewSignOutScript(int attempt) {
  if (attempt > 0) co_await eng::Seconds{kScriptRetrySeconds};
  if (attempt >= kScriptAttempts) co_return;
  eng::WebViewScriptResult result = co_await RunScript(CallScript(pages::kFunctionSignOut));
  if (!result.ok) {
    Warn("page sign-out failed: " + result.error);
    StartRoutine(RunWebviewSignOutScript(attempt + 1), "RunWebviewSignOutScript");
    co_return;
  }
  Note("page sign-out answered " + PageLogText(Unquote(result.result)));
  signOutCompleted = true;
  webview_signed_in = false;
}

void WebviewManagerScript::OnSignInState(const std::string& state) {
  Note("the page says signed in: " + PageLogText(state));
  if (state != pages::kTrueMarker) {
    webview_signed_in = false;
    return;
  }
  webview_signed_in = true;
  OpenPendingIfWithin(kPendingOpenByStateSeconds);
}

void WebviewManagerScript::HandleWebviewMessage(const std::string& address) {
  Note("page message " + PageLogText(address));
  // Only our own pages speak for the app.
  if (!OnOwnPage()) {
    Warn("a message from a page that is not ours is ignored");
    return;
  }
  std::optional<eng::Uri> uri = eng::Uri::Parse(address);
  if (!uri) {
    Warn("the message cannot be parsed; ignored");
    return;
  }
  if (uri->query.empty()) {
    Warn("a message without a query is ignored");
    return;
  }
  std::vector<eng::QueryParam> params = eng::QueryParams(uri->query);
  if (params.empty()) {
    Warn("a message without parameters is ignored");
    return;
  }
  auto value = [&params](const char* name) {
    auto it = std::find_if(params.begin(), params.end(), [name](const auto& p) { return p.first == name; });
    return it == params.end() ? std::string() : it->second;
  };
  std::string action = value(pages::kActionParam);
  if (action.empty()) {
    Warn("a message without an action is ignored");
    return;
  }
  Note("page action " + PageLogText(action));
  if (action == pages::kActionSignInState) {
    OnSignInState(value(pages::kStateParam));
  } else if (action == pages::kActionSignInRequest) {
    if (value(pages::kConfirmParam) == pages::kConfirmValue) StartSignIn(true);
  } else if (action == pages::kActionOpenInBrowser) {
    refreshSettingsOnFocus = true;
    WebviewOpen(false);
    if (UserBaseFunctionsScript* account = Account()) account->OpenURLOnBrowserWithAutoSignIn(kBrowserPageAddress);
  } else if (action == pages::kActionRefreshSettings) {
    // A page can send this as often as it likes: throttled.
    if (UserBaseFunctionsScript* account = Account()) account->StartSettingsRefresh("asked by a page", true);
  } else if (action == pages::kActionLog) {
    Note("page says: " + PageLogText(value(pages::kLogParam)));
  }
}

}  // namespace sheep
