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
#include "engine/base/random.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/net/web_request.h"

namespace sheep {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

std::string NewRequestId() { return eng::crypto::HexEncode(eng::crypto::RandomBytes(16)); }

}  // namespace

struct UserBaseFunctionsScript::RoadCall {
  std::string server_type;
  std::string api_url;
  FormFields form;
  bool auto_add = false;
  bool show_errors = false;
  bool without_auth = false;
  bool wait_if_no_user_data = false;
  bool auto_reject = false;
  std::vector<std::string> exemptions;
  std::string key;
  bool keyRegistered = false;
  ModularApiCallResult r;
};

eng::Task<ModularApiCallResult> UserBaseFunctionsScript::ModularApiCall(
    std::string server_type, std::string api_url, FormFields form_serialized, bool auto_add_to_failed_requests,
    bool show_internal_and_request_errors, bool without_auth, bool wait_if_no_user_data,
    bool auto_reject_if_already_waiting_user_data, std::vector<std::string> show_internal_and_request_errors_exemptions) {
  RoadCall call;
  call.server_type = std::move(server_type);
  call.api_url = std::move(api_url);
  call.form = std::move(form_serialized);
  call.auto_add = auto_add_to_failed_requests;
  call.show_errors = show_internal_and_request_errors;
  call.without_auth = without_auth;
  call.wait_if_no_user_data = wait_if_no_user_data;
  call.auto_reject = auto_reject_if_already_waiting_user_data;
  call.exemptions = std::move(show_internal_and_request_errors_exemptions);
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
  ModularApiCallResult& r = call.r;
  const std::string& path = call.api_url;
  if (!mainscript.get()) {
    eng::Log::Error("road: " + path + ": no hub set; not sent");
    co_return;
  }
  // One id for the logical request: every attempt and every stored retry carries it.
  if (!call.form.contains(road::kFieldRequestId)) call.form[road::kFieldRequestId] = NewRequestId();

  if (!call.without_auth) co_await GetUserIDTokenForFirebaseAsTask(false);

  // User data and the duplicate rule.
  auto haveRecords = [this] {
    PlayerData* d = Data();
    return d && d->user.has_value() && d->appUser.has_value();
  };
  bool waitForData = call.wait_if_no_user_data && !call.without_auth;
  auto rejectDuplicate = [&] {
    Note("road: " + path + " rejected: the same call already waits for user data");
    r.auto_error = road::kAutoErrorAlreadyWaiting;
  };
  if (waitForData && !haveRecords()) {
    Note("road: " + path + " waits for user data");
    if (call.auto_reject) {
      if (Contains(waitingForUserDataKeys, call.key)) {
        rejectDuplicate();
        co_return;
      }
      waitingForUserDataKeys.push_back(call.key);
      call.keyRegistered = true;
    }
    eng::Until recordsThere{haveRecords};  // named: g++ 12 destroys a braced temporary awaitable twice
    co_await recordsThere;
    Note("road: " + path + " has its user data");
  } else if (waitForData && call.auto_reject && Contains(waitingForUserDataKeys, call.key)) {
    rejectDuplicate();
    co_return;
  }

  // Token check.
  if (!((user_signed_in && !idToken_error) || (guest_signed_in && !guestAccessToken_error) || call.without_auth)) {
    Note("road: " + path + " not sent: no usable identity token");
    if (call.auto_add) StoreFailedRequest(call);
    r.auto_error = road::kAutoErrorNoToken;
    r.apiCallErrorType = ApiCallErrorType::AutoError;
    co_return;
  }

  // Token fields: only the road's own, never a caller's stale ones.
  call.form.erase(road::kFieldIdentityToken);
  call.form.erase(road::kFieldGuestToken);
  if (!call.without_auth) {
    if (idToken_ready && !firebase_idToken.empty()) call.form[road::kFieldIdentityToken] = firebase_idToken;
    if (guestAccessToken_ready && !guestAccessToken.empty()) call.form[road::kFieldGuestToken] = guestAccessToken;
  }

  // User id.
  if (!call.without_auth) {
    PlayerData* data = Data();
    if (data && data->user) {
      if (data->user->user_id.empty()) {
        Note("road: " + path + " not sent: the user record has no user id");
        if (call.auto_add) StoreFailedRequest(call);
        r.auto_error = road::kAutoErrorNoUserId;
        r.apiCallErrorType = ApiCallErrorType::AutoError;
        co_return;
      }
      call.form[road::kFieldUserId] = data->user->user_id;
    }
  }

  // App fields.
  MainScript* hub = mainscript.get();
  if (!hub) {
    eng::Log::Error("road: " + path + ": the hub went away; not sent");
    co_return;
  }
  call.form[road::kFieldAppId] = hub->appid;
  call.form[road::kFieldAppVisibility] = hub->app_visibility_code;
  call.form[road::kFieldAppVersion] = eng::Device().appVersion;

  eng::NameValues body(call.form.begin(), call.form.end());

  size_t anyIndex = 0;
  if (call.server_type == ServerTypeAny) {
    int count = static_cast<int>(JoinedServerList().size());
    anyIndex = static_cast<size_t>(eng::Random::Global().Range(0, count));
  }

  // Attempts.
  std::string url;
  for (int attempt = 0; attempt < road::kMaxAttempts; ++attempt) {
    std::string base = ServerBaseFor(call.server_type, anyIndex);
    if (base.empty()) {
      Note("road: " + path + ": no server of type " + call.server_type + " to ask");
      break;
    }
    url = base + path;
    Note("road: POST " + url + " (attempt " + std::to_string(attempt + 1) + ")");
    eng::HttpResponse response = co_await eng::Web::PostForm(url, body, road::kRequestTimeoutSeconds);
    if (response.outcome == eng::HttpOutcome::Success || response.outcome == eng::HttpOutcome::ProtocolError) {
      r.result_str = std::move(response.body);
      r.result = !r.result_str.empty();
      r.server_returned_error = response.status != 200;
      Note("road: " + url + " answered with status " + std::to_string(response.status));
      break;
    }
    Note("road: " + url + " gave no answer (" + response.error + ")");
    if (call.server_type == ServerTypeWebsite) {
      RotateWebsiteServer();
    } else if (call.server_type == ServerTypeAppServer) {
      RotateAppServer();
    } else if (call.server_type == ServerTypeAny) {
      size_t count = JoinedServerList().size();
      anyIndex = count ? (anyIndex + 1) % count : 0;
    }
    if (attempt + 1 < road::kMaxAttempts) Note("road: " + path + ": trying again");
  }

  // Classification.
  if (r.result) {
    GetErrorResultObject error;
    if (ReadServerAnswer(r.result_str, error) && !error.errors.code.empty()) {
      r.server_error_code = error.errors.code;
      r.server_error_explanation = error.errors.message;
    }
  }
  if (!r.result) {
    r.apiCallErrorType = ApiCallErrorType::ConnectionIssues;
    if (!connectionErrorShown) {
      if (ServersUnavailable(call.server_type)) {
        Note("road: no usable server of type " + call.server_type);
        ShowServersUnavailableBanner();
        maintenanceErrorShown = true;
      } else {
        Note("road: no answer from type " + call.server_type + "; finding out why");
        CheckAndShowInternetConnectionError(ServersConcerned(call.server_type));
      }
      connectionErrorShown = true;
    }
  } else if (r.server_returned_error) {
    if (r.server_error_code.empty() || IsInternalErrorCode(r.server_error_code)) {
      r.apiCallErrorType = ApiCallErrorType::InternalServerProblems;
      if (call.show_errors) ShowServerProblemBanner();
    } else {
      r.apiCallErrorType = ApiCallErrorType::BadRequest;
      if (call.show_errors && !Contains(call.exemptions, r.server_error_code))
        ShowBadRequestBanner(BadRequestMessage(r.server_error_explanation, r.server_error_code));
    }
  } else {
    r.apiCallErrorType = ApiCallErrorType::Null;
  }
  Note("road: " + path + (url.empty() ? std::string() : " at " + url) + ": " + ToString(r.apiCallErrorType));

  if (call.auto_add && (r.apiCallErrorType == ApiCallErrorType::ConnectionIssues ||
                        r.apiCallErrorType == ApiCallErrorType::InternalServerProblems)) {
    StoreFailedRequest(call);
  }

  // Working flags; a kind that works again sends its stored requests at once.
  if (call.server_type == ServerTypeWebsite || call.server_type == ServerTypeAppServer) {
    bool& working =
        call.server_type == ServerTypeWebsite ? websiteApiConnectionsWorking : appserverApiConnectionsWorking;
    if (r.result && !working) {
      working = true;
      RetryFailedRequestsFor(call.server_type);
      if (!maintenanceErrorShown) connectionErrorShown = false;
    } else {
      working = r.result;
    }
  }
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
                                          call.api_url, call.without_auth, call.wait_if_no_user_data,
                                          eng::DateTime::Min(), false);
  call.r.auto_sent_to_failed_requests = true;
  Note("road: " + call.api_url + " stored for a later retry");
}

// ---- server choice ------------------------------------------------------------

std::vector<std::string> UserBaseFunctionsScript::JoinedServerList() const {
  std::vector<std::string> joined = websiteurl_array;
  joined.insert(joined.end(), appserverurl_array.begin(), appserverurl_array.end());
  return joined;
}

std::string UserBaseFunctionsScript::ServerBaseFor(const std::string& server_type, size_t anyIndex) const {
  if (server_type == ServerTypeAppServer) return appserverurl;
  if (server_type == ServerTypeWebsiteDefault1)
    return websiteurl_array_default.empty() ? std::string() : websiteurl_array_default[0];
  if (server_type == ServerTypeWebsiteDefault2)
    return websiteurl_array_default.size() < 2 ? std::string() : websiteurl_array_default[1];
  if (server_type == ServerTypeAny) {
    std::vector<std::string> joined = JoinedServerList();
    return joined.empty() ? std::string() : joined[anyIndex % joined.size()];
  }
  return websiteurl;  // the website type, and any text of no known type
}

bool UserBaseFunctionsScript::ServersUnavailable(const std::string& server_type) const {
  if (server_type == ServerTypeWebsite) return websiteurl.empty();
  if (server_type == ServerTypeAppServer) return appserverurl.empty();
  if (server_type == ServerTypeWebsiteDefault1)
    return websiteurl_array_default.empty() || !Contains(websiteurl_array, websiteurl_array_default[0]);
  if (server_type == ServerTypeWebsiteDefault2)
    return websiteurl_array_default.size() < 2 || !Contains(websiteurl_array, websiteurl_array_default[1]);
  if (server_type == ServerTypeAny) return websiteurl.empty() && appserverurl.empty();
  return false;
}

std::vector<std::string> UserBaseFunctionsScript::ServersConcerned(const std::string& server_type) const {
  if (server_type == ServerTypeWebsite) return websiteurl_array;
  if (server_type == ServerTypeAppServer) return appserverurl_array;
  if (server_type == ServerTypeWebsiteDefault1 && !websiteurl_array_default.empty())
    return {websiteurl_array_default[0]};
  if (server_type == ServerTypeWebsiteDefault2 && websiteurl_array_default.size() >= 2)
    return {websiteurl_array_default[1]};
  if (server_type == ServerTypeAny) return JoinedServerList();
  return {};
}

}  // namespace sheep
