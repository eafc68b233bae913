#pragma once
// Scripted host look-up and ping for tests, timed on the given clock (seconds).
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net/host_probe.h"

namespace eng {

class ScriptedHostLookup : public HostLookup {
 public:
  explicit ScriptedHostLookup(std::function<double()> now);
  // Done `afterSeconds` after Start; no addresses means the look-up fails.
  // A host without an answer fails at once.
  void Answer(const std::string& hostName, std::vector<std::string> addresses,
              double afterSeconds = 0);
  std::shared_ptr<HostLookupHandle> Start(const std::string& hostName) override;
  std::vector<std::string> asked() const;

 private:
  struct Scripted {
    std::vector<std::string> addresses;
    double after = 0;
  };
  std::function<double()> now_;
  mutable std::mutex mutex_;
  std::map<std::string, Scripted> answers_;
  std::vector<std::string> asked_;
};

class ScriptedPinger : public Pinger {
 public:
  explicit ScriptedPinger(std::function<double()> now);
  // The address answers `afterSeconds` after Start (reply time = that delay),
  // unless the ping's time-out comes first. Other addresses never answer.
  void Answer(const std::string& address, double afterSeconds);
  std::shared_ptr<PingHandle> Start(const std::string& address, int timeoutMs) override;
  std::vector<std::string> pinged() const;

 private:
  std::function<double()> now_;
  mutable std::mutex mutex_;
  std::map<std::string, double> answers_;
  std::vector<std::string> pinged_;
};

}  // namespace eng
