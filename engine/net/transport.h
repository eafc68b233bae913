#pragma once
// HTTP transport seen by the engine's web requests. The engine enforces
// time-outs itself (on its own clock), so a transport only carries bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace eng {

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  uint64_t id = 0;          // set by the engine; unique per request
  std::string method;       // "GET" or "POST"
  std::string url;
  NameValues form;          // POST: sent urlencoded, in this order
  NameValues headers;
};

enum class HttpOutcome { Success, ConnectionError, ProtocolError, DataProcessingError };

struct HttpResponse {
  HttpOutcome outcome = HttpOutcome::ConnectionError;
  long status = 0;          // 0 when no answer arrived
  std::string body;         // kept for error statuses too
  NameValues headers;       // names lower-cased
  std::string error;        // short reason for connection/data errors
};

class Transport {
 public:
  using Done = std::function<void(HttpResponse)>;
  virtual ~Transport() = default;
  // done may run on any thread, exactly once, unless the request was cancelled first.
  virtual void Start(const HttpRequest& request, Done done) = 0;
  virtual void Cancel(uint64_t id) = 0;
  virtual void ClearCookies() = 0;
  // Called once per frame on the main thread (scripted transports deliver here).
  virtual void Poll() {}
};

// Success for status < 400 with an answer, ProtocolError for >= 400.
HttpOutcome OutcomeForStatus(long status);
std::string UrlEncodeForm(const NameValues& form);

}  // namespace eng
