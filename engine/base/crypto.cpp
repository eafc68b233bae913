/*
 * Encrypts, hashes, derives keys and converts bytes to and from text, with OpenSSL doing the
 * cryptography. The public AES, hash, HMAC and PBKDF2 functions only choose an algorithm or
 * direction and pass it to a shared helper. A helper sizes its output string first, lets OpenSSL
 * write into it, and trims it where the final length is known only afterwards. Nothing is
 * remembered between calls. OpenSSL failures surface as CryptoError, while HexDecode answers
 * malformed text with nullopt.
 */
#include "engine/base/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace eng::crypto {
namespace {

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Gives OpenSSL a place to write within the string's present size, so the string must be sized
// before the call.
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// Several OpenSSL calls take lengths as int. A size above INT_MAX would change value in the cast,
// so it throws instead.
int CheckedLength(size_t n) {
  if (n > static_cast<size_t>(INT_MAX)) throw CryptoError("input too large");
  return static_cast<int>(n);
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string AesCbc(std::string_view key, std::string_view iv, std::string_view in, bool encrypt) {
  // OpenSSL gets the key and IV as bare pointers and reads 32 and 16 bytes from them, so a shorter
  // view would be read past its end.
  if (key.size() != 32) throw CryptoError("AES key must be 32 bytes");
  if (iv.size() != 16) throw CryptoError("AES IV must be 16 bytes");
  // Only decryption needs whole blocks; encryption pads input of any length.
  if (!encrypt && in.size() % 16 != 0) throw CryptoError("cipher text is not a whole number of blocks");
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) throw CryptoError("cannot create cipher context");
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, Bytes(key), Bytes(iv), encrypt ? 1 : 0) != 1)
    throw CryptoError("cipher init failed");
  // Padding adds 1 to 16 bytes, so one extra block is enough: 20 bytes of plain text become 32,
  // and 16 also become 32.
  std::string out(in.size() + 16, '\0');
  int len = 0;
  if (EVP_CipherUpdate(ctx.get(), Bytes(out), &len, Bytes(in), CheckedLength(in.size())) != 1)
    throw CryptoError("cipher update failed");
  int tail = 0;
  // Writes after the len bytes already produced. When decrypting, this step checks and removes the
  // padding; an empty cipher text passes the length check above but fails here, having no padded
  // block.
  if (EVP_CipherFinal_ex(ctx.get(), Bytes(out) + len, &tail) != 1)
    throw CryptoError(encrypt ? "cipher final failed" : "bad padding or wrong key");
  out.resize(static_cast<size_t>(len + tail));
  return out;
}

std::string Digest(const EVP_MD* md, std::string_view data) {
  std::string out(static_cast<size_t>(EVP_MD_get_size(md)), '\0');
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), Bytes(out), &len, md, nullptr) != 1)
    throw CryptoError("digest failed");
  out.resize(len);
  return out;
}

std::string Hmac(const EVP_MD* md, std::string_view key, std::string_view data) {
  // A null key pointer means "reuse the previous key" to OpenSSL, so an empty key
  // still needs a valid address.
  static const unsigned char kEmpty = 0;
  const unsigned char* k = key.empty() ? &kEmpty : Bytes(key);
  // Large enough for the longest digest OpenSSL has; the resize below cuts it to the real length,
  // such as 20 bytes for SHA-1.
  std::string out(EVP_MAX_MD_SIZE, '\0');
  unsigned int len = 0;
  if (!HMAC(md, k, CheckedLength(key.size()), Bytes(data), data.size(), Bytes(out), &len))
    throw CryptoError("HMAC failed");
  out.resize(len);
  return out;
}

std::string Pbkdf2(const EVP_MD* md, std::string_view password, std::string_view salt, int iterations,
                   int length) {
  if (iterations < 1) throw CryptoError("PBKDF2 needs at least one iteration");
  if (length < 0) throw CryptoError("PBKDF2 length must not be negative");
  std::string out(static_cast<size_t>(length), '\0');
  // Zero length gives an empty string without calling OpenSSL, but only after the iteration count
  // has been checked.
  if (length == 0) return out;
  if (PKCS5_PBKDF2_HMAC(password.data(), CheckedLength(password.size()), Bytes(salt),
                        CheckedLength(salt.size()), iterations, md, length, Bytes(out)) != 1)
    throw CryptoError("PBKDF2 failed");
  return out;
}

// Leaves out '=', so Base64Decode rejects padding anywhere but in the final places it has already
// counted.
bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

std::string AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain) {
  return AesCbc(key, iv, plain, true);
}

std::string AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher) {
  return AesCbc(key, iv, cipher, false);
}

std::string Sha1(std::string_view data) { return Digest(EVP_sha1(), data); }
std::string Sha256(std::string_view data) { return Digest(EVP_sha256(), data); }

std::string HmacSha1(std::string_view key, std::string_view data) { return Hmac(EVP_sha1(), key, data); }
std::string HmacSha256(std::string_view key, std::string_view data) {
  return Hmac(EVP_sha256(), key, data);
}
std::string HmacSha512(std::string_view key, std::string_view data) {
  return Hmac(EVP_sha512(), key, data);
}

std::string Pbkdf2HmacSha1(std::string_view password, std::string_view salt, int iterations, int length) {
  return Pbkdf2(EVP_sha1(), password, salt, iterations, length);
}

std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt, int iterations, int length) {
  return Pbkdf2(EVP_sha256(), password, salt, iterations, length);
}

std::string Base64Encode(std::string_view bytes) {
  // Four characters for each started group of three bytes, plus one for the terminating NUL that
  // EVP_EncodeBlock writes. Five bytes need 4 * 2 + 1 = 9; the call returns 8 and the resize drops
  // the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int len = EVP_EncodeBlock(Bytes(out), Bytes(bytes), CheckedLength(bytes.size()));
  out.resize(static_cast<size_t>(len));
  return out;
}

std::string Base64Decode(std::string_view text) {
  // EVP_DecodeBlock skips blanks and counts padding as zero bytes, so the text is
  // checked here first: whole quads, the alphabet only, at most two '=' at the end.
  if (text.size() % 4 != 0) throw CryptoError("Base64 text length is not a multiple of 4");
  // Stops at two, so in "====" the second '=' from the left is still checked as a character and
  // refused.
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  for (size_t i = 0; i < text.size() - pad; ++i)
    if (!IsBase64Char(text[i])) throw CryptoError("invalid Base64 character");
  if (text.empty()) return {};
  std::string out(text.size() / 4 * 3, '\0');
  int len = EVP_DecodeBlock(Bytes(out), Bytes(text), CheckedLength(text.size()));
  if (len < 0) throw CryptoError("invalid Base64 text");
  // Padding was decoded as zero bytes, which are cut off here: "QUI=" decodes to 3 bytes, less 1
  // for the padding, leaving "AB".
  out.resize(static_cast<size_t>(len) - pad);
  return out;
}

std::string HexEncode(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, because a negative char would shift to a negative index into kDigits. Byte 0xaf
  // gives "af".
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

// Reads two digits per byte: "4f" is 4 * 16 + 15 = 79. Empty text is valid and gives an empty
// string, so callers must tell that apart from nullopt.
std::optional<std::string> HexDecode(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return out;
}

std::string RandomBytes(size_t n) {
  std::string out(n, '\0');
  // A request for zero bytes returns an empty string without touching the random source.
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), CheckedLength(n)) != 1)
    throw CryptoError("secure random source failed");
  return out;
}

}  // namespace eng::crypto
