#pragma once
// What every part of the main scene builds with: the builder, the hub, the
// client's options and the anchors that earlier parts made. A part that asks
// for an anchor or a manager that no part before it made ends the build with
// one line naming it; nothing is skipped in silence.
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "app/client_options.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/save_settings.h"
#include "engine/scene/world.h"

namespace sheep::app {

// The one way a scene part fails: what it needs and no part before it made.
class MissingScenePiece : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Objects that several parts place things in, under or by.
enum class Anchor {
  Canvas,         // the interface canvas
  SafeArea,       // the device's safe area on the canvas
  Holder,         // the holder of every panel, stretched over the safe area
  Camera,         // the main camera's object
  World,          // the farm world's root
  FarmObjects,    // the farm's sign, drum roller and shipping box stand in it
  DrumRoller,     // the drum roller machine on the farm
  ShippingBox,    // the decoration shipping box on the farm
  GameViewPoint,  // where the camera flies for a game
  WideViewPoint,  // the wider view at a game's end
  kCount
};

class SceneContext;

// A named piece of the scene and its builder.
struct ScenePart {
  const char* name;
  void (*build)(SceneContext&);
};

class SceneContext {
 public:
  SceneContext(eng::SceneBuilder& builder, MainScript& hub, const ClientOptions& options,
               const SaveSettings& settings)
      : b(builder), hub(hub), options(options), settings(settings) {}

  eng::SceneBuilder& b;
  MainScript& hub;
  const ClientOptions& options;
  const SaveSettings& settings;

  // Builds one part; the errors it raises name it.
  void Build(const ScenePart& part);

  void Keep(Anchor anchor, eng::Node& node) { anchors_[static_cast<size_t>(anchor)] = &node; }
  eng::Node& At(Anchor anchor) const;

  // What an earlier part set (a hub slot, a manager's field), or the error naming it.
  template <class T>
  T& Need(const eng::Ref<T>& ref, std::string_view what) const {
    return Need(ref.get(), what);
  }
  template <class T>
  T& Need(T* piece, std::string_view what) const {
    if (!piece) Missing(what);
    return *piece;
  }

  // A new object at the root, named after the manager it carries, wired both ways.
  template <class T = void, class Slot>
  ManagerOf<T, Slot>& Manager(std::string name, eng::Ref<Slot> MainScript::*slot) {
    return AddManager<T>(b.Object(std::move(name)), hub, slot);
  }

 private:
  [[noreturn]] void Missing(std::string_view what) const;

  std::array<eng::Node*, static_cast<size_t>(Anchor::kCount)> anchors_{};
  std::string_view part_;
};

}  // namespace sheep::app
