#pragma once
// The application server's calls: the first call, which makes or reads the
// caller's app-user record. General info is in common.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/common.h"

namespace protocol::application {

inline constexpr const char* kFirstCallPath = "/app/first_call";
using protocol::kFieldLanguage;
inline constexpr const char* AppAccountDeletedErrorCode = "app_account_deleted";

// ---- game-client credentials and wrapped forms ---------------------------------
// The credentials call (signed in; form: the app id) answers a credentials record.
inline constexpr const char* kGameClientBasicPath = "/app/game_client/credentials";
// A wrapped form is the outer client id and the payload: Base64 of a random
// 16-byte IV followed by the AES-256-CBC ciphertext of a JSON object of texts,
// which holds the caller's fields, the time, the counter and the inner client id.
inline constexpr const char* kFieldGameClientOuterId = "client_id";
inline constexpr const char* kFieldGameClientPayload = "client_payload";
inline constexpr const char* kFieldGameClientTime = "gc_time_ms";
inline constexpr const char* kFieldGameClientNonce = "gc_request_nonce";
inline constexpr const char* kFieldGameClientInnerId = "gc_client_id";
// The counter runs 1..kGameClientNonceModulus and then starts at 1 again.
inline constexpr int64_t kGameClientNonceModulus = 2147483647;
// The key text: the last kGameClientKeyLength characters of
//   secret + app-id piece + user-id piece + decimal(month * multiplier + addend),
// each piece cut to its last characters or padded on the left with the pad
// character. The pieces after the secret stay short (at most 6 + 6 + 2 for the
// months the server issues), so that at least 16 characters of the secret
// remain in the key; the whole app id would leave only a few.
inline constexpr size_t kGameClientKeyLength = 32;
inline constexpr size_t kGameClientAppIdPieceLength = 6;
inline constexpr size_t kGameClientUserIdPieceLength = 6;
inline constexpr char kGameClientPadCharacter = '~';
inline constexpr const char* kGameClientDefaultUserIdText = "nouser";
inline constexpr int64_t kGameClientMonthMultiplier = 3;
inline constexpr int64_t kGameClientMonthAddend = 17;

// The last `length` characters of `text` (UTF-8 characters, not bytes), or
// `text` padded on the left with the pad character to that length.
inline std::string FitTextRight(std::string_view text, size_t length) {
  auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  size_t count = 0;
  for (char c : text) count += starts(c) ? 1 : 0;
  if (count <= length) return std::string(length - count, kGameClientPadCharacter) + std::string(text);
  size_t drop = count - length, at = 0;
  for (; at < text.size(); ++at) {
    if (!starts(text[at])) continue;
    if (drop == 0) break;
    --drop;
  }
  return std::string(text.substr(at));
}

// The key text both sides build from the secret, the app id, the user id and the month.
inline std::string GameClientKeyText(std::string_view secret, std::string_view appId, std::string_view userId,
                                     int64_t month) {
  std::string joined(secret);
  joined += FitTextRight(appId, kGameClientAppIdPieceLength);
  joined += FitTextRight(userId, kGameClientUserIdPieceLength);
  joined += std::to_string(month * kGameClientMonthMultiplier + kGameClientMonthAddend);
  return FitTextRight(joined, kGameClientKeyLength);
}
// Refusals of a wrapped form: the client is unknown or not the caller's; the
// payload does not open, is no form of texts, or its time is far from the
// server's; the counter was used before.
inline constexpr const char* kCodeGameClientInvalid = "game_client_invalid";
inline constexpr const char* kCodeGameClientPayloadInvalid = "game_client_payload_invalid";
inline constexpr const char* kCodeGameClientNonceUsed = "game_client_nonce_used";

}  // namespace protocol::application
