/*
 * Starts a local server for one test, captures its log in memory and wraps the requests that tests
 * repeat. The constructor sets app ids and the log sink before starting HTTP, then HTTPS if asked;
 * the destructor stops the server. The request helpers go through real HTTP with a new client each
 * time, and turn a failed guest step into an empty string rather than an exception.
 */
#include "support/local_server_fixture.h"

#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "protocol/common.h"
#include "protocol/website.h"
#include "server/road_routes.h"

namespace {

// The client's, and those the tests use.
const std::vector<std::string> kAppIds{protocol::kClientAppId, "com.test", "com.test.app", "com.sheep.test", "com.app",
                                       "com.other", "com.load", "app-test", "app"};

}  // namespace

LocalServerFixture::LocalServerFixture(std::shared_ptr<sheep::server::State> state, LocalServerOptions options)
    : server_(std::move(state)) {
  server_.SetAppIds(kAppIds);
  // The sink holds its own share of the log, so the log lives as long as the sink does. The lock
  // is needed because lines arrive from server threads while a test may be reading them.
  server_.SetLogSink([log = log_](std::string_view line) {
    std::lock_guard lock(log->mutex);
    log->lines.emplace_back(line);
  });
  // Port 0 lets the system pick a free port, so fixtures can run side by side; port() tells which
  // one it was.
  server_.Start(0);
  if (!options.https) return;
  // The temporary folder is made only when the caller names none, and is kept in a member so that
  // the certificate files last as long as the server.
  if (options.caDir.empty()) options.caDir = caFolder_.emplace().path();
  server_.StartHttps(options.caDir, 0, std::move(options.tlsNames));
}

LocalServerFixture::~LocalServerFixture() { server_.Stop(); }

std::vector<std::string> LocalServerFixture::LogLines() const {
  std::lock_guard lock(log_->mutex);
  return log_->lines;
}

std::string LocalServerFixture::GuestToken(const std::string& refreshToken) const {
  auto renewal = Client().Post(std::string("/web1") + protocol::website::kGuestRenewalPath,
                               httplib::Params{{protocol::website::kFieldGuestRefreshToken, refreshToken}});
  if (!renewal || renewal->status != 200) return {};
  const nlohmann::json answer = nlohmann::json::parse(renewal->body, nullptr, false);
  // Checked for an object first, because value() throws on a discarded or non-object answer.
  return answer.is_object() ? answer.value(protocol::kFieldGuestToken, std::string()) : std::string();
}

std::string LocalServerFixture::AddSignedInGuest(const std::string& refreshToken, const std::string& userId) {
  if (!sheep::server::AddGuest(server_.state(), refreshToken, userId)) return {};
  return GuestToken(refreshToken);
}

std::string LocalServerFixture::NewGuestRefreshToken(const std::string& appId) const {
  auto signIn = Client().Post(std::string("/web1") + protocol::website::kGuestSignInPath,
                              httplib::Params{{protocol::kFieldAppId, appId}});
  if (!signIn || signIn->status != 200) return {};
  const nlohmann::json answer = nlohmann::json::parse(signIn->body, nullptr, false);
  return answer.is_object() ? answer.value(protocol::website::kFieldGuestRefreshToken, std::string())
                            : std::string();
}

// A refusal still returns its status and body. The code is filled in only when the body holds an
// errors object, so an empty code does not by itself mean success.
RouteAnswer LocalServerFixture::PostForm(const std::string& path, const httplib::Params& form) const {
  auto r = Client().Post(path, form);
  if (!r) return {};
  RouteAnswer answer{r->status, {}, nlohmann::json::parse(r->body, nullptr, false)};
  if (answer.body.is_object() && answer.body.contains(protocol::kErrorsKey) &&
      answer.body[protocol::kErrorsKey].is_object())
    answer.code = answer.body[protocol::kErrorsKey].value("code", std::string());
  return answer;
}

// The form is taken by value so the caller's copy stays unchanged. Params is a multimap: a token
// or app id already in the form is kept, and this one is added beside it.
RouteAnswer LocalServerFixture::PostAppAsGuest(const std::string& path, httplib::Params form,
                                               const std::string& token, const std::string& appId) const {
  form.emplace(protocol::kFieldGuestToken, token);
  form.emplace(protocol::kFieldAppId, appId);
  return PostForm(std::string("/app1") + path, form);
}

httplib::Client LocalServerFixture::Client(int timeoutSeconds) const {
  httplib::Client client("127.0.0.1", port());
  client.set_connection_timeout(timeoutSeconds);
  client.set_read_timeout(timeoutSeconds);
  return client;
}

httplib::Client LocalServerFixture::HttpsClient(int timeoutSeconds) const {
  // The origin carries the https scheme, which is what makes this general client use TLS.
  httplib::Client client(server_.HttpsOrigin());
  client.set_ca_cert_path(caFile().string());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(timeoutSeconds);
  client.set_read_timeout(timeoutSeconds);
  return client;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sheep-server-XXXXXX").string();
  // mkdtemp creates the folder and writes its unique name over the X's in place, so pattern is the
  // real path only after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The error is dropped, since a destructor must not throw over a failed clean-up.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
