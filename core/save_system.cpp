#include "core/save_system.h"

#include <cstdio>
#include <system_error>

#include "core/simple_aes.h"
#include "engine/base/date_time.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "engine/runtime/engine.h"

namespace sheep {

namespace fs = std::filesystem;
using eng::json::Json;

namespace {

int gSaveCount = 0;  // process-wide: survives scene reloads, not runs

SaveSettings& CurrentSettings() {
  static SaveSettings settings;
  return settings;
}

fs::path Folder(std::string_view subPath) {
  // Plain concatenation: the sub-path texts carry their own separators.
  return fs::path(eng::files::PersistentData().string() + std::string(subPath));
}

fs::path FileIn(const fs::path& folder, std::string_view fileName) {
  return fs::path(folder.string() + std::string(fileName) + std::string(SaveSystem::kExtension));
}

std::string_view PassphraseFor(std::string_view key) {
  return key.empty() ? std::string_view(CurrentSettings().defaultSavePassphrase) : key;
}

void MakeBothFolders() {
  eng::files::MakeDirs(SaveSystem::GetSaveDirectory());
  eng::files::MakeDirs(SaveSystem::GetBackupSaveDirectory());
}

// The parser's own messages quote the text around the error, which may hold
// tokens; only the position is kept.
Json ParsePlain(const std::string& plain) {
  try {
    return Json::parse(plain);
  } catch (const Json::parse_error& e) {
    throw std::runtime_error("not valid JSON (byte " + std::to_string(e.byte) + ")");
  }
}

struct OpenedCopy {
  std::optional<Json> doc;  // decrypted and parsed
  std::string error;        // why not, when not
};

OpenedCopy OpenCopy(const fs::path& file, std::string_view key, const std::string& label) {
  OpenedCopy out;
  const auto text = eng::files::ReadAll(file);
  if (!text) {
    out.error = "file missing or unreadable";
    return out;
  }
  try {
    out.doc = ParsePlain(SimpleAES::Decrypt(*text, PassphraseFor(key)));
    return out;
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  // A device that once saved without its key (the key store had failed) keeps
  // its data: try the default passphrase too.
  const std::string& fallback = CurrentSettings().defaultSavePassphrase;
  if (!key.empty() && key != fallback) {
    try {
      out.doc = ParsePlain(SimpleAES::Decrypt(*text, fallback));
      eng::Log::Warn("Save: " + label + " opened with the default passphrase");
      out.error.clear();
    } catch (const std::exception&) {
      // Report the failure of the given key, not of the fallback.
    }
  }
  return out;
}

std::string TimeStamp() {
  const auto now = eng::Time::DeviceUtcNow();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(), now.Hour(),
                now.Minute(), now.Second());
  return buf;
}

}  // namespace

void SaveSystem::Configure(const SaveSettings& settings) { CurrentSettings() = settings; }

const SaveSettings& SaveSystem::Settings() { return CurrentSettings(); }

fs::path SaveSystem::GetSaveDirectory() { return Folder(kPrimarySubPath); }

fs::path SaveSystem::GetBackupSaveDirectory() { return Folder(kBackupSubPath); }

fs::path SaveSystem::PrimaryFile(std::string_view fileName) { return FileIn(GetSaveDirectory(), fileName); }

fs::path SaveSystem::BackupFile(std::string_view fileName) { return FileIn(GetBackupSaveDirectory(), fileName); }

bool SaveSystem::SaveFileExists(std::string_view fileName) { return eng::files::Exists(PrimaryFile(fileName)); }

int SaveSystem::SaveCount() { return gSaveCount; }

void SaveSystem::ResetSaveCountForTest() { gSaveCount = 0; }

bool SaveSystem::SaveText(std::string_view fileName, std::string_view key, const Serialize& serialize) {
  const std::string name(fileName);
  bool toBackup = false;
  try {
    MakeBothFolders();
    const int count = ++gSaveCount;
    toBackup = count % 4 == 0;
    const fs::path target = toBackup ? BackupFile(fileName) : PrimaryFile(fileName);
    const std::string content = SimpleAES::Encrypt(serialize(), PassphraseFor(key)) + "\n";
    eng::files::WriteAtomic(target, content);
  } catch (const std::exception& e) {
    eng::Log::Error("Save: '" + name + "' not written to the " + (toBackup ? "backup" : "primary") +
                    " folder: " + e.what());
    return false;
  }
  const int newest = toBackup ? 1 : 0;
  if (!eng::Prefs::Has(kNewestCopyPrefKey) || eng::Prefs::GetInt(kNewestCopyPrefKey, 0) != newest) {
    eng::Prefs::SetInt(kNewestCopyPrefKey, newest);
    // Written now: a preference pointing at the older copy would load stale data.
    eng::Prefs::Save();
  }
  return true;
}

bool SaveSystem::LoadDocument(std::string_view fileName, std::string_view key, const ReadDocument& read) {
  const std::string name(fileName);
  bool backupFirst = false;
  try {
    MakeBothFolders();
    backupFirst = eng::Prefs::GetInt(kNewestCopyPrefKey, 0) == 1;
  } catch (const std::exception& e) {
    eng::Log::Error("Save: folders for '" + name + "' not available: " + e.what());
  }
  const fs::path first = backupFirst ? BackupFile(fileName) : PrimaryFile(fileName);
  const fs::path second = backupFirst ? PrimaryFile(fileName) : BackupFile(fileName);
  const std::string firstLabel = std::string("the newest copy (") + (backupFirst ? "backup" : "primary") + ")";
  const std::string secondLabel = std::string("the other copy (") + (backupFirst ? "primary" : "backup") + ")";
  const eng::json::ErrorHandler lenient = [](const std::string& message) {
    eng::Log::Error(std::string(kLenientReadPrefix) + message);
  };

  OpenedCopy newest = OpenCopy(first, key, firstLabel);
  std::string error = newest.error;
  if (newest.doc) {
    try {
      if (read(*newest.doc, nullptr)) return true;
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  eng::Log::Error("Save: " + firstLabel + " of '" + name + "': " + error);
  eng::Log::Error("Save: reading the first copy of '" + name + "' failed; trying the other copy");

  OpenedCopy other = OpenCopy(second, key, secondLabel);
  error = other.error;
  if (other.doc) {
    try {
      if (read(*other.doc, &lenient)) return true;
      error = "the document is not a record";
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  eng::Log::Error("Save: " + secondLabel + " of '" + name + "': " + error);
  eng::Log::Error("Save: reading the second copy of '" + name + "' failed");

  // The newest copy opened, only some member did not fit: better read it
  // leniently than start over from defaults.
  if (newest.doc) {
    try {
      if (read(*newest.doc, &lenient)) {
        eng::Log::Warn("Save: '" + name + "' read leniently from " + firstLabel);
        return true;
      }
    } catch (const std::exception& e) {
      eng::Log::Error("Save: lenient read of " + firstLabel + " failed: " + std::string(e.what()));
    }
  }
  return false;
}

int SaveSystem::KeepUnreadableAside(std::string_view fileName) {
  const std::string stamp = TimeStamp();
  int moved = 0;
  for (const fs::path& file : {PrimaryFile(fileName), BackupFile(fileName)}) {
    if (!eng::files::Exists(file)) continue;
    fs::path aside = file.string() + std::string(kAsideSuffix) + stamp;
    for (int n = 2; eng::files::Exists(aside); ++n)
      aside = file.string() + std::string(kAsideSuffix) + stamp + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
      eng::Log::Error("Save: could not keep " + file.filename().string() + " aside: " + ec.message());
      continue;
    }
    eng::Log::Warn("Save: unreadable copy kept as " + aside.filename().string());
    ++moved;
  }
  return moved;
}

// ---------------------------------------------------------------------------

std::optional<std::string> SaveTextTool::ReadSaveText(const fs::path& folder, std::string_view fileName) {
  try {
    return eng::files::ReadAll(FileIn(folder, fileName));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool SaveTextTool::ImportSaveText(bool toToolFolder) {
  const fs::path folder = toToolFolder ? eng::files::PersistentData() / std::string(kToolText)
                                       : SaveSystem::GetSaveDirectory();
  const fs::path file = toToolFolder ? folder / (fileName + std::string(SaveSystem::kExtension))
                                     : SaveSystem::PrimaryFile(fileName);
  try {
    eng::files::WriteAtomic(file, importValue + "\n");
    return true;
  } catch (const std::exception& e) {
    eng::Log::Error("Save text tool: import failed: " + std::string(e.what()));
    return false;
  }
}

bool SaveTextTool::ExportSaveText() {
  auto text = ReadSaveText(SaveSystem::GetSaveDirectory(), fileName);
  if (!text) text = ReadSaveText(SaveSystem::GetBackupSaveDirectory(), fileName);
  if (!text) return false;
  exportValue = *text;
  return true;
}

void SaveTextTool::ClearSaveTextFields() {
  importValue = std::string(kToolText);
  exportValue = std::string(kToolText);
}

}  // namespace sheep
