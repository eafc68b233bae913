// The music settings: mute and unmute, saved levels at start, the decibels
// on the mixers, the secondary level's rounding and the shuffle cooldown of
// a player without advanced music.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "engine/ui/controls.h"
#include "music_fixture.h"

namespace {

using music_testing::MusicTest;

// Adds a master slider to the shared music fixture and routes its changes to
// ConfigurationMasterVolume, so a SetValue in a test takes the same path as a player's drag.
class MusicSettingsTest : public MusicTest {
 protected:
  MusicSettingsTest() {
    master = &musicNode->Add<eng::ui::Slider>();
    music->masterVolumeSlider = master;
    master->onValueChanged.Add([this](float) { music->ConfigurationMasterVolume(*master); });
  }
  // A parameter the mixer does not know reads as 999, far outside the levels expected below, so a
  // wrong name fails the test.
  static float Db(const eng::AudioMixer& mixer, const char* name) { return mixer.GetFloat(name).value_or(999); }
  float MasterDb() { return Db(*music->MainMusicMixer, sheep::AudioPlayerManager::kMasterParam); }
  eng::ui::Slider* master = nullptr;
};

TEST_F(MusicSettingsTest, MuteStoresTheFloorAndUnmuteReturnsToTheLastLevel) {
  master->SetValue(0.7f);
  EXPECT_FLOAT_EQ(data().lastSavedMasterVolumeLevel, 0.7f);
  music->MuteMasterVolume();
  EXPECT_FLOAT_EQ(data().masterVolumeLevel, 0.0001f);
  // The floor gives 20 * log10(0.0001) = -80 dB; a true zero would have no finite logarithm.
  EXPECT_FLOAT_EQ(MasterDb(), -80);
  EXPECT_FLOAT_EQ(master->value(), 0.0001f);
  EXPECT_FLOAT_EQ(data().lastSavedMasterVolumeLevel, 0.7f) << "the slider's move was the code's";
  music->MuteMasterVolume();
  EXPECT_FLOAT_EQ(data().masterVolumeLevel, 0.7f);
  // 20 * log10(0.7) is about -3.098 dB. The same method both mutes and unmutes, so the second call
  // brought the level back.
  EXPECT_NEAR(MasterDb(), -3.098f, 0.001f);
  // With nothing above the floor to return to, unmute gives 1.
  data().masterVolumeLevel = data().lastSavedMasterVolumeLevel = 0.0001f;
  music->MuteMasterVolume();
  EXPECT_FLOAT_EQ(data().masterVolumeLevel, 1);
  EXPECT_FLOAT_EQ(data().lastSavedMasterVolumeLevel, 1);
  EXPECT_FLOAT_EQ(MasterDb(), 0);
}

TEST_F(MusicSettingsTest, ARestartWhileMutedKeepsThePreMuteLevel) {
  master->SetValue(0.7f);
  music->MuteMasterVolume();
  // The start moves the slider to the saved, muted level: no user change.
  music->ApplySavedVolumeLevels();
  EXPECT_FLOAT_EQ(master->value(), 0.0001f);
  EXPECT_FLOAT_EQ(data().lastSavedMasterVolumeLevel, 0.7f);
  // If the flag stayed set, the player's next slider move would pass for the code's own and not be
  // kept as the level to return to.
  EXPECT_FALSE(music->changingSlidersFromSoftware);
  music->MuteMasterVolume();
  EXPECT_FLOAT_EQ(data().masterVolumeLevel, 0.7f);
}

TEST_F(MusicSettingsTest, LevelsAreClampedAndZeroIsTheFloorNotMinusInfinity) {
  data().baseVolumeLevel = 0;
  // 1.5 is cut to 1, which is 0 dB, and NaN ends at the floor just as 0 does, so neither reaches a
  // mixer as it stands.
  data().environmentVolumeLevel = 1.5f;
  data().gameEffectsVolumeLevel = NAN;
  music->ApplyMixerVolumes();
  EXPECT_FLOAT_EQ(Db(*music->MainMusicMixer, sheep::AudioPlayerManager::kBaseParam), -80);
  EXPECT_FLOAT_EQ(Db(*music->MainMusicMixer, sheep::AudioPlayerManager::kEnvironmentParam), 0);
  EXPECT_FLOAT_EQ(Db(*music->GameEffectsMixer, sheep::AudioPlayerManager::kMasterParam), -80);
  master->SetValue(0.5f);
  master->SetValue(0);
  EXPECT_FLOAT_EQ(data().masterVolumeLevel, 0.0001f);
}

TEST_F(MusicSettingsTest, TheSecondaryLevelRoundsHalvesToEven) {
  data().appUser = sheep::AppUserObject{};
  data().appUser->top_vip_tier = 1;
  data().appUser->pellowvarne_user.temporary_advanced_music_until = "";  // premium wins whatever this says
  ASSERT_TRUE(music->HasAdvancedMusic());
  eng::ui::Slider& level = musicNode->Add<eng::ui::Slider>();
  level.maxValue = 3;
  // Rounding half up would store 3 for 2.5, and truncating would store 1 for 1.5; half to even
  // gives 2 for both.
  for (auto [value, stored] : {std::pair{2.5f, 2}, {1.5f, 2}, {0.4f, 0}, {2.6f, 3}}) {
    level.SetValueWithoutNotify(value);
    music->ConfigurationIncludeSecondaryLevel(level);
    EXPECT_EQ(data().musicIncludeSecondaryLevel, stored) << value;
  }
}

TEST_F(MusicSettingsTest, WithoutAdvancedMusicASecondShuffleWithinFiveSecondsIsRefused) {
  data().appUser = sheep::AppUserObject{};
  ASSERT_FALSE(music->HasAdvancedMusic());
  engine->RunFor(0.5);  // past the launch, whose shuffle is the first
  ASSERT_TRUE(music->hasShuffledOnce());
  const float first = music->shuffleCooldownStart;
  EXPECT_LT(first, 0) << "the first shuffle after launch starts no countdown";
  music->SetMusicShuffleState(true);
  const float started = music->shuffleCooldownStart;
  EXPECT_FLOAT_EQ(started, static_cast<float>(eng::Time::time()));
  // 4.9 s after the accepted shuffle is still inside the five seconds. The 0.2 s that follow make
  // it 5.1 s, where the next shuffle passes and moves the start.
  engine->RunFor(4.9);
  music->SetMusicShuffleState(true);
  EXPECT_FLOAT_EQ(music->shuffleCooldownStart, started) << "refused: the locked dialog instead";
  engine->RunFor(0.2);
  music->SetMusicShuffleState(true);
  EXPECT_GT(music->shuffleCooldownStart, started);
}

}  // namespace
