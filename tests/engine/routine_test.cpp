/*
 * Starts coroutines on a component or through Spawn, steps the engine by hand and checks in which
 * frame, on which thread and how often they go on. Results leave a coroutine through pointer
 * parameters, since parameters are copied into the coroutine frame while lambda captures stay in
 * the lambda object. The variables pointed to must therefore outlive the routine's last write.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "engine/async/main_thread.h"
#include "engine/async/promise.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"

using namespace eng;
using testing_support::EngineTest;

namespace {

struct Host : Component {};

class RoutineTest : public EngineTest {
 protected:
  Host& host() {
    if (!host_) host_ = &NewObject("host").Add<Host>();
    return *host_;
  }
  Host* host_ = nullptr;
};

// The frame (counted from the start of the routine) in which each wait goes on,
// at 60 frames a second.
TEST_F(RoutineTest, WaitsResumeInTheExpectedFrame) {
  struct Case {
    const char* name;
    std::function<Task<>(int64_t*)> make;
    int64_t frames;
  };
  auto nextFrame = [](int64_t* f) -> Task<> {
    co_await NextFrame{};
    *f = Time::frameCount();
  };
  auto zero = [](int64_t* f) -> Task<> {
    co_await Seconds{0};
    *f = Time::frameCount();
  };
  auto half = [](int64_t* f) -> Task<> {
    co_await Seconds{0.5};
    *f = Time::frameCount();
  };
  auto untilTrue = [](int64_t* f) -> Task<> {
    co_await Until{[] { return true; }};
    *f = Time::frameCount();
  };
  auto real = [](int64_t* f) -> Task<> {
    co_await RealSeconds{0.25};
    *f = Time::frameCount();
  };
  // At 60 frames a second 0.5 s is 30 frames and 0.25 s is 15. A condition that already holds
  // costs no frame, while a wait of zero seconds still costs one.
  Case cases[] = {{"next frame", nextFrame, 1}, {"seconds 0", zero, 1}, {"seconds 0.5", half, 30},
                  {"until already true", untilTrue, 0}, {"real 0.25", real, 15}};
  for (auto& c : cases) {
    int64_t start = Time::frameCount();
    int64_t resumed = -1;
    host().StartRoutine(c.make(&resumed), c.name);
    engine->RunUntil([&] { return resumed >= 0; }, 2);
    EXPECT_EQ(resumed - start, c.frames) << c.name;
  }
}

TEST_F(RoutineTest, SecondsArmedInUpdateNeverResumeInTheSameFrame) {
  struct Starter : Component {
    int64_t armed = -1, resumed = -1;
    static Task<> Wait(Starter* s) {
      co_await Seconds{0};
      s->resumed = Time::frameCount();
    }
    void Update() override {
      // Update runs every frame; this check keeps it from arming the wait again.
      if (armed >= 0) return;
      armed = Time::frameCount();
      StartRoutine(Wait(this));
    }
  };
  auto& s = NewObject("s").Add<Starter>();
  engine->Step(3);
  EXPECT_EQ(s.resumed, s.armed + 1);
}

TEST_F(RoutineTest, FixedStepsFollowTheAccumulator) {
  // 0.05 s frames against a 0.02 s step: 2, 3, 2, 3 ... steps.
  EngineConfig cfg;
  cfg.frameStep = 0.05;
  Restart(cfg);
  struct Counter : Component {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto& c = NewObject("c").Add<Counter>();
  engine->Step();  // starts the component
  // Drops the steps of the starting frame. Four frames of 0.05 s make 0.2 s, which is ten steps of
  // 0.02 s. Counting an even number of frames matters, because a single one gives 2 or 3.
  c.fixed = 0;
  engine->Step(4);
  EXPECT_EQ(c.fixed, 10);
}

TEST_F(RoutineTest, RealSecondsPassDuringBackgroundButGameTimeBarelyMoves) {
  bool done = false;
  auto real = [](bool* d) -> Task<> {
    co_await RealSeconds{30};
    *d = true;
  };
  host().StartRoutine(real(&done));
  double gameBefore = Time::time();
  // A minute away is longer than the 30 s wait, so the routine is due in the next step. Game time
  // may grow by one capped frame at most.
  engine->Background(60);
  engine->Step();
  EXPECT_TRUE(done);
  EXPECT_LE(Time::time() - gameBefore, engine->config().maxDelta + 1e-9);
}

TEST_F(RoutineTest, NestedTasksReturnValuesAndStopTearsDownTheChain) {
  // Static because a member function of a local struct cannot use the test's automatic variables.
  // The reset below matters when tests are repeated within one process.
  static int destroyed = 0;
  destroyed = 0;
  struct Guard {
    ~Guard() { ++destroyed; }
  };
  auto inner = []() -> Task<int> {
    Guard g;
    co_await Seconds{10};
    co_return 7;
  };
  auto quick = []() -> Task<int> { co_return 5; };
  int got = 0;
  auto outer = [inner, quick](int* out) -> Task<> {
    *out = co_await quick();
    int v = co_await inner();
    *out = v;
  };
  RoutineHandle h = host().StartRoutine(outer(&got));
  // Starting a routine runs it at once up to its first real wait. The quick task ends without one,
  // so 5 is there before a frame has passed.
  EXPECT_EQ(got, 5);
  engine->Step(2);
  host().StopRoutine(h);
  EXPECT_EQ(destroyed, 1);  // the awaited inner frame went with it
  // Runs past the 10 s of the inner wait; a timer that outlived the stop would write 7 here.
  engine->RunFor(11);
  EXPECT_EQ(got, 5);
}

TEST_F(RoutineTest, AnEscapingExceptionIsLoggedWithTheRoutineNameAndEndsOnlyThatRoutine) {
  LogCapture log;
  auto bad = []() -> Task<> {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  };
  int ticks = 0;
  auto good = [](int* t) -> Task<> {
    for (;;) {
      ++*t;
      co_await NextFrame{};
    }
  };
  host().StartRoutine(bad(), "exploder");
  host().StartRoutine(good(&ticks), "steady");
  engine->Step(3);
  EXPECT_TRUE(log.Contains("routine 'exploder' ended by an error: boom"));
  // One tick comes from the start itself and one from each of the three steps, so the neighbour's
  // error cost this routine nothing.
  EXPECT_EQ(ticks, 4);
}

TEST_F(RoutineTest, WorkerThreadCompletionResumesOnTheMainThread) {
  Promise<int> promise;
  std::atomic<bool> resumedOnMain{false};
  int value = 0;
  auto wait = [](Promise<int> p, std::atomic<bool>* onMain, int* v) -> Task<> {
    *v = co_await p;
    *onMain = MainThread::IsMain();
  };
  host().StartRoutine(wait(promise, &resumedOnMain, &value));
  // The worker settles its own copy of the promise; copies share one state, so the routine waiting
  // on another copy hears of it.
  std::thread worker([promise] { promise.Resolve(42); });
  worker.join();
  EXPECT_EQ(value, 0);  // nothing runs until the frame drains the queue
  engine->Step();
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(resumedOnMain);
  EXPECT_FALSE(promise.Resolve(1));  // settles once
}

TEST_F(RoutineTest, SpawnedTasksDieWithTheSceneUnlessProcessWide) {
  World::RegisterScene("s", [](SceneBuilder&) {});
  engine->world().LoadSceneNow("s");
  int sceneTicks = 0, processTicks = 0;
  auto loop = [](int* t) -> Task<> {
    for (;;) {
      co_await NextFrame{};
      ++*t;
    }
  };
  Spawn(loop(&sceneTicks), "scene");
  Spawn(loop(&processTicks), "process", Lifetime::Process);
  engine->Step(2);
  engine->world().LoadScene("s");
  engine->Step(3);
  // Two ticks before the request and one in the frame that asked for the load make 3. The
  // process-wide loop runs through all five frames.
  EXPECT_EQ(sceneTicks, 3);  // the load comes at the end of the frame it was asked in
  EXPECT_EQ(processTicks, 5);
}

TEST_F(RoutineTest, AFrameWithTenThousandTimersArmedDoesNoPerRoutineWork) {
  // Far longer than the test runs, so the routines end by being stopped and not by their timers.
  auto wait = []() -> Task<> { co_await Seconds{1000}; };
  for (int i = 0; i < 10000; ++i) host().StartRoutine(wait());
  EXPECT_EQ(engine->scheduler().LiveRoots(), 10000u);
  engine->Step(2);
  host().StopAllRoutines();
  // The count of live routines is read after one more step, not straight after the stop.
  engine->Step();
  EXPECT_EQ(engine->scheduler().LiveRoots(), 0u);
}

}  // namespace

namespace {
// GCC 12 destroys braced and lambda temporaries of a co_await expression
// twice, inside try blocks too. The waits themselves must not care (ASan would
// report it); what the caller puts in the expression must be trivially
// destructible there.
TEST_F(RoutineTest, WaitsInsideTryBlocksAreSafe) {
  bool flag = false;
  std::string done;
  Promise<std::string> ready;
  ready.Resolve("resolved");
  Promise<std::string> later;
  auto body = [](bool* f, std::string* out, Promise<std::string> a, Promise<std::string> b) -> Task<> {
    // 64 characters do not fit the string's inline buffer, so the text lives on the heap, where
    // ASan can notice a wrong access.
    std::string big(64, 'x');
    const std::string* text = &big;
    try {
      // Captures just a raw pointer, which keeps the temporary trivially destructible.
      co_await Until{[text] { return !text->empty(); }};
      co_await Until{[f, text] { return *f && !text->empty(); }};
      *out = co_await a;
      *out += "+" + co_await b;
    } catch (...) {
      *out = "failed";
    }
  };
  engine->Step();  // the first promise becomes ready
  host().StartRoutine(body(&flag, &done, ready, later));
  // The flag is still false during these steps, so the second condition really suspends and is
  // tested again later.
  engine->Step(2);
  flag = true;
  engine->Step(2);
  later.Resolve("later");
  engine->Step(2);
  EXPECT_EQ(done, "resolved+later");
}

// A condition holding a handle is awaited by name: the handle is let go once,
// whether the condition holds at once or frames later.
TEST_F(RoutineTest, ANamedConditionLetsGoOfItsHandleOnce) {
  // Covers both paths: a condition true at the first test and one that has to wait across frames.
  for (const bool atOnce : {true, false}) {
    auto handle = std::make_shared<int>(0);
    bool flag = atOnce;
    bool done = false;
    auto body = [](std::shared_ptr<int> h, bool* f, bool* out) -> Task<> {
      Until ready{[h, f] { return *f && *h == 0; }};
      co_await ready;
      *out = true;
    };
    host().StartRoutine(body(handle, &flag, &done));
    engine->Step(2);
    flag = true;
    engine->Step(2);
    EXPECT_TRUE(done) << atOnce;
    // The coroutine held one copy as a parameter and one in the condition. Both are gone once it
    // ends, leaving the test's own; a copy released twice would upset this count.
    EXPECT_EQ(handle.use_count(), 1) << atOnce;
  }
}
}  // namespace
