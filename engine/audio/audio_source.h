#pragma once
// A source plays its clip (now, or scheduled on the audio clock, from a start
// offset, optionally looping) and any number of one-shots beside it, at its
// volume and pitch, into its output group. Headless: what it plays is
// logged and can be mixed offline (engine/audio/audio_system.h).
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/scene/component.h"

namespace eng {

class AudioSystem;

class AudioSource : public Component {
 public:
  AudioSource();
  AudioSource(const AudioSource& o);  // a clone plays nothing yet
  ~AudioSource() override;

  std::shared_ptr<const AudioClip> clip;
  float pitch = 1;  // taken by each play when it starts
  bool playOnAwake = false;
  std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;  // none: straight to the device

  float volume() const { return volume_; }
  void SetVolume(float volume);  // 0..1; applies at once to everything playing
  bool loop() const { return loop_; }
  // Turned off while looping, the clip ends at the end of the current cycle.
  void SetLoop(bool loop);
  // Seconds into the clip: where the next play starts when nothing plays,
  // otherwise where the clip play is now. A play takes it and sets it back to 0.
  double time() const;
  void SetTime(double seconds);

  void Play();
  // Starts the clip when the audio clock reaches `dspTime`; until then the
  // source counts as playing.
  void PlayScheduled(double dspTime);
  // Plays `oneShot` once beside whatever plays, at volume x volumeScale.
  void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);
  // Stops the clip play (also a scheduled one) and every one-shot.
  void Stop();
  // True while the clip or a one-shot plays, or the clip is scheduled.
  bool isPlaying() const;

  uint64_t id() const { return id_; }

  // One play on the source, as the audio system mixes and logs it.
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    double start = 0;   // audio clock
    double offset = 0;  // seconds into the clip at start
    double end = std::numeric_limits<double>::infinity();  // infinity while looping
    float pitch = 1;
    float scale = 1;    // one-shot volume scale
    bool main = false;  // the clip play (not a one-shot)
    bool looping = false;
    bool startLogged = false;
    bool endLogged = false;
  };

 private:
  friend class AudioSystem;
  void StartVoice(Voice v, bool scheduled);
  double Now() const;
  double CycleEnd(const Voice& v, double now) const;

  AudioSystem* system_ = nullptr;
  uint64_t id_ = 0;
  float volume_ = 1;
  bool loop_ = false;
  double pendingOffset_ = 0;
  std::vector<Voice> voices_;
};

}  // namespace eng
