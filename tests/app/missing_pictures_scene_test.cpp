// Every picture the app's own scene shows has its art: the main panels, the
// farm with its bushes and props, and a game draw no missing-picture box and
// no empty square for an inline icon.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/signed_in_main_scene.h"
#include "support/account_test_support.h"
#include "core/app_user_object.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "farm/farm_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;

namespace {

constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";

class MissingPicturesSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  void SetUp() override {
    SignedInMainSceneTest::SetUp();
    if (projectAssets.empty()) GTEST_SKIP() << "SHEEP_SOURCE_DIR not set: the project's pictures are not found";
  }
  static std::string Listed(const std::vector<std::string>& paths) {
    std::string all;
    for (const std::string& p : paths) all += p + "\n";
    return all;
  }
  void ExpectNoMissingPicture(const char* where) {
    const std::vector<std::string> missing = eng::FindMissingPictures();
    EXPECT_TRUE(missing.empty()) << where << ":\n" << Listed(missing);
  }
  void Tap(const std::string& path) {
    ASSERT_TRUE(eng::InputScript().TapNode(kHolder + path)) << path;
    engine->Step();
  }
};

TEST_F(MissingPicturesSceneTest, TheMainPanelsTheFarmAndAGameShowNoMissingPicture) {
  ExpectNoMissingPicture("the main menu");
  // The player has no picture of their own: the stand-in shows.
  eng::Node* settings = engine->world().FindPath(std::string(kHolder) + "TopPanel/Bar/SettingsButton");
  ASSERT_NE(settings, nullptr);
  settings->Get<eng::ui::Button>()->onClick();
  engine->Step();
  ASSERT_TRUE(hub().SettingsPanelTransform->activeInHierarchy());
  ExpectNoMissingPicture("the settings panel");
  hub().SettingsPanelTransform->SetActive(false);

  // A dialog whose text carries the currencies' inline icons.
  using Row = TolvernWarningManager_TextObject;
  WarningRows rows;
  std::string amounts;
  for (const char* key : {"cash", "gem", "simple_screw", "light_bulb", "wooden_plank"})
    amounts += std::string("3 <sprite name=\"") + key + "\"> ";
  rows.emplace_back(Row(TextType::NormalText, amounts));
  rows.emplace_back(Row(TextType::WhiteButton, "OK", {}, {}, {}, true));
  WarningRows shown = hub().tolvernWarningManager->OpenCustomWarning(std::move(rows));
  engine->Step();
  ExpectNoMissingPicture("a dialog with inline currency icons");
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "inline_currency_icons.png");
  ASSERT_TRUE(shown.back() && shown.back()->dialogObject);
  eng::ui::Button* ok = testing_support::ButtonWithText(shown.back()->dialogObject.get(), "OK");
  ASSERT_NE(ok, nullptr);
  ok->onClick();
  engine->Step();

  // The farm: its bushes, trash props and, for a premium account, gift props.
  PlayerData& data = hub().GetPlayerData();
  if (!data.appUser) data.appUser.emplace();
  data.appUser->pellowvarne_user.current_trash_count = 4;
  Tap("MainPanel/FarmButton");
  engine->RunFor(1);
  ASSERT_TRUE(hub().farmManagerScript->currentlyFarmViewOpened);
  hub().farmManagerScript->CheckHowManyTrashToShow();
  engine->RunFor(1);
  ASSERT_EQ(hub().farmManagerScript->createdTrashPropsList.size(), 4u);
  ExpectNoMissingPicture("the farm with trash");
  data.appUser->top_vip_tier = 1;
  hub().farmManagerScript->CheckHowManyTrashToShow();
  engine->RunFor(1);
  ExpectNoMissingPicture("the farm with gifts");
  Tap("MainMenuButtonForFarmView");

  Tap("MainPanel/JumpGameButton");
  engine->RunFor(3);  // the sheep load, the camera moves, the game starts
  ASSERT_TRUE(hub().gamePlayManagerScript->inGame);
  ExpectNoMissingPicture("a game");
}

}  // namespace
