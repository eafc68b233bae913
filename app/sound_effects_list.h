#pragma once
// The scene's sound effects: every name the game plays, with its clip and volume.
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"

namespace sheep {

std::vector<CommonSoundEffectObject> SceneSoundEffectsList();

}  // namespace sheep
