#include "core/save_system.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "core/simple_aes.h"
#include "engine/base/crypto.h"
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

// Linear in the text and bounded in depth: a document that would take
// minutes or the whole stack to read counts as unreadable. The error names a
// position, never the text, which may hold tokens.
Json ParsePlain(const std::string& plain) {
  eng::json::Parsed<Json> parsed = eng::json::Parse(plain);
  if (!parsed.doc) throw std::runtime_error(parsed.error);
  return std::move(*parsed.doc);
}

struct OpenedCopy {
  fs::path file;
  std::optional<std::string> text;  // as read, when the file could be read
  std::optional<Json> doc;          // decrypted and parsed
  std::string error;                // why not, when not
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
  // Exactly these and the default one; the other source is not asked.
  explicit Passphrases(const std::vector<std::string>& only) : asked_(true) {
    for (const std::string& p : only) Add(p);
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
  OpenedCopy out{.file = file};
  out.text = file.empty() ? std::nullopt : eng::files::ReadAll(file);
  if (!out.text) {
    out.error = "file missing or unreadable";
    return out;
  }
  for (size_t i = 0;; ++i) {
    const auto passphrase = passphrases.At(i);
    if (!passphrase) return out;
    try {
      out.doc = ParsePlain(SimpleAES::Decrypt(*out.text, *passphrase));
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

// What reading one pair gave, and the copies that are there but did not give
// it as they are: those are kept before a save can replace them.
struct PairRead {
  ReadResult result = ReadResult::NoRecord;
  std::vector<OpenedCopy> failed;
};

// One strict (no onError) or lenient read of an opened copy; the reason in
// error when it gives no record.
ReadResult TryRead(const ReadDocument& read, const OpenedCopy& copy, const eng::json::ErrorHandler* onError,
                   bool keptAside, std::string& error) {
  if (!copy.doc) {
    error = copy.error;
    return ReadResult::NoRecord;
  }
  try {
    const ReadResult result = read(*copy.doc, onError, keptAside);
    if (result == ReadResult::NoRecord) error = "the document is not a record";
    return result;
  } catch (const std::exception& e) {
    error = e.what();
    return ReadResult::NoRecord;
  }
}

// The newest copy strictly, else the other leniently, else the newest
// leniently: better than starting over from defaults. A newest copy not
// marked sound gives way to a sound other copy; in a kept-aside pair it is
// final, as the run that kept it aside had discarded it. Failures of
// kept-aside copies are only warnings, as they stay where they are.
PairRead ReadPair(const CopyPair& pair, Passphrases& passphrases, const ReadDocument& read, const std::string& name) {
  const eng::LogLevel level = pair.keptAside ? eng::LogLevel::Warning : eng::LogLevel::Error;
  const eng::json::ErrorHandler lenient = [](const std::string& message) {
    eng::Log::Error(std::string(SaveSystem::kLenientReadPrefix) + message);
  };
  const auto report = [&](const std::string& label, const std::string& error, const std::string& line) {
    eng::Log::Write(level, "Save: " + label + " of '" + name + "': " + error);
    eng::Log::Write(level, "Save: " + line);
  };

  PairRead out;
  std::string error;
  OpenedCopy newest = OpenCopy(pair.first, passphrases, pair.firstLabel);
  const ReadResult strict = TryRead(read, newest, nullptr, pair.keptAside, error);
  if (strict == ReadResult::Record || (strict == ReadResult::UnsoundRecord && pair.keptAside)) {
    out.result = strict;
    return out;
  }
  const bool newestUnsound = strict == ReadResult::UnsoundRecord;
  if (newestUnsound) error = "not marked as an uncorrupted save";
  report(pair.firstLabel, error, "reading the first copy of '" + name + "' failed; trying the other copy");

  OpenedCopy other = OpenCopy(pair.second, passphrases, pair.secondLabel);
  out.result = TryRead(read, other, &lenient, pair.keptAside, error);
  if (out.result != ReadResult::NoRecord) {
    if (newest.text) out.failed.push_back(std::move(newest));
    return out;
  }
  report(pair.secondLabel, error, "reading the second copy of '" + name + "' failed");
  if (newestUnsound || !newest.doc) {
    out.result = newestUnsound ? ReadResult::UnsoundRecord : ReadResult::NoRecord;
    return out;
  }

  out.result = TryRead(read, newest, &lenient, pair.keptAside, error);
  if (out.result == ReadResult::NoRecord) {
    eng::Log::Write(level, "Save: lenient read of " + pair.firstLabel + " failed: " + error);
    return out;
  }
  eng::Log::Warn("Save: '" + name + "' read leniently from " + pair.firstLabel);
  // What the lenient read skipped is gone with the next save of the newest copy.
  if (other.text) out.failed.push_back(std::move(other));
  out.failed.push_back(std::move(newest));
  return out;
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

fs::path AsidePath(const fs::path& file, std::string_view suffix, const std::string& tail) {
  return fs::path(file.string() + std::string(suffix) + tail);
}

// The time stamp, then "-n" when that is taken for any of the files.
std::string FreeTail(std::initializer_list<fs::path> files, std::string_view suffix) {
  const std::string stamp = TimeStamp();
  const auto taken = [&](const std::string& tail) {
    return std::any_of(files.begin(), files.end(),
                       [&](const fs::path& f) { return eng::files::Exists(AsidePath(f, suffix, tail)); });
  };
  std::string tail = stamp;
  for (int n = 2; taken(tail); ++n) tail = stamp + "-" + std::to_string(n);
  return tail;
}

// Renames both existing copies to <file><suffix><tail>, with one tail free in
// both folders so that the two stay a pair.
int MoveCopiesAside(std::string_view fileName, std::string_view suffix, std::string_view what) {
  const fs::path copies[] = {SaveSystem::PrimaryFile(fileName), SaveSystem::BackupFile(fileName)};
  const std::string tail = FreeTail({copies[0], copies[1]}, suffix);

  KeepNewestLast(copies[0], copies[1]);
  int moved = 0;
  for (const fs::path& file : copies) {
    if (!eng::files::Exists(file)) continue;
    const fs::path aside = AsidePath(file, suffix, tail);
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

// A copy in place, or kept aside unreadable: the ones a later load can still
// serve from. Not the replaced or failed ones, which are never put back (a
// damaged one must not count as needing a lost passphrase for ever), nor the
// temporary file of an interrupted write.
bool IsLoadableCopy(const std::string& baseName) {
  const size_t at = baseName.find(SaveSystem::kExtension);
  if (at == std::string::npos) return false;
  const std::string_view rest = std::string_view(baseName).substr(at + SaveSystem::kExtension.size());
  return rest.empty() || rest.starts_with(SaveSystem::kAsideSuffix);
}

// Base64 of whole cipher blocks: what a save looks like whatever its passphrase.
bool LooksEncrypted(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  try {
    const std::string raw = eng::crypto::Base64Decode(text);
    return !raw.empty() && raw.size() % 16 == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// A wrong passphrase almost never gives valid padding and UTF-8; what the
// text then holds does not matter here.
bool OpensWithAny(const std::string& text, Passphrases& passphrases) {
  for (size_t i = 0;; ++i) {
    const auto passphrase = passphrases.At(i);
    if (!passphrase) return false;
    try {
      SimpleAES::Decrypt(text, *passphrase);
      return true;
    } catch (const std::exception&) {
    }
  }
}

// Whether a copy with these bytes was kept under the suffix already: a run
// that stops before its first save must not add one more on every start.
bool AlreadyKept(const fs::path& file, std::string_view suffix, const std::string& text) {
  const std::string prefix = file.filename().string() + std::string(suffix);
  for (const fs::path& kept : eng::files::List(file.parent_path())) {
    if (!kept.filename().string().starts_with(prefix)) continue;
    std::error_code ec;
    if (fs::file_size(kept, ec) != text.size() || ec) continue;
    if (eng::files::ReadAll(kept) == text) return true;
  }
  return false;
}

// Copies, not moves: the copy stays in place for the reading rules of later
// loads, and the one kept beside it is never put back, since the run goes on
// from the copy that did load.
void KeepFailedCopies(const std::vector<OpenedCopy>& failed) {
  for (const OpenedCopy& copy : failed) {
    if (!copy.text || AlreadyKept(copy.file, SaveSystem::kFailedSuffix, *copy.text)) continue;
    const std::string tail = FreeTail({copy.file}, SaveSystem::kFailedSuffix);
    const fs::path aside = AsidePath(copy.file, SaveSystem::kFailedSuffix, tail);
    try {
      eng::files::WriteAtomic(aside, *copy.text);
      eng::Log::Warn("Save: the copy that did not load is kept as " + aside.filename().string());
    } catch (const std::exception& e) {
      eng::Log::Error("Save: could not keep " + copy.file.filename().string() + " aside: " + e.what());
    }
  }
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

bool SaveSystem::AnyCopyExists(std::string_view fileName) {
  return eng::files::Exists(PrimaryFile(fileName)) || eng::files::Exists(BackupFile(fileName));
}

bool SaveSystem::HoldsCopyNoneOpens(const std::vector<std::string>& passphrases) {
  Passphrases known(passphrases);
  for (const fs::path& folder : {GetSaveDirectory(), GetBackupSaveDirectory()})
    for (const fs::path& file : eng::files::List(folder)) {
      if (!IsLoadableCopy(file.filename().string())) continue;
      const auto text = eng::files::ReadAll(file);
      if (text && LooksEncrypted(*text) && !OpensWithAny(*text, known)) return true;
    }
  return false;
}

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
  const PairRead current =
      ReadPair({.first = backupFirst ? BackupFile(fileName) : PrimaryFile(fileName),
                .second = backupFirst ? PrimaryFile(fileName) : BackupFile(fileName),
                .firstLabel = std::string("the newest copy (") + (backupFirst ? "backup" : "primary") + ")",
                .secondLabel = std::string("the other copy (") + (backupFirst ? "primary" : "backup") + ")"},
               passphrases, read, name);
  // Without a record the hub keeps both copies aside itself.
  if (current.result == ReadResult::Record) KeepFailedCopies(current.failed);

  // A run that could not open the save kept it aside and went on from
  // defaults; a run that can open it again takes it back.
  for (const AsideSet& set : KeptAsideSets(fileName)) {
    switch (ReadPair(PairOf(set), passphrases, read, name).result) {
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
