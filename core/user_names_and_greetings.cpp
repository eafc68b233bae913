// Which of the player's names the game shows, the settings panel's name
// block, and the banners that greet the player: the hour's greeting, the
// birthday and the new year, and push messages that arrive while the game runs.
// Greeting times are the device's local time.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "core/daily_notifications_database.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/date_time.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/runtime/engine.h"
#include "ui/display_notification_manager.h"
#include "ui/localized_text_paragraph.h"
#include "ui/set_shown.h"

namespace sheep {

namespace {

using greeting_texts::kNamePlaceholder;

constexpr const char* kUserIdPrefix = "User ";  // the shown name of a player with no name at all
constexpr const char* kTagSeparator = "#";
// The panel's separator colours the tag after it.
constexpr const char* kPanelTagSeparator = "<color=#8C8C8C>#";
constexpr const char* kLevelPointsJoin = " (";
constexpr const char* kLevelPointsClose = " points)";
constexpr const char* kUserIdLabel = "User ID: ";
constexpr const char* kVersionPrefix = "Version ";
constexpr const char* kVersionPlaceholder = "{app_version}";
constexpr const char* kPushIcon = "icons/push";

// Pairs a ready English text with its localization key. The two travel together into
// NotificationArgs, so a changed text needs its key looked at too.
struct TextPair {
  const char* text;
  const char* key;
};

// The birthday and new-year banners share one form.
struct SpecialDayBanner {
  const char* what;
  const char* icon;
  TextPair heading, headingWithName, body;
};
constexpr SpecialDayBanner kBirthday{"birthday",
                                     "icons/birthday",
                                     {"Happy birthday!", "greeting_birthday_heading"},
                                     {"Happy birthday, {name}!", "greeting_birthday_heading_with_name"},
                                     {"The whole flock wishes you a wonderful day.", "greeting_birthday_text"}};
constexpr SpecialDayBanner kNewYear{"new-year",
                                    "icons/new_year",
                                    {"Happy new year!", "greeting_new_year_heading"},
                                    {"Happy new year, {name}!", "greeting_new_year_heading_with_name"},
                                    {"May the new year bring you many happy sheep.", "greeting_new_year_text"}};

// The device's zone is applied to the UTC clock: 07:00 UTC in a zone two hours ahead gives 09:00.
// If the conversion yields nothing, the UTC reading is kept and merely marked as local, so the
// hour is then the UTC hour.
eng::DateTime LocalNow() {
  eng::DateTime utc = eng::Time::DeviceUtcNow();
  return eng::ToZone(utc, eng::Time::TimeZone()).value_or(utc.WithKind(eng::DateTime::Kind::Local));
}

// The same test on the name picks the heading and decides whether the {name} variable is supplied,
// so the placeholder does not reach the banner without a value. Keep the two conditions in step.
NotificationArgs SpecialDayArgs(const SpecialDayBanner& banner, const GetUserResultObject& user) {
  std::string name = UserBaseFunctionsScript::GreetingName(user);
  const TextPair& heading = name.empty() ? banner.heading : banner.headingWithName;
  NotificationArgs args;
  args.image_path = banner.icon;
  args.header_text = heading.text;
  args.header_text_localization_key = heading.key;
  args.normal_text = banner.body.text;
  args.normal_text_localization_key = banner.body.key;
  args.color_string = DisplayNotificationManager::kYellow;
  if (!name.empty()) args.inline_variables_for_header_text = {InlineVariableObject(kNamePlaceholder, name)};
  return args;
}

// Day and month are compared and the year is ignored, so a birth date of 1990-05-14 matches 14 May
// of every year. An empty or unparsable date counts as no birthday. The second argument must be
// local time, or the banner would follow another zone's midnight.
bool IsBirthday(const std::string& birthday, const eng::DateTime& today) {
  if (birthday.empty()) return false;
  std::optional<eng::DateTime> date = eng::DateTime::ParseIso8601(birthday);
  return date && date->Day() == today.Day() && date->Month() == today.Month();
}

}  // namespace

// Unlike GetUserDisplayName, this ignores visible_name_tied and falls back to neither a tag nor
// the user id. The result may be empty, and callers use that to choose the wording without a name.
std::string UserBaseFunctionsScript::GreetingName(const GetUserResultObject& user) {
  if (!user.full_name.empty()) return user.full_name;
  if (!user.visible_name.empty()) return user.visible_name;
  return user.user_name;
}

// The fallback is returned until a user with an id is loaded. After that the order is full name,
// visible name, user name, and at last the id. User name "ann" with tag "4821" gives "ann#4821"
// when withTag is set, and a player with id 57 and no names gives "User 57".
std::string UserBaseFunctionsScript::GetUserDisplayName(bool withTag, const std::string& fallback) const {
  PlayerData* data = Data();
  if (!data || !data->user || data->user->user_id.empty()) return fallback;
  const GetUserResultObject& user = *data->user;
  if (!user.full_name.empty() && (user.visible_name_tied == kFullNameMarker || user.visible_name.empty()))
    return user.full_name;
  if (!user.visible_name.empty()) return user.visible_name;
  if (user.user_name.empty()) return kUserIdPrefix + user.user_id;
  return withTag ? user.user_name + kTagSeparator + user.user_name_tag : user.user_name;
}

void UserBaseFunctionsScript::ShowUserNameOnNeededPanels() {
  StartRoutine(ShowUserNameWhenKnown(), "ShowUserNameOnNeededPanels");
}

// Suspends until a user record with an id exists, so the panel can be asked for before sign-in has
// finished. The record is fetched again after the wait instead of being carried across it.
eng::Task<> UserBaseFunctionsScript::ShowUserNameWhenKnown() {
  eng::Until userKnown{[this] {
    PlayerData* d = Data();
    return d && d->user && !d->user->user_id.empty();
  }};
  co_await userKnown;
  if (PlayerData* data = Data(); data && data->user) FillNameBlock(*data->user);
}

// Two text elements share the names. With a visible name, the first shows it and the second shows
// the tagged user name. With a user name alone, the first takes over the tagged name and the
// second is hidden. With no user name, the prompt to choose one appears.
void UserBaseFunctionsScript::FillNameBlock(const GetUserResultObject& user) {
  eng::ui::Text* visible = settingsPanelVisibleNameText.get();
  eng::ui::Text* userName = settingsPanelUserNameText.get();
  eng::Node* frame = userName ? userName->node().parent() : nullptr;
  if (visible) visible->bold = true;
  if (userName) userName->bold = true;

  // The same choice between full and visible name as in GetUserDisplayName; change both together,
  // or the panel and the rest of the game would show different names.
  std::string visibleName;
  if (!user.full_name.empty() && (user.visible_name_tied == kFullNameMarker || user.visible_name.empty()))
    visibleName = user.full_name;
  else
    visibleName = user.visible_name;
  const bool hasVisibleName = !visibleName.empty();
  if (visible && hasVisibleName) {
    visible->richText = false;  // a name is shown as written
    visible->SetText(visibleName);
  }

  if (!user.user_name.empty()) {
    const std::string withTag = user.user_name + kPanelTagSeparator + user.user_name_tag;
    if (hasVisibleName) {
      if (userName) userName->SetText(withTag);
      SetShown(userName ? &userName->node() : nullptr, true);
    } else {
      // The visible-name element now carries the tagged user name. An earlier call may have turned
      // its rich text off for a plain name, so it has to be turned on again for the separator's
      // colour to work.
      SetShown(userName ? &userName->node() : nullptr, false);
      if (visible) {
        visible->richText = true;  // the separator's markup
        visible->SetText(withTag);
      }
    }
    SetShown(frame, true);
    SetShown(visible ? &visible->node() : nullptr, true);
    SetShown(settingsPanelLetsGiveYouAUsername.get(), false);
  } else {
    // Without a user name the first element stays on only if there is a visible name to show,
    // while the frame around the user name is hidden with it.
    SetShown(visible ? &visible->node() : nullptr, hasVisibleName);
    SetShown(userName ? &userName->node() : nullptr, false);
    SetShown(frame, false);
    SetShown(settingsPanelLetsGiveYouAUsername.get(), true);
  }

  // Both parts are needed: level "3" and points "120" give "3 (120 points)". If either is missing
  // the text is cleared, so figures from an earlier fill do not linger.
  const auto& points = user.points_info;
  if (eng::ui::Text* level = settingsPanelTolvernLevelAndPointsText.get())
    level->SetText(points.level_str.empty() || points.points_str.empty()
                       ? std::string()
                       : points.level_str + kLevelPointsJoin + points.points_str + kLevelPointsClose);
  if (eng::ui::Text* id = settingsPanelUserIDText.get()) id->SetText(kUserIdLabel + user.user_id);
  ShowAppVersion();
}

void UserBaseFunctionsScript::ShowAppVersion() {
  eng::ui::Text* text = settingsPanelAppVersionText.get();
  if (!text) return;
  const std::string version = eng::Device().appVersion;
  // A localized paragraph gets the version as a variable, so its translated wording stays intact;
  // a plain text element gets the fixed English prefix. The variables are set first, then indexed,
  // and the refresh comes last so that it can use them.
  if (auto* paragraph = text->node().Get<LocalizedTextParagraph>()) {
    paragraph->inline_variables = {ParagraphInlineVariableObject(0, {InlineVariableObject(kVersionPlaceholder, version)})};
    paragraph->BuildInlineVariableIndex();
    paragraph->RefreshLocalization();
  } else {
    text->SetText(kVersionPrefix + version);
  }
}

// The repeat interval guards the whole method, so the birthday and new-year banners are held back
// along with the greeting. When due, they are shown before it. Without a loaded user nothing is
// shown and no time is recorded.
void UserBaseFunctionsScript::ShowGreetingBanner() {
  PlayerData* data = Data();
  if (!data || !data->user) return;
  const eng::DateTime now = LocalNow();
  const eng::DateTime last = data->lastdaygoodmorningshown;
  // DateTime::Min stands for a player not greeted before. It skips the interval test and later
  // asks the greeting table for a first-greeting body.
  const bool neverGreeted = last == eng::DateTime::Min();
  // A last greeting later than now comes from a clock that was set back; it
  // must not hold the greeting back until that time.
  if (!neverGreeted && last <= now && now - last < std::chrono::minutes(static_cast<int>(kGreetingRepeatMinutes))) {
    Note("greeting: the last one was shown less than 360 minutes ago");
    return;
  }
  // This is a copy, so the name used for the greeting further down does not depend on the stored
  // record staying unchanged while the earlier banners are shown.
  const GetUserResultObject user = *data->user;
  if (IsBirthday(user.birthday, now)) ShowBirthdayBanner();
  // The stored year limits this banner to one showing per calendar year. The birthday has no such
  // marker and is spaced by the greeting interval alone.
  if (now.Month() == 1 && now.Day() == 1 && data->lastyearhappynewyearshown != now.Year()) {
    ShowNewYearBanner();
    data->lastyearhappynewyearshown = now.Year();
  }

  const std::string name = GreetingName(user);
  // The heading is requested with firstGreeting false even for a new player; only the body varies
  // with neverGreeted.
  auto [heading, headingKey] = GreetingTexts(true, now.Hour(), false, !name.empty());
  auto [body, bodyKey] = GreetingTexts(false, now.Hour(), neverGreeted, !name.empty());
  NotificationArgs args;
  args.header_text = std::move(heading);
  args.header_text_localization_key = std::move(headingKey);
  args.normal_text = std::move(body);
  args.normal_text_localization_key = std::move(bodyKey);
  if (!name.empty()) args.inline_variables_for_header_text = {InlineVariableObject(kNamePlaceholder, name)};
  ShowBanner("greeting", std::move(args));
  // Recorded after the banner and used as the start of the next interval. If the last greeting was
  // stored at 20:00 and the clock is then set back to 10:00, the greeting shows and 10:00 replaces
  // the later time.
  data->lastdaygoodmorningshown = now;
}

// Returns a text and its localization key. A missing heading entry is replaced by the built-in
// first heading, which still goes through the choice between named and plain wording; a body falls
// back to the default body.
std::pair<std::string, std::string> UserBaseFunctionsScript::GreetingTexts(bool heading, int hour, bool firstGreeting,
                                                                           bool hasName) {
  std::optional<PreSavedDailyNotification> entry;
  if (DailyNotificationsDatabase* table = dailyNotificationsDatabase.get())
    entry = table->PickDailyNotification(heading, hour, firstGreeting);
  else
    Note("greeting: no greeting table in the scene; the default texts are shown");
  if (!entry && heading) {
    entry = PreSavedDailyNotification{greeting_texts::kFirstHeading, greeting_texts::kFirstHeadingKey,
                                      greeting_texts::kFirstHeadingWithName, greeting_texts::kFirstHeadingWithNameKey};
  }
  std::string text, key;
  if (entry) {
    // The named wording needs a player name and both a non-empty text and a non-empty key.
    // Otherwise text and key both come from the plain variant, so they cannot be mixed from the
    // two.
    const bool withName = hasName && entry->withNameText && !entry->withNameText->empty() && entry->withNameKey &&
                          !entry->withNameKey->empty();
    text = withName ? *entry->withNameText : entry->plainText;
    key = withName ? *entry->withNameKey : entry->plainKey;
  }
  if (!heading) {
    if (text.empty()) text = greeting_texts::kDefaultBody;
    if (key.empty()) key = greeting_texts::kDefaultBodyKey;
  }
  return {std::move(text), std::move(key)};
}

void UserBaseFunctionsScript::ShowBirthdayBanner() {
  if (PlayerData* data = Data(); data && data->user) ShowBanner(kBirthday.what, SpecialDayArgs(kBirthday, *data->user));
}

void UserBaseFunctionsScript::ShowNewYearBanner() {
  if (PlayerData* data = Data(); data && data->user) ShowBanner(kNewYear.what, SpecialDayArgs(kNewYear, *data->user));
}

// Title and body arrive as finished text from the sender, so no localization keys are set and they
// are passed on as they are.
void UserBaseFunctionsScript::OnCloudMessageReceived(const eng::PushMessage& message) {
  Note("push message from " + message.from + ": " + message.title + " / " + message.body);
  NotificationArgs args;
  args.image_path = kPushIcon;
  args.header_text = message.title;
  args.normal_text = message.body;
  args.color_string = DisplayNotificationManager::kGray;
  ShowBanner("push message", std::move(args));
}

}  // namespace sheep
