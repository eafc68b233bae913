#include "barn_audio/audio_common_sound_effects_script.h"

#include "engine/core/log.h"

namespace sheep {

void AudioCommonSoundEffectsScript::PlaySoundEffect(const std::string& audioCallName) {
  for (const CommonSoundEffectObject& e : soundEffectsList) {
    if (e.audioCallName != audioCallName) continue;
    lastPlay_ = {e.audioClip, e.volume, 1.f};
    ++playCount_;
    return;
  }
  eng::Log::Error("sound effect '" + audioCallName + "' is not in the sound effects list");
}

}  // namespace sheep
