#pragma once
// The music player: layered background music with mood settings, the saved
// volume levels, and the pool of effect sources every sound effect plays on.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "barn_audio/pooled_effect_handle.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"

namespace sheep {

class MainScript;

class AudioPlayerManager : public eng::Component {
 public:
  static constexpr const char* kMasterParam = "MasterVolume";
  static constexpr const char* kGameEffectsParam = "GameEffectsVolume";
  static constexpr const char* kBaseParam = "BaseVolume";
  static constexpr const char* kPrimaryAndSecondaryParam = "PrimaryAndSecondaryVolume";
  static constexpr const char* kEnvironmentParam = "EnvironmentVolume";
  // A level of 0 has no decibel value; the mixer's floor stands for silence.
  static constexpr float kSilenceDb = -80.f;

  eng::Ref<MainScript> mainscript;
  std::shared_ptr<eng::AudioMixer> mixer = std::make_shared<eng::AudioMixer>();

  // Slider positions last applied (0..1), in the order master, game effects,
  // base, primary and secondary, environment.
  float masterSlider = 1, gameEffectsSlider = 1, baseSlider = 1, primaryAndSecondarySlider = 1,
        environmentSlider = 1;

  // Mixer group the pooled effect sources feed.
  static constexpr const char* kEffectsOutputGroup = "GameEffectsMixer_MasterGroup";

  // Game time of the last mixer-level apply: a fade begun before it stops
  // where it is, so it does not fight the levels the player just set.
  double lastTimeManualVolumeAdjustment = 0;

  void VisitRefs(eng::RefVisitor& v) override {
    v(mainscript);
    v(effectSources);
  }
  void Start() override;

  // Sets the five volume sliders from the player data and the mixer levels
  // as 20 * log10(level) dB.
  void ApplySavedVolumeLevels();
  static float LevelToDb(float level);

  // The pool of effect sources. A play takes the lowest slot that is free
  // (a one-shot holds it for its length + 1.2 s, a loop until stopped) or adds
  // one. A loop plays at source volume 1; `volume` scales one-shots only.
  PooledEffectHandle PlayPooledEffectClip(std::shared_ptr<const eng::AudioClip> clip, float volume, float pitch,
                                          bool loop);
  // Fades out and stops the play of that handle; a stale handle (slot reused,
  // sound ended, no such slot) stops nothing.
  void StopPooledEffect(PooledEffectHandle handle, float fadeSeconds);
  // Adds `count` slots; returns the slot number of the last one added.
  int CreateEffectSources(int count);

  // The one volume fade of every source: stepped once per fixed step, ends on
  // arrival, when the source is gone, or when the mixer levels were applied
  // after it began.
  eng::RoutineHandle FadeSourceVolume(eng::Ref<eng::AudioSource> source, float duration, float target);
  // Stops the source after `delay` seconds of game time.
  eng::RoutineHandle StopSourceAfter(eng::Ref<eng::AudioSource> source, float delay);

 private:
  static constexpr int kPlayIdModulus = 1000000;
  static constexpr double kSlotGraceSeconds = 1.2;
  static constexpr double kLoopHoldSeconds = 1e10;

  eng::Task<> CreateFirstEffectSources();
  eng::Task<> FadeRoutine(eng::Ref<eng::AudioSource> source, float duration, float target);
  eng::Task<> StopAfterRoutine(eng::Ref<eng::AudioSource> source, float delay);
  int TakeSlot(double now);

  // Slot number = index; slots are never removed.
  std::vector<eng::Ref<eng::AudioSource>> effectSources;
  std::vector<double> effectBusyUntil;  // game time until which a slot is taken
  std::map<int, int> effectPlayIds;     // slot -> id of its latest play
  // Ids count on from the last one issued, whatever slot it went to, so after
  // the wrap a slot still holding an old high id does not make ids repeat.
  int lastPlayId_ = -1;
};

}  // namespace sheep
