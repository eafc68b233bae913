#pragma once
// Encrypted save files of one record, in two copies: a primary folder and a
// backup folder. Every fourth save of a run goes to the backup folder, and a
// stored preference tells which folder holds the newest save. Loading reads
// the newest copy strictly and, failing that, the other copy leniently.
//
// File: <folder><file name><extension>, one line of Base64 (SimpleAES) of the
// record's one-line JSON, then a line end.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/save_settings.h"
#include "engine/base/json_fields.h"

namespace sheep {

class SaveSystem {
 public:
  static constexpr std::string_view kPrimarySubPath = "/saves/";
  static constexpr std::string_view kBackupSubPath = "/saves_backup/";
  static constexpr std::string_view kExtension = ".sheepsave";
  static constexpr std::string_view kNewestCopyPrefKey = "save_newest_copy";  // 0 primary, 1 backup
  static constexpr std::string_view kLenientReadPrefix = "Save read, member skipped: ";
  static constexpr std::string_view kAsideSuffix = ".unreadable-";
  // Copies that a put-back save replaced. Never put back by Load: they were
  // readable, so putting them back would undo the put-back on the next run.
  static constexpr std::string_view kReplacedSuffix = ".replaced-";
  // A copy that did not load while the other one did, kept before a save
  // replaces it. Never put back: the run goes on from the other copy.
  static constexpr std::string_view kFailedSuffix = ".failed-";

  // The settings that hold the default passphrase; SaveSettings{} until set.
  static void Configure(const SaveSettings& settings);
  static const SaveSettings& Settings();

  // Other passphrases this device may have saved with (the key store's, its
  // fallback's). Asked at most once per Load, and only when a copy opens
  // neither with the given key nor with the default passphrase. An empty
  // source gives none.
  using PassphraseSource = std::function<std::vector<std::string>()>;
  static void SetOtherPassphrases(PassphraseSource source);

  static std::filesystem::path GetSaveDirectory();
  static std::filesystem::path GetBackupSaveDirectory();
  static std::filesystem::path PrimaryFile(std::string_view fileName);
  static std::filesystem::path BackupFile(std::string_view fileName);

  // Whether the file exists in the primary folder (the backup is not looked at).
  static bool SaveFileExists(std::string_view fileName);
  // Whether either copy exists: what decides that there is a save to load.
  static bool AnyCopyExists(std::string_view fileName);

  // Whether the save folders hold a copy, in place or kept aside unreadable,
  // that looks encrypted but opens with none of these passphrases nor the
  // default one: a save that only a passphrase this device no longer has
  // opens. Reads only.
  static bool HoldsCopyNoneOpens(const std::vector<std::string>& passphrases);

  // Writes one copy (temporary file, flush, rename) and then sets the
  // newest-copy preference. The key is the passphrase; empty means the default
  // one. Never throws: a failure is logged and gives false, and leaves the
  // previous file and the preference as they were.
  template <class T>
  static bool Save(const T& record, std::string_view fileName, std::string_view key = {});

  // The record from the newest copy, else from the other one, else none.
  // Either copy may be missing. A copy that the key cannot open is also tried
  // with the default passphrase and then with the other passphrases. A newest
  // copy whose record is not marked sound gives way to a sound other copy.
  // When both copies fail but the newest one opened and only its members did
  // not fit, it is read leniently as a last resort. When the record does not
  // come from the newest copy as it is, the copies that did not serve are
  // copied under kFailedSuffix first.
  //
  // Copies kept aside by an earlier run that could not open them are tried
  // too, newest set first, each set read as above. The first set whose record
  // is sound (for a record with check_for_uncorrupted_save: that flag set) is
  // put back in place, the current copies being kept under kReplacedSuffix
  // first, and its record is the result. A set whose record is unsound stays
  // aside.
  template <class T>
  static std::optional<T> Load(std::string_view fileName, std::string_view key = {});

  // Renames both existing copies to <file><kAsideSuffix><UTC time stamp>, the
  // same stamp in both folders, so that a save which cannot be read is not
  // overwritten by defaults. Returns how many copies were moved.
  static int KeepUnreadableAside(std::string_view fileName);

  // What reading one document gave Load.
  enum class ReadResult { NoRecord, Record, UnsoundRecord };

  // Saves of this run (the running engine), which pick the folder.
  static int SaveCount();

 private:
  using Serialize = std::function<std::string()>;
  // Applies a parsed document to a new record, kept as the current one or as
  // the kept-aside one. Strict (throws eng::json::ReadError) without onError;
  // lenient with it, giving NoRecord when the document does not fit at all.
  using ReadDocument = std::function<ReadResult(const eng::json::Json& doc, const eng::json::ErrorHandler* onError,
                                                bool keptAside)>;

  static bool SaveText(std::string_view fileName, std::string_view key, const Serialize& serialize);
  // True when copies kept aside were put back; their record is the last one read with keptAside.
  static bool LoadDocument(std::string_view fileName, std::string_view key, const ReadDocument& read);

  // A record that marks itself unsound is replaced by defaults in the hub;
  // putting such copies back would only lose the current save.
  template <class T>
  static bool IsSound(const T& record) {
    if constexpr (requires { static_cast<bool>(record.check_for_uncorrupted_save); })
      return static_cast<bool>(record.check_for_uncorrupted_save);
    else
      return true;
  }
};

template <class T>
bool SaveSystem::Save(const T& record, std::string_view fileName, std::string_view key) {
  return SaveText(fileName, key, [&record] { return eng::json::WriteText(record); });
}

template <class T>
std::optional<T> SaveSystem::Load(std::string_view fileName, std::string_view key) {
  std::optional<T> current, putBack;
  const bool wasPutBack = LoadDocument(fileName, key,
               [&](const eng::json::Json& doc, const eng::json::ErrorHandler* onError, bool keptAside) {
                 T value{};
                 if (onError) {
                   if (!eng::json::ReadLenient(doc, value, *onError)) return ReadResult::NoRecord;
                 } else {
                   eng::json::Read(doc, value);
                 }
                 const bool sound = IsSound(value);
                 (keptAside ? putBack : current) = std::move(value);
                 return sound ? ReadResult::Record : ReadResult::UnsoundRecord;
               });
  return wasPutBack ? std::move(putBack) : std::move(current);
}

// Developer tool for the raw save text, for interface controls; the game
// itself never calls it. fileName is the name of the object that carries it.
struct SaveTextTool {
  static constexpr std::string_view kToolText = "save_text/";

  std::string fileName;
  std::string importValue;
  std::string exportValue;

  // Writes importValue plus a line end as the file in the primary folder, or,
  // with toToolFolder, in <data folder>/<kToolText>. False (logged) on failure.
  bool ImportSaveText(bool toToolFolder);
  // Puts the raw text of the primary copy, else of the backup copy, into exportValue.
  bool ExportSaveText();
  void ClearSaveTextFields();
  static std::optional<std::string> ReadSaveText(const std::filesystem::path& folder, std::string_view fileName);
};

}  // namespace sheep
