#pragma once
// The world: every object of the running scene, the life-cycle phases the
// frame loop drives, deferred destroys, clones and scene loads.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.h"

namespace eng {

class SceneBuilder;

class World {
 public:
  static World& Current();  // the running engine's world
  World();
  ~World();

  Node& CreateObject(std::string name, Node* parent = nullptr, bool active = true, bool ui = false);
  Node& CreateUiObject(std::string name, Node* parent = nullptr, bool active = true) {
    return CreateObject(std::move(name), parent, active, true);
  }
  // Deep copy of a template, inactive children included; handles and wired
  // listeners that lead into the template are re-pointed to the copy.
  Node& Instantiate(const Node& templ, Node* parent = nullptr);
  // Deferred to the end of the current phase, so handlers later in the same
  // click still run.
  void Destroy(Node& node);
  void Destroy(Component& component);
  void DestroyAfter(Node& node, double gameSeconds);
  std::vector<Node*> Roots() const;
  Node* FindRoot(std::string_view name) const;
  // Finds by path from the roots ("Canvas/Main/Button").
  Node* FindPath(std::string_view path) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& r : roots_)
      if (T* t = r->GetInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

  // Scenes: builder functions registered by name with the running engine's
  // world, so they last the run and no captured test state outlives it.
  using SceneTable = std::map<std::string, std::function<void(SceneBuilder&)>, std::less<>>;
  static void RegisterScene(std::string name, std::function<void(SceneBuilder&)> build);
  const SceneTable& scenes() const { return scenes_; }
  // Loads at the end of the frame; the active scene again is a full reload.
  void LoadScene(std::string_view name);
  // Loads now (start-up and tests).
  void LoadSceneNow(std::string_view name);
  const std::string& ActiveScene() const { return activeScene_; }
  bool SceneLoadPending() const { return pendingScene_.has_value(); }
  uint64_t sceneLoads() const { return sceneLoads_; }

  // Phases, called by the frame loop.
  void FlushStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void SendFocus(bool focused);
  void SendPause(bool paused);
  void ProcessDestroys(double gameTime);
  void ProcessPendingScene();
  void DestroyEverything();

  // Internals used by Node and Component.
  void Attach(Node& node, std::unique_ptr<Component> c);
  void OnActiveChanged(Node& node, bool wasActive);
  void ComponentEnabledChanged(Component& c);
  void SetBuilding(bool b) { building_ = b; }
  bool building() const { return building_; }
  void AdoptRoot(std::unique_ptr<Node> node);
  std::unique_ptr<Node> ReleaseRoot(Node& node);

 private:
  static bool Before(const Component* a, const Component* b);
  void Activate(std::vector<Component*> list);
  void Deactivate(Node& node);
  void Register(Component& c);
  void QueueStart(Component& c);
  void DestroyNow(Node& node);
  void RunDestroyCallbacks(Node& node);
  void CollectComponents(Node& node, std::vector<Component*>& out, bool onlyActive);
  template <class F>
  void Each(const std::vector<Component*>& list, F&& f);

  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<Component*> all_;  // by execution order, then creation
  // The same order, only those whose type has its own Update, FixedUpdate, LateUpdate.
  std::vector<Component*> updaters_, fixedUpdaters_, lateUpdaters_;
  bool allDirty_ = false;
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<Ref<Node>> destroyNodes_;
  std::vector<Ref<Component>> destroyComponents_;
  struct Delayed {
    double at;
    Ref<Node> node;
  };
  std::vector<Delayed> delayed_;
  bool building_ = false;
  uint64_t seq_ = 0;
  SceneTable scenes_;
  std::string activeScene_;
  std::optional<std::string> pendingScene_;
  uint64_t sceneLoads_ = 0;
  double gameTime_ = 0;
};

// What a scene's builder works with: objects and components are created with
// no life-cycle calls; once the builder returns, creation runs for every
// active component in execution order, and starts follow before the first update.
class SceneBuilder {
 public:
  explicit SceneBuilder(World& w) : world_(w) {}
  Node& Object(std::string name, Node* parent = nullptr, bool active = true) {
    return world_.CreateObject(std::move(name), parent, active, false);
  }
  Node& Ui(std::string name, Node* parent = nullptr, bool active = true) {
    return world_.CreateObject(std::move(name), parent, active, true);
  }
  template <class T, class... A>
  T& Add(Node& node, A&&... args) {
    return node.Add<T>(std::forward<A>(args)...);
  }
  World& world() { return world_; }

 private:
  World& world_;
};

// Shorthands on the current world.
inline Node& NewObject(std::string name, Node* parent = nullptr, bool active = true) {
  return World::Current().CreateObject(std::move(name), parent, active, false);
}
inline Node& NewUiObject(std::string name, Node* parent = nullptr, bool active = true) {
  return World::Current().CreateObject(std::move(name), parent, active, true);
}
inline Node& Instantiate(const Node& templ, Node* parent = nullptr) {
  return World::Current().Instantiate(templ, parent);
}
inline void Destroy(Node& node) { World::Current().Destroy(node); }
inline void Destroy(Component& c) { World::Current().Destroy(c); }

}  // namespace eng
