// The current culture from ICU: first weekday, names, patterns, the hour
// display and the region, per engine.
#include <gtest/gtest.h>

#include <string>

#include "engine/text/culture.h"
#include "support/engine_fixture.h"

namespace {

class CultureTest : public testing_support::EngineTest {};

TEST_F(CultureTest, EachCultureBringsItsOwnCalendarAndClock) {
  struct Case {
    const char* name;
    // Counted from Sunday as 0, so 1 is Monday.
    int firstDay;
    const char* sunday;
    const char* march;
    bool twelveHour;
    const char* region;
    const char* shortDate;  // of 2026-03-09
    char timeEnd;           // last character of 21:41 in the short time
  } cases[] = {
      {"en-US", 0, "Sun", "March", true, "US", "3/9/26", 'M'},
      {"de-DE", 1, "So.", "März", false, "DE", "09.03.26", '1'},
  };
  const eng::DateTime when(2026, 3, 9, 21, 41);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::culture::SetCurrent(c.name);
    // Read after SetCurrent, since the formatting calls below take no culture and use the current
    // one.
    const eng::culture::CultureInfo& info = eng::culture::Current();
    EXPECT_EQ(info.firstDayOfWeek, c.firstDay);
    EXPECT_EQ(info.abbreviatedDayNames[0], c.sunday);
    // Month names are indexed from 0, while DateTime counts months from 1: March is 2 here and 3
    // above.
    EXPECT_EQ(info.monthNames[2], c.march);
    EXPECT_EQ(info.twelveHour, c.twelveHour);
    EXPECT_EQ(info.region, c.region);
    EXPECT_EQ(eng::culture::ShortDate(when), c.shortDate);
    const std::string time = eng::culture::ShortTime(when);
    ASSERT_FALSE(time.empty());
    // Only the last character is compared, the M of PM or the final digit of 21:41, because the
    // kind of space ICU puts before PM differs between its releases.
    EXPECT_EQ(time.back(), c.timeEnd) << time;
  }
}

TEST_F(CultureTest, TheCultureBelongsToTheEngine) {
  eng::culture::SetCurrent("de-DE");
  EXPECT_EQ(eng::culture::Current().region, "DE");
  // The German culture set above must not survive the change of engine.
  Restart();
  EXPECT_EQ(eng::culture::Current().name, "en-US") << "a new engine starts from the default";
  eng::culture::SetCurrent("fr");
  EXPECT_EQ(eng::culture::Current().region, "") << "a neutral culture names no region";
}

}  // namespace
