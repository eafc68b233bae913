#pragma once
// Registry of the native stand-ins (key store, identity service, device
// info, ...). Each is an interface with a scripted implementation for tests;
// the app registers the ones it runs with.
#include <memory>
#include <typeindex>

namespace eng::Natives {

void SetRaw(std::type_index type, std::shared_ptr<void> impl);
std::shared_ptr<void> GetRaw(std::type_index type);
void Clear();

template <class T>
void Set(std::shared_ptr<T> impl) {
  SetRaw(typeid(T), std::static_pointer_cast<void>(std::move(impl)));
}
// Null when nothing of that kind was registered.
template <class T>
std::shared_ptr<T> Get() {
  return std::static_pointer_cast<T>(GetRaw(typeid(T)));
}

}  // namespace eng::Natives
