#pragma once
// What travels the same way to every server kind: the fields the request road
// adds to each call, the answer records every call may get, the codes of the
// usual refusals and failures, and the general-info poll that the website and
// the application servers both answer.
#include <cstddef>
#include <cstdint>

namespace protocol {

// Form fields the road adds.
inline constexpr const char* kFieldIdentityToken = "id_token";
inline constexpr const char* kFieldGuestToken = "guest_access_token";  // also the renewal answer's key
inline constexpr const char* kFieldUserId = "user_id";
inline constexpr const char* kFieldAppId = "app_id";
inline constexpr const char* kFieldAppVisibility = "app_visibility_code";
inline constexpr const char* kFieldAppVersion = "app_version";
// One id per logical request, kept across attempts and stored retries, so the
// server applies a request at most once.
inline constexpr const char* kFieldRequestId = "request_id";
// The user check's and the first call's.
inline constexpr const char* kFieldLanguage = "language";

// The client's app id, the one the local server serves unless told others.
inline constexpr const char* kClientAppId = "com.tolvern.sheepflock";

// {"result":"success"}: an answer that carries no record of its own.
inline constexpr const char* kSuccessPath = "result";
inline constexpr const char* kSuccessMarker = "success";

// Every refusal: {"errors":{"code":CODE,"message":TEXT}}.
inline constexpr const char* kErrorsKey = "errors";
inline constexpr const char* kErrorCodeKey = "code";
inline constexpr const char* kErrorMessageKey = "message";

// Codes by which a server says it failed, not the request.
inline constexpr const char* kCodeInternalError = "internal_error";
inline constexpr const char* kCodeServerError = "server_error";
inline constexpr const char* kCodeDatabaseError = "database_error";
inline constexpr const char* kInternalErrorCodes[] = {kCodeInternalError, kCodeServerError, kCodeDatabaseError};

// Refusals of a signed-in call.
inline constexpr const char* kCodeInvalidToken = "invalid_token";
inline constexpr const char* kCodeUserMismatch = "user_mismatch";
// A refresh token the server does not know (guest or identity session).
inline constexpr const char* kCodeInvalidRefreshToken = "invalid_refresh_token";
// No call at that address, or not with that method.
inline constexpr const char* kCodeNotFound = "not_found";
inline constexpr const char* kCodeMethodNotAllowed = "method_not_allowed";
// A form whose names or values are not UTF-8 text.
inline constexpr const char* kCodeInvalidText = "invalid_text";
// A form field whose name or value is longer than the server takes for it.
inline constexpr const char* kCodeFieldTooLong = "field_too_long";
// An app_id that is not one of the apps the server serves.
inline constexpr const char* kCodeUnknownAppId = "unknown_app_id";
// A request id already used by the same caller for a request with other fields.
inline constexpr const char* kCodeRequestIdReused = "request_id_reused";
// A request id that is not 1 to kMaxRequestIdLength characters of
// [A-Za-z0-9_-]; the client sends 32 hex digits.
inline constexpr const char* kCodeInvalidRequestId = "invalid_request_id";
inline constexpr size_t kMaxRequestIdLength = 64;
// Every payment the caller's balances cannot cover: gems, cash or materials.
inline constexpr const char* kCodeNotEnoughCurrency = "not_enough_currency";

// States of a user or app account in answers; empty is active.
inline constexpr const char* DeletedAccountState = "deleted";
inline constexpr const char* SetForDeletionAccountState = "set_for_deletion";

// General info: no tokens, a one-time code instead.
inline constexpr const char* kGeneralInfoPath = "/general/info";
inline constexpr const char* kFieldOneTimeCode = "code";
inline constexpr const char* kServerTimePath = "server_time_ms";
inline constexpr const char* kRequiredVersionPath = "app_versions.required";
inline constexpr const char* kSuggestedVersionPath = "app_versions.suggested";
inline constexpr const char* kCodeInvalidOneTimeCode = "invalid_one_time_code";
// The one-time code: TOTP with HMAC-SHA-256 from the Unix epoch. Clients may
// configure other secrets and steps; these are what both ends start with.
inline constexpr const char* kDefaultGeneralInfoCodeSecret = "Woolly-Meadow-General-Info-5b8e";
inline constexpr int64_t kDefaultGeneralInfoCodeStepSeconds = 30;
inline constexpr int kGeneralInfoCodeDigits = 10;

}  // namespace protocol
