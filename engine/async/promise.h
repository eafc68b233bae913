#pragma once
// Completion source: settled once from any thread; the awaiting routine goes
// on on the main thread in the dispatcher phase.
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/async/main_thread.h"
#include "engine/async/scheduler.h"
#include "engine/async/task.h"

namespace eng {

template <class T>
class Promise {
  struct State {
    std::mutex m;
    bool settled = false;          // any thread: first settle wins
    bool ready = false;            // main thread: value visible
    std::optional<T> value;
    std::exception_ptr error;
    std::optional<Waiter> waiter;
  };

 public:
  Promise() : s_(std::make_shared<State>()) {}

  // Returns false when it was already settled.
  bool Resolve(T v) const {
    if (!Claim()) return false;
    auto s = s_;
    MainThread::Post([s, v = std::move(v)]() mutable {
      s->value.emplace(std::move(v));
      Finish(*s);
    });
    return true;
  }
  bool Fail(std::exception_ptr e) const {
    if (!Claim()) return false;
    auto s = s_;
    MainThread::Post([s, e] {
      s->error = e;
      Finish(*s);
    });
    return true;
  }
  bool Settled() const {
    std::lock_guard lk(s_->m);
    return s_->settled;
  }
  bool Ready() const { return s_->ready; }

  // Holds the state by plain pointer, so it is trivially destructible (see
  // Until); the awaited promise keeps the state alive until the wait ends.
  // Inside a try block, await a named promise rather than a returned one.
  struct Awaiter {
    State* s;
    bool await_ready() const noexcept { return s->ready; }
    void await_suspend(std::coroutine_handle<> h) const { s->waiter = Scheduler::Current().MakeWaiter(h); }
    T await_resume() const {
      if (s->error) std::rethrow_exception(s->error);
      return std::move(*s->value);
    }
  };
  // Await once: the value is moved out.
  Awaiter operator co_await() const { return Awaiter{s_.get()}; }

 private:
  bool Claim() const {
    std::lock_guard lk(s_->m);
    if (s_->settled) return false;
    s_->settled = true;
    return true;
  }
  static void Finish(State& s) {
    s.ready = true;
    if (s.waiter) {
      Waiter w = *s.waiter;
      s.waiter.reset();
      Scheduler::Current().Resume(w);
    }
  }
  std::shared_ptr<State> s_;
};

}  // namespace eng
