/*
 * Passes a sound name from an animation to the hub's sound script; Start looks the hub up early,
 * later calls reuse it, and a missing hub or script means silence.
 */
#include "barn_audio/single_audio_effect_caller_for_animation.h"

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/scene/world.h"

namespace sheep {

void SingleAudioEffectCallerForAnimation::Start() { Hub(); }

MainScript* SingleAudioEffectCallerForAnimation::Hub() {
  // While no hub is found, each call searches again.
  if (!mainscript) mainscript = eng::World::Current().FindObjectOfType<MainScript>(true);
  return mainscript.get();
}

void SingleAudioEffectCallerForAnimation::PlaySingleAudioEffect(const std::string& audioCallName) {
  MainScript* hub = Hub();
  AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr;
  if (sounds) sounds->PlaySoundEffect(audioCallName);
}

}  // namespace sheep
