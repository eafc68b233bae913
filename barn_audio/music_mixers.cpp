// The mixer levels: the player data's five volume levels in decibels.
#include <algorithm>
#include <cmath>

#include "barn_audio/audio_player_manager.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace sheep {

float AudioPlayerManager::LevelToDb(float level) {
  // Silence is -80 dB, never minus infinity.
  return 20.f * std::log10(ClampLevel(level));
}

float AudioPlayerManager::ClampLevel(float level) {
  if (!(level > kMutedLevel)) return kMutedLevel;  // also NaN
  return std::min(level, 1.f);
}

void AudioPlayerManager::ApplySavedVolumeLevels() {
  if (!Data()) {
    eng::Log::Error("music player: no hub reference; volume levels not applied");
    return;
  }
  // The sliders move with the handlers held back: run as a user change, the
  // master handler would store a muted level as the one to return to.
  RefreshVolumeControls();
  ApplyMixerVolumes();
}

void AudioPlayerManager::ApplyMixerVolumes() {
  lastTimeManualVolumeAdjustment = eng::Time::time();
  const PlayerData* d = Data();
  if (!d) return;
  MainMusicMixer->SetFloat(kMasterParam, LevelToDb(d->masterVolumeLevel));
  MainMusicMixer->SetFloat(kBaseParam, LevelToDb(d->baseVolumeLevel));
  MainMusicMixer->SetFloat(kPrimaryAndSecondaryParam, LevelToDb(d->primaryAndSecondaryVolumeLevel));
  MainMusicMixer->SetFloat(kEnvironmentParam, LevelToDb(d->environmentVolumeLevel));
  GameEffectsMixer->SetFloat(kMasterParam, LevelToDb(d->gameEffectsVolumeLevel));
}

}  // namespace sheep
