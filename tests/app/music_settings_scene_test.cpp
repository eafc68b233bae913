// The music settings panel in the app's scene: it opens by a tap on the main
// menu, its mute button mutes, and its close button closes it; the screenshot
// is kept when SHEEP_KEEP_SCREENSHOTS names a folder. Short of gems, the
// advanced-music unlock opens the market's missing-currency prompt instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/signed_in_main_scene.h"
#include "barn_audio/audio_player_manager.h"
#include "protocol/music.h"
#include "support/account_test_support.h"
#include "ui/tolvern_warning_manager.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"

namespace {

// Drives the music settings panel by taps on node paths and reads the outcome from the player's
// data, the slider, the open dialogs and the requests sent. One test opens, mutes and closes the
// panel; the other signs in against a scripted server and tries an unlock the player cannot pay
// for.
constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";

class MusicSettingsSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  void Tap(const std::string& path) {
    ASSERT_TRUE(eng::InputScript().TapNode(path)) << path;
    engine->Step(3);
  }
};

TEST_F(MusicSettingsSceneTest, ThePanelOpensByATapAndItsMuteButtonMutes) {
  sheep::AudioPlayerManager& music = *hub().audioPlayerManagerScript;
  Tap(std::string(kHolder) + "MainPanel/MusicButton");
  ASSERT_TRUE(hub().MusicPanelTransform->activeInHierarchy());
  Tap(std::string(kHolder) + "MusicPanel/Background/MasterMuteButton");
  // Muted is stored as 0.0001, not 0, and the saved level and the slider must agree on it.
  EXPECT_FLOAT_EQ(hub().GetPlayerData().masterVolumeLevel, 0.0001f);
  EXPECT_FLOAT_EQ(music.masterVolumeSlider->value(), 0.0001f);
  engine->RunFor(0.5);
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "music_settings_panel.png");
  Tap(std::string(kHolder) + "MusicPanel/Background/CloseButton");
  EXPECT_FALSE(hub().MusicPanelTransform->activeInHierarchy());
}

TEST_F(MusicSettingsSceneTest, WithNineGemsTheUnlockOpensTheMissingCurrencyPromptAndSendsNothing) {
  SignInAgainstScriptedServer();
  sheep::PlayerData& data = hub().GetPlayerData();
  // One gem short of the 10 that the unlock button names.
  data.userCurrency["gem"] = eng::Decimal(9);
  data.appUser->pellowvarne_user.temporary_advanced_music_until = "2020-01-01T00:00:00Z";  // the free trial is used
  sheep::AudioPlayerManager& music = *hub().audioPlayerManagerScript;
  Tap(std::string(kHolder) + "MainPanel/MusicButton");
  music.ShowAdvancedMusicLockedDialog(sheep::AudioPlayerManager::kLockedShuffle);
  engine->Step(2);
  // Held by reference, so after the tap the same list shows the prompt as its last entry.
  auto& dialogs = hub().tolvernWarningManager->allCreatedCurrentWarnings;
  ASSERT_EQ(dialogs.size(), 1u);
  eng::ui::Button* unlock = testing_support::ButtonWithText(dialogs.back().get(), "Unlock for 24 hours for 10 gems");
  ASSERT_NE(unlock, nullptr) << testing_support::TextsUnder(dialogs.back().get());
  // Sign-in has already sent requests; the check at the end starts from this count.
  const size_t sentBefore = net->sent().size();
  eng::InputScript input;
  input.TapNode(unlock->node());
  // The tap is queued over several frames, so the steps cover what is pending and one more.
  engine->Step(input.framesPending() + 1);
  engine->RunFor(1);

  ASSERT_FALSE(dialogs.empty());
  const std::string prompt = testing_support::TextsUnder(dialogs.back().get());
  EXPECT_NE(prompt.find("Not enough currencies"), std::string::npos) << prompt;
  EXPECT_EQ(data.userCurrency["gem"], eng::Decimal(9)) << "nothing is taken";
  // Other requests may go out meanwhile; what must not appear is the unlock path.
  for (size_t i = sentBefore; i < net->sent().size(); ++i)
    EXPECT_EQ(net->sent()[i].url.find(protocol::music::kUnlockAdvancedMusicPath), std::string::npos);
}

}  // namespace
