#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/engine.h"

namespace eng {
namespace {
double Now() { return Engine::Current() ? Engine::Current()->time() : 0; }
}  // namespace

double AudioSource::EndOf(const AudioClip* c) const {
  double rate = std::abs(pitch) > 1e-6 ? std::abs(pitch) : 1e-6;
  return Now() + (c ? c->length : 0) / rate;
}

void AudioSource::Play() {
  plays_.push_back({clip ? clip->name : std::string(), volume, pitch, loop, false, Now()});
  // A new play replaces the source's own clip; running one-shots go on.
  looping_ = loop && clip;
  playingUntil_ = clip ? EndOf(clip.get()) : -1;
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
  if (!oneShot) return;
  plays_.push_back({oneShot->name, volume * volumeScale, pitch, false, true, Now()});
  oneShotsUntil_ = std::max(oneShotsUntil_, EndOf(oneShot.get()));
}

void AudioSource::Stop() {
  looping_ = false;
  playingUntil_ = -1;
  oneShotsUntil_ = -1;
}

bool AudioSource::isPlaying() const {
  return (looping_ && loop) || Now() < std::max(playingUntil_, oneShotsUntil_);
}

}  // namespace eng
