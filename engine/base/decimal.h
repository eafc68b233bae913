#pragma once
// Exact base-10 number: a mantissa of at most 28 digits and a scale of 0..28
// (value = mantissa / 10^scale). The scale is kept, so "1.50" stays "1.50".
// Results that need more than 28 digits are rounded half to even in their
// fraction; when the whole part alone needs more, std::overflow_error is thrown.
#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

enum class DecimalRounding { HalfEven, AwayFromZero };

class Decimal {
 public:
  static constexpr int kMaxScale = 28;

  constexpr Decimal() = default;
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  constexpr Decimal(T value) : mantissa_(value) {}
  // Doubles are not exact; say FromDouble.
  Decimal(double) = delete;
  Decimal(float) = delete;
  // Same text as Parse; throws std::invalid_argument when it does not parse.
  explicit Decimal(std::string_view text);

  // Culture-free: optional sign, digits, optional '.', digits (JSON numbers without
  // exponent included). Anything else, or a whole part over 28 digits, is nullopt.
  static std::optional<Decimal> Parse(std::string_view text);
  // Looser reading for amounts from servers: surrounding blanks, a leading sign,
  // ',' group separators in the whole part, '.' and an exponent ("1,234.5e-2").
  static std::optional<Decimal> ParseAnyStyle(std::string_view text);

  // Rounded to 15 significant digits, trailing zeros dropped. Throws
  // std::overflow_error for NaN, infinities and values beyond 28 whole digits.
  static Decimal FromDouble(double value);
  double ToDouble() const;
  // Truncates toward zero; throws std::overflow_error outside int64.
  int64_t ToInt64() const;

  // Invariant text: '-' when negative, '.' before exactly `Scale()` digits.
  std::string ToString() const;

  // Rounded to `places` (0..28) fraction digits; values with fewer are unchanged.
  Decimal Round(int places = 0, DecimalRounding mode = DecimalRounding::HalfEven) const;
  Decimal Floor() const;     // toward negative infinity, scale 0
  Decimal Truncate() const;  // toward zero, scale 0

  bool IsZero() const { return mantissa_ == 0; }
  int Sign() const { return mantissa_ < 0 ? -1 : (mantissa_ > 0 ? 1 : 0); }
  int Scale() const { return scale_; }
  Decimal Abs() const;

  Decimal operator-() const;
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  // To 28 significant digits, half to even; throws std::domain_error on zero.
  friend Decimal operator/(const Decimal& a, const Decimal& b);
  Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
  Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
  Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
  Decimal& operator/=(const Decimal& o) { return *this = *this / o; }

  // By value: 1.5 == 1.50.
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

 private:
  struct Ops;
  friend struct Ops;
  __int128 mantissa_ = 0;
  int scale_ = 0;
};

}  // namespace eng
