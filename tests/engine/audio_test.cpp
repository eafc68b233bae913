/*
 * Checks audio playback against a clock that counts whole output samples. The tests start sources,
 * move time on and then read either the source's playing state or the event log of the audio
 * system, where starts, ends, stops and mixer changes are kept. Volume passes from the source
 * through its mixer group and that group's parents, and one test records the mixed output to check
 * timing and level sample by sample. The last test covers writing a WAV file and loading it as a
 * clip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"

namespace {

using eng::AudioEvent;
using eng::AudioEventKind;
using eng::AudioSystem;

class AudioTest : public testing_support::EngineTest {
 protected:
  // A clip with a name and a length but no samples, which is enough where only timing and events
  // matter.
  static std::shared_ptr<const eng::AudioClip> Clip(double length) {
    return std::make_shared<eng::AudioClip>(eng::AudioClip{"clip" + std::to_string(length), length});
  }
  AudioSystem& audio() { return engine->State<AudioSystem>(); }
  // The log is shared by the sources of a test, so it is narrowed to one source and one kind, in
  // the order logged.
  std::vector<AudioEvent> EventsOf(const eng::AudioSource& s, AudioEventKind kind) {
    std::vector<AudioEvent> out;
    for (const AudioEvent& e : audio().events())
      if (e.source == s.id() && e.kind == kind) out.push_back(e);
    return out;
  }
};

TEST_F(AudioTest, PlayingFollowsTheAudioClockAtThePitch) {
  struct Case {
    const char* what;
    std::function<void(eng::AudioSource&)> start;
    std::vector<std::pair<double, bool>> playingAt;  // seconds after the start
  };
  const Case cases[] = {
      {"pitch 2 halves the length",
       [](eng::AudioSource& s) {
         // One second of sound at pitch 2 lasts 0.5 seconds, between the two times checked.
         s.clip = Clip(1);
         s.pitch = 2;
         s.Play();
       },
       {{0.4, true}, {0.6, false}}},
      {"a loop plays until stopped",
       [](eng::AudioSource& s) {
         s.clip = Clip(0.5);
         s.SetLoop(true);
         s.Play();
       },
       {{0.3, true}, {10, true}}},
      {"loop turned off ends at the end of the running cycle",
       [](eng::AudioSource& s) {
         s.clip = Clip(1);
         s.SetLoop(true);
         s.Play();
         // At 2.5 seconds the third cycle is half done, so with the loop turned off the sound ends
         // at 3.
         eng::Engine::Current()->RunFor(2.5);
         s.SetLoop(false);
       },
       {{2.9, true}, {3.1, false}}},
      {"a one-shot keeps an earlier loop going",
       [](eng::AudioSource& s) {
         s.clip = Clip(0.5);
         s.SetLoop(true);
         s.Play();
         s.PlayOneShot(Clip(0.2), 0.5f);
       },
       {{1, true}}},
      {"a new play leaves a running one-shot going",
       [](eng::AudioSource& s) {
         // The one-shot lasts 2 seconds and the clip 0.5, so at 1 second only the one-shot can
         // keep the source playing.
         s.PlayOneShot(Clip(2));
         s.clip = Clip(0.5);
         s.Play();
       },
       {{1, true}, {2.2, false}}},
      {"a scheduled play counts as playing before it starts",
       [](eng::AudioSource& s) {
         s.clip = Clip(0.5);
         // The play runs from 2 to 2.5 seconds, yet the source already reports playing at 1.
         s.PlayScheduled(eng::Audio::dspTime() + 2);
       },
       {{1, true}, {2.4, true}, {2.6, false}}},
      {"a start offset shortens the play",
       [](eng::AudioSource& s) {
         s.clip = Clip(1);
         // Starting at 0.75 of a one-second clip leaves 0.25 seconds.
         s.SetTime(0.75);
         s.Play();
       },
       {{0.2, true}, {0.3, false}}},
      {"no clip, no play", [](eng::AudioSource& s) { s.Play(); }, {{0.1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& source = eng::NewObject("Source").Add<eng::AudioSource>();
    const double start = eng::Audio::dspTime();
    c.start(source);
    for (auto [at, playing] : c.playingAt) {
      // A case's start function may itself have moved time on, so this runs only what is left
      // until the checked moment.
      engine->RunFor(at - (eng::Audio::dspTime() - start));
      EXPECT_EQ(source.isPlaying(), playing) << "at " << at;
    }
    // Ends loops and one-shots too, so nothing from this case sounds on into the next.
    source.Stop();
    EXPECT_FALSE(source.isPlaying()) << "Stop stops everything";
  }
}

TEST_F(AudioTest, TheClockCountsSamplesApartFromFrames) {
  engine->Step();
  const double t0 = eng::Audio::dspTime();
  // Time passes with no frame at all, by a step that is no whole sample.
  clock->Advance(0.25 + 0.3 / AudioSystem::kOutputRate);
  const double t1 = eng::Audio::dspTime();
  // The advance is a quarter second plus 0.3 of a sample. The clock moves by exactly a quarter of
  // the output rate, and the fraction does not show.
  EXPECT_EQ(AudioSystem::SampleAt(t1) - AudioSystem::SampleAt(t0), AudioSystem::kOutputRate / 4);
  // The reported time is a whole number of samples, which lets schedules built from it meet
  // exactly.
  EXPECT_DOUBLE_EQ(t1 * AudioSystem::kOutputRate, std::round(t1 * AudioSystem::kOutputRate));

  // A scheduled start stops a scheduled play that had not begun, and it never starts.
  auto& source = eng::NewObject("Source").Add<eng::AudioSource>();
  source.clip = Clip(1);
  source.PlayScheduled(t1 + 1);
  // Halfway to the scheduled start, so the stop comes before any sound.
  engine->RunFor(0.5);
  source.Stop();
  engine->RunFor(2);
  EXPECT_EQ(EventsOf(source, AudioEventKind::Scheduled).size(), 1u);
  EXPECT_TRUE(EventsOf(source, AudioEventKind::Start).empty());
  // A stop is logged even though the play never began, so a Stop event need not follow a Start.
  EXPECT_EQ(EventsOf(source, AudioEventKind::Stop).size(), 1u);
}

TEST_F(AudioTest, OneShotsPlaySideBySideAtTheirScaledVolume) {
  auto& source = eng::NewObject("Source").Add<eng::AudioSource>();
  source.SetVolume(0.8f);
  source.PlayOneShot(Clip(1), 0.5f);
  engine->RunFor(0.5);
  source.PlayOneShot(Clip(1), 1);
  // A null clip is ignored and logs no start.
  source.PlayOneShot(nullptr);
  // At 1.2 seconds in all, the first voice has ended at 1 and the second runs until 1.5.
  engine->RunFor(0.7);
  EXPECT_TRUE(source.isPlaying()) << "the second voice goes on after the first ended";
  const auto starts = EventsOf(source, AudioEventKind::Start);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_TRUE(starts[0].oneShot);
  // The source's volume times the one-shot's own scale: 0.8 * 0.5 = 0.4, then 0.8 * 1 = 0.8.
  EXPECT_FLOAT_EQ(starts[0].value, 0.4f);
  EXPECT_FLOAT_EQ(starts[1].value, 0.8f);
  EXPECT_EQ(EventsOf(source, AudioEventKind::End).size(), 1u);
}

TEST_F(AudioTest, GroupGainsMultiplyDownTheChainAcrossMixers) {
  auto music = std::make_shared<eng::AudioMixer>("Music", "Master");
  // The second mixer's master hangs under the first one's, so turning the music mixer down lowers
  // the effects as well.
  auto effects = std::make_shared<eng::AudioMixer>("Effects", "Master", music->master());
  auto base = music->AddGroup("Base", "BaseVolume");
  EXPECT_TRUE(music->SetFloat("Master", -6));
  EXPECT_TRUE(music->SetFloat("BaseVolume", -20));
  EXPECT_TRUE(effects->SetFloat("Master", -80));
  // An unknown parameter is refused, and the count below shows that it leaves no event.
  EXPECT_FALSE(music->SetFloat("Nothing", 1));
  // Levels are in decibels and gains multiply: -6 dB is about 0.5012 and -20 dB is 0.1. The
  // effects master takes -80 dB, which is 0.0001, on top of the same 0.5012.
  EXPECT_NEAR(base->gain(), 0.5012f * 0.1f, 1e-5);
  EXPECT_NEAR(effects->master()->gain(), 0.5012f * 1e-4f, 1e-8);
  EXPECT_EQ(*music->GetFloat("BaseVolume"), -20);
  EXPECT_FALSE(music->GetFloat("Nothing"));

  int parameterSets = 0;
  for (const AudioEvent& e : audio().events())
    if (e.kind == AudioEventKind::ParameterSet) ++parameterSets;
  EXPECT_EQ(parameterSets, 3);
}

// A loop of whole beats at 130 bpm is a whole number of samples at a
// frequency that 13 divides; scheduled back to back (the first from an
// offset, as music joins its clock mid-loop) it must sound without a gap or
// a doubled sample. A constant clip shows both: the level must stay the gain.
TEST_F(AudioTest, LoopsScheduledBackToBackJoinWithoutAGapOrADoubledSample) {
  constexpr int kFrequency = 11024;
  // Sixteen beats at 130 per minute last about 7.385 seconds, which at 11024 samples a second is
  // exactly 81408 samples.
  const double L = 60.0 / 130 * 4 * 4;
  auto clip = eng::AudioClip::FromSamples("dc", std::vector<float>(std::llround(L * kFrequency), 1.f), kFrequency);
  auto mixer = std::make_shared<eng::AudioMixer>("Music", "Master");
  ASSERT_TRUE(mixer->SetFloat("Master", -6));
  // Half volume through a -6 dB group gives about 0.25, the level each sample of the constant clip
  // must have.
  const float gain = 0.5f * eng::AudioMixer::DbToGain(-6);

  // Moves the clock off zero before anything is scheduled, so the joins are not tested from a
  // round starting time.
  engine->RunFor(1.0 / 3);
  auto& a = eng::NewObject("A").Add<eng::AudioSource>();
  auto& b = eng::NewObject("B").Add<eng::AudioSource>();
  for (eng::AudioSource* s : {&a, &b}) {
    s->clip = clip;
    s->SetVolume(0.5f);
    s->outputAudioMixerGroup = mixer->master();
  }
  audio().BeginMix();
  // Taken right after the recording begins, so that a clock time can be turned into an index in
  // the mix.
  const int64_t mixStart = AudioSystem::SampleAt(eng::Audio::dspTime());
  const double origin = eng::Audio::dspTime() - 1.7;
  const double t0 = eng::Audio::dspTime() + 0.5;
  // The loop is treated as running since 1.7 seconds ago and is joined 0.5 seconds from now, so
  // the first play starts 2.2 seconds into the clip.
  const double offset = std::fmod(t0 - origin, L);
  // The first play is shorter by the offset, so the second source starts when the rest of the clip
  // has run out, about 5.185 seconds after the first.
  double startA = t0, startB = t0 + L - offset;
  a.SetTime(offset);
  a.PlayScheduled(startA);
  b.PlayScheduled(startB);
  for (int loop = 0; loop < 6; ++loop) {
    engine->RunFor(L);
    // The source with the earlier start has finished by now and is queued one loop after the
    // other. The two take turns, and each is scheduled before its start time comes.
    if (startA < startB) a.PlayScheduled(startA = startB + L);
    else b.PlayScheduled(startB = startA + L);
  }
  const std::vector<float> mix = audio().TakeMix();
  const int64_t first = AudioSystem::SampleAt(t0) - mixStart;
  // Guards the index range used below: five full loops after the first start must have been
  // recorded.
  ASSERT_GT(mix.size(), static_cast<size_t>(first + 5 * L * AudioSystem::kOutputRate));
  EXPECT_EQ(mix[first - 1], 0.f) << "nothing before the first start";
  int wrong = 0;
  for (size_t i = first; i < static_cast<size_t>(first + 5 * L * AudioSystem::kOutputRate); ++i)
    if (mix[i] != gain && wrong++ < 5) ADD_FAILURE() << "sample " << i << " is " << mix[i];
  EXPECT_EQ(wrong, 0);
}

TEST_F(AudioTest, WavFilesRoundTripThroughTheClipLoader) {
  std::vector<float> samples(441);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(std::sin(i * 0.1) * 0.5);
  const auto file = dataFolder / "tone.wav";
  ASSERT_TRUE(eng::WriteWavFile(file, samples, 44100));
  auto clip = eng::LoadAudioClip(file);
  ASSERT_TRUE(clip);
  // 441 samples at 44100 a second make a clip of 0.01 seconds.
  EXPECT_EQ(clip->samples(), 441);
  EXPECT_EQ(clip->frequency, 44100);
  EXPECT_NEAR(clip->length, 0.01, 1e-9);
  // The small tolerance leaves room for rounding when samples are stored in the file.
  EXPECT_NEAR((*clip->pcm)[10], samples[10], 1e-4);
  std::string error;
  // A missing file gives no clip and fills in the error text.
  EXPECT_FALSE(eng::LoadAudioClip(dataFolder / "missing.wav", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
