#pragma once
// The frame loop. One frame runs these phases in order; destroys are
// processed at the end of each phase:
//   1. clocks advance: dt = min(real elapsed, maxDelta) * timeScale
//   2. transport poll, main-thread queue, real-time callbacks (web time-outs)
//   3. input hooks (pointer events)
//   4. pending starts, then the fixed steps, each followed by its waiters
//   5. pending starts again, then Update
//   6. routine pass (next frame, game timers, real timers, conditions)
//   7. LateUpdate
//   8. layout hooks
//   9. draw hooks
//  10. end-of-frame waiters
//  11. pending scene load
//
// Whatever lasts one run lives in the engine, reached through Current():
// the objects, routines, clocks and transport, and the state the subsystems
// keep for the run (input, pointer, layout, prefs, ...). A new engine starts
// all of it fresh; a restart of the app is a new engine on the same data folder.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

#include "engine/async/scheduler.h"
#include "engine/base/crypto.h"
#include "engine/base/date_time.h"
#include "engine/native/natives.h"
#include "engine/net/transport.h"
#include "engine/runtime/clock.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"

namespace eng {

struct EngineConfig {
  std::shared_ptr<Clock> clock;           // default: a manual clock
  std::shared_ptr<Transport> transport;   // default: none (requests fail as connection errors)
  std::filesystem::path dataFolder;       // persistent data and prefs; empty: ./data, prefs in memory only
  // The device's native stand-ins; a restart on the same device passes the same set.
  std::shared_ptr<NativeKits> natives;    // default: an empty set
  std::shared_ptr<crypto::RandomSource> secureRandom;  // default: OpenSSL
  uint64_t seed = 0;                      // of the game's draws (random())
  double frameStep = 1.0 / 60;            // what Step() advances a manual clock by
  double fixedStep = 0.02;
  double maxDelta = 1.0 / 3;
};

enum class Phase { Input, Layout, Draw };

class Engine {
 public:
  // The running engine: the last one made, while it lives; null otherwise.
  static Engine* Current();
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  World& world() { return *world_; }
  Scheduler& scheduler() { return *scheduler_; }
  Clock& clock() { return *config_.clock; }
  ManualClock* manualClock() { return dynamic_cast<ManualClock*>(config_.clock.get()); }
  // Requests in flight keep the transport they started on.
  const std::shared_ptr<Transport>& transport() const { return config_.transport; }
  void SetTransport(std::shared_ptr<Transport> t) { config_.transport = std::move(t); }
  const EngineConfig& config() const { return config_; }
  const std::filesystem::path& dataFolder() const { return dataFolder_; }
  NativeKits& natives() { return *config_.natives; }
  // nullptr goes back to OpenSSL.
  void SetSecureRandom(std::shared_ptr<crypto::RandomSource> source) { config_.secureRandom = std::move(source); }
  std::string SecureRandomBytes(size_t n);
  Random& random() { return random_; }

  // What a subsystem keeps for this run, made on first use (from any
  // thread). Dropped after the objects and routines, so their last callbacks
  // still find it.
  template <class T>
  T& State() {
    return *static_cast<T*>(StateOf(typeid(T), [] { return std::static_pointer_cast<void>(std::make_shared<T>()); }));
  }

  void Frame();
  // Advances a manual clock by one frame step, then runs the frame.
  void Step(int frames = 1);
  void RunFor(double seconds);
  // Steps until the condition holds; false when maxSeconds of real time passed first.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);
  // Real clock: frames paced by targetFrameRate until keepGoing says no.
  void RunRealtime(const std::function<bool()>& keepGoing);

  void SetFocus(bool focused);
  void SetPause(bool paused);
  // Focus lost and paused; on a manual clock real time and the device clock
  // jump by `seconds` with no frames; then resumed and focused again.
  void Background(double seconds);

  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  int AddHook(Phase phase, std::function<void()> fn);
  void RemoveHook(int id);

  // Time as game code reads it.
  double time() const { return gameTime_; }
  double deltaTime() const { return deltaTime_; }
  double unscaledDeltaTime() const { return unscaledDelta_; }
  double realtimeSinceStartup() const { return config_.clock->RealNow(); }
  int64_t frameCount() const { return frameCount_; }
  double timeScale = 1.0;

 private:
  void AfterPhase() { world_->ProcessDestroys(gameTime_); }
  void RunHooks(Phase p);
  void* StateOf(std::type_index type, std::shared_ptr<void> (*make)());

  EngineConfig config_;
  std::filesystem::path dataFolder_;
  Random random_;
  struct StateSlot {
    std::type_index type;
    std::shared_ptr<void> value;
  };
  std::mutex statesMutex_;
  std::vector<StateSlot> states_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<World> world_;
  double gameTime_ = 0, deltaTime_ = 0, unscaledDelta_ = 0, lastReal_ = 0, fixedAccumulator_ = 0;
  int64_t frameCount_ = 0;
  int targetFrameRate_ = 60;
  struct Hook {
    int id;
    Phase phase;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_;
  int nextHook_ = 0;
};

// Static-style access to the running engine's clocks.
struct Time {
  static double time();
  static double deltaTime();
  static double fixedDeltaTime();
  static double realtimeSinceStartup();
  static int64_t frameCount();
  static int64_t DeviceUtcMs();
  static DateTime DeviceUtcNow();  // DeviceUtcMs as a UTC date-time
  static std::string TimeZone();
};

[[noreturn]] void NoEngineRunning(const char* what);

// The running engine's state of type T (see Engine::State). Subsystems use
// it only while an engine runs; without one this is a bug in the caller.
template <class T>
T& RunState() {
  Engine* e = Engine::Current();
  if (!e) NoEngineRunning(typeid(T).name());
  return e->State<T>();
}

}  // namespace eng
