// Identity tokens: the identity service's token of a signed-in player and the
// guest access token that the website issues for the guest refresh token.
// No token ever reaches the log.
#include <exception>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/async/promise.h"
#include "engine/core/log.h"
#include "engine/native/identity_service.h"
#include "engine/native/natives.h"
#include "engine/runtime/engine.h"

namespace sheep {

namespace {

constexpr double kStartGuardSeconds = 5;
constexpr double kForceRefreshAfterSeconds = 15 * 60;
constexpr double kGuestTokenFreshSeconds = 20 * 60;
constexpr double kNoCurrentUserRetrySeconds = 0.5;

float RealNow() { return static_cast<float>(eng::Time::realtimeSinceStartup()); }

const char* YesNo(bool b) { return b ? "yes" : "no"; }

constexpr const char* kRenewalLabel = "guest token renewal";

// The renewal form: the app fields and the guest refresh token, sent in key order.
eng::NameValues RenewalForm(const MainScript& hub, const PlayerData& data) {
  FormFields form;
  for (auto& [name, value] : AppFields(hub)) form[name] = std::move(value);
  form[road::kFieldGuestRefreshToken] = data.guestRefreshToken.value_or("");
  return {form.begin(), form.end()};
}

}  // namespace

// What one pass found out; published to the component's four flags at its end.
struct UserBaseFunctionsScript::TokenPass {
  bool identityAttempt = false, identityReady = false, identityError = false;
  bool guestAttempt = false, guestReady = false, guestError = false;
};

bool UserBaseFunctionsScript::NoSignInCanGiveToken() const {
  PlayerData* d = Data();
  if (!d) return true;
  bool identity = d->was_signed_in_with_firebase && user_checked;
  bool guest = d->was_signed_in_as_guest && d->guestRefreshToken && !d->guestRefreshToken->empty();
  return !identity && !guest;
}

eng::Task<> UserBaseFunctionsScript::GetUserIDTokenForFirebaseAsTask(bool forceRefresh) {
  bool startedPass = false;
  float now = RealNow();
  if (!(tokenCheckRunning && now - tokenCheckStartTime <= kStartGuardSeconds)) {
    bool force = forceRefresh;
    // Token ages go by the device's clock, not the server's.
    if ((eng::Time::DeviceUtcNow() - lastTokenChangeTime).count() > kForceRefreshAfterSeconds * eng::DateTime::kTicksPerSecond)
      force = true;
    StartRoutine(RefreshIdentityTokensRoutine(force), "RefreshIdentityTokensRoutine");
    tokenCheckStartTime = now;
    tokenCheckRunning = true;
    startedPass = true;
  }

  // Flags of an earlier pass count. While no sign-in could give a token, the
  // wait is bounded, so such a call ends (and the road refuses it) instead of
  // waiting for ever.
  double blockedSince = -1;
  bool gaveUp = false;
  // Waits are named: g++ 12 destroys a braced temporary awaitable twice.
  eng::Until tokenStateKnown{[this, &blockedSince, &gaveUp] {
    if (idToken_error || idToken_ready || guestAccessToken_error || guestAccessToken_ready) return true;
    if (!NoSignInCanGiveToken()) {
      blockedSince = -1;
      return false;
    }
    double t = eng::Time::realtimeSinceStartup();
    if (blockedSince < 0) blockedSince = t;
    gaveUp = t - blockedSince >= road::kNoSignInTokenWaitSeconds;
    return gaveUp;
  }};
  co_await tokenStateKnown;
  if (gaveUp) Note("no sign-in that could give a token; the token wait ends");

  if (startedPass) tokenCheckRunning = false;
}

eng::Task<> UserBaseFunctionsScript::RefreshIdentityTokensRoutine(bool forceRefresh) {
  eng::Until signedIn{[this] {
    PlayerData* d = Data();
    return d && ((d->was_signed_in_with_firebase && user_checked) || d->was_signed_in_as_guest);
  }};
  co_await signedIn;
  auto pass = std::make_shared<TokenPass>();
  PlayerData* data = Data();
  if (!data) co_return;

  if (data->was_signed_in_with_firebase && user_checked) {
    pass->identityAttempt = true;
    auto service = eng::Natives::Get<eng::IdentityService>();
    if (user_signed_in && !service) {
      eng::Log::Error("account: no identity service registered; no identity token");
      pass->identityError = true;
    } else if (user_signed_in && !service->CurrentUser()) {
      Note("identity service has no current user yet; token pass again shortly");
      co_await eng::Seconds{kNoCurrentUserRetrySeconds};
      StartRoutine(RefreshIdentityTokensRoutine(forceRefresh), "RefreshIdentityTokensRoutine");
      co_return;
    } else if (user_signed_in) {
      StartRoutine(AwaitIdentityToken(pass, forceRefresh), "IdentityTokenRequest");
    } else {
      pass->identityError = true;
    }
  }

  data = Data();
  if (data && data->was_signed_in_as_guest && data->guestRefreshToken && !data->guestRefreshToken->empty()) {
    pass->guestAttempt = true;
    guestAccessToken_ready = false;
    guestAccessToken_error = false;
    bool fresh = !guestAccessToken.empty() &&
                 !(last_time_guest_token_renewed.AddSeconds(kGuestTokenFreshSeconds) < eng::Time::DeviceUtcNow());
    if (!forceRefresh && fresh) {
      pass->guestReady = true;
      MarkGuestSignedIn();
    } else {
      co_await RenewGuestToken(pass);
    }
  }

  eng::Until settled{[pass] {
    bool identitySettled = !pass->identityAttempt || pass->identityReady || pass->identityError;
    bool guestSettled = !pass->guestAttempt || pass->guestReady || pass->guestError;
    return identitySettled && guestSettled;
  }};
  co_await settled;
  idToken_error = pass->identityError;
  idToken_ready = pass->identityReady;
  guestAccessToken_error = pass->guestError;
  guestAccessToken_ready = pass->guestReady;
  Note(std::string("token pass done: identity ready ") + YesNo(idToken_ready) + ", error " + YesNo(idToken_error) +
       "; guest ready " + YesNo(guestAccessToken_ready) + ", error " + YesNo(guestAccessToken_error));
}

eng::Task<> UserBaseFunctionsScript::AwaitIdentityToken(std::shared_ptr<TokenPass> pass, bool forceRefresh) {
  auto service = eng::Natives::Get<eng::IdentityService>();
  eng::IdTokenResult answer;
  try {
    if (service) {
      // Named: a returned promise awaited inside a try block trips a GCC 12 fault.
      auto pending = service->GetIdToken(forceRefresh);
      answer = co_await pending;
    }
  } catch (...) {
    answer.outcome = eng::IdentityOutcome::Faulted;
  }
  // The service completes off the main thread; the promise has brought the
  // answer here, so these writes are main-thread state.
  if (answer.outcome != eng::IdentityOutcome::Completed) {
    eng::Log::Error(answer.outcome == eng::IdentityOutcome::Cancelled ? "account: identity token request cancelled"
                                                                     : "account: identity token request failed");
    pass->identityError = true;
    co_return;
  }
  if (answer.token != firebase_idToken) lastTokenChangeTime = eng::Time::DeviceUtcNow();
  firebase_idToken = std::move(answer.token);
  pass->identityError = false;
  pass->identityReady = true;
}

void UserBaseFunctionsScript::MarkGuestSignedIn() {
  guest_signed_in = true;
  guestAccessTokenArrived.Set();
}

eng::Task<> UserBaseFunctionsScript::RenewGuestToken(std::shared_ptr<TokenPass> pass) {
  MainScript* hub = mainscript.get();
  PlayerData* data = Data();
  if (!hub || !data) {
    pass->guestError = true;
    co_return;
  }
  eng::NameValues form = RenewalForm(*hub, *data);
  ServerCallPolicy policy{.label = kRenewalLabel, .server_type = ServerTypeWebsite, .path = road::kGuestRenewalPath};
  ServerCallOutcome sent = co_await PostInTurn(std::move(policy), std::move(form));
  if (!sent.answered) {
    pass->guestError = true;
    ReportNoAnswer(ServerTypeWebsite, kRenewalLabel);
    co_return;
  }

  const std::string& answer = sent.response.body;
  auto marker = GetJsonValueByPath(answer, road::kSuccessPath);
  auto token = GetJsonValueByPath(answer, road::kFieldGuestToken);
  if (marker && *marker == road::kSuccessMarker && token && !token->empty()) {
    if (*token != guestAccessToken) lastTokenChangeTime = eng::Time::DeviceUtcNow();
    guestAccessToken = std::move(*token);
    pass->guestReady = true;
    last_time_guest_token_renewed = eng::Time::DeviceUtcNow();
    Note("guest token renewed");
    MarkGuestSignedIn();
  } else {
    Note("guest token renewal refused");
    pass->guestError = true;
    ShowServerProblemBanner();
  }
}

}  // namespace sheep
