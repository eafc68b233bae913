// The mixer levels: the player data's five volume levels in decibels.
#include <algorithm>
#include <cmath>

#include "barn_audio/audio_player_manager.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace sheep {

float AudioPlayerManager::LevelToDb(float level) {
  // Levels are clamped to [0.0001, 1]: silence is -80 dB, never minus infinity.
  if (!(level > 0)) return kSilenceDb;
  return std::max(kSilenceDb, 20.f * std::log10(std::min(level, 1.f)));
}

void AudioPlayerManager::ApplySavedVolumeLevels() {
  const PlayerData* d = Data();
  if (!d) {
    eng::Log::Error("music player: no hub reference; volume levels not applied");
    return;
  }
  masterSlider = d->masterVolumeLevel;
  gameEffectsSlider = d->gameEffectsVolumeLevel;
  baseSlider = d->baseVolumeLevel;
  primaryAndSecondarySlider = d->primaryAndSecondaryVolumeLevel;
  environmentSlider = d->environmentVolumeLevel;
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
