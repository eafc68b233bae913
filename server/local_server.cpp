#include "server/local_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "engine/base/json_fields.h"
#include "engine/base/uri.h"
#include "protocol/common.h"
#include "server/local_ca.h"
#include "server/worker_pool.h"

namespace sheep::server {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
// The largest request body taken, in bytes: the client's form posts are a few
// kilobytes, and the state keeps what they carry.
constexpr size_t kMaxBodyBytes = 256 * 1024;
// How long a connection may wait before its request starts, pause while
// sending it, and pause while taking the answer.
constexpr time_t kFirstByteSeconds = 2;
constexpr time_t kReadSeconds = 2;
constexpr time_t kWriteSeconds = 5;
// Connections served at once; more wait for a free thread.
constexpr size_t kMaxWorkers = 256;
// Connections the kernel holds for the server before it accepts them.
constexpr int kListenBacklog = 1024;

void CheckPort(int port) {
  if (port < 0 || port > 65535) throw std::invalid_argument("port out of range");
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void ParseForm(std::string_view text, Fields& out) {
  while (!text.empty()) {
    size_t end = text.find('&');
    std::string_view pair = text.substr(0, end);
    if (!pair.empty()) {
      size_t equals = pair.find('=');
      std::string_view name = pair.substr(0, equals);
      std::string_view value =
          equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1);
      out.emplace_back(eng::UrlDecode(name, true), eng::UrlDecode(value, true));
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Paths come decoded; keep control characters out of the log.
std::string ForLog(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

// The body, read up to the payload limit; none when it could not be read.
std::optional<std::string> ReadBody(const httplib::Request& in, const httplib::ContentReader* reader) {
  if (!reader) return in.body;
  std::string body;
  bool read = in.is_multipart_form_data()
                  ? (*reader)([](const httplib::MultipartFormData&) { return true; },
                              [](const char*, size_t) { return true; })  // no route reads parts
                  : (*reader)([&body](const char* data, size_t size) {
                      body.append(data, size);
                      return true;
                    });
  if (!read) return std::nullopt;
  return body;
}

Request ToRequest(const httplib::Request& in, std::string body) {
  Request request;
  request.method = in.method;
  for (const auto& [name, value] : in.headers) request.headers.emplace_back(Lower(name), value);
  size_t query = in.target.find('?');
  if (query != std::string::npos) ParseForm(std::string_view(in.target).substr(query + 1), request.form);
  if (Lower(in.get_header_value("Content-Type")).starts_with("application/x-www-form-urlencoded"))
    ParseForm(body, request.form);
  request.body = std::move(body);
  return request;
}

// Form text ends up in the state and in answers, which are JSON and so UTF-8.
bool FormIsText(const Fields& form) {
  for (const auto& [name, value] : form) {
    if (!eng::json::IsValidUtf8(name) || !eng::json::IsValidUtf8(value)) return false;
  }
  return true;
}

// Every app_id of the form, not only the first that routes read.
bool AppIdsServed(const std::set<std::string, std::less<>>& served, const Fields& form) {
  for (const auto& [name, value] : form) {
    if (name == protocol::kFieldAppId && !served.contains(value)) return false;
  }
  return true;
}

std::string FindIn(const Fields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return {};
}

}  // namespace

std::string Request::Field(std::string_view name) const { return FindIn(form, name); }

bool Request::Has(std::string_view name) const {
  for (const auto& field : form) {
    if (field.first == name) return true;
  }
  return false;
}

std::string Request::Header(std::string_view name) const { return FindIn(headers, name); }

Reply JsonReply(const nlohmann::json& body, int status) {
  Reply reply;
  reply.status = status;
  reply.body = body.dump();
  return reply;
}

Reply ErrorAnswer(int status, std::string_view code, std::string_view message) {
  if (status < 400 || status > 599)
    throw std::invalid_argument("ErrorAnswer needs an error status");
  return JsonReply({{protocol::kErrorsKey, {{protocol::kErrorCodeKey, code}, {protocol::kErrorMessageKey, message}}}},
                   status);
}

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

Reply NotKeptAnswer() { return ErrorAnswer(500, protocol::kCodeDatabaseError, "the change could not be kept"); }

LocalServer::LocalServer(std::shared_ptr<State> state)
    : state_(state ? std::move(state) : std::make_shared<State>()),
      door_(std::make_shared<const Door>(Door{StandardFieldLimits(), {protocol::kClientAppId}})),
      log_(StderrLog()) {}

LocalServer::~LocalServer() { Stop(); }

void LocalServer::Configure(httplib::Server& http) {
  // One request per connection: httplib gives each connection a pool thread, and
  // idle kept-alive connections would hold those threads (and Stop) for a while.
  http.set_keep_alive_max_count(1);
  // A connection that sends nothing, or stops halfway, gives its thread back soon.
  http.set_keep_alive_timeout(kFirstByteSeconds);
  http.set_read_timeout(kReadSeconds);
  http.set_write_timeout(kWriteSeconds);
  http.new_task_queue = [] { return new WorkerPool(kMaxWorkers); };
  http.set_payload_max_length(kMaxBodyBytes);

  // Bodies are read here, not by httplib, whose own reading of form bodies
  // stops far below kMaxBodyBytes.
  auto serve = [this](const httplib::Request& in, httplib::Response& out, const httplib::ContentReader* reader) {
    auto started = std::chrono::steady_clock::now();
    std::optional<std::string> body = ReadBody(in, reader);
    Reply reply;
    if (!body) {
      // httplib has set the status (413 past the limit).
      reply.status = out.status >= 400 ? out.status : 400;
      reply.contentType = "text/plain";
    } else {
      Request request = ToRequest(in, std::move(*body));
      std::optional<Reply> refused = RefusedForm(request, in.path);
      reply = refused ? std::move(*refused) : Answer(request, in.path);
    }
    if (reply.status < 100 || reply.status > 599) {
      LogLine("handler for " + ForLog(in.path) + " gave status " + std::to_string(reply.status));
      reply = ErrorAnswer(500, protocol::kCodeInternalError, "the server failed");
    }
    out.status = reply.status;
    for (const auto& [name, value] : reply.headers) out.set_header(name, value);
    out.set_content(reply.body, reply.contentType);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    LogLine(in.method + " " + ForLog(in.path) + " " + std::to_string(reply.status) + " " + std::to_string(ms) + "ms");
  };
  auto plain = [serve](const httplib::Request& in, httplib::Response& out) { serve(in, out, nullptr); };
  auto withBody = [serve](const httplib::Request& in, httplib::Response& out, const httplib::ContentReader& reader) {
    serve(in, out, &reader);
  };
  const char* any = ".*";
  http.Get(any, plain);
  http.Post(any, withBody);
  http.Put(any, withBody);
  http.Patch(any, withBody);
  http.Delete(any, withBody);
  http.Options(any, plain);
}

std::optional<Reply> LocalServer::RefusedForm(const Request& request, std::string_view path) const {
  if (!FormIsText(request.form)) return ErrorAnswer(400, protocol::kCodeInvalidText, "form fields must be UTF-8 text");
  std::optional<FieldPastLimit> past = FirstFieldPastLimit(CurrentDoor()->limits, request.form);
  if (!past) return std::nullopt;
  // The name only: the value may be a token, and is long anyway.
  const std::string what = past->nameTooLong ? "a field name" : "field " + ForLog(past->name);
  const std::string limit = std::to_string(past->limit) + " bytes";
  LogLine("refused " + request.method + " " + ForLog(path) + ": " + what + " is longer than " + limit);
  return ErrorAnswer(400, protocol::kCodeFieldTooLong, what + " is longer than " + limit);
}

Reply LocalServer::Answer(Request& request, const std::string& path) const {
  if (path == "/health") {
    return request.method == "GET" || request.method == "HEAD"
               ? JsonReply({{"status", "ok"}})
               : ErrorAnswer(405, protocol::kCodeMethodNotAllowed, "use GET");
  }
  static const struct {
    std::string_view prefix;
    Kind kind;
    int index;
  } kBases[] = {{"/web1", Kind::Website, 0},
                {"/web2", Kind::Website, 1},
                {"/app1", Kind::App, 0},
                {"/app2", Kind::App, 1},
                {"/identity", Kind::Identity, 0}};
  for (const auto& base : kBases) {
    if (!path.starts_with(base.prefix)) continue;
    std::string_view rest = std::string_view(path).substr(base.prefix.size());
    if (!rest.empty() && rest.front() != '/') continue;
    request.serverIndex = base.index;
    request.path = rest.empty() ? "/" : std::string(rest);
    return Dispatch(request, base.kind, path);
  }
  return ErrorAnswer(404, protocol::kCodeNotFound, "no such address");
}

int LocalServer::Start(int port, const std::string& bindAddress) {
  if (bindAddress != kLoopback) {
    throw std::invalid_argument("the local server listens on 127.0.0.1 only, not " + bindAddress);
  }
  CheckPort(port);
  if (plain_.http) throw std::logic_error("the local server is already running");
  Listen(plain_, std::make_unique<httplib::Server>(), port);
  return plain_.port;
}

int LocalServer::StartHttps(const std::filesystem::path& caDir, int port, std::vector<std::string> extraNames) {
  CheckPort(port);
  // Before the CA is opened, so that a bad name leaves nothing made.
  for (const std::string& name : extraNames) {
    if (!IsPlainHostName(name)) throw std::invalid_argument("not a plain host name: " + name);
  }
  if (secure_.http) throw std::logic_error("the local server already serves HTTPS");
  Made<LocalCa> ca = OpenLocalCa(caDir);
  if (!ca.value) throw std::runtime_error(ca.error);
  Made<TlsIdentity> leaf = IssueLoopbackLeaf(ca.value->identity, extraNames);
  if (!leaf.value) throw std::runtime_error(leaf.error);
  auto https = std::make_unique<httplib::SSLServer>(
      [identity = std::move(*leaf.value)](SSL_CTX& context) { return UseIdentity(context, identity); });
  if (!https->is_valid()) throw std::runtime_error("the server certificate was refused");
  Listen(secure_, std::move(https), port);
  caFile_ = ca.value->certFile;
  return secure_.port;
}

void LocalServer::Listen(Listener& listener, std::unique_ptr<httplib::Server> http, int port) {
  Configure(*http);
  // httplib listens with a backlog of 5, so a burst of clients would wait for
  // their connect to be tried again. Its socket hook hands over the listening
  // socket, which listens again with a longer queue once bound.
  auto listening = std::make_shared<socket_t>(INVALID_SOCKET);
  http->set_socket_options([listening](socket_t sock) {
    httplib::default_socket_options(sock);
    *listening = sock;
  });
  int bound = port == 0 ? http->bind_to_any_port(kLoopback)
                        : (http->bind_to_port(kLoopback, port) ? port : -1);
  if (bound <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  if (*listening != INVALID_SOCKET) ::listen(*listening, kListenBacklog);

  auto ended = std::make_shared<std::atomic<bool>>(false);
  listener.thread = std::thread([server = http.get(), ended] {
    server->listen_after_bind();
    ended->store(true);
  });
  // stop() is ignored until the loop runs, so Stop could otherwise miss it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!http->is_running() && !ended->load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  listener.http = std::move(http);
  listener.port = bound;
}

void LocalServer::Close(Listener& listener) {
  if (!listener.http) return;
  listener.http->stop();
  listener.thread.join();
  listener.http.reset();
  listener.port = 0;
}

void LocalServer::Stop() {
  Close(plain_);
  Close(secure_);
}

bool LocalServer::Running() const { return plain_.http != nullptr || secure_.http != nullptr; }

int LocalServer::Port() const { return plain_.port; }

int LocalServer::HttpsPort() const { return secure_.port; }

std::string LocalServer::Origin() const {
  return std::string("http://") + kLoopback + ":" + std::to_string(plain_.port);
}

std::string LocalServer::HttpsOrigin() const {
  return std::string("https://") + kLoopback + ":" + std::to_string(secure_.port);
}

std::string LocalServer::WebsiteBase(int index) const { return Origin() + WebsitePrefix(index); }

std::string LocalServer::WebsitePrefix(int index) {
  if (index != 0 && index != 1) throw std::out_of_range("website server index");
  return index == 0 ? "/web1" : "/web2";
}

std::string LocalServer::AppBase(int index) const {
  if (index != 0 && index != 1) throw std::out_of_range("app server index");
  return Origin() + (index == 0 ? "/app1" : "/app2");
}

std::string LocalServer::IdentityBase() const { return Origin() + "/identity"; }

void LocalServer::AddWebsiteRoute(std::string path, Handler handler, RouteOptions options) {
  AddRoute(Kind::Website, std::move(path), std::move(handler), options);
}

void LocalServer::AddAppRoute(std::string path, Handler handler, RouteOptions options) {
  AddRoute(Kind::App, std::move(path), std::move(handler), options);
}

void LocalServer::AddIdentityRoute(std::string path, Handler handler, RouteOptions options) {
  AddRoute(Kind::Identity, std::move(path), std::move(handler), options);
}

void LocalServer::AddRoute(Kind kind, std::string path, Handler handler, RouteOptions options) {
  if (!handler) throw std::invalid_argument("route without a handler");
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  // A change outside the gate would be applied again when its request is sent again.
  if (options.postOnly && !options.keepsNothing && !handler.target<GatedHandler>())
    throw std::logic_error("the route " + path + " changes state but does not go through the request gate");
  std::unique_lock lock(routesMutex_);
  routes_[{kind, std::move(path)}] = std::make_shared<const Route>(Route{std::move(handler), options});
}

void LocalServer::SetAppIds(std::vector<std::string> appIds) {
  if (appIds.empty()) throw std::invalid_argument("the server serves at least one app id");
  ChangeDoor([&appIds](Door& door) {
    const size_t limit = door.limits.ValueLimit(protocol::kFieldAppId);
    for (const std::string& id : appIds) {
      if (id.empty() || id.size() > limit)
        throw std::invalid_argument("an app id is 1 to " + std::to_string(limit) + " bytes: " + ForLog(id));
    }
    door.appIds = {std::make_move_iterator(appIds.begin()), std::make_move_iterator(appIds.end())};
  });
}

void LocalServer::SetFieldLimits(FieldLimits limits) {
  ChangeDoor([&limits](Door& door) { door.limits = std::move(limits); });
}

std::shared_ptr<const LocalServer::Door> LocalServer::CurrentDoor() const {
  std::shared_lock lock(routesMutex_);
  return door_;
}

// Requests being served keep the door they started with.
void LocalServer::ChangeDoor(const std::function<void(Door&)>& change) {
  std::unique_lock lock(routesMutex_);
  auto next = std::make_shared<Door>(*door_);
  change(*next);
  door_ = std::move(next);
}

Reply LocalServer::Dispatch(const Request& request, Kind kind, std::string_view fullPath) const {
  std::shared_ptr<const Route> route;
  std::shared_ptr<const Door> door;
  {
    std::shared_lock lock(routesMutex_);
    auto it = routes_.find({kind, request.path});
    if (it != routes_.end()) route = it->second;
    door = door_;
  }
  if (!route) return ErrorAnswer(404, protocol::kCodeNotFound, "no such call");
  if (route->options.postOnly && request.method != "POST") {
    Reply refused = ErrorAnswer(405, protocol::kCodeMethodNotAllowed, "use POST");
    refused.headers.emplace_back("Allow", "POST");
    return refused;
  }
  // After the address and the method, which say more; before the route, so
  // that no app of another id gets an account, a balance or a record.
  if (!AppIdsServed(door->appIds, request.form)) {
    LogLine("refused " + request.method + " " + ForLog(fullPath) + ": an app id not served");
    return ErrorAnswer(400, protocol::kCodeUnknownAppId, "this server does not serve that app");
  }
  try {
    return route->handler(request);
  } catch (const std::exception&) {
    // The exception text may quote request data, so it stays out of the log.
    LogLine("handler for " + ForLog(request.path) + " failed");
    return ErrorAnswer(500, protocol::kCodeInternalError, "the server failed");
  }
}

void LocalServer::SetLogSink(LogSink sink) {
  std::lock_guard lock(logMutex_);
  log_ = std::move(sink);
}

void LocalServer::LogLine(std::string_view line) const {
  std::lock_guard lock(logMutex_);
  if (log_) log_(line);
}

}  // namespace sheep::server
