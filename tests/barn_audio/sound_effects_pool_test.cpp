/*
 * Exercises the pool of audio sources that the music player lends out for sound effects, and the
 * named sound list and animation hook that play through it. A play takes the lowest free slot and
 * returns a handle made of the slot and a play id; a stop works only while both still match. The
 * tests advance the engine's clock and then read the slot numbers, the sources and the audio log.
 * Slots and ids build up within a test, so the order of plays decides the expected numbers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "barn_audio/audio_player_manager.h"
#include "barn_audio/single_audio_effect_caller_for_animation.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"

namespace {

using sheep::AudioCommonSoundEffectsScript;
using sheep::AudioPlayerManager;
using sheep::PooledEffectHandle;

// The clip has no samples. Its length is what matters here, because it decides how long a one-shot
// holds its slot.
std::shared_ptr<const eng::AudioClip> Clip(const std::string& name, double length) {
  auto c = std::make_shared<eng::AudioClip>();
  c->name = name;
  c->length = length;
  return c;
}

// The hub (never activated: only its references are used), the music player
// with its pool and the sound list, as the scene wires them.
class EffectPoolTest : public testing_support::EngineTest {
 protected:
  // Building is a method of its own because PlayIdWrapTest restarts the engine and has to build
  // the same objects a second time.
  EffectPoolTest() { Build(); }

  void Build() {
    auto& w = engine->world();
    hub = &w.CreateObject("Hub", nullptr, false).Add<sheep::MainScript>();
    musicNode = &w.CreateObject("Music");
    music = &sheep::AddManager(*musicNode, *hub, &sheep::MainScript::audioPlayerManagerScript);
    sounds = &sheep::AddManager(w.CreateObject("Sounds"), *hub, &sheep::MainScript::audioCommonSoundEffectsScript);
    // "ticking" has a volume of 0.6 in the list but is expected at 1 when looped, which shows that
    // a loop does not use the entry's volume.
    sounds->soundEffectsList = {{"jump", Clip("jump.wav", 0.5), 0.8f}, {"ticking", Clip("ticking.wav", 3), 0.6f}};
  }
  // Past the start routine that adds the first 5 slots.
  void StartPool() { engine->RunFor(0.05); }

  // Slot numbers are used as positions in this list, which relies on the sources being listed in
  // the order the pool added them.
  std::vector<eng::AudioSource*> Sources() const { return musicNode->GetAll<eng::AudioSource>(); }
  // What each source started, from the audio log.
  std::vector<eng::AudioEvent> Starts(const eng::AudioSource& s) const {
    std::vector<eng::AudioEvent> out;
    for (const eng::AudioEvent& e : engine->State<eng::AudioSystem>().events())
      if (e.source == s.id() && e.kind == eng::AudioEventKind::Start) out.push_back(e);
    return out;
  }
  eng::AudioSource& Source(int slot) const { return *Sources().at(slot); }
  PooledEffectHandle PlayOnce(double length = 0.5) { return music->PlayPooledEffectClip(Clip("c", length), 1, 1, false); }
  PooledEffectHandle PlayLoop() { return music->PlayPooledEffectClip(Clip("loop", 2), 0.3f, 1, true); }

  sheep::MainScript* hub = nullptr;
  eng::Node* musicNode = nullptr;
  AudioPlayerManager* music = nullptr;
  AudioCommonSoundEffectsScript* sounds = nullptr;
};

TEST_F(EffectPoolTest, SlotsAreTakenLowestFirstAndTheFullPoolGrows) {
  // Before the start routine has run, a request adds a slot of its own.
  engine->Step();
  // This play adds slot 0 itself and the start routine then adds its 5, hence 6 sources below.
  EXPECT_EQ(PlayOnce().playerIndex, 0);
  StartPool();
  ASSERT_EQ(Sources().size(), 6u);
  for (eng::AudioSource* s : Sources()) {
    EXPECT_EQ(s->outputAudioMixerGroup, music->GameEffectsMixer_MasterGroup);
    EXPECT_FALSE(s->playOnAwake);
  }

  // Slot 0 is still held; the same frame's plays take separate slots.
  std::vector<int> slots;
  // Slots 1 to 5 take the first five plays; the sixth finds none free, so the pool adds slot 6 and
  // has 7 sources.
  for (int i = 0; i < 6; ++i) slots.push_back(PlayOnce().playerIndex);
  EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Sources().size(), 7u);

  // A one-shot of 0.5 s holds its slot for 1.7 s; slot 0 was taken 3 frames
  // before the others.
  engine->RunFor(1.6);
  // 1.6 s after the six plays the slots are all held, slot 0 for about 1.65 s of its 1.7 s, so the
  // pool grows again.
  EXPECT_EQ(PlayOnce().playerIndex, 7);
  // Slot 0 is now at about 1.72 s and free, while the others stand at 1.67 s. Another 0.05 s frees
  // them too, and slot 1 is the lowest.
  engine->RunFor(0.07);
  EXPECT_EQ(PlayOnce().playerIndex, 0);
  engine->RunFor(0.05);
  EXPECT_EQ(PlayOnce().playerIndex, 1);
}

TEST_F(EffectPoolTest, LoopHoldsItsSlotUntilStoppedThenForTheFadePlusGrace) {
  StartPool();
  PooledEffectHandle loop = PlayLoop();
  ASSERT_EQ(loop.playerIndex, 0);
  eng::AudioSource& source = Source(0);
  ASSERT_EQ(Starts(source).size(), 1u);
  EXPECT_TRUE(Starts(source)[0].loop);
  EXPECT_FLOAT_EQ(Starts(source)[0].value, 1);  // a loop ignores the volume argument

  engine->RunFor(500);
  EXPECT_TRUE(source.isPlaying());
  EXPECT_EQ(PlayOnce(0.1).playerIndex, 1);

  music->StopPooledEffect(loop, 0.5f);
  // The loop flag drops at once, but the source plays on while its volume fades.
  EXPECT_FALSE(source.loop());
  engine->RunFor(0.25);
  // Half of the 0.5 s fade has passed. The tolerance covers the steps between frames.
  EXPECT_NEAR(source.volume(), 0.5f, 0.06f);
  engine->RunFor(0.4);
  EXPECT_FALSE(source.isPlaying());
  EXPECT_FLOAT_EQ(source.volume(), 0);
  engine->RunFor(0.9);  // 1.55 s after the stop: still held
  // The hold after a stop is the 0.5 s fade plus 1.2 s, so 1.7 s. At 1.55 s slot 0 is still taken
  // and slot 1 is long free; at 1.75 s slot 0 is free as well.
  EXPECT_EQ(PlayOnce(0.1).playerIndex, 1);
  engine->RunFor(0.2);
  EXPECT_EQ(PlayOnce(0.1).playerIndex, 0);
  EXPECT_FLOAT_EQ(source.volume(), 1);  // a new play starts at full source volume
}

TEST_F(EffectPoolTest, StaleHandlesStopNothing) {
  StartPool();
  PooledEffectHandle ended = PlayOnce(0.2);  // slot 0
  PooledEffectHandle reusedOld = PlayOnce(0.2);  // slot 1
  engine->RunFor(0.5);
  // The ended one-shot's slot is still held; a stop that went through would
  // hold it 5 + 1.2 s more.
  music->StopPooledEffect(ended, 5);
  // The 0.2 s clips hold their slots for 0.2 + 1.2 = 1.4 s. Now, at 1.5 s, both must be free; a
  // stop that worked would have kept slot 0 until about 6.7 s.
  engine->RunFor(1.0);
  PooledEffectHandle newer = PlayOnce(10);
  ASSERT_EQ(newer.playerIndex, ended.playerIndex);
  PooledEffectHandle newer2 = PlayOnce(10);
  ASSERT_EQ(newer2.playerIndex, reusedOld.playerIndex);

  // Two old handles whose slots were reused, two slot numbers outside the pool, and a real slot
  // paired with the other slot's id. None may touch the new plays.
  const PooledEffectHandle stale[] = {reusedOld, ended, {-1, newer.playId}, {99, newer.playId}, {1, newer.playId}};
  for (const PooledEffectHandle& h : stale) music->StopPooledEffect(h, 0);
  engine->RunFor(0.5);
  EXPECT_TRUE(Source(newer.playerIndex).isPlaying());
  EXPECT_TRUE(Source(newer2.playerIndex).isPlaying());
  EXPECT_FLOAT_EQ(Source(newer.playerIndex).volume(), 1);
  EXPECT_FLOAT_EQ(Source(newer2.playerIndex).volume(), 1);

  // A current handle does stop its play, so the checks above did not pass merely because stopping
  // has no effect.
  music->StopPooledEffect(newer2, 0);
  engine->RunFor(0.2);
  EXPECT_FALSE(Source(newer2.playerIndex).isPlaying());
}

TEST_F(EffectPoolTest, MixerLevelChangeDuringAFadeFreezesTheVolume) {
  StartPool();
  PooledEffectHandle loop = PlayLoop();
  eng::AudioSource& source = Source(loop.playerIndex);
  music->StopPooledEffect(loop, 1);
  engine->RunFor(0.4);
  music->ApplySavedVolumeLevels();
  EXPECT_DOUBLE_EQ(music->lastTimeManualVolumeAdjustment, eng::Time::time());
  const float frozen = source.volume();
  // 0.4 s into a 1 s fade from full volume leaves 0.6. A fade that went on would be near 0.1 after
  // the next 0.5 s.
  EXPECT_NEAR(frozen, 0.6f, 0.06f);
  engine->RunFor(0.5);
  EXPECT_FLOAT_EQ(source.volume(), frozen);
  // A fade begun after the change runs as usual.
  music->FadeSourceVolume(source, 0.1f, 0.2f);
  engine->RunFor(0.2);
  EXPECT_FLOAT_EQ(source.volume(), 0.2f);
}

TEST_F(EffectPoolTest, NamedPlaysPassTheEntrysClipVolumeAndPitch) {
  StartPool();
  struct Case {
    const char* what;
    std::function<PooledEffectHandle()> play;
    float pitch, volume;
    bool loop;
  } cases[] = {
      {"once", [&] { sounds->PlaySoundEffect("jump"); return PooledEffectHandle{}; }, 1, 0.8f, false},
      {"pitched", [&] { sounds->PlaySoundEffectPitched("jump", 1.5f, 0.5f); return PooledEffectHandle{}; }, 1.5f,
       0.4f, false},
      {"looped", [&] { return sounds->PlaySoundEffectWithId("ticking", true); }, 1, 1, true},
  };
  int slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PooledEffectHandle h = c.play();
    if (c.loop) {
      // Ids start at 0 and go up by one per play, so on this fresh pool the third play has slot 2
      // and id 2.
      EXPECT_EQ(h, (PooledEffectHandle{slot, slot}));
    }
    const eng::AudioEvent r = Starts(Source(slot)).back();
    EXPECT_EQ(r.oneShot, !c.loop);
    EXPECT_EQ(r.loop, c.loop);
    EXPECT_FLOAT_EQ(r.pitch, c.pitch);
    // The pitched play multiplies the entry's volume by its own factor: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(r.value, c.volume);
    ++slot;
  }
  EXPECT_EQ(sounds->lastPlay().clip, "ticking.wav");
  EXPECT_EQ(sounds->playCount(), 3u);
}

TEST_F(EffectPoolTest, UnknownNameLogsOneErrorAndPlaysNothing) {
  StartPool();
  sounds->logging = true;
  eng::LogCapture log;
  // Names are matched with their case, so "Jump" does not find the entry "jump".
  EXPECT_EQ(sounds->PlaySoundEffectWithId("Jump", true), (PooledEffectHandle{0, 0}));
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("Jump"));
  sounds->PlaySoundEffect("boom");
  sounds->PlaySoundEffectPitched("boom", 2, 1);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 3);
  EXPECT_EQ(log.Count(eng::LogLevel::Info), 3);  // `logging` names every request
  for (eng::AudioSource* s : Sources()) EXPECT_TRUE(Starts(*s).empty());
  EXPECT_EQ(sounds->playCount(), 0u);
}

TEST_F(EffectPoolTest, AnimationHookFindsTheHubAndPlaysByName) {
  StartPool();
  auto& caller = engine->world().CreateObject("Sheep").Add<sheep::SingleAudioEffectCallerForAnimation>();
  caller.PlaySingleAudioEffect("jump");
  // The caller was created without a reference to the hub; it looked it up when first used,
  // although the hub is inactive.
  EXPECT_EQ(caller.mainscript.get(), hub);
  ASSERT_EQ(Starts(Source(0)).size(), 1u);
  EXPECT_EQ(Starts(Source(0))[0].clip, "jump.wav");
}

// Frames of 2 s, so every one-shot slot is free again by the next frame.
class PlayIdWrapTest : public EffectPoolTest {
 protected:
  PlayIdWrapTest() {
    // The restart replaces the engine and its world, so the objects built by the base constructor
    // are gone and the pointers have to be set anew. A clip of length 0 holds its slot for 1.2 s,
    // less than one 2 s frame.
    Restart({.frameStep = 2, .fixedStep = 2, .maxDelta = 2});
    Build();
  }
};

TEST_F(PlayIdWrapTest, IdsCountAcrossSlotsAndWrapAfter999999WithoutRepeating) {
  StartPool();
  EXPECT_EQ(PlayOnce(0), (PooledEffectHandle{0, 0}));
  EXPECT_EQ(PlayOnce(0), (PooledEffectHandle{1, 1}));
  int issued = 2;
  while (issued < 999999) {
    // At most 100 plays per frame, so the pool stays near 100 slots instead of growing with the
    // count. The loop ends once ids 0 to 999998 are used up.
    for (int i = 0; i < 100 && issued < 999999; ++i, ++issued) PlayOnce(0);
    engine->Step();
  }
  PooledEffectHandle high = PlayLoop();  // keeps id 999999 on its slot
  EXPECT_EQ(high.playId, 999999);
  // The id after 999999 is 0 again. The loop above still holds 999999, so its handle and the new
  // ones stay distinct.
  EXPECT_EQ(PlayOnce(0).playId, 0);
  EXPECT_EQ(PlayOnce(0).playId, 1);
}

}  // namespace
