#include "engine/net/web_request.h"

#include <atomic>

#include "engine/async/promise.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace eng::Web {
namespace {
// Process-wide, not per engine: a transport may outlive an engine, and its
// ids must never repeat.
std::atomic<uint64_t> g_nextId{0};

// Cancels the transport request and the time-out when the awaiting routine
// is stopped before an answer came. Holds the transport the request started
// on, so replacing the engine's transport meanwhile leaves nothing dangling.
struct InFlight {
  std::shared_ptr<Transport> transport;
  uint64_t id;
  uint64_t timer = 0;
  bool done = false;
  ~InFlight() {
    if (done) return;
    if (auto* e = Engine::Current()) e->scheduler().CancelTimer(timer);
    transport->Cancel(id);
  }
};
}  // namespace

Task<HttpResponse> Send(HttpRequest request, double timeoutSeconds) {
  Engine* engine = Engine::Current();
  return Send(engine ? engine->transport() : nullptr, std::move(request), timeoutSeconds);
}

Task<HttpResponse> Send(std::shared_ptr<Transport> transport, HttpRequest request, double timeoutSeconds) {
  Engine* engine = Engine::Current();
  if (!transport || !engine) {
    HttpResponse none;
    none.error = "no transport";
    co_return none;
  }
  request.id = ++g_nextId;
  Promise<HttpResponse> promise;
  InFlight flight{transport, request.id};
  flight.timer = engine->scheduler().AfterReal(timeoutSeconds, [promise, transport, id = request.id] {
    HttpResponse timedOut;
    timedOut.error = "timed out";
    if (promise.Resolve(std::move(timedOut))) transport->Cancel(id);
  });
  transport->Start(request, [promise](HttpResponse r) { promise.Resolve(std::move(r)); });
  HttpResponse response = co_await promise;
  flight.done = true;
  Scheduler::Current().CancelTimer(flight.timer);
  co_return response;
}

Task<HttpResponse> PostForm(std::string url, NameValues form, double timeoutSeconds) {
  HttpRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.form = std::move(form);
  return Send(std::move(r), timeoutSeconds);
}

Task<HttpResponse> Get(std::string url, NameValues headers, double timeoutSeconds) {
  HttpRequest r;
  r.method = "GET";
  r.url = std::move(url);
  r.headers = std::move(headers);
  return Send(std::move(r), timeoutSeconds);
}

void ClearCookies() {
  if (auto* e = Engine::Current())
    if (const auto& t = e->transport()) t->ClearCookies();
}

}  // namespace eng::Web
