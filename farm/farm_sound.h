#pragma once
// The farm's short sound effects, played through the hub's common effects.
#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"

namespace sheep {

// Plays nothing when the hub or its effects player is missing.
inline void PlaySound(MainScript* hub, const char* name) {
  if (AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr)
    sounds->PlaySoundEffect(name);
}

}  // namespace sheep
