#pragma once
// Web requests as game code awaits them. The engine enforces the time-out on
// its own real clock, so scripted transports time out as the real one does;
// a time-out reads as a connection error.
#include <memory>
#include <string>

#include "engine/async/task.h"
#include "engine/net/transport.h"

namespace eng::Web {

constexpr double kDefaultTimeoutSeconds = 10;

Task<HttpResponse> Send(HttpRequest request, double timeoutSeconds = kDefaultTimeoutSeconds);
// The same on another transport (a web view's own, with its own cookies).
// Only the engine's transport is polled by the frame loop; a scripted one
// given here must be that one or be polled by its owner.
Task<HttpResponse> Send(std::shared_ptr<Transport> transport, HttpRequest request,
                        double timeoutSeconds = kDefaultTimeoutSeconds);
Task<HttpResponse> PostForm(std::string url, NameValues form, double timeoutSeconds = kDefaultTimeoutSeconds);
Task<HttpResponse> Get(std::string url, NameValues headers = {}, double timeoutSeconds = kDefaultTimeoutSeconds);
void ClearCookies();

}  // namespace eng::Web
