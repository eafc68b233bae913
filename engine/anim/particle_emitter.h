#pragma once
// A stand-in for a particle emitter: only the settings others change at
// start. Nothing is emitted or drawn.
#include "engine/gfx/color.h"
#include "engine/scene/component.h"

namespace eng {

class ParticleEmitter : public Component {
 public:
  Color startColor = Color::White();
};

}  // namespace eng
