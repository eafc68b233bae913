/*
 * Signs in guests without credentials and answers two questions about the stored users.
 * GuestSignIn makes a random user id and refresh token, stores both in one change of the state and
 * hands the token to the client. RegisterAccountRoutes binds it to the server's state and puts it
 * behind the gate if there is one. UserCount and IsGuestUser read the same "accounts.users"
 * records.
 */
#include "server/account_routes.h"

#include "protocol/common.h"
#include "protocol/website.h"
#include "server/clock.h"
#include "server/tokens.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace website = protocol::website;

constexpr const char* kAccountsKey = "accounts";
constexpr const char* kUsersKey = "users";
// A guest's user id: this prefix, then random hex.
constexpr const char* kGuestUserIdPrefix = "g";

Reply GuestSignIn(State& state, const Request& request) {
  std::string appId = request.Field(protocol::kFieldAppId);
  if (appId.empty()) return ErrorAnswer(400, website::kCodeMissingAppId, "the app id is needed");

  std::string userId = RandomHex(kGuestUserIdPrefix, 12);
  std::string refreshToken = RandomHex(website::kGuestRefreshTokenPrefix, 32);
  int64_t now = UnixMsNow();
  // The user and its refresh token are kept together or not at all.
  bool kept = state.Update([&](Records& doc) {
    // AppId was checked above, but visibility code and version are stored as sent, so they may be
    // empty.
    doc.At(kAccountsKey, kUsersKey, userId) = {
        {"guest", true},
        {"created_ms", now},
        {"app_id", appId},
        {"app_visibility_code", request.Field(protocol::kFieldAppVisibility)},
        {"app_version", request.Field(protocol::kFieldAppVersion)}};
    AddGuestTo(doc, refreshToken, userId);
  });
  // A token that was not stored could never be renewed, so the client gets the failure and no
  // token.
  if (!kept) return NotKeptAnswer();
  return JsonReply(
      {{protocol::kSuccessPath, protocol::kSuccessMarker}, {website::kFieldGuestRefreshToken, refreshToken}});
}

}  // namespace

void RegisterAccountRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  State& state = server.state();
  Handler guest = [&state](const Request& request) { return GuestSignIn(state, request); };
  if (gate) guest = gate->Guard(LocalServer::Kind::Website, std::move(guest));
  server.AddWebsiteRoute(website::kGuestSignInPath, std::move(guest), {.postOnly = true});
}

size_t UserCount(const State& state) {
  size_t n = 0;
  state.Read([&](const Records& doc) {
    n = doc.Count(kAccountsKey, kUsersKey);
  });
  return n;
}

bool IsGuestUser(const State& state, const std::string& userId) {
  bool guest = false;
  state.Read([&](const Records& doc) {
    const json* user = doc.Find(kAccountsKey, kUsersKey, userId);
    // An unknown id or a record that is no object counts as not a guest; the object check comes
    // first because value() throws on other types.
    guest = user && user->is_object() && user->value("guest", false);
  });
  return guest;
}

}  // namespace sheep::server
