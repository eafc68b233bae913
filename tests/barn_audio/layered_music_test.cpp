/*
 * Checks when the layered music player starts, fades, joins and changes its loops, and how bar
 * patterns decide which loops are heard. The player tests run frames on a controlled clock and
 * then read the audio system's event log, the offline mix or the player's last change time.
 * Expected times are counted from the player's musicClockStart in DSP time, because loops are
 * meant to sit on that grid and not on frame times. The pattern tests call the pattern functions
 * directly and need no engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "barn_audio/bar_patterns.h"
#include "music_fixture.h"

namespace {

using eng::AudioEvent;
using eng::AudioEventKind;
using eng::AudioSystem;
using music_testing::MusicTest;
using sheep::AudioCategoryLevel;
using sheep::BarPattern;

// One beat at 130 bpm lasts 60/130 s; four beats make a bar and four bars a loop, the same length
// the fixture gives an entry by default.
const double kFourBars = 60.0 / 130 * 4 * 4;  // 7.3846 s
const double kEightBars = 2 * kFourBars;

class LayeredMusicTest : public MusicTest {
 protected:
  // Past the launch, which finds nothing to play in an empty catalogue.
  void Launch() {
    // The event log is cleared after the launch, so a test sees only the events it causes itself.
    engine->RunFor(0.3);
    audio().ClearEvents();
  }
  double Dsp() { return eng::Audio::dspTime(); }
};

TEST_F(LayeredMusicTest, LoopsAreScheduledOnTheMusicClockWhateverTheFrames) {
  struct Case {
    const char* what;
    bool jitter;
  } cases[] = {{"steady frames", false}, {"jittery frames", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new engine, so events and clock time of the case before do not leak in.
    // Build must follow, because the fixture's pointers still refer to the old world.
    Restart();
    Build();
    Launch();
    const double origin = music->musicClockStart;
    // The fixed seed gives the same uneven frame lengths on each run, so a failure can be
    // repeated.
    std::mt19937 steps(7);
    auto frame = [&] {
      if (!c.jitter) return engine->Step();
      // Moves the clock by 4 to 90 ms by hand and then runs a single frame, in place of the fixed
      // step of the steady case.
      clock->Advance(std::uniform_real_distribution<double>(0.004, 0.09)(steps));
      engine->Frame();
    };
    while (Dsp() < origin + 5 - 1e-9) frame();
    // A layer is scheduled half a second ahead of the call. The expected time is taken before the
    // call, from the DSP time the player will see.
    const double t0 = Dsp() + 0.5;
    music->StartLayerLoop(Entry("layer", AudioCategoryLevel::Environment), static_cast<float>(eng::Time::time()),
                          std::nullopt);
    while (Dsp() < origin + 40) frame();

    const std::vector<AudioEvent> s = Scheduled("layer");
    // By origin + 40 the loops begin at 5.5, 7.38, 14.77, 22.15, 29.54 and 36.92 s in the steady
    // case, so five is a cautious minimum.
    ASSERT_GE(s.size(), 5u);
    EXPECT_EQ(s[0].atSample, AudioSystem::SampleAt(t0));
    // A layer that comes in mid-loop starts at the place the loop would have reached had it played
    // since the origin, so it is in step with the other layers.
    EXPECT_DOUBLE_EQ(s[0].offset, std::fmod(t0 - origin, kFourBars));
    if (!c.jitter) {
      // Exact times hold only for steady frames, which stop at origin + 5; a jittery frame
      // overshoots that by up to its own length.
      EXPECT_EQ(s[0].atSample, AudioSystem::SampleAt(origin + 5.5));
      EXPECT_DOUBLE_EQ(s[0].offset, 5.5);
      EXPECT_EQ(s[1].atSample, AudioSystem::SampleAt(origin + 7.3846153846153846));
      EXPECT_EQ(s[2].atSample, AudioSystem::SampleAt(origin + 14.769230769230769));
    }
    // Every later loop starts on the music clock's next multiple of the loop length.
    for (size_t i = 1; i < s.size(); ++i) {
      // Each start is computed from the origin and not from the loop before, so a rounding error
      // that grew from loop to loop would show here.
      EXPECT_EQ(s[i].atSample, AudioSystem::SampleAt(origin + i * kFourBars)) << "loop " << i;
      EXPECT_EQ(s[i].offset, 0);
      EXPECT_NE(s[i].source, s[i - 1].source) << "the two sources take turns";
    }
    int starts = 0;
    for (const AudioEvent& e : audio().events())
      if (e.kind == AudioEventKind::Start && e.clip == "layer" && starts < static_cast<int>(s.size())) {
        // Start events are matched with the schedules in order. The last loop may be scheduled but
        // not yet begun, so there can be fewer starts than schedules; the bound in the condition
        // keeps the index in range.
        EXPECT_EQ(e.sample, s[starts++].atSample);
      }
    EXPECT_GE(starts, 5);
  }
}

TEST_F(LayeredMusicTest, ASupersededLayerFadesOutInOneSecondAndItsSourcesGoTwoSecondsLater) {
  Launch();
  music->StartLayerLoop(Entry("old", AudioCategoryLevel::Base), static_cast<float>(eng::Time::time()), std::nullopt);
  engine->RunFor(6);
  const std::vector<AudioEvent> s = Scheduled("old");
  // Two schedules mean that both of the layer's alternating sources have been used, so a and b
  // name the pair that must go.
  ASSERT_EQ(s.size(), 2u);
  const uint64_t a = s[0].source, b = s[1].source;

  const double superseded = Dsp();
  // Layers started before this time are to fade out; the old one began 6 s earlier, so setting the
  // limit to now supersedes it.
  music->fade_out_if_started_before_time_for_base = static_cast<float>(eng::Time::time());
  // Long enough for the whole course: about half a second to notice, one second of fade and one
  // more until the sources go.
  engine->RunFor(4);

  for (uint64_t id : {a, b}) {
    double silent = -1, destroyed = -1, fadeStart = -1;
    for (const AudioEvent& e : audio().events()) {
      // Volume changes from before the limit was set belong to the layer's fade-in and must not be
      // taken for the start of the fade-out.
      if (e.source != id || e.time <= superseded) continue;
      if (e.kind == AudioEventKind::VolumeSet && fadeStart < 0) fadeStart = e.time;
      if (e.kind == AudioEventKind::VolumeSet && e.value == 0 && silent < 0) silent = e.time;
      if (e.kind == AudioEventKind::SourceDestroyed) destroyed = e.time;
    }
    ASSERT_GT(silent, 0) << "source " << id << " fades to 0";
    ASSERT_GT(destroyed, 0) << "source " << id << " goes";
    // Noticed within one wake of 0.5 s; the fade's first change comes one fixed step in.
    EXPECT_LE(fadeStart - superseded, 0.5 + 0.04);
    EXPECT_NEAR(silent - fadeStart, 1, 0.04);
    // One second of fade and one of silence make the two seconds of the test's name.
    EXPECT_NEAR(destroyed - silent, 1, 0.04);
  }
  EXPECT_EQ(musicNode->GetAll<eng::AudioSource>().size(), 5u) << "only the effect slots stay";
}

TEST_F(LayeredMusicTest, TheOfflineMixJoinsLoopsWithoutAGapOrADoubledSample) {
  // Four bars last 96/13 s and 11024 is a multiple of 13, so the loop is exactly 81408 samples
  // long and the rounding below loses nothing.
  constexpr int kFrequency = 11024;
  auto entry = Entry("dc", AudioCategoryLevel::Environment);
  // A constant 0.5 makes faults at a join visible: a gap would read 0 and an overlap would read
  // double.
  entry.audioClip =
      eng::AudioClip::FromSamples("dc", std::vector<float>(std::llround(kFourBars * kFrequency), 0.5f), kFrequency);
  data().environmentVolumeLevel = 0.5f;
  Launch();
  music->ApplyMixerVolumes();
  audio().BeginMix();
  // Events carry absolute sample numbers while the mix begins at index 0; this start is subtracted
  // to turn one into the other.
  const int64_t mixStart = AudioSystem::SampleAt(Dsp());
  music->StartLayerLoop(entry, static_cast<float>(eng::Time::time()), std::nullopt);
  engine->RunFor(40);
  const std::vector<float> mix = audio().TakeMix();

  // After the 4 s fade-in every sample is clip x source volume x group gain,
  // across the joins of several loops.
  const float level = 0.5f * 1.f * eng::AudioMixer::DbToGain(sheep::AudioPlayerManager::LevelToDb(0.5f));
  const std::vector<AudioEvent> s = Scheduled("dc");
  ASSERT_GE(s.size(), 5u);
  // The range runs from the second loop's start to 1000 samples into the fifth loop, so it holds
  // the joins at s[2], s[3] and s[4].
  const int64_t from = s[1].atSample - mixStart, to = s[4].atSample + 1000 - mixStart;
  ASSERT_LT(static_cast<size_t>(to), mix.size());
  int wrong = 0;
  // Every wrong sample is counted, but only the first five are reported, so one shifted loop does
  // not flood the output.
  for (int64_t i = from; i < to; ++i)
    if (mix[i] != level && wrong++ < 5) ADD_FAILURE() << "sample " << i << " is " << mix[i] << ", not " << level;
  EXPECT_EQ(wrong, 0);
}

TEST_F(LayeredMusicTest, TheAutomaticChangeComesOneSecondBeforeAnEightBarBoundary) {
  // Shuffle off and loop-the-same hold only with advanced music: the launch
  // turns shuffle on for everyone else.
  struct Case {
    const char* what;
    bool shuffle, loopTheSame;
    int changes;
  } cases[] = {{"shuffle on", true, false, 2}, {"shuffle off", false, false, 2}, {"loop the same", true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    Build();
    // The catalogue and the settings are filled in before the first frame after the rebuild,
    // because the launch already acts on them.
    storage->audioCategorizedObjects = {Entry("base", AudioCategoryLevel::Base)};
    data().musicShuffleOn = c.shuffle;
    data().musicLoopTheSameOn = c.loopTheSame;
    data().appUser.emplace().top_vip_tier = 1;
    engine->RunFor(1);
    const double origin = music->musicClockStart;
    float last = music->lastMusicChangeTime;
    std::vector<double> changes;
    // Changes are at least 120 s apart, so 300 s have room for two and never for a third.
    while (Dsp() < origin + 300) {
      engine->Step();
      if (music->lastMusicChangeTime != last) {
        last = music->lastMusicChangeTime;
        changes.push_back(Dsp());
      }
    }
    ASSERT_EQ(static_cast<int>(changes.size()), c.changes);
    for (size_t i = 0; i < changes.size(); ++i) {
      // Time left to the next eight-bar boundary. Eight bars last 14.769 s, so a change 131.923 s
      // after the origin is 13.769 s into its stretch and leaves 1 s.
      const double before = kEightBars - std::fmod(changes[i] - origin, kEightBars);
      // The change is seen at the end of a frame, so up to 1/60 s of the last second may already
      // be gone.
      EXPECT_GE(before, 1 - 1.0 / 60 - 1e-9) << "change " << i;
      EXPECT_LE(before, 1 + 1e-9) << "change " << i;
      EXPECT_GE(changes[i] - (i ? changes[i - 1] : origin), 120);
    }
  }
}

TEST(BarPatterns, LoopAudibilityFollowsTheRunsOfBars) {
  const BarPattern base = {16, 16, -16, 16};
  for (int k = 0; k < 32; ++k) {
    // Positive runs are audible bars and negative ones silent, 64 in total here. Loop 9 begins at
    // bar 36, inside the silent run; loop 12 at bar 48 is heard; loop 20 wraps round to bar 16.
    const int bar = (k * 4) % 64;
    EXPECT_EQ(sheep::IsLoopAudible(k, 4, &base), bar < 32 || bar >= 48) << "loop " << k;
  }
  // The pattern is 48 bars long and the loops 8: loop 3 begins at bar 24, still silent, loop 4 at
  // bar 32, and loop 6 at bar 48, which is bar 0 again.
  const BarPattern turn = {-32, 16};
  EXPECT_FALSE(sheep::IsLoopAudible(0, 8, &turn));
  EXPECT_FALSE(sheep::IsLoopAudible(3, 8, &turn));
  EXPECT_TRUE(sheep::IsLoopAudible(4, 8, &turn));
  EXPECT_FALSE(sheep::IsLoopAudible(6, 8, &turn)) << "the pattern repeats";
  // No pattern and an empty pattern both mean that the loop is always heard.
  EXPECT_TRUE(sheep::IsLoopAudible(5, 4, nullptr));
  const BarPattern empty;
  EXPECT_TRUE(sheep::IsLoopAudible(5, 4, &empty));
}

TEST(BarPatterns, HeldSlotsStaySilentStrictlyForOneAndLooselyForTwo) {
  eng::Random random(3);
  for (int trial = 0; trial < 50; ++trial) {
    // Level-1 primaries: strict, so two members never share a slot.
    std::vector<BarPattern> all;
    // Each new pattern is made with the earlier ones in view; that is how it can avoid the slots
    // they hold.
    for (int i = 0; i < 3; ++i)
      all.push_back(sheep::MakeBarPattern(i, 3, 1, 0, 1, 0, all, i == 0, false, true, random));
    for (int count : sheep::CountActivePatterns(all)) EXPECT_LE(count, 1);
    EXPECT_EQ(all[0][0], 16) << "the first member opens";

    // Loose: a slot closes only where two earlier patterns are audible.
    const std::vector<BarPattern> two = {BarPattern(32, 16), BarPattern(32, -16)};
    const BarPattern loose = sheep::MakeBarPattern(0, 1, 1, 3, 1, 2, two, true, false, false, random);
    EXPECT_EQ(loose[0], 16) << "one audible pattern does not hold the slot";
    const std::vector<BarPattern> both = {BarPattern(32, 16), BarPattern(32, 16)};
    for (int v : sheep::MakeBarPattern(0, 1, 1, 3, 1, 2, both, true, false, false, random)) EXPECT_EQ(v, -16);
    // A first-off pattern is silent in its first run.
    EXPECT_EQ(sheep::MakeBarPattern(0, 2, 1, 2, 1, 4, {}, false, true, false, random)[0], -16);
  }
}

}  // namespace
