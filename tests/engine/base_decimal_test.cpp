/*
 * Exercises Decimal, a base-ten number with up to 28 digits that remembers how many stand after
 * the point. Results are mostly compared as text, because == treats 1.5 and 1.50 as equal and
 * would hide a lost scale. What doesn't fit is rounded half to even in the fraction, and a whole
 * part beyond 28 digits is an error. Parse and ParseAnyStyle report failure by an empty optional;
 * the text constructor, arithmetic and conversions throw.
 */
#include "engine/base/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng {
namespace {

// Goes through the throwing constructor, so a typo in a test value can't pass unnoticed.
Decimal D(const char* text) { return Decimal(std::string_view(text)); }

// The largest value: one more overflows. At namespace scope it outlives the tests, so tables may
// hold its c_str().
const std::string kMax28 = "9999999999999999999999999999";

TEST(Decimal, ParseAndTextKeepTheScale) {
  // Trailing zeros stay, leading zeros and the sign of zero go. A tie goes to the even neighbour:
  // with 27 zeros and then 05 or 15 after the point, the 5 is the 29th place, giving 0 and 2.
  // Digits far behind the tie still count, so .50000000001 rounds up where .5 doesn't.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0", "0"},
      {"1.50", "1.50"},
      {"-1.50", "-1.50"},
      {"+7", "7"},
      {"007.10", "7.10"},
      {".5", "0.5"},
      {"5.", "5"},
      {"-0", "0"},
      {"-0.00", "0.00"},
      {"0.0001", "0.0001"},
      {kMax28, kMax28},
      {"-" + kMax28, "-" + kMax28},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      // Beyond 28 digits the fraction is rounded half to even.
      {"0.33333333333333333333333333333333", "0.3333333333333333333333333333"},
      {"0.00000000000000000000000000005", "0.0000000000000000000000000000"},
      {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
      {"1.23456789012345678901234567891", "1.234567890123456789012345679"},
      {"1000000000000000000000000000.5", "1000000000000000000000000000"},
      {"1000000000000000000000000001.5", "1000000000000000000000000002"},
      {"1000000000000000000000000000.50000000001", "1000000000000000000000000001"},
      {"9999999999999999999999999999.4", kMax28},
  };
  for (const auto& [text, expected] : cases) {
    auto d = Decimal::Parse(text);
    ASSERT_TRUE(d.has_value()) << text;
    EXPECT_EQ(d->ToString(), expected) << text;
    EXPECT_EQ(Decimal::Parse(d->ToString()), d) << text;
  }
}

TEST(Decimal, ParseRejectsAnythingElse) {
  // The last value fails through rounding: .5 is a tie, the final 9 is odd, and the carry makes a
  // 29th digit. With .4 it parses.
  for (const char* bad : {"", "-", "+", ".", "-.", "1e5", "1,000", " 1", "1 ", "0x10", "1.2.3", "--1", "+-1", "abc",
                          "1.5a", "NaN", "Infinity", "\xd9\xa3", "99999999999999999999999999999",
                          "9999999999999999999999999999.5"}) {
    EXPECT_EQ(Decimal::Parse(bad), std::nullopt) << bad;
  }
  // The length 2 keeps the NUL in the view, so it must be refused as a character and not taken as
  // the end.
  EXPECT_EQ(Decimal::Parse(std::string_view("1\0", 2)), std::nullopt);
  EXPECT_THROW(D("1e5"), std::invalid_argument);
}

TEST(Decimal, AnyStyleReadsServerAmounts) {
  // Outer white space, thousands commas and exponents are allowed here but not in Parse. A huge
  // exponent on zero is still zero, while 5e-29 is a tie at the 28th place and rounds to an even
  // 0.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {" 1,234.50 ", "1234.50"}, {"1e3", "1000"},        {"1.5E-2", "0.015"}, {"-2.5e+1", "-25"},
      {"\t+12\n", "12"},         {"0e99999999", "0"},    {"12", "12"},        {"1,000,000", "1000000"},
      {"5e-29", "0.0000000000000000000000000000"},
  };
  for (const auto& [text, expected] : cases) {
    auto d = Decimal::ParseAnyStyle(text);
    ASSERT_TRUE(d.has_value()) << text;
    EXPECT_EQ(d->ToString(), expected) << text;
  }
  // 1e28 has the form of a number but needs 29 digits.
  for (const char* bad : {"", "  ", "1e", "1e+", ",1", "1 2", "1e28", "1e99999999999", "e5", "1.2,3", "- 1"}) {
    EXPECT_EQ(Decimal::ParseAnyStyle(bad), std::nullopt) << bad;
  }
}

TEST(Decimal, Arithmetic) {
  struct Case {
    const char *a, *op, *b, *expected;
  };
  // Sums take the larger scale and products add the scales, so 1.5 * 2.0 is 3.00. Division stops
  // when it comes out even, 1 / 4 = 0.25, or else rounds at the 28th place. A sum that needs too
  // many digits is rounded: the maximum plus 0.4 is the maximum again.
  const std::vector<Case> cases = {
      {"1.50", "+", "2.5", "4.00"},
      {"0.1", "+", "0.2", "0.3"},
      {"1", "-", "0.01", "0.99"},
      {"-1.5", "+", "1.5", "0.0"},
      {"-1", "-", "-3.25", "2.25"},
      {"2.5", "-", "7", "-4.5"},
      {"1.5", "*", "2.0", "3.00"},
      {"0.1", "*", "0.1", "0.01"},
      {"-3", "*", "0.5", "-1.5"},
      {"5000000000000000000000000000", "*", "0.5", "2500000000000000000000000000"},
      {"0.0000000000000001", "*", "0.0000000000000001", "0.0000000000000000000000000000"},
      {"0.0000000000000000000000000001", "+", "1000000000000000000000000000", "1000000000000000000000000000"},
      {"1", "/", "3", "0.3333333333333333333333333333"},
      {"2", "/", "3", "0.6666666666666666666666666667"},
      {"1", "/", "30000", "0.0000333333333333333333333333"},
      {"10.00", "/", "2", "5.00"},
      {"1", "/", "4", "0.25"},
      {"1", "/", "0.5", "2"},
      {"-7", "/", "2", "-3.5"},
      {"0", "/", "-2", "0"},
      {kMax28.c_str(), "/", "0.1", "OVERFLOW"},
      {kMax28.c_str(), "+", "1", "OVERFLOW"},
      {kMax28.c_str(), "*", "10", "OVERFLOW"},
      {kMax28.c_str(), "-", "-0.4", kMax28.c_str()},
      {"1", "/", "0", "DIV0"},
  };
  for (const auto& c : cases) {
    Decimal a = D(c.a), b = D(c.b);
    // Wrapped in a lambda so that the operation runs inside EXPECT_THROW. Any operator other than
    // +, - and * is taken as division.
    auto run = [&] {
      switch (c.op[0]) {
        case '+': return a + b;
        case '-': return a - b;
        case '*': return a * b;
        default: return a / b;
      }
    };
    std::string label = std::string(c.a) + " " + c.op + " " + c.b;
    if (std::string(c.expected) == "OVERFLOW")
      EXPECT_THROW(run(), std::overflow_error) << label;
    else if (std::string(c.expected) == "DIV0")
      EXPECT_THROW(run(), std::domain_error) << label;
    else
      EXPECT_EQ(run().ToString(), c.expected) << label;
  }
}

TEST(Decimal, RoundingModes) {
  struct Case {
    const char* value;
    int places;
    const char* halfEven;
    const char* awayFromZero;
  };
  // 1.005 is an exact tie in base ten, which it wouldn't be as a double. 2.501 lies past the tie,
  // so both modes give 3. Rounding to more places than there are adds no zeros.
  const std::vector<Case> cases = {
      {"2.5", 0, "2", "3"},      {"3.5", 0, "4", "4"},        {"-2.5", 0, "-2", "-3"},
      {"2.45", 1, "2.4", "2.5"}, {"2.55", 1, "2.6", "2.6"},   {"1.005", 2, "1.00", "1.01"},
      {"2.501", 0, "3", "3"},    {"2.4999", 0, "2", "2"},     {"9.99", 1, "10.0", "10.0"},
      {"-0.4", 0, "0", "0"},     {"1.5", 3, "1.5", "1.5"},    {kMax28.c_str(), 0, kMax28.c_str(), kMax28.c_str()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(D(c.value).Round(c.places).ToString(), c.halfEven) << c.value;
    EXPECT_EQ(D(c.value).Round(c.places, DecimalRounding::AwayFromZero).ToString(), c.awayFromZero) << c.value;
  }
  // Places may run from 0 to 28, the digits a fraction can hold.
  EXPECT_THROW(D("1").Round(-1), std::out_of_range);
  EXPECT_THROW(D("1").Round(29), std::out_of_range);

  // They differ below zero: Floor takes -2.7 down to -3, Truncate cuts it to -2. A truncated -0.5
  // prints as "0", without a sign.
  const std::vector<std::vector<const char*>> whole = {
      // value, Floor, Truncate
      {"2.7", "2", "2"}, {"-2.7", "-3", "-2"}, {"-2.00", "-2", "-2"}, {"-0.5", "-1", "0"}, {"0.5", "0", "0"},
  };
  for (const auto& w : whole) {
    EXPECT_EQ(D(w[0]).Floor().ToString(), w[1]) << w[0];
    EXPECT_EQ(D(w[0]).Truncate().ToString(), w[2]) << w[0];
  }
}

TEST(Decimal, ComparesByValue) {
  EXPECT_EQ(D("1.5"), D("1.50"));
  EXPECT_EQ(D("0"), D("-0.00"));
  EXPECT_LT(D("1.5"), D("1.51"));
  EXPECT_LT(D("-1"), D("0.5"));
  EXPECT_LT(D("-2"), D("-1.5"));
  // Giving both the same scale would take 56 digits, so comparison has to work where arithmetic
  // would overflow.
  EXPECT_GT(D(kMax28.c_str()), D("0.9999999999999999999999999999"));
  EXPECT_LT(-D(kMax28.c_str()), D("-0.9999999999999999999999999999"));
  EXPECT_TRUE(D("0.5") > 0);  // whole numbers convert implicitly
  EXPECT_TRUE(D("0.00") == 0);
  EXPECT_TRUE(D("0.000").IsZero());
  EXPECT_EQ(D("-0.1").Sign(), -1);
  EXPECT_EQ(D("0.00").Sign(), 0);
  EXPECT_EQ(D("-2.50").Abs().ToString(), "2.50");
}

TEST(Decimal, IntegersAndDoubles) {
  EXPECT_EQ((Decimal(5) + D("0.5")).ToString(), "5.5");
  // The smallest int64_t has no positive counterpart, so its magnitude can't be formed by plain
  // signed negation.
  EXPECT_EQ(Decimal(std::numeric_limits<int64_t>::min()).ToString(), "-9223372036854775808");
  EXPECT_EQ(Decimal(std::numeric_limits<uint64_t>::max()).ToString(), "18446744073709551615");
  // The fraction is cut toward zero, not rounded to -3.
  EXPECT_EQ(D("-2.9").ToInt64(), -2);
  EXPECT_THROW(D("9223372036854775808").ToInt64(), std::overflow_error);

  // A double is taken at 15 significant digits, which hides its binary error: nine before the
  // point leave six after it in 123456789.123457.
  const std::vector<std::pair<double, const char*>> fromDouble = {
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333333333333"},
      {1e20, "100000000000000000000"},
      {-2.5, "-2.5"},
      {123456789.123456789, "123456789.123457"},
      {100.0, "100"},
      {-0.0, "0"},
      {1e-30, "0"},
  };
  for (const auto& [value, text] : fromDouble) EXPECT_EQ(Decimal::FromDouble(value).ToString(), text) << value;
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e29})
    EXPECT_THROW(Decimal::FromDouble(bad), std::overflow_error) << bad;

  EXPECT_EQ(D("0.1").ToDouble(), 0.1);
  EXPECT_EQ(D("-1.50").ToDouble(), -1.5);
  // A double holds about 17 digits, so 28 nines round to the nearest one, 1e28.
  EXPECT_EQ(D(kMax28.c_str()).ToDouble(), 1e28);
}

}  // namespace
}  // namespace eng
