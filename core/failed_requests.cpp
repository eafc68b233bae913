// Stored failed requests: sent again every 60 s and as soon as their server
// kind works again; dropped once accepted, refused or four months old.
#include <algorithm>
#include <stdexcept>

#include "core/failed_server_request.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "farm/light_bulb_cabinet_script.h"

namespace sheep {

namespace {

constexpr double kFirstPassSeconds = 5;
constexpr double kPassSeconds = 60;
// A retry still marked running after this long is taken as lost (app closed
// mid-retry) and may start again.
constexpr double kInTryOverrideSeconds = 15;
constexpr int kMaxAgeMonths = 4;

// The failure time as the server reads it in a retry.
constexpr const char* kFieldFailTime = "utc_fail_time";

// Fields the road adds fresh to every send; a stored form keeps none of them.
// Saves written before the road stripped them may still hold some.
void StripRoadCredentials(FormFields& form) {
  form.erase(road::kFieldIdentityToken);
  form.erase(road::kFieldGuestToken);
  form.erase(road::kFieldUserId);
}

const std::string* RequestIdOf(const FailedServerRequest& r) {
  auto it = r.form_serialized.find(road::kFieldRequestId);
  return it == r.form_serialized.end() || it->second.empty() ? nullptr : &it->second;
}

// The request id tells stored requests apart; saves from before it fall back
// to failure time, server type and path.
bool SameRequest(const FailedServerRequest& a, const FailedServerRequest& b) {
  const std::string* ida = RequestIdOf(a);
  const std::string* idb = RequestIdOf(b);
  if (ida || idb) return ida && idb && *ida == *idb;
  return a.utcFailTime == b.utcFailTime && a.server_type == b.server_type && a.api_url == b.api_url;
}

bool TooOld(const FailedServerRequest& r, const eng::DateTime& now) {
  try {
    return r.utcFailTime.AddMonths(kMaxAgeMonths) < now;
  } catch (const std::out_of_range&) {
    return false;  // four months past the end of the calendar: not old
  }
}

eng::DateTime ServerNow(const MainScript* hub) {
  return hub ? hub->GetServerCorrectedNow() : eng::Time::DeviceUtcNow();
}

}  // namespace

eng::Task<> UserBaseFunctionsScript::FailedRequestRetryLoop() {
  co_await eng::Seconds{kFirstPassSeconds};
  for (;;) {
    RetryFailedRequestsFor(ServerTypeWebsite);
    RetryFailedRequestsFor(ServerTypeAppServer);
    co_await eng::Seconds{kPassSeconds};
  }
}

void UserBaseFunctionsScript::RetryFailedRequestsFor(const std::string& server_type) {
  PlayerData* data = Data();
  if (!data) return;
  eng::DateTime now = ServerNow(mainscript.get());
  // A retry may end (and change the list) while this walk starts the next one.
  const std::vector<FailedServerRequest> snapshot = data->failedServerRequests;
  int started = 0;
  for (const FailedServerRequest& seen : snapshot) {
    if (seen.server_type != server_type) continue;
    if (seen.inTry && !(seen.lastTryTime.AddSeconds(kInTryOverrideSeconds) < now)) continue;
    auto& list = data->failedServerRequests;
    auto live =
        std::find_if(list.begin(), list.end(), [&](const FailedServerRequest& r) { return SameRequest(r, seen); });
    if (live == list.end()) continue;
    StripRoadCredentials(live->form_serialized);
    // Marked before the start: a retry that ends at once must find the mark to clear.
    live->inTry = true;
    live->lastTryTime = now;
    FailedServerRequest request = *live;
    StartRoutine(TryAgainFailedServerRequest(std::move(request)), "TryAgainFailedServerRequest");
    ++started;
  }
  if (started > 0)
    Note("retrying " + std::to_string(started) + " stored request(s) of type " + server_type + "; " +
         std::to_string(data->failedServerRequests.size()) + " stored");
}

eng::Task<> UserBaseFunctionsScript::TryAgainFailedServerRequest(FailedServerRequest failedRequest) {
  FormFields form = failedRequest.form_serialized;
  StripRoadCredentials(form);
  form[kFieldFailTime] = failedRequest.utcFailTime.WithKind(eng::DateTime::Kind::Utc).ToIso8601();

  auto call = ModularApiCall(failedRequest.server_type, failedRequest.api_url, std::move(form),
                             {.without_auth = failedRequest.without_auth,
                              .wait_if_no_user_data = failedRequest.wait_if_no_user_data});
  ModularApiCallResult result = co_await call;

  PlayerData* data = Data();
  if (!data) co_return;
  auto& list = data->failedServerRequests;
  const CallOutcome outcome = ClassifyOutcome(result);
  bool noAnswer = outcome != CallOutcome::Ok;
  bool refused = outcome == CallOutcome::Refused;
  bool old = TooOld(failedRequest, ServerNow(mainscript.get()));
  if (noAnswer && !refused && !old) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const FailedServerRequest& r) { return SameRequest(r, failedRequest); });
    if (it != list.end()) it->inTry = false;
    Note("stored request " + failedRequest.api_url + " kept: " + ToString(result.apiCallErrorType));
    co_return;
  }
  size_t removed = std::erase_if(list, [&](const FailedServerRequest& r) { return SameRequest(r, failedRequest); });
  Note("stored request " + failedRequest.api_url + (refused ? " refused" : old ? " too old" : " accepted") +
       "; removed " + std::to_string(removed));
  AfterRetryDispatch(&failedRequest, result);
}

void UserBaseFunctionsScript::AfterRetryDispatch(const FailedServerRequest* failedRequest,
                                                 const ModularApiCallResult& result) {
  if (!failedRequest) {
    eng::Log::Warn("account: a retried request went missing; its answer is not applied");
    return;
  }
  // Other requests took effect locally when they were first made.
  if (failedRequest->server_type != ServerTypeAppServer || failedRequest->api_url != LightBulbCabinetScript::kFixPath)
    return;
  MainScript* hub = mainscript.get();
  auto* cabinet = hub ? hub->lightBulbCabinetScript.get() : nullptr;
  if (!cabinet) {
    Note("no light-bulb cabinet in the scene; its late answer is not applied");
    return;
  }
  cabinet->ApplyLightBulbCabinetFixResult(result);
}

}  // namespace sheep
