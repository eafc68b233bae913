// URL sign-in through the external browser. Log lines name steps, addresses
// and outcomes; never a token, a client password, a check code or the key.
#include "core/url_sign_in_script.h"

#include "core/firebase_sign_in_script.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_call_loop.h"
#include "core/user_base_functions_script.h"
#include "engine/async/promise.h"
#include "engine/base/uri.h"
#include "engine/core/log.h"
#include "engine/native/browser.h"
#include "engine/native/identity_service.h"
#include "engine/native/natives.h"
#include "engine/net/web_request.h"
#include "engine/runtime/engine.h"
#include "engine/ui/controls.h"
#include "protocol/website.h"
#include "ui/display_notification_manager.h"

namespace sheep {

namespace {

namespace website = protocol::website;

// IsTrue compares with this exact lower-case text, so "True" or "1" does not count as a yes.
constexpr const char* kTrue = "true";

// "yyyy-MM-dd HH:mm:ss" as UTC; none for any other text.
std::optional<eng::DateTime> ParseValidUntil(const std::string& text) {
  int y, mo, d, h, mi, s;
  char tail;
  // The field widths and separators add up to 19 characters, and the last %c catches a short field
  // that leaves one over. "2024-5-01 12:30:00Z" is also 19 long, but its Z makes a seventh match
  // and the text is refused.
  if (text.size() != 19 || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return std::nullopt;
  // Two digits let month 13 or hour 25 through the scan; an exception from the constructor ends
  // here as no value, like any other unreadable text.
  try {
    return eng::DateTime(y, mo, d, h, mi, s, eng::DateTime::Kind::Utc);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A missing JSON value counts as false, so an incomplete answer cannot pass as a finished sign-in.
bool IsTrue(const std::optional<std::string>& value) { return value && *value == kTrue; }

double RealNow() { return eng::Time::realtimeSinceStartup(); }

}  // namespace

// Neighbouring parameters share a type, so two swapped strings would still compile; the call in
// AddLoginClient has to keep this order. The parameters hide the members of the same name, and the
// strings among them have been moved from once the list has run.
LoginClientObject::LoginClientObject(bool keeprequestingstatus, bool used_on_button, std::string client_id,
                                     std::string client_password, std::string security_number,
                                     std::string signin_url, std::string status_check_code,
                                     eng::DateTime valid_until, bool in_continuous_poll,
                                     std::string used_website_url)
    : keeprequestingstatus(keeprequestingstatus),
      used_on_button(used_on_button),
      in_continuous_poll(in_continuous_poll),
      client_id(std::move(client_id)),
      client_password(std::move(client_password)),
      security_number(std::move(security_number)),
      signin_url(std::move(signin_url)),
      status_check_code(std::move(status_check_code)),
      used_website_url(std::move(used_website_url)),
      valid_until(valid_until) {}

void UrlSignInScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(visibleUrlBox);
}

void UrlSignInScript::Note(const std::string& text) const { eng::Log::Info("url sign-in: " + text); }

void UrlSignInScript::Awake() {
  // Five seconds in the past keeps the 0.3 s guard of RotateWebsiteUrl open from game time 0 on,
  // since 0 - (-5) is 5.
  last_time_websiteurl_change = -5;
  last_time_connection_warning_shown = -5;
  if (MainScript* hub = mainscript.get()) websiteurl_array = hub->websiteserverurl_array_predifined_live;
  websiteurl = websiteurl_array.empty() ? std::string() : websiteurl_array.front();
}

void UrlSignInScript::Start() {
  MainScript* hub = mainscript.get();
  if (!hub) {
    Note("no hub set; URL sign-in unavailable");
    return;
  }
  eng::Ref<UrlSignInScript> self(this);
  // The text that comes with the link is ignored: the signal only prompts a status poll, and the
  // website's answer decides whether the player signed in.
  appLinkListener_ = hub->AppLinkOpened.Add([self](const std::string&) {
    if (UrlSignInScript* s = self.get()) s->PollAllOnce();
  });
  bool wasSignedIn = hub->GetPlayerData().was_signed_in;
  Note(std::string("start; was_signed_in ") + (wasSignedIn ? "true" : "false"));
  // Tickets are fetched ahead so that the first press of the button can open a page without
  // waiting for a request.
  if (!wasSignedIn) FirstCallForSignInWithUrlWrapper(2);
}

void UrlSignInScript::OnDestroy() {
  if (MainScript* hub = mainscript.get()) hub->AppLinkOpened.Remove(appLinkListener_);
}

void UrlSignInScript::OnFocus(bool focused) {
  // The running poll may be in its pause; this asks at once when the player comes back.
  if (focused) PollAllOnce();
}

void UrlSignInScript::PollAllOnce() {
  // These one-shot polls may run beside a continuous poll of the same client. PollUrlSignInStatus
  // tests and clears keeprequestingstatus in one go, so only one of them starts the completion.
  for (const auto& client : loginClients)
    if (client->keeprequestingstatus) StartPoll(true, client);
}

void UrlSignInScript::FirstCallForSignInWithUrlWrapper(int count) {
  // With count 2 the first routine (i = 0) shows its address and the second does not; with count 1
  // the condition is false and the text box stays as it is. No routine waits for the other, so the
  // order of the answers decides which ticket ends up last in loginClients.
  for (int i = 0; i < count; ++i)
    StartRoutine(FetchUrlSignInSession(i == 0 && count != 1), "FetchUrlSignInSession");
}

// The limit is inclusive: at 12:00:00 with 180 seconds, an end at 12:03:00 passes and 12:02:59
// does not. The device clock serves only when there is no hub to give the corrected time.
bool UrlSignInScript::UsableFor(const LoginClientObject& client, double seconds) const {
  MainScript* hub = mainscript.get();
  eng::DateTime now = hub ? hub->GetServerCorrectedNow() : eng::Time::DeviceUtcNow();
  return client.valid_until >= now.AddSeconds(seconds);
}

void UrlSignInScript::RotateWebsiteUrl() {
  float now = static_cast<float>(eng::Time::time());
  // Two fetches may fail at the same moment. The first moves the address, and the second finds
  // less than 0.3 s gone and leaves it, so one outage does not skip a server.
  if (now - last_time_websiteurl_change < 0.3f || websiteurl_array.empty()) return;
  auto it = std::find(websiteurl_array.begin(), websiteurl_array.end(), websiteurl);
  // The list is walked as a ring: in A, B, C the step from B gives C and from C gives A. An
  // address no longer in the list leads to the first entry, and a single entry leads to itself.
  websiteurl = (it == websiteurl_array.end() || it + 1 == websiteurl_array.end()) ? websiteurl_array.front() : *(it + 1);
  last_time_websiteurl_change = now;
}

// ---- fetching login clients ---------------------------------------------------

eng::Task<std::string> UrlSignInScript::RequestLoginClient(std::string& usedBase) {
  MainScript* hub = mainscript.get();
  std::string appid = hub ? hub->appid : std::string(), visibility = hub ? hub->app_visibility_code : std::string();
  // The reference points into the caller's frame, which stays suspended on this coroutine. No wait
  // lies between this copy and the building of the URL, so it names the server really asked even
  // if the other fetch rotates websiteurl during the request.
  usedBase = websiteurl;
  for (int attempt = 0; attempt < kFetchAttempts; ++attempt) {
    std::string url = websiteurl + website::kLoginClientPath + "?" + website::kLoginClientRequestParam + "=" +
                      website::kLoginClientRequestValue + "&" + website::kParamAppId + "=" +
                      eng::UrlEncodeComponent(appid) + "&" + website::kParamAppVisibility + "=" +
                      eng::UrlEncodeComponent(visibility);
    // Four attempts of up to 10 s each mean that silent servers can hold a fetch for about 40 s
    // before it gives kNoAnswer.
    eng::HttpResponse response = co_await eng::Web::Get(url, {}, kRequestTimeoutSeconds);
    if (CountsAsAnswer(AnswerRule::SuccessOnly, response)) co_return std::move(response.body);
    Note("login client from " + usedBase + " failed (" +
         (response.status ? "status " + std::to_string(response.status) : response.error) + ")");
    RotateWebsiteUrl();
    // Read again even when the guard refused the move, because the parallel fetch may have changed
    // the address during the request.
    usedBase = websiteurl;
  }
  co_return kNoAnswer;
}

eng::Task<> UrlSignInScript::FetchUrlSignInSession(bool showAddress) {
  std::string usedBase;
  std::string answer = co_await RequestLoginClient(usedBase);
  if (answer == kNoAnswer) {
    WarnNoConnection();
    co_return;
  }
  if (!AddLoginClient(answer, usedBase)) co_return;
  // Nothing suspends between AddLoginClient and here, so back() is the ticket this fetch added and
  // not the parallel one's.
  if (showAddress && visibleUrlBox) visibleUrlBox->SetText(SignInPageAddress(*loginClients.back()));
}

void UrlSignInScript::WarnNoConnection() {
  float now = static_cast<float>(eng::Time::time());
  // When both fetches end without an answer within 5 s, only the first warns; the second leaves
  // here before it touches the banner or the loading box.
  if (now - last_time_connection_warning_shown <= kWarningGapSeconds) return;
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  // A filled list in the account layer means there are still servers to diagnose. With an empty
  // list, or no account layer, the servers-unavailable banner is shown directly, and the flag
  // tells the account layer about it.
  if (account && !account->websiteurl_array.empty()) {
    account->CheckAndShowInternetConnectionError(websiteurl_array);
  } else if (DisplayNotificationManager* banners = hub ? hub->displaynotificationmanager.get() : nullptr) {
    banners->OpenNewNotification(UserBaseFunctionsScript::ServersUnavailableBannerArgs());
    if (account) account->maintenanceErrorShown = true;
  }
  Note("no login client from any website server");
  SetLoadingBox(false);
  last_time_connection_warning_shown = now;
}

bool UrlSignInScript::AddLoginClient(const std::string& answer, const std::string& usedBase) {
  // A missing field becomes an empty string; for the end time that is enough to drop the ticket,
  // since ParseValidUntil refuses empty text.
  auto value = [&](const char* path) {
    return UserBaseFunctionsScript::GetJsonValueByPath(answer, path).value_or(std::string());
  };
  std::optional<eng::DateTime> until = ParseValidUntil(value(website::kFieldValidUntil));
  if (!until) {
    Note("login client with an end time of another form; dropped");
    return false;
  }
  MainScript* hub = mainscript.get();
  // An end that is too near is raised to 7 minutes from now. A ticket arriving at 12:00:00 with an
  // end at 12:02:00 is kept until 12:07:00, so it passes the button's 3-minute test until
  // 12:04:00.
  eng::DateTime floor = (hub ? hub->GetServerCorrectedNow() : eng::Time::DeviceUtcNow()).AddSeconds(kMinimumValidSeconds);
  if (*until < floor) {
    Note("login client ends at " + until->ToIso8601() + "; kept for 7 minutes from now instead");
    until = floor;
  }
  // Appending keeps the newest ticket at the back, where the button and
  // WaitForFreshLoginClientAndOpen look. All three flags start false: not opened, not polled.
  loginClients.push_back(std::make_shared<LoginClientObject>(
      false, false, value(website::kFieldClientId), value(website::kFieldClientPassword),
      value(website::kFieldSecurityNumber), value(website::kFieldSigninUrl), value(website::kFieldStatusCheckCode),
      until->WithKind(eng::DateTime::Kind::Utc), false, usedBase));
  Note("login client added from " + usedBase);
  return true;
}

// The base is the server that issued the ticket, not the current websiteurl, which may have
// rotated since; the polls and the completion use the same base. Each inserted value is
// URL-encoded because signin_url is itself carried inside the address.
std::string UrlSignInScript::SignInPageAddress(const LoginClientObject& client) const {
  MainScript* hub = mainscript.get();
  std::string appid = hub ? hub->appid : std::string(), visibility = hub ? hub->app_visibility_code : std::string();
  // The visibility parameter stays even when empty.
  return client.used_website_url + website::kSignInPagePrefix + eng::UrlEncodeComponent(client.signin_url) +
         website::kPageParamClientId + eng::UrlEncodeComponent(client.client_id) + website::kPageParamAppId +
         eng::UrlEncodeComponent(appid) + website::kPageParamAppVisibility + eng::UrlEncodeComponent(visibility);
}

// ---- opening the page -----------------------------------------------------------

void UrlSignInScript::UrlSignInNextButton() {
  // The box goes up before the ticket is examined, so it also covers the wait for a fresh one.
  SetLoadingBox(true);
  std::shared_ptr<LoginClientObject> newest = loginClients.empty() ? nullptr : loginClients.back();
  // A ticket opens a page from the button once: used_on_button is not cleared again, so a second
  // press goes on to fetch new tickets.
  if (newest && UsableFor(*newest, kUsableForSeconds) && !newest->used_on_button) {
    // Set before the routines start: the poll loop leaves at once when this is false, and
    // CloseBoxIfStillInBrowser reads it as the sign that the ticket is still open.
    newest->keeprequestingstatus = true;
    newest->used_on_button = true;
    // StartCheckingAllURLs may already be polling this ticket; a second loop would double its
    // requests.
    if (!newest->in_continuous_poll) {
      newest->in_continuous_poll = true;
      StartRoutine(PollUrlSignInStatus(false, newest), "PollUrlSignInStatus");
    }
    Note("opening the sign-in page of " + newest->used_website_url);
    eng::OpenInBrowser(SignInPageAddress(*newest));
    StartRoutine(CloseBoxIfStillInBrowser(newest), "CloseBoxIfStillInBrowser");
    return;
  }
  Note("no usable login client; fetching two new ones");
  FirstCallForSignInWithUrlWrapper(2);
  StartRoutine(WaitForFreshLoginClientAndOpen(), "WaitForFreshLoginClientAndOpen");
}

eng::Task<> UrlSignInScript::WaitForFreshLoginClientAndOpen() {
  // 100 checks at 0.1 s give the new tickets about 10 s to arrive.
  for (int check = 0; check < kFreshClientChecks; ++check) {
    co_await eng::Seconds{kFreshClientCheckSeconds};
    if (!loginClients.empty() && UsableFor(*loginClients.back(), kUsableForSeconds) &&
        !loginClients.back()->used_on_button) {
      // The test above is the button's own, so this call takes its opening branch and does not
      // fetch again.
      UrlSignInNextButton();
      co_return;
    }
  }
  // No login client came in time: the box must not stay up.
  ShowSignInFailedBanner("no fresh login client in time");
  SetLoadingBox(false);
}

eng::Task<> UrlSignInScript::CloseBoxIfStillInBrowser(std::shared_ptr<LoginClientObject> client) {
  // The counter covers completions of every ticket, so a sign-in begun through another one during
  // the wait also makes this bound step back and leave the box to it.
  uint64_t completionsBefore = completions_;
  co_await eng::RealSeconds{kBrowserWaitSeconds};
  if (completions_ != completionsBefore || !client->keeprequestingstatus) co_return;
  // The player stayed away: the ticket is dropped, a new press starts again.
  Note("no sign-in on the page in time; the box closes");
  // This ends the poll loop at its next test, and a ready answer already on its way no longer
  // starts a completion.
  client->keeprequestingstatus = false;
  ShowSignInFailedBanner("no sign-in on the page in time");
  SetLoadingBox(false);
}

// ---- polling and completing -------------------------------------------------------

void UrlSignInScript::StartCheckingAllURLs() {
  for (const auto& client : loginClients) {
    // Leaves out tickets with under 3 minutes left, those the button opened and those already
    // being polled, so repeated calls do not add a second loop.
    if (!UsableFor(*client, kUsableForSeconds) || client->used_on_button || client->in_continuous_poll) continue;
    client->in_continuous_poll = true;
    client->keeprequestingstatus = true;
    StartPoll(false, client);
  }
}

void UrlSignInScript::StartPoll(bool oneShot, const std::shared_ptr<LoginClientObject>& client) {
  StartRoutine(PollUrlSignInStatus(oneShot, client), "PollUrlSignInStatus");
}

// The shared pointer is taken by value and keeps the ticket alive across the waits, whatever
// happens to loginClients.
eng::Task<> UrlSignInScript::PollUrlSignInStatus(bool oneShot, std::shared_ptr<LoginClientObject> client) {
  while (client->keeprequestingstatus) {
    // Polling may use the whole lifetime, while opening a page needs 3 minutes to spare: a ticket
    // that ends at 12:07:00 can be opened until 12:04:00 and polled until 12:07:00.
    if (!UsableFor(*client, 0)) {
      client->keeprequestingstatus = false;
      break;
    }
    eng::NameValues form{{website::kFieldClientId, client->client_id},
                         {website::kFieldStatusCheckCode, client->status_check_code}};
    eng::HttpResponse response =
        co_await eng::Web::PostForm(client->used_website_url + website::kStatusPath, form, kRequestTimeoutSeconds);
    // A failed request leaves this false and counts as "not yet", so one lost answer does not end
    // a continuous poll.
    bool ready = false;
    if (CountsAsAnswer(AnswerRule::SuccessOnly, response))
      ready = IsTrue(UserBaseFunctionsScript::GetJsonValueByPath(response.body, website::kReadyPath));
    else
      Note("status poll failed (" + (response.status ? "status " + std::to_string(response.status) : response.error) + ")");
    // The pause also delays a ready answer by 1.5 s, during which another poll or the browser
    // bound may clear the flag; that is why it is tested again below.
    co_await eng::Seconds{kPollPauseSeconds};
    if (ready) {
      // Test and clearing have no wait between them. If a one-shot and a continuous poll both see
      // the ticket ready, the first starts the completion and the second finds the flag down.
      if (client->keeprequestingstatus) {
        client->keeprequestingstatus = false;
        Note("signed in on the page; completing");
        SetLoadingBox(true);
        StartRoutine(CompleteUrlSignIn(client), "CompleteUrlSignIn");
      }
      break;
    }
    MainScript* hub = mainscript.get();
    if (oneShot) {
      // Back from the browser without signing in: the box goes, the poll goes on.
      if (client->used_on_button) SetLoadingBox(false);
      break;
    }
    // Also ends the loop when the player signed in some other way meanwhile.
    if (!hub || hub->GetPlayerData().signed_in) break;
  }
  client->in_continuous_poll = false;
}

eng::Task<> UrlSignInScript::CompleteUrlSignIn(std::shared_ptr<LoginClientObject> client) {
  // Raised before the first wait, so that a browser bound running out during the request already
  // sees this sign-in.
  ++completions_;
  MainScript* hub = mainscript.get();
  if (!hub) co_return;
  eng::NameValues form{{website::kFieldClientId, client->client_id},
                       {website::kFieldStatusCheckCode, client->status_check_code},
                       {protocol::kFieldAppId, hub->appid},
                       {protocol::kFieldAppVisibility, hub->app_visibility_code},
                       {website::kFieldClientPassword, client->client_password},
                       {website::kFieldSigninUrl, client->signin_url}};
  eng::HttpResponse response =
      co_await eng::Web::PostForm(client->used_website_url + website::kCompletionPath, form, kRequestTimeoutSeconds);
  // These stay empty when the request fails, so a failure and a refusal end in the same branch
  // below.
  std::optional<std::string> ok, customToken, refreshToken, key;
  if (CountsAsAnswer(AnswerRule::SuccessOnly, response)) {
    ok = UserBaseFunctionsScript::GetJsonValueByPath(response.body, website::kOkPath);
    customToken = UserBaseFunctionsScript::GetJsonValueByPath(response.body, website::kCustomTokenPath);
    refreshToken = UserBaseFunctionsScript::GetJsonValueByPath(response.body, website::kFieldGuestRefreshToken);
    key = UserBaseFunctionsScript::GetJsonValueByPath(response.body, website::kWebviewSecretKeyPath);
  } else {
    Note("completion failed (" + (response.status ? "status " + std::to_string(response.status) : response.error) + ")");
  }
  bool hasCustom = customToken && !customToken->empty(), hasRefresh = refreshToken && !refreshToken->empty();
  if (!IsTrue(ok) || (!hasCustom && !hasRefresh)) {
    ShowSignInFailedBanner("completion refused or empty");
    SetLoadingBox(false);
    co_return;
  }
  // The hub is looked up again because it may have gone while the request was suspended.
  hub = mainscript.get();
  if (!hub) co_return;
  // Stored before either sign-in begins; an answer without a key replaces an earlier key with an
  // empty one.
  hub->GetPlayerData().webview_secret_key = key.value_or(std::string());
  // With both tokens present the account wins over the guest.
  if (hasCustom)
    co_await SignInWithCustomToken(std::move(*customToken));
  else
    co_await SignInAsGuest(std::move(*refreshToken));
}

eng::Task<> UrlSignInScript::SignInWithCustomToken(std::string customToken) {
  MainScript* hub = mainscript.get();
  auto service = eng::Natives::Get<eng::IdentityService>();
  if (!hub || !service) {
    ShowSignInFailedBanner("no identity service");
    SetLoadingBox(false);
    co_return;
  }
  hub->GetPlayerData().allow_ever_using_firebase_sign_in = true;
  eng::Promise<eng::IdentitySignInResult> signIn = service->SignInWithCustomToken(std::move(customToken));
  // The deadline runs on real time, 20 s from now. At the deadline the wait ends even if the
  // service has not answered.
  double deadline = RealNow() + kIdentitySignInWaitSeconds;
  // Named: g++ 12 destroys a braced temporary awaitable twice.
  eng::Until settled{[signIn, deadline] { return signIn.Ready() || RealNow() >= deadline; }};
  co_await settled;
  std::optional<eng::IdentitySignInResult> result;
  // Awaited only once it is ready, so this cannot wait past the deadline; otherwise result stays
  // empty and is handled as a failure.
  if (signIn.Ready()) result = co_await signIn;
  hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  // A non-null account also proves that hub is set, which the lines after this block rely on.
  if (!result || result->outcome != eng::IdentityOutcome::Completed || !result->user || !account) {
    Note(result ? "identity sign-in failed: " + result->error : std::string("identity sign-in did not end in time"));
    ShowSignInFailedBanner("identity sign-in failed");
    SetLoadingBox(false);
    co_return;
  }
  Note("identity user " + result->user->uid + " signed in");
  // Cleared before the check starts, so the new user does not count as examined on the strength of
  // an earlier one.
  account->user_checked = false;
  account->StartRoutine(account->StartUserCheck(true), "StartUserCheck");
  account->OnAuthStateChanged();
  SetLoadingBox(false);
  hub->ShowMainPanelsOrSignIn(MainScript::kSignedInReason);
  Note("signed in with a website account");
}

eng::Task<> UrlSignInScript::SignInAsGuest(std::string refreshToken) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) {
    ShowSignInFailedBanner("no account layer");
    SetLoadingBox(false);
    co_return;
  }
  PlayerData& data = hub->GetPlayerData();
  // The token has to be stored before AwaitGuestAccessToken starts, since that routine renews the
  // access token from it. The loading box stays open here and is left to that routine.
  data.guestRefreshToken = std::move(refreshToken);
  data.was_signed_in_as_guest = true;
  // The guest sign-in's own bounded wait: it closes the box with a banner at
  // its bound, and finishes (was_signed_in, main panels, user check) when the token comes.
  account->StartRoutine(account->AwaitGuestAccessToken(), "AwaitGuestAccessToken");
  Note("signed in on the page as a guest; waiting for the access token");
}

// ---- banners and the box ------------------------------------------------------------

void UrlSignInScript::SetLoadingBox(bool open) const {
  MainScript* hub = mainscript.get();
  if (DisplayNotificationManager* box = hub ? hub->displaynotificationmanager.get() : nullptr)
    box->OpenLoadingBox(open);
}

// The reason goes to the log only. The sheep:: prefix is needed: without it the name would mean
// this member and not the free function.
void UrlSignInScript::ShowSignInFailedBanner(const char* why) const {
  Note(std::string("sign-in-failed banner shown (") + why + ")");
  sheep::ShowSignInFailedBanner(mainscript.get());
}

}  // namespace sheep
