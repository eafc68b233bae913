#pragma once
// What the stand-ins read from their settings files: one JSON object each.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/base/json_fields.h"

namespace eng {

// The file's JSON object; none, with the reason in `error`, when it cannot be
// read or holds no object.
std::optional<json::Json> ReadSettingsObject(const std::filesystem::path& file, std::string* error);
// A text member of the object, or `fallback` when it is absent or no text.
std::string SettingsText(const json::Json& object, const char* key, std::string fallback);

}  // namespace eng
