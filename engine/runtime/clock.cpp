/*
 * Reads time from the system or from a clock moved by hand. The system clock counts real time from
 * its own construction on a steady source, so changing the device time does not shift it. The
 * manual clock moves only when told to, under a mutex.
 */
#include "engine/runtime/clock.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace eng {
namespace {
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SystemClock::SystemClock() : startNs_(SteadyNs()) {}

double SystemClock::RealNow() const { return (SteadyNs() - startNs_) / 1e9; }

int64_t SystemClock::DeviceUtcMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string SystemClock::TimeZone() const {
  // A leading colon is dropped: :Europe/Berlin gives Europe/Berlin. An unset or empty TZ falls
  // through to the file, then to UTC.
  if (const char* tz = std::getenv("TZ"); tz && *tz) return *tz == ':' ? tz + 1 : tz;
  std::ifstream f("/etc/timezone");
  std::string zone;
  if (f && std::getline(f, zone) && !zone.empty()) return zone;
  return "UTC";
}

ManualClock::ManualClock() : deviceUtcMs_(1767225600000.0) {}

double ManualClock::RealNow() const {
  std::lock_guard lk(m_);
  return real_;
}

int64_t ManualClock::DeviceUtcMs() const {
  std::lock_guard lk(m_);
  return static_cast<int64_t>(deviceUtcMs_);
}

std::string ManualClock::TimeZone() const {
  std::lock_guard lk(m_);
  return zone_;
}

void ManualClock::Advance(double seconds) {
  std::lock_guard lk(m_);
  real_ += seconds;
  // Kept as a double so that fractions add up: sixty steps of 1/60 s make about 1000 ms, where
  // whole milliseconds would give 960.
  deviceUtcMs_ += seconds * 1000.0;
}

void ManualClock::SetDeviceUtcMs(int64_t ms) {
  std::lock_guard lk(m_);
  deviceUtcMs_ = static_cast<double>(ms);
}

void ManualClock::SetTimeZone(std::string zone) {
  std::lock_guard lk(m_);
  zone_ = std::move(zone);
}

}  // namespace eng
