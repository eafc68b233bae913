/*
 * Turns a secret and a time into a short decimal code: the time becomes a step number, an HMAC is
 * taken over that number, and four bytes of the result are reduced to the wanted digits. Nothing
 * is kept between calls.
 */
#include "engine/base/totp.h"

#include <stdexcept>

#include "engine/base/crypto.h"

namespace eng {

std::string Totp::Generate(std::string_view secret, int64_t unixSeconds, int digits, int64_t stepSeconds,
                           TotpAlgorithm algorithm, int64_t t0) {
  if (digits < 1 || digits > 10) throw std::invalid_argument("one-time code digits must be 1..10");
  if (stepSeconds < 1) throw std::invalid_argument("one-time code step must be at least 1 s");
  // An earlier time would wrap the unsigned subtraction below into a huge step number.
  if (unixSeconds < t0) throw std::invalid_argument("one-time code time is before its start");

  // Difference computed unsigned: t0 may be far below zero.
  uint64_t counter = (static_cast<uint64_t>(unixSeconds) - static_cast<uint64_t>(t0)) /
                     static_cast<uint64_t>(stepSeconds);
  std::string message(8, '\0');
  // Highest byte first: 59 s with a 30 s step is step 1, so seven zero bytes and then a 1.
  for (int i = 7; i >= 0; --i) {
    message[static_cast<size_t>(i)] = static_cast<char>(counter & 0xff);
    counter >>= 8;
  }

  std::string mac;
  switch (algorithm) {
    case TotpAlgorithm::Sha1: mac = crypto::HmacSha1(secret, message); break;
    case TotpAlgorithm::Sha256: mac = crypto::HmacSha256(secret, message); break;
    case TotpAlgorithm::Sha512: mac = crypto::HmacSha512(secret, message); break;
    default: throw std::invalid_argument("unknown one-time code algorithm");
  }

  auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(mac[i])); };
  // At most 15, so the last byte read is index 18, which fits even the 20 bytes of SHA-1.
  size_t offset = byte(mac.size() - 1) & 0x0f;
  uint64_t value = ((byte(offset) & 0x7f) << 24) | (byte(offset + 1) << 16) | (byte(offset + 2) << 8) |
                   byte(offset + 3);

  // Needs 64 bits, since ten digits make it 10^10.
  uint64_t modulus = 1;
  for (int i = 0; i < digits; ++i) modulus *= 10;
  value %= modulus;

  // Filled from the right over zeros, so 42 with six digits gives 000042.
  std::string code(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0 && value > 0; --i) {
    code[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return code;
}

}  // namespace eng
