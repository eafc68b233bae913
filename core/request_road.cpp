// The request road: one call to the servers with tokens, user data, server
// choice, attempts, classification, banners and storing for a later retry.
// Log lines name the path, the address and the outcome; never the form, a
// token or an answer body.
#include <algorithm>
#include <exception>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/crypto.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace sheep {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

bool Contains(std::span<const char* const> list, const std::string& text) {
  return std::any_of(list.begin(), list.end(), [&](const char* entry) { return entry && text == entry; });
}

std::string NewRequestId() { return eng::crypto::HexEncode(eng::crypto::RandomBytes(16)); }

}  // namespace

struct UserBaseFunctionsScript::RoadCall {
  std::string server_type;
  std::string api_url;
  FormFields form;
  ModularApiCallOptions options;
  std::string key;
  bool keyRegistered = false;
  ModularApiCallResult r;
};

eng::Task<ModularApiCallResult> UserBaseFunctionsScript::ModularApiCall(std::string server_type, std::string api_url,
                                                                        FormFields form_serialized,
                                                                        ModularApiCallOptions options) {
  RoadCall call;
  call.server_type = std::move(server_type);
  call.api_url = std::move(api_url);
  call.form = std::move(form_serialized);
  call.options = std::move(options);
  call.key = call.server_type + road::kWaitingKeySeparator + call.api_url;
  try {
    co_await RunRoad(call);
  } catch (...) {
    // What an exception says may quote request data, so only the path is logged.
    eng::Log::Error("road: " + call.api_url + ": unexpected error; the call ends with what it has");
  }
  ReleaseWaitingKey(call);
  co_return std::move(call.r);
}

void UserBaseFunctionsScript::ReleaseWaitingKey(RoadCall& call) {
  // Only the call that registered the key removes it: a rejected duplicate
  // leaves it to its owner.
  if (!call.keyRegistered) return;
  auto it = std::find(waitingForUserDataKeys.begin(), waitingForUserDataKeys.end(), call.key);
  if (it != waitingForUserDataKeys.end()) waitingForUserDataKeys.erase(it);
  call.keyRegistered = false;
}

eng::Task<> UserBaseFunctionsScript::RunRoad(RoadCall& call) {
  if (!mainscript.get()) {
    eng::Log::Error("road: " + call.api_url + ": no hub set; not sent");
    co_return;
  }
  // One id for the logical request: every attempt and every stored retry carries it.
  if (!call.form.contains(road::kFieldRequestId)) call.form[road::kFieldRequestId] = NewRequestId();

  if (!call.options.without_auth) co_await GetUserIDTokenForFirebaseAsTask(false);
  bool admitted = co_await AwaitUserData(call);
  if (!admitted || !PrepareRoadForm(call)) co_return;

  ServerCallPolicy policy{.label = "road", .server_type = call.server_type, .path = call.api_url,
                          .answers = AnswerRule::AnyStatus};
  if (call.server_type == ServerTypeAny) {
    int count = static_cast<int>(JoinedServerList().size());
    policy.first = static_cast<size_t>(eng::GameRandom().Range(0, count));
  }
  eng::NameValues body(call.form.begin(), call.form.end());
  ServerCallOutcome sent = co_await PostInTurn(std::move(policy), std::move(body));
  if (sent.answered) {
    call.r.result_str = std::move(sent.response.body);
    call.r.result = !call.r.result_str.empty();
    call.r.server_returned_error = sent.response.status != 200;
  }
  ClassifyRoadAnswer(call, sent.url);
  if (call.options.auto_add_to_failed_requests &&
      (call.r.apiCallErrorType == ApiCallErrorType::ConnectionIssues ||
       call.r.apiCallErrorType == ApiCallErrorType::InternalServerProblems)) {
    StoreFailedRequest(call);
  }
  UpdateWorkingFlag(call);
}

// User data and the duplicate rule; false when the call is refused as a duplicate.
eng::Task<bool> UserBaseFunctionsScript::AwaitUserData(RoadCall& call) {
  const std::string& path = call.api_url;
  auto haveRecords = [this] {
    PlayerData* d = Data();
    return d && d->user.has_value() && d->appUser.has_value();
  };
  bool waitForData = call.options.wait_if_no_user_data && !call.options.without_auth;
  if (!waitForData) co_return true;
  bool takesPart = call.options.auto_reject_if_already_waiting_user_data;
  bool missing = !haveRecords();
  if (missing) Note("road: " + path + " waits for user data");
  if (takesPart && Contains(waitingForUserDataKeys, call.key)) {
    Note("road: " + path + " rejected: the same call already waits for user data");
    call.r.auto_error = road::kAutoErrorAlreadyWaiting;
    co_return false;
  }
  if (!missing) co_return true;
  if (takesPart) {
    waitingForUserDataKeys.push_back(call.key);
    call.keyRegistered = true;
  }
  eng::Until recordsThere{haveRecords};  // named: g++ 12 destroys a braced temporary awaitable twice
  co_await recordsThere;
  Note("road: " + path + " has its user data");
  co_return true;
}

// Token check, the road's own token and user fields, the app fields; false when not sent.
bool UserBaseFunctionsScript::PrepareRoadForm(RoadCall& call) {
  const std::string& path = call.api_url;
  const ModularApiCallOptions& o = call.options;
  auto notSent = [&](const char* why, const char* autoError) {
    Note("road: " + path + " not sent: " + why);
    if (o.auto_add_to_failed_requests) StoreFailedRequest(call);
    call.r.auto_error = autoError;
    call.r.apiCallErrorType = ApiCallErrorType::AutoError;
    return false;
  };
  if (!((user_signed_in && !idToken_error) || (guest_signed_in && !guestAccessToken_error) || o.without_auth))
    return notSent("no usable identity token", road::kAutoErrorNoToken);

  // Only the road's own token fields, never a caller's stale ones.
  call.form.erase(road::kFieldIdentityToken);
  call.form.erase(road::kFieldGuestToken);
  if (!o.without_auth) {
    if (idToken_ready && !firebase_idToken.empty()) call.form[road::kFieldIdentityToken] = firebase_idToken;
    if (guestAccessToken_ready && !guestAccessToken.empty()) call.form[road::kFieldGuestToken] = guestAccessToken;
    PlayerData* data = Data();
    if (data && data->user) {
      if (data->user->user_id.empty()) return notSent("the user record has no user id", road::kAutoErrorNoUserId);
      call.form[road::kFieldUserId] = data->user->user_id;
    }
  }

  MainScript* hub = mainscript.get();
  if (!hub) {
    eng::Log::Error("road: " + path + ": the hub went away; not sent");
    return false;
  }
  for (auto& [name, value] : AppFields(*hub)) call.form[name] = std::move(value);
  return true;
}

void UserBaseFunctionsScript::ClassifyRoadAnswer(RoadCall& call, const std::string& url) {
  ModularApiCallResult& r = call.r;
  if (r.result) {
    GetErrorResultObject error;
    if (ReadServerAnswer(r.result_str, error) && !error.errors.code.empty()) {
      r.server_error_code = error.errors.code;
      r.server_error_explanation = error.errors.message;
    }
  }
  if (!r.result) {
    r.apiCallErrorType = ApiCallErrorType::ConnectionIssues;
    ReportNoAnswer(call.server_type, "road");
  } else if (r.server_returned_error) {
    bool showErrors = call.options.show_internal_and_request_errors;
    if (r.server_error_code.empty() || IsInternalErrorCode(r.server_error_code)) {
      r.apiCallErrorType = ApiCallErrorType::InternalServerProblems;
      if (showErrors) ShowServerProblemBanner();
    } else {
      r.apiCallErrorType = ApiCallErrorType::BadRequest;
      if (showErrors && !Contains(call.options.show_internal_and_request_errors_exemptions, r.server_error_code))
        ShowBadRequestBanner(BadRequestMessage(r.server_error_explanation, r.server_error_code));
    }
  } else {
    r.apiCallErrorType = ApiCallErrorType::Null;
  }
  Note("road: " + call.api_url + (url.empty() ? std::string() : " at " + url) + ": " + ToString(r.apiCallErrorType));
}

// A kind that works again sends its stored requests at once; every answer is
// told to those who wait for one.
void UserBaseFunctionsScript::UpdateWorkingFlag(const RoadCall& call) {
  if (call.server_type != ServerTypeWebsite && call.server_type != ServerTypeAppServer) return;
  bool& working = call.server_type == ServerTypeWebsite ? websiteApiConnectionsWorking : appserverApiConnectionsWorking;
  if (call.r.result && !working) {
    working = true;
    RetryFailedRequestsFor(call.server_type);
    if (!maintenanceErrorShown) connectionErrorShown = false;
  } else {
    working = call.r.result;
  }
  if (call.r.result) OnServerAnswered(call.server_type);
}

void UserBaseFunctionsScript::StoreFailedRequest(RoadCall& call) {
  PlayerData* data = Data();
  MainScript* hub = mainscript.get();
  if (!data || !hub) return;
  // Tokens and the user id are added fresh on every retry; they are not kept
  // in the save. The request id stays, so the server can tell a retry.
  FormFields stored = call.form;
  for (const char* field : {road::kFieldIdentityToken, road::kFieldGuestToken, road::kFieldUserId, road::kFieldAppId,
                            road::kFieldAppVisibility, road::kFieldAppVersion})
    stored.erase(field);
  data->failedServerRequests.emplace_back(hub->GetServerCorrectedNow(), std::move(stored), call.server_type,
                                          call.api_url, call.options.without_auth, call.options.wait_if_no_user_data,
                                          eng::DateTime::Min(), false);
  call.r.auto_sent_to_failed_requests = true;
  Note("road: " + call.api_url + " stored for a later retry");
}

}  // namespace sheep
