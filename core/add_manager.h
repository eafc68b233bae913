#pragma once
// One step puts a manager on its object and wires it both ways: the
// manager's own reference to the hub, and the slot that holds the manager
// (the hub's, or that of the manager the others reach it through). The app's
// scene and the test scenes build with it alike.
#include <type_traits>

#include "core/main_script.h"
#include "engine/scene/node.h"

namespace sheep {

// The manager's reference to the hub, under the name its class gives it; a
// class that never reaches the hub has none, and gets nothing.
template <class T>
void SetHubOf(T& manager, MainScript& hub) {
  if constexpr (requires(T& m, MainScript& h) { m.mainscript = &h; })
    manager.mainscript = &hub;
  else if constexpr (requires(T& m, MainScript& h) { m.mainScript = &h; })
    manager.mainScript = &hub;
}

// The class made: the slot's own, unless the caller names one that fits it
// (a test double, say).
template <class T, class Slot>
using ManagerOf = std::conditional_t<std::is_void_v<T>, Slot, T>;

// A component that reaches the hub and that nothing holds.
template <class T>
T& AddManager(eng::Node& node, MainScript& hub) {
  T& manager = node.Add<T>();
  SetHubOf(manager, hub);
  return manager;
}

// A manager the hub holds in one of its slots.
template <class T = void, class Slot>
ManagerOf<T, Slot>& AddManager(eng::Node& node, MainScript& hub, eng::Ref<Slot> MainScript::*slot) {
  auto& manager = AddManager<ManagerOf<T, Slot>>(node, hub);
  hub.*slot = &manager;
  return manager;
}

// A manager the hub reaches through another one (the account's currencies,
// the farm's certificates).
template <class T = void, class Owner, class Slot>
ManagerOf<T, Slot>& AddManager(eng::Node& node, MainScript& hub, std::type_identity_t<Owner>& owner,
                               eng::Ref<Slot> Owner::*slot) {
  auto& manager = AddManager<ManagerOf<T, Slot>>(node, hub);
  owner.*slot = &manager;
  return manager;
}

}  // namespace sheep
