/*
 * Pins down DateTime, a count of 100 ns ticks from 0001-01-01 with a Kind label, and its
 * conversion to and from time zones. Most tests compare ISO text, because operator== looks at
 * ticks only and would miss a wrong kind. Bad text and unknown zones give an empty optional, while
 * results outside years 1 to 9999 throw std::out_of_range. ToZone and FromZone are checked against
 * UtcOffset and against each other.
 */
#include "engine/base/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng {
namespace {

using Kind = DateTime::Kind;

// Kind::Utc makes ToIso8601 end in "Z", which the expected texts rely on.
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime(y, mo, d, h, mi, s, Kind::Utc); }

// Throws with the text in the message, since dereferencing an empty optional would be undefined
// behaviour. For input that must parse; rejection tests call ParseIso8601 directly.
DateTime Parsed(std::string_view text) {
  auto d = DateTime::ParseIso8601(text);
  if (!d) throw std::runtime_error("did not parse: " + std::string(text));
  return *d;
}

TEST(DateTime, UnixMillisecondsAndTextRoundTrip) {
  EXPECT_EQ(DateTime::FromUnixMs(0).ToIso8601(), "1970-01-01T00:00:00.0000000Z");
  EXPECT_EQ(DateTime::FromUnixMs(1000).ToIso8601(), "1970-01-01T00:00:01.0000000Z");
  EXPECT_EQ(DateTime::FromUnixMs(-1).ToIso8601(), "1969-12-31T23:59:59.9990000Z");
  // The last two values are the first and the last millisecond of the range, 0001-01-01 and
  // 9999-12-31T23:59:59.999. One step past either must throw, as checked after the loop.
  for (int64_t ms : {int64_t{0}, int64_t{-1}, int64_t{1798616622123}, int64_t{-62135596800000}, int64_t{253402300799999}}) {
    DateTime d = DateTime::FromUnixMs(ms);
    EXPECT_EQ(d.kind(), Kind::Utc);
    EXPECT_EQ(d.ToUnixMs(), ms);
    EXPECT_EQ(Parsed(d.ToIso8601()), d) << ms;
  }
  EXPECT_THROW(DateTime::FromUnixMs(-62135596800001), std::out_of_range);
  EXPECT_THROW(DateTime::FromUnixMs(253402300800000), std::out_of_range);
  // Sub-millisecond ticks round down, also before 1970.
  EXPECT_EQ(DateTime::FromUnixMs(-1).AddTicks(-1).ToUnixMs(), -2);

  // Seven fraction digits are single ticks, so nothing may be rounded on the way through text.
  DateTime fine = Parsed("2026-12-30T07:43:42.1234567Z");
  EXPECT_EQ(fine.ToIso8601(), "2026-12-30T07:43:42.1234567Z");
  // WithKind changes the label and converts nothing: the clock reading stays and just the "Z"
  // goes.
  DateTime unspecified = fine.WithKind(Kind::Unspecified);
  EXPECT_EQ(unspecified.ToIso8601(), "2026-12-30T07:43:42.1234567");
  EXPECT_EQ(Parsed(unspecified.ToIso8601()).kind(), Kind::Unspecified);
  EXPECT_EQ(Parsed(unspecified.ToIso8601()), fine);  // same ticks
}

TEST(DateTime, MinimumAndMaximum) {
  EXPECT_EQ(DateTime::Min().ToIso8601(), "0001-01-01T00:00:00.0000000");
  EXPECT_EQ(DateTime().ticks(), 0);
  EXPECT_EQ(DateTime::Min().kind(), Kind::Unspecified);
  EXPECT_EQ(DateTime::Max().ToIso8601(), "9999-12-31T23:59:59.9999999");
  EXPECT_EQ(DateTime::Min().DayOfWeek(), 1);  // a Monday
  EXPECT_THROW(DateTime::Max().AddTicks(1), std::out_of_range);
  EXPECT_THROW(DateTime::Min().AddSeconds(-1), std::out_of_range);
  EXPECT_THROW(DateTime::Min().AddMonths(-1), std::out_of_range);
  EXPECT_THROW(DateTime::Max().AddMonths(1), std::out_of_range);
  // NaN compares false with every number, so a check for "too small or too large" alone would let
  // it through to the integer conversion.
  EXPECT_THROW(DateTime::Min().AddSeconds(std::nan("")), std::out_of_range);
  // The value has to be checked while still a double; casting 1e300 to an integer type is
  // undefined.
  EXPECT_THROW(DateTime::Min().AddDays(1e300), std::out_of_range);
}

TEST(DateTime, ParseAcceptsIsoForms) {
  // An offset is subtracted to reach UTC: 08:43:42+01:00 is 07:43:42Z, and 02:13:42-05:30 is
  // 07:43:42Z as well. It may move the date too, as in the 2027 case that lands in 2026. Text
  // without "Z" or offset stays Unspecified, so no "Z" is printed.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"2026-12-30", "2026-12-30T00:00:00.0000000"},
      {"2024-02-29", "2024-02-29T00:00:00.0000000"},
      {"2026-12-30T07:43", "2026-12-30T07:43:00.0000000"},
      {"2026-12-30T07:43:42", "2026-12-30T07:43:42.0000000"},
      {"2026-12-30 07:43:42Z", "2026-12-30T07:43:42.0000000Z"},
      {"2026-12-30t07:43:42z", "2026-12-30T07:43:42.0000000Z"},
      {"2026-12-30T07:43:42.5Z", "2026-12-30T07:43:42.5000000Z"},
      {"2026-12-30T07:43:42.0000001Z", "2026-12-30T07:43:42.0000001Z"},
      {"2026-12-30T08:43:42+01:00", "2026-12-30T07:43:42.0000000Z"},
      {"2026-12-30T02:13:42-05:30", "2026-12-30T07:43:42.0000000Z"},
      {"2026-12-30T08:43:42+0100", "2026-12-30T07:43:42.0000000Z"},
      {"2026-12-30T09:43:42+02", "2026-12-30T07:43:42.0000000Z"},
      {"2027-01-01T00:30:00.25+01:00", "2026-12-31T23:30:00.2500000Z"},
      {"9999-12-31T23:59:59.9999999Z", "9999-12-31T23:59:59.9999999Z"},
  };
  for (const auto& [text, expected] : cases) {
    auto d = DateTime::ParseIso8601(text);
    // ASSERT, not EXPECT, because the next line dereferences d.
    ASSERT_TRUE(d.has_value()) << text;
    EXPECT_EQ(d->ToIso8601(), expected) << text;
  }
}

TEST(DateTime, ParseRejectsGarbage) {
  // Well-formed text can still fail by value: 2026 has no 29 February, and 00:30+01:00 on the
  // first day would fall before the minimum. An eighth fraction digit is refused rather than
  // rounded, and a bare date takes no "Z".
  for (const char* bad : {"", "2026", "26-12-30", "2026-1-30", "2026-13-01", "2026-02-29", "0000-12-31", "2026-12-30T",
                          "2026-12-30T24:00:00", "2026-12-30T07:60", "2026-12-30T07:43:60", "2026-12-30T07:43:42.",
                          "2026-12-30T07:43:42.12345678Z", "2026-12-30T07:43:42X", "2026-12-30T07:43:42+15:00",
                          "2026-12-30T07:43:42+01:", "2026-12-30T07:43:42+01:60", "2026-12-30T07:43:42Z ",
                          " 2026-12-30", "2026-12-30Z", "2026/12/30", "0001-01-01T00:30:00+01:00",
                          "9999-12-31T23:59:59-01:00", "１９７０-01-01", "1800000000000"}) {
    EXPECT_EQ(DateTime::ParseIso8601(bad), std::nullopt) << bad;
  }
}

TEST(DateTime, CalendarParts) {
  DateTime d = Parsed("2026-12-30T07:43:42.1234567Z");
  EXPECT_EQ(d.Year(), 2026);
  EXPECT_EQ(d.Month(), 12);
  EXPECT_EQ(d.Day(), 30);
  EXPECT_EQ(d.Hour(), 7);
  EXPECT_EQ(d.Minute(), 43);
  EXPECT_EQ(d.Second(), 42);
  EXPECT_EQ(d.DayOfWeek(), 3);  // Wednesday
  // Date() clears the time of day but keeps the kind.
  EXPECT_EQ(d.Date().ToIso8601(), "2026-12-30T00:00:00.0000000Z");
  EXPECT_EQ(Utc(2027, 1, 3).DayOfWeek(), 0);  // Sunday
  // Constructor arguments out of range throw, whereas the same date as text makes the parser
  // return nullopt.
  EXPECT_THROW(DateTime(2026, 2, 29), std::out_of_range);
  EXPECT_THROW(DateTime(2026, 4, 31), std::out_of_range);
  EXPECT_THROW(DateTime(10000, 1, 1), std::out_of_range);
  EXPECT_THROW(DateTime(2026, 1, 1, 24), std::out_of_range);
}

TEST(DateTime, AddingTimeCrossesDaysAndYears) {
  EXPECT_EQ(Utc(2026, 12, 31, 23, 59, 59).AddSeconds(1).ToIso8601(), "2027-01-01T00:00:00.0000000Z");
  EXPECT_EQ(Utc(2024, 3, 1).AddDays(-1).ToIso8601(), "2024-02-29T00:00:00.0000000Z");
  EXPECT_EQ(Utc(2026, 1, 1).AddDays(0.5).ToIso8601(), "2026-01-01T12:00:00.0000000Z");
  // 1.5e-7 s is 1.5 ticks; cutting off the fraction would give 1.
  EXPECT_EQ(Utc(2026, 1, 1).AddSeconds(1.5e-7).ticks() - Utc(2026, 1, 1).ticks(), 2);  // nearest tick
  DateTime a = Utc(2026, 1, 1), b = Utc(2026, 1, 2);
  EXPECT_EQ(b - a, DateTime::Ticks(DateTime::kTicksPerDay));
  EXPECT_EQ(a + (b - a), b);
  EXPECT_LT(a, b);
  // Equality says nothing about being the same instant when kinds differ, so bring both values to
  // UTC before comparing.
  EXPECT_EQ(a, a.WithKind(Kind::Local));  // ticks only
}

TEST(DateTime, AddMonthsClampsTheDay) {
  struct Case {
    DateTime from;
    int months;
    const char* expected;
  };
  // Months are counted across years and only then is the day clamped. January 2026 minus 13: 2026
  // * 12 + 0 - 13 = 24299, which is 2024 * 12 + 11, so December 2024. A day that fits stays, as 31
  // August plus 4 months shows.
  const std::vector<Case> cases = {
      {Utc(2026, 1, 31), 1, "2026-02-28"},  {Utc(2024, 1, 31), 1, "2024-02-29"},
      {Utc(2024, 2, 29), 12, "2025-02-28"}, {Utc(2026, 3, 31), -1, "2026-02-28"},
      {Utc(2026, 12, 15), 1, "2027-01-15"}, {Utc(2026, 1, 15), -13, "2024-12-15"},
      {Utc(2026, 5, 31), 4, "2026-09-30"},  {Utc(2026, 8, 31), 4, "2026-12-31"},
      {Utc(2026, 10, 31), 4, "2027-02-28"}, {Utc(2026, 6, 30), 0, "2026-06-30"},
  };
  for (const auto& c : cases) {
    // Each start is midnight UTC, so the cases list only the date and share this suffix.
    EXPECT_EQ(c.from.AddMonths(c.months).ToIso8601(), std::string(c.expected) + "T00:00:00.0000000Z")
        << c.from.ToIso8601() << " + " << c.months;
  }
  // The time of day, down to the tick, and the missing "Z" survive a clamped day.
  DateTime withTime = Parsed("2026-01-31T07:43:42.1234567");
  EXPECT_EQ(withTime.AddMonths(1).ToIso8601(), "2026-02-28T07:43:42.1234567");
}

TEST(DateTimeZone, BerlinAcrossDaylightSaving) {
  const char* berlin = "Europe/Berlin";
  // Clocks go forward at 01:00 UTC on 2026-03-29 and back at 01:00 UTC on 2026-10-25.
  EXPECT_EQ(UtcOffset(Utc(2026, 3, 29, 0, 59, 59), berlin), std::chrono::seconds(3600));
  // The new offset holds from the very second of the change, not from the one after it.
  EXPECT_EQ(UtcOffset(Utc(2026, 3, 29, 1), berlin), std::chrono::seconds(7200));
  EXPECT_EQ(UtcOffset(Utc(2026, 10, 25, 0, 59, 59), berlin), std::chrono::seconds(7200));
  EXPECT_EQ(UtcOffset(Utc(2026, 10, 25, 1), berlin), std::chrono::seconds(3600));

  // 01:00 UTC plus the new two hours is 03:00. The kind becomes Local, so the text carries no "Z".
  DateTime local = *ToZone(Utc(2026, 3, 29, 1), berlin);
  EXPECT_EQ(local.kind(), Kind::Local);
  EXPECT_EQ(local.ToIso8601(), "2026-03-29T03:00:00.0000000");
  EXPECT_EQ(ToZone(Parsed("2026-07-01T10:00:00.5Z"), berlin)->ToIso8601(), "2026-07-01T12:00:00.5000000");

  // 02:30 happens twice in October (the later one is taken) and not at all in March.
  EXPECT_EQ(FromZone(DateTime(2026, 10, 25, 2, 30), berlin)->ToIso8601(), "2026-10-25T01:30:00.0000000Z");
  // A time inside the gap maps to the instant of the change, 01:00 UTC, which is 03:00 on the
  // local clock. It is not shifted by either offset, which would give 01:30 or 00:30.
  EXPECT_EQ(FromZone(DateTime(2026, 3, 29, 2, 30), berlin)->ToIso8601(), "2026-03-29T01:00:00.0000000Z");
}

TEST(DateTimeZone, RoundTripsThroughZones) {
  // Whole-hour, half-hour and zero offsets, and Lord Howe, whose summer time shifts by just 30
  // minutes. None of the instants falls in a repeated hour, so the way back has one answer.
  for (const char* zone : {"Europe/Berlin", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe", "UTC"}) {
    for (const char* text : {"2026-01-15T12:34:56.789Z", "2026-07-15T00:00:00Z", "1999-12-31T23:59:59Z"}) {
      DateTime utc = Parsed(text);
      auto local = ToZone(utc, zone);
      ASSERT_TRUE(local.has_value()) << zone;
      // Subtraction ignores the kinds, so local minus UTC is the zone offset itself, here cast
      // from seconds to ticks.
      EXPECT_EQ(*local - utc, std::chrono::duration_cast<DateTime::Ticks>(*UtcOffset(utc, zone))) << zone;
      auto back = FromZone(*local, zone);
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(back->ToIso8601(), utc.ToIso8601()) << zone << " " << text;
    }
  }
  EXPECT_EQ(UtcOffset(Utc(2026, 1, 1), "Asia/Kolkata"), std::chrono::seconds(19800));
}

TEST(DateTimeZone, UnknownZonesGiveNothing) {
  // Names are matched by exact case, and text shaped like a path or a directory counts as an
  // unknown zone.
  for (const char* zone : {"", "Mars/Olympus_Mons", "europe/berlin", "../zoneinfo/UTC", "/etc/passwd", "Europe/"}) {
    EXPECT_EQ(ToZone(Utc(2026, 1, 1), zone), std::nullopt) << zone;
    EXPECT_EQ(FromZone(Utc(2026, 1, 1), zone), std::nullopt) << zone;
    EXPECT_EQ(UtcOffset(Utc(2026, 1, 1), zone), std::nullopt) << zone;
    // A caller can fall back to the unconverted time with value_or.
    EXPECT_EQ(ToZone(Utc(2026, 1, 1), zone).value_or(Utc(2026, 1, 1)), Utc(2026, 1, 1));
  }
  // The zone is known, so this is no empty result: nine hours past the maximum leave the range,
  // and that throws.
  EXPECT_THROW(ToZone(DateTime::Max(), "Asia/Tokyo"), std::out_of_range);
}

}  // namespace
}  // namespace eng
