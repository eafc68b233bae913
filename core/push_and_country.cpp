// Two small reports to the website: the push client's registration token, so
// that the server can address push messages to this device, and once per
// player data the country of a user record that has none. The token never
// reaches the log.
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "protocol/account_info.h"

namespace sheep {

namespace {

namespace info = protocol::account_info;

// The device's region as a two-letter ISO 3166 code; none when it names no region.
std::optional<std::string> RegionCode(std::string region) {
  // The size test also turns away an empty region and three-character ones such as "419"; "de"
  // passes and comes back as "DE".
  if (region.size() != 2) return std::nullopt;
  for (char& c : region) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return region;
}

// The whole text as a 32-bit whole number; a country id is never negative.
std::optional<int32_t> CountryId(std::string_view text) {
  int32_t value = 0;
  // from_chars skips no spaces and stops at the first character that does not fit, so end must be
  // compared too: "49" gives 49, while "49x" parses 49 but ends early and is refused. "2147483648"
  // does not fit and sets error.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

void UserBaseFunctionsScript::RegisterPushHandlers() {
  pushMessaging_ = eng::Natives::Get<eng::PushMessaging>();
  if (!pushMessaging_) {
    Note("no push client on this device; push tokens and messages are not handled");
    return;
  }
  // The handlers hold a Ref instead of this and ask it on every call, so an event that comes when
  // get() gives null is dropped.
  eng::Ref<UserBaseFunctionsScript> self(this);
  pushTokenListener_ = pushMessaging_->tokenReceived.Add([self](const std::string& token) {
    if (UserBaseFunctionsScript* account = self.get()) account->OnCloudMessagingTokenReceived(token);
  });
  pushMessageListener_ = pushMessaging_->messageReceived.Add([self](const eng::PushMessage& message) {
    if (UserBaseFunctionsScript* account = self.get()) account->OnCloudMessageReceived(message);
  });
}

// Needs the two listener handles kept by RegisterPushHandlers. Clearing pushMessaging_ makes a
// second call do nothing.
void UserBaseFunctionsScript::UnregisterPushHandlers() {
  if (!pushMessaging_) return;
  pushMessaging_->tokenReceived.Remove(pushTokenListener_);
  pushMessaging_->messageReceived.Remove(pushMessageListener_);
  pushMessaging_ = nullptr;
}

void UserBaseFunctionsScript::OnCloudMessagingTokenReceived(const std::string& token) {
  PlayerData* data = Data();
  if (token.empty() || !data) return;
  const Text& sent = data->last_sent_firebase_cloud_messaging_token;
  // Skips a token the server has accepted and one that is still on its way, so a repeated event
  // sends nothing twice.
  if ((sent && *sent == token) || token == pushTokenInFlight_) return;
  // Set before the routine starts, because SendPushToken clears it and that clear must not be
  // overwritten afterwards.
  pushTokenInFlight_ = token;
  // A refused start (inactive object) must not hold the token back for the rest of the run.
  if (!StartRoutine(SendPushToken(token), "SendPushToken")) pushTokenInFlight_.clear();
}

eng::Task<> UserBaseFunctionsScript::SendPushToken(std::string token) {
  MainScript* hub = mainscript.get();
  if (!hub) {
    pushTokenInFlight_.clear();
    co_return;
  }
  FormFields form{{protocol::kFieldAppId, hub->appid},
                  {protocol::kFieldAppVisibility, hub->app_visibility_code},
                  {info::kFieldTokenType, info::kPushTokenTypeValue},
                  {info::kFieldPushToken, token}};
  AppCallResult r = co_await AppCall(ServerTypeWebsite, info::kPushTokenPath, std::move(form));
  // A newer token may have arrived during the wait. If A was sent and B is now in flight, the
  // answer for A must leave B marked, or a repeat of B would be sent again.
  if (pushTokenInFlight_ == token) pushTokenInFlight_.clear();
  // Fetched after the wait, since the player data may have gone meanwhile.
  PlayerData* data = Data();
  if (!data) co_return;
  if (r.ok()) {
    data->last_sent_firebase_cloud_messaging_token = token;
    Note("push token accepted by the server");
  } else {
    eng::Log::Warn(std::string("account: push token not accepted (") + ToString(r.road.apiCallErrorType) +
                   (r.code().empty() ? "" : ", " + r.code()) + "); it is sent again with the next token");
  }
}

eng::Task<> UserBaseFunctionsScript::CountryLookupOnceRoutine() {
  eng::Until userKnown{[this] {
    PlayerData* d = Data();
    return d && d->user.has_value();
  }};
  co_await userKnown;
  PlayerData* data = Data();
  if (!data || !data->user) co_return;
  if (data->user->country_id != 0 || data->everTriedGettingUserCountry) co_return;
  // Set before the request, so a failed lookup counts as the one try. The table's Always class
  // puts it back to false at the next reset, and then this routine may ask again.
  data->everTriedGettingUserCountry = true;
  co_await TryToGetUserCountryByIP();
}

eng::Task<> UserBaseFunctionsScript::TryToGetUserCountryByIP() {
  std::optional<std::string> region = RegionCode(eng::Device().region);
  if (!region) {
    Note("country lookup: the device names no region; not asked");
    co_return;
  }
  FormFields form{{info::kFieldRegion, *region}};
  AppCallResult r =
      co_await AppCall(ServerTypeWebsite, info::kCountryPath, std::move(form), {.wait_if_no_user_data = true});
  PlayerData* data = Data();
  // The user record may have been reset while the call was out.
  if (!data || !data->user) co_return;
  if (!r.ok()) {
    Note(std::string("country lookup: no country (") + ToString(r.road.apiCallErrorType) + ")");
    co_return;
  }
  std::optional<std::string> value = r.Value(info::kCountryIdPath);
  // A missing value, an empty one and one that CountryId refuses all end as no id, so country_id
  // keeps what it had.
  std::optional<int32_t> id = value && !value->empty() ? CountryId(*value) : std::nullopt;
  if (!id) {
    eng::Log::Warn("account: country lookup answer holds no country id; nothing stored");
    co_return;
  }
  data->user->country_id = *id;
  Note("country lookup: country " + std::to_string(*id) + " stored");
}

}  // namespace sheep
