#pragma once
// The local server stand-in on a free loopback port for the life of a test.
// Its request log is kept in memory instead of going to stderr.
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/local_server.h"

class LocalServerFixture {
 public:
  // Throws when the server cannot start.
  explicit LocalServerFixture(std::shared_ptr<sheep::server::State> state = nullptr);
  ~LocalServerFixture();
  LocalServerFixture(const LocalServerFixture&) = delete;
  LocalServerFixture& operator=(const LocalServerFixture&) = delete;

  sheep::server::LocalServer& server() { return server_; }
  sheep::server::LocalServer* operator->() { return &server_; }
  int port() const { return server_.Port(); }
  std::vector<std::string> LogLines() const;
  // A client of the server that gives up after `timeoutSeconds` of silence.
  httplib::Client Client(int timeoutSeconds = 5) const;

 private:
  struct Log {
    std::mutex mutex;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  sheep::server::LocalServer server_;
};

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
