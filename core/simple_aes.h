#pragma once
// The cipher of the save files: AES-256-CBC with PKCS#7 padding over the
// UTF-8 text, one fixed 16-byte IV, and a key derived from the passphrase by
// SHA-1 (PBKDF1 carried past 20 bytes). IV and derivation are the file format:
// changing either makes every existing save unreadable.
#include <string>
#include <string_view>

namespace sheep {

class SimpleAES {
 public:
  static constexpr std::string_view kIv = "SheepFlockSaveIV";
  static_assert(kIv.size() == 16, "the IV text must be exactly 16 bytes");

  // Base64 (standard alphabet, padded, one line) of the ciphertext.
  static std::string Encrypt(std::string_view plainText, std::string_view passphrase);
  // Throws eng::crypto::CryptoError when the text is not Base64, the
  // ciphertext length or padding is wrong, or the result is not UTF-8 (as a
  // wrong passphrase usually gives). Blanks around the text are ignored.
  static std::string Decrypt(std::string_view base64Text, std::string_view passphrase);

  // The 32 key bytes for a passphrase. Derived keys are cached per passphrase
  // for the run; neither is ever logged.
  static std::string DeriveKey(std::string_view passphrase);
};

}  // namespace sheep
