#pragma once
// A stand-in for a particle emitter: the settings others change at start and
// what was asked of it (play, stop, emit). Nothing is emitted or drawn.
#include <cstdint>

#include "engine/gfx/color.h"
#include "engine/scene/component.h"

namespace eng {

class ParticleEmitter : public Component {
 public:
  Color startColor = Color::White();

  void Play() {
    playing_ = true;
    ++plays_;
  }
  void Stop() { playing_ = false; }
  void Emit(int count) { emitted_ += count > 0 ? count : 0; }

  bool isPlaying() const { return playing_; }
  int64_t playCount() const { return plays_; }
  int64_t emittedCount() const { return emitted_; }

 private:
  bool playing_ = false;
  int64_t plays_ = 0, emitted_ = 0;
};

}  // namespace eng
