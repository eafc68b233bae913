// The language page of the app's scene: opened from the account screen by
// taps, its buttons switch every text of the game to another language and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/main_script.h"
#include "engine/input/input_script.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "signed_in_main_scene.h"
#include "ui/localization_manager.h"
#include "ui/localization_start_helper.h"

using sheep::LocalizationManager;
using sheep::LocalizationStartHelper;

namespace {

// Drives the language page by node path, with each path appended to this prefix, and checks the
// texts and sprites the scene ends up with. The fixture points the localization assets folder at
// the source tree before the scene is built, and puts the old folder back afterwards, because that
// setting is shared by the whole process. Taps go through the input script and are followed by
// enough frames to play them. Without the source folder the tests are skipped.
const std::string kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";

class LanguagePageSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  // The shipped sheets, read when the scene's start helper is created.
  void SetUp() override {
    const char* source = std::getenv("SHEEP_SOURCE_DIR");
    // The skip comes before anything is saved or built. GoogleTest still runs TearDown after a
    // skip in SetUp, which is why restoring depends on a flag.
    if (!source || !*source) GTEST_SKIP() << "SHEEP_SOURCE_DIR not set";
    savedAssets_ = LocalizationManager::AssetsFolder();
    restoreAssets_ = true;
    // Must come before the base SetUp, which builds the scene: a folder set later would miss the
    // moment the start helper reads the sheets.
    LocalizationManager::SetAssetsFolder(std::filesystem::path(source) / "assets");
    SignedInMainSceneTest::SetUp();
    // The settings button lies inside the top panel, so the panel has to be active before the taps
    // can reach it.
    hub().TopPanelTransform->SetActive(true);
    engine->Step();
  }
  void TearDown() override {
    if (restoreAssets_) LocalizationManager::SetAssetsFolder(savedAssets_);
  }

  eng::Node& At(const std::string& path) {
    eng::Node* node = engine->world().FindPath(kHolder + path);
    // Throws because ASSERT macros work only in functions returning void. GoogleTest reports the
    // exception as a failure, with the missing path in its text.
    if (!node) throw std::runtime_error("no " + path);
    return *node;
  }
  std::string TextAt(const std::string& path) { return At(path).Get<eng::ui::Text>()->text(); }
  void Tap(eng::Node& node) {
    eng::InputScript input;
    input.TapNode(node);
    // Plays the queued press and release, then one frame more, so the tap's effects are in place
    // when the caller checks them.
    engine->Step(input.framesPending() + 1);
  }
  void Tap(const std::string& path) { Tap(At(path)); }
  // Tells the flag by its sprite's path, taken from the first image the start helper changes.
  std::string SettingsFlag() { return hub().localizationStartHelper->changeFlagImages.at(0)->sprite->path; }

  // Through the account screen's button, by taps; the page and the screen close again.
  void ChooseByTaps(size_t entry) {
    Tap("TopPanel/Bar/SettingsButton");
    // A failed ASSERT leaves only this helper, and the test body goes on with its own checks.
    ASSERT_TRUE(hub().SettingsPanelTransform->activeSelf());
    Tap("SettingsPanel/LanguageButton");
    ASSERT_TRUE(At("SettingsPanel/LanguagePage").activeInHierarchy());
    // The entry is the child's index in the grid: 1 picks English and 2 German.
    Tap(*Grid().child(entry));
    Tap("SettingsPanel/LanguagePage/CloseButton");
    // Looks at the page's own flag while the panel around it is still open. After the panel
    // closes, the page would be hidden whether or not its own button worked.
    EXPECT_FALSE(At("SettingsPanel/LanguagePage").activeSelf());
    Tap("SettingsPanel/CloseButton");
    EXPECT_FALSE(hub().SettingsPanelTransform->activeSelf());
  }
  eng::Node& Grid() { return At("SettingsPanel/LanguagePage/LanguageView/Content/LanguageGrid"); }

 private:
  std::filesystem::path savedAssets_;
  // Set once the old folder is saved. Without it, TearDown after a skipped SetUp would overwrite
  // the shared folder with an empty path.
  bool restoreAssets_ = false;
};

TEST_F(LanguagePageSceneTest, ThePageFromTheSettingsSwitchesTheGameToGermanAndBack) {
  const std::string title = "MainPanel/Farm", settingsLabel = "TopPanel/Bar/SettingsButton/Label";
  EXPECT_EQ(TextAt(title), "Your farm");
  EXPECT_EQ(TextAt(settingsLabel), "Settings");
  EXPECT_EQ(SettingsFlag(), "flags/english.png");

  ChooseByTaps(2);
  EXPECT_EQ(LocalizationManager::Language(), "German");
  EXPECT_TRUE(hub().GetPlayerData().languagechoosen);
  // The field is optional, so comparing with a filled optional also fails when no language was
  // stored.
  EXPECT_EQ(hub().GetPlayerData().language, std::optional<std::string>("German"));
  EXPECT_EQ(TextAt(title), "Dein Hof");
  EXPECT_EQ(TextAt(settingsLabel), "Optionen");
  // Read after ChooseByTaps has closed the settings panel, so the path lookup has to find nodes
  // under an inactive parent too.
  EXPECT_EQ(TextAt("SettingsPanel/LanguageButton/Label"), "Sprache");
  EXPECT_EQ(SettingsFlag(), "flags/german.png");

  ChooseByTaps(1);
  EXPECT_EQ(LocalizationManager::Language(), "English");
  EXPECT_EQ(TextAt(title), "Your farm");
  EXPECT_EQ(TextAt(settingsLabel), "Settings");
  EXPECT_EQ(SettingsFlag(), "flags/english.png");
}

TEST_F(LanguagePageSceneTest, ThePageListsEveryLanguageWithItsFlagNameAndNativeName) {
  Tap("TopPanel/Bar/SettingsButton");
  Tap("SettingsPanel/LanguageButton");
  eng::Node& grid = Grid();
  // Stops here on a wrong count, as the entries below index children up to 24.
  ASSERT_EQ(grid.childCount(), LocalizationStartHelper::kLanguageCount);
  struct Entry {
    size_t index;
    const char* name;
    const char* native;
  } entries[] = {{0, "Turkish", "Türkçe"}, {4, "Chinese", "中文"}, {24, "Vietnamese", "Tiếng Việt"}};
  for (const Entry& e : entries) {
    eng::Node& button = *grid.child(e.index);
    EXPECT_TRUE(button.activeSelf()) << e.name;
    EXPECT_EQ(button.Find(LocalizationStartHelper::kButtonLanguageName)->Get<eng::ui::Text>()->text(), e.name);
    // The text is compared raw, so the colour tag in front of the native name is part of the
    // expected value.
    EXPECT_EQ(button.Find(LocalizationStartHelper::kButtonNativeName)->Get<eng::ui::Text>()->text(),
              std::string("<color=#5B6B52>") + e.native);
    const auto& flag = button.Find(LocalizationStartHelper::kButtonFlagName)->Get<eng::ui::Image>()->sprite;
    // Ends the test on a missing sprite, since the next line reads through it. A sprite can exist
    // without its image, so both are checked.
    ASSERT_NE(flag, nullptr) << e.name;
    EXPECT_NE(flag->image, nullptr) << flag->path << " is not drawn";
  }
  // The last row is within the scrolled content.
  const float contentHeight = At("SettingsPanel/LanguagePage/LanguageView/Content").rect()->rect().height;
  // 25 buttons in two columns fill 13 rows, the last with a single button. At 150 each that needs
  // a height of at least 13 * 150 = 1950.
  EXPECT_GE(contentHeight, 13 * 150.f) << "two columns of 25 buttons";

  // The invitation to better translations shows for the languages other than the team's own two.
  eng::Node& help = At("SettingsPanel/LanguagePage/TranslationHelpButton");
  EXPECT_FALSE(help.activeSelf());
  Tap(*grid.child(3));  // French
  EXPECT_TRUE(help.activeSelf());
  Tap(*grid.child(0));  // Turkish
  EXPECT_FALSE(help.activeSelf());
  // The page's own title changes while the page stays open, without opening it again.
  EXPECT_EQ(TextAt("SettingsPanel/LanguagePage/Title"), "Dilini seç");
}

}  // namespace
