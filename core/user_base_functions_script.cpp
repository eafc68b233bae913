/*
 * Holds the basic parts of the account layer: the choice and rotation of website and application
 * servers, the server clock and the building of banners. Awake copies the server lists from the
 * hub and draws a starting address for each kind; the two rotate methods later move along those
 * lists through one shared helper. The banner methods fill a NotificationArgs and pass it to one
 * ShowBanner overload, which alone reaches the banner manager. The hub is looked up on each use,
 * and without it the lists stay empty and banners are only logged.
 */
#include "core/user_base_functions_script.h"

#include <algorithm>
#include <stdexcept>

#include "core/main_script.h"
#include "engine/base/random.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "ui/display_notification_manager.h"

namespace sheep {

namespace {

// Calls that fail together would otherwise each move the address and skip servers that were never
// tried.
constexpr float kRotationGuardSeconds = 0.3f;

// First entry, or the second when asked and there is one; empty for an empty list.
std::string Choose(const std::vector<std::string>& list, bool first) {
  // A one-entry list gives that entry whatever was asked, so a draw for the second server cannot
  // come up empty while there is a first.
  if (list.empty()) return {};
  if (first || list.size() < 2) return list[0];
  return list[1];
}

void Rotate(const std::vector<std::string>& list, std::string& current, float& lastChange) {
  float now = static_cast<float>(eng::Time::time());
  // With a last change at 10.0, a call at 10.2 is ignored and one at 10.5 moves on. A refused call
  // leaves lastChange alone, so steady failures cannot hold the guard shut.
  if (now - lastChange < kRotationGuardSeconds) return;
  if (list.empty()) return;
  auto it = std::find(list.begin(), list.end(), current);
  // After the last entry comes the first again. A current address that has been taken out of the
  // list also restarts at the front.
  current = (it == list.end() || it + 1 == list.end()) ? list.front() : *(it + 1);
  lastChange = now;
}

}  // namespace

void UserBaseFunctionsScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(currencyFunctionsScript);
  v(dailyNotificationsDatabase);
  v(urlsigninscript);
  v(notifications_icon_on_settings_icon);
  v(notifications_icon_in_settings_panel_friends_button);
  v(notifications_icon_in_settings_panel_notifications_button);
  v(notifications_icon_in_settings_panel_tickets_button);
  v(maintenance_icon_on_setting_button);
  v(maintenance_icon_idle_on_setting_button);
  v(maintenance_info_panel_in_settings);
  v(accountDeletionDialog);
  v(settingsPanelVisibleNameText);
  v(settingsPanelUserNameText);
  v(settingsPanelTolvernLevelAndPointsText);
  v(settingsPanelUserIDText);
  v(settingsPanelAppVersionText);
  v(settingsPanelLetsGiveYouAUsername);
  v(currentUserProfileRawImageObjects);
  v(OnWebsiteUserReCheck);
  v(OnAppUserReCheck);
}

void UserBaseFunctionsScript::Note(const std::string& text) const {
  // Runtime output is off; capture sinks and the log file still see this.
  eng::Log::Info("account: " + text);
}

// Null without a hub, so callers have to test it. The pointer leads into the hub's own data and
// must not be kept beyond the hub's life.
PlayerData* UserBaseFunctionsScript::Data() const {
  MainScript* hub = mainscript.get();
  return hub ? &hub->GetPlayerData() : nullptr;
}

void UserBaseFunctionsScript::Awake() {
  // Ten seconds in the past, so that no token check seems to have just begun.
  tokenCheckStartTime = -10;
  guest_signed_in = false;
  user_checked = false;
  user_signed_in = false;
  idToken_ready = false;
  idToken_error = false;

  if (MainScript* hub = mainscript.get()) {
    // Both lists start equal; the default copy keeps every configured address when the usable list
    // is changed later.
    websiteurl_array = websiteurl_array_default = hub->websiteserverurl_array_predifined_live;
    appserverurl_array = appserverurl_array_default = hub->appserverurl_array_predifined_live;
  } else {
    Note("no hub set; the server lists stay empty");
  }

  last_time_websiteurl_change = -5;
  int n = eng::GameRandom().Range(1, 101);
  // A draw of 21 or more takes the first address, 20 or less the second if there is one, so most
  // players start on the first server.
  websiteurl = Choose(websiteurl_array, n > 20);
  Note("website server draw " + std::to_string(n) + ": " + (websiteurl.empty() ? "none" : websiteurl));

  last_time_appserverurl_change = -5;
  int m = eng::GameRandom().Range(1, 101);
  // Here the limit is 50, which spreads players about evenly over the first two application
  // servers.
  appserverurl = Choose(appserverurl_array, m > 50);
  Note("app server draw " + std::to_string(m) + ": " + (appserverurl.empty() ? "none" : appserverurl));
}

void UserBaseFunctionsScript::RotateWebsiteServer() {
  Rotate(websiteurl_array, websiteurl, last_time_websiteurl_change);
}

void UserBaseFunctionsScript::RotateAppServer() {
  Rotate(appserverurl_array, appserverurl, last_time_appserverurl_change);
}

void UserBaseFunctionsScript::SetServerClock(int64_t server_unix_ms) {
  try {
    // Converted first because it can throw: on an out-of-range time the return below leaves the
    // date, the milliseconds and the real-time mark as they were, still belonging together.
    serverDateTime = eng::DateTime::FromUnixMs(server_unix_ms);
  } catch (const std::out_of_range&) {
    Note("server time out of range; the clock keeps its value");
    return;
  }
  unix_time_when_started = server_unix_ms;
  // Marks when the server time was received, so that the time passed since then can be added to
  // it.
  local_real_time_since_startup_when_datetime_from_server_updated = eng::Time::realtimeSinceStartup();
  Note("server clock set to " + serverDateTime.ToIso8601());
}

bool UserBaseFunctionsScript::IsInternalErrorCode(std::string_view code) {
  // The whole code has to match; a longer code that merely begins with a listed one is not
  // internal.
  for (const char* internal : road::kInternalErrorCodes)
    if (code == internal) return true;
  return false;
}

std::string UserBaseFunctionsScript::BadRequestMessage(const std::string& explanation, const std::string& code) {
  std::string message = explanation;
  // The separator appears only between two parts: explanation and code give both with the
  // separator between, a code alone gives just its labelled form, and with neither the text is
  // empty.
  if (!code.empty()) {
    if (!message.empty()) message += road::kBadRequestSeparator;
    message += std::string(road::kBadRequestCodeLabel) + code + road::kBadRequestCodeClosing;
  }
  return message;
}

// ---- banners ------------------------------------------------------------------

void UserBaseFunctionsScript::ShowBanner(const char* what, const std::string& icon, const std::string& header,
                                         const std::string& body, const std::string& headerKey,
                                         const std::string& bodyKey, const char* colour) {
  NotificationArgs args;
  args.image_path = icon;
  args.header_text = header;
  args.normal_text = body;
  args.header_text_localization_key = headerKey;
  args.normal_text_localization_key = bodyKey;
  // A null colour becomes empty text, since building a string from a null pointer is undefined.
  args.color_string = colour ? colour : "";
  ShowBanner(what, std::move(args));
}

void UserBaseFunctionsScript::ShowBanner(const char* what, NotificationArgs args) {
  MainScript* hub = mainscript.get();
  DisplayNotificationManager* banners = hub ? hub->displaynotificationmanager.get() : nullptr;
  // A scene without a banner manager is allowed: the banner is dropped with a log line, and the
  // caller is not told.
  if (!banners) {
    Note(std::string("no banner manager in the scene; ") + what + " banner not shown");
    return;
  }
  // Only the short name in what is logged, not the banner's text, which may come from the server.
  Note(std::string(what) + " banner shown");
  banners->OpenNewNotification(std::move(args));
}

void UserBaseFunctionsScript::ShowServerProblemBanner() {
  ShowBanner("server-problem", road::kErrorIcon, road::kServerProblemText, road::kServerProblemText,
             road::kServerProblemKey, road::kServerProblemKey, DisplayNotificationManager::kRed);
}

NotificationArgs UserBaseFunctionsScript::ServersUnavailableBannerArgs() {
  NotificationArgs args;
  args.image_path = road::kMaintenanceIcon;
  args.header_text = road::kServersUnavailableTitle;
  args.normal_text = road::kServersUnavailableText;
  args.header_text_localization_key = road::kServersUnavailableTitleKey;
  args.normal_text_localization_key = road::kServersUnavailableTextKey;
  args.color_string = DisplayNotificationManager::kOrange;
  return args;
}

void UserBaseFunctionsScript::ShowServersUnavailableBanner() {
  ShowBanner("servers-unavailable", ServersUnavailableBannerArgs());
}

void UserBaseFunctionsScript::ShowBadRequestBanner(const std::string& message) {
  // The message comes from the server and is not localized.
  ShowBanner("bad-request", road::kErrorIcon, road::kErrorTitle, message, road::kErrorTitleKey, {},
             DisplayNotificationManager::kRed);
}

}  // namespace sheep
