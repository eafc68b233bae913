/*
 * Runs coroutine routines on the main thread. Start registers a root and runs it to its first
 * wait; each wait files a Waiter in the queue of its kind, and the Run methods later hand due
 * waiters to Resume, which drops those whose root is dead or finished. Most queues also note the
 * frame in which the wait began, so that it cannot end in that same frame. Plain real-time
 * callbacks are kept apart from routines.
 */
#include "engine/async/scheduler.h"

#include <algorithm>
#include <cassert>

#include "engine/async/main_thread.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace eng {
namespace {
// Root of the chain now running on this thread. Resume sets and restores it, and MakeWaiter reads
// it to tie a wait to its routine.
thread_local RootState* g_currentRoot = nullptr;
// Frame times are sums of float steps; a deadline this close counts as reached.
constexpr double kTimeSlack = 1e-7;
}  // namespace

namespace detail {
RootState* CurrentRoot() { return g_currentRoot; }

void RootFinished(RootState* root, std::coroutine_handle<> frame, std::exception_ptr error) {
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      Log::Error("routine '" + root->name + "' ended by an error: " + e.what());
    } catch (...) {
      Log::Error("routine '" + root->name + "' ended by an unknown error");
    }
  }
  root->finished = true;
  // Cleared before the destroy, so that a later DestroyFrame on this root finds nothing and the
  // frame is not destroyed twice.
  root->frame = {};
  frame.destroy();
}
}  // namespace detail

Scheduler& Scheduler::Current() {
  Engine* e = Engine::Current();
  if (!e) NoEngineRunning("the scheduler");
  return e->scheduler();
}

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() { KillAll(); }

// An empty task gives an empty handle. The root is registered and linked to the promise before the
// first Resume, because the routine runs inside this call until it first waits.
RoutineHandle Scheduler::Start(Task<> task, std::string name, Component* owner, Lifetime lifetime) {
  auto h = task.Release();
  if (!h) return {};
  auto r = std::make_shared<RootState>();
  r->id = ++nextRootId_;
  r->name = std::move(name);
  r->generation = generation_;
  r->processLifetime = lifetime == Lifetime::Process;
  r->owner = owner;
  h.promise().root = r.get();
  r->frame = h;
  roots_.push_back(r);
  Resume(Waiter{h, r, ++seq_});
  return RoutineHandle(r);
}

void Scheduler::Stop(const RoutineHandle& h) {
  if (auto r = h.root()) Kill(r);
}

void Scheduler::Kill(const std::shared_ptr<RootState>& root) {
  if (!root || !root->alive) return;
  // From here on Resume ignores waiters of this root that are still queued, so they need not be
  // searched for and removed.
  root->alive = false;
  // A chain on the stack is destroyed when it next suspends (see Resume).
  if (root->running == 0) DestroyFrame(*root);
}

void Scheduler::DestroyFrame(RootState& r) {
  if (!r.frame) return;
  auto f = r.frame;
  r.frame = {};
  f.destroy();
}

void Scheduler::KillSceneGeneration() {
  // Destroying a frame runs destructors, which may start routines and so change roots_; the walk
  // therefore uses a copy.
  auto roots = roots_;
  for (auto& r : roots)
    if (!r->processLifetime) Kill(r);
  ++generation_;
}

void Scheduler::KillAll() {
  auto roots = roots_;
  for (auto& r : roots) Kill(r);
  roots_.clear();
  nextFrame_.clear();
  fixed_.clear();
  endOfFrame_.clear();
  preds_.clear();
  gameTimers_ = {};
  realTimers_ = {};
}

std::shared_ptr<RootState> Scheduler::CurrentRootShared() {
  RootState* r = g_currentRoot;
  if (!r) {
    Log::Error("a wait was used outside any routine; it will never go on");
    return nullptr;
  }
  // The waiter shares ownership of the root's state, so a queued wait can still check it after
  // roots_ has let go.
  return r->shared_from_this();
}

Waiter Scheduler::MakeWaiter(std::coroutine_handle<> h) { return Waiter{h, CurrentRootShared(), ++seq_}; }

void Scheduler::Resume(const Waiter& w) {
  assert(MainThread::IsMain());
  auto root = w.root;  // keeps the state alive across the resume
  if (!root || !root->alive || root->finished) return;
  // Resumes nest: when routine A starts B, the current root goes from A to B and must return to A
  // for A's next wait.
  RootState* prev = g_currentRoot;
  g_currentRoot = root.get();
  ++root->running;
  w.h.resume();
  --root->running;
  g_currentRoot = prev;
  // A routine that was stopped while it ran is destroyed only here, once none of its code is left
  // on the stack.
  if (!root->alive && root->running == 0) DestroyFrame(*root);
}

void Scheduler::QueueNextFrame(std::coroutine_handle<> h) { nextFrame_.push_back({MakeWaiter(h), frame_}); }
void Scheduler::QueueFixed(std::coroutine_handle<> h) { fixed_.push_back({MakeWaiter(h), frame_}); }
void Scheduler::QueueEndOfFrame(std::coroutine_handle<> h) { endOfFrame_.push_back({MakeWaiter(h), frame_}); }

void Scheduler::QueueGameTime(std::coroutine_handle<> h, double seconds) {
  Waiter w = MakeWaiter(h);
  // A wait of zero seconds still takes until a later frame, because ResumeDueTimers requires an
  // armedFrame below frame_.
  gameTimers_.push({gameNow_() + seconds, w.seq, frame_, w});
}

void Scheduler::QueueRealTime(std::coroutine_handle<> h, double seconds) {
  Waiter w = MakeWaiter(h);
  realTimers_.push({realNow_() + seconds, w.seq, frame_, w});
}

void Scheduler::QueueUntil(std::coroutine_handle<> h, std::function<bool()> pred) {
  preds_.push_back({MakeWaiter(h), frame_, std::move(pred)});
}

// Resumes the entries armed before this frame, in the order they were queued;
// entries queued meanwhile wait for the next pass.
void Scheduler::ResumeDue(std::vector<Queued>& list) {
  if (list.empty()) return;
  std::vector<Queued> taken;
  // Resumed routines may queue into this same list, so it is emptied first and the loop walks a
  // separate one.
  taken.swap(list);
  std::vector<Queued> keep;
  for (auto& q : taken) {
    if (q.armedFrame >= frame_) {
      keep.push_back(q);
      continue;
    }
    Resume(q.w);
  }
  // Whatever was queued while resuming goes after what was kept.
  keep.insert(keep.end(), list.begin(), list.end());
  list.swap(keep);
}

void Scheduler::ResumeDueTimers(std::priority_queue<Timed, std::vector<Timed>, std::greater<>>& heap, double now) {
  // Entries armed in this frame sort after every older entry with the same
  // deadline, so stopping at the first one never skips a due older entry.
  while (!heap.empty() && heap.top().deadline <= now + kTimeSlack && heap.top().armedFrame < frame_) {
    Waiter w = heap.top().w;
    // Popped before resuming, since the routine may push its next wait onto this heap.
    heap.pop();
    Resume(w);
  }
}

// The order is fixed: next-frame waits, game timers, real timers, then conditions, which therefore
// see what the earlier routines did in this pass.
void Scheduler::RunRoutinePass(double gameTime, double realTime) {
  ResumeDue(nextFrame_);
  ResumeDueTimers(gameTimers_, gameTime);
  ResumeDueTimers(realTimers_, realTime);
  if (!preds_.empty()) {
    std::vector<Pred> taken;
    taken.swap(preds_);
    std::vector<Pred> keep;
    for (auto& p : taken) {
      // Tested before calling the condition, which may refer to locals of a frame that is already
      // destroyed.
      if (!p.w.root || !p.w.root->alive || p.w.root->finished) continue;
      if (p.armedFrame >= frame_) {
        keep.push_back(std::move(p));
        continue;
      }
      bool holds = false;
      try {
        holds = p.pred();
      } catch (const std::exception& e) {
        Log::Error("routine '" + p.w.root->name + "' condition failed: " + e.what());
        // A condition that throws ends its own routine; the exception is not passed into it, and
        // the other conditions are still tested.
        Kill(p.w.root);
        continue;
      }
      if (holds)
        Resume(p.w);
      else
        keep.push_back(std::move(p));
    }
    // Conditions added while resuming go behind the kept ones and are first tested in a later
    // pass.
    for (auto& p : preds_) keep.push_back(std::move(p));
    preds_.swap(keep);
  }
}

void Scheduler::RunFixedWaiters() { ResumeDue(fixed_); }

void Scheduler::RunEndOfFrame() {
  // End-of-frame waits armed during this frame go on now.
  std::vector<Queued> taken;
  // A routine that awaits the end of frame again lands in the emptied list and waits for the next
  // call, so this loop ends.
  taken.swap(endOfFrame_);
  for (auto& q : taken) Resume(q.w);
}

uint64_t Scheduler::AfterReal(double seconds, std::function<void()> fn) {
  uint64_t id = ++nextTimerId_;
  // The heap holds only deadline and id, the function lies in callbackFns_. CancelTimer can thus
  // drop the function alone, and RunRealTimers skips the id left behind.
  callbacks_.push({realNow_() + seconds, id});
  callbackFns_.emplace_back(id, std::move(fn));
  return id;
}

void Scheduler::CancelTimer(uint64_t id) {
  // An id that has already run or was cancelled matches nothing and changes nothing.
  std::erase_if(callbackFns_, [id](const auto& p) { return p.first == id; });
}

void Scheduler::RunRealTimers(double realTime) {
  while (!callbacks_.empty() && callbacks_.top().deadline <= realTime) {
    uint64_t id = callbacks_.top().id;
    callbacks_.pop();
    auto it = std::find_if(callbackFns_.begin(), callbackFns_.end(), [id](const auto& p) { return p.first == id; });
    if (it == callbackFns_.end()) continue;
    // Moved out and erased before the call, because the callback may arm or cancel timers, which
    // would invalidate the iterator.
    auto fn = std::move(it->second);
    callbackFns_.erase(it);
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Error(std::string("timer callback failed: ") + e.what());
    }
  }
}

void Scheduler::CollectGarbage() {
  // A killed root that is still running keeps its frame, so it stays listed until Resume has
  // destroyed that frame.
  std::erase_if(roots_, [](const std::shared_ptr<RootState>& r) { return r->finished || (!r->alive && !r->frame); });
}

size_t Scheduler::LiveRoots() const {
  return std::count_if(roots_.begin(), roots_.end(), [](const auto& r) { return r->alive && !r->finished; });
}

void Spawn(Task<> task, std::string name, Lifetime lifetime) {
  // No handle is returned, so the routine runs until it finishes or a Kill pass of the scheduler
  // ends it.
  Scheduler::Current().Start(std::move(task), std::move(name), nullptr, lifetime);
}

// ---- waits ---------------------------------------------------------------

void NextFrame::await_suspend(std::coroutine_handle<> h) const { Scheduler::Current().QueueNextFrame(h); }
void Seconds::await_suspend(std::coroutine_handle<> h) const { Scheduler::Current().QueueGameTime(h, s); }
void RealSeconds::await_suspend(std::coroutine_handle<> h) const { Scheduler::Current().QueueRealTime(h, s); }
void DelayMs::await_suspend(std::coroutine_handle<> h) const { Scheduler::Current().QueueRealTime(h, ms / 1000.0); }
void UntilWait::await_suspend(std::coroutine_handle<> h) const {
  // The wait holds a plain pointer; ownership is taken here, so the function object is freed once
  // its content has moved into the queue.
  std::unique_ptr<std::function<bool()>> owned(pred);
  Scheduler::Current().QueueUntil(h, std::move(*owned));
}
void FixedStep::await_suspend(std::coroutine_handle<> h) const { Scheduler::Current().QueueFixed(h); }
void EndOfFrame::await_suspend(std::coroutine_handle<> h) const { Scheduler::Current().QueueEndOfFrame(h); }

}  // namespace eng
