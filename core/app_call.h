#pragma once
// One application call over the request road, classified once, with the
// common effects that most answers ask for. A feature branches on the small
// outcome and writes only its own state changes; the road's own record stays
// underneath for the few that need it (stored-request retries, late answers).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/modular_api_call_result.h"
#include "engine/base/json_fields.h"

namespace sheep {

enum class CallOutcome : uint8_t {
  Ok,            // the server accepted the request and answered
  Refused,       // the server refused it with an error code of its own
  NoAnswer,      // no answer body arrived
  NotSent,       // a precondition failed before anything was sent
  ServerFailed,  // the server said it failed (an internal code, or none)
};

const char* ToString(CallOutcome outcome);

// When a call starts the account repair (a fresh user record from the server,
// throttled) so that a local change the server turned down is undone.
enum class CallRepair : uint8_t {
  Never,
  OnErrorCode,    // the server answered with any error code, its refusals and its named failures
  OnErrorAnswer,  // the server answered with an error, with or without a code
};

// Which common effects run after the call; every effect is off unless set.
// Trivially destructible like the road's options, for the same reason.
struct CallPolicy {
  bool apply_currencies = false;  // take the answer's `updated_currency_info` on success
  bool currency_effect = false;   // with it, the spread effect towards the counters
  bool apply_objectives = false;  // take the answer's objective updates on success
  CallRepair repair = CallRepair::Never;
  // When not empty, only a refusal with one of these codes starts the repair:
  // a list of the build's fixed codes, which outlives every call.
  std::span<const char* const> repair_codes;
  // Also when the server said nothing (no answer, or not sent): whether the
  // change took effect is then unknown.
  bool repair_without_answer = false;
};
static_assert(std::is_trivially_destructible_v<CallPolicy>);

namespace call_policy {
// Reads only: nothing is applied and nothing repaired.
inline constexpr CallPolicy kFetch{};
// Spends at the server what the client already took: the answer's amounts
// and objectives are applied, and an error with a code brings back the
// server's record.
inline constexpr CallPolicy kPaidAction{
    .apply_currencies = true, .apply_objectives = true, .repair = CallRepair::OnErrorCode};
// Grants: like a paid action, with the credited amounts flying to the counters.
inline constexpr CallPolicy kClaim{.apply_currencies = true,
                                   .currency_effect = true,
                                   .apply_objectives = true,
                                   .repair = CallRepair::OnErrorCode};
}  // namespace call_policy

class AppCallResult {
 public:
  AppCallResult() = default;
  explicit AppCallResult(ModularApiCallResult road);

  CallOutcome outcome = CallOutcome::NotSent;
  ModularApiCallResult road;  // the road's own record

  bool ok() const { return outcome == CallOutcome::Ok; }
  bool refused() const { return outcome == CallOutcome::Refused; }
  bool refused(std::string_view code) const { return refused() && road.server_error_code == code; }
  // The server answered with an error (a refusal or a failure).
  bool errorAnswer() const { return outcome == CallOutcome::Refused || outcome == CallOutcome::ServerFailed; }
  // The server answered with an error that carries a code.
  bool errorCode() const { return errorAnswer() && !road.server_error_code.empty(); }
  // A body arrived, whatever it says.
  bool answered() const { return road.result; }
  const std::string& code() const { return road.server_error_code; }
  const std::string& body() const { return road.result_str; }

  // The body read leniently as T: members that do not fit keep their
  // defaults, and each misfit is logged by name (never the body). None when
  // nothing arrived or the body is not a JSON object.
  template <class T>
  std::optional<T> Read() const {
    const eng::json::Json* doc = Doc();
    if (!doc) return std::nullopt;
    T record{};
    if (!eng::json::ReadLenient(*doc, record, [this](const std::string& m) { WarnMisfit(m); })) return std::nullopt;
    return record;
  }
  // The body as a JSON object, parsed once; null when there is none.
  const eng::json::Json* Doc() const;
  // The value at a dotted path of the body, as text (see GetJsonValueByPath).
  std::optional<std::string> Value(std::string_view path) const;

 private:
  void WarnMisfit(const std::string& message) const;
  mutable std::optional<eng::json::Json> doc_;
  mutable bool parsed_ = false;
};

CallOutcome ClassifyOutcome(const ModularApiCallResult& road);

}  // namespace sheep
