#pragma once
// The current culture's calendar and clock conventions, from ICU: first day
// of the week, day and month names, the short date and time patterns, 12- or
// 24-hour display, and the region. The current culture belongs to the
// running engine (en-US unless set), so each test sets its own.
#include <array>
#include <string>
#include <string_view>

#include "engine/base/date_time.h"

namespace eng::culture {

struct CultureInfo {
  std::string name;             // BCP 47, e.g. "de-DE"
  int firstDayOfWeek = 0;       // 0 = Sunday .. 6 = Saturday
  std::array<std::string, 7> abbreviatedDayNames;  // Sunday first
  std::array<std::string, 12> monthNames;          // January first
  std::string shortDatePattern;                    // ICU pattern, e.g. "M/d/yy"
  std::string shortTimePattern;                    // e.g. "h:mm a"
  bool twelveHour = false;                         // the short time shows an AM/PM designator
  std::string region;                              // two-letter ISO code; empty for a neutral culture
};

// The running engine's culture; the device's default without an engine.
const CultureInfo& Current();
// Any name ICU reads ("en-US", "de_DE"); an unknown one falls back to ICU's root data.
void SetCurrent(std::string_view name);
CultureInfo Describe(std::string_view name);

// The wall time `when` (its ticks as written, whatever its kind) in an ICU
// pattern of the current culture.
std::string Format(const DateTime& when, std::string_view pattern);
// The culture's best pattern for a skeleton such as "yMMMM" (month and year).
std::string Pattern(std::string_view skeleton);
std::string ShortDate(const DateTime& when);
std::string ShortTime(const DateTime& when);

// The currency symbol of an ISO 4217 code: the symbol in the first specific
// culture whose region uses that currency ("USD" gives "$" from en-US); the
// code itself when no culture uses it or the data cannot say.
std::string CurrencySymbol(std::string_view isoCode);

}  // namespace eng::culture
