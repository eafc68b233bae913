// Guest sign-in: the website server creates a guest account and issues its
// refresh token; the token layer turns that into guest access tokens. Neither
// the answer nor any token reaches the log.
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"

namespace sheep {

namespace {

constexpr const char* kLabel = "guest sign-in";

}  // namespace

bool UserBaseFunctionsScript::GuestSignInUnfinished() const {
  PlayerData* d = Data();
  return d && d->was_signed_in_as_guest && !d->was_signed_in && d->guestRefreshToken && !d->guestRefreshToken->empty();
}

eng::Task<> UserBaseFunctionsScript::GuestSignInRoutine() {
  if (!mainscript.get() || !Data()) {
    Note("guest sign-in: no hub or player data");
    SetLoadingBox(false);
    co_return;
  }
  // The account a sign-in made and kept is the player's: its refresh token
  // is renewed again rather than a second guest account made.
  if (GuestSignInUnfinished()) {
    Note("guest sign-in: the guest account made before waits for its access token; no new account");
  } else {
    bool created = co_await CreateGuestAccount();
    if (!created) co_return;
  }
  co_await AwaitGuestAccessToken();
}

// Asks the website for a new guest account and keeps its refresh token;
// false when there is none (then reported, and the loading box closed).
eng::Task<bool> UserBaseFunctionsScript::CreateGuestAccount() {
  MainScript* hub = mainscript.get();
  // The app fields only: the same ones the guest-token renewal sends.
  eng::NameValues form = AppFields(*hub);
  ServerCallPolicy policy{.label = kLabel, .server_type = ServerTypeWebsite, .path = kGuestSignInPath};
  ServerCallOutcome sent = co_await PostInTurn(std::move(policy), std::move(form));

  PlayerData* data = Data();
  if (!data) co_return false;
  if (!sent.answered) {
    data->signed_in = false;
    data->was_signed_in_as_guest = false;
    ReportNoAnswer(ServerTypeWebsite, kLabel);
    SetLoadingBox(false);
    co_return false;
  }

  const std::string& answer = sent.response.body;
  auto status = GetJsonValueByPath(answer, road::kSuccessPath);
  auto refreshToken = GetJsonValueByPath(answer, road::kFieldGuestRefreshToken);
  if (!status || *status != road::kSuccessMarker || !refreshToken || refreshToken->empty()) {
    Note("guest sign-in refused or unreadable");
    data->signed_in = false;
    data->was_signed_in_as_guest = false;
    ShowServerProblemBanner();
    SetLoadingBox(false);
    co_return false;
  }
  data->guestRefreshToken = std::move(*refreshToken);
  data->was_signed_in_as_guest = true;
  // The server keeps the account whatever happens next; only this save keeps its token.
  if (MainScript* saver = mainscript.get()) saver->SavePlayerDataNow();
  Note("guest account created; getting its access token");
  co_return true;
}

eng::Task<> UserBaseFunctionsScript::AwaitGuestAccessToken() {
  // A token of an earlier guest session must not count as this one's.
  guest_signed_in = false;
  guestAccessTokenArrived.Reset();
  guestSignInPending = true;
  StartRoutine(GetUserIDTokenForFirebaseAsTask(true), "GetUserIDTokenForFirebaseAsTask");

  // The renewal reports its own failures. The loading box does not stay up
  // for ever, but the wait goes on: the account stays the player's, and a
  // later renewal still finishes this sign-in.
  eng::Event::Awaiter inTime = guestAccessTokenArrived.WaitAtMost(kGuestTokenWaitSeconds);
  bool arrived = co_await inTime;
  if (!arrived) {
    Note("guest sign-in: no access token in time; the guest account is kept for a later renewal");
    ShowServerProblemBanner();
    SetLoadingBox(false);
    if (MainScript* hub = mainscript.get()) hub->SavePlayerDataNow();
    eng::Event::Awaiter later = guestAccessTokenArrived.Wait();
    co_await later;
  }
  FinishGuestSignIn();
}

void UserBaseFunctionsScript::FinishGuestSignIn() {
  // Every run that waits wakes with the token; the first one finishes.
  PlayerData* data = Data();
  if (!data) return;
  SetLoadingBox(false);
  if (!guestSignInPending) return;
  guestSignInPending = false;
  data->was_signed_in = true;
  if (MainScript* hub = mainscript.get()) {
    hub->SavePlayerDataNow();  // at once, not at the next periodic save
    hub->ShowMainPanelsOrSignIn(MainScript::kSignedInReason);
  }
  StartRoutine(StartUserCheck(true), "StartUserCheck");
  Note("signed in as a guest");
}

}  // namespace sheep
