#pragma once
// The built-in table of greeting texts. The greeting banner picks a heading
// and a body from it by the hour of the day; among the entries that fit, each
// comes with the chance of its weight over the sum of their weights.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace sheep {

// Texts of the table that other banners use too: the first heading is the
// default heading of the greeting and the heading of the user check's welcome;
// the 52nd entry's plain texts are the default body of both.
namespace greeting_texts {
inline constexpr const char* kNamePlaceholder = "{name}";
inline constexpr const char* kFirstHeading = "Hello!";
inline constexpr const char* kFirstHeadingKey = "greeting_heading_1";
inline constexpr const char* kFirstHeadingWithName = "Hello, {name}!";
inline constexpr const char* kFirstHeadingWithNameKey = "greeting_heading_1_with_name";
inline constexpr const char* kDefaultBody = "Good to have you on the farm.";
inline constexpr const char* kDefaultBodyKey = "greeting_body_52";
}  // namespace greeting_texts

struct PreSavedDailyNotification {
  std::string plainText;
  std::string plainKey;
  std::optional<std::string> withNameText;  // holds the name placeholder
  std::optional<std::string> withNameKey;
  bool isHeading = false;
  bool forFirstGreeting = false;  // may be used for the player's first greeting
  int32_t weight = 0;
  // Hours of the day, both ends included; a window with toHour < fromHour runs past midnight.
  int32_t fromHour = 0, toHour = 0;
  std::optional<std::string> entryTag;
};

class DailyNotificationsDatabase : public eng::Component {
 public:
  static constexpr size_t kBuiltInEntries = 55;

  // Empty until the first pick fills it.
  std::vector<PreSavedDailyNotification> notificationsDatabase;

  // Replaces the list by the built-in table, in its order.
  void FillDailyNotificationsDatabase();
  // A weighted draw among the entries of that kind whose window holds the
  // hour (for a first greeting only those marked for it; with a tag only
  // those carrying it); none, with a warning, when no entry fits.
  std::optional<PreSavedDailyNotification> PickDailyNotification(bool heading, int hour, bool firstGreetingOnly,
                                                                 const std::optional<std::string>& tag = std::nullopt);

  static bool WindowHolds(const PreSavedDailyNotification& entry, int hour);
};

}  // namespace sheep
