// Why did a request get no answer? Pings the game's servers and three public
// hosts for at most 3.5 s and says in one banner whether the servers fail,
// cannot be reached, or the device is offline.
#include <map>
#include <memory>

#include "core/user_base_functions_script.h"
#include "engine/base/uri.h"
#include "engine/core/log.h"
#include "engine/native/natives.h"
#include "engine/net/host_probe.h"
#include "engine/runtime/engine.h"
#include "ui/display_notification_manager.h"

namespace sheep {

namespace {

// Counted from the end of the look-ups and shared by both waits; equal to the 3500 ms each ping
// gets.
constexpr double kLimitSeconds = 3.5;
constexpr double kServerPollSeconds = 0.1;
constexpr int kPingTimeoutMs = 3500;
// Well-known public resolvers: when one answers, the device is online.
constexpr const char* kPublicHosts[] = {"1.1.1.1", "8.8.8.8", "9.9.9.9"};

constexpr const char* kConnectionIcon = "icons/connection";
constexpr const char* kServersUnreachableTitle = "Servers unreachable";
constexpr const char* kServersUnreachableTitleKey = "road_servers_unreachable_title";
constexpr const char* kNoInternetText = "There is no internet connection. Please check your connection and try again.";
constexpr const char* kNoInternetTextKey = "road_no_internet_text";

bool Replied(const std::shared_ptr<eng::PingHandle>& ping) { return ping && ping->Replied(); }

double Now() { return eng::Time::realtimeSinceStartup(); }

}  // namespace

void UserBaseFunctionsScript::CheckAndShowInternetConnectionError(std::vector<std::string> about_servers) {
  StartRoutine(ConnectionDiagnosis(std::move(about_servers)), "CheckAndShowInternetConnectionError");
}

// Looks up and pings the servers, waits for a first reply, then picks one banner. The list is
// taken by value because the coroutine goes on after its caller has returned.
eng::Task<> UserBaseFunctionsScript::ConnectionDiagnosis(std::vector<std::string> about_servers) {
  try {
    auto lookup = eng::Natives::Get<eng::HostLookup>();
    auto pinger = eng::Natives::Get<eng::Pinger>();
    if (!lookup || !pinger) {
      eng::Log::Warn("account: no host look-up or pinger on this device; connection not diagnosed");
      co_return;
    }

    // One after the other, before the first wait.
    std::vector<std::string> servers = websiteurl_array;
    servers.insert(servers.end(), appserverurl_array.begin(), appserverurl_array.end());
    std::map<std::string, std::shared_ptr<eng::PingHandle>> serverPings;
    for (const std::string& base : servers) {
      // A base is scheme, host and maybe a port and a path: the host is what resolves.
      auto uri = eng::Uri::Parse(base);
      // A bad address costs just its own ping; the other servers still count.
      if (!uri || uri->host.empty()) {
        eng::Log::Error("account: no host name in server address " + base);
        continue;
      }
      std::shared_ptr<eng::HostLookupHandle> found = lookup->Start(uri->host);
      // Named: GCC 12 mishandles a temporary awaiter with a destructor that is ready at once.
      eng::Until resolved{[found] { return !found || found->IsDone(); }};
      // A null handle counts as done, so the wait ends and the test below skips this server.
      co_await resolved;
      std::vector<std::string> addresses = found ? found->Addresses() : std::vector<std::string>{};
      if (!found || !found->Succeeded() || addresses.empty()) {
        eng::Log::Error("account: host look-up failed for " + uri->host);
        continue;
      }
      Note("diagnosis: " + uri->host + " is " + addresses.front());
      // Keyed by the base text, not the host, since about_servers is matched by that text later; a
      // base listed twice keeps its last ping.
      serverPings[base] = pinger->Start(addresses.front(), kPingTimeoutMs);
    }

    auto showUnreachable = [this] {
      ShowBanner("servers-unreachable", kConnectionIcon, kServersUnreachableTitle, road::kServersUnavailableText,
                 kServersUnreachableTitleKey, road::kServersUnavailableTextKey, DisplayNotificationManager::kOrange);
    };

    double start = Now();
    // Started before the server wait, not after it, so that the public hosts have had the same 3.5
    // s when their replies are needed.
    std::vector<std::shared_ptr<eng::PingHandle>> publicPings;
    for (const char* host : kPublicHosts) publicPings.push_back(pinger->Start(host, kPingTimeoutMs));

    // With no server resolved this stays false, and the whole limit runs out before the public
    // hosts decide.
    auto anyServerReplied = [&serverPings] {
      for (const auto& [base, ping] : serverPings)
        if (Replied(ping)) return true;
      return false;
    };
    while (!anyServerReplied() && Now() - start < kLimitSeconds) co_await eng::RealSeconds{kServerPollSeconds};

    // Must come before the test for any server: a reply from a server the request went to means it
    // failed there, not on the way. If the request concerned A and only B replies, this loop finds
    // nothing and the next test reports the servers as unreachable.
    for (const std::string& base : about_servers) {
      auto it = serverPings.find(base);
      if (it != serverPings.end() && Replied(it->second)) {
        Note("diagnosis: " + base + " answers; the request failed at the server");
        ShowServerProblemBanner();
        co_return;
      }
    }
    if (anyServerReplied()) {
      showUnreachable();
      co_return;
    }

    auto anyPublicReplied = [&publicPings] {
      for (const auto& ping : publicPings)
        if (Replied(ping)) return true;
      return false;
    };
    while (!anyPublicReplied() && Now() - start < kLimitSeconds) co_await eng::NextFrame{};
    // A reply from a public host proves the device is online, so the servers are what is missing;
    // only silence from all sides is shown as no internet.
    if (anyPublicReplied()) {
      showUnreachable();
    } else {
      eng::Log::Warn("account: no server and no public host answers; the device seems offline");
      ShowBanner("no-internet", kConnectionIcon, road::kErrorTitle, kNoInternetText, road::kErrorTitleKey,
                 kNoInternetTextKey, DisplayNotificationManager::kRed);
    }
  } catch (...) {
    // Takes every exception, so a failed diagnosis ends in the log and does not reach whatever
    // runs the routine.
    eng::Log::Error("account: connection diagnosis failed; no banner");
  }
}

}  // namespace sheep
