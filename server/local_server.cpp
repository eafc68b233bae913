#include "server/local_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "engine/base/uri.h"
#include "protocol/common.h"

namespace sheep::server {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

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

LocalServer::LocalServer(std::shared_ptr<State> state)
    : state_(state ? std::move(state) : std::make_shared<State>()), log_(StderrLog()) {}

LocalServer::~LocalServer() { Stop(); }

int LocalServer::Start(int port, const std::string& bindAddress) {
  if (bindAddress != kLoopback) {
    throw std::invalid_argument("the local server listens on 127.0.0.1 only, not " + bindAddress);
  }
  if (port < 0 || port > 65535) throw std::invalid_argument("port out of range");
  if (http_) throw std::logic_error("the local server is already running");

  auto http = std::make_unique<httplib::Server>();
  // One request per connection: httplib gives each connection a pool thread, and
  // idle kept-alive connections would hold those threads (and Stop) for a while.
  http->set_keep_alive_max_count(1);
  http->set_payload_max_length(8 * 1024 * 1024);
  auto serve = [this](const httplib::Request& in, httplib::Response& out) {
    auto started = std::chrono::steady_clock::now();
    Request request;
    request.method = in.method;
    for (const auto& [name, value] : in.headers) request.headers.emplace_back(Lower(name), value);
    size_t query = in.target.find('?');
    if (query != std::string::npos)
      ParseForm(std::string_view(in.target).substr(query + 1), request.form);
    if (Lower(in.get_header_value("Content-Type"))
            .starts_with("application/x-www-form-urlencoded")) {
      ParseForm(in.body, request.form);
    }
    request.body = in.body;

    Reply reply;
    const std::string& path = in.path;
    if (path == "/health") {
      reply = in.method == "GET" || in.method == "HEAD"
                  ? JsonReply({{"status", "ok"}})
                  : ErrorAnswer(405, protocol::kCodeMethodNotAllowed, "use GET");
    } else {
      static const struct {
        std::string_view prefix;
        Kind kind;
        int index;
      } kBases[] = {{"/web1", Kind::Website, 0},
                    {"/web2", Kind::Website, 1},
                    {"/app1", Kind::App, 0},
                    {"/app2", Kind::App, 1},
                    {"/identity", Kind::Identity, 0}};
      bool found = false;
      for (const auto& base : kBases) {
        if (!path.starts_with(base.prefix)) continue;
        std::string_view rest = std::string_view(path).substr(base.prefix.size());
        if (!rest.empty() && rest.front() != '/') continue;
        request.serverIndex = base.index;
        request.path = rest.empty() ? "/" : std::string(rest);
        reply = Dispatch(request, base.kind);
        found = true;
        break;
      }
      if (!found) reply = ErrorAnswer(404, protocol::kCodeNotFound, "no such address");
    }

    if (reply.status < 100 || reply.status > 599) {
      LogLine("handler for " + ForLog(path) + " gave status " + std::to_string(reply.status));
      reply = ErrorAnswer(500, protocol::kCodeInternalError, "the server failed");
    }
    out.status = reply.status;
    for (const auto& [name, value] : reply.headers) out.set_header(name, value);
    out.set_content(reply.body, reply.contentType);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - started)
                  .count();
    LogLine(in.method + " " + ForLog(path) + " " + std::to_string(reply.status) + " " +
            std::to_string(ms) + "ms");
  };
  const char* any = ".*";
  http->Get(any, serve);
  http->Post(any, serve);
  http->Put(any, serve);
  http->Patch(any, serve);
  http->Delete(any, serve);
  http->Options(any, serve);

  int bound = port == 0 ? http->bind_to_any_port(kLoopback)
                        : (http->bind_to_port(kLoopback, port) ? port : -1);
  if (bound <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));

  auto ended = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([server = http.get(), ended] {
    server->listen_after_bind();
    ended->store(true);
  });
  // stop() is ignored until the loop runs, so Stop could otherwise miss it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!http->is_running() && !ended->load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  http_ = std::move(http);
  port_ = bound;
  return bound;
}

void LocalServer::Stop() {
  if (!http_) return;
  http_->stop();
  thread_.join();
  http_.reset();
  port_ = 0;
}

bool LocalServer::Running() const { return http_ != nullptr; }

int LocalServer::Port() const { return port_; }

std::string LocalServer::Origin() const {
  return std::string("http://") + kLoopback + ":" + std::to_string(port_);
}

std::string LocalServer::WebsiteBase(int index) const {
  if (index != 0 && index != 1) throw std::out_of_range("website server index");
  return Origin() + (index == 0 ? "/web1" : "/web2");
}

std::string LocalServer::AppBase(int index) const {
  if (index != 0 && index != 1) throw std::out_of_range("app server index");
  return Origin() + (index == 0 ? "/app1" : "/app2");
}

std::string LocalServer::IdentityBase() const { return Origin() + "/identity"; }

void LocalServer::AddWebsiteRoute(std::string path, Handler handler) {
  AddRoute(Kind::Website, std::move(path), std::move(handler));
}

void LocalServer::AddAppRoute(std::string path, Handler handler) {
  AddRoute(Kind::App, std::move(path), std::move(handler));
}

void LocalServer::AddIdentityRoute(std::string path, Handler handler) {
  AddRoute(Kind::Identity, std::move(path), std::move(handler));
}

void LocalServer::AddRoute(Kind kind, std::string path, Handler handler) {
  if (!handler) throw std::invalid_argument("route without a handler");
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  std::unique_lock lock(routesMutex_);
  routes_[{kind, std::move(path)}] = std::make_shared<const Handler>(std::move(handler));
}

Reply LocalServer::Dispatch(const Request& request, Kind kind) const {
  std::shared_ptr<const Handler> handler;
  {
    std::shared_lock lock(routesMutex_);
    auto it = routes_.find({kind, request.path});
    if (it != routes_.end()) handler = it->second;
  }
  if (!handler) return ErrorAnswer(404, protocol::kCodeNotFound, "no such call");
  try {
    return (*handler)(request);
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
