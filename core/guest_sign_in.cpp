// Guest sign-in: the website server creates a guest account and issues its
// refresh token; the token layer turns that into guest access tokens. Neither
// the answer nor any token reaches the log.
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/net/web_request.h"
#include "engine/runtime/engine.h"

namespace sheep {

namespace {

// Stands for "no answer"; no server answer is this text.
constexpr const char* kNoAnswer = "\x01no answer";

std::string FailureReason(const eng::HttpResponse& response) {
  if (response.status) return "status " + std::to_string(response.status);
  return response.error.empty() ? std::string("no answer") : response.error;
}

}  // namespace

eng::Task<> UserBaseFunctionsScript::GuestSignInRoutine() {
  MainScript* hub = mainscript.get();
  PlayerData* data = Data();
  if (!hub || !data) {
    Note("guest sign-in: no hub or player data");
    SetLoadingBox(false);
    co_return;
  }

  // The same fields, in this order, as the guest-token renewal.
  eng::NameValues form{{road::kFieldAppId, hub->appid},
                       {road::kFieldAppVisibility, hub->app_visibility_code},
                       {road::kFieldAppVersion, eng::Device().appVersion}};
  std::string answer = kNoAnswer;
  bool gotAnswer = false;
  int attempts = 0;
  while (!gotAnswer && attempts < road::kMaxAttempts && !websiteurl.empty()) {
    std::string url = websiteurl + kGuestSignInPath;
    Note("guest sign-in: POST " + url);
    eng::HttpResponse response = co_await eng::Web::PostForm(url, form, road::kRequestTimeoutSeconds);
    ++attempts;
    if (response.outcome == eng::HttpOutcome::Success) {
      answer = std::move(response.body);
      gotAnswer = true;
    } else {
      Note("guest sign-in at " + url + " failed (" + FailureReason(response) + ")");
      RotateWebsiteServer();
    }
  }

  data = Data();
  if (!data) co_return;
  if (!gotAnswer) {
    data->signed_in = false;
    data->was_signed_in_as_guest = false;
    if (!connectionErrorShown) {
      if (websiteurl.empty()) {
        ShowServersUnavailableBanner();
        maintenanceErrorShown = true;
      } else {
        Note("guest sign-in got no answer; finding out why");
        CheckAndShowInternetConnectionError(websiteurl_array);
      }
      connectionErrorShown = true;
    }
    SetLoadingBox(false);
    co_return;
  }

  auto status = GetJsonValueByPath(answer, road::kSuccessPath);
  auto refreshToken = GetJsonValueByPath(answer, road::kFieldGuestRefreshToken);
  if (!status || *status != road::kSuccessMarker || !refreshToken || refreshToken->empty()) {
    Note("guest sign-in refused or unreadable");
    data->signed_in = false;
    data->was_signed_in_as_guest = false;
    ShowServerProblemBanner();
    SetLoadingBox(false);
    co_return;
  }

  data->guestRefreshToken = std::move(*refreshToken);
  data->was_signed_in_as_guest = true;
  // A token of an earlier guest session must not count as this one's.
  guest_signed_in = false;
  Note("guest account created; getting its access token");
  StartRoutine(GetUserIDTokenForFirebaseAsTask(true), "GetUserIDTokenForFirebaseAsTask");

  // The renewal reports its own failures; the wait still ends, so the
  // loading box does not stay up for ever.
  double waitStart = eng::Time::realtimeSinceStartup();
  co_await eng::Until{[this, waitStart] {
    return guest_signed_in || eng::Time::realtimeSinceStartup() - waitStart >= kGuestTokenWaitSeconds;
  }};
  data = Data();
  if (!data) co_return;
  if (!guest_signed_in) {
    Note("guest sign-in: no access token in time; the sign-in is dropped");
    data->signed_in = false;
    data->was_signed_in_as_guest = false;
    data->guestRefreshToken.reset();
    ShowServerProblemBanner();
    SetLoadingBox(false);
    co_return;
  }

  data->was_signed_in = true;
  SetLoadingBox(false);
  if (MainScript* h = mainscript.get()) h->ShowMainPanelsOrSignIn(MainScript::kSignedInReason);
  StartRoutine(StartUserCheck(true), "StartUserCheck");
  Note("signed in as a guest");
}

}  // namespace sheep
