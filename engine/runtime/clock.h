#pragma once
// Clocks the frame loop reads: real time since start (monotonic), the
// device's UTC wall clock and its time zone. A manual clock makes tests exact.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace eng {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double RealNow() const = 0;        // seconds since start-up
  virtual int64_t DeviceUtcMs() const = 0;   // device wall clock, Unix ms
  virtual std::string TimeZone() const = 0;  // IANA name, e.g. "Europe/Berlin"
  virtual bool IsManual() const { return false; }
};

class SystemClock : public Clock {
 public:
  SystemClock();
  double RealNow() const override;
  int64_t DeviceUtcMs() const override;
  std::string TimeZone() const override;

 private:
  int64_t startNs_;
};

class ManualClock : public Clock {
 public:
  // Starts at 2026-01-01 00:00 UTC, zone UTC.
  ManualClock();
  double RealNow() const override;
  int64_t DeviceUtcMs() const override;
  std::string TimeZone() const override;
  bool IsManual() const override { return true; }

  // Moves real time and the device clock together.
  void Advance(double seconds);
  // Sets the device clock alone (a user changing the phone's time).
  void SetDeviceUtcMs(int64_t ms);
  void SetTimeZone(std::string zone);

 private:
  mutable std::mutex m_;
  double real_ = 0;
  double deviceUtcMs_;
  std::string zone_ = "UTC";
};

}  // namespace eng
