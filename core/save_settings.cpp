#include "core/save_settings.h"

#include "engine/core/log.h"
#include "engine/platform/files.h"

namespace sheep {

std::filesystem::path SaveSettings::DefaultPath() { return eng::files::PersistentData() / kFileName; }

SaveSettings SaveSettings::Load(const std::filesystem::path& file) {
  SaveSettings settings;
  if (!eng::files::Exists(file)) return settings;
  const std::string where = "Settings file " + file.filename().string();
  const auto text = eng::files::ReadAll(file);
  if (!text) {
    eng::Log::Warn(where + " could not be read; using the built-in settings");
    return settings;
  }
  eng::json::Json doc;
  try {
    doc = eng::json::Json::parse(*text);
  } catch (const eng::json::Json::parse_error& e) {
    // The parser's own message quotes the text it read; only its position is logged.
    eng::Log::Warn(where + " is not valid JSON (byte " + std::to_string(e.byte) + "); using the built-in settings");
    return settings;
  } catch (const eng::json::Json::exception&) {
    // A number too large for a double, and the like: the message quotes it, so it stays out.
    eng::Log::Warn(where + " is not valid JSON; using the built-in settings");
    return settings;
  }
  SaveSettings read = settings;
  if (!eng::json::ReadLenient(doc, read, [&](const std::string& message) {
        eng::Log::Warn(where + ": skipped " + message);
      }))
    return settings;
  // An empty passphrase or suffix would weaken the key; keep the default instead.
  const auto take = [&](std::string& target, const std::string& value, const char* key) {
    if (value.empty()) {
      eng::Log::Warn(where + ": " + key + " is empty; keeping the default");
      return;
    }
    target = value;
  };
  take(settings.defaultSavePassphrase, read.defaultSavePassphrase, "defaultSavePassphrase");
  take(settings.keyStoreFillerPassphrase, read.keyStoreFillerPassphrase, "keyStoreFillerPassphrase");
  take(settings.keyStoreFallbackSuffix, read.keyStoreFallbackSuffix, "keyStoreFallbackSuffix");
  return settings;
}

}  // namespace sheep
