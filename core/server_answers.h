#pragma once
// Reading the servers' JSON answers: single values by path, server
// date-times, and the records the account layer reads. Field names are the
// JSON keys; a key missing from an answer keeps the default given here (texts
// empty, numbers 0, booleans false), and a null text reads as empty.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/base/json_fields.h"

namespace sheep {

// The value at a dotted path ("a.b", "list[0].c") of a JSON object, as text:
// a string without quotes, a number or boolean as written in JSON ("12",
// "true"), an object or array as JSON text. None when the path is absent or
// holds null, and when the text is not a JSON object (one warning naming the
// path; the text itself is not logged).
std::optional<std::string> GetJsonValueByPath(std::string_view json, std::string_view path);

// A whole number is Unix milliseconds; otherwise an ISO 8601 date-time,
// read without regard to culture, an offset converted and no offset taken as
// UTC. Always kind UTC. Anything else, or a time out of range, gives
// DateTime::Min(), which callers treat as no time.
eng::DateTime ParseServerDateTime(std::string_view value);

// A whole number written plainly (optional sign, digits only) that fits an int; none otherwise.
std::optional<int> ParseWholeNumber(std::string_view text);

// Reads an answer leniently: members that do not fit keep their defaults. False
// when the text is not a JSON object (nothing is logged; the caller decides).
template <class T>
bool ReadServerAnswer(std::string_view json, T& out) {
  auto doc = eng::json::Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return false;
  return eng::json::ReadLenient(doc, out, [](const std::string&) {});
}

// ---- error record of every answer ------------------------------------------

struct GetErrorInformationObject {
  std::string code;
  std::string message;
};
ENG_JSON_FIELDS(GetErrorInformationObject, code, message)

struct GetErrorResultObject {
  GetErrorInformationObject errors;
};
ENG_JSON_FIELDS(GetErrorResultObject, errors)

// ---- the website's user record ------------------------------------------------

struct GetUserResult_UserSettings {
  std::string everyone_can_find_me;
  std::string profile_name_privacy;
  std::string birthday_privacy;
  std::string account_creation_day_privacy;
  std::string profile_picture_privacy;
  std::string tolvern_level_and_point_privacy;
  std::string achievements_privacy;
  std::string used_apps_and_games_privacy;
  std::string vip_status_privacy;
  std::string you_can_link_warning_shown;
  bool parental_setting_no_purchases = false;
  bool parental_setting_no_other_users = false;
  bool parental_setting_no_web_pages = false;
  bool parental_setting_no_rewarded_ads = false;
  bool parental_setting_set_under_18 = false;
  int username_profanity_state = 0;
  int full_name_profanity_state = 0;
  int visible_name_profanity_state = 0;
  int profile_photo_profanity_state = 0;
};
ENG_JSON_FIELDS(GetUserResult_UserSettings, everyone_can_find_me, profile_name_privacy, birthday_privacy,
                account_creation_day_privacy, profile_picture_privacy, tolvern_level_and_point_privacy,
                achievements_privacy, used_apps_and_games_privacy, vip_status_privacy, you_can_link_warning_shown,
                parental_setting_no_purchases, parental_setting_no_other_users, parental_setting_no_web_pages,
                parental_setting_no_rewarded_ads, parental_setting_set_under_18, username_profanity_state,
                full_name_profanity_state, visible_name_profanity_state, profile_photo_profanity_state)

struct GetUserResult_UserAppInfo {
  std::string time_last_login;
  std::string state;
  std::string app_id;
  std::string time_started;
};
ENG_JSON_FIELDS(GetUserResult_UserAppInfo, time_last_login, state, app_id, time_started)

struct GetUserResult_UserTolvernPointsInfo {
  std::string points;
  std::string points_str;
  std::string level;
  std::string level_str;
  std::string previous_level_points;
  std::string previous_level_points_str;
  std::string next_level_points;
  std::string next_level_points_str;
  std::string current_percentage;
};
ENG_JSON_FIELDS(GetUserResult_UserTolvernPointsInfo, points, points_str, level, level_str, previous_level_points,
                previous_level_points_str, next_level_points, next_level_points_str, current_percentage)

struct GetUserResultObject {
  std::string uid;
  std::string user_id;
  std::string user_name;
  std::string user_name_tag;
  std::string full_name;
  std::string visible_name;
  std::string photo_url;
  std::string visible_name_tied;
  std::string preferred_email;
  std::string state;
  std::string user_result;
  std::string webview_secret_key;
  std::string cookie_consent;
  std::string birthday;
  std::string suspended_until;
  std::string deletion_time;
  std::string time_created;
  int admin_level = 0;
  int country_id = 0;
  bool unread_notifications_exist = false;
  bool ticket_notifications_exist = false;
  bool new_tag_notifications_exist = false;
  bool friend_notifications_exist = false;
  // One entry with defaults until an answer says otherwise; only the first is used.
  std::vector<GetUserResult_UserSettings> user_settings{GetUserResult_UserSettings{}};
  GetUserResult_UserAppInfo user_app_info;
  GetUserResult_UserTolvernPointsInfo points_info;
};
ENG_JSON_FIELDS(GetUserResultObject, uid, user_id, user_name, user_name_tag, full_name, visible_name, photo_url,
                visible_name_tied, preferred_email, state, user_result, webview_secret_key, cookie_consent, birthday,
                suspended_until, deletion_time, time_created, admin_level, country_id, unread_notifications_exist,
                ticket_notifications_exist, new_tag_notifications_exist, friend_notifications_exist, user_settings,
                user_app_info, points_info)

// ---- general information ------------------------------------------------------

struct GeneralInfo_MaintenanceInfo {
  std::string maintenance_id;
  std::string server_domain;
  std::string server_name_text;
  std::string maintenance_type;
  std::string title;
  std::string explanation;
  std::string title_localization_key;
  std::string explanation_localization_key;
  std::string maintenance_start_time;
  std::string maintenance_end_time;
  std::string warning_start_time;
  std::string warning_end_time;
  std::string maintenance_type_text;
  std::string maintenance_type_localization_key;
  bool warning_visible = false;
  bool show_in_history = false;
  bool resolved = false;
  bool discourage_clients = false;
};
ENG_JSON_FIELDS(GeneralInfo_MaintenanceInfo, maintenance_id, server_domain, server_name_text, maintenance_type, title,
                explanation, title_localization_key, explanation_localization_key, maintenance_start_time,
                maintenance_end_time, warning_start_time, warning_end_time, maintenance_type_text,
                maintenance_type_localization_key, warning_visible, show_in_history, resolved, discourage_clients)

// Further values of the same answer are read by path.
struct GeneralInfoFromTolvernAppsResult {
  std::vector<GeneralInfo_MaintenanceInfo> maintenance_info;
};
ENG_JSON_FIELDS(GeneralInfoFromTolvernAppsResult, maintenance_info)

}  // namespace sheep
