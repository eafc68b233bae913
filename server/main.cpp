// sheep_server: the local stand-in of the game's servers.
//   sheep_server [--port N] [--state FILE] [--log FILE] [--control] [--app-id ID]...
//                [--ca-dir DIR [--https-port N] [--tls-name NAME]...] [--store-settings FILE]
//                [--ads-settings FILE]
// The first line on stdout is "listening on http://127.0.0.1:PORT"; with
// --ca-dir the second is "listening on https://127.0.0.1:PORT", whose
// certificate comes from the CA kept in DIR (clients trust DIR/ca.pem). It
// names 127.0.0.1, localhost and each --tls-name (a plain host name).
// --state names the SQLite database the server keeps its data in (made when
// absent; a file in the former JSON form is imported and moved aside); without
// it the data live in memory. --control opens the test-only control path
// (server/road_routes.h). --app-id names an app served, once for each; a
// request with another app_id is refused. Without it the server serves the
// client's, com.tolvern.sheepflock. --store-settings names the store's
// settings file (JSON), whose store_key checks the purchase receipts; without
// it the store's default key does. --ads-settings names the ads' settings
// file (JSON), whose ad_verification_key checks the ad network's verification
// callbacks; without it the default key does.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/all_routes.h"
#include "server/local_ca.h"
#include "server/local_server.h"

namespace {

int Usage() {
  std::cerr << "usage: sheep_server [--port N] [--state FILE] [--log FILE] [--control] [--app-id ID]... [--store-settings FILE]\n"
               "                    [--ads-settings FILE]\n"
               "                    [--ca-dir DIR [--https-port N] [--tls-name NAME]...]\n";
  return 2;
}

bool ParsePort(std::string_view value, int& port) {
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
  if (error == std::errc() && end == value.data() + value.size() && port >= 0 && port <= 65535) return true;
  std::cerr << "sheep_server: bad port " << value << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  int httpsPort = 0;
  std::filesystem::path caDir;
  std::vector<std::string> tlsNames;
  std::vector<std::string> appIds;
  std::string stateFile;
  std::string logFile;
  bool control = false;
  sheep::server::PurchaseRouteOptions purchases;
  sheep::server::AdRewardRouteOptions ads;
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
    if (arg == "--port" || arg == "--https-port") {
      if (!ParsePort(value, arg == "--port" ? port : httpsPort)) return 2;
    } else if (arg == "--ca-dir") {
      caDir = value;
    } else if (arg == "--tls-name") {
      if (!sheep::server::IsPlainHostName(value)) {
        std::cerr << "sheep_server: not a plain host name: " << value << "\n";
        return 2;
      }
      tlsNames.emplace_back(value);
    } else if (arg == "--app-id") {
      appIds.emplace_back(value);
    } else if (arg == "--state") {
      stateFile = value;
    } else if (arg == "--log") {
      logFile = value;
    } else if (arg == "--store-settings") {
      std::string error;
      std::optional<sheep::server::PurchaseRouteOptions> read = sheep::server::ReadPurchaseSettings(value, &error);
      if (!read) {
        std::cerr << "sheep_server: " << error << "\n";
        return 2;
      }
      purchases = std::move(*read);
    } else if (arg == "--ads-settings") {
      std::string error;
      std::optional<sheep::server::AdRewardRouteOptions> read = sheep::server::ReadAdRewardSettings(value, &error);
      if (!read) {
        std::cerr << "sheep_server: " << error << "\n";
        return 2;
      }
      ads = std::move(*read);
    } else {
      return Usage();
    }
  }
  if ((httpsPort != 0 || !tlsNames.empty()) && caDir.empty()) return Usage();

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
    if (!appIds.empty()) server.SetAppIds(appIds);
    sheep::server::RegisterAllRoutes(server, {.control = control}, std::move(purchases), std::move(ads));
    if (control) log("control path open (for tests only)");
    server.Start(port);
    if (!caDir.empty()) server.StartHttps(caDir, httpsPort, tlsNames);
    // Both before either line, so a reader of the first may wait for the second.
    std::cout << "listening on " << server.Origin() << std::endl;
    if (!caDir.empty()) std::cout << "listening on " << server.HttpsOrigin() << std::endl;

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
