#include "engine/native/settings_file.h"

#include <utility>

#include "engine/platform/files.h"

namespace eng {

std::optional<json::Json> ReadSettingsObject(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<json::Json> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::optional<std::string> text = files::ReadAll(file);
  if (!text) return fail("cannot read " + file.string());
  json::Parsed<json::Json> parsed = json::Parse(*text);
  if (!parsed.doc || !parsed.doc->is_object()) return fail(file.string() + " is not a JSON object");
  return std::move(*parsed.doc);
}

std::string SettingsText(const json::Json& object, const char* key, std::string fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace eng
