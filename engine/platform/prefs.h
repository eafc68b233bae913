#pragma once
// Stored preferences: a small key/value store kept in one JSON file under the
// data folder, written atomically by Save(). Survives scene reloads and, once
// saved, runs. The running engine holds them and opens them from its data
// folder; without a data folder they stay in memory.
#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

class Prefs {
 public:
  static void SetInt(std::string_view key, int value);
  static int GetInt(std::string_view key, int fallback = 0);
  static void SetFloat(std::string_view key, float value);
  static float GetFloat(std::string_view key, float fallback = 0);
  static void SetString(std::string_view key, std::string_view value);
  static std::string GetString(std::string_view key, std::string_view fallback = "");
  static bool Has(std::string_view key);
  static void Delete(std::string_view key);
  static void DeleteAll();
  static void Save();  // write now

  // An unreadable file is renamed to <file><kAsideSuffix><UTC time stamp>.
  static constexpr std::string_view kAsideSuffix = ".unreadable-";

  // Points the store at <dataFolder>/prefs.json and reads it. Missing or
  // unreadable: empty; an unreadable file is first kept aside (if it cannot
  // be, the run keeps its preferences in memory only, never writing over it).
  static void Open(const std::filesystem::path& dataFolder);
};

}  // namespace eng
