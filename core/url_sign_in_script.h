#pragma once
// Sign-in on the website in the phone's own browser. Login clients are
// short-lived tickets from the website server: the newest one's sign-in page
// opens in the browser, its status is polled until the website says the
// player signed in, and the completion then brings a custom token of the
// identity service (an account) or a guest refresh token, with the web-view
// secret key that later opens website pages signed in. Every wait that holds
// the loading box is bounded; at the bound the box closes with a banner.
#include <memory>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/base/date_time.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"

namespace eng::ui {
class InputField;
}

namespace sheep {

class MainScript;

struct LoginClientObject {
  bool keeprequestingstatus = false;
  bool used_on_button = false;
  bool in_continuous_poll = false;
  std::string client_id;
  std::string client_password;  // sent back only with the completion; never logged
  std::string security_number;
  std::string signin_url;
  std::string status_check_code;  // never logged
  std::string used_website_url;
  eng::DateTime valid_until;  // UTC

  LoginClientObject(bool keeprequestingstatus, bool used_on_button, std::string client_id,
                    std::string client_password, std::string security_number, std::string signin_url,
                    std::string status_check_code, eng::DateTime valid_until, bool in_continuous_poll,
                    std::string used_website_url);
};

class UrlSignInScript : public eng::Component {
 public:
  static constexpr double kRequestTimeoutSeconds = 10;
  static constexpr int kFetchAttempts = 4;
  static constexpr double kMinimumValidSeconds = 7 * 60;  // every login client counts as valid this long
  static constexpr double kUsableForSeconds = 3 * 60;     // opened or polled only while valid this much longer
  static constexpr double kPollPauseSeconds = 1.5;
  static constexpr double kFreshClientCheckSeconds = 0.1;
  static constexpr int kFreshClientChecks = 100;
  static constexpr double kWarningGapSeconds = 5;
  // Bounds of the waits that hold the loading box (real time): the player in
  // the browser, and the identity service's sign-in with the custom token.
  static constexpr double kBrowserWaitSeconds = 180;
  static constexpr double kIdentitySignInWaitSeconds = 20;
  static constexpr const char* kNoAnswer = "<no answer>";

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::ui::InputField> visibleUrlBox;  // optional: shows the sign-in page address

  std::string websiteurl;
  std::vector<std::string> websiteurl_array;
  float last_time_websiteurl_change = -5;
  float last_time_connection_warning_shown = -5;
  // Oldest first; routines keep the ones they work on.
  std::vector<std::shared_ptr<LoginClientObject>> loginClients;

  void Awake() override;
  void Start() override;
  void OnFocus(bool focused) override;
  void OnDestroy() override;
  void VisitRefs(eng::RefVisitor& v) override;

  void FirstCallForSignInWithUrlWrapper(int count);
  void UrlSignInNextButton();
  void StartCheckingAllURLs();
  void RotateWebsiteUrl();

  eng::Task<> FetchUrlSignInSession(bool showAddress);
  eng::Task<> PollUrlSignInStatus(bool oneShot, std::shared_ptr<LoginClientObject> client);
  eng::Task<> CompleteUrlSignIn(std::shared_ptr<LoginClientObject> client);
  eng::Task<> WaitForFreshLoginClientAndOpen();

  // The login client's page in the browser (the address only; nothing secret).
  std::string SignInPageAddress(const LoginClientObject& client) const;
  // The player is back from the browser: one poll for every client still to be polled.
  void PollAllOnce();

 private:
  eng::Task<> CloseBoxIfStillInBrowser(std::shared_ptr<LoginClientObject> client);
  eng::Task<std::string> RequestLoginClient(std::string& usedBase);
  bool AddLoginClient(const std::string& answer, const std::string& usedBase);
  void WarnNoConnection();
  eng::Task<> SignInWithCustomToken(std::string customToken);
  eng::Task<> SignInAsGuest(std::string refreshToken);
  void StartPoll(bool oneShot, const std::shared_ptr<LoginClientObject>& client);
  bool UsableFor(const LoginClientObject& client, double seconds) const;
  void SetLoadingBox(bool open) const;
  void ShowSignInFailedBanner(const char* why) const;
  void Note(const std::string& text) const;

  uint64_t completions_ = 0;  // completions started, so a stale bound leaves a later sign-in alone
  eng::ListenerId appLinkListener_ = 0;
};

}  // namespace sheep
