/*
 * Checks Totp::Generate against the table of RFC 6238 and then its parameters one by one. The
 * counter is (time - start) / step, rounded down, and the code is the tail of a number derived
 * from its HMAC. Later tests reuse the seeds and times of the table.
 */
#include "engine/base/totp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng {
namespace {

// Raw key bytes, not Base32 text, as long as the digest they go with: 20, 32 and 64 bytes.
const std::string kSeed20 = "12345678901234567890";
const std::string kSeed32 = "12345678901234567890123456789012";
const std::string kSeed64 = "1234567890123456789012345678901234567890123456789012345678901234";

// Times are Unix seconds. Codes are text, because a number would lose the leading zero of
// "07081804".
struct Vector {
  int64_t time;
  const char* sha1;
  const char* sha256;
  const char* sha512;
};

// The published table of RFC 6238: 8 digits, 30 s steps from 0.
const std::vector<Vector> kVectors = {
    {59, "94287082", "46119246", "90693936"},
    {1111111109, "07081804", "68084774", "25091201"},
    {1111111111, "14050471", "67062674", "99943326"},
    {1234567890, "89005924", "91819424", "93441116"},
    {2000000000, "69279037", "90698825", "38618901"},
    {20000000000, "65353130", "77737706", "47863826"},
};

TEST(Totp, MatchesTheRfcTable) {
  for (const auto& v : kVectors) {
    EXPECT_EQ(Totp::Generate(kSeed20, v.time, 8, 30, TotpAlgorithm::Sha1), v.sha1) << v.time;
    EXPECT_EQ(Totp::Generate(kSeed32, v.time, 8, 30, TotpAlgorithm::Sha256), v.sha256) << v.time;
    EXPECT_EQ(Totp::Generate(kSeed64, v.time, 8, 30, TotpAlgorithm::Sha512), v.sha512) << v.time;
  }
}

// A code is the value modulo 10^digits, padded with zeros, so six digits equal the ten-digit code
// from position 4.
TEST(Totp, ShorterCodesAreTheTailOfTheTenDigitCode) {
  for (const auto& v : kVectors) {
    std::string ten = Totp::Generate(kSeed32, v.time, 10, 30, TotpAlgorithm::Sha256);
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.substr(2), v.sha256) << v.time;
    // All ten digits are the 31-bit value itself.
    EXPECT_LT(std::strtoull(ten.c_str(), nullptr, 10), 1ull << 31);
    for (int digits = 1; digits < 10; ++digits)
      EXPECT_EQ(Totp::Generate(kSeed32, v.time, digits, 30, TotpAlgorithm::Sha256),
                ten.substr(static_cast<size_t>(10 - digits)))
          << digits;
  }
}

TEST(Totp, StepAndStartShiftTheCounter) {
  const std::string at59 = Totp::Generate(kSeed20, 59, 8);
  EXPECT_EQ(at59, "94287082");  // defaults: 30 s, SHA-1, t0 = 0
  // The counter is 1 in each equal case: (1059 - 1000) / 30, 119 / 60 and 30 / 30. At 60 it
  // becomes 2.
  EXPECT_EQ(Totp::Generate(kSeed20, 1059, 8, 30, TotpAlgorithm::Sha1, 1000), at59);
  EXPECT_EQ(Totp::Generate(kSeed20, 119, 8, 60), at59);
  EXPECT_EQ(Totp::Generate(kSeed20, 30, 8), at59);  // same step
  EXPECT_NE(Totp::Generate(kSeed20, 60, 8), at59);  // next step
}

TEST(Totp, RejectsBadArguments) {
  // Digits may run from 1 to 10, since a 31-bit value has no more than ten.
  EXPECT_THROW(Totp::Generate(kSeed20, 59, 0), std::invalid_argument);
  EXPECT_THROW(Totp::Generate(kSeed20, 59, 11), std::invalid_argument);
  EXPECT_THROW(Totp::Generate(kSeed20, 59, 8, 0), std::invalid_argument);
  // A time before the start would make the counter negative, so it is refused.
  EXPECT_THROW(Totp::Generate(kSeed20, 59, 8, 30, TotpAlgorithm::Sha1, 60), std::invalid_argument);
}

}  // namespace
}  // namespace eng
