#pragma once
// The application server's calls: the first call, which makes or reads the
// caller's app-user record. General info is in common.h.
#include "protocol/common.h"

namespace protocol::application {

inline constexpr const char* kFirstCallPath = "/app/first_call";
using protocol::kFieldLanguage;
inline constexpr const char* AppAccountDeletedErrorCode = "app_account_deleted";

}  // namespace protocol::application
