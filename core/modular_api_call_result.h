#pragma once
// The outcome of one call on the request road, and the road's fixed texts.
// What travels on the wire comes from protocol/ under the road's names.
#include <cstdint>
#include <string>
#include <utility>

#include "protocol/common.h"
#include "protocol/website.h"

namespace sheep {

namespace road {

// Every call to the servers: at most this many posts, each with this time-out.
inline constexpr int kMaxAttempts = 4;
inline constexpr double kRequestTimeoutSeconds = 10;

// Server types; the same texts are kept in stored failed requests.
inline constexpr const char* kServerTypeWebsite = "website";
inline constexpr const char* kServerTypeAppServer = "app_server";
inline constexpr const char* kServerTypeWebsiteDefault1 = "website_default_1";
inline constexpr const char* kServerTypeWebsiteDefault2 = "website_default_2";
inline constexpr const char* kServerTypeAny = "any";

// Joins server type and path into the key of the duplicate rule.
inline constexpr const char* kWaitingKeySeparator = "|";

// Form fields the road adds.
using protocol::kFieldAppId;
using protocol::kFieldAppVersion;
using protocol::kFieldAppVisibility;
using protocol::kFieldGuestToken;
using protocol::kFieldIdentityToken;
using protocol::kFieldRequestId;
using protocol::kFieldUserId;
using protocol::website::kFieldGuestRefreshToken;

// Guest-token renewal.
using protocol::kSuccessMarker;
using protocol::kSuccessPath;
using protocol::website::kGuestRenewalPath;

// auto_error texts: the request was not sent.
inline constexpr const char* kAutoErrorAlreadyWaiting = "already_waiting_for_user_data";
inline constexpr const char* kAutoErrorNoToken = "no_usable_identity_token";
inline constexpr const char* kAutoErrorNoUserId = "user_record_without_user_id";

// Error codes by which a server says it failed, not the request.
using protocol::kInternalErrorCodes;
// Refusals of the road's calls.
using protocol::kCodeInvalidRefreshToken;
using protocol::kCodeInvalidToken;
using protocol::kCodeUserMismatch;

// Bad-request banner message: explanation, separator, label, code, closing.
inline constexpr const char* kBadRequestSeparator = " ";
inline constexpr const char* kBadRequestCodeLabel = "(code: ";
inline constexpr const char* kBadRequestCodeClosing = ")";

// Banners.
inline constexpr const char* kErrorIcon = "icons/error";
inline constexpr const char* kMaintenanceIcon = "icons/maintenance";
inline constexpr const char* kServerProblemText = "Something went wrong on our servers. Please try again later.";
inline constexpr const char* kServerProblemKey = "road_server_problem";
inline constexpr const char* kErrorTitle = "Error";
inline constexpr const char* kErrorTitleKey = "road_error_title";
inline constexpr const char* kServersUnavailableTitle = "Servers unavailable";
inline constexpr const char* kServersUnavailableTitleKey = "road_servers_unavailable_title";
inline constexpr const char* kServersUnavailableText =
    "Our servers are being maintained right now. Please try again a little later.";
inline constexpr const char* kServersUnavailableTextKey = "road_servers_unavailable_text";

// How long a call waits for a token while no sign-in exists that could give one.
inline constexpr double kNoSignInTokenWaitSeconds = 10;

}  // namespace road

struct ModularApiCallResult {
  enum class ApiCallErrorType : int32_t {
    Null = 0,                    // no error
    AutoError = 1,               // not sent: a precondition failed
    ConnectionIssues = 2,        // no answer body
    BadRequest = 3,              // the server refused the request with an error code
    InternalServerProblems = 4,  // the server failed
  };

  bool result = false;            // an answer with a non-empty body arrived
  std::string result_str;         // the answer body, unchanged; empty when nothing arrived
  std::string auto_error;         // set only when the request was not sent
  bool server_returned_error = false;  // HTTP status other than 200
  std::string server_error_code;
  std::string server_error_explanation;
  bool auto_sent_to_failed_requests = false;
  ApiCallErrorType apiCallErrorType = ApiCallErrorType::Null;

  ModularApiCallResult() = default;
  ModularApiCallResult(bool result_, std::string result_str_, std::string auto_error_, bool server_returned_error_,
                       std::string server_error_code_, std::string server_error_explanation_,
                       bool auto_sent_to_failed_requests_, ApiCallErrorType apiCallErrorType_)
      : result(result_),
        result_str(std::move(result_str_)),
        auto_error(std::move(auto_error_)),
        server_returned_error(server_returned_error_),
        server_error_code(std::move(server_error_code_)),
        server_error_explanation(std::move(server_error_explanation_)),
        auto_sent_to_failed_requests(auto_sent_to_failed_requests_),
        apiCallErrorType(apiCallErrorType_) {}
};

using ApiCallErrorType = ModularApiCallResult::ApiCallErrorType;

// For log lines.
constexpr const char* ToString(ApiCallErrorType type) {
  switch (type) {
    case ApiCallErrorType::Null:
      return "Null";
    case ApiCallErrorType::AutoError:
      return "AutoError";
    case ApiCallErrorType::ConnectionIssues:
      return "ConnectionIssues";
    case ApiCallErrorType::BadRequest:
      return "BadRequest";
    case ApiCallErrorType::InternalServerProblems:
      return "InternalServerProblems";
  }
  return "?";
}

}  // namespace sheep
