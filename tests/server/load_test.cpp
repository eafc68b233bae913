#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/website.h"
#include "server/all_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace website = protocol::website;

// A raw loopback connection that sends what it is told and then nothing.
class Stalled {
 public:
  Stalled(int port, const std::string& sent) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 send(fd_, sent.data(), sent.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(sent.size());
  }
  ~Stalled() {
    if (fd_ >= 0) close(fd_);
  }
  Stalled(const Stalled&) = delete;
  Stalled& operator=(const Stalled&) = delete;

  bool connected() const { return connected_; }
  // True when the server closes the connection before `deadline`.
  bool ClosedBy(Clock::time_point deadline) const {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd watch{fd_, POLLIN, 0};
      if (poll(&watch, 1, static_cast<int>(left)) <= 0) continue;
      char byte;
      ssize_t got = recv(fd_, &byte, 1, 0);
      if (got <= 0) return true;  // closed, or reset
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

TEST(SlowClients, DoNotStarveOthersAndAreCutOffByTheTimeOuts) {
  LocalServerFixture fixture;
  std::vector<std::unique_ptr<Stalled>> stalled;
  for (int i = 0; i < 40; ++i) {
    stalled.push_back(std::make_unique<Stalled>(fixture.port(), ""));
    stalled.push_back(std::make_unique<Stalled>(fixture.port(), "GET /health HTTP/1.1\r\nHo"));
  }
  for (const auto& s : stalled) ASSERT_TRUE(s->connected());

  httplib::Client client("127.0.0.1", fixture.port());
  client.set_connection_timeout(std::chrono::seconds(1));
  client.set_read_timeout(std::chrono::seconds(1));
  auto started = Clock::now();
  auto health = client.Get("/health");
  ASSERT_TRUE(health) << "no answer while slow clients hold connections";
  EXPECT_EQ(health->status, 200);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));

  // Well within httplib's own defaults (5 s), so the server's time-outs did it.
  auto deadline = started + std::chrono::milliseconds(4500);
  for (const auto& s : stalled) EXPECT_TRUE(s->ClosedBy(deadline));
}

// Parallel clients each start up a guest as the client does: sign-in, token
// renewal, user check and first call, four writes each.
class Burst {
 public:
  static constexpr int kClients = 200;
  static constexpr int kRequests = kClients * 4;

  // Requests per second, or none when a request failed.
  static std::optional<double> Run(const LocalServerFixture& server) {
    std::vector<char> ok(kClients, 0);
    std::vector<std::thread> clients;
    auto started = Clock::now();
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&server, &ok, c] {
        httplib::Client client = server.Client(20);
        ok[c] = StartUp(client);
      });
    }
    for (auto& client : clients) client.join();
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (std::count(ok.begin(), ok.end(), 0) > 0) return std::nullopt;
    return kRequests / seconds;
  }

 private:
  static bool StartUp(httplib::Client& client) {
    auto post = [&](const std::string& path, const httplib::Params& form) -> std::optional<json> {
      auto r = client.Post(path, form);
      if (!r || r->status != 200) return std::nullopt;
      return json::parse(r->body, nullptr, false);
    };
    auto signIn = post(std::string("/web1") + website::kGuestSignInPath, {{protocol::kFieldAppId, "com.load"}});
    if (!signIn) return false;
    auto renewed = post(std::string("/web2") + website::kGuestRenewalPath,
                        {{website::kFieldGuestRefreshToken, signIn->value(website::kFieldGuestRefreshToken, "")}});
    if (!renewed) return false;
    httplib::Params form{{protocol::kFieldGuestToken, renewed->value(protocol::kFieldGuestToken, "")},
                         {protocol::kFieldAppId, "com.load"}};
    return post(std::string("/web1") + website::kUserCheckPath, form) &&
           post(std::string("/app1") + protocol::application::kFirstCallPath, form);
  }
};

// A file-backed server that holds `users` guests already.
struct LoadedServer {
  explicit LoadedServer(int users) {
    state->Update([users](Records& doc) {
      for (int i = 0; i < users; ++i) AddGuestTo(doc, "seed-" + std::to_string(i), "user-" + std::to_string(i));
    });
    RegisterAllRoutes(fixture.server());
  }
  TempFolder folder;
  std::shared_ptr<State> state = std::make_shared<State>(folder.path() / "state.json");
  LocalServerFixture fixture{state};
};

TEST(LoadRun, RequestsPerSecondHoldAsTheUsersGrow) {
  LoadedServer few(50);
  LoadedServer many(2000);
  // Turn about, best of each, so a passing load on the machine hits both alike.
  double fewRate = 0, manyRate = 0;
  for (int round = 0; round < 3; ++round) {
    for (auto [server, best] : {std::pair{&few, &fewRate}, std::pair{&many, &manyRate}}) {
      std::optional<double> rate = Burst::Run(server->fixture);
      ASSERT_TRUE(rate) << "a request of the burst failed";
      *best = std::max(*best, *rate);
    }
  }
  EXPECT_GT(manyRate, 0.5 * fewRate) << "requests per second: " << fewRate << " with 50 users, " << manyRate
                                     << " with 2000";
  std::cout << "requests per second: " << static_cast<int>(fewRate) << " with 50 users, "
            << static_cast<int>(manyRate) << " with 2000\n";
}

}  // namespace
}  // namespace sheep::server
