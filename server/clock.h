#pragma once
// The server's clock: the system clock in Unix time. Routes that tests drive
// take their own clock in their options instead.
#include <chrono>
#include <cstdint>

namespace sheep::server {

inline int64_t UnixMsNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

inline int64_t UnixSecondsNow() { return UnixMsNow() / 1000; }

}  // namespace sheep::server
