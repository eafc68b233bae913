#pragma once
// Short interface sounds played by name (clicks, switches). Headless: a play
// is recorded on the source record, not heard.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace sheep {

// One named effect as the scene lists it.
struct CommonSoundEffectObject {
  std::string audioCallName;  // the name callers play it by
  std::string audioClip;      // the clip's asset name
  float volume = 1;
};

// What the last play asked of the audio source.
struct SoundEffectSourcePlay {
  std::string clip;
  float volume = 1;
  float pitch = 1;
};

class AudioCommonSoundEffectsScript : public eng::Component {
 public:
  std::vector<CommonSoundEffectObject> soundEffectsList;  // set in the scene

  // Plays the first entry named `audioCallName` once, at its volume and normal
  // pitch. An unknown name plays nothing and logs an error naming it.
  void PlaySoundEffect(const std::string& audioCallName);

  const SoundEffectSourcePlay& lastPlay() const { return lastPlay_; }
  uint64_t playCount() const { return playCount_; }

 private:
  SoundEffectSourcePlay lastPlay_;
  uint64_t playCount_ = 0;
};

}  // namespace sheep
