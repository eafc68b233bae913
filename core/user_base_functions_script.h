#pragma once
// The account layer: sign-in and token state, the server lists with the
// current choice of each kind, the server clock, the connection flags, and the
// one request road through which every feature talks to the servers.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/app_call.h"
#include "core/client_secrets_settings.h"
#include "core/modular_api_call_result.h"
#include "core/server_call_loop.h"
#include "ui/display_notification_manager.h"
#include "core/server_answers.h"
#include "core/web_pictures.h"
#include "engine/async/event.h"
#include "engine/async/task.h"
#include "engine/base/date_time.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/native/identity_service.h"
#include "engine/native/push_messaging.h"
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"
#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/website.h"

namespace eng {
struct Image;
namespace ui {
class RawImage;
}
}  // namespace eng

namespace sheep {

class MainScript;
class CurrencyFunctionsScript;
class DailyNotificationsDatabase;
class UrlSignInScript;
struct PlayerData;
struct FailedServerRequest;

// ---- user check, general info and first call: the calls' texts -------------
namespace account_calls {

// User check (website server).
using protocol::website::kFieldDevice;
using protocol::website::kFieldDeviceOs;
using protocol::website::kFieldInclude;
using protocol::website::kFieldLanguage;
using protocol::website::kFieldWebviewKeyRequest;
using protocol::website::kIncludeItem;
using protocol::website::kIncludeListPrefix;
using protocol::website::kIncludeListSeparator;
using protocol::website::kIncludeListSuffix;
using protocol::website::kUserCheckPath;
using protocol::website::kWebviewKeyRequestValue;
// The operating-system text is cut before the first of each, in turn.
inline constexpr const char* kOsSeparator1 = " / ";
inline constexpr const char* kOsSeparator2 = " (";
inline constexpr const char* kUnavailableDeviceValue = "<unknown>";
inline constexpr const char* kDeviceSeparator = " - ";

// Compared with the user check's answer.
using protocol::DeletedAccountState;
using protocol::SetForDeletionAccountState;
using protocol::website::GreetUserResult;
using protocol::website::ResetChoiceErrorCode;
using protocol::website::ResetOfferErrorCode;
using protocol::website::ResetOnlyErrorCode;
using protocol::website::WelcomeUserResult;

// General info (any configured server; no tokens).
using protocol::kCodeInvalidOneTimeCode;
using protocol::kFieldOneTimeCode;
using protocol::kGeneralInfoPath;
using protocol::kRequiredVersionPath;
using protocol::kServerTimePath;
using protocol::kSuggestedVersionPath;

// First call (application server) and reactivation (website server).
using protocol::application::AppAccountDeletedErrorCode;
using protocol::application::kFirstCallPath;
using protocol::website::kReactivationPath;

// Names of the preset dialogs these routines open.
namespace preset {
inline constexpr const char* ResetAccountDataChoice = "ResetAccountDataChoice";
inline constexpr const char* AccountProblemResetOffer = "AccountProblemResetOffer";
inline constexpr const char* AccountProblemResetOnly = "AccountProblemResetOnly";
inline constexpr const char* AccountWebPageNotice = "AccountWebPageNotice";
inline constexpr const char* AppAccountWebPageNotice = "AppAccountWebPageNotice";
inline constexpr const char* AppAccountReactivationOffer = "AppAccountReactivationOffer";
}  // namespace preset

}  // namespace account_calls

// A request's form: field name to value, sent in key order.
using FormFields = std::map<std::string, std::string>;

// How one call on the request road behaves; every flag is off unless set.
// Trivially destructible on purpose: g++ 12 destroys a braced temporary in a
// co_await expression twice, and callers build these inline.
struct ModularApiCallOptions {
  // Store the request for a later retry when it was not sent for want of a
  // token or user id, or when the servers gave no answer or failed.
  bool auto_add_to_failed_requests = false;
  // Show the server-problem and bad-request banners.
  bool show_internal_and_request_errors = false;
  // No token wait, no identity or user fields, no user-data wait.
  bool without_auth = false;
  // Wait until the user record and the app-user record exist.
  bool wait_if_no_user_data = false;
  // Refuse a call while the same call already waits for user data.
  bool auto_reject_if_already_waiting_user_data = false;
  // Server error codes for which no bad-request banner is shown: a list of
  // the build's fixed codes, which outlives every call.
  std::span<const char* const> show_internal_and_request_errors_exemptions;
};
static_assert(std::is_trivially_destructible_v<ModularApiCallOptions>);

class UserBaseFunctionsScript : public eng::Component {
 public:
  static constexpr const char* ServerTypeWebsite = road::kServerTypeWebsite;
  static constexpr const char* ServerTypeAppServer = road::kServerTypeAppServer;
  static constexpr const char* ServerTypeWebsiteDefault1 = road::kServerTypeWebsiteDefault1;
  static constexpr const char* ServerTypeWebsiteDefault2 = road::kServerTypeWebsiteDefault2;
  static constexpr const char* ServerTypeAny = road::kServerTypeAny;

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  eng::Ref<CurrencyFunctionsScript> currencyFunctionsScript;  // features reach the currencies through it

  // Sign-in and identity tokens.
  bool user_checked = false;    // the identity service's current user has been examined
  bool user_signed_in = false;  // an identity-service user is signed in and accepted
  bool guest_signed_in = false;
  bool idToken_ready = false, idToken_error = false;
  bool guestAccessToken_ready = false, guestAccessToken_error = false;
  std::string firebase_idToken;
  std::string guestAccessToken;
  eng::DateTime last_time_guest_token_renewed;  // UTC
  eng::DateTime lastTokenChangeTime;            // device clock; when either token last changed
  bool tokenCheckRunning = false;               // a token pass was started and its starter still waits

  // Server lists: every configured address, and the usable ones.
  std::vector<std::string> websiteurl_array_default, appserverurl_array_default;
  std::vector<std::string> websiteurl_array, appserverurl_array;
  // The current address of each kind; empty when none is usable.
  std::string websiteurl, appserverurl;
  float last_time_websiteurl_change = -5, last_time_appserverurl_change = -5;  // game time

  // Connection state shared with the road.
  bool websiteApiConnectionsWorking = false, appserverApiConnectionsWorking = false;
  bool connectionErrorShown = false, maintenanceErrorShown = false;
  std::vector<std::string> waitingForUserDataKeys;
  // Raised with the server type whenever a road call to the website or the
  // app server got an answer: whoever waits for the connection to work again
  // listens here.
  eng::Signal<std::string> OnServerAnswered;

  // Server clock, written by the general-info poll.
  int64_t unix_time_when_started = 0;
  double local_real_time_since_startup_when_datetime_from_server_updated = 0;

  // Creation step: token flags, server lists and the initial server choice.
  void Awake() override;
  void VisitRefs(eng::RefVisitor& v) override;

  // The request road. The form is the caller's; the road adds its own fields
  // to its copy. Never throws: failures come back in the result.
  eng::Task<ModularApiCallResult> ModularApiCall(std::string server_type, std::string api_url,
                                                 FormFields form_serialized, ModularApiCallOptions options = {});
  // The one application call of the features: the road's call, classified,
  // then the policy's common effects (see core/app_call.h).
  eng::Task<AppCallResult> AppCall(std::string server_type, std::string api_url, FormFields form,
                                   ModularApiCallOptions options = {}, CallPolicy policy = call_policy::kFetch);
  // The policy's effects on an outcome; also for answers that arrive late.
  void ApplyCallEffects(const AppCallResult& r, const CallPolicy& policy);

  // Starts a token pass when needed and waits until a token state is known.
  eng::Task<> GetUserIDTokenForFirebaseAsTask(bool forceRefresh);
  eng::Task<> RefreshIdentityTokensRoutine(bool forceRefresh);

  // Move to the next usable address of the kind (at most once per 0.3 s).
  void RotateWebsiteServer();
  void RotateAppServer();

  // The last server time received; DateTime::Min() until one arrived.
  eng::DateTime GetServerDateTime() const { return serverDateTime; }
  // The general-info poll's write of the server clock: the server's time now.
  void SetServerClock(int64_t server_unix_ms);

  static std::optional<std::string> GetJsonValueByPath(std::string_view json, std::string_view path) {
    return sheep::GetJsonValueByPath(json, path);
  }
  static eng::DateTime ParseServerDateTime(std::string_view value) { return sheep::ParseServerDateTime(value); }

  // Stored failed requests and connection diagnosis.
  void RetryFailedRequestsFor(const std::string& server_type);
  // Sends one stored request again; keeps, drops or dispatches it by the outcome.
  eng::Task<> TryAgainFailedServerRequest(FailedServerRequest failedRequest);
  // Started once by the account start-up: a first pass after 5 s, then every 60 s.
  eng::Task<> FailedRequestRetryLoop();
  // Hands a late answer to the feature that made the request; none only warns.
  void AfterRetryDispatch(const FailedServerRequest* failedRequest, const ModularApiCallResult& result);
  // Fire and forget: finds out why a request got no answer and says so in a banner.
  void CheckAndShowInternetConnectionError(std::vector<std::string> about_servers);

  static bool IsInternalErrorCode(std::string_view code);
  // The bad-request banner's text: the explanation, then the code in its label.
  static std::string BadRequestMessage(const std::string& explanation, const std::string& code);

  // ---- session start-up, identity service, sign-out, guest sign-in ----------
  static constexpr const char* kGuestSignInPath = protocol::website::kGuestSignInPath;
  static constexpr const char* kSignedOutReason = "signed_out";  // not the signed-in marker
  static constexpr double kGuestTokenWaitSeconds = 20;  // the guest sign-in's wait for its access token

  eng::Ref<DailyNotificationsDatabase> dailyNotificationsDatabase;  // set in the scene
  eng::Ref<UrlSignInScript> urlsigninscript;                       // set in the scene
  // The identity service's handles (one object in this client); none until prepared.
  std::shared_ptr<eng::IdentityService> firebase_app, firebase_auth;
  std::shared_ptr<const eng::IdentityUser> firebase_user;  // the user the state-changed handler saw last
  bool setForDeletionWarningShown = false, appAccountSetForDeletionWarningShown = false;
  // After a successful user check, and after a successful first call.
  eng::Signal<> OnWebsiteUserReCheck, OnAppUserReCheck;

  void Start() override;
  void OnFocus(bool focused) override;
  void OnDestroy() override;
  eng::Task<> DependencyCheckRoutine();
  void OnDependencyCheckCompleted(eng::IdentityDependencyStatus status);
  void OnAuthStateChanged();
  // Signs the identity service out and withdraws the player's permission to use it.
  void SignOut();
  void WentForProfileSettingsChanges();
  eng::Task<> SettingsRefreshLoop();
  // Opens the loading box and starts the guest sign-in, which closes it.
  void StartGuestSignIn();
  eng::Task<> GuestSignInRoutine();
  // With a new guest refresh token stored: renews the access token and finishes
  // the sign-in when it comes; at its bound it closes the box with a banner.
  // Also the URL sign-in's guest path.
  eng::Task<> AwaitGuestAccessToken();

  // The settings panel's account refresh (no loading holder, no retry); with
  // throttle on, a refresh soon after the last one is skipped.
  void StartSettingsRefresh(const char* why, bool throttle = false);

  // ---- signed-in web pages ---------------------------------------------------------
  // Opens the loading box and opens the page in the browser already signed in.
  void OpenURLOnBrowserWithAutoSignIn(const std::string& url);
  // Trades the web-view secret key for a one-time pass and opens the website's
  // sign-in address with it; without a pass, a dialog offers the page as it is.
  eng::Task<> GetSnapSignInPassAndOpenURL(std::string redirect_url);

  // ---- user check, general info and first call -------------------------------
  // The entries of the last answered general-info poll.
  std::vector<GeneralInfo_MaintenanceInfo> current_maintenance_info;
  // The general-info poll's one-time code; made by CreateOneTimeCodeGenerator at start.
  std::optional<OneTimeCodeGenerator> totp_for_first_call;

  // Asks the website for the user record and judges the answer; a routine for the caller to launch.
  eng::Task<> StartUserCheck(bool forceTokenRefresh);
  // Reads the code's secret and time step from the client settings (never logged).
  void CreateOneTimeCodeGenerator();
  // Server clock, app versions and maintenance entries; a routine for the caller to launch.
  eng::Task<> GeneralInfoRoutine();
  // Fills the app-user record; runs on its own on this component (the handle is empty when refused).
  eng::RoutineHandle FirstCallToAppServers(bool reactivate_app_if_deleted);
  // Asks the website to reactivate the app account, then makes the first call again.
  eng::RoutineHandle ManuallyReactivateAppIfDeleted();
  // Puts the stored maintenance entries to use.
  void ApplyMaintenanceInfo();

  // ---- settings panel and account deletion ---------------------------------------
 public:
  // The log-out button of the log-out prompt and of the dialogs after a deletion.
  static constexpr const char* kLogOutLabel = "Log out";
  static constexpr const char* kLogOutLabelKey = "settings_logout_button";

  // Badges and maintenance icons of the panel (set in the scene).
  eng::Ref<eng::Node> notifications_icon_on_settings_icon, notifications_icon_in_settings_panel_friends_button,
      notifications_icon_in_settings_panel_notifications_button, notifications_icon_in_settings_panel_tickets_button;
  eng::Ref<eng::Node> maintenance_icon_on_setting_button, maintenance_icon_idle_on_setting_button;
  // Game time. The outer badge stays hidden for a while after the panel was opened with it showing.
  double settingsOpenedWithBadgeTime = 0;  // 0: never
  double lastSettingsRefreshTime = 0;

  void OpeningSettingsFromButton();
  void RefreshNotificationBadges();
  void LogOutPrompt();
  // The refresh control; the holder shows its busy state and is hidden 3 s later.
  void RefreshSettingsPanel(eng::Node* loadingHolder);
  eng::Task<> RefreshSettingsPanelRoutine(eng::Ref<eng::Node> loadingHolder, bool retryFailedRequests, bool throttle);
  void StartDelayedSettingsRefresh(double seconds);

  // Account deletion: choice, nonce, confirmation, request, result.
  std::string accountDeletionNonce;
  eng::Ref<eng::Node> accountDeletionDialog;
  bool accountDeletionConfirmed = false;

  void OpenAccountDeletionSettings();
  eng::Task<> OpenAccountDeletionSettings_DeleteMyAccountCompletely(bool complete_deletion);
  eng::Task<> GetUserAccountDeletionNonceCall();
  void ConfirmAccountDeletion(bool complete_deletion);
  eng::Task<> DeleteTolvernAppsAccountCompletelyWithNonceDeletionRequest(bool complete_deletion);

 private:
  eng::Task<> DelayedSettingsRefresh(double seconds);
  void OpenDeletionConfirmation(bool complete_deletion);
  void ShowDeletionSuccess(bool complete_deletion, const AppCallResult& answer);
  void ShowDeletionFailure(bool complete_deletion, const std::string& server_error_code);
 public:

  // ---- maintenance notice and server exclusion ------------------------------------
 public:
  // Set in the scene: the settings panel's notice block, a button whose
  // EasyFindInParent lists first the text that carries the notice's paragraph.
  eng::Ref<eng::Node> maintenance_info_panel_in_settings;
  // The entries shown now, in the order received.
  std::vector<GeneralInfo_MaintenanceInfo> current_maintenance_info_with_warnings;
  int maintenanceNoticeView = 0;  // 0 not filled yet, 1 short view, 2 full view
  // Started by the first application: applies the entries again every 60 s.
  eng::RoutineHandle maintenanceReapplyRoutine;

  // Fills the notice block in the short or the full view; a tap on it switches to the other.
  void FillMaintenanceNotice(bool short_view);

 private:
  eng::Task<> MaintenanceReapplyLoop();
  // The no-servers banner once while a kind has no usable server; both flags cleared when servers return.
  void UpdateNoServersNotice();
  // Icons and the notice block after the entries to show were chosen.
  void ShowMaintenanceNotice();
  bool HasUnseenMaintenanceEntries() const;
 public:

  // ---- push token and country lookup -----------------------------------------------
 public:
  // The push client's token, on the main thread; sent until the server accepted it.
  void OnCloudMessagingTokenReceived(const std::string& token);
  // Once per player data: the country of a user record without one.
  eng::Task<> CountryLookupOnceRoutine();
  eng::Task<> TryToGetUserCountryByIP();

 private:
  // The start step's handlers on the registered push client; off again at destruction.
  void RegisterPushHandlers();
  void UnregisterPushHandlers();
  eng::Task<> SendPushToken(std::string token);
  std::shared_ptr<eng::PushMessaging> pushMessaging_;
  eng::ListenerId pushTokenListener_ = 0, pushMessageListener_ = 0;
  std::string pushTokenInFlight_;  // its send has not ended; the same token again is not sent twice
 public:

  // ---- user name display and greetings ---------------------------------------------
 public:
  static constexpr const char* kFullNameMarker = "full_name";  // visible_name_tied: the full name is shown
  static constexpr double kGreetingRepeatMinutes = 360;

  // The settings panel's name block (set in the scene); the user-name text's parent frames it.
  eng::Ref<eng::ui::Text> settingsPanelVisibleNameText, settingsPanelUserNameText,
      settingsPanelTolvernLevelAndPointsText, settingsPanelUserIDText, settingsPanelAppVersionText;
  eng::Ref<eng::Node> settingsPanelLetsGiveYouAUsername;  // invites the player to choose a user name

  // The one rule for the player's shown name.
  std::string GetUserDisplayName(bool withTag, const std::string& fallback) const;
  // Fills the name block once a user record with a user id exists.
  void ShowUserNameOnNeededPanels();
  // The hour's greeting at most every 360 minutes, with the birthday and new-year banners before it.
  void ShowGreetingBanner();
  void ShowBirthdayBanner();
  void ShowNewYearBanner();
  // A push message that arrived while the game runs, as a banner (main thread).
  void OnCloudMessageReceived(const eng::PushMessage& message);

  // full_name, else visible_name, else user_name; a player has a name when it is not empty.
  static std::string GreetingName(const GetUserResultObject& user);

 private:
  eng::Task<> ShowUserNameWhenKnown();
  void FillNameBlock(const GetUserResultObject& user);
  void ShowAppVersion();
  // Heading or body of the greeting: the entry's texts, or the defaults without an entry.
  std::pair<std::string, std::string> GreetingTexts(bool heading, int hour, bool firstGreeting, bool hasName);
 public:

  // ---- pictures from the web and the image cache -----------------------------------
  // The picture elements of the player's own picture; set in the scene.
  std::vector<eng::Ref<eng::ui::RawImage>> currentUserProfileRawImageObjects;
  // Decoded pictures of this run by address; never pruned.
  std::map<std::string, std::shared_ptr<const eng::Image>> imageMemoryCache;

  // Shows the picture at the address on the targets, from the memory cache,
  // the disk cache or the server (revalidating what is cached).
  eng::Task<GetImageFromURLResult> GetImageFromURL(std::string image_url, bool needs_auth,
                                                   std::vector<eng::Ref<eng::ui::RawImage>> paste_to_image_obj,
                                                   bool cache_in_memory, bool cache_in_disk);
  // Files of the two cache folders under the persistent data folder. A folder
  // or file name the cache could not have made is refused.
  static bool WriteImageCacheFile(std::string_view bytes, std::string_view folder, std::string_view file_name);
  static std::optional<std::string> ReadImageCacheFile(std::string_view folder, std::string_view file_name);
  static void DeleteImageCacheFile(std::string_view folder, std::string_view file_name);
  // Once at start: drops stale, foreign and other players' files and entries.
  eng::Task<> CleanImageCacheRoutine();
  // Waits for a user record with a picture address, then shows it on the
  // player's picture elements (one wait at a time).
  eng::RoutineHandle ShowCurrentUserProfilePicture();

 private:
  struct PictureFetch;
  void LookUpCachedPicture(PictureFetch& fetch);
  std::string PictureCookie() const;
  eng::Task<bool> PreparePictureRequest(PictureFetch& fetch);
  void ApplyPictureAnswer(PictureFetch& fetch, const eng::HttpResponse& response);
  void KeepPicture(PictureFetch& fetch);
  eng::Task<> ProfilePictureRoutine();
  eng::RoutineHandle profilePictureRun_;
  bool profilePictureWaiting_ = false;  // profilePictureRun_ still waits for a picture address
 public:

 private:
  eng::Task<> ConnectionDiagnosis(std::vector<std::string> about_servers);

  struct RoadCall;
  struct TokenPass;

  // The road's steps, in their order; a step that gives false ends the call.
  eng::Task<> RunRoad(RoadCall& call);
  eng::Task<bool> AwaitUserData(RoadCall& call);
  bool PrepareRoadForm(RoadCall& call);
  void ClassifyRoadAnswer(RoadCall& call, const std::string& url);
  void UpdateWorkingFlag(const RoadCall& call);

  // Posts the form as the policy says: at most its attempts, moving on after each post without answer.
  eng::Task<ServerCallOutcome> PostInTurn(ServerCallPolicy policy, eng::NameValues form);
  // A call of this server type got no answer: the servers-unavailable banner or the connection
  // diagnosis, once until a call of a failed kind works again.
  void ReportNoAnswer(const std::string& server_type, const std::string& label);
  std::string ServerBaseFor(const std::string& server_type, size_t anyIndex) const;
  std::vector<std::string> JoinedServerList() const;
  bool ServersUnavailable(const std::string& server_type) const;
  std::vector<std::string> ServersConcerned(const std::string& server_type) const;
  void StoreFailedRequest(RoadCall& call);
  void ReleaseWaitingKey(RoadCall& call);

  eng::Task<> RenewGuestToken(std::shared_ptr<TokenPass> pass);
  // The token layer's news that a guest access token is ready.
  void MarkGuestSignedIn();
  eng::Task<> AwaitIdentityToken(std::shared_ptr<TokenPass> pass, bool forceRefresh);
  // Neither sign-in could give a token now (no pass would get past its first wait or attempt anything).
  bool NoSignInCanGiveToken() const;

  void ShowBanner(const char* what, const std::string& icon, const std::string& header, const std::string& body,
                  const std::string& headerKey, const std::string& bodyKey, const char* colour);
  // The same with every banner setting (inline variables, actions...).
  void ShowBanner(const char* what, NotificationArgs args);
  void ShowServerProblemBanner();
  void ShowServersUnavailableBanner();
 public:
  // What the servers-unavailable banner shows; also for callers with no account layer at hand.
  static NotificationArgs ServersUnavailableBannerArgs();

 private:
  void ShowBadRequestBanner(const std::string& message);

  PlayerData* Data() const;
  void Note(const std::string& text) const;

  float tokenCheckStartTime = -10;  // real time since start-up
  eng::DateTime serverDateTime;

  // Session start-up.
  void ApplySignedOutResetRule();
  void SetLoadingBox(bool open);
  eng::ListenerId authStateListener_ = 0;

  // Guest sign-in.
  eng::Task<bool> CreateGuestAccount();
  void FinishGuestSignIn();
  // A guest account was made and kept, but its sign-in never got an access token.
  bool GuestSignInUnfinished() const;
  eng::Event guestAccessTokenArrived;  // set with guest_signed_in
  bool guestSignInPending = false;     // a guest sign-in waits for its first access token
  bool profileSettingsChangePending = false;
  bool welcomeBannerShown = false;  // the user check's welcome or greeting banner was shown in this run

  // User check, general info and first call.
  eng::Task<> FirstCallRoutine(bool reactivate_app_if_deleted);
  eng::Task<> ManualReactivationRoutine();
  eng::Task<> SendReactivation(bool showErrors);
  eng::Task<bool> AwaitUserCheckToken(bool forceTokenRefresh);
  eng::NameValues UserCheckForm() const;
  // Who the player is signed in as now, to tell whether a running check is still theirs.
  std::string SignedInAs() const;
  // The answer's user record when the check goes on with it; every other outcome is handled here.
  std::optional<GetUserResultObject> JudgeUserCheckAnswer(const ServerCallOutcome& outcome);
  void ApplyUserRecord(GetUserResultObject user, bool forceTokenRefresh);
  void ShowUserCheckGreeting(const GetUserResultObject& user);
  void ShowAccountNotices(const GetUserResultObject& user, bool routineCheck);
  void StartOtherAccountReset();
  void ShowAccountLoadFailedBanner();
  void ShowWelcomeBanner(bool oneLine, const GetUserResultObject& user);
  void OpenPreset(const char* name);
  void OpenUpdateDialog(bool required, const std::string& appVersion, const std::string& serverVersion);
};

// The user's first settings entry; the default entry when the list is empty.
const GetUserResult_UserSettings& FirstUserSettings(const GetUserResultObject& user);

}  // namespace sheep
