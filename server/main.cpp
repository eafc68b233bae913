// sheep_server: the local stand-in of the game's servers.
//   sheep_server [--port N] [--state FILE] [--log FILE] [--control]
// The first line on stdout is "listening on http://127.0.0.1:PORT".
// --control opens the test-only control path (server/road_routes.h).
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "server/local_server.h"
#include "server/all_routes.h"

namespace {

int Usage() {
  std::cerr << "usage: sheep_server [--port N] [--state FILE] [--log FILE] [--control]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::string stateFile;
  std::string logFile;
  bool control = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    }
    if (arg == "--control") {
      control = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    std::string_view value = argv[++i];
    if (arg == "--port") {
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (error != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
        std::cerr << "sheep_server: bad port " << value << "\n";
        return 2;
      }
    } else if (arg == "--state") {
      stateFile = value;
    } else if (arg == "--log") {
      logFile = value;
    } else {
      return Usage();
    }
  }

  // Block the stop signals before any thread starts so that only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  sheep::server::LogSink log = sheep::server::StderrLog();
  if (!logFile.empty()) {
    log = sheep::server::FileLog(logFile);
    if (!log) {
      std::cerr << "sheep_server: cannot open log file " << logFile << "\n";
      return 1;
    }
  }

  try {
    auto state = stateFile.empty() ? std::make_shared<sheep::server::State>()
                                   : std::make_shared<sheep::server::State>(stateFile, log);
    sheep::server::LocalServer server(state);
    server.SetLogSink(log);
    sheep::server::RegisterAllRoutes(server, {.control = control});
    if (control) log("control path open (for tests only)");
    server.Start(port);
    std::cout << "listening on " << server.Origin() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    log(received == SIGINT ? "stopping (SIGINT)" : "stopping (SIGTERM)");
    server.Stop();
  } catch (const std::exception& error) {
    std::cerr << "sheep_server: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
