// The music catalogue: candidate loops per layer from the chosen categories,
// relaxed step by step when nothing matches, and the shuffle that chooses them.
#include <string>

#include "barn_audio/audio_player_manager.h"
#include "core/main_script.h"
#include "engine/base/date_time.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"

namespace sheep {
namespace {
using Feeling = AudioCategoryFeeling;
using Energy = AudioCategoryEnergy;
using Instrument = AudioCategoryInstrument;
using Level = AudioCategoryLevel;

// Keeps the player's category choices, filters the audio storages into one candidate list per
// layer, and draws the loops to start. Choosing reads just the lists, so BuildLayerCandidates has
// to run after a choice changes and before ChooseAndPlayLayer. When a list is empty, RelaxAndRetry
// rebuilds it with looser matching and re-enters the choice. The shuffle drives the whole path: it
// draws new categories, raises the cut-off times so that the running loops fade, rebuilds the
// lists and starts the new loops.
bool Matches(const AudioCategorizedObject& e, Feeling feeling, Energy energy, int relaxation) {
  return (relaxation >= 2 || e.categoryFeeling == feeling) && (relaxation >= 1 || e.categoryEnergy == energy);
}

std::string Names(Feeling f, Energy e) {
  return "energy " + std::to_string(static_cast<int>(e)) + ", feeling " + std::to_string(static_cast<int>(f));
}

// The upper bound is exclusive, so Draw(0, size) is a valid index as long as size is above zero.
int Draw(int from, int to) { return eng::GameRandom().Range(from, to); }
}  // namespace

// Null without a hub. The getters then fall back to fixed defaults and the setters drop the value,
// so callers need no check of their own.
PlayerData* AudioPlayerManager::Data() const { return mainscript ? &mainscript->GetPlayerData() : nullptr; }

// The choices live in the player data; without a hub they read as the defaults.
AudioCategoryFeeling AudioPlayerManager::BaseFeeling() const {
  return Data() ? Data()->chosenAudioCategory_BaseFeeling : Feeling::None;
}
AudioCategoryEnergy AudioPlayerManager::BaseEnergy() const {
  return Data() ? Data()->chosenAudioCategory_BaseEnergy : Energy::None;
}
AudioCategoryFeeling AudioPlayerManager::PrimaryFeeling() const {
  return Data() ? Data()->chosenAudioCategory_PrimaryFeeling : Feeling::None;
}
AudioCategoryEnergy AudioPlayerManager::PrimaryEnergy() const {
  return Data() ? Data()->chosenAudioCategory_PrimaryEnergy : Energy::None;
}
AudioCategoryInstrument AudioPlayerManager::PrimaryInstrument() const {
  return Data() ? Data()->chosenAudioCategory_PrimaryInstrument : Instrument::None;
}
AudioCategoryInstrument AudioPlayerManager::EnvironmentInstrument() const {
  // Falls back to a real instrument, unlike the primary one, which falls back to None.
  return Data() ? Data()->chosenAudioCategory_EnvironmentInstrument : Instrument::Forest;
}
int AudioPlayerManager::IncludeSecondaryLevel() const { return Data() ? Data()->musicIncludeSecondaryLevel : 1; }
void AudioPlayerManager::SetBaseFeeling(Feeling v) {
  if (Data()) Data()->chosenAudioCategory_BaseFeeling = v;
}
void AudioPlayerManager::SetBaseEnergy(Energy v) {
  if (Data()) Data()->chosenAudioCategory_BaseEnergy = v;
}
void AudioPlayerManager::SetPrimaryFeeling(Feeling v) {
  if (Data()) Data()->chosenAudioCategory_PrimaryFeeling = v;
}
void AudioPlayerManager::SetPrimaryEnergy(Energy v) {
  if (Data()) Data()->chosenAudioCategory_PrimaryEnergy = v;
}
void AudioPlayerManager::SetPrimaryInstrument(Instrument v) {
  if (Data()) Data()->chosenAudioCategory_PrimaryInstrument = v;
}
void AudioPlayerManager::SetEnvironmentInstrument(Instrument v) {
  if (Data()) Data()->chosenAudioCategory_EnvironmentInstrument = v;
}
void AudioPlayerManager::SetIncludeSecondaryLevel(int v) {
  if (Data()) Data()->musicIncludeSecondaryLevel = v;
}

std::vector<AudioCategorizedObject>& AudioPlayerManager::CandidatesOf(Level level) {
  switch (level) {
    case Level::Base: return baseCandidates;
    case Level::Primary: return primaryCandidates;
    case Level::Secondary: return secondaryCandidates;
    case Level::Environment: break;
  }
  return environmentCandidates;
}

const std::vector<AudioCategorizedObject>& AudioPlayerManager::candidates(Level level) const {
  // The cast lets both accessors share one mapping; CandidatesOf itself changes nothing.
  return const_cast<AudioPlayerManager*>(this)->CandidatesOf(level);
}

void AudioPlayerManager::BuildLayerCandidates(bool base, bool primary, bool secondary, bool environment,
                                              int relaxation) {
  // Lists whose flag is false keep their contents, so one layer can be rebuilt without touching
  // the others.
  if (base) baseCandidates.clear();
  if (primary) primaryCandidates.clear();
  if (secondary) secondaryCandidates.clear();
  if (environment) environmentCandidates.clear();
  // Secondary loops follow the primary feeling and energy, and environment loops follow the base
  // ones. Changing a base choice therefore also changes what the next environment rebuild finds.
  const Feeling bf = BaseFeeling(), pf = PrimaryFeeling();
  const Energy be = BaseEnergy(), pe = PrimaryEnergy();
  const Instrument pi = PrimaryInstrument(), ei = EnvironmentInstrument();
  for (const eng::Ref<AudioStorageScript>& storage : audioStorageScripts) {
    if (!storage) continue;
    for (const AudioCategorizedObject& e : storage->audioCategorizedObjects) {
      // The instrument of primary and environment loops is never relaxed.
      if (base && e.categoryLevel == Level::Base && Matches(e, bf, be, relaxation)) {
        baseCandidates.push_back(e);
      } else if (primary && e.categoryLevel == Level::Primary && Matches(e, pf, pe, relaxation) &&
                 e.categoryInstrument == pi) {
        primaryCandidates.push_back(e);
      } else if (secondary && e.categoryLevel == Level::Secondary && Matches(e, pf, pe, relaxation)) {
        secondaryCandidates.push_back(e);
      } else if (environment && e.categoryLevel == Level::Environment && Matches(e, bf, be, relaxation) &&
                 e.categoryInstrument == ei) {
        environmentCandidates.push_back(e);
      }
    }
  }
}

// Starts one entry of the base or environment list; false when it is empty.
bool AudioPlayerManager::ChooseFromList(Level level, float startTime) {
  const std::vector<AudioCategorizedObject>& list = CandidatesOf(level);
  if (list.empty()) return false;
  // No pattern is passed: a base loop sets its own while it runs, and an environment loop goes
  // without one.
  StartLayerLoop(list[static_cast<size_t>(Draw(0, static_cast<int>(list.size())))], startTime, std::nullopt);
  return true;
}

// Rebuilds the level's list at relaxation 1.. maxRelaxation and chooses again
// at the first that finds something; false when none does.
bool AudioPlayerManager::RelaxAndRetry(Level level, float startTime, int maxRelaxation) {
  for (int r = 1; r <= maxRelaxation; ++r) {
    // Only the failing level is rebuilt; the other lists stay as strict or as relaxed as they
    // were.
    BuildLayerCandidates(level == Level::Base, level == Level::Primary, level == Level::Secondary,
                         level == Level::Environment, r);
    if (CandidatesOf(level).empty()) continue;
    // Secondary loops have no start of their own, so success there goes on to the primary choice.
    // The recursion ends because the list that was empty now has entries.
    ChooseAndPlayLayer(level == Level::Secondary ? Level::Primary : level, startTime, false);
    return true;
  }
  return false;
}

void AudioPlayerManager::ChooseAndPlayLayer(Level level, float startTime, bool keepSamePrimary) {
  switch (level) {
    case Level::Environment:
    case Level::Base: {
      if (ChooseFromList(level, startTime)) return;
      eng::Log::Warn(std::string("music: no ") + (level == Level::Base ? "base" : "environment") + " loop for " +
                     Names(BaseFeeling(), BaseEnergy()) +
                     (level == Level::Environment
                          ? ", instrument " + std::to_string(static_cast<int>(EnvironmentInstrument()))
                          : std::string()));
      // The result is ignored: if even the loosest match finds nothing, the layer stays silent.
      RelaxAndRetry(level, startTime, 2);
      return;
    }
    case Level::Primary: {
      if (secondaryCandidates.empty()) {
        eng::Log::Warn("music: no secondary loop for " + Names(PrimaryFeeling(), PrimaryEnergy()));
        // On success the nested call has already dealt with the primary group, so going on would
        // start a second one on top. On failure the primary is arranged without secondary
        // candidates.
        if (RelaxAndRetry(Level::Secondary, startTime, 3)) return;
      }
      if (primaryCandidates.empty()) {
        eng::Log::Warn("music: no primary loop for " + Names(PrimaryFeeling(), PrimaryEnergy()) + ", instrument " +
                       std::to_string(static_cast<int>(PrimaryInstrument())));
        RelaxAndRetry(Level::Primary, startTime, 3);
        return;
      }
      // Keeping the choice lets a group be rearranged around the same loop. Without an earlier
      // choice a new one is drawn even if keeping was asked for. The list is known to be non-empty
      // here.
      if (!keepSamePrimary || !lastPrimaryChoice)
        lastPrimaryChoice = primaryCandidates[static_cast<size_t>(Draw(0, static_cast<int>(primaryCandidates.size())))];
      ArrangePrimaryGroup(*lastPrimaryChoice, startTime);
      return;
    }
    case Level::Secondary:
      return;  // secondary loops start only with a primary group
  }
}

std::optional<AudioCategorizedObject> AudioPlayerManager::FindCatalogueEntry(
    const std::shared_ptr<const eng::AudioClip>& clip) const {
  // Clips are compared by pointer, so two separately loaded clips with the same sound do not
  // match. The result is empty when no storage holds the clip.
  std::optional<AudioCategorizedObject> found;
  for (const eng::Ref<AudioStorageScript>& storage : audioStorageScripts) {
    if (!storage) continue;
    // The first entry within a storage; the last storage that holds the clip.
    for (const AudioCategorizedObject& e : storage->audioCategorizedObjects) {
      if (e.audioClip == clip) {
        found = e;
        break;
      }
    }
  }
  return found;
}

std::optional<AudioCategorizedObject> AudioPlayerManager::PickNewCandidate(
    const std::vector<AudioCategorizedObject>& candidates, const std::vector<std::optional<AudioCategorizedObject>>& group) {
  // Points into the caller's list; the chosen entry is copied out on return. Empty group members
  // exclude nothing, and a clip listed twice among the candidates has twice the chance.
  std::vector<const AudioCategorizedObject*> fresh;
  for (const AudioCategorizedObject& c : candidates) {
    bool inGroup = false;
    for (const auto& member : group) inGroup = inGroup || (member && member->audioClip == c.audioClip);
    if (!inGroup) fresh.push_back(&c);
  }
  if (fresh.empty()) return std::nullopt;
  return *fresh[static_cast<size_t>(Draw(0, static_cast<int>(fresh.size())))];
}

void AudioPlayerManager::ShuffleMusicCategories(bool changeEnvironment) {
  // One timestamp serves as the cut-off and as the start time. Loops started earlier fall below it
  // and fade, while the new ones equal it and live on.
  const float now = static_cast<float>(eng::Time::time());
  if (changeEnvironment) {
    SetEnvironmentInstrument(Draw(0, 2) == 0 ? Instrument::Forest : Instrument::NatureBirds);
    // Raised only together with a new instrument; otherwise the running environment loop plays on
    // through the shuffle.
    fade_out_if_started_before_time_for_environment = now;
  }
  // The first shuffle of a run at night keeps away from happy and energetic bases.
  const eng::DateTime utc = eng::Time::DeviceUtcNow();
  // Local hour of the device, or the UTC hour when the zone cannot be applied.
  const int hour = eng::ToZone(utc, eng::Time::TimeZone()).value_or(utc).Hour();
  // A span of 2 limits both draws to 0 and 1, which leaves out Happy and Energetic at the end of
  // the tables.
  const int span = !hasShuffledOnce_ && (hour < 8 || hour >= 20) ? 2 : 3;
  const int c = Draw(0, span);
  const int d = Draw(0, span);
  // Keeps the primary within one step of the base. Base 0 (Sad) allows 0 to 1, base 1 allows 0 to
  // 2, and base 2 (Happy) allows 1 to 2, so Sad and Happy never meet.
  static constexpr int kLow[] = {0, 0, 1}, kHigh[] = {2, 3, 3};
  const int e = Draw(kLow[c], kHigh[c]);
  const int f = Draw(kLow[d], kHigh[d]);
  static constexpr Feeling kFeelings[] = {Feeling::Sad, Feeling::Neutral, Feeling::Happy};
  static constexpr Energy kEnergies[] = {Energy::Chill, Energy::Neutral, Energy::Energetic};
  static constexpr Instrument kInstruments[] = {Instrument::Guitar,  Instrument::String, Instrument::Pad,
                                                Instrument::Piano,   Instrument::Maracas, Instrument::Beat,
                                                Instrument::Horn,    Instrument::Bass};
  SetBaseFeeling(kFeelings[c]);
  SetBaseEnergy(kEnergies[d]);
  SetPrimaryFeeling(kFeelings[e]);
  SetPrimaryEnergy(kEnergies[f]);
  // Draws 8 to 11 wrap to 0 to 3, so Guitar, String, Pad and Piano each come up 2 times in 12 and
  // the other four once.
  SetPrimaryInstrument(kInstruments[Draw(0, 12) % 8]);

  fade_out_if_started_before_time_for_base = now;
  fade_out_if_started_before_time_for_primary = now;
  fade_out_if_started_before_time_for_secondary = now;
  lastMusicChangeTime = now;

  // Has to follow the setters above, since the lists are filtered by the stored choices.
  BuildLayerCandidates(true, true, true, changeEnvironment, 0);
  ChooseAndPlayLayer(Level::Base, now, false);
  ChooseAndPlayLayer(Level::Primary, now, false);
  if (changeEnvironment) ChooseAndPlayLayer(Level::Environment, now, false);
  // Set last, because the night rule above still needs the old value.
  hasShuffledOnce_ = true;
}

}  // namespace sheep
