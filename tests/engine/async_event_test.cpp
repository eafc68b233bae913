/*
 * Checks how routines wait on an event, with or without a time limit. Each waiter runs on a host
 * component and writes a line to a shared log when it goes on, so the log shows both who woke and
 * in what order. Setting an event wakes its waiters in a later step, and the event stays set until
 * it is reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/async/event.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"

using namespace eng;
using testing_support::EngineTest;

namespace {

// Has no behaviour of its own; routines need a component to run on.
struct Host : Component {};

// Notes in `log` what woke it: "set" or "bound", with its name.
Task<> Sleep(const Event* event, double bound, std::string name, std::vector<std::string>* log) {
  // A negative bound means waiting without a limit. That wait can end only by a set, so the flag
  // keeps its starting value.
  bool bySet = true;
  if (bound < 0) {
    co_await *event;
  } else {
    auto wait = event->WaitAtMost(bound);
    bySet = co_await wait;
  }
  log->push_back(name + (bySet ? " set" : " bound"));
}

class EventTest : public EngineTest {
 protected:
  Host& host() {
    // Made on first use and then kept, so the routines of one test share a host.
    if (!host_) host_ = &NewObject("host").Add<Host>();
    return *host_;
  }
  RoutineHandle Start(double bound, const std::string& name) {
    // The routine outlives this call, so the name is copied into it, while the event and the log
    // are passed as pointers to fixture members.
    return host().StartRoutine(Sleep(&event, bound, name, &log), name);
  }
  Event event;
  std::vector<std::string> log;
  Host* host_ = nullptr;
};

TEST_F(EventTest, SetWakesEveryWaiterInOrderAndStaysSetUntilReset) {
  Start(-1, "a");
  Start(5, "b");
  engine->Step(3);
  EXPECT_TRUE(log.empty());
  event.Set();
  EXPECT_TRUE(log.empty()) << "the setter's own step ends first";
  engine->Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a set", "b set"}));

  Start(-1, "c");  // already set: goes on at once
  EXPECT_EQ(log.back(), "c set");

  event.Reset();
  Start(-1, "d");
  engine->Step(3);
  // Still three lines: after the reset, "d" waits as if the event had never been set.
  EXPECT_EQ(log.size(), 3u);
  event.Set();
  engine->Step();
  EXPECT_EQ(log.back(), "d set");
}

TEST_F(EventTest, ABoundedWaitEndsAtItsBoundAndALaterSetDoesNotWakeItAgain) {
  double start = clock->RealNow();
  double woke = -1;
  Start(2, "timed");
  ASSERT_TRUE(engine->RunUntil([&] { return !log.empty(); }, 5));
  woke = clock->RealNow();
  EXPECT_EQ(log, (std::vector<std::string>{"timed bound"}));
  // The tolerance allows for the wait ending on a frame and not exactly at 2 seconds.
  EXPECT_NEAR(woke - start, 2, 0.05);

  Start(-1, "open");
  event.Set();
  engine->Step();
  EXPECT_EQ(log, (std::vector<std::string>{"timed bound", "open set"}));
  // The timed waiter left the event's list at its bound, so neither the set nor the time after it
  // adds a second line.
  engine->RunFor(3);
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(EventTest, ASetBeforeTheBoundWinsAndAStoppedWaiterIsNotWoken) {
  Start(1, "early");
  engine->Step();
  event.Set();
  // Runs past the 1 second bound, so a timer left over from the won wait would show up as another
  // line.
  engine->RunFor(2);
  EXPECT_EQ(log, (std::vector<std::string>{"early set"}));
  event.Reset();
  log.clear();

  RoutineHandle stopped = Start(1, "stopped");
  Start(-1, "kept");
  engine->Step();
  // Stopped while it still waits, with both a set and a bound ahead of it. Neither may resume it,
  // and the other waiter must still be woken.
  Scheduler::Current().Stop(stopped);
  event.Set();
  engine->RunFor(2);
  EXPECT_EQ(log, (std::vector<std::string>{"kept set"}));
}

}  // namespace
