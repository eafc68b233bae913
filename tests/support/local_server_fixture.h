#pragma once
// The local server stand-in on a free loopback port (and, asked for, HTTPS on
// another) for the life of a test.
// Its request log is kept in memory instead of going to stderr. It serves the
// client's app id and those the tests use.
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/local_server.h"

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A server's answer: status 0 without one; the body as JSON, discarded when
// it does not read; the error code in it, empty without one.
struct RouteAnswer {
  int status = 0;
  std::string code;
  nlohmann::json body;
};

struct LocalServerOptions {
  // Also serve HTTPS, from the CA in `caDir` (empty: a temporary folder of the fixture's own).
  bool https = false;
  std::filesystem::path caDir;
  // Names the certificate carries besides 127.0.0.1 and localhost.
  std::vector<std::string> tlsNames;
};

class LocalServerFixture {
 public:
  // Throws when the server cannot start.
  explicit LocalServerFixture(std::shared_ptr<sheep::server::State> state = nullptr,
                              LocalServerOptions options = {});
  explicit LocalServerFixture(LocalServerOptions options) : LocalServerFixture(nullptr, std::move(options)) {}
  ~LocalServerFixture();
  LocalServerFixture(const LocalServerFixture&) = delete;
  LocalServerFixture& operator=(const LocalServerFixture&) = delete;

  sheep::server::LocalServer& server() { return server_; }
  sheep::server::LocalServer* operator->() { return &server_; }
  int port() const { return server_.Port(); }
  int httpsPort() const { return server_.HttpsPort(); }
  // The CA certificate to trust for HTTPS; empty without it.
  const std::filesystem::path& caFile() const { return server_.CaFile(); }
  std::vector<std::string> LogLines() const;
  // A client of the server that gives up after `timeoutSeconds` of silence.
  httplib::Client Client(int timeoutSeconds = 5) const;
  // Posts `form` to `path` (with its server prefix) and reads the answer.
  RouteAnswer PostForm(const std::string& path, const httplib::Params& form) const;
  // Posts `form` to the first app server's `path` for `appId`, signed in with that guest access token.
  RouteAnswer PostAppAsGuest(const std::string& path, httplib::Params form, const std::string& token,
                             const std::string& appId) const;
  // A guest access token from the website's renewal for that refresh token;
  // empty when the renewal is refused or unreadable.
  std::string GuestToken(const std::string& refreshToken) const;
  // The refresh token of a new guest from the website's guest sign-in;
  // empty when the sign-in is refused or unreadable.
  std::string NewGuestRefreshToken(const std::string& appId) const;
  // Adds a guest of that refresh token for `userId` and renews it: its access
  // token, empty when either step fails.
  std::string AddSignedInGuest(const std::string& refreshToken, const std::string& userId);
  // The same over HTTPS, trusting the server's CA and checking its name.
  httplib::Client HttpsClient(int timeoutSeconds = 5) const;

 private:
  struct Log {
    std::mutex mutex;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  std::optional<TempFolder> caFolder_;  // outlives the server
  sheep::server::LocalServer server_;
};

