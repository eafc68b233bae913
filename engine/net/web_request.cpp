#include "engine/net/web_request.h"

#include <atomic>

#include "engine/async/promise.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace eng::Web {
namespace {
std::atomic<uint64_t> g_nextId{0};

// Cancels the transport request and the time-out when the awaiting routine
// is stopped before an answer came.
struct InFlight {
  Transport* transport;
  uint64_t id;
  uint64_t timer = 0;
  bool done = false;
  ~InFlight() {
    if (done) return;
    if (auto* e = Engine::Current()) {
      e->scheduler().CancelTimer(timer);
      if (e->transport() == transport && transport) transport->Cancel(id);
    }
  }
};
}  // namespace

Task<HttpResponse> Send(HttpRequest request, double timeoutSeconds) {
  Engine* engine = Engine::Current();
  Transport* transport = engine ? engine->transport() : nullptr;
  if (!transport) {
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
  engine->scheduler().CancelTimer(flight.timer);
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
    if (auto* t = e->transport()) t->ClearCookies();
}

}  // namespace eng::Web
