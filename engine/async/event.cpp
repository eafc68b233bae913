#include "engine/async/event.h"

#include <utility>

#include "engine/async/main_thread.h"

namespace eng {

void Event::Set() {
  s_->set = true;
  // The waiters go on from the main-thread queue, not inside Set: whoever
  // sets the event finishes its own step first.
  for (std::shared_ptr<Sleeper>& sleeper : std::exchange(s_->sleepers, {})) {
    if (sleeper->woken) continue;
    sleeper->woken = sleeper->bySet = true;
    if (sleeper->timer) Scheduler::Current().CancelTimer(sleeper->timer);
    MainThread::Post([sleeper] { Scheduler::Current().Resume(sleeper->waiter); });
  }
}

void Event::Awaiter::await_suspend(std::coroutine_handle<> h) {
  Scheduler& scheduler = Scheduler::Current();
  auto owned = std::make_shared<Sleeper>();
  owned->waiter = scheduler.MakeWaiter(h);
  sleeper = owned.get();
  // Sleepers whose bound came first wait no more.
  std::erase_if(s->sleepers, [](const std::shared_ptr<Sleeper>& other) { return other->woken; });
  s->sleepers.push_back(owned);
  if (boundSeconds < 0) return;
  owned->timer = scheduler.AfterReal(boundSeconds, [owned] {
    if (owned->woken) return;
    owned->woken = true;
    Scheduler::Current().Resume(owned->waiter);
  });
}

}  // namespace eng
