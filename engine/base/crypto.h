#pragma once
// Thin wrappers over OpenSSL. Byte strings are std::string (binary-safe).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace eng::crypto {

struct CryptoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// AES-256-CBC with PKCS#7 padding. key: 32 bytes, iv: 16 bytes.
// Decrypt throws CryptoError on a bad key length or bad padding.
std::string AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain);
std::string AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher);

std::string Sha1(std::string_view data);    // 20 raw bytes
std::string Sha256(std::string_view data);  // 32 raw bytes
std::string HmacSha1(std::string_view key, std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);
std::string HmacSha512(std::string_view key, std::string_view data);
std::string Pbkdf2HmacSha1(std::string_view password, std::string_view salt, int iterations, int length);
std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt, int iterations, int length);

std::string Base64Encode(std::string_view bytes);  // one line, with padding
// Throws CryptoError on text that is not valid Base64.
std::string Base64Decode(std::string_view text);
std::string HexEncode(std::string_view bytes);     // lower case
// Either case; none for an odd length or a character that is no hex digit.
std::optional<std::string> HexDecode(std::string_view hex);

// OpenSSL's RAND_bytes; throws CryptoError when it fails. The client's own
// draws go through the engine's source (SecureRandomBytes), which tests swap.
std::string RandomBytes(size_t n);

// A source of secure random bytes, for the engine to hold.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual std::string Bytes(size_t n) = 0;
};

}  // namespace eng::crypto
