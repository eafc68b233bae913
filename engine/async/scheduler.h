#pragma once
// Owns every root (routine or spawned task), queues suspended frames by what
// they wait for and resumes them in a fixed order during the frame.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/core/object.h"

namespace eng {

class Component;

struct RootState : std::enable_shared_from_this<RootState> {
  uint64_t id = 0;
  std::string name;
  std::coroutine_handle<> frame;   // outermost frame; null once finished
  bool alive = true;
  bool finished = false;
  int running = 0;                 // > 0 while its chain is on the stack
  uint64_t generation = 0;         // scene generation it was started in
  bool processLifetime = false;    // survives scene loads
  Component* owner = nullptr;
  std::weak_ptr<void> ownerToken;
};

// Handle to a started routine; empty when starting was refused.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RootState> r) : root_(std::move(r)) {}
  bool Running() const {
    auto r = root_.lock();
    return r && r->alive && !r->finished;
  }
  explicit operator bool() const { return !root_.expired(); }
  std::shared_ptr<RootState> root() const { return root_.lock(); }
  void Reset() { root_.reset(); }

 private:
  std::weak_ptr<RootState> root_;
};

// A routine handle kept in a component's fields: a copy (a clone of the
// component) starts empty, so stopping the copy's routine never stops the
// original's.
struct RoutineSlot {
  RoutineHandle handle;
  RoutineSlot() = default;
  RoutineSlot(const RoutineSlot&) {}
  RoutineSlot& operator=(const RoutineSlot&) {
    handle.Reset();
    return *this;
  }
};

struct Waiter {
  std::coroutine_handle<> h;
  std::shared_ptr<RootState> root;
  uint64_t seq = 0;
};

enum class Lifetime { Scene, Process };

class Scheduler {
 public:
  static Scheduler& Current();   // the running engine's scheduler

  Scheduler();
  ~Scheduler();

  // Starts a root now: it runs until its first wait.
  RoutineHandle Start(Task<> task, std::string name, Component* owner, Lifetime lifetime);
  void Stop(const RoutineHandle& h);
  void Kill(const std::shared_ptr<RootState>& root);
  void KillSceneGeneration();    // scene load: every scene-lifetime root dies
  void KillAll();
  uint64_t generation() const { return generation_; }

  // Queueing, for the waits.
  void QueueNextFrame(std::coroutine_handle<> h);
  void QueueGameTime(std::coroutine_handle<> h, double seconds);
  void QueueRealTime(std::coroutine_handle<> h, double seconds);
  void QueueUntil(std::coroutine_handle<> h, std::function<bool()> pred);
  void QueueFixed(std::coroutine_handle<> h);
  void QueueEndOfFrame(std::coroutine_handle<> h);
  Waiter MakeWaiter(std::coroutine_handle<> h);  // for completion sources
  void Resume(const Waiter& w);

  // Plain callbacks on the real clock (web time-outs). Run in the dispatcher phase.
  uint64_t AfterReal(double seconds, std::function<void()> fn);
  void CancelTimer(uint64_t id);

  // Frame phases.
  void BeginFrame(int64_t frame) { frame_ = frame; }
  void RunRoutinePass(double gameTime, double realTime);
  void RunFixedWaiters();
  void RunEndOfFrame();
  void RunRealTimers(double realTime);
  void CollectGarbage();         // destroys frames of dead roots that are not running

  size_t LiveRoots() const;
  void SetClockReaders(std::function<double()> game, std::function<double()> real) {
    gameNow_ = std::move(game);
    realNow_ = std::move(real);
  }

 private:
  struct Timed {
    double deadline;
    uint64_t seq;
    int64_t armedFrame;
    Waiter w;
    bool operator>(const Timed& o) const { return deadline != o.deadline ? deadline > o.deadline : seq > o.seq; }
  };
  struct Queued {
    Waiter w;
    int64_t armedFrame;
  };
  struct Pred {
    Waiter w;
    int64_t armedFrame;
    std::function<bool()> pred;
  };
  struct Callback {
    double deadline;
    uint64_t id;
    bool operator>(const Callback& o) const { return deadline != o.deadline ? deadline > o.deadline : id > o.id; }
  };
  std::shared_ptr<RootState> CurrentRootShared();
  void DestroyFrame(RootState& r);
  void ResumeDue(std::vector<Queued>& list);
  void ResumeDueTimers(std::priority_queue<Timed, std::vector<Timed>, std::greater<>>& heap, double now);

  uint64_t nextRootId_ = 0, seq_ = 0, generation_ = 1, nextTimerId_ = 0;
  std::vector<std::shared_ptr<RootState>> roots_;
  int64_t frame_ = 0;
  std::vector<Queued> nextFrame_, fixed_, endOfFrame_;
  std::priority_queue<Timed, std::vector<Timed>, std::greater<>> gameTimers_, realTimers_;
  std::vector<Pred> preds_;
  std::priority_queue<Callback, std::vector<Callback>, std::greater<>> callbacks_;
  std::vector<std::pair<uint64_t, std::function<void()>>> callbackFns_;
  std::function<double()> gameNow_, realNow_;
  friend void detail::RootFinished(RootState*, std::coroutine_handle<>, std::exception_ptr);
};

// Fire-and-forget: runs the task as its own root. Scene lifetime by default,
// so a scene load ends it.
void Spawn(Task<> task, std::string name = "task", Lifetime lifetime = Lifetime::Scene);

}  // namespace eng
