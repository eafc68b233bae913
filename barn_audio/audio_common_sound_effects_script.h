#pragma once
// Sound effects played by name (clicks, rewards, jumps). The list turns a
// name into a clip and a volume; the music player's effect pool plays it.
// Headless: a play is recorded on its source, not heard.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "barn_audio/pooled_effect_handle.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"

namespace sheep {

class MainScript;

// One named effect as the scene lists it.
struct CommonSoundEffectObject {
  std::string audioCallName;  // the name callers play it by (exact match)
  std::shared_ptr<const eng::AudioClip> audioClip;
  float volume = 1;  // the one-shot volume scale

  CommonSoundEffectObject() = default;
  CommonSoundEffectObject(std::string name, std::shared_ptr<const eng::AudioClip> clip, float volume);
  // A clip known by its file name, at the default clip length.
  CommonSoundEffectObject(std::string name, const std::string& clipName, float volume);
};

// What the last play asked of the pool.
struct SoundEffectSourcePlay {
  std::string clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
};

class AudioCommonSoundEffectsScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;  // gives the music player that owns the pool
  std::vector<CommonSoundEffectObject> soundEffectsList;  // set in the scene; first entry of a name wins
  bool logging = false;  // log every request by name

  void VisitRefs(eng::RefVisitor& v) override { v(mainscript); }

  // Plays the first entry named `audioCallName` once, at its volume and normal
  // pitch. An unknown name plays nothing and logs an error naming it.
  void PlaySoundEffect(const std::string& audioCallName);
  // The same, optionally looping; the handle stops it later. {0, 0} for an unknown name.
  PooledEffectHandle PlaySoundEffectWithId(const std::string& audioCallName, bool loop);
  // Once, at `pitch`, at the entry's volume times `volumeFactor`.
  void PlaySoundEffectPitched(const std::string& audioCallName, float pitch, float volumeFactor);

  const SoundEffectSourcePlay& lastPlay() const { return lastPlay_; }
  uint64_t playCount() const { return playCount_; }

 private:
  PooledEffectHandle Play(const std::string& audioCallName, float pitch, float volumeFactor, bool loop);

  SoundEffectSourcePlay lastPlay_;
  uint64_t playCount_ = 0;
};

// Plays a named effect through the hub's common effects; nothing when the hub
// or its effects player is missing.
void PlaySound(MainScript* hub, const char* name);

}  // namespace sheep
