// The volume controls of the music settings panel: five levels, and the
// mute buttons of the master and the game effects.
#include "core/main_script.h"
#include "barn_audio/audio_player_manager.h"

namespace sheep {
namespace {

// The box behind a mute icon is darker while sound is on (34 of 255 per channel) and lighter while
// muted (82).
const eng::Color kSoundingBackground = eng::Color::FromBytes(34, 34, 34);
const eng::Color kMutedBackground = eng::Color::FromBytes(82, 82, 82);

void SetSlider(const eng::Ref<eng::ui::Slider>& slider, float value) {
  if (eng::ui::Slider* s = slider.get()) s->SetValue(value);
}

void DrawMuteIcon(const eng::Ref<eng::ui::Image>& icon, const eng::Ref<eng::ui::Image>& background, bool muted,
                  const std::shared_ptr<const eng::ui::Sprite>& on, const std::shared_ptr<const eng::ui::Sprite>& off) {
  if (eng::ui::Image* i = icon.get()) i->sprite = muted ? off : on;
  if (eng::ui::Image* b = background.get()) b->color = muted ? kMutedBackground : kSoundingBackground;
}

}  // namespace

void AudioPlayerManager::RedrawMute(bool master) {
  const PlayerData* d = Data();
  if (!d) return;
  if (master) {
    // A level at or below the muted one counts as muted, so a slider dragged down to it shows the
    // same icon as a press of the mute button.
    const bool muted = d->masterVolumeLevel <= kMutedLevel;
    DrawMuteIcon(masterVolumeMuteImageIcon, masterVolumeMuteImageBackground, muted, volumeOnIconSprite,
                 volumeOffIconSprite);
    // The sign-in panel's mute button mirrors the master's.
    DrawMuteIcon(signInPanelMuteImageIcon, signInPanelMuteImageBackground, muted, volumeOnIconSprite,
                 volumeOffIconSprite);
  } else {
    DrawMuteIcon(gameEffectsVolumeMuteImageIcon, gameEffectsVolumeMuteImageBackground,
                 d->gameEffectsVolumeLevel <= kMutedLevel, volumeOnIconSprite, volumeOffIconSprite);
  }
}

void AudioPlayerManager::RefreshVolumeControls() {
  const PlayerData* d = Data();
  if (!d) return;
  // The five slider handlers return early while this is set, so values written here are not taken
  // for the player's own changes and stored again.
  changingSlidersFromSoftware = true;
  SetSlider(masterVolumeSlider, d->masterVolumeLevel);
  RedrawMute(true);
  SetSlider(gameEffectsVolumeSlider, d->gameEffectsVolumeLevel);
  RedrawMute(false);
  SetSlider(baseVolumeSlider, d->baseVolumeLevel);
  SetSlider(primaryVolumeSlider, d->primaryAndSecondaryVolumeLevel);
  SetSlider(environmentVolumeSlider, d->environmentVolumeLevel);
  changingSlidersFromSoftware = false;
}

// The level is a reference into the player data, so it must be written before the mixer volumes
// are applied from there.
void AudioPlayerManager::StoreVolume(float& level, float value) {
  level = ClampLevel(value);
  ApplyMixerVolumes();
}

void AudioPlayerManager::ConfigurationMasterVolume(eng::ui::Slider& slider) {
  PlayerData* d = Data();
  if (changingSlidersFromSoftware || !d) return;
  // A dragged level is also the one to return to after a mute. Dragging down to the muted level
  // therefore leaves nothing to restore, and ToggleMute then falls back to 1.
  d->lastSavedMasterVolumeLevel = ClampLevel(slider.value());
  StoreVolume(d->masterVolumeLevel, slider.value());
  RedrawMute(true);
}

void AudioPlayerManager::ConfigurationGameEffectsVolume(eng::ui::Slider& slider) {
  PlayerData* d = Data();
  if (changingSlidersFromSoftware || !d) return;
  d->lastSavedGameEffectsVolumeLevel = ClampLevel(slider.value());
  StoreVolume(d->gameEffectsVolumeLevel, slider.value());
  RedrawMute(false);
}

void AudioPlayerManager::ConfigurationBaseVolume(eng::ui::Slider& slider) {
  if (PlayerData* d = Data(); d && !changingSlidersFromSoftware) StoreVolume(d->baseVolumeLevel, slider.value());
}

void AudioPlayerManager::ConfigurationPrimaryVolume(eng::ui::Slider& slider) {
  if (PlayerData* d = Data(); d && !changingSlidersFromSoftware)
    StoreVolume(d->primaryAndSecondaryVolumeLevel, slider.value());
}

void AudioPlayerManager::ConfigurationEnvironmentVolume(eng::ui::Slider& slider) {
  if (PlayerData* d = Data(); d && !changingSlidersFromSoftware) StoreVolume(d->environmentVolumeLevel, slider.value());
}

// Muting stores exactly the muted level and keeps the last one to return to.
void AudioPlayerManager::ToggleMute(bool master) {
  PlayerData* d = Data();
  if (!d) return;
  // References, not copies: the assignments below write straight into the player data.
  float& level = master ? d->masterVolumeLevel : d->gameEffectsVolumeLevel;
  float& lastSaved = master ? d->lastSavedMasterVolumeLevel : d->lastSavedGameEffectsVolumeLevel;
  // Without the flag, moving the slider on a mute could run its handler, which would overwrite the
  // last saved level with the muted one.
  changingSlidersFromSoftware = true;
  if (level > kMutedLevel) {
    // The last saved level stays untouched here. With both at 0.6, a press mutes the level and the
    // next press brings 0.6 back.
    level = kMutedLevel;
  } else if (lastSaved > kMutedLevel) {
    level = ClampLevel(lastSaved);
  } else {
    // Neither value is audible, so both go to 1; a later mute then has a level to return to.
    level = lastSaved = 1;
  }
  ApplyMixerVolumes();
  RedrawMute(master);
  // The slider follows last, from the level just stored, while the flag still holds its handler
  // off.
  SetSlider(master ? masterVolumeSlider : gameEffectsVolumeSlider, level);
  changingSlidersFromSoftware = false;
}

void AudioPlayerManager::MuteMasterVolume() { ToggleMute(true); }
void AudioPlayerManager::MuteGameEffectsVolume() { ToggleMute(false); }

}  // namespace sheep
