// The music in the app's own scene: the effect sources come 0.01 s after the
// start and the layered music 0.2 s after it, from the committed catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "app/music_scene.h"
#include "app/signed_in_main_scene.h"
#include "barn_audio/audio_player_manager.h"
#include "engine/audio/audio_system.h"

namespace {

// Checks the music from two sides: the catalogue as loaded from the project's audio folder, and
// what the running scene does with it. The first test loads its own copy of the catalogue; the
// second lets the scene play and works back from scheduled audio events to the layers they belong
// to.
class MusicSceneTest : public testing_support::SignedInMainSceneTest {};

TEST_F(MusicSceneTest, TheCatalogueLoopsAreWholeBarsThatJoinOnTheSampleGrid) {
  ASSERT_FALSE(projectAssets.empty()) << "run under ctest, which names the source folder";
  const sheep::app::MusicCatalogue catalogue = sheep::app::LoadMusicCatalogue(projectAssets / "audio");
  EXPECT_EQ(catalogue.error, "");
  ASSERT_GE(catalogue.loops.size(), 4u);
  std::set<const eng::AudioClip*> entries;
  std::set<sheep::AudioCategoryLevel> levels;
  for (const auto& e : catalogue.loops) {
    entries.insert(e.audioClip.get());
    levels.insert(e.categoryLevel);
    // A bar is four beats, so 4 bars at 120 bpm and 48000 Hz are 0.5 * 4 * 4 * 48000 = 384000
    // samples. The comparison is exact: one sample off fails.
    const double samples = 60.0 / catalogue.bpm * 4 * e.loopBars * e.audioClip->frequency;
    EXPECT_EQ(static_cast<double>(e.audioClip->samples()), samples) << e.audioClip->name;
  }
  EXPECT_EQ(levels.size(), 4u) << "every layer has loops";
  // A second pass, because a companion may stand later in the list than its owner. Clips are
  // matched by pointer, not by name.
  for (const auto& e : catalogue.loops)
    for (const auto* list : {&e.switchableAudioClips, &e.secondaryAudioClips})
      for (const auto& clip : *list) EXPECT_TRUE(entries.count(clip.get())) << "companion " << clip->name;
}

TEST_F(MusicSceneTest, MusicPlaysFromTheStart) {
  sheep::AudioPlayerManager& music = *hub().audioPlayerManagerScript;
  EXPECT_EQ(music.node().GetAll<eng::AudioSource>().size(), 5u) << "the effect sources of the first 0.01 s";
  engine->RunFor(1);
  std::set<sheep::AudioCategoryLevel> playing;
  // Events carry just a clip name, so each is looked up in every storage to find its layer.
  for (const auto& e : engine->State<eng::AudioSystem>().events())
    if (e.kind == eng::AudioEventKind::Scheduled)
      for (const auto& storage : music.audioStorageScripts)
        for (const auto& entry : storage->audioCategorizedObjects)
          if (entry.audioClip->name == e.clip) playing.insert(entry.categoryLevel);
  EXPECT_TRUE(playing.count(sheep::AudioCategoryLevel::Base));
  EXPECT_TRUE(playing.count(sheep::AudioCategoryLevel::Primary));
  EXPECT_TRUE(playing.count(sheep::AudioCategoryLevel::Environment));
  EXPECT_TRUE(hub().GetPlayerData().musicShuffleOn);
}

}  // namespace
