// The music settings panel's category sliders, the secondary level, the
// shuffle with its cooldown, loop-the-same, and the panel's opening.
#include <cmath>
#include <iterator>
#include <string>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "barn_audio/audio_player_manager.h"
#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "gameplay/game_play_manager_script.h"
#include "tutorial/tutorial_manager_script.h"

namespace sheep {
namespace {

using Level = AudioCategoryLevel;
using Energy = AudioCategoryEnergy;
using Feeling = AudioCategoryFeeling;
using I = AudioCategoryInstrument;

// Connects the settings panel to the music choices. A slider move is stored through the position
// tables, then the layer's cut-off is raised, its candidates are rebuilt and a new loop is chosen.
// Refreshing goes the other way, from stored choices to slider positions, with the handlers held
// back by a flag. Shuffle and loop-the-same switch each other off, and players without advanced
// music get a dialog for locked controls and a cooldown between shuffles.
constexpr Energy kEnergyAt[] = {Energy::Chill, Energy::Neutral, Energy::Energetic};
constexpr Feeling kFeelingAt[] = {Feeling::Sad, Feeling::Neutral, Feeling::Happy};
// The index is the slider position, used both for reading and for showing, so reordering a table
// changes what each position means.
constexpr I kPrimaryInstrumentAt[] = {I::Guitar, I::String, I::Pad, I::Piano, I::Maracas, I::Beat, I::Horn, I::Bass};
constexpr I kEnvironmentAt[] = {I::Rain, I::Storm, I::Forest, I::Water, I::Beach, I::Noise, I::NatureBirds, I::Wind};

const eng::Color kOnColour = eng::Color::FromBytes(130, 31, 44);
const eng::Color kShuffleOffColour = eng::Color::FromBytes(96, 87, 88);
const eng::Color kLoopOffColour = eng::Color::FromBytes(166, 141, 144);

// Null for a position outside the table; the callers then leave the stored choice as it was.
template <class T, size_t N>
const T* At(const T (&table)[N], int position) {
  return position >= 0 && position < static_cast<int>(N) ? &table[position] : nullptr;
}

// A choice with no position leaves its slider where it is.
template <class T, size_t N>
void ShowAt(const eng::Ref<eng::ui::Slider>& slider, const T (&table)[N], T value) {
  eng::ui::Slider* s = slider.get();
  if (!s) return;
  for (size_t i = 0; i < N; ++i)
    if (table[i] == value) s->SetValue(static_cast<float>(i));
}

void Paint(const eng::Ref<eng::ui::Image>& image, const eng::Color& colour) {
  if (eng::ui::Image* i = image.get()) i->color = colour;
}

void Show(const eng::Ref<eng::Node>& node, bool shown) {
  if (eng::Node* n = node.get()) n->SetActive(shown);
}

float Now() { return static_cast<float>(eng::Time::time()); }

}  // namespace

void AudioPlayerManager::RefreshCategorySliders() {
  // The handlers return at once while this is set. Without it, showing a stored choice would count
  // as a user's move and restart the music.
  changingSlidersFromSoftware = true;
  ShowAt(baseEnergySlider, kEnergyAt, BaseEnergy());
  ShowAt(baseFeelingSlider, kFeelingAt, BaseFeeling());
  ShowAt(primaryEnergySlider, kEnergyAt, PrimaryEnergy());
  ShowAt(primaryFeelingSlider, kFeelingAt, PrimaryFeeling());
  ShowAt(primaryInstrumentSlider, kPrimaryInstrumentAt, PrimaryInstrument());
  ShowAt(environmentInstrumentSlider, kEnvironmentAt, EnvironmentInstrument());
  if (eng::ui::Slider* s = includeSecondaryLevelSlider.get())
    s->SetValue(HasAdvancedMusic() ? static_cast<float>(IncludeSecondaryLevel()) : 1.f);
  changingSlidersFromSoftware = false;
}

// True means the base layer has to be chosen again. This depends on the slider alone, so it holds
// even when the position was out of range and nothing was stored.
bool AudioPlayerManager::StoreCategoryAt(CategorySlider which, int position) {
  switch (which) {
    case CategorySlider::BaseEnergy:
      if (const Energy* v = At(kEnergyAt, position)) SetBaseEnergy(*v);
      return true;
    case CategorySlider::BaseFeeling:
      if (const Feeling* v = At(kFeelingAt, position)) SetBaseFeeling(*v);
      return true;
    case CategorySlider::PrimaryEnergy:
      if (const Energy* v = At(kEnergyAt, position)) SetPrimaryEnergy(*v);
      return false;
    case CategorySlider::PrimaryFeeling:
      if (const Feeling* v = At(kFeelingAt, position)) SetPrimaryFeeling(*v);
      return false;
    case CategorySlider::PrimaryInstrument:
      if (const I* v = At(kPrimaryInstrumentAt, position)) SetPrimaryInstrument(*v);
      return false;
    case CategorySlider::Environment:
      if (const I* v = At(kEnvironmentAt, position)) SetEnvironmentInstrument(*v);
      // The caller handles the environment before it looks at this result.
      return false;
  }
  return false;
}

void AudioPlayerManager::MoveCategorySlider(CategorySlider which, float value) {
  if (changingSlidersFromSoftware) return;
  if (!HasAdvancedMusic()) {
    ShowAdvancedMusicLockedDialog(kLockedCategorySliders);
    // Puts the slider back to the stored choice, since the user has already moved it.
    RefreshCategorySliders();
    return;
  }
  // Rounds to the nearest position, halves away from zero: 1.4 gives 1 and 1.5 gives 2.
  const bool base = StoreCategoryAt(which, static_cast<int>(std::lround(value)));
  const float now = Now();
  lastMusicChangeTime = now;
  if (which == CategorySlider::Environment) {
    fade_out_if_started_before_time_for_environment = now;
    BuildLayerCandidates(false, false, false, true, 0);
    ChooseAndPlayLayer(Level::Environment, now, false);
    // Returns before the shuffle is switched off, so changing the environment leaves shuffle as it
    // is.
    return;
  }
  if (base) {
    fade_out_if_started_before_time_for_base = now;
    BuildLayerCandidates(true, false, false, false, 0);
    ChooseAndPlayLayer(Level::Base, now, false);
  } else {
    fade_out_if_started_before_time_for_primary = now;
    // Primary and secondary loops are started as one group, so they have to be retired together,
    // or old secondaries would play on under the new arrangement.
    fade_out_if_started_before_time_for_secondary = now;
    BuildLayerCandidates(false, true, true, false, 0);
    ChooseAndPlayLayer(Level::Primary, now, false);
  }
  // A choice made by hand ends shuffle mode. The off path starts no music, so the loop chosen
  // above stays.
  SetMusicShuffleState(false);
}

void AudioPlayerManager::ConfigurationBaseEnergySlider(eng::ui::Slider& s) {
  MoveCategorySlider(CategorySlider::BaseEnergy, s.value());
}
void AudioPlayerManager::ConfigurationBaseFeelingSlider(eng::ui::Slider& s) {
  MoveCategorySlider(CategorySlider::BaseFeeling, s.value());
}
void AudioPlayerManager::ConfigurationPrimaryEnergySlider(eng::ui::Slider& s) {
  MoveCategorySlider(CategorySlider::PrimaryEnergy, s.value());
}
void AudioPlayerManager::ConfigurationPrimaryFeelingSlider(eng::ui::Slider& s) {
  MoveCategorySlider(CategorySlider::PrimaryFeeling, s.value());
}
void AudioPlayerManager::ConfigurationPrimaryInstrumentSlider(eng::ui::Slider& s) {
  MoveCategorySlider(CategorySlider::PrimaryInstrument, s.value());
}
void AudioPlayerManager::ConfigurationEnvironmentInstrumentSlider(eng::ui::Slider& s) {
  MoveCategorySlider(CategorySlider::Environment, s.value());
}

void AudioPlayerManager::ConfigurationIncludeSecondaryLevel(eng::ui::Slider& slider) {
  if (changingSlidersFromSoftware) return;
  if (!HasAdvancedMusic()) {
    ShowAdvancedMusicLockedDialog(kLockedSecondaryLevel);
    RefreshCategorySliders();
    return;
  }
  const float now = Now();
  // A running loop's bar pattern is fixed when it starts, so a new level needs the whole group
  // started again. The base and environment loops play on.
  fade_out_if_started_before_time_for_primary = now;
  fade_out_if_started_before_time_for_secondary = now;
  // A half goes to the even neighbour (the default rounding mode).
  SetIncludeSecondaryLevel(static_cast<int>(std::nearbyint(slider.value())));
  BuildLayerCandidates(false, true, true, false, 0);
  // The same primary loop, rearranged at the new level.
  ChooseAndPlayLayer(Level::Primary, now, true);
}

void AudioPlayerManager::SetMusicShuffleState(bool on) {
  PlayerData* d = Data();
  if (!d) return;
  const bool advanced = HasAdvancedMusic();
  // Only switching on without advanced music can be refused. The saved state and the button stay
  // as they were.
  if (!advanced && on && shuffleCooldownStart > Now() - kShuffleCooldownSeconds) {
    ShowAdvancedMusicLockedDialog(kLockedShuffle);
    return;
  }
  if (!on) {
    d->musicShuffleOn = false;
    Paint(shuffleImageBackground, kShuffleOffColour);
    return;
  }
  d->musicShuffleOn = true;
  Paint(shuffleImageBackground, kOnColour);
  // Still false during the first shuffle, which sets it further down, so the cooldown starts from
  // the second one.
  if (hasShuffledOnce_) {
    shuffleCooldownStart = Now();
    if (!advanced) {
      // An older countdown would write to the same text and icon as the new one.
      StopRoutine(shuffleCooldownRoutine_);
      shuffleCooldownRoutine_ = StartRoutine(ShuffleCooldownRoutine(), "ShuffleCooldownRoutine");
    }
  }
  // Players without advanced music get a new environment with every shuffle.
  ShuffleMusicCategories(!advanced);
  // The two modes exclude each other. The calls cannot go round in circles, because each passes
  // false and the false path does not call back.
  SetLoopTheSameState(false);
}

eng::Task<> AudioPlayerManager::ShuffleCooldownRoutine() {
  // The button looks switched off during the countdown although the shuffle mode is on.
  Paint(shuffleImageBackground, kShuffleOffColour);
  if (eng::ui::Text* t = shuffleButtonCountdownText.get()) t->node().SetActive(true);
  Show(shuffleButtonIcon, false);
  // Whole seconds left, rounded up: 3.2 s shows as 4, and the last second shows as 1.
  auto left = [this] { return std::ceil(shuffleCooldownStart - (Now() - kShuffleCooldownSeconds)); };
  // The same test that refuses a shuffle, so the countdown ends when the button works again.
  while (shuffleCooldownStart > Now() - kShuffleCooldownSeconds) {
    const float n = left();
    if (n > 0)
      if (eng::ui::Text* t = shuffleButtonCountdownText.get()) t->SetText(std::to_string(static_cast<int>(n)));
    // Waits frame by frame until the shown number changes, so the text is set once per number and
    // not every frame.
    while (left() == n && shuffleCooldownStart > Now() - kShuffleCooldownSeconds) {
      eng::NextFrame frame;
      co_await frame;
    }
  }
  Paint(shuffleImageBackground, kOnColour);
  if (eng::ui::Text* t = shuffleButtonCountdownText.get()) t->node().SetActive(false);
  Show(shuffleButtonIcon, true);
}

void AudioPlayerManager::SetLoopTheSameState(bool on) {
  PlayerData* d = Data();
  if (!d) return;
  d->musicLoopTheSameOn = on;
  Paint(loopTheSameImageBackground, on ? kOnColour : kLoopOffColour);
  // Switching loop-the-same off does not bring shuffle back.
  if (on) SetMusicShuffleState(false);
}

void AudioPlayerManager::ToggleMusicLoopTheSame() {
  const PlayerData* d = Data();
  if (!d) return;
  if (HasAdvancedMusic())
    SetLoopTheSameState(!d->musicLoopTheSameOn);
  else
    ShowAdvancedMusicLockedDialog(kLockedLoopTheSame);
}

void AudioPlayerManager::ToggleMusicSettingsPanel() {
  MainScript* hub = mainscript.get();
  AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr;
  eng::Node* panel = musicSettingsPanel.get();
  if (!panel) return;
  // Taken from the panel itself, so the toggle stays right even if something else opened or closed
  // it.
  const bool open = !panel->activeSelf();
  panel->SetActive(open);
  Show(musicSettingsPanelIconPointer, open);
  if (sounds) sounds->PlaySoundEffect(open ? kPanelOpenSound : kPanelCloseSound);
  if (open) StartMenuTutorialIfDue();
}

void AudioPlayerManager::StartMenuTutorialIfDue() {
  MainScript* hub = mainscript.get();
  const PlayerData* d = Data();
  TutorialManagerScript* tutorial = hub ? hub->tutorialManagerScript.get() : nullptr;
  // Without player data, the tutorial script or the finished states there is nothing to check
  // against, so no tutorial starts.
  if (!d || !tutorial || d->skipAllTutorials || !d->user_tutorial_finished_states) return;
  if (d->user_tutorial_finished_states->music_panel_info_boxes || tutorial->currentlyInMenuTutorial) return;
  // The hub needs no check here, because the tutorial pointer above could only come from it. A
  // running game or in-game tutorial holds the panel tutorial back, and it gets another chance the
  // next time the panel opens.
  if (const GamePlayManagerScript* game = hub->gamePlayManagerScript.get(); game && (game->inGame || game->inTutorial))
    return;
  constexpr const char* kName = "music_panel_info_boxes";
  // Set before the start, so that opening the panel again meanwhile is stopped by the check above.
  tutorial->currentlyInMenuTutorial = true;
  tutorial->menuTutorialType = kName;
  tutorial->StartMenuTutorial(kName, 0, false);
}

}  // namespace sheep
