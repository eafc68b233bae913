#pragma once
// Components and their life cycle. The world calls, in this order over a
// component's life: Awake (once, when its object is first active), OnEnable,
// Start (once, before its first Update, after every Awake of the same build),
// Update / FixedUpdate / LateUpdate each frame, OnDisable, OnDestroy.
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/async/scheduler.h"
#include "engine/async/task.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace eng {

class Node;
class World;
class Component;

using CloneFn = std::unique_ptr<Component> (*)(const Component&);
namespace detail {
void PrepareComponent(Component& c, CloneFn cloner, std::type_index type, int order, uint8_t steps);
}

class Component : public Object {
 public:
  Component() = default;
  // A copy (clone) keeps the fields and starts its own life cycle.
  Component(const Component& o);
  Component& operator=(const Component&) = delete;
  ~Component() override;

  Node& node() const { return *node_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  std::string TypeName() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnFocus(bool /*focused*/) {}
  virtual void OnPause(bool /*paused*/) {}
  virtual void OnRectSizeChanged() {}

  // Handles into other objects and scene-wired signals, so a clone can
  // re-point the ones that lead into the cloned template.
  virtual void VisitRefs(RefVisitor&) {}

  // Refused (and logged) while the object is not active.
  RoutineHandle StartRoutine(Task<> routine, std::string name = "routine");
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

 private:
  friend class World;
  friend class Node;
  friend void detail::PrepareComponent(Component&, CloneFn, std::type_index, int, uint8_t);
  Node* node_ = nullptr;
  CloneFn cloner_ = nullptr;
  std::type_index type_ = typeid(Component);
  int order_ = 0;
  uint8_t steps_ = 0xff;  // per-frame steps its type has its own body for (see StepsOf)
  uint64_t seq_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not
  bool destroyPending_ = false;
  std::vector<RoutineHandle> routines_;
  size_t pruneAt_ = 16;
};

// Components of a type run their creation, start and per-frame steps before
// those of types with a higher order. A type states its own order where it
// is declared, and a node reads it when the component is added:
//   static constexpr int kExecutionOrder = 1000;
template <class T>
constexpr int ExecutionOrderOf() {
  if constexpr (requires { T::kExecutionOrder; })
    return T::kExecutionOrder;
  else
    return 0;
}

// The per-frame steps a component type writes a body for: the world calls
// only those, so a frame does not visit every component three times.
enum StepBits : uint8_t { kUpdateStep = 1, kFixedUpdateStep = 2, kLateUpdateStep = 4 };

namespace detail {
// Whether T's step is its own or a base's other than Component's empty one;
// a step it cannot name (not public) counts as its own.
template <class Pointer>
constexpr bool IsOwnStep(Pointer) {
  return !std::is_same_v<Pointer, void (Component::*)()>;
}
}  // namespace detail

template <class T>
constexpr uint8_t StepsOf() {
  uint8_t steps = 0;
  if constexpr (requires { &T::Update; }) {
    if (detail::IsOwnStep(&T::Update)) steps |= kUpdateStep;
  } else {
    steps |= kUpdateStep;
  }
  if constexpr (requires { &T::FixedUpdate; }) {
    if (detail::IsOwnStep(&T::FixedUpdate)) steps |= kFixedUpdateStep;
  } else {
    steps |= kFixedUpdateStep;
  }
  if constexpr (requires { &T::LateUpdate; }) {
    if (detail::IsOwnStep(&T::LateUpdate)) steps |= kLateUpdateStep;
  } else {
    steps |= kLateUpdateStep;
  }
  return steps;
}

}  // namespace eng
