// The music settings panel in the app's scene: it opens by a tap on the main
// menu, its mute button mutes, and its close button closes it; the screenshot
// is kept when SHEEP_KEEP_SCREENSHOTS names a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/signed_in_main_scene.h"
#include "barn_audio/audio_player_manager.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"

namespace {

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
  EXPECT_FLOAT_EQ(hub().GetPlayerData().masterVolumeLevel, 0.0001f);
  EXPECT_FLOAT_EQ(music.masterVolumeSlider->value(), 0.0001f);
  engine->RunFor(0.5);
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "music_settings_panel.png");
  Tap(std::string(kHolder) + "MusicPanel/Background/CloseButton");
  EXPECT_FALSE(hub().MusicPanelTransform->activeInHierarchy());
}

}  // namespace
