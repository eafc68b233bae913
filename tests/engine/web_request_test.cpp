/*
 * Checks how web requests end: with an answer, an error status, a failed connection, a time-out or
 * a stopped routine. Each request runs as a coroutine on a host component, and the test steps the
 * engine until the coroutine sets its done flag. Most tests use a scripted transport that reads
 * the same clock as the engine, so waiting ten seconds costs no real time; the last one uses curl
 * against a local server. A recurring concern is ownership: which transport carries a request, who
 * keeps it alive and when it is told to cancel.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include "engine/net/curl_transport.h"
#include "engine/net/web_request.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "support/scripted_transport.h"

using namespace eng;
using testing_support::EngineTest;

namespace {

// Carries no data; it exists because routines are started on a component and end with it.
struct Host : Component {};

// The request is taken by value, so it lives in the coroutine's frame across the wait. The two
// pointers belong to the caller and must outlive the routine. The flag is set last, so once it is
// true the response is complete.
Task<> Fetch(HttpRequest r, HttpResponse* out, bool* done) {
  *out = co_await Web::Send(std::move(r));
  *done = true;
}

class WebRequestTest : public EngineTest {
 protected:
  // Blocks the test, not the engine: frames run until the routine is done. The limit has to stay
  // above the engine's own ten second time-out, or a hanging request would fail here before it
  // could report its outcome.
  HttpResponse Run(HttpRequest r, double maxSeconds = 20) {
    HttpResponse out;
    bool done = false;
    auto& host = NewObject("host").Add<Host>();
    host.StartRoutine(Fetch(std::move(r), &out, &done));
    EXPECT_TRUE(engine->RunUntil([&] { return done; }, maxSeconds));
    return out;
  }
  static HttpRequest Post(std::string url, NameValues form = {}) {
    HttpRequest r;
    r.method = "POST";
    r.url = std::move(url);
    r.form = std::move(form);
    return r;
  }
};

TEST_F(WebRequestTest, ScriptedAnswersAndTheEngineTimeOut) {
  // The transport times its delays by the test's clock, so After and the engine's time-out are
  // measured on one scale.
  auto net = std::make_shared<ScriptedTransport>([this] { return clock->RealNow(); });
  engine->SetTransport(net);
  net->On("POST", "*/ok").Reply(200, "{}").After(0.5);
  net->On("POST", "*/missing").Reply(404, "");
  net->On("POST", "*/boom").Reply(500, R"({"errors":{"code":"x"}})");
  net->On("POST", "*/hang").Hang();
  struct Case {
    const char* path;
    HttpOutcome outcome;
    long status;
    std::string body;
    // How long the request should take on that clock. A time-out has status 0, as no answer came.
    double seconds;
  } cases[] = {
      {"/ok", HttpOutcome::Success, 200, "{}", 0.5},
      {"/missing", HttpOutcome::ProtocolError, 404, "", 0},
      {"/boom", HttpOutcome::ProtocolError, 500, R"({"errors":{"code":"x"}})", 0},
      {"/hang", HttpOutcome::ConnectionError, 0, "", 10},
  };
  for (auto& c : cases) {
    double start = clock->RealNow();
    HttpResponse r = Run(Post(std::string("https://a") + c.path));
    EXPECT_EQ(r.outcome, c.outcome) << c.path;
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
    // The tolerance leaves room for the whole frames in which time advances.
    EXPECT_NEAR(clock->RealNow() - start, c.seconds, 0.05) << c.path;
  }
  EXPECT_EQ(net->PendingCount(), 0u);  // the hung request was cancelled at its time-out
}

TEST_F(WebRequestTest, StoppingTheRoutineCancelsTheRequest) {
  auto net = std::make_shared<ScriptedTransport>([this] { return clock->RealNow(); });
  engine->SetTransport(net);
  net->On("*", "*").Hang();
  HttpResponse out;
  bool done = false;
  auto& host = NewObject("host").Add<Host>();
  RoutineHandle h = host.StartRoutine(Fetch(Post("https://a/x"), &out, &done));
  // The request goes out during a frame, so one step is needed before it counts as pending.
  engine->Step();
  EXPECT_EQ(net->PendingCount(), 1u);
  host.StopRoutine(h);
  // Checked without a step in between: stopping the routine cancels at once and does not wait for
  // the next frame.
  EXPECT_EQ(net->PendingCount(), 0u);
  // Runs past the ten second time-out to show that a stopped routine is not resumed by it.
  engine->RunFor(11);
  EXPECT_FALSE(done);
}

// Counts cancels where the test can still read them after the transport is gone.
class CountingCancels : public ScriptedTransport {
 public:
  CountingCancels(std::function<double()> now, std::shared_ptr<int> cancels)
      : ScriptedTransport(std::move(now)), cancels_(std::move(cancels)) {}
  // Counts first, then passes the call on, so the base class still removes the pending request.
  void Cancel(uint64_t id) override {
    ++*cancels_;
    ScriptedTransport::Cancel(id);
  }

 private:
  std::shared_ptr<int> cancels_;
};

// The request keeps the transport it started on; the engine's next one never
// sees it. Whether it times out or its routine is stopped, the old transport
// is told to cancel, and freed once the request lets go of it.
TEST_F(WebRequestTest, ReplacingTheTransportMidRequestLeavesNothingDangling) {
  for (bool stopRoutine : {false, true}) {
    SCOPED_TRACE(stopRoutine ? "routine stopped" : "timed out");
    auto cancels = std::make_shared<int>(0);
    auto old = std::make_shared<CountingCancels>([this] { return clock->RealNow(); }, cancels);
    old->On("*", "*").Hang();
    engine->SetTransport(old);
    HttpResponse out;
    bool done = false;
    auto& host = NewObject("host").Add<Host>();
    RoutineHandle h = host.StartRoutine(Fetch(Post("https://a/x"), &out, &done));
    engine->Step();
    ASSERT_EQ(old->PendingCount(), 1u);

    auto next = std::make_shared<ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(next);
    std::weak_ptr<Transport> watch = old;
    // Drops the test's own reference. The engine let go of its reference when it got the next
    // transport, so only the running request can be keeping this one alive.
    old.reset();
    ASSERT_FALSE(watch.expired());  // the request holds it

    if (stopRoutine) host.StopRoutine(h);
    // In the stopped case the cancel has already happened; running past the time-out shows that it
    // is not sent a second time.
    engine->RunFor(11);
    EXPECT_EQ(*cancels, 1);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(done, !stopRoutine);
    if (!stopRoutine) {
      EXPECT_EQ(out.outcome, HttpOutcome::ConnectionError);
      EXPECT_EQ(out.error, "timed out");
    }
    EXPECT_TRUE(next->sent().empty());
    // Takes the host away before the response and flag it was given pointers to go out of scope at
    // the end of the pass.
    Destroy(host.node());
    engine->Step();
  }
}

Task<> FetchOn(std::shared_ptr<Transport> transport, HttpRequest r, HttpResponse* out, bool* done) {
  Task<HttpResponse> sending = Web::Send(std::move(transport), std::move(r));
  *out = co_await sending;
  *done = true;
}

// A given transport carries the request, with the engine's time-out, and the
// engine's own transport never sees it.
TEST_F(WebRequestTest, SendOnAGivenTransport) {
  auto app = std::make_shared<ScriptedTransport>([this] { return clock->RealNow(); });
  // Answers anything with an error, so a request that went the wrong way would show this text
  // instead of the expected body.
  app->On("*", "*").Fail("the app's transport");
  engine->SetTransport(app);
  auto own = std::make_shared<ScriptedTransport>([this] { return clock->RealNow(); });
  own->On("GET", "*/page").Reply(200, "page");
  own->On("GET", "*/hang").Hang();
  // Not the engine's, so the frame loop does not poll it.
  int hook = engine->AddHook(Phase::Input, [own] { own->Poll(); });
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"https://site/page", "page", ""}, {"https://site/hang", "", "timed out"}};
  for (const auto& [url, body, error] : cases) {
    HttpResponse out;
    bool done = false;
    HttpRequest r;
    r.method = "GET";
    r.url = url;
    NewObject("host").Add<Host>().StartRoutine(FetchOn(own, r, &out, &done));
    EXPECT_TRUE(engine->RunUntil([&] { return done; }, 20)) << url;
    EXPECT_EQ(out.body, body) << url;
    EXPECT_EQ(out.error, error) << url;
  }
  // The hook holds a reference to the transport and would go on polling it in later frames.
  engine->RemoveHook(hook);
  EXPECT_EQ(own->PendingCount(), 0u);  // the hung request was cancelled on its transport
  EXPECT_TRUE(app->sent().empty());
}

TEST_F(WebRequestTest, RealTransportAgainstTheLocalServer) {
  // Curl and the server run in real time, so the engine needs the system clock here. The restart
  // comes first, so that the transport is set on the engine that will use it.
  Restart(EngineConfig{std::make_shared<SystemClock>()});
  engine->SetTransport(std::make_shared<CurlTransport>());
  LocalServerFixture server;
  server->AddAppRoute("/echo", [](const sheep::server::Request& r) {
    std::string order;
    // Joins the fields in the order the server received them. The test sends b before a, so a
    // sorted form would show, and the value with & would be split in two if it were not encoded.
    for (auto& [k, v] : r.form) order += k + "=" + v + ";";
    return sheep::server::Reply{200, order};
  });
  server->AddAppRoute("/fail", [](const sheep::server::Request&) {
    return sheep::server::ErrorAnswer(400, "bad_thing", "nope");
  });

  HttpResponse ok = Run(Post(server->AppBase(0) + "/echo", {{"b", "2"}, {"a", "x y&z"}}), 20);
  EXPECT_EQ(ok.outcome, HttpOutcome::Success);
  EXPECT_EQ(ok.body, "b=2;a=x y&z;");  // form order and encoding kept

  HttpResponse bad = Run(Post(server->AppBase(1) + "/fail"), 20);
  EXPECT_EQ(bad.outcome, HttpOutcome::ProtocolError);
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.body.find("bad_thing"), std::string::npos);  // body kept on error statuses

  // A port nobody listens on.
  int closedPort = server.port();
  server->Stop();
  HttpResponse refused = Run(Post("http://127.0.0.1:" + std::to_string(closedPort) + "/app1/echo"), 20);
  EXPECT_EQ(refused.outcome, HttpOutcome::ConnectionError);
}

}  // namespace
