// The local server under bursts of parallel clients, each starting up new
// guests as the client does (sign-in, token renewal, user check, first call:
// four writes each), over a database that already holds few or many guests.
// Prints requests per second and the process's peak resident memory (server
// and clients together) for each size. A change writes only its own records,
// so neither should grow with the guests already kept.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/website.h"
#include "server/all_routes.h"
#include "server/local_server.h"
#include "server/state.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace sheep;
namespace website = protocol::website;

constexpr int kClients = 200;
constexpr int kGuestsPerClient = 2;
constexpr int kRequestsPerGuest = 4;
constexpr int kTimeoutSeconds = 30;

std::string Path(const char* base, const char* path) { return std::string(base) + path; }

// One guest's start-up; false when an answer was missing or not 200.
bool StartUpGuest(httplib::Client& client) {
  auto post = [&](const std::string& path, const httplib::Params& form) -> std::optional<json> {
    auto r = client.Post(path, form);
    if (!r || r->status != 200) return std::nullopt;
    return json::parse(r->body, nullptr, false);
  };
  auto signIn = post(Path("/web1", website::kGuestSignInPath), {{protocol::kFieldAppId, "com.bench"}});
  if (!signIn) return false;
  auto renewed = post(Path("/web2", website::kGuestRenewalPath),
                      {{website::kFieldGuestRefreshToken, signIn->value(website::kFieldGuestRefreshToken, "")}});
  if (!renewed) return false;
  httplib::Params signedIn{{protocol::kFieldGuestToken, renewed->value(protocol::kFieldGuestToken, "")},
                           {protocol::kFieldAppId, "com.bench"}};
  return post(Path("/web1", website::kUserCheckPath), signedIn) &&
         post(Path("/app1", protocol::application::kFirstCallPath), signedIn);
}

class Stand {
 public:
  explicit Stand(int guests) {
    std::string pattern = (fs::temp_directory_path() / "sheep-server-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    auto state = std::make_shared<server::State>(folder_ / "state.db");
    // Seeded in one change: the guests are there before the clock starts.
    state->Update([guests](server::Records& doc) {
      for (int i = 0; i < guests; ++i)
        server::AddGuestTo(doc, "seed-refresh-" + std::to_string(i), "seed-user-" + std::to_string(i));
    });
    server_ = std::make_unique<server::LocalServer>(state);
    server_->SetLogSink([](std::string_view) {});
    server_->SetAppIds({protocol::kClientAppId, "com.bench"});
    server::RegisterAllRoutes(*server_);
    server_->Start(0);
    Burst();  // the server's threads are made here, not while the clock runs
  }
  ~Stand() {
    server_->Stop();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Every client starts its guests; the number of start-ups that failed.
  int Burst() const {
    std::vector<int> failures(kClients, 0);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([this, &failures, c] {
        httplib::Client client("127.0.0.1", server_->Port());
        client.set_connection_timeout(kTimeoutSeconds);
        client.set_read_timeout(kTimeoutSeconds);
        for (int g = 0; g < kGuestsPerClient; ++g) failures[c] += StartUpGuest(client) ? 0 : 1;
      });
    }
    for (auto& client : clients) client.join();
    int failed = 0;
    for (int f : failures) failed += f;
    return failed;
  }

 private:
  fs::path folder_;
  std::unique_ptr<server::LocalServer> server_;
};

// The largest resident set of the process so far, in MiB.
double PeakRssMib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

void BM_GuestStartUps(benchmark::State& st) {
  Stand stand(static_cast<int>(st.range(0)));
  int failed = 0;
  for (auto _ : st) failed += stand.Burst();
  double requests = static_cast<double>(st.iterations()) * kClients * kGuestsPerClient * kRequestsPerGuest;
  st.counters["requests_per_second"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
  st.counters["failed_start_ups"] = failed;
  st.counters["peak_rss_mib"] = PeakRssMib();
}
BENCHMARK(BM_GuestStartUps)->ArgName("guests")->Arg(100)->Arg(2000)->Arg(20000)->MinTime(2.0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
