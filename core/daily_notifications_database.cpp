/*
 * Holds the built-in greeting headings and bodies, each with an hour window and a weight, and
 * draws one at random for a given hour. The constant rows are copied into notificationsDatabase on
 * the first pick, and later picks reuse that list while it has entries. A pick runs in two passes:
 * the first filters the list and adds up the weights of what fits, the second walks those
 * candidates until their running sum passes a random number. The candidates are pointers into the
 * list, so the list must not change during a pick.
 */
#include "core/daily_notifications_database.h"

#include <iterator>
#include <string>

#include "engine/core/log.h"
#include "engine/runtime/random_sources.h"

namespace sheep {

namespace {

// A text with its key. A pair written as {} has null in both, which is how a row says that it has
// no form with the player's name.
struct TextPair {
  const char* text = nullptr;
  const char* key = nullptr;
};

// Rows are filled by position, so the order of the fields matters: 50, 5, 7 in a row means weight
// 50 from hour 5 to hour 7. Swapped numbers would still compile.
struct Row {
  bool heading;
  bool first;  // may serve a first greeting
  int weight;
  // A window of 0 to 24 holds at any hour of the day, and 23 to 1 covers 23, 0 and 1. No heading
  // window but the 0 to 24 one covers hours 2 to 4, so the first heading is the only choice then.
  int fromHour, toHour;
  TextPair plain;
  TextPair withName;  // none when empty
};

constexpr bool kHeading = true, kBody = false;

// Texts that several entries share.
constexpr TextPair kFirst{greeting_texts::kFirstHeading, greeting_texts::kFirstHeadingKey};
constexpr TextPair kFirstWithName{greeting_texts::kFirstHeadingWithName, greeting_texts::kFirstHeadingWithNameKey};
// The number in a key is that of the first entry using the text: entry 2 gives greeting_heading_2,
// and entry 7 reuses it for the later morning. A row inserted in the middle would put the numbers
// after it out of step with the keys.
constexpr TextPair kMorning{"Good morning!", "greeting_heading_2"};
constexpr TextPair kMorningWithName{"Good morning, {name}!", "greeting_heading_2_with_name"};
constexpr TextPair kNiceToSeeYou{"Nice to see you!", "greeting_heading_8"};
constexpr TextPair kNiceToSeeYouWithName{"Nice to see you, {name}!", "greeting_heading_8_with_name"};
constexpr TextPair kHiThere{"Hi there!", "greeting_heading_9"};
constexpr TextPair kHiThereWithName{"Hi there, {name}!", "greeting_heading_9_with_name"};
constexpr TextPair kGladYouAreHere{"The flock is glad you are here!", "greeting_heading_10"};

// In table order; the entry numbers start at 1.
const Row kTable[] = {
    // Headings.
    {kHeading, true, 20, 0, 24, kFirst, kFirstWithName},
    {kHeading, true, 50, 5, 7, kMorning, kMorningWithName},
    {kHeading, true, 10, 5, 7, {"Up with the sheep today?", "greeting_heading_3"}, {}},
    {kHeading, true, 10, 5, 7, {"An early start!", "greeting_heading_4"}, {}},
    {kHeading, true, 10, 5, 7, {"The sun is barely up!", "greeting_heading_5"}, {}},
    {kHeading, true, 4, 5, 7, {"Rise and shine!", "greeting_heading_6"}, {}},
    {kHeading, true, 50, 8, 12, kMorning, kMorningWithName},
    {kHeading, true, 10, 8, 12, kNiceToSeeYou, kNiceToSeeYouWithName},
    {kHeading, true, 10, 8, 12, kHiThere, kHiThereWithName},
    {kHeading, true, 2, 8, 12, kGladYouAreHere, {}},
    {kHeading, true, 35, 13, 17, {"Good afternoon!", "greeting_heading_11"},
     {"Good afternoon, {name}!", "greeting_heading_11_with_name"}},
    {kHeading, true, 15, 13, 17, kNiceToSeeYou, kNiceToSeeYouWithName},
    {kHeading, true, 20, 13, 17, kHiThere, kHiThereWithName},
    {kHeading, true, 6, 13, 17, {"Time for an afternoon break?", "greeting_heading_14"}, {}},
    {kHeading, true, 40, 18, 22, {"Good evening!", "greeting_heading_15"},
     {"Good evening, {name}!", "greeting_heading_15_with_name"}},
    {kHeading, true, 15, 18, 22, {"A calm evening to you!", "greeting_heading_16"},
     {"A calm evening to you, {name}!", "greeting_heading_16_with_name"}},
    {kHeading, true, 5, 18, 22, kGladYouAreHere, {}},
    {kHeading, true, 28, 23, 1, {"Still awake?", "greeting_heading_18"},
     {"Still awake, {name}?", "greeting_heading_18_with_name"}},
    {kHeading, true, 7, 23, 1, {"Good night!", "greeting_heading_19"},
     {"Good night, {name}!", "greeting_heading_19_with_name"}},
    {kHeading, true, 5, 23, 1, {"A late night on the farm!", "greeting_heading_20"}, {}},
    {kHeading, true, 5, 23, 1, {"The sheep are asleep.", "greeting_heading_21"}, {}},
    {kHeading, true, 5, 23, 1, {"Counting sheep tonight?", "greeting_heading_22"}, {}},
    {kHeading, true, 5, 23, 1, {"The stars are out.", "greeting_heading_23"}, {}},
    {kHeading, true, 15, 23, 1, {"A quiet night on the farm.", "greeting_heading_24"}, {}},
    // Bodies for any greeting, at any hour.
    {kBody, true, 1, 0, 24, {"Your flock is waiting for you.", "greeting_body_25"}, {}},
    {kBody, true, 1, 0, 24, {"The sheep are ready to jump.", "greeting_body_26"}, {}},
    {kBody, true, 1, 0, 24, {"How many sheep can you count today?", "greeting_body_27"}, {}},
    {kBody, true, 1, 0, 24, {"A short game is a fine break.", "greeting_body_28"}, {}},
    {kBody, true, 1, 0, 24, {"Your farm grows one step at a time.", "greeting_body_29"}, {}},
    {kBody, true, 1, 0, 24, {"Every sheep has its own little jump.", "greeting_body_30"}, {}},
    {kBody, true, 1, 0, 24, {"Take a breath and enjoy the meadow.", "greeting_body_31"}, {}},
    {kBody, true, 1, 0, 24, {"The meadow is green and the sheep are happy.", "greeting_body_32"}, {}},
    {kBody, true, 1, 0, 24, {"Let us see how your farm is doing.", "greeting_body_33"}, {}},
    {kBody, true, 1, 0, 24, {"A new league day is waiting.", "greeting_body_34"}, {}},
    {kBody, true, 1, 0, 24, {"Try to beat your best score.", "greeting_body_35"}, {}},
    {kBody, true, 1, 0, 24, {"The sheep brought their best jumps today.", "greeting_body_36"}, {}},
    {kBody, true, 1, 0, 24, {"Your buildings are waiting for a visit.", "greeting_body_37"}, {}},
    {kBody, true, 1, 0, 24, {"Today is a good day for the farm.", "greeting_body_38"}, {}},
    {kBody, true, 1, 0, 24, {"A few minutes with the flock go a long way.", "greeting_body_39"}, {}},
    {kBody, true, 1, 0, 24, {"How is your day going?", "greeting_body_40"}, {}},
    {kBody, true, 1, 0, 24, {"The daily questions are ready for you.", "greeting_body_41"}, {}},
    {kBody, true, 1, 0, 24, {"Have fun with your sheep.", "greeting_body_42"}, {}},
    // Bodies for the evening and the night, not for a first greeting.
    {kBody, false, 1, 20, 5, {"Watching the sheep can help you fall asleep.", "greeting_body_43"}, {}},
    {kBody, false, 1, 20, 5, {"A calm game before bed?", "greeting_body_44"}, {}},
    {kBody, false, 1, 20, 5, {"Counting sheep is the oldest trick for sleep.", "greeting_body_45"}, {}},
    {kBody, false, 1, 20, 5, {"The night is quiet on the farm.", "greeting_body_46"}, {}},
    {kBody, false, 1, 20, 5, {"Do not forget to rest well.", "greeting_body_47"}, {}},
    {kBody, false, 1, 20, 5, {"Try the relaxing watch mode tonight.", "greeting_body_48"}, {}},
    {kBody, false, 1, 20, 5, {"The flock is settling down for the night.", "greeting_body_49"}, {}},
    {kBody, false, 1, 20, 5, {"Sleep well when you are done.", "greeting_body_50"}, {}},
    {kBody, false, 1, 20, 5, {"How did you sleep? Tell us in the daily questions.", "greeting_body_51"}, {}},
    // Bodies for a returning player, at any hour.
    {kBody, false, 1, 0, 24, {greeting_texts::kDefaultBody, greeting_texts::kDefaultBodyKey}, {}},
    {kBody, false, 1, 0, 24, {"Welcome back to your flock.", "greeting_body_53"}, {}},
    {kBody, false, 1, 0, 24, {"Your sheep missed you.", "greeting_body_54"}, {}},
    {kBody, false, 1, 0, 24, {"Nice to have you back.", "greeting_body_55"}, {}},
};
// Adding or removing a row without changing kBuiltInEntries stops the build here.
static_assert(std::size(kTable) == DailyNotificationsDatabase::kBuiltInEntries);

// A std::string must not be built from a null pointer, so the null of an empty pair becomes an
// absent value.
std::optional<std::string> TextOrNone(const char* text) {
  if (!text) return std::nullopt;
  return std::string(text);
}

// The values follow the member order of PreSavedDailyNotification. The last one leaves the tag
// absent, so a pick with a tag finds none of the built-in entries.
PreSavedDailyNotification EntryOf(const Row& row) {
  return {row.plain.text,
          row.plain.key,
          TextOrNone(row.withName.text),
          TextOrNone(row.withName.key),
          row.heading,
          row.first,
          row.weight,
          row.fromHour,
          row.toHour,
          std::nullopt};
}

}  // namespace

void DailyNotificationsDatabase::FillDailyNotificationsDatabase() {
  // The new list is built aside and moved in when complete, so the old one stays whole until then.
  // Pointers to old entries are no longer valid after the move.
  std::vector<PreSavedDailyNotification> table;
  table.reserve(std::size(kTable));
  for (const Row& row : kTable) table.push_back(EntryOf(row));
  notificationsDatabase = std::move(table);
}

bool DailyNotificationsDatabase::WindowHolds(const PreSavedDailyNotification& entry, int hour) {
  // The plain case: 8 to 12 holds both 8 and 12, and a window with equal ends holds that single
  // hour.
  if (entry.fromHour <= entry.toHour) return entry.fromHour <= hour && hour <= entry.toHour;
  // Past midnight either side is enough: 20 to 5 holds 22 by the first test and 3 by the second,
  // but not 12. Requiring both tests would match no hour at all.
  return hour >= entry.fromHour || hour <= entry.toHour;
}

std::optional<PreSavedDailyNotification> DailyNotificationsDatabase::PickDailyNotification(
    bool heading, int hour, bool firstGreetingOnly, const std::optional<std::string>& tag) {
  // An empty list is the only sign that a fill is needed, so a list filled beforehand with other
  // entries is used as it is.
  if (notificationsDatabase.empty()) FillDailyNotificationsDatabase();
  // An empty tag counts as no tag and does not narrow the choice.
  const bool withTag = tag && !tag->empty();
  std::vector<const PreSavedDailyNotification*> candidates;
  int64_t total = 0;
  for (const PreSavedDailyNotification& entry : notificationsDatabase) {
    // The first-greeting mark only narrows: without firstGreetingOnly, marked and unmarked entries
    // both take part.
    if (entry.isHeading != heading || (firstGreetingOnly && !entry.forFirstGreeting) || !WindowHolds(entry, hour))
      continue;
    // An entry without a tag differs from every text, so it drops out as soon as a tag is asked
    // for.
    if (withTag && entry.entryTag != *tag) continue;
    // An entry without weight can never be drawn.
    if (entry.weight <= 0) continue;
    candidates.push_back(&entry);
    total += entry.weight;
  }
  // Leaving here means the draw below has at least one candidate and a total of at least 1.
  if (candidates.empty()) {
    eng::Log::Warn("greetings: no entry fits (heading " + std::to_string(heading) + ", hour " + std::to_string(hour) +
                   ", first greeting only " + std::to_string(firstGreetingOnly) + ", tag " +
                   (withTag ? *tag : std::string("none")) + ")");
    return std::nullopt;
  }
  const int64_t r = eng::GameRandom().Range(0, static_cast<int>(total));
  int64_t sum = 0;
  for (const PreSavedDailyNotification* entry : candidates) {
    // For a heading at hour 6 the weights are 20, 50, 10, 10, 10 and 4, in total 104. With r = 69
    // the sum goes to 20 and then 70, so the second entry, the morning greeting, is taken; its
    // chance is 50 in 104.
    sum += entry->weight;
    // The strict comparison gives each entry as many values of r as its weight: 0 to 19 fall to a
    // first weight of 20, and 20 already goes to the next entry. The entry is returned as a copy,
    // independent of the list.
    if (sum > r) return *entry;
  }
  // Reached only if r is not below the total; the last candidate then stands in, so a pick with
  // candidates always gives an entry.
  return *candidates.back();
}

}  // namespace sheep
