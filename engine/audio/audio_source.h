#pragma once
// Audio clips and sources. Headless: nothing is heard; a source keeps what
// it was asked to play and counts as playing for the clip's length (at its
// pitch) in game time, or until stopped when looping.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace eng {

struct AudioClip {
  std::string name;
  double length = 1;  // seconds at pitch 1
};

class AudioSource : public Component {
 public:
  struct PlayRecord {
    std::string clip;
    float volume = 1;  // the source volume, times the one-shot scale for one-shots
    float pitch = 1;
    bool loop = false;
    bool oneShot = false;
    double at = 0;  // game time
  };

  std::shared_ptr<const AudioClip> clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = false;
  std::string outputGroup;  // mixer group the source feeds

  void Play();
  void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);
  // Stops everything: the clip and every running one-shot.
  void Stop();
  // A looping play until stopped; otherwise until the longest running play ends.
  bool isPlaying() const;

  const std::vector<PlayRecord>& plays() const { return plays_; }

 private:
  double EndOf(const AudioClip* c) const;
  std::vector<PlayRecord> plays_;
  double playingUntil_ = -1;   // the source's own clip
  double oneShotsUntil_ = -1;  // the last running one-shot
  bool looping_ = false;
};

}  // namespace eng
