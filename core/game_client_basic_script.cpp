#include "core/game_client_basic_script.h"

#include <exception>
#include <optional>
#include <utility>

#include "core/encryption_helper_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "protocol/application.h"

namespace sheep {

namespace wire = protocol::application;

namespace {

// AES-256 takes exactly 32 key bytes; a key text with any other character
// would change length as UTF-8 and fail, or differ from the server's.
bool IsUsableKey(const std::string& key) {
  if (key.size() != wire::kGameClientKeyLength) return false;
  for (char c : key)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool RecordsExist(MainScript* hub) {
  return hub && hub->GetPlayerData().user.has_value() && hub->GetPlayerData().appUser.has_value();
}

}  // namespace

void GameClientBasicScript::Note(const std::string& text) const { eng::Log::Info("game client: " + text); }

void GameClientBasicScript::Start() { SelectGameClient(); }

void GameClientBasicScript::VisitRefs(eng::RefVisitor& v) { v(mainscript); }

void GameClientBasicScript::SelectGameClient() {
  MainScript* hub = mainscript.get();
  if (!hub) {
    Note("no hub set; no credentials chosen");
    return;
  }
  PlayerData& data = hub->GetPlayerData();
  if (data.user) {
    const std::string& userId = data.user->user_id;
    // Another user's credentials would be refused by the server.
    if (userGameClientBasicInUse && userGameClientBasicInUse->user_id != userId) userGameClientBasicInUse.reset();
    for (const UserGameClientBasic& saved : data.savedUserGameClientBasicList) {
      if (userId.empty() || saved.user_id != userId) continue;
      userGameClientBasicInUse = saved;
      Note("using client " + saved.client_id + " of user " + saved.user_id);
      break;
    }
  }
  if (!data.user || !data.appUser) {
    if (!waitForRecords_.Running()) waitForRecords_ = StartRoutine(SelectWhenRecordsExist(), "SelectGameClient");
    return;
  }
  if (!userGameClientBasicInUse || userGameClientBasicInUse->user_id.empty()) GetNewGameClientBasicCall();
}

eng::Task<> GameClientBasicScript::SelectWhenRecordsExist() {
  eng::Until ready{[this] { return RecordsExist(mainscript.get()); }};
  co_await ready;
  SelectGameClient();
}

eng::RoutineHandle GameClientBasicScript::GetNewGameClientBasicCall() {
  if (fetch_.Running()) return fetch_;
  fetch_ = StartRoutine(FetchCredentials(), "GetNewGameClientBasicCall");
  return fetch_;
}

eng::Task<> GameClientBasicScript::FetchCredentials() {
  eng::Until ready{[this] { return RecordsExist(mainscript.get()); }};
  co_await ready;
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) {
    Note("no account layer set; no credentials asked for");
    co_return;
  }
  FormFields form{{road::kFieldAppId, hub->appid}};
  AppCallResult r =
      co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kGameClientBasicPath,
                                std::move(form),
                                {.show_internal_and_request_errors = true, .wait_if_no_user_data = true});
  if (!r.ok()) {
    Note(std::string("credentials call failed: ") + ToString(r.road.apiCallErrorType) +
         (r.code().empty() ? std::string() : " (" + r.code() + ")"));
    co_return;
  }
  std::optional<UserGameClientBasic> fresh = r.Read<UserGameClientBasic>();
  if (!fresh || fresh->client_id.empty() || fresh->client_secret_key.empty()) {
    Note("credentials answer holds no credentials; nothing changed");
    co_return;
  }
  hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().user) {
    Note("the user record went away; the credentials are not kept");
    co_return;
  }
  PlayerData& data = hub->GetPlayerData();
  const std::string userId = data.user->user_id;
  std::erase_if(data.savedUserGameClientBasicList,
                [&](const UserGameClientBasic& saved) { return saved.user_id == userId; });
  fresh->user_id = userId;
  userGameClientBasicInUse = *fresh;
  data.savedUserGameClientBasicList.push_back(std::move(*fresh));
  Note("new client " + userGameClientBasicInUse->client_id + " for user " + userId);
}

std::optional<GameClientBasicScript::Form> GameClientBasicScript::AddGameClientFields(Form form) {
  MainScript* hub = mainscript.get();
  if (!hub || !userGameClientBasicInUse || userGameClientBasicInUse->client_id.empty() ||
      userGameClientBasicInUse->client_secret_key.empty()) {
    Note("no credentials in use; the form is not wrapped");
    return std::nullopt;
  }
  const UserGameClientBasic& client = *userGameClientBasicInUse;
  const PlayerData& data = hub->GetPlayerData();
  std::optional<std::string> userId;
  if (data.user) userId = data.user->user_id;
  const std::string key = BuildKeyText(client.client_secret_key, hub->appid, userId, client.month);
  if (!IsUsableKey(key)) {
    Note("the credentials give no usable key; the form is not wrapped");
    return std::nullopt;
  }

  const int64_t nonce = NextRequestNonce(client.request_nonce);
  form[wire::kFieldGameClientTime] = std::to_string(hub->GetServerCorrectedUnixMs());
  form[wire::kFieldGameClientNonce] = std::to_string(nonce);
  form[wire::kFieldGameClientInnerId] = client.client_id;
  std::string payload;
  try {
    eng::json::Json plain = eng::json::Json::object();
    for (auto& [name, value] : form) plain[name] = std::move(value);
    // Throws on a text that is not UTF-8.
    payload = EncryptionHelperScript::EncryptStringAes(plain.dump(), key);
  } catch (const std::exception&) {
    Note("the form could not be wrapped");
    return std::nullopt;
  }
  userGameClientBasicInUse->request_nonce = nonce;
  KeepInUseSaved();
  return Form{{wire::kFieldGameClientOuterId, userGameClientBasicInUse->client_id},
              {wire::kFieldGameClientPayload, std::move(payload)}};
}

void GameClientBasicScript::StepRequestNonceBack() {
  if (!userGameClientBasicInUse) return;
  userGameClientBasicInUse->request_nonce = PreviousRequestNonce(userGameClientBasicInUse->request_nonce);
  KeepInUseSaved();
}

void GameClientBasicScript::KeepInUseSaved() {
  MainScript* hub = mainscript.get();
  if (!hub || !userGameClientBasicInUse) return;
  for (UserGameClientBasic& saved : hub->GetPlayerData().savedUserGameClientBasicList) {
    if (saved.client_id != userGameClientBasicInUse->client_id || saved.user_id != userGameClientBasicInUse->user_id)
      continue;
    saved.request_nonce = userGameClientBasicInUse->request_nonce;
  }
}

std::string GameClientBasicScript::FitTextRight(std::string_view text, size_t length) {
  return wire::FitTextRight(text, length);
}

std::string GameClientBasicScript::BuildKeyText(std::string_view secret, std::string_view appid,
                                                const std::optional<std::string>& userId, int month) {
  return wire::GameClientKeyText(secret, appid, userId ? std::string_view(*userId) : wire::kGameClientDefaultUserIdText,
                                 month);
}

int64_t GameClientBasicScript::NextRequestNonce(int64_t nonce) {
  const int64_t m = wire::kGameClientNonceModulus;
  return ((nonce % m) + m) % m + 1;
}

int64_t GameClientBasicScript::PreviousRequestNonce(int64_t nonce) {
  const int64_t m = wire::kGameClientNonceModulus;
  return (((nonce % m) + m) % m + m - 1) % m;
}

}  // namespace sheep
