/*
 * Turns text into Base64 ciphertext and back with a key derived from a passphrase. Both directions
 * get their key from DeriveKey, which keeps a small cache shared by all callers behind a mutex,
 * because one derivation takes about a hundred hashes. Decrypting undoes the steps in reverse and
 * then checks the resulting text.
 */
#include "core/simple_aes.h"

#include <map>
#include <mutex>

#include "engine/base/crypto.h"
#include "engine/base/json_fields.h"

namespace sheep {

namespace {

constexpr int kHashRounds = 100;  // PBKDF1 iteration count
constexpr size_t kKeySize = 32;
constexpr size_t kMaxCachedKeys = 8;  // the game uses one or two passphrases per run

std::string DeriveUncached(std::string_view passphrase) {
  // B = SHA-1 applied 99 times; key = SHA-1(B) followed by the first 12 bytes of SHA-1("1" + B).
  std::string b = eng::crypto::Sha1(passphrase);
  // One hash before the loop and 98 inside it (i from 1 to 98) make the 99.
  for (int i = 1; i < kHashRounds - 1; ++i) b = eng::crypto::Sha1(b);
  std::string key = eng::crypto::Sha1(b);
  const std::string second = eng::crypto::Sha1("1" + b);
  // SHA-1 gives 20 bytes, so 32 - 20 = 12 are taken from the second hash.
  key.append(second, 0, kKeySize - key.size());
  return key;
}

std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// The lock covers lookup, derivation and insertion, so two threads never change the map at once.
// The key is returned as a copy, which stays valid when a ninth passphrase clears the cache.
std::string SimpleAES::DeriveKey(std::string_view passphrase) {
  static std::mutex mutex;
  static std::map<std::string, std::string, std::less<>> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(passphrase); it != cache.end()) return it->second;
  if (cache.size() >= kMaxCachedKeys) cache.clear();
  return cache.emplace(std::string(passphrase), DeriveUncached(passphrase)).first->second;
}

std::string SimpleAES::Encrypt(std::string_view plainText, std::string_view passphrase) {
  return eng::crypto::Base64Encode(eng::crypto::AesCbcEncrypt(DeriveKey(passphrase), kIv, plainText));
}

std::string SimpleAES::Decrypt(std::string_view base64Text, std::string_view passphrase) {
  const std::string cipher = eng::crypto::Base64Decode(TrimBlanks(base64Text));
  std::string plain = eng::crypto::AesCbcDecrypt(DeriveKey(passphrase), kIv, cipher);
  // A wrong passphrase can produce valid padding by chance, so the text itself is tested as well.
  if (!eng::json::IsValidUtf8(plain)) throw eng::crypto::CryptoError("decrypted text is not UTF-8");
  return plain;
}

}  // namespace sheep
