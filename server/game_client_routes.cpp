/*
 * Issues game-client credentials and opens the wrapped forms made with them. IssueCredentials
 * stores a record for each new client id and answers with a secret derived from the server key, so
 * the secret can be rebuilt later from the id alone. OpenGameClientForm goes the other way: it
 * finds the record, checks its owner, rebuilds the key, decrypts and reads the payload, and last
 * of all moves the stored counter forward. Both need the server key to stay the same, since
 * another key would change the secret of every client already issued.
 */
#include "server/game_client_routes.h"

#include <utility>

#include "engine/base/crypto.h"
#include "engine/base/date_time.h"
#include "engine/base/json_fields.h"
#include "protocol/application.h"
#include "protocol/common.h"
#include "server/app_route_helpers.h"
#include "server/clock.h"
#include "server/tokens.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace crypto = eng::crypto;
namespace wire = protocol::application;

constexpr const char* kRoot = "game_client";
constexpr const char* kClients = "clients";
constexpr const char* kServerKeySection = "server";
constexpr const char* kServerKeyKey = "key";
// Counts decoded bytes; the stored hex text is twice as long, 64 digits.
constexpr size_t kServerKeyBytes = 32;
constexpr const char* kClientIdPrefix = "gc_";
constexpr size_t kClientIdBytes = 16;

struct ClientRecord {
  std::string user_id, app_id;
  int month = 0;
};

std::string Text(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Gives 0 for a missing field or one that is not an integer, so a record without a usable
// highest_nonce reads as a client that has sent nothing yet.
int64_t Whole(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// A key counts when it is hex text that decodes to exactly kServerKeyBytes; anything else reads as
// no key, which lets ServerKey write a new one over it.
std::optional<std::string> UsableKey(const Records& doc) {
  const json* hex = doc.Find(kRoot, kServerKeySection, kServerKeyKey);
  if (!hex || !hex->is_string()) return std::nullopt;
  std::optional<std::string> key = crypto::HexDecode(hex->get<std::string>());
  if (!key || key->size() != kServerKeyBytes) return std::nullopt;
  return key;
}

std::optional<std::string> ReadServerKey(const State& state) {
  std::optional<std::string> key;
  state.Read([&](const Records& doc) { key = UsableKey(doc); });
  return key;
}

// Made the first time a state needs one; the first key written stays.
std::optional<std::string> ServerKey(State& state) {
  if (auto key = ReadServerKey(state)) return key;
  std::string fresh = RandomHex("", kServerKeyBytes);
  state.Update([&](Records& doc) {
    // Looks again inside the update, since another call may have written a key after the read
    // above; replacing that one would break the secrets already made from it.
    if (!UsableKey(doc)) doc.At(kRoot, kServerKeySection, kServerKeyKey) = fresh;
  });
  // Read back instead of returning `fresh`, because the key that stands may be the one another
  // call wrote.
  return ReadServerKey(state);
}

// Base64url without padding: 43 ASCII characters of 6 bits each.
std::string ClientSecret(std::string_view serverKey, std::string_view clientId) {
  // The 32 digest bytes give 44 Base64 characters, the last of them a single '=', which leaves the
  // 43.
  std::string text = crypto::Base64Encode(crypto::HmacSha256(serverKey, clientId));
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

// App, user and month come from the stored record and not from the request, so the month stays
// that of the issue, even when a form arrives in a later one.
std::string KeyText(const std::string& secret, const ClientRecord& client) {
  return wire::GameClientKeyText(secret, client.app_id, client.user_id, client.month);
}

std::optional<ClientRecord> FindClient(const State& state, const std::string& clientId) {
  std::optional<ClientRecord> found;
  state.Read([&](const Records& doc) {
    const json* record = doc.Find(kRoot, kClients, clientId);
    if (!record || !record->is_object()) return;
    found = ClientRecord{Text(*record, "user_id"), Text(*record, "app_id"), static_cast<int>(Whole(*record, "month"))};
  });
  return found;
}

// The payload's JSON object; none when it does not open under the key.
std::optional<eng::json::Json> OpenPayload(const std::string& payload, const std::string& key) {
  std::string plain;
  try {
    std::string bytes = crypto::Base64Decode(payload);
    // The first 16 bytes are the IV and the rest is ciphertext in whole 16-byte blocks, so the
    // least length is 32: the IV and one block.
    if (bytes.size() < 32 || bytes.size() % 16 != 0) return std::nullopt;
    plain = crypto::AesCbcDecrypt(key, std::string_view(bytes).substr(0, 16), std::string_view(bytes).substr(16));
  } catch (const crypto::CryptoError&) {
    return std::nullopt;
  }
  // Decryption without an error does not prove that the key was right, so the plain text must
  // still turn out to be UTF-8 and a JSON object.
  if (!eng::json::IsValidUtf8(plain)) return std::nullopt;
  eng::json::Parsed<eng::json::Json> parsed = eng::json::Parse(plain, 2);
  if (!parsed.doc || !parsed.doc->is_object()) return std::nullopt;
  return std::move(parsed.doc);
}

// The inner form when it is one of texts for this client, with a usable
// counter and a time near the server's.
std::optional<GameClientForm> ReadInnerForm(const eng::json::Json& inner, const std::string& clientId, int64_t nowMs) {
  GameClientForm form;
  form.client_id = clientId;
  std::optional<int64_t> time, nonce;
  bool sameClient = false;
  for (const auto& [name, value] : inner.items()) {
    // Numbers must arrive as text too: "7" is read, while a bare 7 refuses the whole form.
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (name == wire::kFieldGameClientTime) time = WholeNumber<int64_t>(text);
    else if (name == wire::kFieldGameClientNonce) nonce = WholeNumber<int64_t>(text);
    else if (name == wire::kFieldGameClientInnerId) sameClient = text == clientId;
    else form.fields.emplace_back(name, text);
  }
  // The counter runs from 1 to the modulus, both included; 0 stands for a client that has sent
  // nothing, as IssueCredentials stores it.
  if (!sameClient || !time || !nonce || *nonce < 1 || *nonce > wire::kGameClientNonceModulus) return std::nullopt;
  // The distance counts in both directions: a form stamped 300000 ms before or after the server's
  // time passes, one at 300001 ms does not.
  int64_t off = *time > nowMs ? *time - nowMs : nowMs - *time;
  if (off > kGameClientTimeWindowMs) return std::nullopt;
  form.request_nonce = *nonce;
  form.time_ms = *time;
  return form;
}

OpenedGameClientForm Refused(int status, const char* code, const char* message) {
  return OpenedGameClientForm{std::nullopt, ErrorAnswer(status, code, message)};
}

// Each call makes a further client and leaves the caller's earlier ones as they are. Nothing is
// handed out until the record is kept, so a caller gets no credentials that the server would not
// recognise.
Reply IssueCredentials(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  std::string appId = request.Field(protocol::kFieldAppId);
  if (appId.empty()) return ErrorAnswer(400, wire::kCodeGameClientInvalid, "the app id is missing");
  std::optional<std::string> key = ServerKey(state);
  if (!key) return NotKeptAnswer();
  std::string clientId = RandomHex(kClientIdPrefix, kClientIdBytes);
  int month = eng::DateTime::FromUnixMs(nowMs).Month();
  bool kept = state.Update([&](Records& doc) {
    doc.At(kRoot, kClients, clientId) = {
        {"user_id", caller.user_id}, {"app_id", appId}, {"month", month}, {"highest_nonce", 0}};
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply({{"user_id", caller.user_id},
                    {"client_id", clientId},
                    {"client_secret_key", ClientSecret(*key, clientId)},
                    {"request_nonce", 0},
                    {"month", month}});
}

}  // namespace

std::string GameClientForm::Field(std::string_view name) const {
  for (const auto& [key, value] : fields)
    if (key == name) return value;
  return {};
}

bool GameClientNonceFollows(int64_t highest, int64_t nonce) {
  const int64_t m = wire::kGameClientNonceModulus;
  if (nonce < 1 || nonce > m) return false;
  // Nothing usable is stored yet, so whichever counter in range comes first is accepted.
  if (highest < 1 || highest > m) return true;
  // Ahead by at most half the ring counts as later, so the top is followed by
  // 1 and a form from before the wrap stays refused after it.
  const int64_t ahead = ((nonce - highest) % m + m) % m;
  // On a ring of 10 with 9 as the highest, 10, 1, 2, 3 and 4 follow (1 to 5 ahead), while 8 is 9
  // ahead and 9 itself 0 ahead, and both are refused.
  return ahead >= 1 && ahead <= m / 2;
}

// The counter is written after all other checks have passed, so a form refused by one of them does
// not use it up.
OpenedGameClientForm OpenGameClientForm(State& state, const Request& request, const RoadCaller& caller,
                                        int64_t nowMs) {
  const std::string clientId = request.Field(wire::kFieldGameClientOuterId);
  std::optional<ClientRecord> client = clientId.empty() ? std::nullopt : FindClient(state, clientId);
  std::optional<std::string> serverKey = ReadServerKey(state);
  // One answer for an unknown client and another user's, so it tells nothing.
  if (!client || !serverKey || client->user_id.empty() || client->user_id != caller.user_id)
    return Refused(403, wire::kCodeGameClientInvalid, "the game client is not valid");

  std::optional<eng::json::Json> inner =
      OpenPayload(request.Field(wire::kFieldGameClientPayload), KeyText(ClientSecret(*serverKey, clientId), *client));
  std::optional<GameClientForm> form = inner ? ReadInnerForm(*inner, clientId, nowMs) : std::nullopt;
  if (!form) return Refused(400, wire::kCodeGameClientPayloadInvalid, "the wrapped form is not valid");

  bool fresh = false;
  bool kept = state.Update([&](Records& doc) {
    fresh = false;
    // Looked up again because the record may have changed since FindClient; comparing and writing
    // the counter within one update keeps two copies of a form from both passing.
    const json* record = doc.Find(kRoot, kClients, clientId);
    if (!record || !record->is_object()) return;
    if (!GameClientNonceFollows(Whole(*record, "highest_nonce"), form->request_nonce)) return;
    doc.At(kRoot, kClients, clientId)["highest_nonce"] = form->request_nonce;
    fresh = true;
  });
  // A form whose counter could not be kept is not handed on, because the same counter could then
  // pass again.
  if (!kept) return OpenedGameClientForm{std::nullopt, NotKeptAnswer()};
  if (!fresh) return Refused(409, wire::kCodeGameClientNonceUsed, "the request counter was used before");
  return OpenedGameClientForm{std::move(form), {}};
}

void RegisterGameClientRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, GameClientRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  State& state = server.state();
  ServerKey(state);  // made now, so the first calls do not race for it
  // Holds the state by reference, so the state must live as long as the handler can be called.
  CallerHandler issue = [&state, nowMs = std::move(options.nowMs)](const Request& r, const RoadCaller& c) {
    return IssueCredentials(state, r, c, nowMs());
  };
  AddSignedInAppRoute(server, gate, wire::kGameClientBasicPath, std::move(issue));
}

}  // namespace sheep::server
