#pragma once
// UTF-8 stepping that never fails: bad bytes read as U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Utf8Step {
  char32_t codePoint;
  size_t length;  // bytes consumed, at least 1 while pos < text.size()
};

// Decodes the code point starting at text[pos]. An invalid, overlong,
// surrogate or truncated sequence yields U+FFFD and consumes its maximal
// invalid prefix, so the following valid character is not swallowed.
Utf8Step DecodeUtf8(std::string_view text, size_t pos);

void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace eng
