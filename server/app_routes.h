#pragma once
// The local server's side of the account's start-up calls:
//   - user check (website): the caller's user record, with its app account;
//   - general info (website and application servers): server time, required
//     and suggested app versions and maintenance entries. The one-time code is
//     checked within one time step either way to slow down scripted polling;
//     it proves nothing about the caller and the answer holds nothing personal;
//   - first call (application server): the caller's app-user record, made on
//     the first call;
//   - reactivation (website): the caller's deleted app account becomes active.
// The user is always the verified token's; a user-id field naming anyone else
// is refused (403).
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "protocol/common.h"
#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct AppRouteOptions {
  // The clients' defaults; a client may be set up with others.
  std::string oneTimeCodeSecret = protocol::kDefaultGeneralInfoCodeSecret;
  int64_t oneTimeCodeStepSeconds = protocol::kDefaultGeneralInfoCodeStepSeconds;
  // The server's clock in Unix ms; the system clock when empty.
  std::function<int64_t()> nowMs;
};

// Routes go through `gate` when one is given (control scripts, at-most-once rule).
void RegisterAppRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr, AppRouteOptions options = {});

// Records of the stand-in, for a test or a prepared state.
struct WebsiteUser {
  std::string user_name, full_name, visible_name;
  std::string state;         // empty: active; or the deleted or set-for-deletion state
  std::string problem_code;  // when set, the user check refuses with this error code
  std::string user_name_tag, visible_name_tied;
  std::string birthday;  // "yyyy-MM-dd"; empty: not shared
  std::string level_str, points_str;
  int country_id = 0;  // 0: not known
  int admin_level = 0;  // 2 or more: a moderator
};
void SetWebsiteUser(State& state, const std::string& userId, const WebsiteUser& user);
// Within a change of the state: where the user check keeps a user's record,
// and a user's app account (made empty when missing).
nlohmann::json& UserRecordIn(Records& doc, const std::string& userId);
nlohmann::json& AppAccountRecordIn(Records& doc, const std::string& userId, const std::string& appId);
// The user's record that the user check answers from, within a change of the state.
nlohmann::json& WebsiteUserRecord(Records& doc, const std::string& userId);
// The app account of a user for an app id: empty state is active.
void SetAppAccountState(State& state, const std::string& userId, const std::string& appId,
                        const std::string& accountState);
std::string AppAccountState(const State& state, const std::string& userId, const std::string& appId);

struct GeneralInfo {
  std::string required_version, suggested_version;  // empty: not sent
  nlohmann::json maintenance_info = nlohmann::json::array();
};
void SetGeneralInfo(State& state, const GeneralInfo& info);

}  // namespace sheep::server
