/*
 * Reads typed values out of server text and reports failure through the return value: no value for
 * a bad path or number, DateTime::Min() for an unreadable time. Path lookups parse the whole text
 * on each call and then walk the tree with Select. The number readers run from_chars over the raw
 * characters and succeed only when it consumed them to the end. Nothing is kept between calls, so
 * their order does not matter.
 */
#include "core/server_answers.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "engine/core/log.h"

namespace sheep {

namespace {

using Json = eng::json::Json;

// Walks "a.b[2].c" from the root; null when a step is missing.
const Json* Select(const Json& root, std::string_view path) {
  // For "list[0].c" the steps are member "list", element 0, a skipped dot and member "c". An empty
  // path returns the root itself.
  const Json* at = &root;
  size_t pos = 0;
  while (pos < path.size()) {
    if (path[pos] == '.') {
      ++pos;
      continue;
    }
    if (path[pos] == '[') {
      size_t close = path.find(']', pos);
      if (close == std::string_view::npos) return nullptr;
      std::string_view digits = path.substr(pos + 1, close - pos - 1);
      size_t index = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
      // The whole bracket must be a number: "[2x]" stops early at x and "[]" holds no digits, so
      // both count as a missing step.
      if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return nullptr;
      if (!at->is_array() || index >= at->size()) return nullptr;
      at = &(*at)[index];
      pos = close + 1;
      continue;
    }
    size_t end = path.find_first_of(".[", pos);
    std::string_view name = path.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (!at->is_object()) return nullptr;
    auto it = at->find(name);
    if (it == at->end()) return nullptr;
    at = &*it;
    pos = end == std::string_view::npos ? path.size() : end;
  }
  return at;
}

bool IsWholeNumber(std::string_view text, int64_t& out) {
  // Surrounding spaces and a leading sign are allowed, nothing else.
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  size_t last = text.find_last_not_of(" \t");
  text = text.substr(first, last - first + 1);
  // from_chars reads a minus sign but rejects a plus, so the plus is taken off by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<std::string> GetJsonValueByPath(std::string_view json, std::string_view path) {
  // nlohmann keeps date-like strings as strings: no date recognition to switch off.
  Json doc = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    eng::Log::Warn("answer is not a JSON object; no value at " + std::string(path));
    return std::nullopt;
  }
  const Json* token = Select(doc, path);
  if (!token || token->is_null()) return std::nullopt;
  // Dumping a string would put JSON quotes around it.
  if (token->is_string()) return token->get<std::string>();
  return eng::json::Dump(*token);
}

// "12" gives 12, while " 12", "12.0" and "2147483648" give none, the last because it overflows a
// 32-bit int.
std::optional<int> ParseWholeNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

eng::DateTime ParseServerDateTime(std::string_view value) {
  int64_t ms = 0;
  try {
    if (IsWholeNumber(value, ms)) return eng::DateTime::FromUnixMs(ms);
  } catch (const std::out_of_range&) {
    // A number outside the date range ends here and is not tried as ISO text.
    return eng::DateTime::Min();
  }
  if (auto parsed = eng::DateTime::ParseIso8601(value)) return parsed->WithKind(eng::DateTime::Kind::Utc);
  return eng::DateTime::Min();
}

}  // namespace sheep
