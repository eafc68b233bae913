/*
 * Checks how the music player picks loops from a small catalogue whose names spell out their
 * categories. Choices of feeling, energy and instrument are set first, candidate lists are then
 * built at a given relaxation, and layers are started from those lists. Further tests cover
 * finding an entry by its clip, picking a loop the group does not hold yet, and shuffling the
 * choices at night. The choices live in the hub's player data, which the shuffle test reads back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/core/log.h"
#include "music_fixture.h"

namespace {

using music_testing::MusicTest;
using sheep::AudioCategorizedObject;
using F = sheep::AudioCategoryFeeling;
using E = sheep::AudioCategoryEnergy;
using I = sheep::AudioCategoryInstrument;
using Level = sheep::AudioCategoryLevel;

// Keeps the list's order, so comparing with a vector checks the order of the candidates as well as
// their presence.
std::vector<std::string> Names(const std::vector<AudioCategorizedObject>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.audioClip->name);
  return out;
}

class MusicCatalogueTest : public MusicTest {
 protected:
  // The base constructor has already built the storage, so the catalogue can be filled here. Tests
  // pick entries by index: 3 is guitar_sad_chill and 4 is guitar_happy_energetic, so new entries
  // belong at the end.
  MusicCatalogueTest() {
    storage->audioCategorizedObjects = {
        Entry("base_sad_chill", Level::Base, 4, F::Sad, E::Chill),
        Entry("base_sad_energetic", Level::Base, 4, F::Sad, E::Energetic),
        Entry("base_happy_chill", Level::Base, 4, F::Happy, E::Chill),
        Entry("guitar_sad_chill", Level::Primary, 4, F::Sad, E::Chill, I::Guitar),
        Entry("guitar_happy_energetic", Level::Primary, 4, F::Happy, E::Energetic, I::Guitar),
        Entry("piano_sad_chill", Level::Primary, 4, F::Sad, E::Chill, I::Piano),
        Entry("second_happy_energetic", Level::Secondary, 4, F::Happy, E::Energetic),
        Entry("forest_sad_chill", Level::Environment, 4, F::Sad, E::Chill, I::Forest),
        Entry("birds_happy_neutral", Level::Environment, 4, F::Happy, E::Neutral, I::NatureBirds),
    };
  }
  // Sets only the choices. The candidate lists follow when BuildLayerCandidates is called.
  void Choose(F baseF, E baseE, F primF, E primE, I prim, I env) {
    music->SetBaseFeeling(baseF);
    music->SetBaseEnergy(baseE);
    music->SetPrimaryFeeling(primF);
    music->SetPrimaryEnergy(primE);
    music->SetPrimaryInstrument(prim);
    music->SetEnvironmentInstrument(env);
  }
};

TEST_F(MusicCatalogueTest, RelaxationDropsEnergyThenFeelingButNeverTheInstrument) {
  // At 0 only base_sad_energetic fits. At 1 the energy no longer counts, so the sad and chill base
  // and guitar join. At 2 the feeling is dropped too and the happy loops come in. Level 3 adds
  // nothing: the piano and forest loops stay out because their instruments were not chosen.
  Choose(F::Sad, E::Energetic, F::Sad, E::Energetic, I::Guitar, I::NatureBirds);
  struct Case {
    int relaxation;
    std::vector<std::string> base, primary, secondary, environment;
  } cases[] = {
      {0, {"base_sad_energetic"}, {}, {}, {}},
      {1, {"base_sad_chill", "base_sad_energetic"}, {"guitar_sad_chill"}, {}, {}},
      {2,
       {"base_sad_chill", "base_sad_energetic", "base_happy_chill"},
       {"guitar_sad_chill", "guitar_happy_energetic"},
       {"second_happy_energetic"},
       {"birds_happy_neutral"}},
      {3,
       {"base_sad_chill", "base_sad_energetic", "base_happy_chill"},
       {"guitar_sad_chill", "guitar_happy_energetic"},
       {"second_happy_energetic"},
       {"birds_happy_neutral"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relaxation);
    music->BuildLayerCandidates(true, true, true, true, c.relaxation);
    EXPECT_EQ(Names(music->candidates(Level::Base)), c.base);
    EXPECT_EQ(Names(music->candidates(Level::Primary)), c.primary);
    EXPECT_EQ(Names(music->candidates(Level::Secondary)), c.secondary);
    EXPECT_EQ(Names(music->candidates(Level::Environment)), c.environment);
  }
  // Only the flagged lists are rebuilt.
  music->BuildLayerCandidates(false, true, false, false, 0);
  EXPECT_EQ(music->candidates(Level::Base).size(), 3u);
  EXPECT_TRUE(music->candidates(Level::Primary).empty());
}

TEST_F(MusicCatalogueTest, AnEmptyListIsRelaxedAndAnInstrumentWithoutLoopsStaysSilent) {
  engine->RunFor(0.3);  // past the launch
  struct Case {
    const char* what;
    I instrument;
    std::set<std::string> playing;  // clips of the layers started
  } cases[] = {
      // No guitar loop is sad and energetic, nor any secondary: both lists
      // are relaxed until something of the instrument plays.
      {"relaxed to the instrument", I::Guitar, {"guitar_sad_chill", "guitar_happy_energetic"}},
      {"no loop of the instrument", I::Horn, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Choose(F::Sad, E::Energetic, F::Sad, E::Energetic, c.instrument, I::Forest);
    // Built without relaxation, so the primary list starts out empty in both cases and the player
    // has to deal with that itself.
    music->BuildLayerCandidates(true, true, true, true, 0);
    audio().ClearEvents();
    // Created just before the call, so only messages logged by the choice are counted.
    eng::LogCapture log;
    music->ChooseAndPlayLayer(Level::Primary, static_cast<float>(eng::Time::time()), false);
    std::set<std::string> started;
    for (const auto& e : audio().events())
      if (e.kind == eng::AudioEventKind::Scheduled && e.clip.rfind("second", 0) != 0) started.insert(e.clip);
    // The set names the clips that may start, not ones that all must. The next check adds that
    // something starts exactly when the set is not empty.
    for (const std::string& clip : started) EXPECT_TRUE(c.playing.count(clip)) << clip;
    EXPECT_EQ(started.empty(), c.playing.empty());
    EXPECT_GE(log.Count(eng::LogLevel::Warning), 1) << "an empty list is a warning, not an error";
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
  }
}

TEST_F(MusicCatalogueTest, EntriesAreFoundByClipAndNewCandidatesAvoidTheGroup) {
  // A second storage holds the same clip: the entry of the last storage wins.
  auto& later = musicNode->Add<sheep::AudioStorageScript>();
  // The copy shares its clip with the original entry, so a search by clip matches both; the 8 bars
  // tell which one was returned.
  AudioCategorizedObject copy = storage->audioCategorizedObjects[3];
  copy.loopBars = 8;
  later.audioCategorizedObjects = {copy};
  music->audioStorageScripts.emplace_back(later);
  ASSERT_TRUE(music->FindCatalogueEntry(copy.audioClip));
  EXPECT_EQ(music->FindCatalogueEntry(copy.audioClip)->loopBars, 8);
  // Loop makes a new clip that no storage holds, so the search has to come back empty.
  EXPECT_FALSE(music->FindCatalogueEntry(Loop("nowhere", 4)));

  const std::vector<AudioCategorizedObject> candidates = {storage->audioCategorizedObjects[3],
                                                          storage->audioCategorizedObjects[4]};
  // The empty member stands for a place in the group without a loop; the search for duplicates has
  // to step over it.
  const std::vector<std::optional<AudioCategorizedObject>> group = {std::nullopt, storage->audioCategorizedObjects[3]};
  // The pick may be random, so it is repeated to show that the loop already in the group is never
  // chosen.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(music->PickNewCandidate(candidates, group)->audioClip->name, "guitar_happy_energetic");
  // The only candidate is already in the group, so there is nothing to return.
  EXPECT_FALSE(music->PickNewCandidate({candidates[1]}, {candidates[1]}));
}

TEST_F(MusicCatalogueTest, TheFirstShuffleAtNightKeepsAwayFromHappyAndEnergeticBases) {
  // The device clock is set to 23:00 before the first frame, so the launch and the shuffles below
  // all happen at night.
  clock->SetDeviceUtcMs(eng::DateTime(2026, 1, 1, 23, 0, 0, eng::DateTime::Kind::Utc).ToUnixMs());
  engine->RunFor(0.3);
  std::set<F> laterFeelings;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    engine->random().Seed(seed);
    // The night rule holds only for a player's first shuffle, so each seed needs a player that has
    // not shuffled yet.
    auto& fresh = sheep::AddManager(eng::NewObject("Music"), *hub, &sheep::MainScript::audioPlayerManagerScript);
    // The fresh player shares the catalogue; the instruments it may choose depend on the loops
    // found there.
    fresh.audioStorageScripts = music->audioStorageScripts;
    for (int shuffle = 0; shuffle < 3; ++shuffle) {
      fresh.ShuffleMusicCategories(true);
      const auto& d = data();
      if (shuffle == 0) {
        EXPECT_NE(d.chosenAudioCategory_BaseFeeling, F::Happy) << "seed " << seed;
        EXPECT_NE(d.chosenAudioCategory_BaseEnergy, E::Energetic) << "seed " << seed;
      } else {
        laterFeelings.insert(d.chosenAudioCategory_BaseFeeling);
      }
      // The primary mood and energy stay within one step of the base's.
      EXPECT_LE(std::abs(static_cast<int>(d.chosenAudioCategory_PrimaryFeeling) -
                         static_cast<int>(d.chosenAudioCategory_BaseFeeling)), 1);
      EXPECT_LE(std::abs(static_cast<int>(d.chosenAudioCategory_PrimaryEnergy) -
                         static_cast<int>(d.chosenAudioCategory_BaseEnergy)), 1);
      // Forest and birds are the only instruments with an environment loop in this catalogue, so a
      // shuffle must not choose one that would stay silent.
      EXPECT_TRUE(d.chosenAudioCategory_EnvironmentInstrument == I::Forest ||
                  d.chosenAudioCategory_EnvironmentInstrument == I::NatureBirds);
    }
    EXPECT_TRUE(fresh.hasShuffledOnce());
    eng::Destroy(fresh.node());
    // Lets the destroyed player go before the next seed adds another.
    engine->Step();
  }
  // Sixty seeds with two later shuffles each give 120 chances, enough to show that the limit is
  // lifted after the first.
  EXPECT_TRUE(laterFeelings.count(F::Happy)) << "later shuffles of the run may choose a happy base";
}

}  // namespace
