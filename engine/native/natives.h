#pragma once
// The native stand-ins of a device (key store, identity service, device
// info, ...). Each is an interface with a scripted implementation for tests;
// the app registers the ones it runs with. The running engine holds the set
// (EngineConfig::natives); Natives:: reaches it.
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace eng {

class NativeKits {
 public:
  void SetRaw(std::type_index type, std::shared_ptr<void> impl);
  std::shared_ptr<void> GetRaw(std::type_index type) const;
  void Clear();

  template <class T>
  void Set(std::shared_ptr<T> impl) {
    SetRaw(typeid(T), std::static_pointer_cast<void>(std::move(impl)));
  }
  // Null when nothing of that kind was registered.
  template <class T>
  std::shared_ptr<T> Get() const {
    return std::static_pointer_cast<T>(GetRaw(typeid(T)));
  }

 private:
  mutable std::mutex m_;  // kits may be looked up from their own threads
  std::map<std::type_index, std::shared_ptr<void>> table_;
};

}  // namespace eng

// The running engine's set. Without an engine nothing is registered.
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
