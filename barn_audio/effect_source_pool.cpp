// The pool of effect sources that every sound effect plays on, and the one
// volume fade of all sources.
#include <algorithm>

#include "barn_audio/audio_player_manager.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"

namespace sheep {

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
    source.outputAudioMixerGroup = GameEffectsMixer_MasterGroup;
    source.SetLoop(false);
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
  source.SetVolume(1);
  source.pitch = pitch;
  source.SetLoop(loop);
  if (loop) {
    effectBusyUntil[slot] = now + kLoopHoldSeconds + kSlotGraceSeconds;
    source.Play();
  } else {
    effectBusyUntil[slot] = now + clip->length + kSlotGraceSeconds;
    source.PlayOneShot(clip, volume);
  }
  // Ids count on from the last one issued, whatever slot it went to: taking
  // the largest id still stored would repeat 0 after the wrap while a loop
  // holds 999999, and a stale handle could then stop a newer sound.
  static_assert(kPlayIdModulus > 1);
  int id = 0;
  if (!effectPlayIds.empty()) id = (lastPlayId_ + 1) % kPlayIdModulus;
  lastPlayId_ = id;
  effectPlayIds[slot] = id;
  return {slot, id};
}

void AudioPlayerManager::StopPooledEffect(PooledEffectHandle handle, float fadeSeconds) {
  const int slot = handle.playerIndex;
  if (slot < 0 || slot >= static_cast<int>(effectSources.size())) return;
  auto id = effectPlayIds.find(slot);
  if (id == effectPlayIds.end() || id->second != handle.playId) return;
  eng::Ref<eng::AudioSource> source = effectSources[slot];
  if (!source || !source->isPlaying()) return;
  FadeSourceVolume(source, fadeSeconds, 0);
  source->SetLoop(false);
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
  const float start = source->volume();
  const double startTime = eng::Time::time();
  while (source) {
    const float v = source->volume();
    const bool arrived = (target >= start && v >= target) || (target <= start && v <= target);
    if (arrived || startTime < lastTimeManualVolumeAdjustment) co_return;
    // A zero duration jumps straight to the target.
    const double t = duration > 0 ? std::clamp((eng::Time::time() - startTime) / duration, 0.0, 1.0) : 1.0;
    source->SetVolume(std::clamp(start + (target - start) * static_cast<float>(t), 0.f, 1.f));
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
