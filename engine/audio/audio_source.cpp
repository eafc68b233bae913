/*
 * Turns play, stop, seek, loop and volume calls into voices with start and end times on the audio
 * clock. Plays go through StartVoice, which ends a running clip play where needed, sets the end
 * time and appends the voice. A voice counts as playing while its end lies after now, so the loops
 * here skip ended ones. Changes to playing sound first let the audio system catch up under the old
 * state. Without a system the clock reads 0 and nothing is logged.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"

namespace eng {
namespace {
// Clock seconds from the offset to the clip's end: a 3 second clip from 1 at pitch 2 lasts 1
// second. An offset past the end gives 0, and the floor on the rate avoids dividing by zero.
double PlayLength(const AudioClip& clip, double offset, float pitch) {
  const double rate = std::abs(pitch) > 1e-6 ? std::abs(pitch) : 1e-6;
  return std::max(0.0, clip.length - offset) / rate;
}
}  // namespace

AudioSource::AudioSource() : system_(AudioSystem::Running()) {
  if (system_) id_ = system_->Register(this);
}

// Voices and the pending offset are not copied, and the copy registers for itself instead of
// taking over the id.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      pitch(o.pitch),
      playOnAwake(o.playOnAwake),
      outputAudioMixerGroup(o.outputAudioMixerGroup),
      system_(AudioSystem::Running()),
      volume_(o.volume_),
      loop_(o.loop_) {
  if (system_) id_ = system_->Register(this);
}

AudioSource::~AudioSource() {
  if (system_) system_->Unregister(this);
}

double AudioSource::Now() const { return system_ ? system_->dspTime() : 0; }

void AudioSource::SetVolume(float volume) {
  volume = std::clamp(volume, 0.f, 1.f);
  if (volume == volume_) return;
  if (system_) system_->CatchUp();
  volume_ = volume;
  if (system_) system_->Log({.kind = AudioEventKind::VolumeSet, .source = id_, .value = volume});
}

double AudioSource::CycleEnd(const Voice& v, double now) const {
  const double rate = std::abs(v.pitch) > 1e-6 ? std::abs(v.pitch) : 1e-6;
  const double len = v.clip->length;
  if (len <= 0) return v.start;
  // For a 2 second clip started at 10 with offset 0.5 and pitch 1, now 13 gives 3.5 played, so the
  // second cycle is running and ends at 10 + (4 - 0.5) = 13.5.
  const double played = std::max(0.0, (now - v.start) * rate) + v.offset;
  const double cycles = std::floor(played / len) + 1;
  return v.start + (cycles * len - v.offset) / rate;
}

void AudioSource::SetLoop(bool loop) {
  if (loop == loop_) return;
  if (system_) system_->CatchUp();
  loop_ = loop;
  const double now = Now();
  for (Voice& v : voices_) {
    if (!v.main || v.end <= now) continue;
    v.looping = loop;
    v.end = loop ? std::numeric_limits<double>::infinity() : CycleEnd(v, now);
  }
}

double AudioSource::time() const {
  const double now = Now();
  for (const Voice& v : voices_) {
    if (!v.main || v.end <= now) continue;
    // Before a scheduled start the elapsed time is held at 0, so the position is the offset.
    const double pos = v.offset + std::max(0.0, now - v.start) * v.pitch;
    return v.looping && v.clip->length > 0 ? std::fmod(pos, v.clip->length) : pos;
  }
  return pendingOffset_;
}

void AudioSource::SetTime(double seconds) {
  seconds = std::max(0.0, seconds);
  const double now = Now();
  for (Voice& v : voices_) {
    if (!v.main || v.end <= now || v.start > now) continue;
    // A jump of the running clip: it goes on from there now.
    Voice moved = v;
    moved.start = now;
    moved.offset = seconds;
    moved.startLogged = true;
    moved.end = v.looping ? v.end : now + PlayLength(*v.clip, seconds, v.pitch);
    if (system_) system_->CatchUp();
    v = moved;
    return;
  }
  pendingOffset_ = seconds;
}

void AudioSource::StartVoice(Voice v, bool scheduled) {
  if (system_) system_->CatchUp();
  const double now = Now();
  if (v.main) {
    // A new clip play replaces the old one; one-shots go on.
    for (Voice& old : voices_) {
      if (!old.main || old.end <= now) continue;
      if (system_) system_->Log({.kind = AudioEventKind::Stop, .source = id_, .clip = old.clip->name});
      // Pulls a start still in the future back to now, so it never lies after the end.
      old.start = std::min(old.start, now);
      old.end = now;
      old.startLogged = old.endLogged = true;
    }
  }
  if (!v.looping) v.end = v.start + PlayLength(*v.clip, v.offset, v.pitch);
  if (scheduled && system_)
    system_->Log({.kind = AudioEventKind::Scheduled, .source = id_, .clip = v.clip->name, .at = v.start,
                  .atSample = AudioSystem::SampleAt(v.start), .offset = v.offset});
  voices_.push_back(std::move(v));
  if (system_) system_->CatchUp();
}

void AudioSource::Play() {
  if (!clip) return;
  // Taken after the clip check, so a call without a clip keeps the offset for a later play.
  const double offset = pendingOffset_;
  pendingOffset_ = 0;
  StartVoice({.clip = clip, .start = Now(), .offset = offset, .pitch = pitch, .main = true, .looping = loop_}, false);
}

void AudioSource::PlayScheduled(double dspTime) {
  if (!clip) return;
  const double offset = pendingOffset_;
  pendingOffset_ = 0;
  StartVoice({.clip = clip, .start = dspTime, .offset = offset, .pitch = pitch, .main = true, .looping = loop_}, true);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
  if (!oneShot) return;
  // main stays false, so this neither replaces the clip play nor follows later loop or seek calls.
  StartVoice({.clip = std::move(oneShot), .start = Now(), .pitch = pitch, .scale = volumeScale}, false);
}

void AudioSource::Stop() {
  if (system_) system_->CatchUp();
  const double now = Now();
  bool stopped = false;
  for (Voice& v : voices_) {
    if (v.end <= now) continue;
    // A scheduled play that had not begun is dropped whole.
    if (v.start >= now) v.startLogged = true;
    v.start = std::min(v.start, now);
    v.end = now;
    v.endLogged = true;
    stopped = true;
  }
  pendingOffset_ = 0;
  // One event covers however many voices ended, and none is logged if nothing was playing.
  if (stopped && system_) system_->Log({.kind = AudioEventKind::Stop, .source = id_});
}

bool AudioSource::isPlaying() const {
  const double now = Now();
  return std::any_of(voices_.begin(), voices_.end(), [now](const Voice& v) { return v.end > now; });
}

}  // namespace eng
