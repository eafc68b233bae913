#pragma once
// The game's website inside the app: one native web view laid over the
// screens, made at start with the start page loading. It opens own pages on
// request, watches where a page goes and takes the player out when a page
// leaves our sites or the parental setting bars it, keeps the page signed in
// as the app's player, and obeys the messages own pages send through the
// page-to-app scheme. Tokens and the secret key go into the page only inside
// the sign-in script, as string literals; neither the script nor they are logged.
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/async/scheduler.h"
#include "engine/async/task.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/native/web_view.h"
#include "engine/scene/component.h"

namespace sheep {

class MainScript;
class UserBaseFunctionsScript;
struct PlayerData;

class WebviewManagerScript : public eng::Component {
 public:
  // Style names of ChangeWebviewStyleType.
  static constexpr const char* kStyleDefault = "default";
  static constexpr const char* kStylePopup = "popup";
  static constexpr const char* kStyleBrowser = "browser";
  // Two further schemes a setting action may register.
  static constexpr const char* kSchemeA = "sheepflock";
  static constexpr const char* kSchemeB = "tolvern";
  static constexpr const char* kFixedPageHtml =
      "<html><head><title>Sheep Flock</title></head><body>The page is on its way.</body></html>";
  // The page the open-in-browser message opens, signed in.
  static constexpr const char* kBrowserPageAddress = "{website}/account";
  static constexpr const char* kDialogStyle = "normal";

  static constexpr double kShowAfterLoadSeconds = 1;
  static constexpr double kReauthenticationGapSeconds = 10;
  static constexpr double kWatchAfterLoadStartSeconds = 15;
  static constexpr double kWatchStepSeconds = 0.1;
  static constexpr double kPendingOpenSeconds = 8;         // after a page sign-in
  static constexpr double kPendingOpenByStateSeconds = 5;  // after a signed-in message
  // A page waiting for the sign-in holds the loading box this long at most.
  static constexpr double kPendingBoxSeconds = 10;
  static constexpr double kScriptRetrySeconds = 0.25;
  static constexpr int kScriptAttempts = 30;
  static constexpr double kSignOutWaitSeconds = 7;

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> foreground_image;

  std::shared_ptr<eng::WebView> current_webview;
  bool webview_signed_in = false;
  bool first_page_loaded = false;
  bool webview_error = false;
  bool isVisible = false;
  bool deviceNotSupported = false;
  bool signOutCompleted = false;
  bool webviewUserIsSameOrEmpty = false;
  bool webviewSignOutInProgress = false;
  bool refreshSettingsOnFocus = false;
  float pendingUrlTime = 0;
  float lastReauthenticationTime = -1000;  // long before start: the first page request may sign in
  float lastPageLoadedTime = 0;
  std::string pendingUrl;
  eng::RoutineHandle pageWatchRoutine;
  float lastLoadStartTime = 0, lastLoadFinishTime = 0;

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFocus(bool focused) override;
  void VisitRefs(eng::RefVisitor& v) override;

  void WebviewOpen(bool open);
  void WebviewGoToURLAndOpen(const std::string& url);
  void ChangeWebviewStyleType(const std::string& type_name);
  void ChangeSettingsOfWebview(const std::string& action);
  bool CheckWebviewPageUrl(bool showDialog);

  // Keeping the page signed in as the app's player.
  void ReauthenticateUserOnWebview();
  void SignOutOnWebview(bool unused = false);
  void HandleWebviewMessage(const std::string& address);
  eng::Task<> WebviewSignInRoutine(bool force);
  eng::Task<> CheckWebviewUserRoutine(int attempt);
  eng::Task<> WebviewSignOutRoutine(bool signInAfter);
  eng::Task<> RunWebviewSignOutScript(int attempt);

  // The start page: the main website's address and the start page's path.
  std::string StartPageAddress() const;
  // The sign-in script for the player as things stand (tests look at its encoding).
  std::string BuildSignInScript() const;
  // A script result without its quoting texts.
  static std::string Unquote(std::string result);
  // A value as a script string literal: quotes, backslashes, controls and
  // everything outside ASCII escaped, so no value can end its literal.
  static std::string ScriptLiteral(const std::string& value);

 private:
  eng::Task<> WatchWebviewPageRoutine();
  eng::Task<> ShowWebviewAfterLoad(float requestTime);
  eng::Task<> ClosePendingPageBoxLater(float requestTime);
  eng::Task<eng::WebViewScriptResult> RunScript(std::string script);
  void AddWebviewHandlers();
  void RemoveWebviewHandlers();
  void OnLoadStarted();
  void OnLoadFinished(const eng::WebViewLoad& load);
  void BlockPage(const std::function<void()>& openDialog);
  void OpenExternalPageDialog(const std::string& address);
  // Our domains over https, or the website the game is configured with.
  bool IsOwnPage(const std::string& address) const;
  bool OnOwnPage() const;
  std::span<const std::string> WebsiteAddresses() const;
  bool OnStartPage() const;
  bool HasUsableToken() const;
  void OpenPendingIfWithin(double seconds);
  void StartSignIn(bool force);
  // Back to the start page, then a new sign-in routine once it has loaded.
  void RestartSignInOnStartPage(bool force);
  void StartUserCheck(int attempt);
  void StartSignOut(bool signInAfter);
  void OnSignInState(const std::string& state);
  void SetLoadingBox(bool open) const;
  UserBaseFunctionsScript* Account() const;
  PlayerData* Data() const;
  static float Now();
  void Note(const std::string& text) const;
  void Warn(const std::string& text) const;

  eng::ListenerId shownId_ = 0, hiddenId_ = 0, startedId_ = 0, finishedId_ = 0, schemeId_ = 0;
  bool handlersAdded_ = false;
};

}  // namespace sheep
