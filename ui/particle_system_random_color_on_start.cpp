/*
 * Once at start, evaluates the gradient at a random point from 0 to 1 for the emitter's start
 * colour; without an emitter nothing happens.
 */
#include "ui/particle_system_random_color_on_start.h"

#include "engine/anim/particle_emitter.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/node.h"

namespace sheep {

void ParticleSystemRandomColorOnStart::Start() {
  eng::ParticleEmitter* emitter = node().Get<eng::ParticleEmitter>();
  if (!emitter) return;
  emitter->startColor = gradient.Evaluate(eng::GameRandom().Range(0.f, 1.f));
}

}  // namespace sheep
