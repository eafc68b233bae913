/*
 * Plays back host look-ups and pings from prepared answers, with no network, threads or timers.
 * Answer stores a script under a mutex; Start records the request and returns a handle holding its
 * own copy of the result and its due time. A handle finishes when the given clock, read afresh at
 * each poll, reaches that time, so a test moves it along by moving the clock.
 */
#include "support/scripted_host_probe.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng {

namespace {

class ScriptedLookupHandle : public HostLookupHandle {
 public:
  ScriptedLookupHandle(std::function<double()> now, double due, std::vector<std::string> addresses)
      : now_(std::move(now)), due_(due), addresses_(std::move(addresses)) {}
  bool IsDone() const override { return now_() >= due_; }
  bool Succeeded() const override { return IsDone() && !addresses_.empty(); }
  // Empty until the due time, so a caller that reads too early cannot see the scripted result.
  std::vector<std::string> Addresses() const override {
    return IsDone() ? addresses_ : std::vector<std::string>{};
  }

 private:
  std::function<double()> now_;
  double due_;
  std::vector<std::string> addresses_;
};

class ScriptedPingHandle : public PingHandle {
 public:
  // replyAfter < 0: no answer.
  ScriptedPingHandle(std::function<double()> now, double start, double replyAfter, int timeoutMs)
      : now_(std::move(now)), start_(start) {
    // A negative time-out counts as zero. With 1000 ms, a reply after 0.25 s is done at 0.25 s and
    // reports 250; a reply after 2 s is done at 1 s and reports -1. A reply exactly at the
    // time-out still counts.
    double timeout = std::max(timeoutMs, 0) / 1000.0;
    answers_ = replyAfter >= 0 && replyAfter <= timeout;
    doneAfter_ = answers_ ? replyAfter : timeout;
    replyMs_ = answers_ ? static_cast<int>(std::lround(replyAfter * 1000)) : -1;
  }
  bool IsDone() const override { return now_() >= start_ + doneAfter_; }
  int ReplyTimeMs() const override { return answers_ && IsDone() ? replyMs_ : -1; }

 private:
  std::function<double()> now_;
  double start_;
  double doneAfter_ = 0;
  bool answers_ = false;
  int replyMs_ = -1;
};

}  // namespace

ScriptedHostLookup::ScriptedHostLookup(std::function<double()> now) : now_(std::move(now)) {}

// A later answer for the same host replaces the earlier one, but look-ups already started keep
// theirs.
void ScriptedHostLookup::Answer(const std::string& hostName, std::vector<std::string> addresses,
                                double afterSeconds) {
  std::lock_guard lock(mutex_);
  answers_[hostName] = {std::move(addresses), afterSeconds};
}

std::shared_ptr<HostLookupHandle> ScriptedHostLookup::Start(const std::string& hostName) {
  // The clock is read before locking, so the caller's function never runs under the mutex.
  double start = now_();
  std::lock_guard lock(mutex_);
  asked_.push_back(hostName);
  auto it = answers_.find(hostName);
  if (it == answers_.end())
    return std::make_shared<ScriptedLookupHandle>(now_, start, std::vector<std::string>{});
  return std::make_shared<ScriptedLookupHandle>(now_, start + it->second.after,
                                                it->second.addresses);
}

std::vector<std::string> ScriptedHostLookup::asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

ScriptedPinger::ScriptedPinger(std::function<double()> now) : now_(std::move(now)) {}

void ScriptedPinger::Answer(const std::string& address, double afterSeconds) {
  std::lock_guard lock(mutex_);
  answers_[address] = afterSeconds;
}

std::shared_ptr<PingHandle> ScriptedPinger::Start(const std::string& address, int timeoutMs) {
  double start = now_();
  std::lock_guard lock(mutex_);
  pinged_.push_back(address);
  auto it = answers_.find(address);
  // An unscripted address gets -1, so its ping stays pending for the whole time-out, unlike an
  // unscripted host look-up, which fails at once.
  double replyAfter = it == answers_.end() ? -1 : it->second;
  return std::make_shared<ScriptedPingHandle>(now_, start, replyAfter, timeoutMs);
}

std::vector<std::string> ScriptedPinger::pinged() const {
  std::lock_guard lock(mutex_);
  return pinged_;
}

}  // namespace eng
