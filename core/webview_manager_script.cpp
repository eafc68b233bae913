// The in-app web view: creation, opening pages, settings and the page watcher.
// Log lines carry addresses and outcomes, never a script or a token.
#include "core/webview_manager_script.h"

#include <map>
#include <optional>

#include "core/external_page_buttons.h"
#include "core/main_script.h"
#include "core/own_site.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/uri.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "protocol/web_pages.h"
#include "ui/display_notification_manager.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {

namespace {

namespace pages = protocol::web_pages;

constexpr const char* kExternalHeader = "This page is outside the game";
constexpr const char* kExternalHeaderKey = "webview_external_page_header";
constexpr const char* kExternalText = "It can open in your browser instead.";
constexpr const char* kExternalTextKey = "webview_external_page_text";
constexpr const char* kPendingHeader = "The page did not open";
constexpr const char* kPendingHeaderKey = "webview_page_not_opened_title";
constexpr const char* kPendingText = "Please try again in a moment.";
constexpr const char* kPendingTextKey = "webview_page_not_opened_text";

// The screen's safe area has its origin bottom left; the web view's frame top left.
eng::Rect SafeAreaTopLeft() {
  eng::DeviceInfo d = eng::Device();
  const eng::Rect& s = d.safeArea;
  return {s.x, d.screenHeight - (s.y + s.height), s.width, s.height};
}

using Setting = void (*)(eng::WebView&);

const std::map<std::string, Setting>& SettingActions() {
  static const std::map<std::string, Setting> actions{
      {"auto_show_on", [](eng::WebView& v) { v.SetShowOnLoadFinished(true); }},
      {"auto_show_off", [](eng::WebView& v) { v.SetShowOnLoadFinished(false); }},
      {"bounce_on", [](eng::WebView& v) { v.SetBounces(true); }},
      {"bounce_off", [](eng::WebView& v) { v.SetBounces(false); }},
      {"fit_on", [](eng::WebView& v) { v.SetFitToPage(true); }},
      {"fit_off", [](eng::WebView& v) { v.SetFitToPage(false); }},
      {"javascript_on", [](eng::WebView& v) { v.SetJavaScriptEnabled(true); }},
      {"javascript_off", [](eng::WebView& v) { v.SetJavaScriptEnabled(false); }},
      {"clear_cache", [](eng::WebView& v) { v.ClearCache(); }},
      {"load_fixed_page", [](eng::WebView& v) { v.LoadHtml(WebviewManagerScript::kFixedPageHtml, ""); }},
      {"register_app_scheme", [](eng::WebView& v) { v.RegisterScheme(pages::kAppScheme); }},
      {"register_scheme_a", [](eng::WebView& v) { v.RegisterScheme(WebviewManagerScript::kSchemeA); }},
      {"register_scheme_b", [](eng::WebView& v) { v.RegisterScheme(WebviewManagerScript::kSchemeB); }},
      {"frame_pixels",
       [](eng::WebView& v) {
         eng::DeviceInfo d = eng::Device();
         v.SetFrame({0, 0, static_cast<float>(d.screenWidth), static_cast<float>(d.screenHeight)});
       }},
      {"frame_safe_area_raw", [](eng::WebView& v) { v.SetFrame(eng::Device().safeArea); }},
      {"frame_safe_area", [](eng::WebView& v) { v.SetFrame(SafeAreaTopLeft()); }},
      {"frame_inset",
       [](eng::WebView& v) {
         eng::Rect s = eng::Device().safeArea;
         v.SetFrame({s.x, 100, s.width, s.height - 200});
       }},
      {"frame_whole", [](eng::WebView& v) { v.SetNormalizedFrame({0, 0, 1, 1}); }},
      {"frame_middle_band", [](eng::WebView& v) { v.SetNormalizedFrame({0, 0.2f, 1, 0.6f}); }},
      {"full_screen", [](eng::WebView& v) { v.SetFullScreenFrame(); }},
  };
  return actions;
}

}  // namespace

void WebviewManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(foreground_image);
}

void WebviewManagerScript::Note(const std::string& text) const { eng::Log::Info("web view: " + text); }
void WebviewManagerScript::Warn(const std::string& text) const { eng::Log::Warn("web view: " + text); }

float WebviewManagerScript::Now() { return static_cast<float>(eng::Time::time()); }

UserBaseFunctionsScript* WebviewManagerScript::Account() const {
  MainScript* hub = mainscript.get();
  return hub ? hub->userBaseScript.get() : nullptr;
}

PlayerData* WebviewManagerScript::Data() const {
  MainScript* hub = mainscript.get();
  return hub ? &hub->GetPlayerData() : nullptr;
}

void WebviewManagerScript::SetLoadingBox(bool open) const {
  MainScript* hub = mainscript.get();
  if (DisplayNotificationManager* banners = hub ? hub->displaynotificationmanager.get() : nullptr)
    banners->OpenLoadingBox(open);
}

std::span<const std::string> WebviewManagerScript::WebsiteAddresses() const {
  if (const UserBaseFunctionsScript* account = Account()) return account->websiteurl_array_default;
  if (const MainScript* hub = mainscript.get()) return hub->websiteserverurl_array_predifined_live;
  return {};
}

std::string WebviewManagerScript::StartPageAddress() const {
  std::span<const std::string> sites = WebsiteAddresses();
  if (sites.empty()) return {};
  return sites.front() + pages::kStartPagePath;
}

bool WebviewManagerScript::IsOwnPage(const std::string& address) const {
  return IsOwnSite(address, MainScript::OwnDomains()) || IsOnConfiguredSite(address, WebsiteAddresses());
}

void WebviewManagerScript::Start() {
  if (eng::Node* image = foreground_image.get()) image->SetActive(false);
  auto kit = eng::Natives::Get<eng::WebViewKit>();
  current_webview = kit ? kit->Create() : nullptr;
  if (!current_webview) {
    // Nothing to show pages in: links go to the browser instead.
    Note("this device has no web view; pages open in the browser");
    deviceNotSupported = true;
    return;
  }
  eng::WebView& view = *current_webview;
  eng::Rect frame = SafeAreaTopLeft();
  view.SetFrame(frame);
  Note("frame " + std::to_string(static_cast<int>(frame.x)) + "," + std::to_string(static_cast<int>(frame.y)) + " " +
       std::to_string(static_cast<int>(frame.width)) + "x" + std::to_string(static_cast<int>(frame.height)));
  view.SetShowOnLoadFinished(false);
  view.SetStyle(eng::WebViewStyle::Browser);
  view.RegisterScheme(pages::kAppScheme);
  view.SetFitToPage(true);
  view.SetJavaScriptEnabled(true);
  if (enabled()) AddWebviewHandlers();
  view.Load(StartPageAddress());
  StartSignIn(false);
  StartUserCheck(0);
}

void WebviewManagerScript::Update() {
  if (isVisible && eng::Input::GetKey("escape")) {
    Note("back key: closing");
    WebviewOpen(false);
  }
}

void WebviewManagerScript::OnEnable() {
  if (current_webview) AddWebviewHandlers();
}

void WebviewManagerScript::OnDisable() { RemoveWebviewHandlers(); }

void WebviewManagerScript::AddWebviewHandlers() {
  if (handlersAdded_ || !current_webview) return;
  handlersAdded_ = true;
  eng::WebView& view = *current_webview;
  eng::Ref<WebviewManagerScript> self(this);
  shownId_ = view.shown.Add([self] {
    WebviewManagerScript* me = self.get();
    if (!me) return;
    if (eng::Node* image = me->foreground_image.get()) image->SetActive(true);
    me->isVisible = true;
    me->SetLoadingBox(false);
  });
  hiddenId_ = view.hidden.Add([self] {
    WebviewManagerScript* me = self.get();
    if (!me) return;
    if (eng::Node* image = me->foreground_image.get()) image->SetActive(false);
    me->isVisible = false;
  });
  startedId_ = view.loadStarted.Add([self](const std::string&) {
    if (WebviewManagerScript* me = self.get()) me->OnLoadStarted();
  });
  finishedId_ = view.loadFinished.Add([self](const eng::WebViewLoad& load) {
    if (WebviewManagerScript* me = self.get()) me->OnLoadFinished(load);
  });
  schemeId_ = view.schemeMatched.Add([self](const std::string& address) {
    if (WebviewManagerScript* me = self.get()) me->HandleWebviewMessage(address);
  });
}

void WebviewManagerScript::RemoveWebviewHandlers() {
  if (!handlersAdded_ || !current_webview) return;
  handlersAdded_ = false;
  eng::WebView& view = *current_webview;
  view.shown.Remove(shownId_);
  view.hidden.Remove(hiddenId_);
  view.loadStarted.Remove(startedId_);
  view.loadFinished.Remove(finishedId_);
  view.schemeMatched.Remove(schemeId_);
}

void WebviewManagerScript::OnLoadStarted() {
  lastLoadStartTime = Now();
  StopRoutine(pageWatchRoutine);
  pageWatchRoutine = StartRoutine(WatchWebviewPageRoutine(), "WatchWebviewPageRoutine");
}

void WebviewManagerScript::OnLoadFinished(const eng::WebViewLoad& load) {
  lastLoadFinishTime = Now();
  if (!load.ok) {
    webview_error = true;
    Warn("page load failed: " + load.errorDescription);
    if (load.errorDescription == eng::kWebViewNotSupportedError) deviceNotSupported = true;
    return;
  }
  first_page_loaded = true;
  webview_error = false;
  Note("page loaded: " + load.url);
  lastPageLoadedTime = Now();
}

void WebviewManagerScript::OnFocus(bool focused) {
  if (!focused || !refreshSettingsOnFocus) return;
  refreshSettingsOnFocus = false;
  if (UserBaseFunctionsScript* account = Account()) account->StartSettingsRefresh("back from a website page", false);
}

void WebviewManagerScript::WebviewOpen(bool open) {
  if (current_webview) {
    try {
      if (open)
        current_webview->Show();
      else
        current_webview->Hide();
    } catch (const std::exception& e) {
      Note(std::string(open ? "showing" : "hiding") + " failed, ignored: " + e.what());
      // The shown event will not come to close it.
      if (open) SetLoadingBox(false);
    }
  }
  if (eng::Node* image = foreground_image.get()) image->SetActive(open);
}

void WebviewManagerScript::WebviewGoToURLAndOpen(const std::string& url) {
  if (deviceNotSupported) {
    Note("no usable web view; page not opened");
    return;
  }
  if (webviewSignOutInProgress) {
    Note("a page sign-out runs; page not opened");
    return;
  }
  SetLoadingBox(true);
  MainScript* hub = mainscript.get();
  std::string page = hub ? hub->ReplaceUrlPlaceholders(url) : url;
  pendingUrl.clear();
  pendingUrlTime = 0;
  float now = Now();
  if (webview_signed_in) {
    bool alreadyThere = current_webview->CurrentUrl() == page;
    current_webview->Load(page);
    if (alreadyThere)
      WebviewOpen(true);
    else
      StartRoutine(ShowWebviewAfterLoad(now), "ShowWebviewAfterLoad");
    return;
  }
  Note("the page waits for the page sign-in: " + page);
  pendingUrlTime = now;
  pendingUrl = page;
  if (now - lastReauthenticationTime > kReauthenticationGapSeconds) StartSignIn(true);
  StartRoutine(ClosePendingPageBoxLater(now), "ClosePendingPageBoxLater");
}

eng::Task<> WebviewManagerScript::ShowWebviewAfterLoad(float requestTime) {
  eng::Until loaded{[this, requestTime] {
    return Now() - requestTime >= kShowAfterLoadSeconds || lastPageLoadedTime > requestTime;
  }};
  co_await loaded;
  WebviewOpen(true);
}

eng::Task<> WebviewManagerScript::ClosePendingPageBoxLater(float requestTime) {
  co_await eng::Seconds{kPendingBoxSeconds};
  if (pendingUrl.empty() || pendingUrlTime != requestTime) co_return;
  Warn("the page sign-in did not finish in time; the page is not opened");
  pendingUrl.clear();
  pendingUrlTime = 0;
  SetLoadingBox(false);
  MainScript* hub = mainscript.get();
  DisplayNotificationManager* banners = hub ? hub->displaynotificationmanager.get() : nullptr;
  if (banners)
    banners->OpenNewNotification("", kPendingHeader, kPendingText, kPendingHeaderKey, kPendingTextKey,
                                 DisplayNotificationManager::kRed);
}

void WebviewManagerScript::ChangeWebviewStyleType(const std::string& type_name) {
  if (!current_webview) return;
  if (type_name == kStyleDefault)
    current_webview->SetStyle(eng::WebViewStyle::Default);
  else if (type_name == kStylePopup)
    current_webview->SetStyle(eng::WebViewStyle::Popup);
  else if (type_name == kStyleBrowser)
    current_webview->SetStyle(eng::WebViewStyle::Browser);
}

void WebviewManagerScript::ChangeSettingsOfWebview(const std::string& action) {
  if (!current_webview) return;
  const auto& actions = SettingActions();
  auto it = actions.find(action);
  if (it != actions.end()) it->second(*current_webview);
}

eng::Task<> WebviewManagerScript::WatchWebviewPageRoutine() {
  while (lastLoadStartTime > lastLoadFinishTime || Now() - lastLoadStartTime < kWatchAfterLoadStartSeconds) {
    if (!CheckWebviewPageUrl(true)) co_return;
    co_await eng::Seconds{kWatchStepSeconds};
  }
}

bool WebviewManagerScript::CheckWebviewPageUrl(bool showDialog) {
  if (!current_webview) return true;
  std::string address = current_webview->CurrentUrl();
  if (address.empty()) return true;
  std::optional<eng::Uri> uri = eng::Uri::Parse(address);
  bool allowed = false;
  if (!uri)
    Warn("the page address cannot be parsed; not allowed");
  else
    allowed = IsOwnPage(address) || uri->scheme == pages::kAppScheme;

  MainScript* hub = mainscript.get();
  if (hub && hub->ParentalBlocksWebPages()) {
    if (!uri) {
      Warn("the page address cannot be parsed for the parental check; skipped");
    } else if (!MainScript::PassesParentalPathRule(uri->path)) {
      if (showDialog) {
        BlockPage([hub] { hub->ShowParentalBlock(); });
        Warn("page barred by the parental setting: " + address);
      }
      return false;
    }
  }
  if (!allowed && showDialog) BlockPage([this, address] { OpenExternalPageDialog(address); });
  return allowed;
}

void WebviewManagerScript::BlockPage(const std::function<void()>& openDialog) {
  current_webview->StopLoading();
  try {
    current_webview->Hide();
  } catch (const std::exception& e) {
    Note(std::string("hiding failed, ignored: ") + e.what());
  }
  if (eng::Node* image = foreground_image.get()) image->SetActive(false);
  openDialog();
}

void WebviewManagerScript::OpenExternalPageDialog(const std::string& address) {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  Note("left our pages for " + address);
  if (!dialogs) return;
  using Row = TolvernWarningManager_TextObject;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kExternalHeader, kExternalHeaderKey));
  rows.emplace_back(Row(TextType::NormalText, kExternalText, kExternalTextKey));
  rows.emplace_back(Row(TextType::LowerText, address));
  // The hub's link opener sends a foreign page to the browser.
  AddExternalPageButtons(rows, address);
  dialogs->OpenCustomWarning(std::move(rows), kDialogStyle, false, {});
}

bool WebviewManagerScript::OnOwnPage() const { return current_webview && IsOwnPage(current_webview->CurrentUrl()); }

bool WebviewManagerScript::OnStartPage() const {
  return current_webview && current_webview->CurrentUrl() == StartPageAddress();
}

}  // namespace sheep
