#pragma once
// A main-thread event that routines await instead of testing a flag every
// frame. Set wakes every routine that waits on it, in the order they began to
// wait, when the frame loop next drains the main-thread queue; the event stays
// set until Reset, and a wait that begins while it is set goes on at once. A
// wait may be bounded in real time.
#include <coroutine>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/async/scheduler.h"

namespace eng {

class Event {
  struct Sleeper {
    Waiter waiter;
    uint64_t timer = 0;
    bool woken = false;  // by Set or by the bound; whichever comes first
    bool bySet = false;
  };
  struct State {
    bool set = false;
    std::vector<std::shared_ptr<Sleeper>> sleepers;
  };

 public:
  Event() : s_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset() { s_->set = false; }
  bool IsSet() const { return s_->set; }

  // Trivially destructible, like Until: it holds plain pointers only. Whoever
  // resumes a sleeper holds it meanwhile, so await_resume may read it.
  struct Awaiter {
    State* s;
    double boundSeconds;  // < 0: no bound
    Sleeper* sleeper = nullptr;
    bool await_ready() const noexcept { return s->set; }
    void await_suspend(std::coroutine_handle<> h);
    // True when the event was set, false when the bound came first.
    bool await_resume() const noexcept { return !sleeper || sleeper->bySet; }
  };
  // Until the event is set.
  Awaiter Wait() const { return Awaiter{s_.get(), -1}; }
  Awaiter operator co_await() const { return Wait(); }
  // Until the event is set, or at most this many seconds of real time.
  Awaiter WaitAtMost(double realSeconds) const { return Awaiter{s_.get(), realSeconds < 0 ? 0 : realSeconds}; }

 private:
  std::shared_ptr<State> s_;
};

}  // namespace eng
