/*
 * Converts between tick counts, calendar fields, ISO 8601 text and zone wall times. A DateTime
 * stores just ticks and a kind, so calendar fields are worked out from the ticks on each call. The
 * date library supplies the calendar and zone rules but counts from 1970, so small helpers shift
 * between its epoch and year 1. Arithmetic ends in FromTicks, which keeps results within years 1
 * to 9999. Parsing turns bad input into nullopt; the zone functions do so for an unknown zone,
 * while a shift out of range still throws.
 */
#include "engine/base/date_time.h"

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace eng {
namespace {

constexpr int64_t kTicksPerMs = 10'000;
// 719162 days lie between 0001-01-01 and 1970-01-01.
constexpr int64_t kDaysToUnixEpoch = DateTime::kUnixEpochTicks / DateTime::kTicksPerDay;

void ThrowRange() { throw std::out_of_range("date-time out of range"); }

// Rounds towards minus infinity, where C++ division rounds towards zero: -1 / 10000 is 0 with a
// remainder, and the differing signs take off 1 to give -1. Exact quotients are left alone.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Ticks are never negative in a DateTime, so plain division already rounds down. Dates before 1970
// give negative day counts.
date::sys_days DaysOf(int64_t ticks) {
  return date::sys_days{date::days{ticks / DateTime::kTicksPerDay - kDaysToUnixEpoch}};
}

date::year_month_day CivilOf(int64_t ticks) { return date::year_month_day{DaysOf(ticks)}; }

// Ticks of midnight of a valid civil date.
int64_t TicksOf(const date::year_month_day& ymd) {
  return (date::sys_days{ymd}.time_since_epoch().count() + kDaysToUnixEpoch) * DateTime::kTicksPerDay;
}

// Rounding down matters before 1970: half a second before the epoch belongs to second -1, not to
// second 0.
std::chrono::seconds UnixSeconds(int64_t ticks) {
  return std::chrono::seconds{FloorDiv(ticks - DateTime::kUnixEpochTicks, DateTime::kTicksPerSecond)};
}

int64_t TicksOfUnixSeconds(std::chrono::seconds s) {
  return DateTime::kUnixEpochTicks + s.count() * DateTime::kTicksPerSecond;
}

// The zone returned belongs to the date library's database, so callers must not free it. Null
// stands for an empty or unknown name.
const date::time_zone* FindZone(std::string_view name) {
  if (name.empty()) return nullptr;
  try {
    return date::locate_zone(std::string(name));
  } catch (const std::exception&) {  // unknown name, or no zone files at all
    return nullptr;
  }
}

// Reads exactly `count` digits at text[pos].
bool ReadDigits(std::string_view text, size_t& pos, size_t count, int& out) {
  // On failure neither pos nor out changes; both are set only after the last digit has been
  // accepted.
  if (pos + count > text.size()) return false;
  int v = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  pos += count;
  out = v;
  return true;
}

// Moves pos only on a match, so a caller may ignore the result to skip an optional character.
bool Expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, Kind kind) : kind_(kind) {
  date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                           date::day{static_cast<unsigned>(day)}};
  // The plain ints are tested as well as ymd because the library keeps month and day in a byte,
  // where 257 would turn into 1. The ok() call catches days the month lacks, such as 30 February.
  // A leap second of 60 is refused.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || !ymd.ok() || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    ThrowRange();
  ticks_ = TicksOf(ymd) + ((hour * 60 + minute) * 60 + second) * kTicksPerSecond;
}

DateTime DateTime::FromTicks(int64_t ticks, Kind kind) {
  if (ticks < 0 || ticks > kMaxTicks) ThrowRange();
  DateTime d;
  d.ticks_ = ticks;
  d.kind_ = kind;
  return d;
}

DateTime DateTime::FromUnixMs(int64_t ms) {
  constexpr int64_t kMinMs = -kUnixEpochTicks / kTicksPerMs;
  constexpr int64_t kMaxMs = (kMaxTicks - kUnixEpochTicks) / kTicksPerMs;
  // Checked before the multiplication below, which could overflow for a large ms.
  if (ms < kMinMs || ms > kMaxMs) ThrowRange();
  return FromTicks(kUnixEpochTicks + ms * kTicksPerMs, Kind::Utc);
}

// One tick before 1970 gives -1, not 0.
int64_t DateTime::ToUnixMs() const { return FloorDiv(ticks_ - kUnixEpochTicks, kTicksPerMs); }

DateTime DateTime::AddTicks(int64_t ticks) const {
  // Compares against the room left on each side instead of adding first, since the sum itself
  // could overflow. With ticks_ between 0 and kMaxTicks, neither bound can.
  if (ticks > kMaxTicks - ticks_ || ticks < -ticks_) ThrowRange();
  return FromTicks(ticks_ + ticks, kind_);
}

DateTime DateTime::AddSeconds(double seconds) const {
  double t = seconds * static_cast<double>(kTicksPerSecond);
  // Stops NaN, infinity and huge values before llround, whose result is unspecified when it does
  // not fit. The exact range check is left to AddTicks.
  if (!std::isfinite(t) || std::fabs(t) > static_cast<double>(kMaxTicks)) ThrowRange();
  return AddTicks(std::llround(t));
}

DateTime DateTime::AddDays(double days) const { return AddSeconds(days * 86'400.0); }

DateTime DateTime::AddMonths(int months) const {
  date::year_month_day ymd = CivilOf(ticks_);
  // Counts months from year 0, in 64 bits so that a large argument cannot overflow. 2024-01-31
  // plus 1 gives 2024 * 12 + 0 + 1 = 24289, which splits into year 2024 and remainder 1, February;
  // the day then drops from 31 to 29.
  int64_t total = int64_t{int(ymd.year())} * 12 + (unsigned(ymd.month()) - 1) + months;
  // 12 is January of year 1, and 10'000 * 12 is the first month past December 9999.
  if (total < 12 || total >= 10'000 * 12) ThrowRange();
  date::year y{static_cast<int>(total / 12)};
  date::month m{static_cast<unsigned>(total % 12 + 1)};
  date::day last = date::year_month_day_last{y, date::month_day_last{m}}.day();
  date::year_month_day target{y, m, std::min(ymd.day(), last)};
  // The remainder carries the time of day over unchanged.
  return FromTicks(TicksOf(target) + ticks_ % kTicksPerDay, kind_);
}

int DateTime::Year() const { return int(CivilOf(ticks_).year()); }
int DateTime::Month() const { return static_cast<int>(unsigned(CivilOf(ticks_).month())); }
int DateTime::Day() const { return static_cast<int>(unsigned(CivilOf(ticks_).day())); }
int DateTime::Hour() const { return static_cast<int>(ticks_ % kTicksPerDay / (3600 * kTicksPerSecond)); }
// Counts whole minutes since year 1; tick 0 is a midnight, so the remainder by 60 is the minute of
// the hour.
int DateTime::Minute() const { return static_cast<int>(ticks_ / (60 * kTicksPerSecond) % 60); }
int DateTime::Second() const { return static_cast<int>(ticks_ / kTicksPerSecond % 60); }
int DateTime::DayOfWeek() const { return static_cast<int>(date::weekday{DaysOf(ticks_)}.c_encoding()); }

DateTime DateTime::Date() const { return FromTicks(ticks_ - ticks_ % kTicksPerDay, kind_); }

std::string DateTime::ToIso8601() const {
  char buf[40];
  // The fraction is the ticks within the second, padded to seven digits: 500 ticks print as
  // .0000500.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%s", Year(), Month(), Day(), Hour(),
                Minute(), Second(), static_cast<long long>(ticks_ % kTicksPerSecond),
                kind_ == Kind::Utc ? "Z" : "");
  return buf;
}

// Moves one cursor through the text from left to right. Each optional part is tried only if text
// remains, and whatever is left at the end makes the parse fail.
std::optional<DateTime> DateTime::ParseIso8601(std::string_view text) {
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadDigits(text, pos, 4, year) || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, month) ||
      !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, day))
    return std::nullopt;

  int64_t fraction = 0;
  Kind kind = Kind::Unspecified;
  int64_t offsetSeconds = 0;
  if (pos < text.size()) {
    char sep = text[pos++];
    if (sep != 'T' && sep != 't' && sep != ' ') return std::nullopt;
    if (!ReadDigits(text, pos, 2, hour) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, minute))
      return std::nullopt;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!ReadDigits(text, pos, 2, second)) return std::nullopt;
      if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int digits = 0;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
          // An eighth digit would be finer than one tick, so it is refused and not rounded.
          if (digits == 7) return std::nullopt;
          fraction = fraction * 10 + (text[pos] - '0');
        }
        if (digits == 0) return std::nullopt;
        // Scales a short fraction up to ticks: ".5" reads as 5 and becomes 5000000.
        for (; digits < 7; ++digits) fraction *= 10;
      }
    }
    if (pos < text.size()) {
      char c = text[pos++];
      kind = Kind::Utc;
      if (c == '+' || c == '-') {
        int oh = 0, om = 0;
        if (!ReadDigits(text, pos, 2, oh)) return std::nullopt;
        if (pos < text.size()) {
          // The result is ignored because the colon is optional. Two minute digits must still
          // follow, so "+05:" fails.
          Expect(text, pos, ':');
          if (!ReadDigits(text, pos, 2, om)) return std::nullopt;
        }
        if (oh > 14 || om > 59 || (oh == 14 && om > 0)) return std::nullopt;
        offsetSeconds = (c == '-' ? -1 : 1) * (oh * 3600 + om * 60);
      } else if (c != 'Z' && c != 'z') {
        return std::nullopt;
      }
    }
    if (pos != text.size()) return std::nullopt;
  }

  try {
    DateTime local(year, month, day, hour, minute, second, kind);
    // Subtracts the offset to reach UTC: 10:00 with +02:00 has offsetSeconds 7200 and becomes
    // 08:00. Impossible dates from the constructor and shifts out of range, such as
    // 0001-01-01T00:00+01:00, both end as nullopt.
    return local.AddTicks(fraction - offsetSeconds * kTicksPerSecond);
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

std::optional<DateTime> ToZone(DateTime utc, std::string_view zone) {
  auto offset = UtcOffset(utc, zone);
  if (!offset) return std::nullopt;
  // The kind is set before the shift, as AddTicks passes it on.
  return utc.WithKind(DateTime::Kind::Local).AddTicks(offset->count() * DateTime::kTicksPerSecond);
}

std::optional<DateTime> FromZone(DateTime local, std::string_view zone) {
  const date::time_zone* tz = FindZone(zone);
  if (!tz) return std::nullopt;
  date::local_seconds wall{UnixSeconds(local.ticks())};
  // A wall time can match no instant, one or two, and the result field tells which. Only the
  // seconds are looked up; the later cases shift the full ticks, so fractions survive there.
  date::local_info info = tz->get_info(wall);
  auto utc = local.WithKind(DateTime::Kind::Utc);
  switch (info.result) {
    case date::local_info::nonexistent:
      // The first period ends at the instant of the change. With clocks jumping from 02:00 to
      // 03:00, 02:30 gives the moment of the jump, without any fraction of a second.
      return DateTime::FromTicks(TicksOfUnixSeconds(info.first.end.time_since_epoch()), DateTime::Kind::Utc);
    case date::local_info::ambiguous:
      // The second period is the one after the change. If clocks go back from UTC+2 to UTC+1, a
      // repeated 02:30 becomes 01:30 UTC, not 00:30.
      return utc.AddTicks(-info.second.offset.count() * DateTime::kTicksPerSecond);
    default:
      return utc.AddTicks(-info.first.offset.count() * DateTime::kTicksPerSecond);
  }
}

std::optional<std::chrono::seconds> UtcOffset(DateTime utc, std::string_view zone) {
  const date::time_zone* tz = FindZone(zone);
  if (!tz) return std::nullopt;
  // The lookup works in whole seconds, rounded down, so a fraction just before a change still gets
  // the old offset.
  return tz->get_info(date::sys_seconds{UnixSeconds(utc.ticks())}).offset;
}

}  // namespace eng
