#pragma once
// The localization store: the text sheets of the app, the current language,
// key lookups with their fallbacks, and the language-change events that the
// localized texts follow. It belongs to the running engine: it outlives scene
// reloads, and a new engine starts on a fresh one.
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "ui/inline_variable_object.h"

namespace eng {
class Node;
}

namespace sheep {

// One text sheet: a table of rows, one column per language.
struct Sheet {
  std::string Name;
  int64_t Id = 0;
  std::string TextAsset;  // the sheet's text
};

// The list of sheets, read from `<assets>/localization/LocalizationSettings.json`:
//   {"Sheets": [{"Name": "General", "Id": 1, "File": "general.csv"}, ...]}
// where each "File" is relative to that folder.
struct LocalizationSettings {
  static constexpr const char* kFileName = "LocalizationSettings.json";
  std::vector<Sheet> Sheets;

  // A missing or broken list, or a sheet file that cannot be read, is logged;
  // the sheets that could be read are kept in order.
  static LocalizationSettings Load(const std::filesystem::path& folder);
};

// What the store needs from the component that starts the localization: the
// texts the server has sent, and a way to ask the server for a missing key.
class LocalizationServerTexts {
 public:
  virtual ~LocalizationServerTexts() = default;
  // The server's text of a key in a language; none (or empty) when it has none.
  virtual std::optional<std::string> ServerText(const std::string& language, const std::string& key) = 0;
  // `context` is the object that asked (may be none).
  virtual void RequestMissingTranslation(const std::string& key, eng::Node* context) = 0;
};

// The state of one run: texts, language, start component and the three events.
struct LocalizationStore;

class LocalizationManager {
 public:
  static constexpr const char* kBaseLanguage = "English";
  // Sheet authors write these for a comma and a line break inside a cell.
  static constexpr const char* kCommaMarker = "[comma]";
  static constexpr const char* kLineBreakMarker = "[newline]";
  static constexpr const char* kAssetsEnvVar = "SHEEP_ASSETS_DIR";

  // Loads the sheets unless the table already holds texts; then sets the base language.
  static void Read();
  // Sets the language, then raises LanguageChangedFirst, LanguageChanged and
  // LanguageChangedLast. Any name is taken; one without a sheet column reads
  // as a column without texts, so lookups fall back to English.
  static void SetLanguage(const std::string& language);
  static const std::string& Language();

  // The text of a key in the current language; else the server's text; else
  // (after a warning and a request to the server) the English text; else none.
  static std::optional<std::string> Localize(const std::string& key, eng::Node* context = nullptr);

  // The sheet text alone, none when absent or empty.
  static std::optional<std::string> SheetText(const std::string& language, const std::string& key);
  static bool HasLanguage(const std::string& language);

  static eng::Signal<>& LanguageChangedFirst();
  static eng::Signal<>& LanguageChanged();  // the one the localized texts follow
  static eng::Signal<>& LanguageChangedLast();
  // Drops every handler of the three events (before a data reset reloads the scene).
  static void ClearLanguageChangedHandlers();

  // The start component registers itself; the store uses it only while `owner` lives.
  template <class T>
    requires std::derived_from<T, eng::Object> && std::derived_from<T, LocalizationServerTexts>
  static void SetStartComponent(T* component) {
    SetStartComponent(component, component);
  }
  static void SetStartComponent(const eng::Object* owner, LocalizationServerTexts* texts);

  // Where the sheets are: $SHEEP_ASSETS_DIR when set, else the folder set
  // here, else ./assets; the sheets sit in its `localization` folder.
  static void SetAssetsFolder(std::filesystem::path folder);
  static std::filesystem::path AssetsFolder();

  // The running engine's store, made on its first use; it goes with the engine.
  // Every call above needs a running engine, SetAssetsFolder and AssetsFolder aside.
  static std::shared_ptr<LocalizationStore> CurrentStore();
  static eng::Signal<>& LanguageChanged(LocalizationStore& store);
};

// Replaces, entry by entry in list order, every occurrence of each non-empty
// placeholder by its text; later entries see the result of earlier ones.
void ApplyInlineVariables(std::string& text, const std::vector<InlineVariableObject>& variables);

// A LanguageChanged handler that calls a component's step while the component
// lives. A copy starts unsubscribed, so a cloned component subscribes on its own.
// It refers to the store it subscribed on weakly, so removing touches that
// store only, whichever engine runs by then.
class LanguageChangedSubscription {
 public:
  LanguageChangedSubscription() = default;
  LanguageChangedSubscription(const LanguageChangedSubscription&) {}
  LanguageChangedSubscription& operator=(const LanguageChangedSubscription&) = delete;
  ~LanguageChangedSubscription() { Remove(); }

  bool active() const { return id_ != 0; }
  template <class T>
  void Add(T& owner, void (T::*step)()) {
    if (active()) return;
    eng::Ref<T> self(&owner);
    std::shared_ptr<LocalizationStore> store = LocalizationManager::CurrentStore();
    id_ = LocalizationManager::LanguageChanged(*store).Add([self, step] {
      if (T* t = self.get()) (t->*step)();
    });
    store_ = store;
  }
  void Remove() {
    if (!active()) return;
    if (std::shared_ptr<LocalizationStore> store = store_.lock())
      LocalizationManager::LanguageChanged(*store).Remove(id_);
    id_ = 0;
    store_.reset();
  }

 private:
  eng::ListenerId id_ = 0;
  std::weak_ptr<LocalizationStore> store_;
};

// A flag of one component instance: a copy (a clone) starts cleared.
class InstanceFlag {
 public:
  InstanceFlag() = default;
  InstanceFlag(const InstanceFlag&) {}
  InstanceFlag& operator=(const InstanceFlag&) = delete;
  InstanceFlag& operator=(bool v) {
    value_ = v;
    return *this;
  }
  operator bool() const { return value_; }

 private:
  bool value_ = false;
};

}  // namespace sheep
