// The localization store, its sheets and the components that show localized texts.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/scene/world.h"
#include "engine/text/text_layout.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "support/engine_fixture.h"
#include "ui/localization_manager.h"
#include "ui/localized_dropdown.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"

namespace {

using eng::LogLevel;
using sheep::InlineVariableObject;
using sheep::LocalizationManager;
using sheep::LocalizedDropdown;
using sheep::LocalizedText;
using sheep::LocalizedTextParagraph;
using sheep::ParagraphInlineVariableObject;
using sheep::ParagraphRichTextTags;

// Stands in for the start component: server texts and the missing-key requests it got.
class FakeStartHelper : public eng::Component, public sheep::LocalizationServerTexts {
 public:
  // Outer key is the language, inner key the text key. ServerText gives nullopt for an absent
  // language and for an absent key alike, so clearing one inner map takes that language's texts
  // away without touching the others.
  std::map<std::string, std::map<std::string, std::string>> serverTexts;
  // Requests in order of arrival, repeats included. The node pointers are not owned and may
  // outlive their nodes, so compare them rather than follow them once an object is destroyed.
  std::vector<std::pair<std::string, eng::Node*>> requests;

  // Looks up with find instead of operator[], so asking for a text never adds an empty language or
  // key to serverTexts.
  std::optional<std::string> ServerText(const std::string& language, const std::string& key) override {
    auto lang = serverTexts.find(language);
    if (lang == serverTexts.end()) return std::nullopt;
    auto it = lang->second.find(key);
    if (it == lang->second.end()) return std::nullopt;
    return it->second;
  }
  void RequestMissingTranslation(const std::string& key, eng::Node* context) override {
    requests.emplace_back(key, context);
  }
};

// The last row leaves its Turkish cell empty. Lookup tests use it as a text that English has and
// Turkish lacks, although the row has the right number of cells.
const char* kBasicSheet =
    "Key,English,Turkish\n"
    "hello,Hello,Merhaba\n"
    "bye,Goodbye,Hoscakal\n"
    "only_english,Only English,\n";

// Fixture that points the process-wide localization settings at a folder under the test's own data
// folder and puts them back afterwards. The environment variable, the assets folder and the
// default text layout are shared by the whole process, so a test that left them changed would
// affect the tests after it.
class LocalizationTest : public testing_support::EngineTest {
 protected:
  // The variable is saved and unset before AssetsFolder is asked, because that call prefers the
  // environment over the folder that was set. In the other order savedAssets_ would hold the
  // variable's path, and the destructor would then install it as the set folder.
  LocalizationTest() {
    if (const char* env = std::getenv(LocalizationManager::kAssetsEnvVar)) savedEnv_ = env;
    ::unsetenv(LocalizationManager::kAssetsEnvVar);
    savedAssets_ = LocalizationManager::AssetsFolder();
    assets = dataFolder / "assets";
    LocalizationManager::SetAssetsFolder(assets);
    eng::SetDefaultTextLayout(&metrics_);
  }
  ~LocalizationTest() override {
    // The engine goes first, while the folder and text layout it ran with are still in place. The
    // layout pointer has to be cleared in this body too, since metrics_ is destroyed with the
    // members right after it.
    engine.reset();
    LocalizationManager::SetAssetsFolder(savedAssets_);
    eng::SetDefaultTextLayout(nullptr);
    // Restored when it existed before the test; otherwise it stays unset, which is how the
    // constructor found it.
    if (savedEnv_) ::setenv(LocalizationManager::kAssetsEnvVar, savedEnv_->c_str(), 1);
  }

  // Writes the sheets, in order, with the sheet list that names them.
  void WriteSheets(const std::vector<std::pair<std::string, std::string>>& sheets) {
    // The sheets land in the localization subfolder of the assets folder, next to the list that
    // names them. List order is the order of the argument, which matters for keys that occur in
    // two sheets.
    const auto folder = assets / "localization";
    std::string list = R"({"Sheets": [)";
    for (size_t i = 0; i < sheets.size(); ++i) {
      const std::string file = sheets[i].first + ".csv";
      eng::files::WriteAtomic(folder / file, sheets[i].second);
      // Builds the JSON by hand. One sheet called General gives {"Sheets": [{"Name": "General",
      // "Id": 1, "File": "General.csv"}]}. Ids count from 1, and names go in unescaped, so a sheet
      // name must not hold quotes or backslashes.
      list += (i ? "," : "") + std::string(R"({"Name": ")") + sheets[i].first + R"(", "Id": )" +
              std::to_string(i + 1) + R"(, "File": ")" + file + R"("})";
    }
    eng::files::WriteAtomic(folder / sheep::LocalizationSettings::kFileName, list + "]}");
  }
  // Read changes nothing once the store has texts, so this has to run before they are in. A second
  // Load on the same engine would rewrite the files and leave the old texts in use.
  void Load(const std::string& sheet = kBasicSheet) {
    WriteSheets({{"General", sheet}});
    LocalizationManager::Read();
  }

  // A text object with the given text and a localized component on it.
  template <class T>
  T& Localized(const std::string& text, eng::Node* parent = nullptr, bool active = true) {
    // The Text and its content come before the localized component, which takes its English
    // original from that content when it starts. With active false the component does not start on
    // a Step. The node owns the component, so the returned reference is dead once the node is
    // destroyed.
    eng::Node& n = eng::NewUiObject("Text", parent, active);
    n.Add<eng::ui::Text>().SetText(text);
    return n.Add<T>();
  }
  // The component's node must carry a Text; the result of Get is not checked for null.
  static std::string Shown(const eng::Component& c) { return c.node().Get<eng::ui::Text>()->text(); }

  // Registers the helper with the store as a plain pointer while its node owns it. Destroying the
  // node ends the helper, and the returned reference with it.
  FakeStartHelper& StartHelper() {
    auto& h = eng::NewObject("StartHelper").Add<FakeStartHelper>();
    LocalizationManager::SetStartComponent(&h);
    return h;
  }

  std::filesystem::path assets;

 private:
  // Handed to the engine by address as the default layout, so it has to stay alive until the
  // destructor has cleared that pointer.
  eng::FixedMetricsText metrics_;
  // Empty means the variable was not set at all, which is kept apart from a variable set to an
  // empty string.
  std::optional<std::string> savedEnv_;
  std::filesystem::path savedAssets_;
};

// ---- sheets ----------------------------------------------------------------

TEST_F(LocalizationTest, SheetCellsAreTrimmedMarkersRestoredAndShortRowsSkipped) {
  // Created ahead of Load, because the errors checked below are logged while the sheets are read.
  eng::LogCapture log;
  // The input mixes spaces, a tab, CRLF and LF line ends and blank lines. The row for "short" has
  // two cells where the header has three, and the next row has three cells but no key.
  Load(
      "  Key , English ,\tTurkish \r\n"
      "\n"
      "comma,  Hello[comma] world  ,Merhaba[comma] dunya\r\n"
      "\r\n"
      "lines,one[newline]two,bir[newline]iki\n"
      "short,Only one cell\n"
      ",no key,anahtar yok\n"
      "after,After,Sonra\n");

  const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases = {
      {"English", "comma", "Hello, world"},  {"Turkish", "comma", "Merhaba, dunya"},
      {"English", "lines", "one\ntwo"},      {"Turkish", "lines", "bir\niki"},
      {"English", "short", std::nullopt},    {"English", "after", "After"},
      {"Turkish", "after", "Sonra"},
  };
  // Both sides are optionals, so nullopt stands for a text that is not there. For "short" even the
  // English cell that was given is gone: a short row is dropped whole.
  for (const auto& [language, key, text] : cases)
    EXPECT_EQ(LocalizationManager::SheetText(language, key), text) << language << " " << key;
  EXPECT_TRUE(LocalizationManager::HasLanguage("Turkish"));
  // One error, from the short row. The blank lines and the row without a key are passed over
  // without one.
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("'short'"));
  EXPECT_EQ(LocalizationManager::Language(), "English");
}

TEST_F(LocalizationTest, DuplicateLanguageSkipsTheSheetAndDuplicateKeyKeepsTheFirst) {
  eng::LogCapture log;
  // "Broken" names English twice, so none of its rows count. "Second" repeats the key "shared"
  // from "First" but also brings a new language and a new key, which must still be taken in.
  WriteSheets({
      {"First", "Key,English\nshared,From first\nfirst_only,First\n"},
      {"Broken", "Key,English,English\nbroken_only,A,B\n"},
      {"Second", "Key,English,Turkish\nshared,From second,Ikinciden\nsecond_only,Second,Ikinci\n"},
  });
  LocalizationManager::Read();

  EXPECT_EQ(LocalizationManager::SheetText("English", "shared"), "From first");
  // The later row is dropped for all its languages. Its Turkish text is not used to fill the gap,
  // although "First" has no Turkish column.
  EXPECT_EQ(LocalizationManager::SheetText("Turkish", "shared"), std::nullopt);
  EXPECT_EQ(LocalizationManager::SheetText("English", "broken_only"), std::nullopt);
  EXPECT_EQ(LocalizationManager::SheetText("English", "second_only"), "Second");
  EXPECT_EQ(LocalizationManager::SheetText("Turkish", "second_only"), "Ikinci");
  // One error for the sheet and one for the repeated key. The key is not reported again for its
  // second language.
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_TRUE(log.Contains("'Broken'"));
  EXPECT_TRUE(log.Contains("'shared' of sheet 'Second'"));
}

TEST_F(LocalizationTest, ReadHappensOnceAndAMissingSheetListIsNotReadAgainPerLookup) {
  {
    // The capture lives in this inner block, so it holds what the failed reads log and nothing
    // from the successful one further down.
    eng::LogCapture log;
    EXPECT_EQ(LocalizationManager::Localize("hello"), std::nullopt);  // nothing written yet
    EXPECT_EQ(LocalizationManager::Localize("hello"), std::nullopt);
    EXPECT_TRUE(log.Contains("sheet list not found"));
    // Contains would be satisfied by any number of matching lines. Adding up the comparison
    // results, 0 or 1 a line, shows that the second lookup did not try the list again.
    int listErrors = 0;
    for (const auto& line : log.Lines()) listErrors += line.text.find("sheet list") != std::string::npos;
    EXPECT_EQ(listErrors, 1);
  }
  // An explicit read tries again; once texts are in, a read changes nothing.
  Load();
  EXPECT_EQ(LocalizationManager::Localize("hello"), "Hello");
  LocalizationManager::SetLanguage("Turkish");
  // The new sheet has no Turkish column and another English text. Had Read taken it in, the
  // Turkish lookup below would come out as "Changed" through the English fallback instead of
  // "Merhaba".
  WriteSheets({{"General", "Key,English\nhello,Changed\n"}});
  LocalizationManager::Read();
  EXPECT_EQ(LocalizationManager::Language(), "Turkish");
  EXPECT_EQ(LocalizationManager::Localize("hello"), "Merhaba");
}

TEST_F(LocalizationTest, ShippedBaseSheetHasTheRequestRoadTexts) {
  const char* source = std::getenv("SHEEP_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "SHEEP_SOURCE_DIR not set";
  // The setter takes effect because the fixture has unset the environment variable. The destructor
  // later puts the earlier folder back.
  LocalizationManager::SetAssetsFolder(std::filesystem::path(source) / "assets");
  eng::LogCapture log;
  LocalizationManager::Read();
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.All();
  // An optional counts as true when it holds a value, even an empty string, so this checks that
  // the key is present and says nothing about its wording.
  for (const char* key : {"road_server_problem", "road_error_title", "road_servers_unavailable_title",
                          "road_servers_unavailable_text", "road_servers_unreachable_title", "road_no_internet_text"})
    EXPECT_TRUE(LocalizationManager::SheetText("English", key)) << key;
}

TEST_F(LocalizationTest, AssetsFolderPrefersTheEnvironmentThenTheSetter) {
  EXPECT_EQ(LocalizationManager::AssetsFolder(), assets);
  ::setenv(LocalizationManager::kAssetsEnvVar, "/from/env", 1);
  EXPECT_EQ(LocalizationManager::AssetsFolder(), "/from/env");
  ::unsetenv(LocalizationManager::kAssetsEnvVar);
  // An empty path is not returned as it is: the store then answers with the relative folder
  // "assets".
  LocalizationManager::SetAssetsFolder({});
  EXPECT_EQ(LocalizationManager::AssetsFolder(), "assets");
}

// ---- lookups -----------------------------------------------------------------

TEST_F(LocalizationTest, LookupFallsBackToServerTextThenEnglishAfterWarningAndRequest) {
  Load();
  FakeStartHelper& helper = StartHelper();
  // "only_english" has an empty Turkish cell in the sheet, which counts as missing. The server
  // text of the current language is asked next and found, so there is neither a warning nor a
  // request.
  helper.serverTexts["Turkish"]["only_english"] = "Sunucudan";
  helper.serverTexts["English"]["server_only"] = "From the server";
  eng::Node& asker = eng::NewUiObject("Asker");
  LocalizationManager::SetLanguage("Turkish");

  eng::LogCapture log;
  EXPECT_EQ(LocalizationManager::Localize("hello", &asker), "Merhaba");
  EXPECT_EQ(LocalizationManager::Localize("only_english", &asker), "Sunucudan");
  EXPECT_TRUE(helper.requests.empty());
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);

  // With the Turkish server text gone, the lookup has to leave the current language. From here on
  // a miss warns and sends a request before English is tried, first in the sheet and then among
  // the server texts.
  helper.serverTexts["Turkish"].clear();
  EXPECT_EQ(LocalizationManager::Localize("only_english", &asker), "Only English");
  EXPECT_EQ(LocalizationManager::Localize("server_only", &asker), "From the server");
  EXPECT_EQ(LocalizationManager::Localize("nowhere", &asker), std::nullopt);
  EXPECT_EQ(LocalizationManager::Localize("", &asker), std::nullopt);
  // Four lookups but three requests: the empty key returns nullopt without a warning or a request.
  // "nowhere" is requested although English has no text for it either.
  ASSERT_EQ(helper.requests.size(), 3u);
  EXPECT_EQ(helper.requests[0], std::make_pair(std::string("only_english"), &asker));
  EXPECT_EQ(helper.requests[2].first, "nowhere");
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);
  EXPECT_TRUE(log.Contains("'nowhere'"));
  // The warning carries the path of the node that asked, so a missing key can be traced to its
  // place in the scene.
  EXPECT_TRUE(log.Contains(asker.Path()));

  // Once the start component is gone the store no longer reaches it.
  eng::Destroy(helper.node());
  engine->Step();
  // "server_only" came from the helper alone, so without it the lookup ends in nullopt.
  EXPECT_EQ(LocalizationManager::Localize("server_only"), std::nullopt);
}

TEST_F(LocalizationTest, LanguageWithoutColumnFallsBackToEnglishWithOneWarning) {
  Load();
  LocalizedText& text = Localized<LocalizedText>("Hello");
  text.LocalizationKey = "bye";
  engine->Step();
  // The switch runs the component's handler inside this call, which is why the new text can be
  // read without another Step.
  LocalizationManager::SetLanguage("Turkish");
  EXPECT_EQ(Shown(text), "Hoscakal");

  eng::LogCapture log;
  // The name is kept as the current language even though no sheet has a column for it; the texts
  // then come from English.
  LocalizationManager::SetLanguage("Klingon");
  EXPECT_EQ(Shown(text), "Goodbye");
  EXPECT_EQ(LocalizationManager::Localize("hello"), "Hello");
  EXPECT_EQ(LocalizationManager::Language(), "Klingon");
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  // Two lookups ran since the switch, the component's own refresh and the direct one, yet the
  // missing column is reported once and not per lookup.
  int languageWarnings = 0;
  for (const auto& line : log.Lines()) languageWarnings += line.text.find("no sheet column") != std::string::npos;
  EXPECT_EQ(languageWarnings, 1);
}

TEST_F(LocalizationTest, TheStoreOutlivesSceneReloadsAndANewEngineStartsOnAFreshOne) {
  Load();
  eng::World::RegisterScene("LocalizationTest", [](eng::SceneBuilder& b) { b.Object("Empty"); });
  // The first load enters the scene, and the one further down replaces it with a fresh copy. The
  // language and texts must survive that second load.
  engine->world().LoadSceneNow("LocalizationTest");
  LocalizationManager::SetLanguage("Turkish");
  // The handler holds a reference to this local, so it must not be called after the test body
  // ends.
  int calls = 0;
  LocalizationManager::LanguageChanged().Add([&] { ++calls; });
  engine->world().LoadSceneNow("LocalizationTest");
  EXPECT_EQ(LocalizationManager::Language(), "Turkish");
  EXPECT_EQ(LocalizationManager::Localize("hello"), "Merhaba");

  // A new engine means a new store: English again, no handlers and no texts. The assets folder
  // stays set, so the next lookup finds the sheets without a call to Load.
  Restart();
  EXPECT_EQ(LocalizationManager::Language(), "English");
  EXPECT_EQ(LocalizationManager::Localize("hello"), "Hello");  // the sheets are read again
  LocalizationManager::SetLanguage("Turkish");
  EXPECT_EQ(calls, 0);  // the handler went with the old engine's store
  EXPECT_EQ(LocalizationManager::Localize("hello"), "Merhaba");
}

TEST_F(LocalizationTest, LanguageEventsRunInOrderAndClearingKeepsLaterHandlers) {
  std::vector<std::string> calls;
  // Handlers are added in the reverse of the order in which they must run, so the result comes
  // from the three separate events and not from the order of adding. The "first" handler also
  // records the language, which shows that the new one is already set when the events start.
  LocalizationManager::LanguageChangedLast().Add([&] { calls.push_back("last"); });
  LocalizationManager::LanguageChanged().Add([&] { calls.push_back("changed"); });
  LocalizationManager::LanguageChangedFirst().Add([&] { calls.push_back("first " + LocalizationManager::Language()); });
  LocalizationManager::SetLanguage("Turkish");
  EXPECT_EQ(calls, (std::vector<std::string>{"first Turkish", "changed", "last"}));

  Load();
  LocalizedText& text = Localized<LocalizedText>("Hello");
  engine->Step();
  ASSERT_TRUE(text.subscribed());
  // This removes the component's handler behind its back. When the component is destroyed below,
  // it tries to remove a handler that is no longer there, and the one added in between has to
  // survive that.
  LocalizationManager::ClearLanguageChangedHandlers();
  calls.clear();
  LocalizationManager::LanguageChanged().Add([&] { calls.push_back("new"); });
  // The old component's unsubscription must not take the new handler.
  eng::Destroy(text.node());
  engine->Step();
  LocalizationManager::SetLanguage("English");
  // Neither "first" nor "last" shows up, so clearing reached all three events.
  EXPECT_EQ(calls, (std::vector<std::string>{"new"}));
}

// ---- LocalizedText -----------------------------------------------------------

TEST_F(LocalizationTest, LocalizedTextAppliesVariablesInOrderAndTagsInFront) {
  Load(
      "Key,English\n"
      "score,Score A of {max}\n");
  LocalizedText& text = Localized<LocalizedText>("English original");
  text.LocalizationKey = "score";
  // Each pair works on the result of the one before. "Score A of {max}" turns into "Score B of
  // {max}", the pair with the empty name is skipped, then come "Score C of {max}" and "Score C of
  // 10". The tag is put in front of that.
  text.inline_variables = {{"A", "B"}, {"", "never"}, {"B", "C"}, {"{max}", "10"}};
  text.AddRichTextTagsToStart = "<b>";
  // The first step starts the component, which stores the Text's content as the English original
  // before writing the localized text over it.
  engine->Step();
  EXPECT_EQ(Shown(text), "<b>Score C of 10");
  EXPECT_EQ(text.OriginalEnglishText, "English original");

  // No key, or a key with no text anywhere: the original text, with its variables.
  text.inline_variables = {{"original", "fallback"}};
  text.AddRichTextTagsToStart.clear();
  for (const char* key : {"", "missing"}) {
    text.LocalizationKey = key;
    text.RefreshLocalization();
    EXPECT_EQ(Shown(text), "English fallback") << key;
  }
}

TEST_F(LocalizationTest, LanguageSwitchRefreshesLiveTextsAndNotDestroyedOnes) {
  Load();
  LocalizedText& a = Localized<LocalizedText>("Hello");
  a.LocalizationKey = "hello";
  LocalizedText& b = Localized<LocalizedText>("Goodbye");
  b.LocalizationKey = "bye";
  LocalizedText& doomed = Localized<LocalizedText>("Hello");
  doomed.LocalizationKey = "hello";
  LocalizedText& hidden = Localized<LocalizedText>("Hello", nullptr, false);
  hidden.LocalizationKey = "hello";
  engine->Step();
  // Taken while the doomed text is still subscribed, so the check after its destruction can ask
  // for exactly one handler less without relying on a fixed number.
  const size_t handlers = LocalizationManager::LanguageChanged().RuntimeCount();
  EXPECT_FALSE(hidden.subscribed());

  eng::Destroy(doomed.node());
  engine->Step();
  EXPECT_EQ(LocalizationManager::LanguageChanged().RuntimeCount(), handlers - 1);
  LocalizationManager::SetLanguage("Turkish");
  EXPECT_EQ(Shown(a), "Merhaba");
  EXPECT_EQ(Shown(b), "Hoscakal");
  EXPECT_EQ(Shown(hidden), "Hello");  // never active: not started, not subscribed

  // An explicit refresh does the start work that the inactive object never got: it subscribes and
  // applies the current language. The object stays inactive, yet follows the next switch.
  hidden.RefreshLocalization();
  EXPECT_TRUE(hidden.subscribed());
  EXPECT_EQ(Shown(hidden), "Merhaba");
  LocalizationManager::SetLanguage("English");
  EXPECT_EQ(Shown(hidden), "Hello");
}

TEST_F(LocalizationTest, RefreshBeforeTheFirstFrameKeepsTheEnglishOriginal) {
  Load();
  LocalizationManager::SetLanguage("Turkish");
  LocalizedText& text = Localized<LocalizedText>("Hello");
  text.LocalizationKey = "hello";
  // The refresh has to store "Hello" as the original before it writes "Merhaba". If the start step
  // in the next frame stored the content again, the Turkish text would become the English
  // original.
  text.RefreshLocalization();  // as a builder does right after creating it
  EXPECT_EQ(Shown(text), "Merhaba");
  engine->Step();  // the runtime's own start step
  EXPECT_EQ(text.OriginalEnglishText, "Hello");
  // The start step must not subscribe a second time after the refresh has already done so.
  EXPECT_EQ(LocalizationManager::LanguageChanged().RuntimeCount(), 1u);
}

TEST_F(LocalizationTest, CloneOfAStartedTextFollowsLanguageOnItsOwn) {
  Load();
  eng::Node& parent = eng::NewUiObject("Parent");
  LocalizedText& templ = Localized<LocalizedText>("Hello", &parent);
  templ.LocalizationKey = "hello";
  engine->Step();
  ASSERT_TRUE(templ.subscribed());

  // The template is already started and subscribed when it is copied. The clone needs a
  // subscription of its own, or it would stop following the language.
  eng::Node& copy = eng::Instantiate(templ.node(), &parent);
  engine->Step();
  LocalizedText* clone = copy.Get<LocalizedText>();
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->subscribed());
  // With the template gone, the switch below can reach the clone through the clone's own handler
  // alone.
  eng::Destroy(templ.node());
  engine->Step();
  LocalizationManager::SetLanguage("Turkish");
  EXPECT_EQ(Shown(*clone), "Merhaba");
}

// ---- LocalizedTextParagraph ---------------------------------------------------

TEST_F(LocalizationTest, ParagraphJoinsPiecesWithTagsVariablesAndFallbacks) {
  Load(
      "Key,English,Turkish\n"
      "k1,First {n},Birinci {n}\n"
      "k2,Second,Ikinci\n"
      "k3,Third {n},Ucuncu {n}\n");
  // One row of the table. The lists are matched by position: keys, English texts, variables and
  // tags refer to the same piece by its index, and lists shorter than the keys are allowed.
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> english;
    bool lineBreaks, spaces;
    std::vector<ParagraphInlineVariableObject> variables;
    std::vector<ParagraphRichTextTags> tags;
    std::string shown;
  };
  // Separators go between pieces, the line break before the space. Variables are replaced inside
  // the tags too, so "<color={n}>" becomes "<color=3>", while position 0 keeps its {n}. In the
  // missing-key case there are four pieces: "Fallback 0", "Second" and two empty ones, since
  // "gone" has no English text at its index and the last key is empty. Three spaces join them,
  // which leaves two at the end. "unused" is ignored because k2 was found.
  const std::vector<Case> cases = {
      {"line break then space", {"k1", "k2"}, {}, true, true, {}, {}, "First {n}\n Second"},
      {"space only", {"k2", "k2", "k2"}, {}, false, true, {}, {}, "Second Second Second"},
      {"tags on position 1 only",
       {"k1", "k3"},
       {},
       false,
       false,
       {{1, {{"{n}", "3"}}}},
       {{1, "<color={n}>", "</color>"}},
       "First {n}<color=3>Third 3</color>"},
      {"variables per position", {"k1", "k3"}, {}, false, false, {{0, {{"{n}", "1"}}}, {1, {{"{n}", "3"}}}}, {},
       "First 1Third 3"},
      {"missing keys use their English text when there is one",
       {"missing", "k2", "gone", ""},
       {"Fallback {n}", "unused"},
       false,
       true,
       {{0, {{"{n}", "0"}}}},
       {},
       "Fallback 0 Second  "},
      {"duplicate position: the first list is used", {"k1"}, {}, false, false,
       {{0, {{"{n}", "first"}}}, {0, {{"{n}", "second"}}}}, {}, "First first"},
  };
  for (const Case& c : cases) {
    LocalizedTextParagraph& p = Localized<LocalizedTextParagraph>("before");
    p.LocalizationKeys = c.keys;
    p.OriginalEnglishTexts = c.english;
    p.AutoLineBreaks = c.lineBreaks;
    p.autoSingleSpaceBetween = c.spaces;
    p.inline_variables = c.variables;
    p.add_rich_text_tags = c.tags;
    // Called without a Step in between, so a paragraph must also work before its first frame.
    p.RefreshLocalization();
    EXPECT_EQ(Shown(p), c.shown) << c.name;
  }
}

TEST_F(LocalizationTest, ParagraphFollowsLanguageAndRebuildsItsIndexOnRefresh) {
  Load(
      "Key,English,Turkish\n"
      "k1,First {n},Birinci {n}\n");
  LocalizedTextParagraph& p = Localized<LocalizedTextParagraph>("before");
  int localized = 0;
  p.onLocalize.Add([&] { ++localized; });
  p.LocalizationKeys = {"k1"};
  p.inline_variables = {{0, {{"{n}", "1"}}}};
  engine->Step();
  EXPECT_EQ(Shown(p), "First 1");
  LocalizationManager::SetLanguage("Turkish");
  EXPECT_EQ(Shown(p), "Birinci 1");

  p.inline_variables = {{0, {{"{n}", "2"}}}};
  // The variables were replaced after the start, so the index is rebuilt by hand before a language
  // switch uses it. This call does not localize by itself and does not raise onLocalize.
  p.BuildInlineVariableIndex();
  LocalizationManager::SetLanguage("English");
  EXPECT_EQ(Shown(p), "First 2");
  // Changed in place and followed by RefreshLocalization alone, which has to pick up the new value
  // without a separate index call.
  p.inline_variables[0].inline_variable_list[0].text = "3";
  p.RefreshLocalization();
  EXPECT_EQ(Shown(p), "First 3");
  // The start, the two switches and the explicit refresh make four.
  EXPECT_EQ(localized, 4);

  // No keys: the text stays, onLocalize is still raised.
  p.LocalizationKeys.clear();
  p.RefreshLocalization();
  EXPECT_EQ(Shown(p), "First 3");
  EXPECT_EQ(localized, 5);
}

TEST_F(LocalizationTest, SiblingParagraphsShareTheTallestHeight) {
  Load(
      "Key,English\n"
      "one,one line\n"
      "two,two[newline]lines\n"
      "three,three[newline]short[newline]lines\n");
  // Fixed metrics at size 10: one line renders 10 tall, two 22, three 34.
  struct Case {
    float gap, minimum, expected;
  };
  // The tallest text sets the height for all three boxes. With gap 5 and no minimum that is 34 + 5
  // = 39; with no gap and minimum 60, the 34 is raised to 60.
  for (const Case c : {Case{5, 0, 39}, Case{0, 60, 60}}) {
    std::vector<LocalizedTextParagraph*> ps;
    std::vector<eng::Node*> parents;
    // The tallest sits in the middle, so the shared height cannot come from simply taking the
    // first or the last paragraph.
    for (const char* key : {"one", "three", "two"}) {
      eng::Node& parent = eng::NewUiObject(std::string("Box ") + key);
      parents.push_back(&parent);
      LocalizedTextParagraph& p = Localized<LocalizedTextParagraph>("", &parent);
      p.node().Get<eng::ui::Text>()->fontSize = 10;
      // At 400 wide none of these texts wraps, so the number of lines comes from the [newline]
      // markers alone.
      p.node().rect()->SetSizeDelta({400, 10});
      p.LocalizationKeys = {key};
      p.parentToSetSizeAfterChange = &parent;
      p.bottomGapForParent = c.gap;
      p.minimumHeightForParent = c.minimum;
      ps.push_back(&p);
    }
    // Linked in a second pass, once all three exist, so that each paragraph knows the two others.
    for (LocalizedTextParagraph* p : ps)
      for (LocalizedTextParagraph* other : ps)
        if (other != p) p->checkSizeForOtherLocalizedTextParagraphs.emplace_back(other);
    engine->Step();
    for (eng::Node* parent : parents) EXPECT_FLOAT_EQ(parent->rect()->size().y, c.expected) << parent->name;
    // Going by its own text, the first paragraph would set its box to 10 + 5 = 15 in the first
    // case. It has to keep taking the others into account.
    ps[0]->RefreshLocalization();  // the shortest asks again
    engine->Step(2);
    for (eng::Node* parent : parents) EXPECT_FLOAT_EQ(parent->rect()->size().y, c.expected) << parent->name;
    // Removes this case's boxes and paragraphs before the next case builds its own.
    for (eng::Node* parent : parents) eng::Destroy(*parent);
    engine->Step();
  }
}

TEST_F(LocalizationTest, ParagraphRefitsItsParentTheFrameAfterASizeChange) {
  Load(
      "Key,English\n"
      "long,aaaa bbbb cccc dddd\n");
  eng::Node& parent = eng::NewUiObject("Box");
  LocalizedTextParagraph& p = Localized<LocalizedTextParagraph>("", &parent);
  p.node().Get<eng::ui::Text>()->fontSize = 10;
  p.node().rect()->SetSizeDelta({200, 10});  // 5 px a character: one line
  p.LocalizationKeys = {"long"};
  p.parentToSetSizeAfterChange = &parent;
  int localized = 0;
  p.onLocalize.Add([&] { ++localized; });
  engine->Step();
  EXPECT_FLOAT_EQ(parent.rect()->size().y, 10);
  // Drops the calls made by the start, so what is counted below comes from the size changes.
  localized = 0;

  // The text has 19 characters, 95 px in one line. At 60 px twelve characters fit, giving "aaaa
  // bbbb" and "cccc dddd". At 25 px five fit, so each word gets a line: 10 + 3 * 12 = 46.
  p.node().rect()->SetSizeDelta({60, 10});  // two lines now
  p.node().rect()->SetSizeDelta({25, 10});  // four: one refit for both changes
  // Still the old height: the size change merely schedules the refit and does not do it inside the
  // call.
  EXPECT_FLOAT_EQ(parent.rect()->size().y, 10);
  // More frames than the refit needs, so a second one for the other size change would show up in
  // the count.
  engine->Step(3);
  EXPECT_FLOAT_EQ(parent.rect()->size().y, 46);
  EXPECT_EQ(localized, 1);
}

// ---- LocalizedDropdown ---------------------------------------------------------

TEST_F(LocalizationTest, DropdownLocalizesOptionsAndCaption) {
  Load();
  eng::Node& n = eng::NewUiObject("Dropdown");
  auto& caption = eng::NewUiObject("Caption", &n).Add<eng::ui::Text>();
  auto& dropdown = n.Add<eng::ui::Dropdown>();
  dropdown.options = {"Hello", "Keep me", "Goodbye"};
  dropdown.captionText = &caption;
  // Selects the third option, so the caption has to follow "Goodbye" and not the first entry.
  dropdown.SetValueWithoutNotify(2);
  auto& localized = n.Add<LocalizedDropdown>();
  // Keys match options by index. "missing" has no text in any language, so that option keeps its
  // own.
  localized.LocalizationKeys = {"hello", "missing", "bye"};
  // Switched before the first frame, so the component has to remember the English options before
  // it writes the Turkish ones. The switch back below depends on it.
  LocalizationManager::SetLanguage("Turkish");
  engine->Step();
  EXPECT_EQ(dropdown.options, (std::vector<std::string>{"Merhaba", "Keep me", "Hoscakal"}));
  EXPECT_EQ(caption.text(), "Hoscakal");

  LocalizationManager::SetLanguage("English");
  EXPECT_EQ(dropdown.options, (std::vector<std::string>{"Hello", "Keep me", "Goodbye"}));
  EXPECT_EQ(caption.text(), "Goodbye");

  // Fewer options than keys: the extra keys are left alone.
  dropdown.options.resize(1);
  LocalizationManager::SetLanguage("Turkish");
  EXPECT_EQ(dropdown.options, (std::vector<std::string>{"Merhaba"}));
}

}  // namespace
