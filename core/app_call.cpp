/*
 * Sends a call to the server, sorts its raw result into one outcome and lets the answer change the
 * game's state. AppCall awaits ModularApiCall, wraps the result in an AppCallResult, which
 * classifies it on construction, and runs ApplyCallEffects before the caller gets it back. A
 * caller thus finds currencies and objectives already handed to their managers where its
 * CallPolicy asks for that. The policy can also have a failure start a settings refresh, which
 * runs as its own routine and is not waited for.
 */
#include "core/app_call.h"

#include <algorithm>

#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/returned_updated_currency_info.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "daily/updated_daily_objectives.h"
#include "engine/core/log.h"

namespace sheep {

const char* ToString(CallOutcome outcome) {
  switch (outcome) {
    case CallOutcome::Ok: return "ok";
    case CallOutcome::Refused: return "refused";
    case CallOutcome::NoAnswer: return "no answer";
    case CallOutcome::NotSent: return "not sent";
    case CallOutcome::ServerFailed: return "server failed";
  }
  return "?";
}

CallOutcome ClassifyOutcome(const ModularApiCallResult& road) {
  switch (road.apiCallErrorType) {
    // No error type is not yet success: without a result the call still counts as unanswered.
    case ApiCallErrorType::Null: return road.result ? CallOutcome::Ok : CallOutcome::NoAnswer;
    case ApiCallErrorType::AutoError: return CallOutcome::NotSent;
    case ApiCallErrorType::ConnectionIssues: return CallOutcome::NoAnswer;
    case ApiCallErrorType::BadRequest: return CallOutcome::Refused;
    case ApiCallErrorType::InternalServerProblems: return CallOutcome::ServerFailed;
  }
  return CallOutcome::NoAnswer;
}

// Members are initialised in the order the class declares them, so outcome must stay declared
// before road; otherwise it would be worked out from a result already moved away.
AppCallResult::AppCallResult(ModularApiCallResult r) : outcome(ClassifyOutcome(r)), road(std::move(r)) {}

// Parses at most once, on first use, and remembers a failure as well. Text that does not parse, or
// whose top level is no object, such as "[1,2]", gives null. The pointer leads into this object
// and must not outlive it.
const eng::json::Json* AppCallResult::Doc() const {
  if (!parsed_) {
    parsed_ = true;
    if (road.result) {
      eng::json::Parsed<eng::json::Json> parsed = eng::json::Parse(road.result_str);
      if (parsed.doc && parsed.doc->is_object()) doc_ = std::move(parsed.doc);
    }
  }
  return doc_ ? &*doc_ : nullptr;
}

std::optional<std::string> AppCallResult::Value(std::string_view path) const {
  if (!road.result) return std::nullopt;
  return GetJsonValueByPath(road.result_str, path);
}

void AppCallResult::WarnMisfit(const std::string& message) const { eng::Log::Warn("answer: " + message); }

namespace {

// A list of repair codes replaces the general repair setting: with the list {"A"} and
// OnErrorAnswer, a refusal with code "B" starts nothing.
bool StartsRepair(const AppCallResult& r, const CallPolicy& policy) {
  if (policy.repair_without_answer && !r.answered() && !r.road.server_returned_error) return true;
  if (!policy.repair_codes.empty())
    return r.refused() && std::any_of(policy.repair_codes.begin(), policy.repair_codes.end(),
                                      [&](const char* code) { return code && r.code() == code; });
  switch (policy.repair) {
    case CallRepair::Never: return false;
    case CallRepair::OnErrorCode: return r.errorCode();
    case CallRepair::OnErrorAnswer: return r.errorAnswer();
  }
  return false;
}

}  // namespace

eng::Task<AppCallResult> UserBaseFunctionsScript::AppCall(std::string server_type, std::string api_url,
                                                          FormFields form, ModularApiCallOptions options,
                                                          CallPolicy policy) {
  ModularApiCallResult road = co_await ModularApiCall(std::move(server_type), std::move(api_url), std::move(form),
                                                      options);
  AppCallResult r(std::move(road));
  ApplyCallEffects(r, policy);
  co_return r;
}

void UserBaseFunctionsScript::ApplyCallEffects(const AppCallResult& r, const CallPolicy& policy) {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  if (r.ok() && policy.apply_currencies)
    if (CurrencyFunctionsScript* currencies = currencyFunctionsScript.get())
      currencies->ApplyUpdatedCurrencyInfo(r.Read<ReturnedUpdatedCurrencyInfoArray>(), policy.currency_effect);
  if (r.ok() && policy.apply_objectives) {
    if (DailyObjectivesManagerScript* objectives = hub->dailyObjectivesManagerScript.get())
      objectives->ApplyUpdatedDailyObjectives(ReadUpdatedDailyObjectives(r));
    else
      eng::Log::Warn("answer: no objectives manager in the scene; the objective updates are not taken in");
  }
  // The last argument asks for the throttled form of the refresh, since many calls may fail close
  // together.
  if (StartsRepair(r, policy))
    StartRoutine(RefreshSettingsPanelRoutine(nullptr, false, true), "RefreshSettingsPanelRoutine");
}

}  // namespace sheep
