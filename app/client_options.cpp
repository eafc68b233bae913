/*
 * Turns the command line into a ClientOptions and derives the store and ad settings from it.
 * Parsing reports problems as text in the result's error field instead of throwing, and the
 * settings functions return none when their file cannot be read. Callers should look at error
 * before using anything else, since a failed parse leaves the options half filled. The settings
 * come after parsing, because the file names and the ad network's default address are taken from
 * the parsed options.
 */
#include "app/client_options.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "protocol/ads.h"
#include "protocol/purchases.h"

namespace sheep::app {
namespace {
// Empty entries are dropped, so "A,,B" gives A and B, and an empty text gives an empty list.
// Entries are otherwise kept exactly as written, including spaces.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

// Seconds as a plain non-negative number; none when the text is anything else.
std::optional<double> ParseSeconds(const std::string& text) {
  double s = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), s);
  // The end pointer must reach the end of the text, otherwise "5s" would pass as 5. An empty text
  // or a number too large for a double comes back as an error code.
  if (ec != std::errc() || p != text.data() + text.size() || s < 0) return std::nullopt;
  return s;
}

// HOST:PORT:ADDRESS with a plain host name, a port and a loopback address:
// a local run may give our site names to its own server, nothing else.
bool IsLoopbackResolve(const std::string& entry) {
  size_t first = entry.find(':'), second = first == std::string::npos ? first : entry.find(':', first + 1);
  if (second == std::string::npos) return false;
  std::string host = entry.substr(0, first), port = entry.substr(first + 1, second - first - 1),
              address = entry.substr(second + 1);
  if (host.empty() || port.empty() || port.size() > 5) return false;
  // The cast matters: isalnum and isdigit are undefined for negative values, which a plain char
  // can hold for non-ASCII bytes.
  for (char c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) return false;
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return address == "127.0.0.1";
}

// Removes every trailing slash, so that a path beginning with a slash can be appended without
// doubling it.
std::string TrimSlash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}
}  // namespace

std::string ClientUsage() {
  return "usage: sheep_client [--server URL] [--website-servers A,B] [--app-servers A,B]\n"
         "                    [--identity-server URL] [--ca-file FILE] [--resolve HOST:PORT:127.0.0.1] [--data-dir DIR] [--seconds N] [--log FILE] [--assets DIR]\n                    [--script FILE] [--until-active PATH] [--until-script-done]\n                    [--no-key-store] [--screenshot FILE [--at SECONDS]] [--store-settings FILE]\n                    [--ads-settings FILE]\n"
         "                    [--mix-music FILE.wav --seconds N]\n";
}

// Options apply from left to right and a later one overwrites an earlier one: --server followed by
// --app-servers keeps the separate application servers, while the reverse order replaces them.
// --resolve is the exception and adds an entry each time.
ClientOptions ParseClientOptions(const std::vector<std::string>& args) {
  ClientOptions o;
  // Takes the argument after the option and moves the loop's index onto it, so the value is not
  // read as an option next. The value is accepted as it stands, even if it begins with dashes. On
  // the last argument it sets the error, which ends the loop.
  auto need = [&](size_t& i) -> std::optional<std::string> {
    if (i + 1 >= args.size()) {
      o.error = args[i] + " needs a value";
      return std::nullopt;
    }
    return args[++i];
  };
  for (size_t i = 0; i < args.size() && o.error.empty(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--server") {
      if (auto v = need(i)) {
        std::string base = TrimSlash(*v);
        o.websiteServers = {base + "/web1", base + "/web2"};
        o.appServers = {base + "/app1", base + "/app2"};
        o.identityServer = base + "/identity";
      }
    } else if (a == "--website-servers") {
      if (auto v = need(i)) o.websiteServers = SplitList(*v);
    } else if (a == "--app-servers") {
      if (auto v = need(i)) o.appServers = SplitList(*v);
    } else if (a == "--identity-server") {
      if (auto v = need(i)) o.identityServer = TrimSlash(*v);
    } else if (a == "--ca-file") {
      if (auto v = need(i)) o.caFile = *v;
    } else if (a == "--resolve") {
      if (auto v = need(i)) {
        if (IsLoopbackResolve(*v))
          o.resolve.push_back(*v);
        else
          o.error = "--resolve needs HOST:PORT:127.0.0.1";
      }
    } else if (a == "--data-dir") {
      if (auto v = need(i)) o.dataDir = *v;
    } else if (a == "--screenshot") {
      if (auto v = need(i)) o.screenshot = *v;
    } else if (a == "--at") {
      if (auto v = need(i)) {
        o.screenshotAt = ParseSeconds(*v);
        if (!o.screenshotAt) o.error = "--at needs a number of seconds";
      }
    } else if (a == "--no-key-store") {
      o.noKeyStore = true;
    } else if (a == "--script") {
      if (auto v = need(i)) o.scriptFile = *v;
    } else if (a == "--until-script-done") {
      o.untilScriptDone = true;
    } else if (a == "--until-active") {
      if (auto v = need(i)) o.untilActive = *v;
    } else if (a == "--assets") {
      if (auto v = need(i)) o.assetsDir = *v;
    } else if (a == "--mix-music") {
      if (auto v = need(i)) o.mixMusic = *v;
    } else if (a == "--log") {
      if (auto v = need(i)) o.logFile = *v;
    } else if (a == "--store-settings") {
      if (auto v = need(i)) o.storeSettingsFile = *v;
    } else if (a == "--ads-settings") {
      if (auto v = need(i)) o.adsSettingsFile = *v;
    } else if (a == "--seconds") {
      if (auto v = need(i)) {
        o.seconds = ParseSeconds(*v);
        if (!o.seconds) o.error = "--seconds needs a number of seconds";
      }
    } else {
      o.error = "unknown option " + a;
    }
  }
  // These checks wait until the whole line is read, so the options of a pair may come in either
  // order. Each runs only while there is no error, so the first message is the one kept.
  if (o.error.empty() && o.screenshotAt && o.screenshot.empty()) o.error = "--at goes with --screenshot";
  // Tests whether --seconds was given, not its value, so 0 counts as given.
  if (o.error.empty() && !o.mixMusic.empty() && !o.seconds) o.error = "--mix-music goes with --seconds";
  if (o.error.empty() && o.untilScriptDone && o.scriptFile.empty()) o.error = "--until-script-done goes with --script";
  if (o.error.empty() && (o.websiteServers.size() == 1 || o.appServers.size() == 1)) {
    // One address serves as both entries of its list.
    if (o.websiteServers.size() == 1) o.websiteServers.push_back(o.websiteServers[0]);
    // Appending a vector's own element is well defined even when the vector has to reallocate.
    // Empty lists and lists of two or more stay as they are.
    if (o.appServers.size() == 1) o.appServers.push_back(o.appServers[0]);
  }
  return o;
}

eng::StoreSettings DefaultStoreSettings() {
  eng::StoreSettings settings{protocol::purchases::kDefaultStoreKey, {}};
  for (const auto& p : protocol::purchases::kProducts) {
    // The shown price always has two decimals, so 5 becomes "$5.00". The price must stay a
    // floating-point type, since %f reads a double from the variable arguments. The dollar sign
    // and the currency code below belong together.
    char price[32];
    std::snprintf(price, sizeof price, "$%.2f", p.price);
    settings.products.push_back({p.product_id, p.product_id, p.price, price, "USD"});
  }
  return settings;
}

// Without a settings file the error text is left untouched, so the caller should test the returned
// optional, not the string.
std::optional<eng::StoreSettings> StoreSettingsFor(const ClientOptions& options, std::string& error) {
  if (options.storeSettingsFile.empty()) return DefaultStoreSettings();
  return eng::ReadStoreSettings(options.storeSettingsFile, DefaultStoreSettings(), &error);
}

eng::AdsSettings DefaultAdsSettings(const ClientOptions& options) {
  // The ad network calls the first application server, as the ad account names it.
  const std::string server = options.appServers.empty() ? "" : options.appServers.front();
  // With no application server the address stays empty instead of becoming a bare path without a
  // host.
  return {protocol::ads::kDefaultVerificationKey, server.empty() ? "" : server + protocol::ads::kVerificationPath};
}

// The defaults handed to the reader are built from the same options, so they too follow the first
// application server.
std::optional<eng::AdsSettings> AdsSettingsFor(const ClientOptions& options, std::string& error) {
  if (options.adsSettingsFile.empty()) return DefaultAdsSettings(options);
  return eng::ReadAdsSettings(options.adsSettingsFile, DefaultAdsSettings(options), &error);
}

}  // namespace sheep::app
