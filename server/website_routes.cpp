#include "server/website_routes.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/base/date_time.h"
#include "engine/base/uri.h"
#include "protocol/common.h"
#include "protocol/web_pages.h"
#include "protocol/website.h"
#include "server/app_route_helpers.h"
#include "server/clock.h"
#include "server/identity_routes.h"
#include "server/tokens.h"
#include "server/web_pages_routes.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace website = protocol::website;

constexpr const char* kPagesRoot = "website_pages";
constexpr const char* kAccountsName = "accounts";
constexpr const char* kGuestUserIdPrefix = "g";

std::string ValidUntilText(int64_t ms) {
  eng::DateTime t = eng::DateTime::FromUnixMs(ms);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year(), t.Month(), t.Day(), t.Hour(),
                t.Minute(), t.Second());
  return text;
}

bool DigestMatches(const std::string& digest, const std::string& secret) {
  return !secret.empty() && !digest.empty() && Digest(secret) == digest;
}

struct LoginClient {
  std::string passwordDigest, statusCodeDigest, signinUrl, appId;
  int64_t validUntilMs = 0;
  std::string userId;  // set when the player signed in on the page
  bool guest = false;
  bool completed = false;
};

struct SnapPass {
  std::string userId;
  int64_t validUntilMs = 0;
};

struct Pages {
  Pages(State& s, WebsiteRouteOptions o) : state(s), options(std::move(o)) {}
  State& state;
  WebsiteRouteOptions options;
  std::mutex m;
  std::map<std::string, LoginClient> clients;
  std::map<std::string, SnapPass> passes;  // by digest

  int64_t Now() const { return options.nowMs(); }

  void DropExpired(int64_t now) {
    std::erase_if(clients, [now](const auto& c) { return c.second.validUntilMs < now; });
    std::erase_if(passes, [now](const auto& p) { return p.second.validUntilMs < now; });
  }

  Reply NewLoginClient(const Request& r) {
    if (r.Field(website::kLoginClientRequestParam) != website::kLoginClientRequestValue)
      return ErrorAnswer(400, protocol::kCodeNotFound, "unknown request");
    std::string appId = r.Field(website::kParamAppId);
    if (appId.empty()) return ErrorAnswer(400, website::kCodeMissingAppId, "the app id is needed");
    std::string id = RandomHex("lc_", 12), password = RandomHex("", 24), page = RandomHex("", 8),
                code = RandomHex("", 16);
    int64_t until = Now() + options.loginClientLifetimeSeconds * 1000;
    {
      std::lock_guard lk(m);
      DropExpired(Now());
      clients[id] = LoginClient{Digest(password), Digest(code), page, appId, until, {}, false, false};
    }
    return JsonReply({{website::kFieldClientId, id},
                      {website::kFieldClientPassword, password},
                      {website::kFieldSigninUrl, page},
                      {website::kFieldSecurityNumber, RandomHex("", 3)},
                      {website::kFieldStatusCheckCode, code},
                      {website::kFieldValidUntil, ValidUntilText(until)}});
  }

  // The ticket the page names, while it may still be signed in with.
  LoginClient* PageClient(const Request& r) {
    auto it = clients.find(r.Field(website::kFieldClientId));
    if (it == clients.end() || it->second.signinUrl != r.Field(website::kPageParamSignin) || it->second.validUntilMs < Now() ||
        it->second.completed)
      return nullptr;
    return &it->second;
  }

  Reply Page(const Request& r) {
    std::lock_guard lk(m);
    LoginClient* client = PageClient(r);
    if (!client) return ErrorAnswer(404, website::kCodeUnknownLoginClient, "this sign-in page has ended");
    if (r.method != "POST") {
      return Reply{200,
                   "<html><body><form method=\"post\"><input name=\"user_name\"><input name=\"password\" "
                   "type=\"password\"><button>Sign in</button><button name=\"guest\" value=\"1\">Play as guest"
                   "</button></form></body></html>",
                   "text/html", {}};
    }
    // The first sign-in on a ticket holds: a second one must not swap in another account.
    if (!client->userId.empty()) return ErrorAnswer(409, website::kCodeUnknownLoginClient, "already signed in here");
    if (r.Field(website::kPageFieldGuest) == "1") {
      std::string userId = RandomHex(kGuestUserIdPrefix, 12);
      client->userId = userId;
      client->guest = true;
    } else {
      auto userId = CheckAccount(r.Field(website::kPageFieldUserName), r.Field(website::kPageFieldPassword));
      if (!userId) return ErrorAnswer(403, website::kCodeWrongCredentials, "user name or password is wrong");
      client->userId = *userId;
    }
    auto link = options.appLinks.find(client->appId);
    if (link == options.appLinks.end()) return Reply{200, "<html><body>Signed in.</body></html>", "text/html", {}};
    return Reply{303, "", "text/html", {{"Location", link->second}}};
  }

  std::optional<std::string> CheckAccount(const std::string& userName, const std::string& password) {
    std::optional<std::string> userId;
    state.Read([&](const Records& doc) {
      const json* account = doc.Find(kPagesRoot, kAccountsName, userName);
      if (!account || !account->is_object()) return;
      std::string salt = account->value("salt", ""), digest = account->value("digest", "");
      if (DigestMatches(digest, salt + password)) userId = account->value("user_id", "");
    });
    if (userId && userId->empty()) userId.reset();
    return userId;
  }

  // The ticket a status poll or the completion names, when its check code fits.
  LoginClient* CheckedClient(const Request& r) {
    auto it = clients.find(r.Field(website::kFieldClientId));
    if (it == clients.end() || !DigestMatches(it->second.statusCodeDigest, r.Field(website::kFieldStatusCheckCode)))
      return nullptr;
    return &it->second;
  }

  Reply Status(const Request& r) {
    std::lock_guard lk(m);
    LoginClient* client = CheckedClient(r);
    if (!client) return ErrorAnswer(404, website::kCodeUnknownLoginClient, "no such login client");
    if (client->validUntilMs < Now()) return ErrorAnswer(410, website::kCodeLoginClientExpired, "it has ended");
    bool ready = !client->userId.empty() && !client->completed;
    return JsonReply({{website::kReadyPath, ready ? "true" : "false"}});
  }

  Reply Complete(const Request& r) {
    LoginClient taken;
    {
      std::lock_guard lk(m);
      LoginClient* client = CheckedClient(r);
      if (!client || !DigestMatches(client->passwordDigest, r.Field(website::kFieldClientPassword)) ||
          client->signinUrl != r.Field(website::kFieldSigninUrl) || client->appId != r.Field(protocol::kFieldAppId))
        return ErrorAnswer(404, website::kCodeUnknownLoginClient, "no such login client");
      if (client->validUntilMs < Now()) return ErrorAnswer(410, website::kCodeLoginClientExpired, "it has ended");
      if (client->userId.empty() || client->completed) return JsonReply({{website::kOkPath, "false"}});
      client->completed = true;  // one completion per ticket
      taken = *client;
    }
    std::string webviewKey = RandomHex(website::kWebviewKeyPrefix, 24);
    std::string refreshToken = taken.guest ? RandomHex(website::kGuestRefreshTokenPrefix, 32) : "";
    bool kept = state.Update([&](Records& doc) {
      // Where the user check keeps its keys too, so either one buys a pass.
      KeepWebviewKey(doc, taken.userId, webviewKey);
      if (taken.guest) {
        doc.At("accounts", "users", taken.userId) = {{"guest", true}, {"app_id", taken.appId}};
        AddGuestTo(doc, refreshToken, taken.userId);
      }
    });
    if (!kept) return NotKeptAnswer();
    json answer = {{website::kOkPath, "true"},
                   {website::kCustomTokenPath, taken.guest ? "" : MintCustomToken(state, taken.userId)},
                   {website::kFieldGuestRefreshToken, refreshToken},
                   {website::kWebviewSecretKeyPath, webviewKey}};
    return JsonReply(answer);
  }

  Reply IssueSnapPass(const Request& r, const RoadCaller& caller) {
    if (!WebviewKeyMatches(state, caller.user_id, r.Field(website::kFieldWebviewSecretKey)))
      return ErrorAnswer(403, website::kCodeInvalidWebviewKey, "the web-view key is not valid");
    std::string pass = RandomHex(website::kSnapPassPrefix, 24);
    std::lock_guard lk(m);
    DropExpired(Now());
    passes[Digest(pass)] = SnapPass{caller.user_id, Now() + options.snapPassLifetimeSeconds * 1000};
    return JsonReply({{website::kSnapPassKey, pass}});
  }

  bool OwnRedirect(const Request& r, const std::string& target) const {
    auto uri = eng::Uri::Parse(target);
    if (!uri) return false;
    // The stand-in's own pages, on the origin the browser came to.
    std::string host = r.Header("host");
    if (uri->scheme == "http" && !host.empty() && target.starts_with("http://" + host + "/")) return true;
    if (uri->scheme != "https") return false;
    for (const std::string& d : options.ownDomains)
      if (uri->host == d || (uri->host.size() > d.size() && uri->host.ends_with("." + d))) return true;
    return false;
  }

  Reply SnapSignIn(const Request& r) {
    std::optional<SnapPass> pass;
    {
      std::lock_guard lk(m);
      // Spent on its first showing, whatever comes of it.
      auto it = passes.find(Digest(r.Field(website::kParamPass)));
      if (it != passes.end()) {
        pass = it->second;
        passes.erase(it);
      }
    }
    if (!pass || pass->validUntilMs < Now() || pass->userId != r.Field(website::kParamUserId))
      return ErrorAnswer(403, website::kCodeInvalidPass, "the sign-in pass is not valid");
    std::string target = r.Field(website::kParamRedirect);
    if (!OwnRedirect(r, target)) return ErrorAnswer(400, website::kCodeForeignRedirect, "not one of our pages");
    std::string session = NewSessionToken();
    bool kept = state.Update([&](Records& doc) { KeepWebsiteSession(doc, session, {pass->userId, std::nullopt}); });
    if (!kept) return NotKeptAnswer();
    std::string cookie =
        std::string(protocol::web_pages::kSessionCookie) + "=" + session + "; Secure; HttpOnly; SameSite=Lax";
    return Reply{303, "", "text/html", {{"Location", target}, {"Set-Cookie", cookie}}};
  }
};

}  // namespace

void RegisterWebsiteRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, WebsiteRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto pages = std::make_shared<Pages>(server.state(), std::move(options));
  using Kind = LocalServer::Kind;
  auto add = [&](const char* path, Reply (Pages::*call)(const Request&), RouteOptions routeOptions) {
    Handler handler = [pages, call](const Request& r) { return ((*pages).*call)(r); };
    if (gate) handler = gate->Guard(Kind::Website, std::move(handler));
    server.AddWebsiteRoute(path, std::move(handler), routeOptions);
  };
  // A new ticket binds nothing to anyone, so a plain address may ask for one.
  add(website::kLoginClientPath, &Pages::NewLoginClient, {});
  add(website::kSignInPageRoute, &Pages::Page, {});
  add(website::kStatusPath, &Pages::Status, {.postOnly = true});
  add(website::kCompletionPath, &Pages::Complete, {.postOnly = true});
  add(website::kSnapSignInPath, &Pages::SnapSignIn, {});

  State& state = server.state();
  CallerHandler issue = [pages](const Request& r, const RoadCaller& c) { return pages->IssueSnapPass(r, c); };
  server.AddWebsiteRoute(website::kSnapPassPath, SignedInHandler(state, gate, Kind::Website, std::move(issue)),
                         {.postOnly = true});
}

bool SetWebsiteAccount(State& state, const std::string& userName, const std::string& password,
                       const std::string& userId) {
  std::string salt = RandomHex("", 16);
  return state.Update([&](Records& doc) {
    doc.At(kPagesRoot, kAccountsName, userName) = {
        {"user_id", userId}, {"salt", salt}, {"digest", Digest(salt + password)}};
  });
}

}  // namespace sheep::server
