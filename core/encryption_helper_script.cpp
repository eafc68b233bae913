/*
 * Encrypts a text with AES-CBC through OpenSSL and returns the IV and ciphertext as one Base64
 * string. The key length chooses the cipher before any random bytes are drawn. A failed check or
 * cipher call throws, so no partial result is returned.
 */
#include "core/encryption_helper_script.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

#include "engine/base/crypto.h"
#include "engine/runtime/random_sources.h"

namespace sheep {
namespace {

const EVP_CIPHER* CipherForKey(size_t keyBytes) {
  switch (keyBytes) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: throw eng::crypto::CryptoError("AES key text must be 16, 24 or 32 bytes");
  }
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::string EncryptionHelperScript::EncryptStringAes(std::string_view plainText, std::string_view keyText) {
  const EVP_CIPHER* cipher = CipherForKey(keyText.size());
  // OpenSSL takes lengths as int; the margin leaves room for the padding block.
  if (plainText.size() > static_cast<size_t>(INT_MAX - 32)) throw eng::crypto::CryptoError("input too large");
  const std::string iv = eng::SecureRandomBytes(16);
  if (iv.size() != 16) throw eng::crypto::CryptoError("random source gave a short IV");

  // The smart pointer frees the context on the throwing paths too.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, Bytes(keyText), Bytes(iv)) != 1)
    throw eng::crypto::CryptoError("cipher init failed");
  // IV first, then the ciphertext (at most one block longer than the text).
  std::string out = iv;
  out.resize(iv.size() + plainText.size() + 16);
  auto* dst = reinterpret_cast<unsigned char*>(out.data()) + iv.size();
  int len = 0, tail = 0;
  if (EVP_EncryptUpdate(ctx.get(), dst, &len, Bytes(plainText), static_cast<int>(plainText.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), dst + len, &tail) != 1)
    throw eng::crypto::CryptoError("cipher failed");
  // Cuts the spare room: a 5-byte text reserves 16 + 5 + 16 = 37 bytes but fills 32, the IV and
  // one padded block.
  out.resize(iv.size() + static_cast<size_t>(len + tail));
  return eng::crypto::Base64Encode(out);
}

}  // namespace sheep
