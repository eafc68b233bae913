/*
 * Loads comma-separated sheets into a table of language to key to text and answers lookups from
 * it, with server texts and the base language as fallbacks. The table, the current language and
 * the change signals live in one store per engine run; the assets folder is kept for the whole
 * process. The first lookup reads the sheets if nothing has been loaded, and a read ends by
 * setting the base language, which notifies the listeners. Server texts are asked through a
 * pointer that is used while its owner is alive.
 */
#include "ui/localization_manager.h"

#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"

namespace sheep {
namespace {
using TextTable = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;
}  // namespace

struct LocalizationStore {
  TextTable table;
  std::string language = LocalizationManager::kBaseLanguage;
  // Set once a read was tried, so lookups do not go back to the disk when no sheet could be loaded.
  bool readTried = false;
  std::set<std::string> languagesWarned;  // languages without a column, told once each
  // Tracks the life of the object behind startTexts, which is a plain pointer and could otherwise
  // dangle.
  std::weak_ptr<void> startOwner;
  LocalizationServerTexts* startTexts = nullptr;
  eng::Signal<> first, changed, last;
};

namespace {

// Held shared, so that a subscription can refer to the store it subscribed on weakly.
struct StoreSlot {
  std::shared_ptr<LocalizationStore> store = std::make_shared<LocalizationStore>();
};

LocalizationStore& S() { return *eng::RunState<StoreSlot>().store; }

// Where the app's files are installed: set once before any engine runs, so it
// is the process's configuration rather than state of a run.
std::filesystem::path& AssetsFolderSetting() {
  static std::filesystem::path folder;
  return folder;
}

std::string_view Trim(std::string_view s) {
  constexpr std::string_view ws = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  // The search goes on behind the inserted text, so replacing a with aa ends instead of finding
  // its own output again; an empty pattern would match without end.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// Empty pieces are kept so that columns line up: a,,b gives three pieces and an empty text gives
// one. The views point into the given text, which must outlive them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::string_view line : Split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // sheets saved with CRLF
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

std::string RestoreMarkers(std::string_view cell) {
  // Trimmed before the markers are restored, so a line break marker at the edge of a cell
  // survives.
  std::string s(Trim(cell));
  ReplaceAll(s, LocalizationManager::kCommaMarker, ",");
  ReplaceAll(s, LocalizationManager::kLineBreakMarker, "\n");
  return s;
}

void ReadSheets(const LocalizationSettings& settings, TextTable& table) {
  // Shared by the sheets: a key belongs to the first complete row that uses it, and later ones are
  // skipped.
  std::set<std::string> keysTaken;
  for (const Sheet& sheet : settings.Sheets) {
    std::vector<std::string_view> lines = Lines(sheet.TextAsset);
    if (lines.empty()) {
      eng::Log::Warn("localization sheet '" + sheet.Name + "' is empty");
      continue;
    }
    std::vector<std::string> header;
    for (std::string_view cell : Split(lines[0], ',')) header.emplace_back(Trim(cell));
    std::set<std::string> seen;
    bool duplicate = false;
    for (size_t j = 1; j < header.size(); ++j) {
      if (!seen.insert(header[j]).second) {
        eng::Log::Error("localization sheet '" + sheet.Name + "' names language '" + header[j] +
                        "' twice; sheet skipped");
        duplicate = true;
        break;
      }
    }
    // Checked before the table is touched, so a skipped sheet adds neither languages nor keys.
    if (duplicate) continue;
    // Languages are entered even without rows, so HasLanguage knows a column that has no texts
    // yet.
    for (size_t j = 1; j < header.size(); ++j) table.try_emplace(header[j]);

    for (size_t r = 1; r < lines.size(); ++r) {
      std::vector<std::string> cells;
      for (std::string_view cell : Split(lines[r], ',')) cells.push_back(RestoreMarkers(cell));
      // Split returns at least one piece, so the first cell exists.
      const std::string& key = cells[0];
      if (key.empty()) continue;
      // Under a header of key,en,de a row of two cells is skipped, while a fourth cell is ignored.
      // The row has not claimed its key yet, so a later complete row can still define it.
      if (cells.size() < header.size()) {
        eng::Log::Error("localization sheet '" + sheet.Name + "': row of key '" + key + "' has " +
                        std::to_string(cells.size()) + " cells, the header " + std::to_string(header.size()) +
                        "; row skipped");
        continue;
      }
      if (!keysTaken.insert(key).second) {
        eng::Log::Error("localization key '" + key + "' of sheet '" + sheet.Name + "' is already defined; row skipped");
        continue;
      }
      for (size_t j = 1; j < header.size(); ++j) {
        if (!table[header[j]].emplace(key, cells[j]).second)
          eng::Log::Error("localization key '" + key + "' of sheet '" + sheet.Name + "' already has a " + header[j] +
                          " text");
      }
    }
  }
}

LocalizationServerTexts* StartTexts() {
  LocalizationStore& s = S();
  if (!s.startTexts || s.startOwner.expired()) return nullptr;
  return s.startTexts;
}

std::optional<std::string> ServerText(const std::string& language, const std::string& key) {
  LocalizationServerTexts* texts = StartTexts();
  if (!texts) return std::nullopt;
  std::optional<std::string> t = texts->ServerText(language, key);
  // An empty answer counts as missing, as an empty sheet cell does.
  if (t && t->empty()) return std::nullopt;
  return t;
}

}  // namespace

void ApplyInlineVariables(std::string& text, const std::vector<InlineVariableObject>& variables) {
  // Applied in list order, so a later placeholder is also replaced inside text inserted by an
  // earlier one.
  for (const InlineVariableObject& v : variables) ReplaceAll(text, v.placeholder, v.text);
}

// ---- settings ----------------------------------------------------------------

LocalizationSettings LocalizationSettings::Load(const std::filesystem::path& folder) {
  LocalizationSettings out;
  const std::filesystem::path listPath = folder / kFileName;
  std::optional<std::string> list = eng::files::ReadAll(listPath);
  if (!list) {
    eng::Log::Error("localization sheet list not found: " + listPath.string());
    return out;
  }
  // Parsed without exceptions: broken text yields a discarded value, caught by the next check.
  nlohmann::json doc = nlohmann::json::parse(*list, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("Sheets") || !doc["Sheets"].is_array()) {
    eng::Log::Error("localization sheet list is not readable: " + listPath.string());
    return out;
  }
  for (const auto& entry : doc["Sheets"]) {
    if (!entry.is_object() || !entry.contains("File") || !entry["File"].is_string()) {
      eng::Log::Error("localization sheet list has an entry without a file; entry skipped");
      continue;
    }
    Sheet sheet;
    const std::string file = entry["File"].get<std::string>();
    // The file name stands in for a missing name in messages.
    sheet.Name = entry.contains("Name") && entry["Name"].is_string() ? entry["Name"].get<std::string>() : file;
    if (entry.contains("Id") && entry["Id"].is_number_integer()) sheet.Id = entry["Id"].get<int64_t>();
    std::optional<std::string> text = eng::files::ReadAll(folder / file);
    if (!text) {
      eng::Log::Error("localization sheet '" + sheet.Name + "' not found: " + (folder / file).string());
      continue;
    }
    sheet.TextAsset = std::move(*text);
    out.Sheets.push_back(std::move(sheet));
  }
  return out;
}

// ---- store -------------------------------------------------------------------

void LocalizationManager::Read() {
  LocalizationStore& s = S();
  if (!s.table.empty()) return;
  // Set before the listeners run: if no sheet could be loaded, a Localize from a listener would
  // otherwise start the read again without end.
  s.readTried = true;
  ReadSheets(LocalizationSettings::Load(AssetsFolder() / "localization"), s.table);
  SetLanguage(kBaseLanguage);
}

void LocalizationManager::SetLanguage(const std::string& language) {
  LocalizationStore& s = S();
  // Stored before the signals, so listeners already read the new language. Setting the same
  // language again notifies them too.
  s.language = language;
  s.first.Invoke();
  s.changed.Invoke();
  s.last.Invoke();
}

const std::string& LocalizationManager::Language() { return S().language; }

// The order is the sheet text in the current language, the server text in it, then the base
// language's sheet and server texts. A text missing in the current language is reported and
// requested even when the base language can supply it.
std::optional<std::string> LocalizationManager::Localize(const std::string& key, eng::Node* context) {
  if (key.empty()) return std::nullopt;
  LocalizationStore& s = S();
  if (s.table.empty() && !s.readTried) Read();
  // Copied: a handler run by a read or a server hook may change the language.
  const std::string language = s.language;

  auto current = s.table.find(language);
  if (current == s.table.end() && s.languagesWarned.insert(language).second)
    eng::Log::Warn("language '" + language + "' has no sheet column; texts fall back to " + kBaseLanguage);
  if (current != s.table.end()) {
    auto it = current->second.find(key);
    if (it != current->second.end() && !it->second.empty()) return it->second;
  }
  if (auto t = ServerText(language, key)) return t;

  eng::Log::Warn("no " + language + " text for localization key '" + key + "'" +
                 (context ? " (asked by " + context->Path() + ")" : std::string()));
  if (LocalizationServerTexts* texts = StartTexts()) texts->RequestMissingTranslation(key, context);

  if (auto t = SheetText(kBaseLanguage, key)) return t;
  if (auto t = ServerText(kBaseLanguage, key)) return t;
  return std::nullopt;
}

// Looks at the table as it stands and does not start a read.
std::optional<std::string> LocalizationManager::SheetText(const std::string& language, const std::string& key) {
  const TextTable& table = S().table;
  auto lang = table.find(language);
  if (lang == table.end()) return std::nullopt;
  auto it = lang->second.find(key);
  if (it == lang->second.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

bool LocalizationManager::HasLanguage(const std::string& language) { return S().table.contains(language); }

eng::Signal<>& LocalizationManager::LanguageChangedFirst() { return S().first; }
eng::Signal<>& LocalizationManager::LanguageChanged() { return S().changed; }
eng::Signal<>& LocalizationManager::LanguageChangedLast() { return S().last; }

void LocalizationManager::ClearLanguageChangedHandlers() {
  // Cleared in place: listener ids keep counting up, so a late Remove of an old
  // id can never take a new handler away.
  LocalizationStore& s = S();
  s.first.Clear();
  s.changed.Clear();
  s.last.Clear();
}

void LocalizationManager::SetStartComponent(const eng::Object* owner, LocalizationServerTexts* texts) {
  LocalizationStore& s = S();
  // The weak token does not keep the owner alive; once it expires, StartTexts returns null.
  // Passing a null owner or null texts takes the source away.
  s.startOwner = owner && texts ? owner->LifeToken() : std::weak_ptr<void>();
  s.startTexts = owner ? texts : nullptr;
}

void LocalizationManager::SetAssetsFolder(std::filesystem::path folder) { AssetsFolderSetting() = std::move(folder); }

std::filesystem::path LocalizationManager::AssetsFolder() {
  // A set, non-empty environment variable wins over the folder set in code; the last resort is
  // relative to the working directory.
  if (const char* env = std::getenv(kAssetsEnvVar); env && *env) return env;
  if (!AssetsFolderSetting().empty()) return AssetsFolderSetting();
  return "assets";
}

std::shared_ptr<LocalizationStore> LocalizationManager::CurrentStore() { return eng::RunState<StoreSlot>().store; }

eng::Signal<>& LocalizationManager::LanguageChanged(LocalizationStore& store) { return store.changed; }

}  // namespace sheep
