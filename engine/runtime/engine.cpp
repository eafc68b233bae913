/*
 * Runs a game frame by frame and publishes the current engine through one atomic pointer. Frame
 * reads the clock, then takes the world, the scheduler and the hooks through a fixed order of
 * phases; Step, RunFor, RunUntil and RunRealtime repeat it. Frame itself never moves a manual
 * clock, so those callers see to that first. Per-type state is made on first request and dropped
 * with the engine.
 */
#include "engine/runtime/engine.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/async/main_thread.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"

namespace eng {
namespace {
// Atomic: stand-ins on their own threads look up their engine's kits.
std::atomic<Engine*> g_engine{nullptr};
}

Engine* Engine::Current() { return g_engine.load(); }

void NoEngineRunning(const char* what) {
  std::fprintf(stderr, "fatal: %s used with no engine running\n", what);
  std::abort();
}

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      dataFolder_(config_.dataFolder.empty() ? std::filesystem::current_path() / "data" : config_.dataFolder),
      random_(config_.seed) {
  if (!config_.clock) config_.clock = std::make_shared<ManualClock>();
  if (!config_.natives) config_.natives = std::make_shared<NativeKits>();
  // Published before the rest is built, so that code called from here on, such as Prefs::Open, can
  // find its engine.
  g_engine = this;
  MainThread::BindToCurrentThread();
  MainThread::Clear();
  scheduler_ = std::make_unique<Scheduler>();
  scheduler_->SetClockReaders([this] { return gameTime_; }, [this] { return config_.clock->RealNow(); });
  world_ = std::make_unique<World>();
  if (!config_.dataFolder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dataFolder_, ec);
    Prefs::Open(dataFolder_);
  }
  // Read last, so the time spent building does not count in the first frame's delta.
  lastReal_ = config_.clock->RealNow();
}

Engine::~Engine() {
  world_->DestroyEverything();
  scheduler_->KillAll();
  world_.reset();
  scheduler_.reset();
  std::vector<StateSlot> dropped;
  {
    std::lock_guard lk(statesMutex_);
    // Swapped out under the lock but destroyed after it, so a state's destructor may itself call
    // StateOf without blocking.
    dropped.swap(states_);
  }
  dropped.clear();
  MainThread::Clear();
  Engine* self = this;
  // Clears the pointer only if it still names this engine; a newer one stays current.
  g_engine.compare_exchange_strong(self, nullptr);
}

void* Engine::StateOf(std::type_index type, std::shared_ptr<void> (*make)()) {
  std::lock_guard lk(statesMutex_);
  // A type's name is one string in one image: the pointer compare finds it
  // without strcmp; the full compare covers copies across shared objects.
  const char* name = type.name();
  for (const auto& s : states_)
    if (s.type.name() == name) return s.value.get();
  for (const auto& s : states_)
    if (s.type == type) return s.value.get();
  // Made under the lock, so two threads asking first get one instance. The returned pointer
  // survives growth of the list because each value sits behind a shared_ptr.
  states_.push_back({type, make()});
  return states_.back().value.get();
}

std::string Engine::SecureRandomBytes(size_t n) {
  return config_.secureRandom ? config_.secureRandom->Bytes(n) : crypto::RandomBytes(n);
}

std::string SecureRandomBytes(size_t n) {
  Engine* e = Engine::Current();
  return e ? e->SecureRandomBytes(n) : crypto::RandomBytes(n);
}

Random& GameRandom() {
  Engine* e = Engine::Current();
  if (!e) NoEngineRunning("the game's random draws");
  return e->random();
}

int Engine::AddHook(Phase phase, std::function<void()> fn) {
  hooks_.push_back({++nextHook_, phase, std::move(fn)});
  return nextHook_;
}

void Engine::RemoveHook(int id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void Engine::RunHooks(Phase p) {
  // A copy, so a hook may add or remove hooks while running; the change shows from the next
  // RunHooks call.
  auto hooks = hooks_;
  for (auto& h : hooks)
    if (h.phase == p) h.fn();
}

void Engine::Frame() {
  // 1. clocks
  double real = config_.clock->RealNow();
  // A clock that went back gives 0, and a long stall is cut to maxDelta: with a limit of 0.1, a 3
  // s stall counts as 0.1 s and the rest is dropped.
  unscaledDelta_ = std::min(std::max(real - lastReal_, 0.0), config_.maxDelta);
  lastReal_ = real;
  deltaTime_ = unscaledDelta_ * timeScale;
  gameTime_ += deltaTime_;
  ++frameCount_;
  scheduler_->BeginFrame(frameCount_);

  // 2. completions from other threads, engine timers
  if (config_.transport) config_.transport->Poll();
  MainThread::Drain();
  // Given the raw clock, so neither maxDelta nor timeScale delays these timers. Runs after Poll
  // and Drain, so an answer delivered in this frame comes before its time-out.
  scheduler_->RunRealTimers(real);
  AfterPhase();

  // 3. input
  RunHooks(Phase::Input);
  AfterPhase();

  // 4. starts, fixed steps
  world_->FlushStarts();
  fixedAccumulator_ += deltaTime_;
  // Time left over waits for the next frame: 0.05 with a step of 0.02 runs twice and keeps 0.01.
  // The 1e-9 absorbs rounding that would put off a due step.
  while (fixedAccumulator_ + 1e-9 >= config_.fixedStep) {
    fixedAccumulator_ -= config_.fixedStep;
    world_->RunFixedUpdate();
    scheduler_->RunFixedWaiters();
    AfterPhase();
  }

  // 5. update
  world_->FlushStarts();
  world_->RunUpdate();
  AfterPhase();

  // 6. routines
  scheduler_->RunRoutinePass(gameTime_, real);
  AfterPhase();

  // 7. late update
  world_->RunLateUpdate();
  AfterPhase();

  // 8-9. layout, draw
  RunHooks(Phase::Layout);
  AfterPhase();
  RunHooks(Phase::Draw);
  AfterPhase();

  // 10. end of frame
  scheduler_->RunEndOfFrame();
  AfterPhase();

  // 11. scene load
  world_->ProcessPendingScene();
  scheduler_->CollectGarbage();
}

void Engine::Step(int frames) {
  for (int i = 0; i < frames; ++i) {
    if (ManualClock* m = manualClock()) m->Advance(config_.frameStep);
    Frame();
  }
}

void Engine::RunFor(double seconds) {
  double end = config_.clock->RealNow() + seconds;
  // Ten steps of 0.1 add up to just under 1.0; the tolerance stops RunFor(1) from taking an
  // eleventh.
  while (config_.clock->RealNow() + 1e-9 < end) {
    if (!config_.clock->IsManual()) {
      RunRealtime([&] { return config_.clock->RealNow() + 1e-9 < end; });
      return;
    }
    Step();
  }
}

bool Engine::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  double end = config_.clock->RealNow() + maxSeconds;
  while (!done()) {
    if (config_.clock->RealNow() >= end) return false;
    if (config_.clock->IsManual()) {
      Step();
    } else {
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(1000000 / std::max(1, targetFrameRate_)));
    }
  }
  return true;
}

void Engine::RunRealtime(const std::function<bool()>& keepGoing) {
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  while (keepGoing()) {
    if (ManualClock* m = manualClock()) m->Advance(1.0 / std::max(1, targetFrameRate_));
    Frame();
    // A deadline, so the work of a frame shortens its sleep: at 60 frames a second, 10 ms of work
    // leaves about 6.7 ms. A late frame resets it to now, and lost time is not made up by rushed
    // frames.
    next += std::chrono::microseconds(1000000 / std::max(1, targetFrameRate_));
    auto now = clock::now();
    if (next > now)
      std::this_thread::sleep_until(next);
    else
      next = now;
  }
}

void Engine::SetFocus(bool focused) {
  world_->SendFocus(focused);
  AfterPhase();
}

void Engine::SetPause(bool paused) {
  world_->SendPause(paused);
  AfterPhase();
}

void Engine::Background(double seconds) {
  SetFocus(false);
  SetPause(true);
  // No frame runs in between. The next one finds the whole gap on the manual clock, but its delta
  // is cut to maxDelta.
  if (ManualClock* m = manualClock()) m->Advance(seconds);
  SetPause(false);
  SetFocus(true);
}

// ---- Time ------------------------------------------------------------------

double Time::time() {
  Engine* e = Engine::Current();
  return e ? e->time() : 0;
}
double Time::deltaTime() {
  Engine* e = Engine::Current();
  return e ? e->deltaTime() : 0;
}
double Time::fixedDeltaTime() {
  Engine* e = Engine::Current();
  return e ? e->config().fixedStep : 0.02;
}
double Time::realtimeSinceStartup() {
  Engine* e = Engine::Current();
  return e ? e->realtimeSinceStartup() : 0;
}
int64_t Time::frameCount() {
  Engine* e = Engine::Current();
  return e ? e->frameCount() : 0;
}
int64_t Time::DeviceUtcMs() {
  if (Engine* e = Engine::Current()) return e->clock().DeviceUtcMs();
  // Wall time does not depend on when the clock object was made, so a temporary one will do.
  return SystemClock().DeviceUtcMs();
}
DateTime Time::DeviceUtcNow() { return DateTime::FromUnixMs(DeviceUtcMs()); }
std::string Time::TimeZone() {
  Engine* e = Engine::Current();
  return e ? e->clock().TimeZone() : SystemClock().TimeZone();
}

}  // namespace eng
