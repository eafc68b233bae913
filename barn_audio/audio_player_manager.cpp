#include "barn_audio/audio_player_manager.h"

#include <algorithm>
#include <cmath>

#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"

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
  lastTimeManualVolumeAdjustment = eng::Time::time();
}

void AudioPlayerManager::Start() { StartRoutine(CreateFirstEffectSources(), "create effect sources"); }

// A short wait so the sources are added after the scene's first build; a
// sound asked for before then adds a slot of its own.
eng::Task<> AudioPlayerManager::CreateFirstEffectSources() {
  eng::Seconds wait{0.01};
  co_await wait;
  CreateEffectSources(5);
}

int AudioPlayerManager::CreateEffectSources(int count) {
  for (int i = 0; i < count; ++i) {
    auto& source = node().Add<eng::AudioSource>();
    source.outputGroup = kEffectsOutputGroup;
    source.loop = false;
    source.playOnAwake = false;
    effectSources.emplace_back(source);
    effectBusyUntil.push_back(-100);
  }
  return static_cast<int>(effectSources.size()) - 1;
}

int AudioPlayerManager::TakeSlot(double now) {
  for (size_t i = 0; i < effectSources.size(); ++i)
    if (effectBusyUntil[i] < now && effectSources[i]) return static_cast<int>(i);
  return CreateEffectSources(1);
}

PooledEffectHandle AudioPlayerManager::PlayPooledEffectClip(std::shared_ptr<const eng::AudioClip> clip, float volume,
                                                            float pitch, bool loop) {
  if (!clip) {
    eng::Log::Error("effect pool: no clip to play");
    return {};
  }
  const double now = eng::Time::time();
  const int slot = TakeSlot(now);
  eng::AudioSource& source = *effectSources[slot];
  source.clip = clip;
  source.volume = 1;
  source.pitch = pitch;
  source.loop = loop;
  if (loop) {
    effectBusyUntil[slot] = now + kLoopHoldSeconds + kSlotGraceSeconds;
    source.Play();
  } else {
    effectBusyUntil[slot] = now + clip->length + kSlotGraceSeconds;
    source.PlayOneShot(clip, volume);
  }
  lastPlayId_ = (lastPlayId_ + 1) % kPlayIdModulus;
  effectPlayIds[slot] = lastPlayId_;
  return {slot, lastPlayId_};
}

void AudioPlayerManager::StopPooledEffect(PooledEffectHandle handle, float fadeSeconds) {
  const int slot = handle.playerIndex;
  if (slot < 0 || slot >= static_cast<int>(effectSources.size())) return;
  auto id = effectPlayIds.find(slot);
  if (id == effectPlayIds.end() || id->second != handle.playId) return;
  eng::Ref<eng::AudioSource> source = effectSources[slot];
  if (!source || !source->isPlaying()) return;
  FadeSourceVolume(source, fadeSeconds, 0);
  source->loop = false;
  effectBusyUntil[slot] = eng::Time::time() + fadeSeconds + kSlotGraceSeconds;
  StopSourceAfter(source, fadeSeconds + 0.1f);
}

eng::RoutineHandle AudioPlayerManager::FadeSourceVolume(eng::Ref<eng::AudioSource> source, float duration,
                                                        float target) {
  return StartRoutine(FadeRoutine(std::move(source), duration, target), "fade source volume");
}

eng::RoutineHandle AudioPlayerManager::StopSourceAfter(eng::Ref<eng::AudioSource> source, float delay) {
  return StartRoutine(StopAfterRoutine(std::move(source), delay), "stop source after");
}

eng::Task<> AudioPlayerManager::FadeRoutine(eng::Ref<eng::AudioSource> source, float duration, float target) {
  if (!source) co_return;
  const float start = source->volume;
  const double startTime = eng::Time::time();
  while (source) {
    const float v = source->volume;
    const bool arrived = (target >= start && v >= target) || (target <= start && v <= target);
    if (arrived || startTime < lastTimeManualVolumeAdjustment) co_return;
    // A zero duration jumps straight to the target.
    const double t = duration > 0 ? std::clamp((eng::Time::time() - startTime) / duration, 0.0, 1.0) : 1.0;
    source->volume = std::clamp(start + (target - start) * static_cast<float>(t), 0.f, 1.f);
    eng::FixedStep step;
    co_await step;
  }
}

eng::Task<> AudioPlayerManager::StopAfterRoutine(eng::Ref<eng::AudioSource> source, float delay) {
  eng::Seconds wait{delay};
  co_await wait;
  if (source) source->Stop();
}

}  // namespace sheep
