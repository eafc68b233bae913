#pragma once
// The AES routine of the game-client request wrapping: the server decrypts
// with the same key text, so the layout of the result is fixed.
#include <string>
#include <string_view>

namespace sheep {

class EncryptionHelperScript {
 public:
  // Base64 of a new random 16-byte IV followed by the AES-CBC / PKCS#7
  // ciphertext of the text. The key is the UTF-8 bytes of the key text: 16,
  // 24 or 32 bytes give AES-128, -192 or -256. Throws eng::crypto::CryptoError
  // on any other key length or when the cipher fails.
  static std::string EncryptStringAes(std::string_view plainText, std::string_view keyText);
};

}  // namespace sheep
