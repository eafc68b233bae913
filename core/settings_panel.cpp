// The settings panel's handlers: the badges, the seen maintenance entries, the
// log-out prompt and the account refresh that the panel and other features start.
#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "protocol/website.h"
#include "ui/dialog_labels.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/set_shown.h"

namespace sheep {

namespace {

// After the panel was opened with the outer badge showing, the badge stays hidden this long.
constexpr double kBadgeQuietSeconds = 90;
// A throttled refresh this soon after the last one is skipped (for a player without a usable token).
constexpr double kRefreshThrottleSeconds = 5;
// How long a refresh waits before it hides the loading holder, in seconds.
constexpr double kRefreshHolderSeconds = 3;

constexpr const char* kLogOutHeader = "Log out";
constexpr const char* kLogOutHeaderKey = "settings_logout_header";
constexpr const char* kLogOutText =
    "Your flock stays with your account. You can sign in again at any time to come back to it.";
constexpr const char* kLogOutTextKey = "settings_logout_text";
constexpr const char* kLogOutGuestText =
    "You are playing as a guest. After logging out you cannot come back to this account unless you linked a "
    "sign-in method to it on our website.";
constexpr const char* kLogOutGuestTextKey = "settings_logout_text_guest";
constexpr const char* kCancelLabel = "Cancel";
constexpr const char* kCancelLabelKey = dialog_labels::kCancel.key;

// False for an unset reference as well, so callers need no null check of their own. It looks at
// the node's own active flag, not at its parents.
bool Shown(const eng::Ref<eng::Node>& node) { return node.get() && node->activeSelf(); }

}  // namespace

// The order matters: whether the outer badge is showing must be read before the refresh, and the
// time stored first, so that the refresh already sees the quiet period and hides the badge.
void UserBaseFunctionsScript::OpeningSettingsFromButton() {
  if (Shown(notifications_icon_on_settings_icon)) settingsOpenedWithBadgeTime = eng::Time::time();
  RefreshNotificationBadges();
  // Opening the panel swaps the active maintenance icon for the idle one.
  if (Shown(maintenance_icon_on_setting_button)) {
    SetShown(maintenance_icon_on_setting_button, false);
    SetShown(maintenance_icon_idle_on_setting_button, true);
  }
  PlayerData* data = Data();
  if (!data) return;
  for (const GeneralInfo_MaintenanceInfo& entry : current_maintenance_info) {
    std::optional<int> id = ParseWholeNumber(entry.maintenance_id);
    // An id that is empty or not a plain number cannot be stored as an int, so that entry is
    // passed over.
    if (!id) continue;
    std::vector<int>& seen = data->seenMaintenanceInfoIds;
    if (std::find(seen.begin(), seen.end(), *id) == seen.end()) seen.push_back(*id);
  }
}

// Without a loaded user record the badges stay as they are. The quiet period affects the outer
// badge alone; the three inside the panel follow their flags directly.
void UserBaseFunctionsScript::RefreshNotificationBadges() {
  PlayerData* data = Data();
  if (!data || !data->user) return;
  const GetUserResultObject& user = *data->user;
  bool any = user.friend_notifications_exist || user.unread_notifications_exist || user.ticket_notifications_exist;
  // Zero stands for no opening with the badge showing. Opened at 100, a refresh at 150 is quiet
  // because 100 >= 60, while one at 191 is not because 100 < 101.
  bool quiet = settingsOpenedWithBadgeTime != 0 && settingsOpenedWithBadgeTime >= eng::Time::time() - kBadgeQuietSeconds;
  SetShown(notifications_icon_on_settings_icon, any && !quiet);
  SetShown(notifications_icon_in_settings_panel_friends_button, user.friend_notifications_exist);
  SetShown(notifications_icon_in_settings_panel_notifications_button, user.unread_notifications_exist);
  SetShown(notifications_icon_in_settings_panel_tickets_button, user.ticket_notifications_exist);
}

void UserBaseFunctionsScript::LogOutPrompt() {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) {
    Note("log-out prompt: no dialog builder in the scene");
    return;
  }
  PlayerData* data = Data();
  // A guest is recognised by the prefix of the uid. When no user record is loaded, the text for a
  // full account is used.
  bool guest = data && data->user && data->user->uid.starts_with(protocol::website::kGuestUidPrefix);
  using Row = TolvernWarningManager_TextObject;
  // The button's handler runs after this method has returned, so it holds a Ref and checks it
  // again rather than keeping the raw pointer.
  eng::Ref<MainScript> hubRef = hub;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kLogOutHeader, kLogOutHeaderKey));
  rows.emplace_back(guest ? Row(TextType::NormalText, kLogOutGuestText, kLogOutGuestTextKey)
                          : Row(TextType::NormalText, kLogOutText, kLogOutTextKey));
  rows.emplace_back(Row(TextType::WhiteButton, kLogOutLabel, kLogOutLabelKey, {},
                        [hubRef] {
                          if (MainScript* h = hubRef.get()) h->DataUserReset();
                        },
                        true));
  rows.emplace_back(Row(TextType::GrayButton, kCancelLabel, kCancelLabelKey, {}, {}, true));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

void UserBaseFunctionsScript::RefreshSettingsPanel(eng::Node* loadingHolder) {
  StartRoutine(RefreshSettingsPanelRoutine(loadingHolder, true, false), "RefreshSettingsPanelRoutine");
}

// The holder comes as a Ref because this coroutine outlives the call and the node may be destroyed
// during the wait.
eng::Task<> UserBaseFunctionsScript::RefreshSettingsPanelRoutine(eng::Ref<eng::Node> loadingHolder,
                                                                 bool retryFailedRequests, bool throttle) {
  double now = eng::Time::time();
  // Either kind of sign-in is enough, as long as its own token has no error.
  bool usableToken = (user_signed_in && !idToken_error) || (guest_signed_in && !guestAccessToken_error);
  // All four conditions must hold, so a caller with a holder or a usable token is not skipped.
  // With the last refresh at 100, a call at 103 is skipped (100 > 98) and one at 106 runs.
  bool skip = throttle && lastSettingsRefreshTime > now - kRefreshThrottleSeconds && !loadingHolder && !usableToken;
  if (skip) {
    Note("settings refresh: skipped, the last one was moments ago");
  } else {
    // Stored only when a refresh really runs, so a row of skipped calls cannot keep pushing the
    // throttle window forward.
    lastSettingsRefreshTime = now;
    StartRoutine(StartUserCheck(false), "StartUserCheck");
    StartRoutine(GeneralInfoRoutine(), "GeneralInfoRoutine");
    FirstCallToAppServers(false);
    if (retryFailedRequests) {
      RetryFailedRequestsFor(ServerTypeWebsite);
      RetryFailedRequestsFor(ServerTypeAppServer);
    }
  }
  // The wait is fixed and does not follow the routines started above, which run on their own and
  // may finish before or after it.
  eng::Seconds wait{kRefreshHolderSeconds};
  co_await wait;
  SetShown(loadingHolder, false);
}

void UserBaseFunctionsScript::StartDelayedSettingsRefresh(double seconds) {
  StartRoutine(DelayedSettingsRefresh(seconds), "StartDelayedSettingsRefresh");
}

eng::Task<> UserBaseFunctionsScript::DelayedSettingsRefresh(double seconds) {
  eng::Seconds wait{seconds};
  co_await wait;
  // No holder, no retry of failed requests and no throttle: this refresh runs in full even right
  // after another one.
  StartRoutine(RefreshSettingsPanelRoutine(nullptr, false, false), "RefreshSettingsPanelRoutine");
}

}  // namespace sheep
