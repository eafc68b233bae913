#pragma once
// The music player: layered background music from the catalogue, the
// mixers and saved volume levels, and the pool of effect sources every
// sound effect plays on. Its duties live in files of their own:
// effect_source_pool.cpp, music_catalogue.cpp, layered_music.cpp,
// music_mixers.cpp.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "barn_audio/audio_storage_script.h"
#include "barn_audio/bar_patterns.h"
#include "barn_audio/pooled_effect_handle.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

namespace sheep {

class MainScript;
struct PlayerData;

class AudioPlayerManager : public eng::Component {
 public:
  // Exposed mixer parameters. The effects mixer's one parameter has the
  // master's name, on its own mixer.
  static constexpr const char* kMasterParam = "MasterVolume";
  static constexpr const char* kBaseParam = "BaseVolume";
  static constexpr const char* kPrimaryAndSecondaryParam = "PrimaryAndSecondaryVolume";
  static constexpr const char* kEnvironmentParam = "EnvironmentVolume";
  // A level of 0 has no decibel value; the mixer's floor stands for silence.
  static constexpr float kSilenceDb = -80.f;

  eng::Ref<MainScript> mainscript;

  std::shared_ptr<eng::AudioMixer> MainMusicMixer = std::make_shared<eng::AudioMixer>("MainMusicMixer", kMasterParam);
  std::shared_ptr<eng::AudioMixer> GameEffectsMixer =
      std::make_shared<eng::AudioMixer>("GameEffectsMixer", kMasterParam);
  std::shared_ptr<eng::AudioMixerGroup> MainMusicMixer_BaseGroup = MainMusicMixer->AddGroup("Base", kBaseParam);
  std::shared_ptr<eng::AudioMixerGroup> MainMusicMixer_PrimaryAndSecondaryGroup =
      MainMusicMixer->AddGroup("PrimaryAndSecondary", kPrimaryAndSecondaryParam);
  std::shared_ptr<eng::AudioMixerGroup> MainMusicMixer_EnvironmentGroup =
      MainMusicMixer->AddGroup("Environment", kEnvironmentParam);
  std::shared_ptr<eng::AudioMixerGroup> GameEffectsMixer_MasterGroup = GameEffectsMixer->master();

  // The catalogue, storages in order.
  std::vector<eng::Ref<AudioStorageScript>> audioStorageScripts;

  // ---- the music settings panel (editor data)
  eng::Ref<eng::Node> musicSettingsPanel, musicSettingsPanelIconPointer;
  eng::Ref<eng::ui::Slider> masterVolumeSlider, baseVolumeSlider, primaryVolumeSlider, environmentVolumeSlider,
      gameEffectsVolumeSlider;
  eng::Ref<eng::ui::Slider> baseEnergySlider, baseFeelingSlider, primaryEnergySlider, primaryFeelingSlider,
      primaryInstrumentSlider, environmentInstrumentSlider, includeSecondaryLevelSlider;
  eng::Ref<eng::ui::Image> masterVolumeMuteImageIcon, masterVolumeMuteImageBackground, gameEffectsVolumeMuteImageIcon,
      gameEffectsVolumeMuteImageBackground, signInPanelMuteImageIcon, signInPanelMuteImageBackground,
      shuffleImageBackground, loopTheSameImageBackground;
  std::shared_ptr<const eng::ui::Sprite> volumeOnIconSprite, volumeOffIconSprite;
  eng::Ref<eng::ui::Text> shuffleButtonCountdownText;
  eng::Ref<eng::Node> shuffleButtonIcon;
  std::vector<eng::Ref<eng::Node>> premiumLockIcons;
  eng::Ref<eng::Node> musicPanelInfoBoxGroup1;

  // While set, every slider handler returns at once: the sliders are being
  // moved by the code, not by the player.
  bool changingSlidersFromSoftware = false;

  static constexpr float kMutedLevel = 0.0001f;
  static constexpr int kUnlockGemPrice = 10;
  static constexpr float kShuffleCooldownSeconds = 5;
  static constexpr const char* kPanelOpenSound = "music_panel_open";
  static constexpr const char* kPanelCloseSound = "music_panel_close";
  // Keys of the locked-feature dialog, one per advanced control.
  static constexpr const char* kLockedShuffle = "shuffle";
  static constexpr const char* kLockedLoopTheSame = "loop_the_same";
  static constexpr const char* kLockedCategorySliders = "category_sliders";
  static constexpr const char* kLockedSecondaryLevel = "secondary_level";

  // Game time of the last mixer-level apply: a fade begun before it stops
  // where it is, so it does not fight the levels the player just set.
  double lastTimeManualVolumeAdjustment = 0;

  // Music clock and layer state.
  float current_bpm = 130;
  float fade_out_if_started_before_time_for_base = 0;
  float fade_out_if_started_before_time_for_primary = 0;
  float fade_out_if_started_before_time_for_secondary = 0;
  float fade_out_if_started_before_time_for_environment = 0;
  double musicClockStart = 0;  // audio clock at start: the origin of the music clock
  float lastMusicChangeTime = 0;
  float shuffleCooldownStart = -1000;

  void VisitRefs(eng::RefVisitor& v) override;
  void Start() override;

  // ---- mixers (music_mixers.cpp)
  // Sets the five volume sliders from the player data, then the mixer levels.
  void ApplySavedVolumeLevels();
  // Writes the five levels of the player data to the mixers as
  // 20 * log10(level) dB, and ends every running volume fade.
  void ApplyMixerVolumes();
  static float LevelToDb(float level);

  // ---- effect pool (effect_source_pool.cpp)
  // A play takes the lowest slot that is free (a one-shot holds it for its
  // length + 1.2 s, a loop until stopped) or adds one. A loop plays at source
  // volume 1; `volume` scales one-shots only.
  PooledEffectHandle PlayPooledEffectClip(std::shared_ptr<const eng::AudioClip> clip, float volume, float pitch,
                                          bool loop);
  // Fades out and stops the play of that handle; a stale handle (slot reused,
  // sound ended, no such slot) stops nothing.
  void StopPooledEffect(PooledEffectHandle handle, float fadeSeconds);
  // Adds `count` slots; returns the slot number of the last one added.
  int CreateEffectSources(int count);
  // The one volume fade of every source: stepped once per fixed step, ends on
  // arrival, when the source is gone, or when the mixer levels were applied
  // after it began.
  eng::RoutineHandle FadeSourceVolume(eng::Ref<eng::AudioSource> source, float duration, float target);
  // Stops the source after `delay` seconds of game time.
  eng::RoutineHandle StopSourceAfter(eng::Ref<eng::AudioSource> source, float delay);

  // ---- catalogue and category choice (music_catalogue.cpp)
  void BuildLayerCandidates(bool base, bool primary, bool secondary, bool environment, int relaxation);
  void ChooseAndPlayLayer(AudioCategoryLevel level, float startTime, bool keepSamePrimary);
  std::optional<AudioCategorizedObject> FindCatalogueEntry(const std::shared_ptr<const eng::AudioClip>& clip) const;
  std::optional<AudioCategorizedObject> PickNewCandidate(
      const std::vector<AudioCategorizedObject>& candidates,
      const std::vector<std::optional<AudioCategorizedObject>>& group);
  void ShuffleMusicCategories(bool changeEnvironment);
  bool hasShuffledOnce() const { return hasShuffledOnce_; }

  AudioCategoryFeeling BaseFeeling() const;
  AudioCategoryEnergy BaseEnergy() const;
  AudioCategoryFeeling PrimaryFeeling() const;
  AudioCategoryEnergy PrimaryEnergy() const;
  AudioCategoryInstrument PrimaryInstrument() const;
  AudioCategoryInstrument EnvironmentInstrument() const;
  int IncludeSecondaryLevel() const;
  void SetBaseFeeling(AudioCategoryFeeling v);
  void SetBaseEnergy(AudioCategoryEnergy v);
  void SetPrimaryFeeling(AudioCategoryFeeling v);
  void SetPrimaryEnergy(AudioCategoryEnergy v);
  void SetPrimaryInstrument(AudioCategoryInstrument v);
  void SetEnvironmentInstrument(AudioCategoryInstrument v);
  void SetIncludeSecondaryLevel(int v);

  const std::vector<AudioCategorizedObject>& candidates(AudioCategoryLevel level) const;

  // ---- layered playback (layered_music.cpp)
  // Starts a running layer: two sources that take turns loop after loop on
  // the audio clock, until a later start of its level supersedes it.
  void StartLayerLoop(const std::optional<AudioCategorizedObject>& entry, float startTime,
                      std::optional<BarPattern> pattern);
  void ArrangePrimaryGroup(const AudioCategorizedObject& primary, float startTime);
  // Loop length in seconds at the current tempo.
  double LoopSeconds(int bars) const { return 60.0 / current_bpm * 4 * bars; }

  // ---- volumes (music_volume_settings.cpp); the handlers take the slider moved
  void RefreshVolumeControls();
  void ConfigurationMasterVolume(eng::ui::Slider& slider);
  void ConfigurationBaseVolume(eng::ui::Slider& slider);
  void ConfigurationPrimaryVolume(eng::ui::Slider& slider);
  void ConfigurationEnvironmentVolume(eng::ui::Slider& slider);
  void ConfigurationGameEffectsVolume(eng::ui::Slider& slider);
  void MuteMasterVolume();
  void MuteGameEffectsVolume();
  static float ClampLevel(float level);

  // ---- categories, shuffle and loop-the-same (music_category_settings.cpp)
  void ToggleMusicSettingsPanel();
  void RefreshCategorySliders();
  void ConfigurationBaseEnergySlider(eng::ui::Slider& slider);
  void ConfigurationBaseFeelingSlider(eng::ui::Slider& slider);
  void ConfigurationPrimaryEnergySlider(eng::ui::Slider& slider);
  void ConfigurationPrimaryFeelingSlider(eng::ui::Slider& slider);
  void ConfigurationPrimaryInstrumentSlider(eng::ui::Slider& slider);
  void ConfigurationEnvironmentInstrumentSlider(eng::ui::Slider& slider);
  void ConfigurationIncludeSecondaryLevel(eng::ui::Slider& slider);
  void SetMusicShuffleState(bool on);
  void SetLoopTheSameState(bool on);
  void ToggleMusicLoopTheSame();

  // ---- advanced music (advanced_music_unlock.cpp)
  bool HasAdvancedMusic() const;
  void CheckToShowPremiumLockIcons();
  void ShowAdvancedMusicLockedDialog(const std::string& featureKey);
  eng::RoutineHandle PurchaseTemporaryAdvancedMusicForGems(bool for_free);

 private:
  static constexpr int kPlayIdModulus = 1000000;
  static constexpr double kSlotGraceSeconds = 1.2;
  static constexpr double kLoopHoldSeconds = 1e10;

  PlayerData* Data() const;
  eng::Task<> CreateFirstEffectSources();
  eng::Task<> FadeRoutine(eng::Ref<eng::AudioSource> source, float duration, float target);
  eng::Task<> StopAfterRoutine(eng::Ref<eng::AudioSource> source, float delay);
  int TakeSlot(double now);

  void LaunchMusic();
  eng::Task<> LaunchRoutine();
  eng::Task<> AutomaticChangeRoutine();
  eng::Task<> LayerLoopRoutine(AudioCategorizedObject entry, float startTime, std::optional<BarPattern> pattern);
  float FadeOutTimeOf(AudioCategoryLevel level) const;
  std::shared_ptr<eng::AudioMixerGroup> GroupOf(AudioCategoryLevel level) const;
  bool ChooseFromList(AudioCategoryLevel level, float startTime);
  bool RelaxAndRetry(AudioCategoryLevel level, float startTime, int maxRelaxation);
  std::vector<AudioCategorizedObject>& CandidatesOf(AudioCategoryLevel level);

  // Slot number = index; slots are never removed.
  std::vector<eng::Ref<eng::AudioSource>> effectSources;
  std::vector<double> effectBusyUntil;  // game time until which a slot is taken
  std::map<int, int> effectPlayIds;     // slot -> id of its latest play
  int lastPlayId_ = 0;

  enum class CategorySlider : uint8_t { BaseEnergy, BaseFeeling, PrimaryEnergy, PrimaryFeeling, PrimaryInstrument, Environment };
  void MoveCategorySlider(CategorySlider which, float value);
  bool StoreCategoryAt(CategorySlider which, int position);
  void RedrawMute(bool master);
  void ToggleMute(bool master);
  void StoreVolume(float& level, float value);
  eng::Task<> ShuffleCooldownRoutine();
  eng::Task<> PurchaseRoutine(bool for_free);
  void OpenMissingGems(bool for_free);
  void StartMenuTutorialIfDue();
  eng::RoutineHandle shuffleCooldownRoutine_;

  std::vector<AudioCategorizedObject> baseCandidates, primaryCandidates, secondaryCandidates,
      environmentCandidates;
  std::optional<AudioCategorizedObject> lastPrimaryChoice;
  bool hasShuffledOnce_ = false;
};

}  // namespace sheep
