// Signed-in web pages: the web-view secret key buys a one-time pass from the
// main website, and the website's sign-in address spends it and goes on to the
// page. Neither the key nor the pass reaches the log.
#include "core/external_page_buttons.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/uri.h"
#include "engine/native/browser.h"
#include "protocol/website.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {

namespace {

namespace website = protocol::website;

constexpr const char* kNoPassHeader = "Could not sign you in";
constexpr const char* kNoPassHeaderKey = "signed_in_page_failed_header";
constexpr const char* kNoPassText = "We could not open this page with your account signed in.";
constexpr const char* kNoPassTextKey = "signed_in_page_failed_text";
constexpr const char* kNoPassLower = "You can open it anyway and sign in on the website.";
constexpr const char* kNoPassLowerKey = "signed_in_page_failed_lower";

}  // namespace

// The loading box is shown before the routine starts, and the routine normally hides it. If the
// routine could not be started, nothing else would, so it is hidden here.
void UserBaseFunctionsScript::OpenURLOnBrowserWithAutoSignIn(const std::string& url) {
  SetLoadingBox(true);
  eng::RoutineHandle run = StartRoutine(GetSnapSignInPassAndOpenURL(url), "GetSnapSignInPassAndOpenURL");
  if (!run) SetLoadingBox(false);
}

// Asks for the pass first and builds the sign-in address from it; when any part of that address is
// lacking, a dialog offers the plain page instead. The address is taken by value because the
// caller's string may be gone after the first co_await.
eng::Task<> UserBaseFunctionsScript::GetSnapSignInPassAndOpenURL(std::string redirect_url) {
  PlayerData* data = Data();
  if (!data || !mainscript.get()) {
    SetLoadingBox(false);
    co_return;
  }
  // A missing key is sent as empty text, so the server decides the outcome and a refusal ends in
  // the dialog below.
  FormFields form{{website::kFieldWebviewSecretKey, data->webview_secret_key.value_or(std::string())}};
  ModularApiCallOptions options{.wait_if_no_user_data = true};
  AppCallResult r = co_await AppCall(ServerTypeWebsiteDefault1, website::kSnapPassPath, std::move(form), options);

  // Hub and data are fetched again because either may have gone away or been replaced while the
  // call was awaited.
  MainScript* hub = mainscript.get();
  data = Data();
  if (!hub || !data) co_return;
  std::string page = hub->ReplaceUrlPlaceholders(std::move(redirect_url));
  std::optional<std::string> pass;
  if (r.ok()) pass = r.Value(website::kSnapPassKey);
  std::string userId = data->user ? data->user->user_id : std::string();
  // The address needs all of these parts. A failed call leaves the pass unset, which leads here
  // just like an answer without it.
  if (!pass || pass->empty() || userId.empty() || websiteurl_array_default.empty()) {
    Note("no sign-in pass for the page; offering it without");
    TolvernWarningManager* dialogs = hub->tolvernWarningManager.get();
    if (dialogs) {
      using Row = TolvernWarningManager_TextObject;
      WarningRows rows;
      rows.emplace_back(Row(TextType::HeaderText, kNoPassHeader, kNoPassHeaderKey));
      rows.emplace_back(Row(TextType::NormalText, kNoPassText, kNoPassTextKey));
      rows.emplace_back(Row(TextType::LowerText, kNoPassLower, kNoPassLowerKey));
      // The same buttons as the web view's external-page dialog; the page opens without the pass.
      AddExternalPageButtons(rows, page);
      dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
    }
    SetLoadingBox(false);
    co_return;
  }
  Note("opening a page signed in as user " + userId);
  // The first default website is also the server that ServerTypeWebsiteDefault1 asked for the
  // pass. Each value is encoded separately, so a "&" inside the page address becomes %26 and does
  // not start a new parameter.
  eng::OpenInBrowser(websiteurl_array_default.front() + website::kSnapSignInPath + "?" + website::kParamUserId + "=" +
                     eng::UrlEncodeComponent(userId) + "&" + website::kParamRedirect + "=" +
                     eng::UrlEncodeComponent(page) + "&" + website::kParamPass + "=" + eng::UrlEncodeComponent(*pass));
  SetLoadingBox(false);
}

}  // namespace sheep
