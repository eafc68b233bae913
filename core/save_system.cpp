#include "core/save_system.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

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

// Per run: survives scene reloads, not a new engine.
struct SaveRunState {
  int saveCount = 0;
  SaveSettings settings;
  SaveSystem::PassphraseSource otherPassphrases;
};

SaveRunState& Run() { return eng::RunState<SaveRunState>(); }

SaveSettings& CurrentSettings() { return Run().settings; }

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

SaveSystem::PassphraseSource& OtherPassphraseSource() { return Run().otherPassphrases; }

// What the copies of one Load are tried with: the run's own passphrase, the
// default one, then the others this device may have used. Those are asked
// for only when a copy opens with neither of the first two, since asking may
// reach the key agent.
class Passphrases {
 public:
  explicit Passphrases(std::string_view key) {
    Add(std::string(PassphraseFor(key)));
    Add(CurrentSettings().defaultSavePassphrase);
  }
  // The i-th passphrase to try, none past the last.
  std::optional<std::string> At(size_t i) {
    if (i >= list_.size() && !asked_) AskOthers();
    if (i >= list_.size()) return std::nullopt;
    return list_[i];
  }

 private:
  void AskOthers() {
    asked_ = true;
    const auto& source = OtherPassphraseSource();
    if (!source) return;
    try {
      for (std::string& p : source()) Add(std::move(p));
    } catch (const std::exception&) {
      eng::Log::Error("Save: the other passphrases of this device are not available");
    }
  }
  void Add(std::string passphrase) {
    if (passphrase.empty() || std::find(list_.begin(), list_.end(), passphrase) != list_.end()) return;
    list_.push_back(std::move(passphrase));
  }

  std::vector<std::string> list_;
  bool asked_ = false;
};

OpenedCopy OpenCopy(const fs::path& file, Passphrases& passphrases, const std::string& label) {
  OpenedCopy out;
  const auto text = file.empty() ? std::nullopt : eng::files::ReadAll(file);
  if (!text) {
    out.error = "file missing or unreadable";
    return out;
  }
  for (size_t i = 0;; ++i) {
    const auto passphrase = passphrases.At(i);
    if (!passphrase) return out;
    try {
      out.doc = ParsePlain(SimpleAES::Decrypt(*text, *passphrase));
      // A device that once saved with another passphrase (the key store had
      // failed, or came back) keeps its data.
      if (i > 0) eng::Log::Warn("Save: " + label + " opened with another passphrase of this device");
      out.error.clear();
      return out;
    } catch (const std::exception& e) {
      // Report the failure of the run's own passphrase, not of the others.
      if (i == 0) out.error = e.what();
    }
  }
}

using ReadResult = SaveSystem::ReadResult;
using ReadDocument = std::function<ReadResult(const Json&, const eng::json::ErrorHandler*, bool)>;

struct CopyPair {
  fs::path first, second;  // the newest copy first
  std::string firstLabel, secondLabel;
  bool keptAside = false;
};

// The newest copy strictly, else the other leniently, else the newest
// leniently: better than starting over from defaults. Failures of kept-aside
// copies are only warnings, as they stay where they are.
ReadResult ReadPair(const CopyPair& pair, Passphrases& passphrases, const ReadDocument& read, const std::string& name) {
  const eng::LogLevel level = pair.keptAside ? eng::LogLevel::Warning : eng::LogLevel::Error;
  const eng::json::ErrorHandler lenient = [](const std::string& message) {
    eng::Log::Error(std::string(SaveSystem::kLenientReadPrefix) + message);
  };

  OpenedCopy newest = OpenCopy(pair.first, passphrases, pair.firstLabel);
  std::string error = newest.error;
  if (newest.doc) {
    try {
      return read(*newest.doc, nullptr, pair.keptAside);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  eng::Log::Write(level, "Save: " + pair.firstLabel + " of '" + name + "': " + error);
  eng::Log::Write(level, "Save: reading the first copy of '" + name + "' failed; trying the other copy");

  OpenedCopy other = OpenCopy(pair.second, passphrases, pair.secondLabel);
  error = other.error;
  if (other.doc) {
    try {
      const ReadResult result = read(*other.doc, &lenient, pair.keptAside);
      if (result != ReadResult::NoRecord) return result;
      error = "the document is not a record";
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  eng::Log::Write(level, "Save: " + pair.secondLabel + " of '" + name + "': " + error);
  eng::Log::Write(level, "Save: reading the second copy of '" + name + "' failed");

  if (newest.doc) {
    try {
      const ReadResult result = read(*newest.doc, &lenient, pair.keptAside);
      if (result != ReadResult::NoRecord) {
        eng::Log::Warn("Save: '" + name + "' read leniently from " + pair.firstLabel);
        return result;
      }
    } catch (const std::exception& e) {
      eng::Log::Write(level, "Save: lenient read of " + pair.firstLabel + " failed: " + std::string(e.what()));
    }
  }
  return ReadResult::NoRecord;
}

std::string TimeStamp() {
  const auto now = eng::Time::DeviceUtcNow();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(), now.Hour(),
                now.Minute(), now.Second());
  return buf;
}

// The newest-copy preference goes on with later saves, so copies that leave
// their place carry the order in their write times, which renames keep: the
// older copy is made at least a second older than the newest.
void KeepNewestLast(const fs::path& primary, const fs::path& backup) {
  const bool backupNewest = eng::Prefs::GetInt(SaveSystem::kNewestCopyPrefKey, 0) == 1;
  const fs::path& newest = backupNewest ? backup : primary;
  const fs::path& older = backupNewest ? primary : backup;
  std::error_code ec;
  const auto newestTime = fs::last_write_time(newest, ec);
  if (ec) return;
  const auto olderTime = fs::last_write_time(older, ec);
  if (ec || olderTime < newestTime - std::chrono::seconds(1)) return;
  fs::last_write_time(older, newestTime - std::chrono::seconds(1), ec);
}

// Renames both existing copies to <file><suffix><tail>, with one tail free in
// both folders so that the two stay a pair.
int MoveCopiesAside(std::string_view fileName, std::string_view suffix, std::string_view what) {
  const fs::path copies[] = {SaveSystem::PrimaryFile(fileName), SaveSystem::BackupFile(fileName)};
  const auto asidePath = [&](const fs::path& file, const std::string& tail) {
    return fs::path(file.string() + std::string(suffix) + tail);
  };
  const std::string stamp = TimeStamp();
  std::string tail = stamp;
  for (int n = 2; eng::files::Exists(asidePath(copies[0], tail)) || eng::files::Exists(asidePath(copies[1], tail)); ++n)
    tail = stamp + "-" + std::to_string(n);

  KeepNewestLast(copies[0], copies[1]);
  int moved = 0;
  for (const fs::path& file : copies) {
    if (!eng::files::Exists(file)) continue;
    const fs::path aside = asidePath(file, tail);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
      eng::Log::Error("Save: could not keep " + file.filename().string() + " aside: " + ec.message());
      continue;
    }
    eng::Log::Warn("Save: " + std::string(what) + " copy kept as " + aside.filename().string());
    ++moved;
  }
  return moved;
}

// Copies kept aside by one KeepUnreadableAside: both folders, one tail.
struct AsideSet {
  std::string tail;          // the time stamp, then "-n" when that was taken
  fs::path primary, backup;  // empty when that copy was not kept
};

// "20240102-030405-3" orders as ("20240102-030405", 3); a bare stamp is 1.
std::pair<std::string, int> TailOrder(const std::string& tail) {
  constexpr size_t kStampLength = 15;
  if (tail.size() <= kStampLength + 1 || tail[kStampLength] != '-') return {tail, 1};
  int n = 1;
  std::from_chars(tail.data() + kStampLength + 1, tail.data() + tail.size(), n);
  return {tail.substr(0, kStampLength), n};
}

std::vector<AsideSet> KeptAsideSets(std::string_view fileName) {
  const std::string prefix = std::string(fileName) + std::string(SaveSystem::kExtension) +
                             std::string(SaveSystem::kAsideSuffix);
  std::map<std::string, AsideSet> byTail;
  const auto scan = [&](const fs::path& folder, fs::path AsideSet::*slot) {
    for (const fs::path& file : eng::files::List(folder)) {
      const std::string base = file.filename().string();
      std::error_code ec;
      if (base.size() <= prefix.size() || !base.starts_with(prefix) || !fs::is_regular_file(file, ec)) continue;
      AsideSet& set = byTail[base.substr(prefix.size())];
      set.tail = base.substr(prefix.size());
      set.*slot = file;
    }
  };
  scan(SaveSystem::GetSaveDirectory(), &AsideSet::primary);
  scan(SaveSystem::GetBackupSaveDirectory(), &AsideSet::backup);
  std::vector<AsideSet> sets;
  for (auto& entry : byTail) sets.push_back(std::move(entry.second));
  std::sort(sets.begin(), sets.end(),
            [](const AsideSet& a, const AsideSet& b) { return TailOrder(a.tail) > TailOrder(b.tail); });
  return sets;
}

// See KeepNewestLast.
bool BackupIsNewer(const AsideSet& set) {
  if (set.backup.empty()) return false;
  if (set.primary.empty()) return true;
  std::error_code ec1, ec2;
  const auto primaryTime = fs::last_write_time(set.primary, ec1);
  const auto backupTime = fs::last_write_time(set.backup, ec2);
  return !ec1 && !ec2 && backupTime > primaryTime;
}

CopyPair PairOf(const AsideSet& set) {
  const bool backupFirst = BackupIsNewer(set);
  const auto label = [&](bool backup) {
    return std::string("the copy kept aside (") + (backup ? "backup" : "primary") + ", " + set.tail + ")";
  };
  return {.first = backupFirst ? set.backup : set.primary,
          .second = backupFirst ? set.primary : set.backup,
          .firstLabel = label(backupFirst),
          .secondLabel = label(!backupFirst),
          .keptAside = true};
}

// Puts a kept-aside set back in place. The current copies are moved away
// first, so that no rename overwrites one; if they cannot be, the set stays
// aside for a later run.
bool PutBack(std::string_view fileName, const AsideSet& set) {
  const fs::path primary = SaveSystem::PrimaryFile(fileName), backup = SaveSystem::BackupFile(fileName);
  MoveCopiesAside(fileName, SaveSystem::kReplacedSuffix, "replaced");
  if (eng::files::Exists(primary) || eng::files::Exists(backup)) {
    eng::Log::Error("Save: the current copies could not be moved; the copies kept aside stay there");
    return false;
  }
  const bool backupNewest = BackupIsNewer(set);
  for (const auto& [from, to] : {std::pair{set.primary, primary}, std::pair{set.backup, backup}}) {
    if (from.empty()) continue;
    std::error_code ec;
    fs::rename(from, to, ec);
    // The record is still returned; the next save writes it in place.
    if (ec) eng::Log::Error("Save: could not put " + from.filename().string() + " back: " + ec.message());
  }
  eng::Prefs::SetInt(SaveSystem::kNewestCopyPrefKey, backupNewest ? 1 : 0);
  eng::Prefs::Save();
  eng::Log::Warn("Save: the copies kept aside at " + set.tail + " open again and are back in place");
  return true;
}

}  // namespace

void SaveSystem::Configure(const SaveSettings& settings) { CurrentSettings() = settings; }

const SaveSettings& SaveSystem::Settings() { return CurrentSettings(); }

void SaveSystem::SetOtherPassphrases(PassphraseSource source) { OtherPassphraseSource() = std::move(source); }

fs::path SaveSystem::GetSaveDirectory() { return Folder(kPrimarySubPath); }

fs::path SaveSystem::GetBackupSaveDirectory() { return Folder(kBackupSubPath); }

fs::path SaveSystem::PrimaryFile(std::string_view fileName) { return FileIn(GetSaveDirectory(), fileName); }

fs::path SaveSystem::BackupFile(std::string_view fileName) { return FileIn(GetBackupSaveDirectory(), fileName); }

bool SaveSystem::SaveFileExists(std::string_view fileName) { return eng::files::Exists(PrimaryFile(fileName)); }

int SaveSystem::SaveCount() { return Run().saveCount; }

bool SaveSystem::SaveText(std::string_view fileName, std::string_view key, const Serialize& serialize) {
  const std::string name(fileName);
  bool toBackup = false;
  try {
    MakeBothFolders();
    const int count = ++Run().saveCount;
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
  Passphrases passphrases(key);
  ReadPair({.first = backupFirst ? BackupFile(fileName) : PrimaryFile(fileName),
            .second = backupFirst ? PrimaryFile(fileName) : BackupFile(fileName),
            .firstLabel = std::string("the newest copy (") + (backupFirst ? "backup" : "primary") + ")",
            .secondLabel = std::string("the other copy (") + (backupFirst ? "primary" : "backup") + ")"},
           passphrases, read, name);

  // A run that could not open the save kept it aside and went on from
  // defaults; a run that can open it again takes it back.
  for (const AsideSet& set : KeptAsideSets(fileName)) {
    switch (ReadPair(PairOf(set), passphrases, read, name)) {
      case ReadResult::Record:
        return PutBack(fileName, set);
      case ReadResult::UnsoundRecord:
        eng::Log::Info("Save: the copies kept aside at " + set.tail + " were set aside as unsound; left there");
        break;
      case ReadResult::NoRecord:
        break;
    }
  }
  return false;
}

int SaveSystem::KeepUnreadableAside(std::string_view fileName) {
  return MoveCopiesAside(fileName, kAsideSuffix, "unreadable");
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
