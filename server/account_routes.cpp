#include "server/account_routes.h"

#include <chrono>

#include "core/modular_api_call_result.h"
#include "core/user_base_functions_script.h"
#include "engine/base/crypto.h"

namespace sheep::server {

namespace {

using nlohmann::json;

constexpr const char* kAccountsKey = "accounts";

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

const json* Users(const json& doc) {
  auto accounts = doc.find(kAccountsKey);
  if (accounts == doc.end() || !accounts->is_object()) return nullptr;
  auto users = accounts->find("users");
  return users != accounts->end() && users->is_object() ? &*users : nullptr;
}

Reply GuestSignIn(State& state, const Request& request) {
  std::string appId = request.Field(road::kFieldAppId);
  if (appId.empty()) return ErrorAnswer(400, "missing_app_id", "the app id is needed");

  std::string userId = "g" + eng::crypto::HexEncode(eng::crypto::RandomBytes(12));
  std::string refreshToken = "grt_" + eng::crypto::HexEncode(eng::crypto::RandomBytes(32));
  int64_t now = NowMs();
  state.Update([&](json& doc) {
    json& accounts = doc[kAccountsKey];
    if (!accounts.is_object()) accounts = json::object();
    json& users = accounts["users"];
    if (!users.is_object()) users = json::object();
    users[userId] = {{"guest", true},
                     {"created_ms", now},
                     {"app_id", appId},
                     {"app_visibility_code", request.Field(road::kFieldAppVisibility)},
                     {"app_version", request.Field(road::kFieldAppVersion)}};
  });
  AddGuest(state, refreshToken, userId);
  return JsonReply({{road::kSuccessPath, road::kSuccessMarker}, {road::kFieldGuestRefreshToken, refreshToken}});
}

}  // namespace

void RegisterAccountRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  State& state = server.state();
  Handler guest = [&state](const Request& request) { return GuestSignIn(state, request); };
  if (gate) guest = gate->Guard(LocalServer::Kind::Website, std::move(guest));
  server.AddWebsiteRoute(UserBaseFunctionsScript::kGuestSignInPath, std::move(guest));
}

size_t UserCount(const State& state) {
  size_t n = 0;
  state.Read([&](const json& doc) {
    if (const json* users = Users(doc)) n = users->size();
  });
  return n;
}

bool IsGuestUser(const State& state, const std::string& userId) {
  bool guest = false;
  state.Read([&](const json& doc) {
    const json* users = Users(doc);
    if (!users) return;
    auto it = users->find(userId);
    guest = it != users->end() && it->is_object() && it->value("guest", false);
  });
  return guest;
}

}  // namespace sheep::server
