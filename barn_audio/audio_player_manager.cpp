#include "barn_audio/audio_player_manager.h"

#include <algorithm>
#include <cmath>

#include "core/main_script.h"
#include "engine/core/log.h"

namespace sheep {

float AudioPlayerManager::LevelToDb(float level) {
  if (!(level > 0)) return kSilenceDb;
  return std::max(kSilenceDb, 20.f * std::log10(std::min(level, 1.f)));
}

void AudioPlayerManager::ApplySavedVolumeLevels() {
  if (!mainscript) {
    eng::Log::Error("music player: no hub reference; volume levels not applied");
    return;
  }
  const PlayerData& d = mainscript->GetPlayerData();
  masterSlider = d.masterVolumeLevel;
  gameEffectsSlider = d.gameEffectsVolumeLevel;
  baseSlider = d.baseVolumeLevel;
  primaryAndSecondarySlider = d.primaryAndSecondaryVolumeLevel;
  environmentSlider = d.environmentVolumeLevel;
  mixer->SetFloat(kMasterParam, LevelToDb(masterSlider));
  mixer->SetFloat(kGameEffectsParam, LevelToDb(gameEffectsSlider));
  mixer->SetFloat(kBaseParam, LevelToDb(baseSlider));
  mixer->SetFloat(kPrimaryAndSecondaryParam, LevelToDb(primaryAndSecondarySlider));
  mixer->SetFloat(kEnvironmentParam, LevelToDb(environmentSlider));
}

}  // namespace sheep
