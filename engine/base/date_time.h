#pragma once
// Calendar instant in 100-ns ticks since 0001-01-01 00:00, with a kind telling
// whether it is UTC, local wall time or unspecified. Range 0001..9999; results
// outside it throw std::out_of_range. Comparisons look at the ticks only.
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

class DateTime {
 public:
  enum class Kind { Unspecified, Utc, Local };
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
  static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
  static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

  constexpr DateTime() = default;  // the minimum, unspecified
  // Throws std::out_of_range for a date or time that does not exist.
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
           Kind kind = Kind::Unspecified);
  static DateTime FromTicks(int64_t ticks, Kind kind = Kind::Unspecified);

  static constexpr DateTime Min() { return DateTime(); }
  static DateTime Max() { return FromTicks(kMaxTicks); }
  static DateTime FromUnixMs(int64_t ms);  // UTC
  int64_t ToUnixMs() const;                // whole milliseconds, rounded down

  int64_t ticks() const { return ticks_; }
  Kind kind() const { return kind_; }
  DateTime WithKind(Kind kind) const { return FromTicks(ticks_, kind); }

  DateTime AddTicks(int64_t ticks) const;
  DateTime AddSeconds(double seconds) const;  // rounded to the nearest tick
  DateTime AddDays(double days) const;
  // Calendar months; the day is clamped to the target month (Jan 31 + 1 = Feb 28/29).
  DateTime AddMonths(int months) const;

  int Year() const;
  int Month() const;  // 1..12
  int Day() const;    // 1..31
  int Hour() const;
  int Minute() const;
  int Second() const;
  int DayOfWeek() const;  // 0 = Sunday .. 6 = Saturday
  DateTime Date() const;  // midnight of the same day, same kind

  // "2026-12-30T07:43:42.1234567Z"; the Z only for UTC. Local has no offset
  // to write, so it reads like unspecified.
  std::string ToIso8601() const;
  // Date ("2026-12-30"), or date and time ('T' or one space between) with
  // optional seconds and 1..7 fraction digits, then optionally 'Z' or an offset
  // (+hh:mm, +hhmm, +hh). A 'Z' or an offset gives UTC (offsets are converted);
  // without one the text is taken as written with kind Unspecified, which holds
  // the same ticks as reading it as UTC.
  static std::optional<DateTime> ParseIso8601(std::string_view text);

  friend Ticks operator-(const DateTime& a, const DateTime& b) { return Ticks(a.ticks_ - b.ticks_); }
  friend DateTime operator+(const DateTime& a, Ticks d) { return a.AddTicks(d.count()); }
  friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.ticks_ <=> b.ticks_; }
  friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks_ == b.ticks_; }

 private:
  int64_t ticks_ = 0;
  Kind kind_ = Kind::Unspecified;
};

// Time zones by IANA name, from the system's zone files. Every function returns
// nullopt for a name that is not a known zone; callers fall back to UTC with
// value_or. The ticks of the argument are read as given, whatever its kind.

// Wall time of `zone` at the UTC instant `utc`; kind Local.
std::optional<DateTime> ToZone(DateTime utc, std::string_view zone);
// UTC instant of a wall time of `zone`. A time repeated when clocks go back is
// taken as the later (standard time) one; a time skipped when they go forward
// maps to the instant of the change.
std::optional<DateTime> FromZone(DateTime local, std::string_view zone);
// Offset of `zone` from UTC at `utc` (local = utc + offset).
std::optional<std::chrono::seconds> UtcOffset(DateTime utc, std::string_view zone);

}  // namespace eng
