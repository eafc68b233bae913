// The start of the localization: the start language, the language page and
// flags, the worded durations, and the texts fetched from the server for keys
// the sheets lack.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/net/curl_transport.h"
#include "engine/platform/files.h"
#include "engine/scene/world.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "protocol/translations.h"
#include "server/road_routes.h"
#include "server/translation_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "support/scripted_transport.h"
#include "ui/disable_on_language.h"
#include "ui/localization_manager.h"
#include "ui/localization_start_helper.h"
#include "ui/localized_text.h"

namespace {

using nlohmann::json;
using sheep::LocalizationManager;
using sheep::LocalizationStartHelper;
using sheep::LocalizedText;
using sheep::MainScript;
using sheep::PlayerData;
using testing_support::FieldOf;
using testing_support::ManualAccount;
namespace translations = protocol::translations;

// k1 to k3 have an English text but no Turkish one, so in Turkish they are asked from the server,
// with the English text to show meanwhile. The abbreviations exist in both languages.
constexpr const char* kSheet =
    "Key,English,Turkish\n"
    "time_days_abbreviation,d,g\n"
    "time_hours_abbreviation,h,sa\n"
    "time_minutes_abbreviation,m,dk\n"
    "time_seconds_abbreviation,s,sn\n"
    "k1,One,\n"
    "k2,Two,\n"
    "k3,Three,\n";

// Hub, a manual account and the start helper with its language page: a button
// template, a grid of cells 200 x 100 (spacing 10 x 20, margins 5/5/7/9), the
// scrolled content and one flag image.
void BuildScene(eng::SceneBuilder& b, std::vector<std::string> websites, std::vector<std::string> apps) {
  // The hub comes first because both AddManager calls take it. The server addresses are parameters
  // so that the same scene runs against scripted addresses and against the local server.
  auto& hub = b.Add<MainScript>(b.Object("Hub"));
  sheep::AddManager<ManualAccount>(b.Object("Account"), hub, &MainScript::userBaseScript);
  hub.websiteserverurl_array_predifined_live = std::move(websites);
  hub.appserverurl_array_predifined_live = std::move(apps);

  eng::Node& canvas = b.Ui("Canvas");
  canvas.Add<eng::ui::Canvas>();
  auto& helper = sheep::AddManager(b.Ui("Languages", &canvas), hub, &MainScript::localizationStartHelper);

  eng::Node& templ = b.Ui("LanguageButton", &canvas, false);
  templ.Add<eng::ui::Button>();
  b.Add<eng::ui::Image>(b.Ui(LocalizationStartHelper::kButtonFlagName, &templ));
  b.Add<eng::ui::Text>(b.Ui(LocalizationStartHelper::kButtonLanguageName, &templ));
  b.Add<eng::ui::Text>(b.Ui(LocalizationStartHelper::kButtonNativeName, &templ));
  eng::Node& content = b.Ui("Content", &canvas);
  eng::Node& grid = b.Ui("Grid", &content);
  auto& layout = grid.Add<eng::ui::GridLayout>();
  // With these numbers n columns need n * 200 + (n - 1) * 10 + 5 + 5 in width, so 5 columns need
  // 1050, and n rows need n * 100 + (n - 1) * 20 + 7 + 9 in height. The page height test relies on
  // them.
  layout.cellSize = {200, 100};
  layout.spacing = {10, 20};
  layout.padding = {5, 5, 7, 9};
  auto& natives = b.Add<eng::ui::Text>(b.Ui("NativeNames", &canvas, false));
  // One name per line, in the order of the language list. There are fewer names than languages,
  // which covers the button without a native name.
  natives.SetText("Türkçe\nEnglish\nDeutsch");
  helper.NativeLanguageNames = &natives;
  helper.chooseLanguageButtonPrototype = &templ;
  helper.chooseLanguageGrid = &grid;
  helper.chooseLanguageViewportContentTransform = &content;
  helper.languagePageNativeLanguageNameRichTags = "<b>";
  helper.changeFlagImages.emplace_back(&b.Add<eng::ui::Image>(b.Ui("Flag", &canvas)));
}

class StartHelperTest : public testing_support::EngineTest {
 protected:
  StartHelperTest() {
    // The value is copied before the variable is unset, as the pointer from getenv may not outlive
    // that.
    if (const char* env = std::getenv(LocalizationManager::kAssetsEnvVar)) savedEnv_ = env;
    ::unsetenv(LocalizationManager::kAssetsEnvVar);
    savedAssets_ = LocalizationManager::AssetsFolder();
    const auto folder = dataFolder / "assets" / "localization";
    eng::files::WriteAtomic(folder / "general.csv", kSheet);
    eng::files::WriteAtomic(folder / sheep::LocalizationSettings::kFileName,
                            R"({"Sheets": [{"Name": "General", "Id": 1, "File": "general.csv"}]})");
    LocalizationManager::SetAssetsFolder(dataFolder / "assets");
    // This hands out a pointer to a member, so the destructor has to take it back before metrics_
    // is gone.
    eng::SetDefaultTextLayout(&metrics_);
    eng::Natives::Clear();
    device = std::make_shared<eng::ScriptedDeviceInfo>();
    eng::Natives::Set<eng::DeviceInfoProvider>(device);
    // Only registers the builder. The scene is built when Open loads it, so a test can still set
    // the device's language in between.
    eng::World::RegisterScene("StartHelperTest", [](eng::SceneBuilder& b) {
      BuildScene(b, {"https://web1.test", "https://web2.test"}, {"https://app1.test", "https://app2.test"});
    });
  }
  ~StartHelperTest() override {
    // The engine goes first, while the device, the assets folder and the text layout that its
    // objects may use are still in place. The members are destroyed after this body, so metrics_
    // outlives the reset of the text layout.
    engine.reset();
    eng::Natives::Clear();
    LocalizationManager::SetAssetsFolder(savedAssets_);
    eng::SetDefaultTextLayout(nullptr);
    if (savedEnv_) ::setenv(LocalizationManager::kAssetsEnvVar, savedEnv_->c_str(), 1);
  }

  // A run of the app: the scene loaded on a new scripted transport.
  void Open() {
    // Each run gets a transport with no requests and no rules, so Answer has to be called after
    // Open, and Asked counts from zero. The time is read through the fixture at each call, so it
    // follows the clock in use after a Restart.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("StartHelperTest");
    engine->Step();
    // Made after the scene is loaded, as the hub's account must exist. The requests for texts
    // carry a one-time code.
    hub().userBaseScript->CreateOneTimeCodeGenerator();
  }

  // Looked up at each call, since a restart replaces the world; a reference kept from before
  // Restart must not be used after it.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  LocalizationStartHelper& helper() { return *hub().localizationStartHelper; }
  PlayerData& data() { return hub().GetPlayerData(); }
  eng::Node& canvas() { return *engine->world().FindRoot("Canvas"); }

  // The text starts as "fallback ..." so that a test notices an object that was never localized.
  // Tests run the engine before they read the text.
  LocalizedText& Localized(const std::string& key) {
    eng::Node& n = eng::NewUiObject("Text " + key, &canvas());
    n.Add<eng::ui::Text>().SetText("fallback " + key);
    auto& t = n.Add<LocalizedText>();
    t.LocalizationKey = key;
    return t;
  }
  static std::string Shown(const LocalizedText& t) { return t.node().Get<eng::ui::Text>()->text(); }

  // Every attempt counts, failed ones included, in the order sent. Other requests of the hub are
  // left out.
  std::vector<eng::ScriptedTransport::SentRequest> Asked() const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (auto& r : net->sent())
      if (r.url.ends_with(translations::kTranslationsPath)) out.push_back(r);
    return out;
  }
  // Parsing runs without exceptions: a field without valid JSON gives a discarded value, which
  // equals no array, so the test fails at its comparison instead of throwing.
  static json KeysOf(const eng::ScriptedTransport::SentRequest& r) {
    return json::parse(FieldOf(r.form, translations::kFieldKeys), nullptr, false);
  }
  void Answer(json texts, double after = 0, const std::string& language = "Turkish") {
    json body = {{translations::kAnswerLanguage, language}, {translations::kAnswerTexts, std::move(texts)}};
    // The star matches whichever server is asked. Each rule serves one request, so two calls of
    // Answer serve two batches in turn, and a request beyond them finds no server.
    net->On("POST", std::string("*") + translations::kTranslationsPath).Reply(200, body.dump()).After(after).Times(1);
  }

  std::shared_ptr<eng::ScriptedTransport> net;
  std::shared_ptr<eng::ScriptedDeviceInfo> device;

 private:
  eng::FixedMetricsText metrics_;
  std::optional<std::string> savedEnv_;
  std::filesystem::path savedAssets_;
};

// ---- start language, language page and flags -----------------------------------------

TEST_F(StartHelperTest, FirstStartOnTraditionalChineseStartsInTheListsChineseWithoutMarkingItChosen) {
  device->info.systemLanguage = LocalizationStartHelper::kSystemChineseTraditional;
  Open();  // the hub applies the start language at its creation
  EXPECT_EQ(LocalizationManager::Language(), LocalizationStartHelper::LanguageList()[4]);
  EXPECT_EQ(data().language, std::optional<std::string>("Chinese"));
  EXPECT_FALSE(data().languagechoosen);
  EXPECT_EQ(data().onAirLocalizationDictionary.size(), LocalizationStartHelper::kLanguageCount);
}

TEST_F(StartHelperTest, TheStartLanguageIsTheChosenOneElseTheSystemOne) {
  Open();
  struct Case {
    std::string system;
    bool chosen;
    std::string expected;
  } cases[] = {
      {"English", false, "English"},
      {"Turkish", false, "Turkish"},
      {LocalizationStartHelper::kSystemChineseSimplified, false, "Chinese"},
      {"German", true, "Turkish"},  // a chosen language wins over the system's
  };
  for (const Case& c : cases) {
    device->info.systemLanguage = c.system;
    // Each case starts from a stored Turkish, so "English" can only come from the system language,
    // and from both flags true, so that a reset shows.
    data().language = "Turkish";
    data().languagechoosen = c.chosen;
    data().last_used_language_sent_to_tolvern_server = true;
    data().last_used_language_sent_to_app_server = true;
    helper().ApplyStartLanguage();
    EXPECT_EQ(LocalizationManager::Language(), c.expected) << c.system;
    EXPECT_EQ(data().language, std::optional<std::string>(c.expected)) << c.system;
    EXPECT_EQ(data().languagechoosen, c.chosen) << c.system;
    // A language taken from the system counts as not yet sent to either server.
    EXPECT_EQ(data().last_used_language_sent_to_tolvern_server, c.chosen) << c.system;
    EXPECT_EQ(data().last_used_language_sent_to_app_server, c.chosen) << c.system;
  }
}

TEST_F(StartHelperTest, ATapOnTheLanguagePageSwitchesLanguageFlagsAndUnits) {
  Open();
  helper().PopulateLanguageChoosePage();
  eng::Node& grid = *helper().chooseLanguageGrid;
  ASSERT_EQ(grid.childCount(), LocalizationStartHelper::kLanguageCount);
  eng::Node& turkish = *grid.child(0);
  EXPECT_TRUE(turkish.activeSelf());
  EXPECT_EQ(turkish.Find("LanguageName")->Get<eng::ui::Text>()->text(), "Turkish");
  EXPECT_EQ(turkish.Find("NativeName")->Get<eng::ui::Text>()->text(), "<b>Türkçe");
  EXPECT_EQ(grid.child(24)->Find("NativeName")->Get<eng::ui::Text>()->text(), "<b>");  // no native name given
  EXPECT_EQ(turkish.Find("Flag")->Get<eng::ui::Image>()->sprite->path, "flags/turkish.png");
  // Asked once in English first, so that the same call after the tap shows that the abbreviations
  // were read again.
  EXPECT_EQ(helper().FormatDurationText(61, 2, true, true), "1m 1s");

  // Invoking onClick stands for the tap; no engine step follows, so language, flag and units must
  // change within the call.
  turkish.Get<eng::ui::Button>()->onClick.Invoke();
  EXPECT_EQ(LocalizationManager::Language(), "Turkish");
  EXPECT_TRUE(data().languagechoosen);
  eng::ui::Image& flag = *helper().changeFlagImages[0];
  EXPECT_EQ(flag.sprite->path, "flags/turkish.png");
  EXPECT_TRUE(flag.preserveAspect);
  EXPECT_EQ(helper().FormatDurationText(61, 2, true, true), "1dk 1sn");  // read again before the texts refresh

  hub().SetChosenLanguage("Klingon");  // not in the list: no flag
  EXPECT_EQ(flag.sprite, nullptr);

  helper().PopulateLanguageChoosePage();  // built once
  EXPECT_EQ(grid.childCount(), LocalizationStartHelper::kLanguageCount);
}

TEST_F(StartHelperTest, TheLanguagePageContentIsAsHighAsTheRowsOfTheGrid) {
  Open();
  eng::Node& grid = *helper().chooseLanguageGrid;
  eng::RectTransform& content = *helper().chooseLanguageViewportContentTransform->rect();
  content.SetSizeDelta({321, 1});
  // The columns are (width - 10 + 10) / 210 rounded down, but at least 1. Width 1049 gives 4.995,
  // so 4 columns; 25 languages then need 7 rows, as 6 rows hold 24: 700 + 120 + 16 = 836. At 1050
  // there are 5 columns and 5 rows: 500 + 80 + 16 = 596.
  struct Case {
    float gridWidth;
    float height;  // 100 rows + 20 between + 7 + 9
  } cases[] = {
      {1000, 7 * 100 + 6 * 20 + 16},   // 4 columns, 7 rows
      {1050, 5 * 100 + 4 * 20 + 16},   // exactly 5 columns fit
      {1049, 7 * 100 + 6 * 20 + 16},   // a hair short of 5
      {50, 25 * 100 + 24 * 20 + 16},   // narrower than one cell: still one column
  };
  for (const Case& c : cases) {
    grid.rect()->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, c.gridWidth);
    // The buttons are built at the first call only; later calls measure again for the new width.
    helper().PopulateLanguageChoosePage();
    EXPECT_FLOAT_EQ(content.sizeDelta().y, c.height) << c.gridWidth;
    EXPECT_FLOAT_EQ(content.sizeDelta().x, 321) << c.gridWidth;
  }
  // A built page follows a size change of the helper's own rectangle.
  grid.rect()->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, 1000);
  // The loop left the grid 50 wide and the content 2996 high. Nothing calls the page again here,
  // so the 836 expected below shows that the helper measured after its own rectangle changed.
  helper().node().rect()->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, 640);
  engine->Step();
  EXPECT_FLOAT_EQ(content.sizeDelta().y, 7 * 100 + 6 * 20 + 16);
}

TEST_F(StartHelperTest, DisableOnLanguageSwapsTheListsForTurkishAndEnglishAndShowsBothOtherwise) {
  Open();
  auto& component = eng::NewObject("Swap").Add<sheep::DisableOnLanguage>();
  eng::Node& english = eng::NewObject("EnglishOnly");
  eng::Node& turkish = eng::NewObject("TurkishOnly");
  // The lists name what is hidden, so the English object goes in the list for Turkish.
  component.disableOnTurkishList.emplace_back(&english);
  component.disableOnEnglishList.emplace_back(&turkish);
  engine->Step();
  EXPECT_TRUE(english.activeSelf());
  EXPECT_FALSE(turkish.activeSelf());
  LocalizationManager::SetLanguage("Turkish");
  EXPECT_FALSE(english.activeSelf());
  EXPECT_TRUE(turkish.activeSelf());
  LocalizationManager::SetLanguage("German");
  EXPECT_TRUE(english.activeSelf());
  EXPECT_TRUE(turkish.activeSelf());
  // Once shown, other languages leave the objects to whoever changes them next.
  english.SetActive(false);
  LocalizationManager::SetLanguage("French");
  EXPECT_FALSE(english.activeSelf());
}

// ---- durations -------------------------------------------------------------------------

TEST_F(StartHelperTest, DurationsAreWordedByTheirLargestUnitsInTheCurrentAbbreviations) {
  Open();
  // 90061 seconds are 86400 + 3600 + 60 + 1, one of each unit, so a row shows which units are
  // kept. Portions count from the largest unit that is not zero: 3661 with 3 gives hours, minutes
  // and seconds. For 0 or 5 portions the text is empty.
  struct Case {
    double seconds;
    int portions;
    bool days, showSeconds;
    std::string text;
  } cases[] = {
      {90061, 4, true, true, "1d 1h 1m 1s"},
      {90061, 4, true, false, "1d 1h 1m"},
      {90061, 3, true, true, "1d 1h 1m"},
      {90061, 2, false, true, "25h 1m"},  // without days the hours go past a day
      {90061, 1, true, true, "1d"},
      {3600, 2, false, false, "1h 0m"},
      {3661, 3, true, true, "1h 1m 1s"},
      {3661, 4, true, false, "1h 1m"},
      {61, 2, true, true, "1m 1s"},
      {61, 2, true, false, "1m"},
      {45, 1, true, false, "<1m"},
      {0, 2, true, false, "0m"},
      {5, 4, true, true, "5s"},
      {-90061.9, 4, true, true, "1d 1h 1m 1s"},  // overdue reads as its absolute value
      {90061, 0, true, true, ""},
      {90061, 5, true, true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(helper().FormatDurationText(c.seconds, c.portions, c.days, c.showSeconds), c.text) << c.seconds;

  // The short form counts from the smallest unit instead: 90061 with 2 keeps minutes and seconds,
  // "01:01", and 3599, which is 59:59, keeps only its seconds with 1.
  struct ShortCase {
    double seconds;
    int portions;
    std::string text;
  } shortCases[] = {
      {90061, 4, "01:01:01:01"}, {90061, 3, "01:01:01"}, {90061, 2, "01:01"},  // larger units are dropped
      {3599, 1, "59"},           {-61, 2, "01:01"},      {90061, 0, ""},
  };
  for (const ShortCase& c : shortCases)
    EXPECT_EQ(helper().FormatDurationTextShort(c.seconds, c.portions), c.text) << c.seconds;

  // With an end time given, the seconds argument does not count: 0 is passed, and the text comes
  // from the difference to the server-corrected time. The extra half second is cut off, and a time
  // 61 seconds ago reads like one ahead.
  const eng::DateTime now = hub().GetServerCorrectedNow();
  EXPECT_EQ(helper().FormatDurationText(0, 4, true, true, now.AddSeconds(90061.5)), "1d 1h 1m 1s");
  EXPECT_EQ(helper().FormatDurationTextShort(0, 2, now.AddSeconds(-61)), "01:01");
}

// ---- texts from the server ---------------------------------------------------------------

TEST_F(StartHelperTest, MissingKeysGoInOneBatchAndArrivedTextsOutliveARestart) {
  eng::LogCapture log;
  Open();
  hub().SetChosenLanguage("Turkish");
  Answer({{"k1", "Bir"}});
  // Two objects ask for the same key: it is sent once, and the text has to reach both.
  LocalizedText& first = Localized("k1");
  LocalizedText& second = Localized("k1");
  LocalizedText& other = Localized("k2");
  engine->RunFor(1);

  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(KeysOf(Asked()[0]), json::array({"k1", "k2"}));
  EXPECT_EQ(FieldOf(Asked()[0].form, translations::kFieldLanguage), "Turkish");
  const std::string code = FieldOf(Asked()[0].form, protocol::kFieldOneTimeCode);
  EXPECT_NE(code, "<absent>");
  EXPECT_FALSE(log.Contains(code));
  EXPECT_EQ(Shown(first), "Bir");  // both objects that asked are refreshed
  EXPECT_EQ(Shown(second), "Bir");
  EXPECT_EQ(Shown(other), "Two");  // from the base language
  EXPECT_FALSE(helper().fetchRunning());
  EXPECT_EQ(data().returnedNullTranslationObjectsList.at("k2").ask_count, 1);
  EXPECT_FALSE(data().returnedNullTranslationObjectsList.contains("k1"));

  // Failed in this run: not asked again, however long it waits.
  clock->Advance(3 * 60);
  // Three minutes are past the two that a first failure waits, so only the memory of this run
  // holds the key back.
  other.RefreshLocalization();
  engine->RunFor(1);
  EXPECT_EQ(Asked().size(), 1u);

  hub().SavePlayerDataNow();
  Restart();
  // Without the advance the stored failure would still be within its two minutes, and k2 would not
  // be asked.
  clock->Advance(3 * 60);  // a new manual clock starts where the first one did
  Open();
  Answer(json::object());
  EXPECT_EQ(LocalizationManager::Language(), "Turkish");
  LocalizedText& again = Localized("k1");
  LocalizedText& otherAgain = Localized("k2");
  engine->RunFor(1);
  EXPECT_EQ(Shown(again), "Bir");
  // A new run asks for the failed key once its wait is over, and for nothing else.
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(KeysOf(Asked()[0]), json::array({"k2"}));
  EXPECT_EQ(Shown(otherAgain), "Two");
  EXPECT_EQ(data().returnedNullTranslationObjectsList.at("k2").ask_count, 2);
}

TEST_F(StartHelperTest, AKeyAskedDuringARequestGoesInTheNextBatchAndIsNotCountedFailed) {
  Open();
  hub().SetChosenLanguage("Turkish");
  // The two rules are used in order: the first answers after 2 seconds, which leaves time to ask
  // for k2 while that request is still running.
  Answer({{"k1", "Bir"}}, 2);
  Answer({{"k2", "Iki"}});
  LocalizedText& first = Localized("k1");
  engine->RunFor(0.5);
  ASSERT_EQ(Asked().size(), 1u);
  LocalizedText& late = Localized("k2");
  engine->RunFor(0.5);
  EXPECT_EQ(Asked().size(), 1u);  // one request at a time

  engine->RunFor(3);
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(KeysOf(Asked()[0]), json::array({"k1"}));
  EXPECT_EQ(KeysOf(Asked()[1]), json::array({"k2"}));
  EXPECT_EQ(Shown(first), "Bir");
  EXPECT_EQ(Shown(late), "Iki");
  // The first answer had no k2, but k2 was not in that batch, so it must not count as failed.
  EXPECT_TRUE(data().returnedNullTranslationObjectsList.empty());
}

TEST_F(StartHelperTest, BatchesStartAtMostOncePerHalfSecond) {
  Open();
  hub().SetChosenLanguage("Turkish");
  Answer({{"k1", "Bir"}});
  Answer({{"k2", "Iki"}});
  Localized("k1");
  // k1 is sent near 0 s and k2 is asked for at 0.2 s. At 0.5 s in total nothing more has gone out;
  // by 1.0 s the second batch has.
  engine->RunFor(0.2);  // asked and answered
  ASSERT_EQ(Asked().size(), 1u);
  Localized("k2");
  engine->RunFor(0.3);
  EXPECT_EQ(Asked().size(), 1u);
  engine->RunFor(0.5);
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_GE(Asked()[1].time - Asked()[0].time, 0.5);
}

TEST_F(StartHelperTest, WithoutAUsableAnswerNothingIsKeptOrCountedAndTheKeysGoWithTheNextBatch) {
  Open();
  hub().SetChosenLanguage("Turkish");
  // No rule yet: every attempt finds no server.
  LocalizedText& first = Localized("k1");
  engine->RunFor(5);
  const size_t failedTries = Asked().size();
  ASSERT_GE(failedTries, 1u);
  EXPECT_EQ(Shown(first), "One");
  EXPECT_TRUE(data().returnedNullTranslationObjectsList.empty());
  EXPECT_FALSE(helper().fetchRunning());

  Answer({{"k1", "Bir"}, {"k3", "Uc"}});
  LocalizedText& next = Localized("k3");
  engine->RunFor(1);
  ASSERT_EQ(Asked().size(), failedTries + 1);
  // k1 was kept waiting and goes along, though only k3 was asked for anew.
  EXPECT_EQ(KeysOf(Asked().back()), json::array({"k1", "k3"}));
  EXPECT_EQ(Shown(first), "Bir");
  EXPECT_EQ(Shown(next), "Uc");
}

TEST_F(StartHelperTest, ASuccessThatIsNoJsonCountsItsKeysFailedAndTheyWaitTheirGrowingTime) {
  // A captive portal answers every request with 200 and its own page. Each
  // step is a new run of the app, so only the stored wait holds the key back.
  struct Step {
    double minutesSinceStart;
    bool asked;
    int askCount;  // after the step
  } steps[] = {
      {0, true, 1},  {1.5, false, 1},  // within 2 minutes of the first failure
      {2.5, true, 2}, {11, false, 2},  // within 10 minutes of the second
      {13, true, 3},
  };
  for (const Step& s : steps) {
    Restart();
    clock->Advance(s.minutesSinceStart * 60);  // a new manual clock starts where the first one did
    Open();
    hub().SetChosenLanguage("Turkish");
    // There is no Times limit, so any further request would get the page too; the single request
    // in 10 seconds shows that the batch is not tried again.
    net->On("POST", std::string("*") + translations::kTranslationsPath)
        .Reply(200, "<html><body>Sign in to the hotel network</body></html>");
    LocalizedText& text = Localized("k1");
    engine->RunFor(10);
    EXPECT_EQ(Asked().size(), s.asked ? 1u : 0u) << s.minutesSinceStart;
    EXPECT_EQ(Shown(text), "One") << s.minutesSinceStart;  // from the base language
    ASSERT_TRUE(data().returnedNullTranslationObjectsList.contains("k1")) << s.minutesSinceStart;
    EXPECT_EQ(data().returnedNullTranslationObjectsList.at("k1").ask_count, s.askCount) << s.minutesSinceStart;
    EXPECT_FALSE(helper().fetchRunning()) << s.minutesSinceStart;
    // The next step reads the wait from what is stored here.
    hub().SavePlayerDataNow();
  }
}

TEST_F(StartHelperTest, AFailedKeyWaitsLongerTheMoreOftenItFailed) {
  Open();
  hub().SetChosenLanguage("Turkish");
  // The cases lie just under and just over each wait: 2 minutes after one failure, 10 minutes
  // after two, an hour after five, a day at 6 and at 10, 3 days after 20 and two weeks after 21.
  struct Case {
    int askCount;
    double secondsSinceAsked;
    bool askedAgain;
  } cases[] = {
      {1, 119, false},         {1, 121, true},          {2, 9 * 60, false},      {2, 11 * 60, true},
      {5, 59 * 60, false},     {5, 61 * 60, true},      {6, 23 * 3600, false},   {10, 25 * 3600, true},
      {20, 2.9 * 86400, false}, {20, 3.1 * 86400, true}, {21, 13 * 86400, false}, {21, 15 * 86400, true},
  };
  json expected = json::array();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string key = "failed_" + std::to_string(i);
    eng::DateTime utc = eng::Time::DeviceUtcNow().AddSeconds(-cases[i].secondsSinceAsked);
    data().returnedNullTranslationObjectsList[key] = {utc.WithKind(eng::DateTime::Kind::Local), cases[i].askCount};
    helper().RequestMissingTranslation(key, nullptr);
    if (cases[i].askedAgain) expected.push_back(key);
  }
  Answer(json::object());
  engine->RunFor(1);
  ASSERT_EQ(Asked().size(), 1u);
  json sent = KeysOf(Asked()[0]);
  // The batch is expected in text order, so "failed_11" stands before "failed_3".
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(data().returnedNullTranslationObjectsList.at("failed_11").ask_count, 22);
}

TEST_F(StartHelperTest, ResettingTheServerTextsForgetsTextsAndFailuresOfThisRunToo) {
  Open();
  hub().SetChosenLanguage("Turkish");
  Answer({{"k1", "Bir"}});
  Localized("k1");
  Localized("k2");
  engine->RunFor(1);
  ASSERT_EQ(Asked().size(), 1u);

  // The reset has to clear both the stored failures and the memory of this run; with the latter
  // left, k2 would not be asked again before a restart.
  helper().ResetOnAirDictionary();
  EXPECT_TRUE(data().returnedNullTranslationObjectsList.empty());
  EXPECT_EQ(data().onAirLocalizationDictionary.size(), LocalizationStartHelper::kLanguageCount);
  EXPECT_TRUE(data().onAirLocalizationDictionary.at("Turkish").empty());
  Answer(json::object());
  LocalizedText& again = Localized("k2");  // failed in this run, asked again after the reset
  engine->RunFor(1);
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(KeysOf(Asked()[1]), json::array({"k2"}));
  EXPECT_EQ(Shown(again), "Two");
}

// ---- against the local server ----------------------------------------------------------

class StartHelperLoopbackTest : public StartHelperTest {};

TEST_F(StartHelperLoopbackTest, TheLocalServerSendsTheTextsItKeeps) {
  eng::LogCapture log;
  // The one-time code is checked against the server's own clock.
  Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
  // The restart makes a new engine, so the transport is set after it. Open is not used here, as it
  // would put a scripted transport in its place.
  engine->SetTransport(std::make_shared<eng::CurlTransport>());
  LocalServerFixture server;
  auto gate = sheep::server::RegisterRoadRoutes(server.server());
  sheep::server::RegisterTranslationRoutes(server.server(), gate);
  ASSERT_TRUE(sheep::server::SetTranslations(server->state(), "Turkish", {{"k1", "Bir"}}));
  // The builder refers to the local server, so this scene may be loaded only while this test runs.
  eng::World::RegisterScene("StartHelperLoopback", [&server](eng::SceneBuilder& b) {
    BuildScene(b, {server->WebsiteBase(0), server->WebsiteBase(1)}, {server->AppBase(0), server->AppBase(1)});
  });
  engine->world().LoadSceneNow("StartHelperLoopback");
  engine->Frame();
  hub().userBaseScript->CreateOneTimeCodeGenerator();
  hub().SetChosenLanguage("Turkish");

  LocalizedText& asked = Localized("k1");
  LocalizedText& unknown = Localized("k2");
  // The failure of k2 is recorded only once an answer has been handled, so that is what the test
  // waits for, up to 30 seconds because time is real here. On a timeout the log is shown.
  ASSERT_TRUE(engine->RunUntil([&] { return data().returnedNullTranslationObjectsList.contains("k2"); }, 30))
      << log.All();
  EXPECT_EQ(Shown(asked), "Bir");
  EXPECT_EQ(Shown(unknown), "Two");
  EXPECT_EQ(data().returnedNullTranslationObjectsList.at("k2").ask_count, 1);
  EXPECT_FALSE(data().returnedNullTranslationObjectsList.contains("k1"));
}

}  // namespace
