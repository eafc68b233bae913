// The ending screen in the app's own scene after a Jump game: its rows,
// review and league points are drawn, and the share button hands a JPEG of
// the screen to the share sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/native/natives.h"
#include "engine/native/share_sheet.h"
#include "engine/scene/world.h"
#include "farm/farm_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "app/signed_in_main_scene.h"

using namespace sheep;

namespace {

constexpr const char* kScreen = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/GameEndingScreen/Content/";

class EndingScreenSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  GamePlayManagerScript& game() { return *hub().gamePlayManagerScript; }
};

TEST_F(EndingScreenSceneTest, AJumpGamesEndingScreenShowsItsRowsAndShares) {
  auto sheet = std::make_shared<eng::ScriptedShareSheet>();
  // Installed before the share button is tapped, so the request lands in this object; the test
  // keeps its own pointer to read it afterwards.
  eng::Natives::Set<eng::ShareSheet>(sheet);
  game().StartGameMode(static_cast<int>(GamePlayType::Jump));
  // The figures below are set only once the game's clock runs; the wait gives up after 5 and fails
  // the test.
  ASSERT_TRUE(engine->RunUntil([&] { return game().gameTimeStarted; }, 5));
  // These figures stand in for real play and must be set before the score details are drawn. 152
  // and 21 are looked up again in the ending screen's texts.
  game().SetGameScore(152);
  game().totalSheepJumpsInCurrentGame = 21;
  game().totalPerfectHitsInCurrentGame = 9;
  game().maxComboAmountInCurrentGame = 6;
  engine->RunFor(3);
  // From here the test calls the drawing steps itself, one for each part of the ending screen.
  game().ExitGameMode();
  game().DrawEndingScreenScoreDetails(GamePlayType::Jump);
  game().ShowPerformanceReview(true);
  game().SetEndingScreenScoreHeader(GamePlayManagerScript::kEndingHeaderModeNewBest);
  game().StartNewBestScoreFireworks();
  game().ShowLeaguePoints(240);
  game().RefreshEndingScreenLeagueIcon();
  // Filled in by the test in place of a submitted score, and before the draw call that shows it: 6
  // becomes "+6 LP" and 180 becomes "Score at least 180".
  game().lastSubmitResult.needMoreScoreMin = 180;
  game().lastSubmitResult.addedPoints = 6;
  game().DrawEndingScreenSubmitResult();
  engine->RunFor(1.5);  // faded in

  const std::string texts = testing_support::TextsUnder(hub().GameEndingScreenTransform.get());
  for (const char* shown : {"152", "Game time", "Perfect hits", "Maximum combo", "Sheep jumps", "21", "240 LP",
                            "New best score!", "Share", "+6 LP", "Score at least 180"})
    EXPECT_NE(texts.find(shown), std::string::npos) << shown << " in\n" << texts;
  auto picture = eng::CaptureScreen();
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "ending_screen.png");

  // The result of the tap is not checked here; a missed button shows up as an empty list of shared
  // items below.
  eng::InputScript().TapNode(std::string(kScreen) + "BottomButtons/ShareButton");
  engine->Step(2);
  // Exactly one, so a single tap must not share twice; it also guards the [0] on the next line.
  ASSERT_EQ(sheet->shared.size(), 1u);
  EXPECT_EQ(sheet->shared[0].mimeType, "image/jpeg");
  // Sharing captures the screen in a changed layout, so the top panel and the bottom buttons must
  // both be showing again afterwards.
  EXPECT_TRUE(hub().TopPanelTransform->activeSelf()) << "the layout is back after the capture";
  EXPECT_TRUE(game().gameEndingScreenBottomButtons->activeInHierarchy());
}

}  // namespace
