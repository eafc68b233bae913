/*
 * Ties a component to its node, the world and the scheduler. Enabling passes through the node's
 * layout stamps to the world, and routines are started with this component as owner while their
 * handles are kept here for StopAllRoutines.
 */
#include "engine/scene/component.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace eng {

// The node, life-cycle flags and routine handles stay at their defaults: they belong to the source
// alone.
Component::Component(const Component& o)
    : Object(o), cloner_(o.cloner_), type_(o.type_), order_(o.order_), steps_(o.steps_), enabled_(o.enabled_) {}

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!node_) return;
  node_->TouchLayout();
  World::Current().ComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && node_ && node_->activeInHierarchy(); }

std::string Component::TypeName() const {
  int status = 0;
  char* d = abi::__cxa_demangle(type_.name(), nullptr, nullptr, &status);
  std::string out = (status == 0 && d) ? d : type_.name();
  std::free(d);
  return out;
}

RoutineHandle Component::StartRoutine(Task<> routine, std::string name) {
  if (!node_ || !node_->activeInHierarchy() || destroyPending_) {
    Log::Warn("routine '" + name + "' not started: " + (node_ ? node_->Path() : TypeName()) + " is not active");
    return {};
  }
  // If 12 of 16 handles still run, the next prune waits until 24 are held.
  if (routines_.size() >= pruneAt_) {  // amortized: keeps many starts linear
    std::erase_if(routines_, [](const RoutineHandle& h) { return !h.Running(); });
    pruneAt_ = std::max<size_t>(16, routines_.size() * 2);
  }
  RoutineHandle h = Scheduler::Current().Start(std::move(routine), std::move(name), this, Lifetime::Scene);
  if (h.Running()) routines_.push_back(h);
  return h;
}

void Component::StopRoutine(RoutineHandle& handle) {
  Scheduler::Current().Stop(handle);
  handle.Reset();
}

void Component::StopAllRoutines() {
  // Moving the list out first keeps the loop valid if stopping a routine leads back into
  // routines_.
  auto list = std::move(routines_);
  routines_.clear();
  for (auto& h : list) Scheduler::Current().Stop(h);
}

}  // namespace eng
