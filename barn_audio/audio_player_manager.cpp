// The music player's start: the music clock, the launch of the music, the
// automatic change and the first effect sources.
#include "barn_audio/audio_player_manager.h"

#include <cmath>

#include "core/main_script.h"
#include "core/server_answers.h"
#include "engine/audio/audio_system.h"
#include "engine/runtime/engine.h"

namespace sheep {
namespace {
using Level = AudioCategoryLevel;
constexpr double kLaunchDelay = 0.2;
constexpr double kChangeCheck = 7;
// Seconds since the last change. The real gap is longer: the check may come up to 7 s late, and
// the wait for the bar boundary follows it.
constexpr float kChangeEvery = 120;
}  // namespace

void AudioPlayerManager::Start() { LaunchMusic(); }

// Resets the clocks first, because the routines started below measure from them. Setting the last
// change to the present holds the first automatic change back for at least 120 s.
void AudioPlayerManager::LaunchMusic() {
  shuffleCooldownStart = -1000;
  musicClockStart = eng::Audio::dspTime();
  lastMusicChangeTime = static_cast<float>(eng::Time::time());
  // The routine waits 0.2 s before it chooses music, so the mixer levels, sliders and loop state
  // set below are in place by then.
  StartRoutine(LaunchRoutine(), "launch music");
  ApplyMixerVolumes();
  RefreshVolumeControls();
  RefreshCategorySliders();
  CheckToShowPremiumLockIcons();
  if (const PlayerData* d = Data(); d && d->musicLoopTheSameOn) SetLoopTheSameState(true);
  StartRoutine(AutomaticChangeRoutine(), "automatic music change");
  StartRoutine(CreateFirstEffectSources(), "create effect sources");
}

eng::Task<> AudioPlayerManager::LaunchRoutine() {
  eng::Seconds wait{kLaunchDelay};
  co_await wait;
  const bool advanced = HasAdvancedMusic();
  // Read once, after the wait, so that the layers chosen below share one start time.
  const float now = static_cast<float>(eng::Time::time());
  const PlayerData* d = Data();
  if (d && !d->musicShuffleOn && advanced) {
    // The saved choice plays.
    SetMusicShuffleState(false);
    BuildLayerCandidates(true, true, true, true, 0);
    ChooseAndPlayLayer(Level::Base, now, false);
    ChooseAndPlayLayer(Level::Primary, now, false);
    ChooseAndPlayLayer(Level::Environment, now, false);
    co_return;
  }
  // Shuffles, with a new environment for a player without advanced music.
  SetMusicShuffleState(true);
  if (advanced) {
    BuildLayerCandidates(false, false, false, true, 0);
    ChooseAndPlayLayer(Level::Environment, now, false);
  }
}

// Runs for the component's music in a loop that begins with a wait, so a skipped pass comes back 7
// s later instead of spinning.
eng::Task<> AudioPlayerManager::AutomaticChangeRoutine() {
  for (;;) {
    eng::Seconds check{kChangeCheck};
    co_await check;
    const PlayerData* d = Data();
    if ((d && d->musicLoopTheSameOn) || eng::Time::time() < lastMusicChangeTime + kChangeEvery) continue;
    // Until 1 s before the next eight-bar boundary of the music clock.
    const double E = LoopSeconds(8);
    // At 130 bpm eight bars last about 14.77 s. At 20 s on the music clock we are 5.23 s into
    // them, and the wait is 14.77 - 5.23 - 1 = 8.54 s. At 14 s the difference is -0.23; adding E
    // before the second fmod makes the wait 14.54 s, up to 1 s before the following boundary.
    const double intoBars = std::fmod(eng::Audio::dspTime() - musicClockStart, E);
    eng::Seconds untilBoundary{std::fmod(E + (E - intoBars - 1), E)};
    co_await untilBoundary;
    const float now = static_cast<float>(eng::Time::time());
    // The player data is fetched again because the shuffle setting may have changed during the
    // wait.
    if (Data() && Data()->musicShuffleOn) {
      ShuffleMusicCategories(false);
    } else {
      // The cutoffs and the new layers' start use the same value, so a layer started now does not
      // count as started before its cutoff. The environment has no cutoff set here and no new
      // candidates, so this branch leaves it alone.
      fade_out_if_started_before_time_for_base = now;
      fade_out_if_started_before_time_for_primary = now;
      fade_out_if_started_before_time_for_secondary = now;
      BuildLayerCandidates(true, true, true, false, 0);
      ChooseAndPlayLayer(Level::Base, now, false);
      ChooseAndPlayLayer(Level::Primary, now, false);
    }
    // Stamped with the time after the boundary wait, so the next 120 s count from the change
    // itself and not from the check that allowed it.
    lastMusicChangeTime = now;
  }
}

// A new eng::Ref member of the class needs a line here too, or the visitor does not see it.
void AudioPlayerManager::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(effectSources);
  v(audioStorageScripts);
  v(musicSettingsPanel);
  v(musicSettingsPanelIconPointer);
  for (auto* s : {&masterVolumeSlider, &baseVolumeSlider, &primaryVolumeSlider, &environmentVolumeSlider,
                  &gameEffectsVolumeSlider, &baseEnergySlider, &baseFeelingSlider, &primaryEnergySlider,
                  &primaryFeelingSlider, &primaryInstrumentSlider, &environmentInstrumentSlider,
                  &includeSecondaryLevelSlider})
    v(*s);
  for (auto* i : {&masterVolumeMuteImageIcon, &masterVolumeMuteImageBackground, &gameEffectsVolumeMuteImageIcon,
                  &gameEffectsVolumeMuteImageBackground, &signInPanelMuteImageIcon, &signInPanelMuteImageBackground,
                  &shuffleImageBackground, &loopTheSameImageBackground})
    v(*i);
  v(shuffleButtonCountdownText);
  v(shuffleButtonIcon);
  v(premiumLockIcons);
  v(musicPanelInfoBoxGroup1);
}

}  // namespace sheep
