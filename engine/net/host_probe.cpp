/*
 * Both probes do blocking network work off the caller's thread and publish the result through a
 * shared handle. Look-ups pass through a queue to a single worker, which runs Resolve and finishes
 * the LookupState. A ping that can start gets its own thread, which runs PingOnce and finishes the
 * PingState. Failure shows as an empty address list or a reply time of -1. The destructors signal
 * a stop before they join, and the states are held by shared_ptr, so a handle can outlive its
 * probe.
 */
#include "engine/net/host_probe.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>

namespace eng {

namespace {

class LookupState : public HostLookupHandle {
 public:
  bool IsDone() const override {
    std::lock_guard lock(mutex_);
    return done_;
  }
  bool Succeeded() const override {
    std::lock_guard lock(mutex_);
    return done_ && !addresses_.empty();
  }
  std::vector<std::string> Addresses() const override {
    std::lock_guard lock(mutex_);
    return done_ ? addresses_ : std::vector<std::string>{};
  }
  // List and flag change under one lock, so a reader that sees done_ also sees the whole list. An
  // empty list marks a failed look-up.
  void Finish(std::vector<std::string> addresses) {
    std::lock_guard lock(mutex_);
    addresses_ = std::move(addresses);
    done_ = true;
  }

 private:
  mutable std::mutex mutex_;
  bool done_ = false;
  std::vector<std::string> addresses_;
};

std::vector<std::string> Resolve(const std::string& hostName) {
  std::vector<std::string> out;
  if (hostName.empty()) return out;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address instead of one per socket type
  addrinfo* found = nullptr;
  if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0) return out;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = nullptr;
    if (entry->ai_family == AF_INET) {
      raw = &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
    } else if (entry->ai_family == AF_INET6) {
      raw = &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
    } else {
      continue;
    }
    if (inet_ntop(entry->ai_family, raw, text, sizeof text) == nullptr) continue;
    // Keeps the first of equal addresses, and with it the resolver's order.
    if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
  }
  freeaddrinfo(found);
  return out;
}

class PingState : public PingHandle {
 public:
  bool IsDone() const override { return done_.load(); }
  int ReplyTimeMs() const override { return replyMs_.load(); }
  void Finish(int replyMs) {
    // The time is stored before the flag, so a poller that sees done_ set cannot still read the
    // initial -1 of an answered ping.
    replyMs_.store(replyMs);
    done_.store(true);
  }

 private:
  std::atomic<bool> done_{false};
  std::atomic<int> replyMs_{-1};
};

}  // namespace

// ---- SystemHostLookup ----

struct SystemHostLookup::Impl {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::pair<std::string, std::shared_ptr<LookupState>>> queue;
  bool stopping = false;
  std::thread worker;

  void Run() {
    while (true) {
      std::pair<std::string, std::shared_ptr<LookupState>> job;
      {
        std::unique_lock lock(mutex);
        // The predicate is tested before sleeping, so a job queued or a stop set before the wait
        // began is not missed.
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (stopping) break;
        job = std::move(queue.front());
        queue.pop_front();
      }
      // Runs without the lock, because getaddrinfo can block for long and Start must still be able
      // to queue.
      job.second->Finish(Resolve(job.first));
    }
    std::lock_guard lock(mutex);
    // Jobs that never ran are finished with no addresses; otherwise their callers would poll
    // IsDone forever.
    for (auto& [host, state] : queue) state->Finish({});
    queue.clear();
  }
};

SystemHostLookup::SystemHostLookup() : impl_(std::make_unique<Impl>()) {
  impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
}

SystemHostLookup::~SystemHostLookup() {
  {
    std::lock_guard lock(impl_->mutex);
    // Set under the mutex; otherwise the worker could test the old value and fall asleep just
    // after the notification.
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  impl_->worker.join();
}

std::shared_ptr<HostLookupHandle> SystemHostLookup::Start(const std::string& hostName) {
  auto state = std::make_shared<LookupState>();
  {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.emplace_back(hostName, state);
  }
  impl_->wake.notify_one();
  return state;
}

// ---- SystemPinger ----

namespace {

struct Target {
  sockaddr_storage address{};
  socklen_t length = 0;
  bool v6 = false;
};

// Takes numeric text only, so a host name returns false. inet_pton gives 1 on success: "::1" fails
// the IPv4 attempt and is accepted by the second one. The port stays 0.
bool ParseAddress(const std::string& text, Target& target) {
  auto* v4 = reinterpret_cast<sockaddr_in*>(&target.address);
  if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    target.length = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&target.address);
  if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    target.length = sizeof(sockaddr_in6);
    target.v6 = true;
    return true;
  }
  return false;
}

// Returns the reply time in ms, or -1. With a datagram ICMP socket the kernel
// sets the identifier, fills the checksum and hands back only our replies.
int PingOnce(const Target& target, uint16_t sequence, int timeoutMs, int stopFd) {
  int family = target.v6 ? AF_INET6 : AF_INET;
  int protocol = target.v6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
  int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
  if (fd < 0) return -1;  // not allowed here (net.ipv4.ping_group_range)

  unsigned char packet[32] = {};
  if (target.v6) {
    icmp6_hdr header{};
    header.icmp6_type = ICMP6_ECHO_REQUEST;
    header.icmp6_seq = htons(sequence);
    std::memcpy(packet, &header, sizeof header);
  } else {
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.sequence = htons(sequence);
    std::memcpy(packet, &header, sizeof header);
  }
  // The echo header takes the first 8 bytes. The 10 bytes of text after it leave the last 14 of
  // the 32 at zero.
  std::memcpy(packet + 8, "sheep-ping", 10);

  using Clock = std::chrono::steady_clock;
  auto started = Clock::now();
  auto deadline = started + std::chrono::milliseconds(timeoutMs);
  int reply = -1;
  if (sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&target.address),
             target.length) == static_cast<ssize_t>(sizeof packet)) {
    while (true) {
      // Recomputed on each round, so unrelated packets and interrupts cannot stretch the wait:
      // with a limit of 1000 ms and such a packet at 300, the next poll gets 700.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
      int ready = poll(fds, 2, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || (fds[1].revents & POLLIN) != 0) break;
      unsigned char answer[256];
      ssize_t got = recv(fd, answer, sizeof answer, 0);
      if (got < 8) continue;
      uint16_t gotSequence = 0;
      // The sequence sits in bytes 6 and 7 of the echo header for both families, and memcpy avoids
      // a misaligned read.
      std::memcpy(&gotSequence, answer + 6, sizeof gotSequence);
      bool echoReply = target.v6 ? answer[0] == ICMP6_ECHO_REPLY : answer[0] == ICMP_ECHOREPLY;
      if (echoReply && ntohs(gotSequence) == sequence) {
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        // Whole milliseconds: a reply after 0.4 ms gives 0, which Replied() still counts as an
        // answer.
        reply = static_cast<int>(took.count());
        break;
      }
    }
  }
  close(fd);
  return reply;
}

}  // namespace

struct SystemPinger::Impl {
  // Nothing reads this eventfd, so a single write keeps it readable and wakes every waiting ping.
  int stopFd = -1;
  std::atomic<uint16_t> sequence{1};
  std::mutex mutex;
  std::vector<std::pair<std::thread, std::shared_ptr<PingState>>> running;
};

SystemPinger::SystemPinger() : impl_(std::make_unique<Impl>()) {
  impl_->stopFd = eventfd(0, EFD_CLOEXEC);
}

SystemPinger::~SystemPinger() {
  if (impl_->stopFd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(impl_->stopFd, &one, sizeof one);
  }
  // The descriptor must stay open until the joins are over, because the threads poll it.
  for (auto& [thread, state] : impl_->running) thread.join();
  if (impl_->stopFd >= 0) close(impl_->stopFd);
}

std::shared_ptr<PingHandle> SystemPinger::Start(const std::string& address, int timeoutMs) {
  auto state = std::make_shared<PingState>();
  Target target;
  // A ping that cannot start still returns a handle, already done and without a reply, so callers
  // need no null check.
  if (timeoutMs <= 0 || impl_->stopFd < 0 || !ParseAddress(address, target)) {
    state->Finish(-1);
    return state;
  }
  std::lock_guard lock(impl_->mutex);
  // Finished pings leave their thread behind; join those now.
  std::erase_if(impl_->running, [](auto& entry) {
    // A set flag means the thread has little left but to return, so this join is short and does
    // not wait for a ping still in progress.
    if (!entry.second->IsDone()) return false;
    entry.first.join();
    return true;
  });
  uint16_t sequence = impl_->sequence++;
  int stopFd = impl_->stopFd;
  impl_->running.emplace_back(std::thread([state, target, sequence, timeoutMs, stopFd] {
                                state->Finish(PingOnce(target, sequence, timeoutMs, stopFd));
                              }),
                              state);
  return state;
}

}  // namespace eng
