#include "server/web_pages_routes.h"

#include <string_view>
#include <utility>
#include <vector>

#include "protocol/common.h"
#include "protocol/web_pages.h"
#include "server/identity_routes.h"
#include "server/tokens.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace pages = protocol::web_pages;

constexpr const char* kSessionsRoot = "website_pages";
constexpr const char* kSessionsName = "sessions";
constexpr const char* kSessionTokenPrefix = "ws_";
// The user check (app routes) writes the keys here too.
constexpr const char* kWebviewKeysRoot = "app_routes";
constexpr const char* kWebviewKeysName = "webview_keys";
// Path=/ so that the pages of both website servers see it.
constexpr const char* kCookieAttributes = "; Secure; HttpOnly; SameSite=Lax; Path=/";

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Pages and answers depend on the visitor's cookie, so nothing may keep them.
Reply NoStore(Reply reply) {
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

Reply TextAnswer(std::string body) { return NoStore(Reply{200, std::move(body), "text/plain", {}}); }

std::optional<std::string> VisitorOf(const State& state, const Request& request) {
  std::string token = SessionCookieOf(request);
  if (token.empty()) return std::nullopt;
  std::optional<WebsiteSession> session = FindWebsiteSession(state, token);
  if (!session) return std::nullopt;
  return session->user_id;
}

struct PageSpec {
  const char* path;
  const char* title;
  const char* linkText;
};
const PageSpec kPages[] = {{pages::kStartPagePath, pages::kStartPageTitle, "Start"},
                           {pages::kNewsPagePath, pages::kNewsPageTitle, "News"},
                           {pages::kPrivacyPagePath, pages::kPrivacyPageTitle, "Privacy"}};

std::string Param(const char* name, const char* value) { return std::string(name) + "=" + value; }

// The page-to-app messages a page offers. The '&' stays bare: no character
// reference starts with these names, and the stand-in reads hrefs as written.
std::vector<std::pair<std::string, std::string>> MessageLinks(bool signedIn) {
  auto action = [](const char* name) { return Param(pages::kActionParam, name); };
  std::vector<std::pair<std::string, std::string>> links = {
      {"Refresh settings", action(pages::kActionRefreshSettings)},
      {"Open in browser", action(pages::kActionOpenInBrowser)},
      {"Sign in", action(pages::kActionSignInRequest) + "&" + Param(pages::kConfirmParam, pages::kConfirmValue)},
      {"Say hello", action(pages::kActionLog) + "&" + Param(pages::kLogParam, "hello")},
      {"Sign-in state", action(pages::kActionSignInState) + "&" +
                            Param(pages::kStateParam, signedIn ? pages::kTrueMarker : pages::kFalseMarker)}};
  for (auto& link : links) link.second = pages::kMessagePrefix + link.second;
  return links;
}

// The functions a page declares, as the web view reads them; paths are
// absolute on the page's origin, so they carry the server's prefix.
json PageCalls(const std::string& prefix) {
  auto call = [&](const char* path, std::vector<std::string> params) {
    return json{{"path", prefix + path}, {"params", std::move(params)}};
  };
  return {{pages::kFunctionSignedIn, call(pages::kSignedInCallPath, {})},
          {pages::kFunctionUserId, call(pages::kUserIdCallPath, {})},
          {pages::kFunctionSignOut, call(pages::kSignOutCallPath, {})},
          {pages::kFunctionSignIn,
           call(pages::kSignInCallPath, {pages::kFieldUserId, pages::kFieldIdentityToken, pages::kFieldGuestToken,
                                         pages::kFieldWebviewSecretKey, pages::kFieldCookieConsent})}};
}

std::string PageHtml(const PageSpec& page, const std::string& prefix, const std::optional<std::string>& visitor) {
  std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscaped(page.title) +
                     "</title>\n<script type=\"application/x-page-calls\">" + PageCalls(prefix).dump() +
                     "</script>\n</head><body>\n<p>";
  html += visitor ? HtmlEscaped(pages::kSignedInLinePrefix + *visitor) : pages::kSignedOutLine;
  html += "</p>\n<p>";
  for (const PageSpec& other : kPages) {
    if (&other == &page) continue;
    html += "<a href=\"" + prefix + other.path + "\">" + other.linkText + "</a> ";
  }
  html += "</p>\n<p>";
  for (const auto& [text, href] : MessageLinks(visitor.has_value()))
    html += "<a href=\"" + href + "\">" + text + "</a> ";
  return html + "</p>\n</body></html>\n";
}

bool IsRead(const Request& request) { return request.method == "GET" || request.method == "HEAD"; }

Reply UseGet() {
  Reply refused = ErrorAnswer(405, protocol::kCodeMethodNotAllowed, "use GET");
  refused.headers.emplace_back("Allow", "GET");
  return refused;
}

Reply Page(const State& state, const Request& request, const PageSpec& page) {
  if (!IsRead(request)) return UseGet();
  std::string html = PageHtml(page, LocalServer::WebsitePrefix(request.serverIndex), VisitorOf(state, request));
  return NoStore(Reply{200, std::move(html), "text/html; charset=utf-8", {}});
}

// The port of a Host header, with its colon; "" when it names none.
std::string HostPort(std::string_view host) {
  size_t colon = host.rfind(':');
  if (colon == std::string_view::npos || host.find(']', colon) != std::string_view::npos) return {};
  std::string_view port = host.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return {};
  return ":" + std::string(port);
}

Reply Elsewhere(const Request& request) {
  if (!IsRead(request)) return UseGet();
  // Still loopback and the port the visitor came to, but not a host of ours.
  std::string target = "https://localhost" + HostPort(request.Header("host")) +
                       LocalServer::WebsitePrefix(request.serverIndex) + pages::kStartPagePath;
  return NoStore(Reply{302, "", "text/html", {{"Location", target}}});
}

Reply SignedIn(const State& state, const Request& request) {
  return TextAnswer(VisitorOf(state, request) ? pages::kTrueMarker : pages::kFalseMarker);
}

Reply UserId(const State& state, const Request& request) {
  return TextAnswer(VisitorOf(state, request).value_or(pages::kNullMarker));
}

Reply SignOut(State& state, const Request& request) {
  std::string token = SessionCookieOf(request);
  if (!token.empty() && !state.Update([&](Records& doc) { DropWebsiteSession(doc, token); })) return NotKeptAnswer();
  Reply reply = TextAnswer(pages::kSignedOutAnswer);
  reply.headers.emplace_back("Set-Cookie", std::string(pages::kSessionCookie) + "=; Max-Age=0" + kCookieAttributes);
  return reply;
}

Reply SignIn(State& state, const Request& request) {
  std::optional<RoadCaller> caller = VerifyRequestCaller(state, request);
  std::string userId = request.Field(pages::kFieldUserId);
  // One answer for every refusal, so that it tells nothing of which part failed.
  if (!caller || userId.empty() || caller->user_id != userId ||
      !WebviewKeyMatches(state, userId, request.Field(pages::kFieldWebviewSecretKey)))
    return NoStore(ErrorAnswer(403, pages::kCodeSignInRefused, "the web-view sign-in is not valid"));
  WebsiteSession session{userId, std::nullopt};
  if (request.Has(pages::kFieldCookieConsent)) session.cookie_consent = request.Field(pages::kFieldCookieConsent);
  std::string token = NewSessionToken();
  std::string previous = SessionCookieOf(request);
  bool kept = state.Update([&](Records& doc) {
    // The cookie is replaced, so the session it held has no further use.
    if (!previous.empty()) DropWebsiteSession(doc, previous);
    KeepWebsiteSession(doc, token, session);
  });
  if (!kept) return NotKeptAnswer();
  Reply reply = TextAnswer(pages::kTrueMarker);
  reply.headers.emplace_back("Set-Cookie", std::string(pages::kSessionCookie) + "=" + token + kCookieAttributes);
  return reply;
}

}  // namespace

std::string NewSessionToken() { return RandomHex(kSessionTokenPrefix, 24); }

void KeepWebsiteSession(Records& doc, const std::string& token, const WebsiteSession& session) {
  json record = {{"user_id", session.user_id}};
  if (session.cookie_consent) record["cookie_consent"] = *session.cookie_consent;
  doc.At(kSessionsRoot, kSessionsName, Digest(token)) = std::move(record);
}

void DropWebsiteSession(Records& doc, const std::string& token) {
  doc.Erase(kSessionsRoot, kSessionsName, Digest(token));
}

std::optional<WebsiteSession> FindWebsiteSession(const State& state, const std::string& token) {
  std::optional<WebsiteSession> found;
  if (token.empty()) return found;
  state.Read([&](const Records& doc) {
    const json* record = doc.Find(kSessionsRoot, kSessionsName, Digest(token));
    if (!record || !record->is_object()) return;
    auto userId = record->find("user_id");
    if (userId == record->end() || !userId->is_string() || userId->get<std::string>().empty()) return;
    found = WebsiteSession{userId->get<std::string>(), std::nullopt};
    auto consent = record->find("cookie_consent");
    if (consent != record->end() && consent->is_string()) found->cookie_consent = consent->get<std::string>();
  });
  return found;
}

std::string SessionCookieOf(const Request& request) {
  for (const auto& [name, value] : request.headers) {
    if (name != "cookie") continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      size_t end = rest.find(';');
      std::string_view pair = rest.substr(0, end);
      size_t equals = pair.find('=');
      if (equals != std::string_view::npos && Trimmed(pair.substr(0, equals)) == pages::kSessionCookie) {
        std::string_view cookie = Trimmed(pair.substr(equals + 1));
        if (!cookie.empty()) return std::string(cookie);
      }
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  return {};
}

void KeepWebviewKey(Records& doc, const std::string& userId, const std::string& key) {
  doc.At(kWebviewKeysRoot, kWebviewKeysName, userId) = Digest(key);
}

bool WebviewKeyMatches(const State& state, const std::string& userId, const std::string& key) {
  if (key.empty() || userId.empty()) return false;
  std::string stored;
  state.Read([&](const Records& doc) {
    const json* digest = doc.Find(kWebviewKeysRoot, kWebviewKeysName, userId);
    if (digest && digest->is_string()) stored = digest->get<std::string>();
  });
  return !stored.empty() && Digest(key) == stored;
}

void RegisterWebPagesRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  // The server owns both its state and its routes, so the routes may hold the state.
  State& state = server.state();
  auto add = [&](const char* path, Handler handler, RouteOptions options) {
    if (gate) handler = gate->Guard(LocalServer::Kind::Website, std::move(handler));
    server.AddWebsiteRoute(path, std::move(handler), options);
  };
  for (const PageSpec& page : kPages)
    add(page.path, [&state, &page](const Request& r) { return Page(state, r, page); }, {});
  add(pages::kElsewherePagePath, Elsewhere, {});

  using Call = Reply (*)(State&, const Request&);
  const struct {
    const char* path;
    Call call;
  } calls[] = {{pages::kSignedInCallPath, [](State& s, const Request& r) { return SignedIn(s, r); }},
               {pages::kUserIdCallPath, [](State& s, const Request& r) { return UserId(s, r); }},
               {pages::kSignOutCallPath, SignOut},
               {pages::kSignInCallPath, SignIn}};
  for (const auto& c : calls)
    add(c.path, [&state, call = c.call](const Request& r) { return call(state, r); }, {.postOnly = true});
}

}  // namespace sheep::server
