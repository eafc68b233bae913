/*
 * Keeps which state each layer is in, the parameters, and a history of plays and triggers. Bools
 * and triggers never change a state here; only Play does, after AddState has given a layer its
 * first one.
 */
#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/runtime/engine.h"

namespace eng {

void Animator::AddState(std::string name, std::string clip, int layer) {
  bool layerKnown = std::any_of(current_.begin(), current_.end(), [&](auto& c) { return c.first == layer; });
  // One entry per layer, which Play later overwrites. The name is copied here because it is moved
  // away just below.
  if (!layerKnown) current_.emplace_back(layer, name);
  states_.push_back({std::move(name), std::move(clip), layer});
}

const Animator::State* Animator::FindState(std::string_view name, int layer) const {
  for (const State& s : states_)
    if (s.name == name && (layer < 0 || s.layer == layer)) return &s;
  return nullptr;
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
  const State* s = FindState(state, layer);
  if (!s) return false;
  for (auto& c : current_)
    if (c.first == s->layer) c.second = s->name;
  Engine* e = Engine::Current();
  // Without a running engine the play is recorded at frame 0.
  plays_.push_back({s->name, s->layer, normalizedTime, e ? e->frameCount() : 0});
  return true;
}

std::string Animator::CurrentState(int layer) const {
  for (auto& c : current_)
    if (c.first == layer) return c.second;
  return {};
}

std::string Animator::CurrentClip(int layer) const {
  const State* s = FindState(CurrentState(layer), layer);
  return s ? s->clip : std::string();
}

void Animator::SetBool(std::string_view name, bool value) {
  for (auto& b : bools_)
    if (b.first == name) {
      b.second = value;
      return;
    }
  bools_.emplace_back(std::string(name), value);
}

bool Animator::GetBool(std::string_view name) const {
  for (auto& b : bools_)
    if (b.first == name) return b.second;
  return false;
}

void Animator::SetTrigger(std::string_view name) {
  // Recorded even when already set: two calls without a reset leave two fired entries but one
  // pending trigger.
  triggersFired_.emplace_back(name);
  if (!GetTrigger(name)) triggers_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) {
  triggers_.erase(std::remove(triggers_.begin(), triggers_.end(), name), triggers_.end());
}

bool Animator::GetTrigger(std::string_view name) const {
  return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

}  // namespace eng
