#pragma once
// Gives the object's particle emitter a start colour picked from a gradient.
#include "engine/anim/gradient.h"
#include "engine/scene/component.h"

namespace sheep {

class ParticleSystemRandomColorOnStart : public eng::Component {
 public:
  eng::Gradient gradient;
  void Start() override;
};

}  // namespace sheep
