/*
 * Checks how a daily notification text is picked: entries are filtered by kind, hour,
 * first-greeting flag and tag, and one is then drawn by weight. An empty table is filled with the
 * built-in entries on the first pick, while a table that already holds entries is used as it is.
 * The tests identify entries by their position counted from 1, and either collect the results of
 * many draws or script the random value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/daily_notifications_database.h"
#include "engine/core/log.h"
#include "engine/runtime/random_sources.h"
#include "support/engine_fixture.h"

using namespace sheep;

namespace {

class DailyNotificationsDatabaseTest : public testing_support::EngineTest {
 protected:
  // The table's entry number (from 1) of a picked entry.
  int NumberOf(const PreSavedDailyNotification& e) {
    // The pick returns an entry by value, so its position has to be found by comparing fields. The
    // first match wins, and 0 means that the entry is not in the table.
    const auto& table = db.notificationsDatabase;
    for (size_t i = 0; i < table.size(); ++i) {
      const auto& t = table[i];
      if (t.plainKey == e.plainKey && t.isHeading == e.isHeading && t.fromHour == e.fromHour &&
          t.toHour == e.toHour && t.weight == e.weight)
        return static_cast<int>(i) + 1;
    }
    return 0;
  }
  // Every entry that comes out of many seeded draws.
  std::set<int> Drawn(bool heading, int hour, bool firstOnly) {
    // Enough draws that even a rare candidate turns up: a weight of 4 out of 104 is missed 3000
    // times in a row with a chance of about e to the power of -117. A draw without a result
    // returns an empty set, which no expected set equals.
    std::set<int> out;
    for (int i = 0; i < 3000; ++i) {
      std::optional<PreSavedDailyNotification> e = db.PickDailyNotification(heading, hour, firstOnly);
      if (!e) return {};
      out.insert(NumberOf(*e));
    }
    return out;
  }
  static std::set<int> Range(int from, int to, std::set<int> also = {}) {
    for (int i = from; i <= to; ++i) also.insert(i);
    return also;
  }

  DailyNotificationsDatabase db;
};

TEST_F(DailyNotificationsDatabaseTest, TheFirstPickFillsTheBuiltInTableInItsOrder) {
  EXPECT_TRUE(db.notificationsDatabase.empty());
  ASSERT_TRUE(db.PickDailyNotification(true, 3, false));
  ASSERT_EQ(db.notificationsDatabase.size(), DailyNotificationsDatabase::kBuiltInEntries);
  const auto& first = db.notificationsDatabase.front();
  EXPECT_EQ(first.plainKey, greeting_texts::kFirstHeadingKey);
  EXPECT_EQ(first.withNameText, greeting_texts::kFirstHeadingWithName);
  // Index 51 is entry 52 in the counting from 1 used by NumberOf.
  EXPECT_EQ(db.notificationsDatabase[51].plainText, greeting_texts::kDefaultBody);
  EXPECT_FALSE(db.notificationsDatabase[51].withNameText);
  // Entries that share texts share keys too.
  EXPECT_EQ(db.notificationsDatabase[1].withNameKey, db.notificationsDatabase[6].withNameKey);
  EXPECT_EQ(db.notificationsDatabase[9].plainKey, db.notificationsDatabase[16].plainKey);
}

// Hour windows may run past midnight: headings 18 to 24 fit at 23, 0 and 1 but not at 2. Bodies 43
// to 51 likewise fit at 22 and 5 but not at 6. Entry 1 is a candidate in all the heading cases, so
// the hours from 2 to 4 still have one.
TEST_F(DailyNotificationsDatabaseTest, CandidatesFollowKindHourAndFirstGreeting) {
  struct Case {
    bool heading;
    int hour;
    bool firstOnly;
    std::set<int> entries;
  } cases[] = {
      {true, 3, false, {1}},
      {true, 2, false, {1}},
      {true, 4, false, {1}},
      {true, 23, false, Range(18, 24, {1})},
      {true, 0, false, Range(18, 24, {1})},
      {true, 1, false, Range(18, 24, {1})},
      {true, 6, false, Range(1, 6)},
      {true, 13, true, {1, 11, 12, 13, 14}},
      {false, 22, true, Range(25, 42)},
      {false, 22, false, Range(25, 55)},
      {false, 5, false, Range(25, 55)},
      {false, 6, false, Range(25, 42, Range(52, 55))},
      {false, 19, false, Range(25, 42, Range(52, 55))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.heading ? "heading at " : "body at ") + std::to_string(c.hour) +
                 (c.firstOnly ? ", first greeting only" : ""));
    EXPECT_EQ(Drawn(c.heading, c.hour, c.firstOnly), c.entries);
  }
  for (int hour = 0; hour < 24; ++hour) {
    std::optional<PreSavedDailyNotification> e = db.PickDailyNotification(true, hour, false);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->isHeading) << "hour " << hour;
  }
}

TEST_F(DailyNotificationsDatabaseTest, TheDrawWalksTheWeightsInTableOrder) {
  // At 06:xx the headings 1..6 weigh 20, 50, 10, 10, 10, 4 (total 104).
  struct Case {
    int r;
    int entry;
  } cases[] = {{0, 1}, {19, 1}, {20, 2}, {69, 2}, {70, 3}, {99, 5}, {100, 6}, {103, 6}};
  for (const Case& c : cases) {
    // The scripted fraction is scaled by the total weight. Adding a half puts it in the middle of
    // step r, away from rounding at the edges. Entry 1 covers 0 to 19, entry 2 covers 20 to 69,
    // and entry 6 the last four values, 100 to 103.
    eng::GameRandom().Script({(c.r + 0.5) / 104});
    std::optional<PreSavedDailyNotification> e = db.PickDailyNotification(true, 6, false);
    ASSERT_TRUE(e);
    EXPECT_EQ(NumberOf(*e), c.entry) << "r = " << c.r;
  }
}

TEST_F(DailyNotificationsDatabaseTest, ATagNarrowsTheCandidatesAndAnUnknownOneFindsNone) {
  PreSavedDailyNotification plain{"Plain", "plain_key", std::nullopt, std::nullopt, true, true, 5, 0, 24, std::nullopt};
  PreSavedDailyNotification tagged = plain;
  tagged.plainKey = "tagged_key";
  tagged.entryTag = "spring";
  db.notificationsDatabase = {plain, tagged};  // a filled list is not replaced

  for (int i = 0; i < 20; ++i) EXPECT_EQ(db.PickDailyNotification(true, 9, false, "spring")->plainKey, "tagged_key");
  eng::LogCapture log;
  EXPECT_FALSE(db.PickDailyNotification(true, 9, false, "winter"));
  EXPECT_TRUE(log.Contains("no entry fits (heading 1, hour 9, first greeting only 0, tag winter)")) << log.All();
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
  // A pick that finds nothing leaves the caller's table alone and does not fall back to the
  // built-in entries.
  EXPECT_EQ(db.notificationsDatabase.size(), 2u);
}

}  // namespace
