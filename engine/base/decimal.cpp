/*
 * Does base-10 arithmetic, parsing, rounding and formatting on a signed 128-bit mantissa and a
 * power-of-ten scale. Parsing, addition, subtraction and multiplication build a 256-bit magnitude
 * and end in one shared step that brings it back to 28 digits and a scale of 0..28. Division makes
 * its digits itself, and Round and Floor share a shorter cutting step. Digits cut off on the way
 * are remembered in a small record, so a result is rounded once, from everything it lost.
 */
#include "engine/base/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace eng {
namespace {

using U128 = unsigned __int128;

constexpr U128 Pow10(int n) {
  U128 v = 1;
  for (int i = 0; i < n; ++i) v *= 10;
  return v;
}

// Mantissas stay below this.
constexpr U128 kLimit = Pow10(28);

// Unsigned 256-bit value, enough for a product or an alignment of two mantissas.
struct U256 {
  std::array<uint32_t, 8> limb{};  // little-endian

  U256() = default;
  explicit U256(U128 v) {
    for (int i = 0; i < 4; ++i, v >>= 32) limb[static_cast<size_t>(i)] = static_cast<uint32_t>(v);
  }

  bool IsZero() const {
    return std::all_of(limb.begin(), limb.end(), [](uint32_t l) { return l == 0; });
  }
  bool IsOdd() const { return limb[0] & 1; }

  // A carry out of the top limb is dropped, so callers must keep the product below 2^256.
  void MulSmall(uint32_t m) {
    uint64_t carry = 0;
    for (auto& l : limb) {
      uint64_t t = static_cast<uint64_t>(l) * m + carry;
      l = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
  }
  void Add(const U256& o) {
    uint64_t carry = 0;
    for (size_t i = 0; i < limb.size(); ++i) {
      uint64_t t = static_cast<uint64_t>(limb[i]) + o.limb[i] + carry;
      limb[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
  }
  void AddSmall(uint32_t v) {
    U256 o;
    o.limb[0] = v;
    Add(o);
  }
  // Requires *this >= o.
  void Sub(const U256& o) {
    int64_t borrow = 0;
    for (size_t i = 0; i < limb.size(); ++i) {
      // A limb that falls below zero borrows 2^32 from the next: 0 - 1 gives t = -1, stored as
      // 0xFFFFFFFF with borrow 1. A borrow left after the top limb is lost, hence the
      // precondition.
      int64_t t = static_cast<int64_t>(limb[i]) - o.limb[i] - borrow;
      borrow = t < 0 ? 1 : 0;
      limb[i] = static_cast<uint32_t>(t + (borrow << 32));
    }
  }
  // Long division from the top limb down: the quotient replaces the value and the remainder is
  // returned. Since rem < d, cur / d fits in 32 bits. With d = 10 it strips the last decimal
  // digit: 1234 becomes 123 and returns 4.
  uint32_t DivSmall(uint32_t d) {
    uint64_t rem = 0;
    for (size_t i = limb.size(); i-- > 0;) {
      uint64_t cur = (rem << 32) | limb[i];
      limb[i] = static_cast<uint32_t>(cur / d);
      rem = cur % d;
    }
    return static_cast<uint32_t>(rem);
  }
  U128 ToU128() const {  // only when the value fits
    U128 v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 32) | limb[static_cast<size_t>(i)];
    return v;
  }
  static U256 Mul(U128 a, U128 b) {
    U256 x(a), y(b), r;
    for (size_t i = 0; i < 4; ++i) {
      uint64_t carry = 0;
      for (size_t j = 0; j < 4; ++j) {
        // Cannot overflow: (2^32 - 1)^2 plus two values of at most 2^32 - 1 is at most 2^64 - 1.
        uint64_t t = static_cast<uint64_t>(x.limb[i]) * y.limb[j] + r.limb[i + j] + carry;
        r.limb[i + j] = static_cast<uint32_t>(t);
        carry = t >> 32;
      }
      // Assigned, not added: earlier rows reach no further than limb i + 3.
      r.limb[i + 4] = static_cast<uint32_t>(carry);
    }
    return r;
  }
  friend std::strong_ordering operator<=>(const U256& a, const U256& b) {
    for (size_t i = a.limb.size(); i-- > 0;)
      if (a.limb[i] != b.limb[i]) return a.limb[i] <=> b.limb[i];
    return std::strong_ordering::equal;
  }
};

const U256 kLimit256(kLimit);

// Negates after the cast to unsigned, because negating the lowest __int128 itself would overflow.
U128 Magnitude(__int128 v) { return v < 0 ? -static_cast<U128>(v) : static_cast<U128>(v); }

// Digits dropped off the right end: `pending` is the most significant of them
// (-1: none), `sticky` tells whether any below it was non-zero.
struct Dropped {
  int pending = -1;
  bool sticky = false;

  // Expects digits from least to most significant, as repeated division by 10 yields them.
  // Dropping 345 pushes 5, 4, 3 and ends with pending 3 and sticky true.
  void Push(uint32_t digit) {
    sticky = sticky || pending > 0;
    pending = static_cast<int>(digit);
  }
  // `odd` is the parity of the last kept digit and settles exact ties under HalfEven: 2.5 gives 2
  // and 3.5 gives 4, but 2.51 gives 3 because sticky is set.
  bool RoundsUp(bool odd, DecimalRounding mode) const {
    if (pending < 0) return false;
    if (mode == DecimalRounding::AwayFromZero) return pending >= 5;
    return pending > 5 || (pending == 5 && (sticky || odd));
  }
};

// Restates a magnitude at a larger scale, so that two mantissas can be added or compared directly.
// Scales differ by at most 28, which keeps the result below 10^56.
U256 Aligned(__int128 mantissa, int fromScale, int toScale) {
  U256 v(Magnitude(mantissa));
  for (int i = fromScale; i < toScale; ++i) v.MulSmall(10);
  return v;
}

void ThrowOverflow() { throw std::overflow_error("decimal value out of range"); }

}  // namespace

struct Decimal::Ops {
  static Decimal Make(bool negative, U128 magnitude, int scale) {
    Decimal d;
    d.mantissa_ = negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    d.scale_ = scale;
    return d;
  }

  // Brings any magnitude and scale into range: exact when it fits, otherwise the
  // fraction is rounded half to even; a whole part that does not fit throws.
  static Decimal Fit(U256 mag, int64_t scale, bool negative, Dropped dropped = {}) {
    // Zero loses its sign but keeps its scale as far as the range allows, so "0.00" still prints
    // two places.
    if (mag.IsZero() && dropped.pending < 0) return Make(false, 0, static_cast<int>(std::clamp<int64_t>(scale, 0, kMaxScale)));
    if (scale < 0) {
      if (scale < -2 * kMaxScale) ThrowOverflow();
      for (; scale < 0; ++scale) {
        if (mag >= kLimit256) ThrowOverflow();
        mag.MulSmall(10);
      }
    }
    // Cuts one digit per turn until scale and mantissa are both in range. At scale 0 no fraction
    // is left to cut, so a mantissa still too large is a whole part over 28 digits.
    while (scale > kMaxScale || mag >= kLimit256) {
      if (scale == 0) ThrowOverflow();
      if (mag.IsZero()) {  // everything further is zeros
        dropped.Push(0);
        // One pushed zero stands for all of them: it moves an earlier non-zero digit into sticky
        // and leaves less than half. A scale of 1,000,000 thus needs no million turns.
        scale = std::min<int64_t>(scale - 1, kMaxScale);
        continue;
      }
      dropped.Push(mag.DivSmall(10));
      --scale;
    }
    if (dropped.RoundsUp(mag.IsOdd(), DecimalRounding::HalfEven)) {
      mag.AddSmall(1);
      // Rounding up 28 nines gives 10^28, one digit too many; its last digit is 0, so dropping it
      // loses nothing.
      if (mag >= kLimit256) {
        if (scale == 0) ThrowOverflow();
        mag.DivSmall(10);
        --scale;
      }
    }
    U128 m = mag.ToU128();
    return Make(negative && m != 0, m, static_cast<int>(scale));
  }

  // Shared reader. anyStyle adds blanks, group separators and an exponent.
  static std::optional<Decimal> Read(std::string_view text, bool anyStyle) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    if (anyStyle) {
      while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
      while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    }
    size_t i = 0;
    const size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';

    // 76 digits always fit in 256 bits; later ones only matter for rounding.
    constexpr int kKeptDigits = 76;
    U256 mag;
    int kept = 0;
    int64_t scale = 0;
    int64_t droppedWhole = 0;
    Dropped dropped;
    int digits = 0;
    // Takes digits in reading order. Leading zeros raise the scale in the fraction but use no
    // room: "0.05" ends as mag 5, scale 2.
    auto feed = [&](char c, bool fraction) {
      ++digits;
      uint32_t d = static_cast<uint32_t>(c - '0');
      if (kept < kKeptDigits && (kept > 0 || d != 0)) {
        mag.MulSmall(10);
        mag.AddSmall(d);
        ++kept;
        if (fraction) ++scale;
      } else if (kept == 0) {
        if (fraction) ++scale;  // leading zero
      } else {
        // These come most significant first, against the order Push expects. That does not matter:
        // with 76 digits kept, Fit either throws or cuts at least 48 more, which moves these into
        // sticky, where just zero or non-zero counts.
        dropped.Push(d);
        if (!fraction) ++droppedWhole;
      }
    };

    bool wholeDigit = false;
    for (; i < n; ++i) {
      char c = text[i];
      if (c >= '0' && c <= '9') {
        feed(c, false);
        wholeDigit = true;
      } else if (anyStyle && c == ',' && wholeDigit) {
        // Group lengths are not checked: "1,23" reads as 123.
        continue;
      } else {
        break;
      }
    }
    if (i < n && text[i] == '.') {
      for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i) feed(text[i], true);
    }
    if (digits == 0) return std::nullopt;

    int64_t exponent = 0;
    if (anyStyle && i < n && (text[i] == 'e' || text[i] == 'E')) {
      ++i;
      bool expNegative = false;
      if (i < n && (text[i] == '-' || text[i] == '+')) expNegative = text[i++] == '-';
      size_t start = i;
      // The cap keeps a long exponent from overflowing int64.
      for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000);
      if (i == start) return std::nullopt;
      if (expNegative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;

    try {
      // For "1,234.5e-2" mag is 12345, scale 1 and exponent -2, so Fit gets scale 3 and returns
      // 12.345.
      return Fit(mag, scale - droppedWhole - exponent, negative, dropped);
    } catch (const std::overflow_error&) {
      return std::nullopt;
    }
  }

  // Drops `count` digits of the mantissa, rounding as asked; count >= 0.
  static Decimal Shorten(const Decimal& d, int count, DecimalRounding mode, bool floor) {
    U128 mag = Magnitude(d.mantissa_);
    Dropped dropped;
    for (int i = 0; i < count; ++i) {
      dropped.Push(static_cast<uint32_t>(mag % 10));
      mag /= 10;
    }
    bool up;
    // Floor moves a negative value away from zero when a cut digit was non-zero: -1.5 leaves mag
    // 1, raised to 2 for -2, while -1.0 gives -1. Other values are just cut.
    if (floor)
      up = d.mantissa_ < 0 && (dropped.pending > 0 || dropped.sticky);
    else
      up = dropped.RoundsUp(mag & 1, mode);
    if (up) ++mag;
    return Make(d.mantissa_ < 0 && mag != 0, mag, d.scale_ - count);
  }

  // Works on signs and magnitudes at the common scale. 1.50 - 2.5 becomes 150 and 250 with
  // opposite signs; the smaller is taken from the larger, as Sub requires, and the result is
  // -1.00.
  static Decimal AddSigned(const Decimal& a, const Decimal& b, bool negateB) {
    int scale = std::max(a.scale_, b.scale_);
    U256 x = Aligned(a.mantissa_, a.scale_, scale);
    U256 y = Aligned(b.mantissa_, b.scale_, scale);
    bool xNeg = a.mantissa_ < 0;
    bool yNeg = (b.mantissa_ < 0) != negateB && b.mantissa_ != 0;
    if (xNeg == yNeg) {
      x.Add(y);
      return Fit(x, scale, xNeg);
    }
    if (x >= y) {
      x.Sub(y);
      return Fit(x, scale, xNeg);
    }
    y.Sub(x);
    return Fit(y, scale, yNeg);
  }
};

Decimal::Decimal(std::string_view text) {
  auto parsed = Parse(text);
  if (!parsed) throw std::invalid_argument("not a decimal number");
  *this = *parsed;
}

std::optional<Decimal> Decimal::Parse(std::string_view text) { return Ops::Read(text, false); }

std::optional<Decimal> Decimal::ParseAnyStyle(std::string_view text) { return Ops::Read(text, true); }

Decimal Decimal::FromDouble(double value) {
  if (!std::isfinite(value)) ThrowOverflow();
  // Scientific text with 15 significant digits, then trailing zeros dropped.
  char buf[64];
  // 0.1 becomes "1.00000000000000e-01", which reads as 10^14 with scale 15 and is trimmed below to
  // 1 with scale 1.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  if (res.ec != std::errc()) ThrowOverflow();
  auto parsed = Ops::Read(std::string_view(buf, static_cast<size_t>(res.ptr - buf)), true);
  if (!parsed) ThrowOverflow();
  Decimal d = *parsed;
  while (d.scale_ > 0 && d.mantissa_ % 10 == 0) {
    d.mantissa_ /= 10;
    --d.scale_;
  }
  return d;
}

double Decimal::ToDouble() const {
  // Through the text, which from_chars rounds correctly.
  std::string text = ToString();
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

int64_t Decimal::ToInt64() const {
  __int128 whole = Truncate().mantissa_;
  // Compared in 128 bits, before the narrowing cast could wrap.
  if (whole < std::numeric_limits<int64_t>::min() || whole > std::numeric_limits<int64_t>::max())
    ThrowOverflow();
  return static_cast<int64_t>(whole);
}

std::string Decimal::ToString() const {
  U128 mag = Magnitude(mantissa_);
  std::string digits;
  // Digits come out lowest first. Padding to scale + 1 digits guarantees one before the point:
  // mantissa 5 with scale 3 gives "0.005".
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(mag % 10)));
    mag /= 10;
  } while (mag != 0);
  while (digits.size() < static_cast<size_t>(scale_) + 1) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  if (scale_ > 0) digits.insert(digits.size() - static_cast<size_t>(scale_), 1, '.');
  if (mantissa_ < 0) digits.insert(digits.begin(), '-');
  return digits;
}

Decimal Decimal::Round(int places, DecimalRounding mode) const {
  if (places < 0 || places > kMaxScale) throw std::out_of_range("decimal places must be 0..28");
  if (places >= scale_) return *this;
  return Ops::Shorten(*this, scale_ - places, mode, false);
}

// The mode passed here has no effect, because the floor flag takes precedence in Shorten.
Decimal Decimal::Floor() const { return Ops::Shorten(*this, scale_, DecimalRounding::HalfEven, true); }

Decimal Decimal::Truncate() const {
  Decimal d = *this;
  for (; d.scale_ > 0; --d.scale_) d.mantissa_ /= 10;
  return d;
}

Decimal Decimal::Abs() const { return mantissa_ < 0 ? -*this : *this; }

Decimal Decimal::operator-() const {
  Decimal d = *this;
  d.mantissa_ = -d.mantissa_;
  return d;
}

Decimal operator+(const Decimal& a, const Decimal& b) { return Decimal::Ops::AddSigned(a, b, false); }

Decimal operator-(const Decimal& a, const Decimal& b) { return Decimal::Ops::AddSigned(a, b, true); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  bool negative = (a.mantissa_ < 0) != (b.mantissa_ < 0);
  U256 product = U256::Mul(Magnitude(a.mantissa_), Magnitude(b.mantissa_));
  // The scales add up to at most 56, and Fit brings that back to 28. 1.5 * 1.5 arrives as 225 with
  // scale 2.
  return Decimal::Ops::Fit(product, a.scale_ + b.scale_, negative);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  if (b.mantissa_ == 0) throw std::domain_error("decimal division by zero");
  bool negative = (a.mantissa_ < 0) != (b.mantissa_ < 0);
  const U128 d = Magnitude(b.mantissa_);
  U128 n = Magnitude(a.mantissa_);
  U128 q = n / d, r = n % d;
  // May be as low as -28; each further quotient digit raises it by one. For 1 / 8, q goes 0, 1,
  // 12, 125 and stops at scale 3 with remainder 0, giving 0.125.
  int scale = a.scale_ - b.scale_;
  // Long division, one digit at a time: r < d < 10^28, so r * 10 fits.
  auto nextDigit = [&] {
    r *= 10;
    q = q * 10 + r / d;
    r %= d;
    ++scale;
  };
  // A negative scale cannot be stored, so digits are made up to scale 0 even when r is already 0.
  while (scale < 0) {
    nextDigit();
    if (q >= kLimit) ThrowOverflow();
  }
  while (r != 0 && scale < Decimal::kMaxScale && q < kLimit / 10) nextDigit();
  if (r != 0 && (r * 2 > d || (r * 2 == d && (q & 1)))) {
    ++q;
    if (q >= kLimit) {
      if (scale == 0) ThrowOverflow();
      q /= 10;
      --scale;
    }
  }
  return Decimal::Ops::Make(negative && q != 0, q, scale);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.Sign() != b.Sign()) return a.Sign() <=> b.Sign();
  int scale = std::max(a.scale_, b.scale_);
  U256 x = Aligned(a.mantissa_, a.scale_, scale);
  U256 y = Aligned(b.mantissa_, b.scale_, scale);
  // Signs are equal here. Among negatives the larger magnitude is the smaller value, hence the
  // swap.
  return a.mantissa_ < 0 ? y <=> x : x <=> y;
}

}  // namespace eng
