#pragma once
// Secrets of the save and the key store, read from an optional settings file
// instead of being fixed in the code. A missing file gives the defaults.
//
// File: JSON object with any of the keys below, e.g.
//   {"defaultSavePassphrase": "...", "keyStoreFillerPassphrase": "...", "keyStoreFallbackSuffix": "..."}
#include <filesystem>
#include <string>

#include "engine/base/json_fields.h"

namespace sheep {

struct SaveSettings {
  // Passphrase of the save files when the key store gives none.
  std::string defaultSavePassphrase = "Woolly-Meadow-Save-7f3a";
  // Passphrase that protects the key store's stored fallback filler.
  std::string keyStoreFillerPassphrase = "Woolly-Meadow-Filler-c21d";
  // Ends the key store's fallback passphrase (device id prefix + filler + suffix).
  std::string keyStoreFallbackSuffix = "-flock-key";

  static constexpr const char* kFileName = "client_settings.json";

  // <persistent data folder>/client_settings.json
  static std::filesystem::path DefaultPath();
  // Missing file: defaults, silently. Unreadable or broken file, or a member of
  // the wrong type or empty: that part keeps its default and a warning names
  // the file or the key (never a value).
  static SaveSettings Load(const std::filesystem::path& file);
  static SaveSettings Load() { return Load(DefaultPath()); }
};
ENG_JSON_FIELDS(SaveSettings, defaultSavePassphrase, keyStoreFillerPassphrase, keyStoreFallbackSuffix)

}  // namespace sheep
