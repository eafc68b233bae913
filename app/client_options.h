#pragma once
// Command line of the client executable.
#include <optional>
#include <string>
#include <vector>

#include "engine/native/ads_client.h"
#include "engine/native/store_billing.h"

namespace sheep::app {

struct ClientOptions {
  std::vector<std::string> websiteServers;  // two website-server base addresses
  std::vector<std::string> appServers;      // two application-server base addresses
  std::string identityServer;               // identity service base address
  std::string caFile;                       // PEM of the authorities trusted for HTTPS (default: the system's)
  std::vector<std::string> resolve;         // HOST:PORT:127.0.0.1 entries: that host name reaches the loopback server
  std::string dataDir = "run/client-data";
  std::optional<double> seconds;            // run this long; none: until interrupted
  std::string logFile;                      // also write the log there
  std::string storeSettingsFile;            // the store's products and key (default: the built-in ones)
  std::string adsSettingsFile;              // the ad network's verification key and address (default: built in)
  std::string scriptFile;                   // timed taps to play
  std::string untilActive;                  // end the run once this object path is shown
  bool untilScriptDone = false;             // end the run once the script's last step has played
  std::string assetsDir;                    // text sheets and pictures (default: the build's)
  bool noKeyStore = false;                  // leave the key store out of the scene
  std::string screenshot;                   // write a PNG of the screen there
  std::optional<double> screenshotAt;       // ... after this many seconds (default: at the end)
  std::string mixMusic;                     // with --seconds: write what the game plays over them to this WAV
  std::string error;                        // set when the command line is bad
  bool help = false;
};

// --server URL sets every base address from the local server's layout
// (URL/web1, URL/web2, URL/app1, URL/app2, URL/identity); --website-servers A,B
// and --app-servers A,B set them apart.
ClientOptions ParseClientOptions(const std::vector<std::string>& args);
// The store the app sells through: the products and key of --store-settings,
// else the built-in product list and the key the local server also defaults
// to. None, with `error` set, when the file cannot be read.
std::optional<eng::StoreSettings> StoreSettingsFor(const ClientOptions& options, std::string& error);
eng::StoreSettings DefaultStoreSettings();
// The ad network the app shows ads from: the key and verification address of
// --ads-settings, else the key the local server also defaults to and the
// first application server's verification path. None, with `error` set, when
// the file cannot be read.
std::optional<eng::AdsSettings> AdsSettingsFor(const ClientOptions& options, std::string& error);
std::string ClientUsage();

}  // namespace sheep::app
