/*
 * Answers questions about a culture from ICU data and formats wall times with it. The chosen name
 * and the descriptions built so far live in the running engine's state. Current describes a name
 * the first time it is needed and serves the stored copy afterwards, and Format, Pattern,
 * ShortDate and ShortTime start from it, so SetCurrent affects their next call. ICU failures come
 * back as fallback values: root data, an empty string, the skeleton or the currency code passed
 * in.
 */
#include "engine/text/culture.h"

#include <map>
#include <memory>
#include <mutex>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/ucurr.h>
#include <unicode/unistr.h>

#include "engine/runtime/engine.h"

namespace eng::culture {

namespace {

constexpr const char* kDefaultCulture = "en-US";

std::string Utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// A rejected tag gives the root locale, not ICU's default one, so the result does not depend on
// the device's settings.
icu::Locale LocaleOf(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())), status);
  return U_FAILURE(status) ? icu::Locale::getRoot() : locale;
}

// Gives an empty string for a null format as well as for one that is not a SimpleDateFormat, since
// only that class can report its pattern.
std::string PatternOf(icu::DateFormat* format) {
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
  if (!simple) return {};
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return Utf8(pattern);
}

// ICU's date formats count milliseconds from 1970 in their zone; a wall time
// is written in GMT so that no zone moves it.
std::string FormatIn(const icu::Locale& locale, const DateTime& when, std::string_view pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
                               locale, status);
  if (U_FAILURE(status)) return {};
  format.setTimeZone(*icu::TimeZone::getGMT());
  // 10'000 ticks make a millisecond: 20'000 ticks past the epoch become 2.0.
  const double ms = static_cast<double>((when.ticks() - DateTime::kUnixEpochTicks) / 10'000);
  icu::UnicodeString out;
  format.format(ms, out);
  return Utf8(out);
}

// Current hands out references into this map. Map nodes stay in place when others are added, so
// those references outlive later culture changes.
struct CultureState {
  std::string name = kDefaultCulture;
  std::map<std::string, CultureInfo, std::less<>> described;
};

std::mutex& FallbackMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

CultureInfo Describe(std::string_view name) {
  const icu::Locale locale = LocaleOf(name);
  CultureInfo info;
  // Keeps the requested name even when the locale fell back to root.
  info.name = std::string(name);
  info.region = locale.getCountry();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
  // ICU counts days from Sunday = 1, so Monday (2) becomes 1 and Saturday (7) becomes 6.
  if (U_SUCCESS(status)) info.firstDayOfWeek = static_cast<int>(calendar->getFirstDayOfWeek(status)) - UCAL_SUNDAY;
  // ICU calls do nothing when handed a failed status. Without this reset, a calendar failure would
  // also lose the day and month names.
  status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(locale, status);
  if (U_SUCCESS(status)) {
    int32_t count = 0;
    const icu::UnicodeString* days = symbols.getShortWeekdays(count);  // index 1 is Sunday
    for (int i = 0; i < 7 && i + 1 < count; ++i) info.abbreviatedDayNames[static_cast<size_t>(i)] = Utf8(days[i + 1]);
    const icu::UnicodeString* months = symbols.getMonths(count);
    // Some ICU calendars have 13 months; the cap at 12 keeps the writes inside the array.
    for (int i = 0; i < 12 && i < count; ++i) info.monthNames[static_cast<size_t>(i)] = Utf8(months[i]);
  }
  std::unique_ptr<icu::DateFormat> date(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
  info.shortDatePattern = PatternOf(date.get());
  info.shortTimePattern = PatternOf(time.get());
  info.twelveHour = info.shortTimePattern.find('a') != std::string::npos ||
                    info.shortTimePattern.find('h') != std::string::npos;
  return info;
}

const CultureInfo& Current() {
  if (Engine* engine = Engine::Current()) {
    CultureState& state = engine->State<CultureState>();
    auto it = state.described.find(state.name);
    if (it == state.described.end()) it = state.described.emplace(state.name, Describe(state.name)).first;
    return it->second;
  }
  std::lock_guard lock(FallbackMutex());
  static const CultureInfo fallback = Describe(kDefaultCulture);
  return fallback;
}

// Stores the name without checking it; the next Current call describes it, or finds it again if it
// was used before.
void SetCurrent(std::string_view name) { RunState<CultureState>().name = std::string(name); }

std::string Format(const DateTime& when, std::string_view pattern) {
  return FormatIn(LocaleOf(Current().name), when, pattern);
}

std::string Pattern(std::string_view skeleton) {
  const icu::Locale locale = LocaleOf(Current().name);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
  // The skeleton is itself made of pattern letters, so returning it still gives Format something
  // it can use.
  if (U_FAILURE(status)) return std::string(skeleton);
  icu::UnicodeString best = generator->getBestPattern(
      icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), static_cast<int32_t>(skeleton.size()))), status);
  return U_FAILURE(status) ? std::string(skeleton) : Utf8(best);
}

std::string ShortDate(const DateTime& when) { return Format(when, Current().shortDatePattern); }
std::string ShortTime(const DateTime& when) { return Format(when, Current().shortTimePattern); }

std::string CurrencySymbol(std::string_view isoCode) {
  const std::string code(isoCode);
  if (code.size() != 3) return code;
  icu::UnicodeString wanted = icu::UnicodeString::fromUTF8(code);
  int32_t count = 0;
  const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
  for (int32_t i = 0; i < count; ++i) {
    const icu::Locale& locale = locales[i];
    // Tested first because the lookup below goes by region.
    if (locale.getCountry()[0] == '\0') continue;  // a neutral culture has no currency of its own
    UErrorCode status = U_ZERO_ERROR;
    // Three letters and the terminating null, which ucurr_getName relies on. The match is
    // case-sensitive, so "usd" finds nothing and comes back unchanged.
    UChar regional[4] = {};
    ucurr_forLocale(locale.getName(), regional, 4, &status);
    if (U_FAILURE(status) || wanted != icu::UnicodeString(regional, 3)) continue;
    UBool isChoice = false;
    int32_t length = 0;
    status = U_ZERO_ERROR;
    const UChar* symbol = ucurr_getName(regional, locale.getName(), UCURR_SYMBOL_NAME, &isChoice, &length, &status);
    // The search ends at the first region that uses the currency, even when its symbol cannot be
    // read.
    if (U_FAILURE(status) || !symbol) return code;
    return Utf8(icu::UnicodeString(symbol, length));
  }
  return code;
}

}  // namespace eng::culture
