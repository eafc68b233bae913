// Every localization key the game code names has a text in every offered language of the
// shipped sheet, and every offered language has its flag picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/gfx/image.h"
#include "engine/platform/assets.h"
#include "engine/ui/sprite.h"
#include "support/engine_fixture.h"
#include "ui/localization_manager.h"
#include "ui/localization_start_helper.h"

namespace {

using sheep::LocalizationManager;

// Folders under the source root that ScanGameCode searches, with their subfolders. A key named
// anywhere else is not checked, so a new game folder has to be added here.
const char* const kGameFolders[] = {"core",  "ui",       "gameplay",   "farm", "market",
                                    "daily", "tutorial", "barn_audio", "app"};

struct KeyUse {
  std::string key;
  std::string where;  // file:line
};

// A token of the source: a name, a string literal (adjacent literals joined,
// escapes kept as written) or one mark ("::" is one). Comments are skipped.
struct Token {
  // Numbers come out as Name too, since IsNameChar accepts digits. The text of a String has no
  // quotes around it, so a literal "{" and a brace differ only in kind, which is why Is compares
  // the kind as well as the text.
  enum Kind { Name, String, Mark } kind;
  std::string text;
  int line;
};
using Tokens = std::vector<Token>;

// The cast matters for bytes above 127, such as those of UTF-8 letters: isalnum on a negative char
// is undefined.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The literal's text from its opening quote at i; i ends after the closing quote.
std::string ReadQuoted(const std::string& code, size_t& i, int& line) {
  const char quote = code[i++];
  std::string text;
  while (i < code.size() && code[i] != quote) {
    // A backslash is copied together with the character after it. In "a\"b" this line takes the
    // backslash and the last line of the loop takes the quote, so the loop condition never sees
    // that quote as the end.
    if (code[i] == '\\' && i + 1 < code.size()) text += code[i++];
    if (code[i] == '\n') ++line;
    text += code[i++];
  }
  // For a literal that is never closed, i ends one past the end of the code, which still stops the
  // loop in Tokenize.
  ++i;
  return text;
}

Tokens Tokenize(const std::string& code) {
  Tokens out;
  int line = 1;
  // The loop header does not advance i: each branch below has to, or the loop never ends. The
  // branches are tried in order, so comments are recognized before a lone slash becomes a mark.
  for (size_t i = 0; i < code.size();) {
    const char c = code[i], next = i + 1 < code.size() ? code[i + 1] : '\0';
    const int start = line;
    if (c == '\n') {
      ++line, ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '/' && next == '/') {
      while (i < code.size() && code[i] != '\n') ++i;
    } else if (c == '/' && next == '*') {
      // Newlines inside a block comment still count, otherwise later keys would be reported on too
      // small a line.
      for (i += 2; i < code.size() && !(code[i] == '*' && i + 1 < code.size() && code[i + 1] == '/'); ++i)
        line += code[i] == '\n';
      i += 2;
    } else if (c == '"' || c == '\'') {
      // Joining neighbours matters to the forms below, which look at fixed distances: in {"A "
      // "B", "some_key"} the key is token i + 3, just as with a single text.
      std::string text = ReadQuoted(code, i, line);
      if (c == '\'') out.push_back({Token::Mark, "'", start});  // a character names no key
      else if (!out.empty() && out.back().kind == Token::String) out.back().text += text;
      else out.push_back({Token::String, std::move(text), start});
    } else if (IsNameChar(c)) {
      size_t j = i;
      while (j < code.size() && IsNameChar(code[j])) ++j;
      out.push_back({Token::Name, code.substr(i, j - i), start});
      i = j;
    } else {
      // A double colon is kept whole, but "->" becomes the two marks "-" and ">". The forms start
      // at the name after it, so they do not mind.
      const size_t n = c == ':' && next == ':' ? 2 : 1;
      out.push_back({Token::Mark, code.substr(i, n), start});
      i += n;
    }
  }
  return out;
}

// An index past the end gives false, so the forms may look ahead without checking the size. An
// empty text accepts any token of the kind.
bool Is(const Tokens& t, size_t i, Token::Kind kind, std::string_view text = {}) {
  return i < t.size() && t[i].kind == kind && (text.empty() || t[i].text == text);
}

// Sheet keys are lower-case words joined by underscores; other kinds of keys
// (a keyboard key such as "left shift") do not look like that.
bool LooksLikeKey(std::string_view s) {
  // "greeting_body_52" passes; "English" fails on its capital, "h" and "left shift" on the missing
  // underscore. A key has to have an underscore to be seen by the scan at all.
  if (s.empty() || !std::islower(static_cast<unsigned char>(s.front())) || s.back() == '_' ||
      s.find('_') == std::string_view::npos || s.find("__") != std::string_view::npos)
    return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return c == '_' || std::isdigit(static_cast<unsigned char>(c)) || std::islower(static_cast<unsigned char>(c));
  });
}

// A constant named k...<suffix>, such as kGreetingBodyKey.
bool IsConstant(const Tokens& t, size_t i, std::string_view suffix) {
  if (!Is(t, i, Token::Name)) return false;
  const std::string& n = t[i].text;
  // The length check comes first because it guards n[1], and it asks for at least one character
  // between the k and the suffix: kAKey counts, kKey does not.
  return n.size() > suffix.size() + 1 && n[0] == 'k' && std::isupper(static_cast<unsigned char>(n[1])) &&
         n.ends_with(suffix);
}

// The strings of a brace list opening at i.
void ReadList(const Tokens& t, size_t i, std::vector<const Token*>& keys) {
  // Callers need not check for the brace themselves: anything else at i, or an index past the end,
  // adds nothing.
  if (!Is(t, i, Token::Mark, "{")) return;
  // Ends at the first closing brace, so the list is read as a flat one. Names and commas between
  // the strings are passed over.
  for (++i; i < t.size() && !Is(t, i, Token::Mark, "}"); ++i)
    if (t[i].kind == Token::String) keys.push_back(&t[i]);
}

// The ways the game code names a key. Each reads the form at token i and adds
// the keys it names.
using KeyForm = void (*)(const Tokens& t, size_t i, std::vector<const Token*>& keys);

// FindKeyUses tries each form at every token, and two may match the same text: {"option_one",
// "option_two"} after LocalizationKeys is read whole as a list, and its second string again as a
// text with its key. Uses can thus repeat, and the tests fold them by key. What a form adds still
// has to pass LooksLikeKey, so a form may be generous.
const KeyForm kKeyForms[] = {
    // constexpr const char* kGreetingBodyKey = "greeting_body_52"; preference names are no sheet keys
    [](const Tokens& t, size_t i, std::vector<const Token*>& keys) {
      if (!IsConstant(t, i, "Key") || t[i].text.ends_with("PrefKey")) return;
      if ((Is(t, i + 1, Token::Mark, "=") || Is(t, i + 1, Token::Mark, "{")) && Is(t, i + 2, Token::String))
        keys.push_back(&t[i + 2]);
    },
    // constexpr std::array<const char*, 5> kDisplayKeys = {"currency_name_cash", ...};
    [](const Tokens& t, size_t i, std::vector<const Token*>& keys) {
      if (IsConstant(t, i, "Keys")) ReadList(t, Is(t, i + 1, Token::Mark, "=") ? i + 2 : i + 1, keys);
    },
    // LocalizationKey = "..."; LocalizationKeys = {...}; LocalizationKeys.push_back("...");
    // header_text_localization_key = "..."
    [](const Tokens& t, size_t i, std::vector<const Token*>& keys) {
      if (!Is(t, i, Token::Name)) return;
      // Both spellings become one: header_text_localization_key turns into
      // headertextlocalizationkey and LocalizationKeys into localizationkeys, and each contains
      // the word looked for.
      std::string name = t[i].text;
      std::erase(name, '_');
      std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
      if (name.find("localizationkey") == std::string::npos) return;
      if (Is(t, i + 1, Token::Mark, "=") && Is(t, i + 2, Token::String)) keys.push_back(&t[i + 2]);
      if (Is(t, i + 1, Token::Mark, "=")) ReadList(t, i + 2, keys);
      const bool adds = Is(t, i + 2, Token::Name, "push_back") || Is(t, i + 2, Token::Name, "emplace_back");
      if (Is(t, i + 1, Token::Mark, ".") && adds && Is(t, i + 3, Token::Mark, "(") && Is(t, i + 4, Token::String))
        keys.push_back(&t[i + 4]);
    },
    // Localize("...", ...), SheetText(language, "...")
    [](const Tokens& t, size_t i, std::vector<const Token*>& keys) {
      if (!(Is(t, i, Token::Name, "Localize") || Is(t, i, Token::Name, "SheetText")) || !Is(t, i + 1, Token::Mark, "("))
        return;
      // The first argument is the key of Localize but the language of SheetText. A literal
      // "English" is added as well and dropped later for its capital.
      if (Is(t, i + 2, Token::String)) keys.push_back(&t[i + 2]);
      if (Is(t, i + 3, Token::Mark, ",") && Is(t, i + 4, Token::String)) keys.push_back(&t[i + 4]);
    },
    // LocalizeLabel(b, button, "key"): the scene's buttons name their key last
    [](const Tokens& t, size_t i, std::vector<const Token*>& keys) {
      if (!Is(t, i, Token::Name, "LocalizeLabel") || !Is(t, i + 1, Token::Mark, "(")) return;
      // Calls nested in earlier arguments need the count: in LocalizeLabel(b,
      // *collect.Get<eng::ui::Button>(), "collect_label") the depth goes 1, 2, 1, 0, and the token
      // before the parenthesis that brings it to 0 is the last argument.
      int depth = 0;
      for (size_t j = i + 1; j < t.size(); ++j) {
        if (Is(t, j, Token::Mark, "(")) ++depth;
        if (Is(t, j, Token::Mark, ")") && --depth == 0) {
          // A constant as last argument, such as kOkKey, is no string and adds nothing; its key is
          // read where the constant is defined.
          if (Is(t, j - 1, Token::String)) keys.push_back(&t[j - 1]);
          return;
        }
      }
    },
    // Row(TextType::HeaderText, "English", "key", ...)
    [](const Tokens& t, size_t i, std::vector<const Token*>& keys) {
      if (Is(t, i, Token::Name, "TextType") && Is(t, i + 1, Token::Mark, "::") && Is(t, i + 2, Token::Name) &&
          Is(t, i + 3, Token::Mark, ",") && Is(t, i + 4, Token::String) && Is(t, i + 5, Token::Mark, ",") &&
          Is(t, i + 6, Token::String))
        keys.push_back(&t[i + 6]);
    },
    // {"English text", "key"} or {kEnglishText, "key"}: a text with its key, as the preset dialogs write them
    [](const Tokens& t, size_t i, std::vector<const Token*>& keys) {
      // The closing brace right after the second string limits this to pairs. The empty suffix
      // lets any k constant stand for the English text.
      if (Is(t, i, Token::Mark, "{") && (Is(t, i + 1, Token::String) || IsConstant(t, i + 1, "")) &&
          Is(t, i + 2, Token::Mark, ",") && Is(t, i + 3, Token::String) && Is(t, i + 4, Token::Mark, "}"))
        keys.push_back(&t[i + 3]);
    },
};

std::vector<KeyUse> FindKeyUses(const std::string& source, const std::string& file) {
  const Tokens tokens = Tokenize(source);
  std::vector<KeyUse> out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    // The pointers refer into tokens, which does not change during the loop; the texts are copied
    // into out before tokens goes away.
    std::vector<const Token*> keys;
    for (KeyForm form : kKeyForms) form(tokens, i, keys);
    for (const Token* k : keys)
      if (LooksLikeKey(k->text)) out.push_back({k->text, file + ":" + std::to_string(k->line)});
  }
  return out;
}

std::set<std::string> KeysOf(const std::vector<KeyUse>& uses) {
  std::set<std::string> keys;
  for (const KeyUse& u : uses) keys.insert(u.key);
  return keys;
}

TEST(LocalizationKeyScan, FindsEveryFormTheCodeWritesKeysIn) {
  struct Case {
    const char* code;
    std::set<std::string> keys;
  };
  const std::vector<Case> cases = {
      {R"(constexpr const char* kGreetingBodyKey = "greeting_body_52";)", {"greeting_body_52"}},
      {R"(inline constexpr const char* kErrorTitleKey = "road_error_title";)", {"road_error_title"}},
      {R"(static constexpr std::string_view kHeaderKey{"some_header"};)", {"some_header"}},
      {R"(constexpr std::array<const char*, 2> kDisplayKeys = {"currency_name_cash",
                                                              "currency_name_gem"};)",
       {"currency_name_cash", "currency_name_gem"}},
      {R"(static constexpr std::array<std::string_view, 2> kDismissKeys = {"dialog_button_close",
                                                                          "dialog_button_no"};)",
       {"dialog_button_close", "dialog_button_no"}},
      {R"(placeholder.Add<LocalizedText>().LocalizationKey = "dialog_text_input_placeholder";)",
       {"dialog_text_input_placeholder"}},
      {R"(p->LocalizationKeys.push_back("pushed_key"); args.header_text_localization_key = "banner_header";)",
       {"pushed_key", "banner_header"}},
      {R"(dropdown.LocalizationKeys = {"option_one", "option_two"};)", {"option_one", "option_two"}},
      {R"(auto t = LocalizationManager::Localize("looked_up", &node()); SheetText("English", "sheet_text");)",
       {"looked_up", "sheet_text"}},
      {R"(Row(TextType::HeaderText, "Hello, " "there", "row_header", url))", {"row_header"}},
      {R"(LocalizeLabel(b, *collect.Get<eng::ui::Button>(), "collect_label"); LocalizeLabel(b, ok, kOkKey);)",
       {"collect_label"}},
      {R"(Info{.objective_type = 3, .header_original_english = "Play", .header_localization_key = "play_header"})",
       {"play_header"}},
      {R"(Header({"A guest account cannot be moved. "
                  "Link it later.",
                  "preset_guest_offer_text_3"}))",
       {"preset_guest_offer_text_3"}},
      {R"(Normal({kAttentionText, "preset_account_page_text"}))", {"preset_account_page_text"}},
      // Not sheet keys: preference names, keyboard keys, commented-out code, plain texts.
      {R"(static constexpr std::string_view kNewestCopyPrefKey = "save_newest_copy";)", {}},
      {R"(static constexpr const char* kTestShiftKey = "left shift"; constexpr const char* kTestKey = "h";)", {}},
      {R"(// constexpr const char* kOldKey = "old_key";
          /* LocalizationKey = "gone_key"; */ Log("kFakeKey = \"not_a_key\"");)",
       {}},
      {R"(Row(TextType::LowerText, std::string(kUserIdLabel) + id))", {}},
  };
  // All forms run on each snippet and whole sets are compared, so a key too many fails as surely
  // as one too few.
  for (const Case& c : cases) EXPECT_EQ(KeysOf(FindKeyUses(c.code, "snippet")), c.keys) << c.code;

  const std::vector<KeyUse> uses = FindKeyUses("\n\nconstexpr const char* kAKey = \"a_key\";", "core/x.cpp");
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_EQ(uses[0].where, "core/x.cpp:3");
}

// Every key the game code names, with where it is named.
std::vector<KeyUse> ScanGameCode(const std::filesystem::path& root) {
  std::vector<KeyUse> uses;
  for (const char* folder : kGameFolders) {
    if (!std::filesystem::is_directory(root / folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string file = std::filesystem::relative(entry.path(), root).string();
      for (KeyUse& u : FindKeyUses(text.str(), file)) uses.push_back(std::move(u));
    }
  }
  return uses;
}

// The {name} placeholders of a text, in order of their names.
std::vector<std::string> PlaceholdersOf(const std::string& text) {
  // Lower-case letters and underscores only: {0} or {Name} is no placeholder here. The expression
  // is compiled once, at the first call.
  static const std::regex placeholder(R"(\{[a-z_]+\})");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  // Languages order their words differently, so only the names and how often each occurs may
  // count: "{count} of {name}" and "{name}: {count}" give the same list.
  std::sort(out.begin(), out.end());
  return out;
}

// The sheets and pictures the app ships, read from the source folder.
class ShippedSheetTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    const char* source = std::getenv("SHEEP_SOURCE_DIR");
    // GTEST_SKIP returns from SetUp, so root stays empty and the assets folder untouched. TearDown
    // still runs and tells from the empty root that there is nothing to put back.
    if (!source) GTEST_SKIP() << "SHEEP_SOURCE_DIR not set";
    root = source;
    saved_ = LocalizationManager::AssetsFolder();
    LocalizationManager::SetAssetsFolder(root / "assets");
    eng::assets::SetFolder(root / "assets");  // the flags load as the scene's pictures do
  }
  void TearDown() override {
    if (!root.empty()) LocalizationManager::SetAssetsFolder(saved_);
  }
  std::filesystem::path root;

 private:
  std::filesystem::path saved_;
};

TEST_F(ShippedSheetTest, EveryKeyTheGameCodeUsesHasAnEnglishRow) {
  const std::vector<KeyUse> uses = ScanGameCode(root);
  // A scan that found none of these is looking in the wrong place.
  const std::set<std::string> found = KeysOf(uses);
  for (const char* known : {"road_server_problem", "preset_guest_offer_header", "dialog_text_input_placeholder",
                            "currency_name_cash", "dialog_button_close"})
    EXPECT_TRUE(found.contains(known)) << known << " not found in the game code";

  eng::LogCapture log;
  LocalizationManager::Read();
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.All();
  // Keys already reported: a missing key fails once, with the first place found, however many
  // places name it.
  std::set<std::string> reported;
  for (const KeyUse& u : uses)
    if (!LocalizationManager::SheetText(LocalizationManager::kBaseLanguage, u.key) && reported.insert(u.key).second)
      ADD_FAILURE() << "localization key '" << u.key << "' (" << u.where << ") has no English row in the sheet";
}

TEST_F(ShippedSheetTest, EveryKeyTheGameCodeUsesHasATextInEveryOfferedLanguageWithTheEnglishPlaceholders) {
  std::map<std::string, std::string> keys;  // key -> where it is first named
  for (const KeyUse& u : ScanGameCode(root)) keys.try_emplace(u.key, u.where);
  // Without any key the loops below would pass with nothing checked.
  ASSERT_FALSE(keys.empty());
  LocalizationManager::Read();
  for (const char* language : sheep::LocalizationStartHelper::LanguageList()) {
    // Collected for the whole language, so one run lists every gap instead of giving one failure
    // per key.
    std::string missing, mismatched;
    for (const auto& [key, where] : keys) {
      // A key without an English text is left out of the placeholder comparison; the test above
      // reports it.
      const std::optional<std::string> english =
          LocalizationManager::SheetText(LocalizationManager::kBaseLanguage, key);
      const std::optional<std::string> text = LocalizationManager::SheetText(language, key);
      if (!text)
        missing += "\n  " + key + " (" + where + ")";
      else if (english && PlaceholdersOf(*text) != PlaceholdersOf(*english))
        mismatched += "\n  " + key + ": " + *text;
    }
    EXPECT_TRUE(missing.empty()) << language << " has no text for:" << missing;
    EXPECT_TRUE(mismatched.empty()) << language << " texts whose placeholders differ from the English ones:"
                                    << mismatched;
  }
}

TEST_F(ShippedSheetTest, EveryOfferedLanguageHasAFlagPictureOfItsOwn) {
  // Compared by pixels, not by path, so a picture copied under another name is found too.
  std::set<std::vector<uint8_t>> pictures;
  for (const char* language : sheep::LocalizationStartHelper::LanguageList()) {
    std::shared_ptr<const eng::ui::Sprite> flag = sheep::LocalizationStartHelper::GetLanguageFlagSprite(language);
    ASSERT_NE(flag, nullptr) << language;
    ASSERT_NE(flag->image, nullptr) << flag->path << " is missing or cannot be read";
    EXPECT_GT(flag->image->width, flag->image->height) << flag->path;
    EXPECT_TRUE(pictures.insert(flag->image->pixels).second) << flag->path << " repeats another language's flag";
  }
}

}  // namespace
