// The server killed with SIGKILL while many clients write: every change it
// acknowledged is there when it starts again, and it leaves nothing in its
// folder but the database and its write-ahead log.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "protocol/common.h"
#include "protocol/website.h"
#include "server/all_routes.h"
#include "server/local_server.h"
#include "server/state.h"
#include "server/tokens.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kWriters = 100;
constexpr int kRounds = 20;

// Serves `file` in a child process until killed; the child's port, or -1.
int ServeInChild(const fs::path& file, pid_t& child) {
  // The port is picked in the child by Start(0), so it has to come back over a pipe, made before
  // the fork for both processes to hold it.
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    // Opened after the fork, so the parent holds no handle on the database while the child serves.
    LocalServer server(std::make_shared<State>(file));
    server.SetLogSink([](std::string_view) {});
    RegisterAllRoutes(server);
    int port = server.Start(0);
    (void)!write(pipeEnds[1], &port, sizeof port);
    // pause returns after a handled signal; the loop keeps the child from running on into the test
    // body.
    for (;;) pause();
  }
  // Without this the read below would wait forever if the child died before writing: end of file
  // comes only when every write end is closed.
  close(pipeEnds[1]);
  int port = -1;
  if (read(pipeEnds[0], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) port = -1;
  close(pipeEnds[0]);
  return port;
}

// Guest sign-ins (two records each) until the server goes; the refresh
// tokens of those answered.
class Writers {
 public:
  explicit Writers(int port) {
    for (int w = 0; w < kWriters; ++w) threads_.emplace_back([this, port] { Write(port); });
  }
  // Called before the kill. The second condition ends the wait when all writers have stopped and
  // the count can no longer grow.
  void WaitFor(int acknowledged) {
    std::unique_lock lock(m_);
    changed_.wait(lock, [&] { return static_cast<int>(tokens_.size()) >= acknowledged || stopped_ == kWriters; });
  }
  // Call it after the kill, since a writer ends only on a failed request. With the threads joined,
  // tokens_ needs no lock.
  std::vector<std::string> Join() {
    for (auto& thread : threads_) thread.join();
    return tokens_;
  }

 private:
  void Write(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    for (;;) {
      auto r = client.Post(std::string("/web1") + protocol::website::kGuestSignInPath,
                           httplib::Params{{protocol::kFieldAppId, protocol::kClientAppId}});
      // A request cut off by the kill ends here unrecorded: its change may be in the file or not,
      // and neither is wrong.
      if (!r || r->status != 200) break;
      std::string token = json::parse(r->body, nullptr, false).value(protocol::website::kFieldGuestRefreshToken, "");
      std::lock_guard lock(m_);
      tokens_.push_back(token);
      changed_.notify_all();
    }
    std::lock_guard lock(m_);
    ++stopped_;
    changed_.notify_all();
  }

  std::mutex m_;
  std::condition_variable changed_;
  std::vector<std::string> tokens_;
  int stopped_ = 0;
  std::vector<std::thread> threads_;
};

std::set<std::string> FolderNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(StateCrash, EveryAcknowledgedChangeOutlivesAKillDuringParallelWrites) {
  TempFolder folder;
  const fs::path file = folder.path() / "state.db";
  const std::set<std::string> allowed = {"state.db", "state.db-wal", "state.db-shm"};
  // A fixed seed repeats the same kill thresholds on each run; which requests are in flight still
  // varies.
  std::mt19937 random(20261231);
  size_t before = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t child = -1;
    int port = ServeInChild(file, child);
    ASSERT_GT(port, 0);
    Writers writers(port);
    writers.WaitFor(std::uniform_int_distribution<int>(1, 400)(random));
    kill(child, SIGKILL);
    // Reaped before the folder is read, so the process is gone and no longer writes to the file.
    waitpid(child, nullptr, 0);
    std::vector<std::string> acknowledged = writers.Join();

    for (const std::string& name : FolderNames(folder.path())) EXPECT_TRUE(allowed.contains(name)) << name;
    State reopened(file);
    size_t missing = 0;
    size_t guests = 0;
    reopened.Read([&](const Records& doc) {
      for (const std::string& token : acknowledged) missing += doc.Find("road", "guests", Digest(token)) ? 0 : 1;
      guests = doc.Count("road", "guests");
    });
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged sign-ins";
    // At least, not exactly, because a sign-in can be written and its answer lost: from 500
    // guests, 120 acknowledged and 3 written but unanswered give 623, above the required 620.
    EXPECT_GE(guests, before + acknowledged.size());
    before = guests;
  }
}

}  // namespace
}  // namespace sheep::server
