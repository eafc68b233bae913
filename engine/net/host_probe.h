#pragma once
// Host-name look-up and ICMP ping for the connection diagnosis. Both start
// work and hand back a handle that the caller polls (once per frame).
// Scripted stand-ins for tests are in tests/support/scripted_host_probe.h.
#include <memory>
#include <string>
#include <vector>

namespace eng {

class HostLookupHandle {
 public:
  virtual ~HostLookupHandle() = default;
  virtual bool IsDone() const = 0;
  virtual bool Succeeded() const = 0;                      // done with at least one address
  virtual std::vector<std::string> Addresses() const = 0;  // numeric texts, resolver order
};

class HostLookup {
 public:
  virtual ~HostLookup() = default;
  virtual std::shared_ptr<HostLookupHandle> Start(const std::string& hostName) = 0;
};

class PingHandle {
 public:
  virtual ~PingHandle() = default;
  virtual bool IsDone() const = 0;      // answered, or the time-out has passed
  virtual int ReplyTimeMs() const = 0;  // -1 while waiting and when no answer came
  bool Replied() const { return IsDone() && ReplyTimeMs() >= 0; }
};

class Pinger {
 public:
  virtual ~Pinger() = default;
  // `address` is a numeric IPv4 or IPv6 text.
  virtual std::shared_ptr<PingHandle> Start(const std::string& address, int timeoutMs) = 0;
};

// getaddrinfo on one worker thread, one look-up after the other.
class SystemHostLookup : public HostLookup {
 public:
  SystemHostLookup();
  ~SystemHostLookup() override;  // waits for a look-up in progress; queued ones fail
  SystemHostLookup(const SystemHostLookup&) = delete;
  SystemHostLookup& operator=(const SystemHostLookup&) = delete;
  std::shared_ptr<HostLookupHandle> Start(const std::string& hostName) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Echo requests over an unprivileged ICMP datagram socket. Where the kernel
// does not allow those, every ping ends without an answer.
class SystemPinger : public Pinger {
 public:
  SystemPinger();
  ~SystemPinger() override;  // ends pings still waiting (as unanswered)
  SystemPinger(const SystemPinger&) = delete;
  SystemPinger& operator=(const SystemPinger&) = delete;
  std::shared_ptr<PingHandle> Start(const std::string& address, int timeoutMs) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
