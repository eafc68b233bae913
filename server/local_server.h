#pragma once
// Local stand-in for the game's website servers, application servers and
// identity service, all on one loopback port:
//   http://127.0.0.1:PORT/web1, /web2      website servers 0 and 1
//   http://127.0.0.1:PORT/app1, /app2      application servers 0 and 1
//   http://127.0.0.1:PORT/identity         identity service
//   GET /health                            {"status":"ok"}
// StartHttps adds the same layout over HTTPS on a second port.
// Features register their calls as routes below a base; one handler serves
// both servers of its kind and learns which one was asked.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "server/input_limits.h"
#include "server/log.h"
#include "server/state.h"

namespace httplib {
class Server;
}

namespace sheep::server {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
  int serverIndex = 0;  // 0 for web1/app1 (and the identity service), 1 for web2/app2
  std::string method;
  std::string path;  // below the base, e.g. "/user/check"
  Fields form;       // query fields, then urlencoded body fields, in order
  Fields headers;    // names lower-cased
  std::string body;

  std::string Field(std::string_view name) const;  // first value, "" when absent
  bool Has(std::string_view name) const;
  std::string Header(std::string_view name) const;  // `name` lower-case
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  Fields headers;
};

using Handler = std::function<Reply(const Request&)>;

struct RouteOptions {
  // A call that changes state takes POST only, so that no link, page address
  // or query string makes it; others answer any method. Such a route must
  // come through the request gate (a GatedHandler), else adding it throws.
  bool postOnly = false;
  // A POST-only route that keeps nothing in the state (the test-only control path).
  bool keepsNothing = false;
};

// A handler behind the request gate (server/road_routes.h), which alone makes these.
struct GatedHandler {
  std::function<Reply(const Request&)> serve;
  Reply operator()(const Request& request) const { return serve(request); }
};

Reply JsonReply(const nlohmann::json& body, int status = 200);
// {"errors":{"code":CODE,"message":TEXT}} with an error status (>= 400).
Reply ErrorAnswer(int status, std::string_view code, std::string_view message);
// The answer when a change could not be kept (State::Update gave false): the
// server failed, so a retry may still succeed.
Reply NotKeptAnswer();
// Text for an HTML page: the markup characters as character references.
std::string HtmlEscaped(std::string_view text);

class LocalServer {
 public:
  explicit LocalServer(std::shared_ptr<State> state = nullptr);  // null: in-memory state
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Serves on a background thread; port 0 picks a free one. Returns the port.
  // Throws std::invalid_argument for any address but 127.0.0.1 or a bad port,
  // std::runtime_error when the port cannot be bound, std::logic_error when running.
  int Start(int port = 0, const std::string& bindAddress = "127.0.0.1");
  void Stop();
  bool Running() const;
  int Port() const;

  // Also serves every route over HTTPS on 127.0.0.1, with a certificate for
  // 127.0.0.1, localhost and `extraNames` issued now by the CA kept in `caDir`
  // (made there on first use). Returns the port. Throws as Start does,
  // std::invalid_argument for a name that is not a plain host name, and
  // std::runtime_error when the CA cannot be made or read. Stop ends both.
  int StartHttps(const std::filesystem::path& caDir, int port = 0, std::vector<std::string> extraNames = {});
  int HttpsPort() const;
  // The CA certificate a client trusts to reach HttpsOrigin; empty until StartHttps.
  const std::filesystem::path& CaFile() const { return caFile_; }

  std::string Origin() const;       // "http://127.0.0.1:PORT"
  std::string HttpsOrigin() const;  // "https://127.0.0.1:PORT"
  std::string WebsiteBase(int index) const;
  // The path of website server `index` below the origin: "/web1" or "/web2".
  static std::string WebsitePrefix(int index);
  std::string AppBase(int index) const;
  std::string IdentityBase() const;

  // `path` below the base ("/user/check"); a second route on a path replaces the first.
  void AddWebsiteRoute(std::string path, Handler handler, RouteOptions options = {});
  void AddAppRoute(std::string path, Handler handler, RouteOptions options = {});
  void AddIdentityRoute(std::string path, Handler handler, RouteOptions options = {});

  // The apps served: a request whose form has an app_id that is none of these
  // is refused before its route runs. Default: the client's, protocol::kClientAppId.
  // Throws std::invalid_argument for no ids, or an id that is empty or longer
  // than the app_id field may be.
  void SetAppIds(std::vector<std::string> appIds);
  // How long form fields may be; a request with one past its limit is refused
  // before its route runs. Default: StandardFieldLimits().
  void SetFieldLimits(FieldLimits limits);

  // One line per request: method, path, status, milliseconds. Default: stderr.
  void SetLogSink(LogSink sink);
  State& state() { return *state_; }

  enum class Kind { Website, App, Identity };

 private:
  struct Route {
    Handler handler;
    RouteOptions options;
  };
  // What every request passes before its route.
  struct Door {
    FieldLimits limits;
    std::set<std::string, std::less<>> appIds;
  };
  struct Listener {
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    int port = 0;
  };

  void Listen(Listener& listener, std::unique_ptr<httplib::Server> http, int port);
  static void Close(Listener& listener);

  void AddRoute(Kind kind, std::string path, Handler handler, RouteOptions options);
  void Configure(httplib::Server& http);
  std::shared_ptr<const Door> CurrentDoor() const;
  void ChangeDoor(const std::function<void(Door&)>& change);
  std::optional<Reply> RefusedForm(const Request& request, std::string_view path) const;
  Reply Answer(Request& request, const std::string& path) const;
  Reply Dispatch(const Request& request, Kind kind, std::string_view fullPath) const;
  void LogLine(std::string_view line) const;

  std::shared_ptr<State> state_;
  mutable std::shared_mutex routesMutex_;
  std::map<std::pair<Kind, std::string>, std::shared_ptr<const Route>> routes_;
  std::shared_ptr<const Door> door_;  // under routesMutex_
  mutable std::mutex logMutex_;
  LogSink log_;

  Listener plain_;
  Listener secure_;
  std::filesystem::path caFile_;
};

}  // namespace sheep::server
