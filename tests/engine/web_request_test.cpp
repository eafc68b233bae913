#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/net/curl_transport.h"
#include "engine/net/scripted_transport.h"
#include "engine/net/web_request.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"

using namespace eng;
using testing_support::EngineTest;

namespace {

struct Host : Component {};

Task<> Fetch(HttpRequest r, HttpResponse* out, bool* done) {
  *out = co_await Web::Send(std::move(r));
  *done = true;
}

class WebRequestTest : public EngineTest {
 protected:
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
  engine->Step();
  EXPECT_EQ(net->PendingCount(), 1u);
  host.StopRoutine(h);
  EXPECT_EQ(net->PendingCount(), 0u);
  engine->RunFor(11);
  EXPECT_FALSE(done);
}

TEST_F(WebRequestTest, RealTransportAgainstTheLocalServer) {
  Restart(EngineConfig{std::make_shared<SystemClock>()});
  engine->SetTransport(std::make_shared<CurlTransport>());
  LocalServerFixture server;
  server->AddAppRoute("/echo", [](const sheep::server::Request& r) {
    std::string order;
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
