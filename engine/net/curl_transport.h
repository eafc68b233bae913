#pragma once
// Real HTTP(S) transport on libcurl. One worker thread drives every transfer;
// `done` runs on that thread. Requests share one in-memory cookie store
// (unless Options::keepCookies is off).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/transport.h"

namespace eng {

class CurlTransport : public Transport {
 public:
  struct Options {
    // Safety nets only: the engine applies its own, shorter time-outs.
    long connectTimeoutSeconds = 60;
    long timeoutSeconds = 60;
    // PEM file of the authorities trusted for HTTPS; empty: the system's. Peer
    // and host name are checked either way.
    std::string caFile;
    // false: no cookie engine at all, so a caller that keeps its own cookies
    // sends exactly the Cookie header it sets and nothing is remembered.
    bool keepCookies = true;
    // "HOST:PORT:ADDRESS" entries (curl's resolve list): a host name reaches
    // that address; certificates and host names are still checked against HOST.
    std::vector<std::string> resolve;
  };

  CurlTransport();
  explicit CurlTransport(Options options);
  // Requests still open are dropped without calling their `done`.
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  void Start(const HttpRequest& request, Done done) override;
  // Once Cancel returns, `done` of that request is never called (a callback
  // already running on the worker is waited for).
  void Cancel(uint64_t id) override;
  void ClearCookies() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
