#pragma once
// Time-based one-time codes (RFC 6238 over RFC 4226 truncation).
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

enum class TotpAlgorithm { Sha1, Sha256, Sha512 };

class Totp {
 public:
  // The code for the time step holding unixSeconds, as `digits` decimal digits with
  // leading zeros. digits: 1..10 (at 10 the 31-bit value is written whole).
  // Throws std::invalid_argument for digits outside 1..10, a step below 1 or a time
  // before t0.
  static std::string Generate(std::string_view secret, int64_t unixSeconds, int digits,
                              int64_t stepSeconds = 30, TotpAlgorithm algorithm = TotpAlgorithm::Sha1,
                              int64_t t0 = 0);
};

}  // namespace eng
