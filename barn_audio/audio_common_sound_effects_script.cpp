/*
 * Turns a sound's call name into a clip and a volume and passes them to the music player's effect
 * pool. The public play methods and the free PlaySound end in Play, which searches the list,
 * records the request and then looks for the pool through the main script. Recording comes before
 * that lookup, so the last play and the play count also cover a found name that had no pool to
 * play on.
 */
#include "barn_audio/audio_common_sound_effects_script.h"

#include <utility>

#include "barn_audio/audio_player_manager.h"
#include "core/main_script.h"
#include "engine/core/log.h"

namespace sheep {

CommonSoundEffectObject::CommonSoundEffectObject(std::string name, std::shared_ptr<const eng::AudioClip> clip,
                                                 float volume)
    : audioCallName(std::move(name)), audioClip(std::move(clip)), volume(volume) {}

namespace {
// A fresh object per call: two entries built from the same file name hold different clip pointers,
// so comparing pointers does not match them.
std::shared_ptr<const eng::AudioClip> ClipNamed(const std::string& name) {
  auto clip = std::make_shared<eng::AudioClip>();
  clip->name = name;
  return clip;
}
}  // namespace

CommonSoundEffectObject::CommonSoundEffectObject(std::string name, const std::string& clipName, float volume)
    : CommonSoundEffectObject(std::move(name), ClipNamed(clipName), volume) {}

void AudioCommonSoundEffectsScript::PlaySoundEffect(const std::string& audioCallName) {
  Play(audioCallName, 1, 1, false);
}

PooledEffectHandle AudioCommonSoundEffectsScript::PlaySoundEffectWithId(const std::string& audioCallName, bool loop) {
  return Play(audioCallName, 1, 1, loop);
}

void AudioCommonSoundEffectsScript::PlaySoundEffectPitched(const std::string& audioCallName, float pitch,
                                                           float volumeFactor) {
  Play(audioCallName, pitch, volumeFactor, false);
}

PooledEffectHandle AudioCommonSoundEffectsScript::Play(const std::string& audioCallName, float pitch,
                                                       float volumeFactor, bool loop) {
  if (logging) eng::Log::Info("sound effect requested: " + audioCallName);
  for (const CommonSoundEffectObject& e : soundEffectsList) {
    if (e.audioCallName != audioCallName) continue;
    // An entry at 0.5 with a factor of 0.8 asks for 0.4. The pool scales one-shots by this and
    // runs a loop at source volume 1, though the record below keeps 0.4 for both.
    const float volume = e.volume * volumeFactor;
    // An entry without a clip is recorded with an empty clip name; the pool then logs the error.
    lastPlay_ = {e.audioClip ? e.audioClip->name : std::string(), volume, pitch, loop};
    ++playCount_;
    AudioPlayerManager* pool = mainscript ? mainscript->audioPlayerManagerScript.get() : nullptr;
    if (!pool) return {};
    return pool->PlayPooledEffectClip(e.audioClip, volume, pitch, loop);
  }
  eng::Log::Error("sound effect '" + audioCallName + "' is not in the sound effects list");
  return {};
}

void PlaySound(MainScript* hub, const char* name) {
  if (AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr)
    sounds->PlaySoundEffect(name);
}

}  // namespace sheep
