// Decimal texts of the decoration records, read and written without regard
// to the device's culture.
#include "farm/decoration_numbers.h"

#include <array>
#include <charconv>
#include <cctype>
#include <cmath>
#include <system_error>

namespace sheep {
namespace {

constexpr std::string_view kCurrencySign = "\xC2\xA4";  // the invariant culture's

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Strips one currency sign at either end (white space may separate it).
std::string_view StripCurrency(std::string_view s) {
  if (s.starts_with(kCurrencySign)) return Trim(s.substr(kCurrencySign.size()));
  if (s.ends_with(kCurrencySign)) return Trim(s.substr(0, s.size() - kCurrencySign.size()));
  return s;
}

// The digits, point and exponent of the body in the form from_chars reads;
// none when the body is not a number. Group separators only before the point.
std::optional<std::string> PlainBody(std::string_view s) {
  std::string out;
  size_t i = 0;
  bool digits = false;
  for (; i < s.size() && (IsDigit(s[i]) || s[i] == ','); ++i) {
    if (s[i] == ',') continue;
    out += s[i];
    digits = true;
  }
  if (i < s.size() && s[i] == '.') {
    out += s[i++];
    for (; i < s.size() && IsDigit(s[i]); ++i, digits = true) out += s[i];
  }
  if (!digits) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    out += s[i++];
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
    bool exponentDigits = false;
    for (; i < s.size() && IsDigit(s[i]); ++i, exponentDigits = true) out += s[i];
    if (!exponentDigits) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  return out;
}

}  // namespace

std::string WriteDecorationNumber(double value) {
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (ec != std::errc() || !std::isfinite(value)) return "0";
  return std::string(buffer.data(), end);
}

std::optional<double> ReadDecorationNumber(std::string_view text) {
  std::string_view s = StripCurrency(Trim(text));
  bool negative = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = StripCurrency(Trim(s.substr(1, s.size() - 2)));
  } else if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s = StripCurrency(Trim(s.substr(1)));
  } else if (!s.empty() && (s.back() == '-' || s.back() == '+')) {
    negative = s.back() == '-';
    s = StripCurrency(Trim(s.substr(0, s.size() - 1)));
  }
  std::optional<std::string> body = PlainBody(s);
  if (!body) return std::nullopt;
  double value = 0;
  const char* last = body->data() + body->size();
  auto [ptr, ec] = std::from_chars(body->data(), last, value);
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace sheep
