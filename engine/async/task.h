#pragma once
// Lazy coroutine tasks. A task runs when a routine or another task awaits it;
// every chain of tasks belongs to one root (a routine or a spawned task) that
// the scheduler owns, resumes on the main thread and can stop for good.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace eng {

struct RootState;

namespace detail {
RootState* CurrentRoot();
// Called from the final step of a root's outermost frame; destroys it.
void RootFinished(RootState* root, std::coroutine_handle<> frame, std::exception_ptr error);

struct PromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr exception;
  RootState* root = nullptr;  // only on the outermost frame of a root

  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      PromiseBase& p = h.promise();
      if (p.continuation) return p.continuation;
      if (p.root) RootFinished(p.root, h, p.exception);
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() { exception = std::current_exception(); }
};
}  // namespace detail

namespace detail {
template <class T>
struct ReturnValue {
  std::optional<T> value;
  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T Take() { return std::move(*value); }
};
template <>
struct ReturnValue<void> {
  void return_void() {}
  void Take() {}
};
}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type : detail::PromiseBase, detail::ReturnValue<T> {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
  };

  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    h_.promise().continuation = awaiting;
    return h_;
  }
  T await_resume() {
    auto& p = h_.promise();
    if (p.exception) std::rethrow_exception(p.exception);
    return p.Take();
  }

  std::coroutine_handle<promise_type> Release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

 private:
  explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> h_;
};

// ---- waits ---------------------------------------------------------------

// Resumes in the next frame's routine pass.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

// N seconds of game time; never resumes in the frame that armed it.
struct Seconds {
  double s;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

// N seconds of real time (also passes while the app is in the background).
struct RealSeconds {
  double s;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

// Real-time milliseconds, for tasks ("then go on on the main thread").
struct DelayMs {
  int ms;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

// The wait behind `Until`: trivially destructible (the condition lives on the
// heap and is handed to the scheduler, or freed when the wait ends without
// suspending).
struct UntilWait {
  std::function<bool()>* pred;
  bool await_ready() const {
    bool holds = false;
    try {
      holds = (*pred)();
    } catch (...) {
      delete pred;
      throw;
    }
    if (holds) delete pred;
    return holds;
  }
  void await_suspend(std::coroutine_handle<> h) const;  // the scheduler takes the condition
  void await_resume() const noexcept {}
};

// Until a condition holds, tested once a frame; goes on at once if it already does.
// GCC 12 destroys a braced or lambda temporary of a co_await expression twice,
// suspended or not: a handle captured there is let go twice. So a condition
// awaited in place (`co_await Until{...}`) may capture only trivially
// destructible things (pointers, numbers); one that holds a handle is made as
// a named `Until` first and then awaited by name.
template <class F>
struct Until {
  explicit Until(F f) : pred(new std::function<bool()>(std::move(f))) {}
  std::function<bool()>* pred;
  UntilWait operator co_await() & { return {pred}; }
  UntilWait operator co_await() && {
    static_assert(std::is_trivially_destructible_v<F>,
                  "a condition awaited in place must capture only pointers and numbers; name the Until first");
    return {pred};
  }
};
template <class F>
Until(F) -> Until<F>;

// After the next fixed step.
struct FixedStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

// At the end of the frame, after drawing.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

}  // namespace eng
