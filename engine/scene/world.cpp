/*
 * Owns the trees of nodes and drives every component through creation, enable, start, update,
 * disable and destroy. New components go into lists sorted by execution order; Activate runs their
 * first callbacks and queues Start, which FlushStarts delivers, and the update phases then visit
 * only components that are started and enabled. Destroy calls merely flag and queue, and
 * ProcessDestroys later runs the callbacks, unlinks and frees. Scene loading tears everything
 * down, builds with activation held back by building_, then activates the whole scene in one pass.
 * Flags on each component, set before its callbacks run, keep these paths from repeating each
 * other's work.
 */
#include "engine/scene/world.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace eng {

// Sequence numbers grow with each attach or clone, so ties in order fall to the older component:
// order 0 with seq 5 runs before order 0 with seq 9, while order -1 with seq 12 runs before both.
bool World::Before(const Component* a, const Component* b) {
  return a->order_ != b->order_ ? a->order_ < b->order_ : a->seq_ < b->seq_;
}

// Runs one life-cycle callback so that a std::exception is logged and the rest of the phase goes
// on. Callers set their flags first, so a step that throws still counts as done and is not tried
// again. Anything thrown that is not a std::exception passes through.
template <class F>
void Guarded(Component& c, const char* step, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(c.TypeName() + " " + step + " failed: " + e.what());
  }
}

World& World::Current() {
  Engine* e = Engine::Current();
  if (!e) NoEngineRunning("the world");
  return e->world();
}

World::World() = default;

World::~World() { DestroyEverything(); }

Node& World::CreateObject(std::string name, Node* parent, bool active, bool ui) {
  auto n = std::make_unique<Node>(std::move(name), ui);
  n->activeSelf_ = active;
  Node* raw = n.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(n));
  } else {
    AdoptRoot(std::move(n));
  }
  // The node must be linked by now, because the touch climbs through parent_ to mark the
  // ancestors.
  raw->TouchLayout();
  if (RectTransform* r = raw->rect()) r->SizeMayHaveChanged();
  return *raw;
}

void World::AdoptRoot(std::unique_ptr<Node> node) {
  node->isRoot_ = true;
  node->parent_ = nullptr;
  roots_.push_back(std::move(node));
}

// Hands ownership of a root to the caller, or returns null when the node is not in roots_.
std::unique_ptr<Node> World::ReleaseRoot(Node& node) {
  for (auto it = roots_.begin(); it != roots_.end(); ++it)
    if (it->get() == &node) {
      auto out = std::move(*it);
      roots_.erase(it);
      out->isRoot_ = false;
      return out;
    }
  return nullptr;
}

std::vector<Node*> World::Roots() const {
  std::vector<Node*> out;
  for (auto& r : roots_)
    if (!r->destroyPending_) out.push_back(r.get());
  return out;
}

Node* World::FindRoot(std::string_view name) const {
  for (auto& r : roots_)
    if (r->name == name && !r->destroyPending_) return r.get();
  return nullptr;
}

// For "Canvas/Main/Button" the slash is at 6: "Canvas" picks the root and "Main/Button" is
// searched below it. Without a slash the whole text is the root's name. Only the first live root
// of that name is tried.
Node* World::FindPath(std::string_view path) const {
  size_t slash = path.find('/');
  Node* root = FindRoot(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->Find(path.substr(slash + 1));
}

// ---- components ----------------------------------------------------------

void World::Register(Component& c) {
  // Inserting at the upper bound keeps each list sorted without a later sort; a new component,
  // having the highest seq, lands after the existing ones of equal order.
  auto insert = [&](std::vector<Component*>& list) { list.insert(std::upper_bound(list.begin(), list.end(), &c, Before), &c); };
  insert(all_);
  if (c.steps_ & kUpdateStep) insert(updaters_);
  if (c.steps_ & kFixedUpdateStep) insert(fixedUpdaters_);
  if (c.steps_ & kLateUpdateStep) insert(lateUpdaters_);
}

void World::Attach(Node& node, std::unique_ptr<Component> c) {
  Component& ref = *c;
  ref.node_ = &node;
  ref.seq_ = ++seq_;
  node.components_.push_back(std::move(c));
  node.TouchLayout();
  Register(ref);
  // While a scene is being built nothing wakes here; LoadSceneNow activates everything together
  // afterwards.
  if (!building_ && node.activeInHierarchy()) Activate({&ref});
}

void World::QueueStart(Component& c) { pendingStarts_.emplace_back(&c); }

// Brings components to life in execution order, each one's Awake directly followed by its
// OnEnable. The conditions are tested again per component, since an earlier callback in the same
// list may have deactivated or destroyed a later one.
void World::Activate(std::vector<Component*> list) {
  std::stable_sort(list.begin(), list.end(), Before);
  for (Component* c : list) {
    if (!c->IsAlive() || c->destroyPending_ || !c->node_->activeInHierarchy()) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      Guarded(*c, "creation step", [&] { c->Awake(); });
    }
    // Awake may have disabled the component or deactivated its node, so both are read again.
    // Setting enableCalled_ before the call stops a nested activation from enabling it twice.
    if (c->enabled_ && !c->enableCalled_ && c->node_->activeInHierarchy()) {
      c->enableCalled_ = true;
      Guarded(*c, "enable step", [&] { c->OnEnable(); });
      if (!c->started_) QueueStart(*c);
    }
  }
}

// Gathers parents before children. With onlyActive a node that is switched off prunes its whole
// subtree; only activeSelf_ is read, so the caller must already know that the ancestors are
// active.
void World::CollectComponents(Node& node, std::vector<Component*>& out, bool onlyActive) {
  if (onlyActive && !node.activeSelf_) return;
  for (auto& c : node.components_) out.push_back(c.get());
  for (auto& ch : node.children_) CollectComponents(*ch, out, onlyActive);
}

// The caller passes the effective state from before the change. Toggling a node under an inactive
// parent changes nothing effective and so calls nothing.
void World::OnActiveChanged(Node& node, bool wasActive) {
  bool now = node.activeInHierarchy();
  if (now == wasActive) return;
  if (now) {
    std::vector<Component*> list;
    CollectComponents(node, list, true);
    if (!building_) Activate(std::move(list));
  } else {
    Deactivate(node);
  }
}

void World::Deactivate(Node& node) {
  std::vector<Component*> list;
  // Inactive nodes are included because the node just switched off would otherwise prune the
  // entire walk; enableCalled_ then picks out those that really need OnDisable.
  CollectComponents(node, list, false);
  for (Component* c : list) {
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      Guarded(*c, "disable step", [&] { c->OnDisable(); });
    }
  }
  // Deactivation stops every routine below, for good.
  for (Component* c : list) c->StopAllRoutines();
}

void World::ComponentEnabledChanged(Component& c) {
  if (c.enabled_) {
    if (c.node_->activeInHierarchy() && !building_) Activate({&c});
  } else if (c.enableCalled_) {
    c.enableCalled_ = false;
    Guarded(c, "disable step", [&] { c.OnDisable(); });
  }
}

// Repeats until the queue is empty, so components enabled by a Start are started in the same
// flush. Order holds within each batch, not across batches.
void World::FlushStarts() {
  while (!pendingStarts_.empty()) {
    std::vector<Component*> list;
    for (auto& r : pendingStarts_)
      if (Component* c = r.get()) list.push_back(c);
    pendingStarts_.clear();
    std::stable_sort(list.begin(), list.end(), Before);
    for (Component* c : list) {
      // A component switched off and on before the flush is queued twice, and started_ drops the
      // second entry. One that is off now is skipped, and its next enable queues it again because
      // started_ is still false.
      if (!c->IsAlive() || c->started_ || c->destroyPending_ || !c->enableCalled_) continue;
      c->started_ = true;
      Guarded(*c, "start step", [&] { c->Start(); });
    }
  }
}

// Walks a copy, since a callback may add components and thereby shift or reallocate the member
// list. Components added meanwhile wait for the next run of the phase.
template <class F>
void World::Each(const std::vector<Component*>& list, F&& f) {
  auto snapshot = list;
  for (Component* c : snapshot) {
    // Destroys wait for the end of the phase, so every pointer here is valid.
    if (c->started_ && c->enableCalled_ && !c->destroyPending_) f(*c);
  }
}

void World::RunUpdate() {
  Each(updaters_, [](Component& c) { Guarded(c, "update", [&] { c.Update(); }); });
}
void World::RunFixedUpdate() {
  Each(fixedUpdaters_, [](Component& c) { Guarded(c, "fixed update", [&] { c.FixedUpdate(); }); });
}
void World::RunLateUpdate() {
  Each(lateUpdaters_, [](Component& c) { Guarded(c, "late update", [&] { c.LateUpdate(); }); });
}

void World::SendFocus(bool focused) {
  auto snapshot = all_;
  // Unlike the update phases this does not ask for started_, so an enabled component can be told
  // before its Start has run.
  for (Component* c : snapshot)
    if (c->enableCalled_ && !c->destroyPending_) Guarded(*c, "focus step", [&] { c->OnFocus(focused); });
}

void World::SendPause(bool paused) {
  auto snapshot = all_;
  for (Component* c : snapshot)
    if (c->enableCalled_ && !c->destroyPending_) Guarded(*c, "pause step", [&] { c->OnPause(paused); });
}

// ---- clone -----------------------------------------------------------------

namespace {
// Redirects references that lead into the template to their copies. A target absent from the map,
// such as an object outside the template, keeps its reference unchanged.
class Remapper : public RefVisitor {
 public:
  explicit Remapper(const std::unordered_map<Object*, Object*>& m) : map_(m) {}
  void Visit(RefBase& ref) override {
    Object* o = ref.object();
    if (!o) return;
    auto it = map_.find(o);
    if (it != map_.end()) ref.Set(it->second);
  }

 private:
  const std::unordered_map<Object*, Object*>& map_;
};
}  // namespace

Node& World::Instantiate(const Node& templ, Node* parent) {
  std::unordered_map<Object*, Object*> map;
  std::vector<Component*> created;
  std::function<std::unique_ptr<Node>(const Node&)> copy = [&](const Node& src) {
    // The node starts out plain; the cloned transform replaces its own on the next line and
    // decides whether the copy is an interface node.
    auto n = std::make_unique<Node>(src.name, false);
    n->transform_ = src.transform_->CloneFor(*n);
    n->activeSelf_ = src.activeSelf_;
    n->layer = src.layer;
    map[const_cast<Node*>(&src)] = n.get();
    for (auto& c : src.components_) {
      if (c->destroyPending_) continue;
      std::unique_ptr<Component> cc = c->cloner_ ? c->cloner_(*c) : nullptr;
      // A component that cannot be copied is logged and left out, and the rest of the tree is
      // still cloned.
      if (!cc) {
        Log::Error("cannot copy " + c->TypeName() + " of " + src.Path());
        continue;
      }
      cc->node_ = n.get();
      cc->seq_ = ++seq_;
      map[c.get()] = cc.get();
      created.push_back(cc.get());
      n->components_.push_back(std::move(cc));
    }
    for (auto& ch : src.children_) {
      if (ch->destroyPending_) continue;
      auto cn = copy(*ch);
      cn->parent_ = n.get();
      n->children_.push_back(std::move(cn));
    }
    return n;
  };
  auto root = copy(templ);
  Remapper remap(map);
  // References are remapped only once the whole tree is copied, because one may point at a node or
  // component that comes later in the walk. This also precedes Awake, which therefore sees the
  // copy's own handles.
  for (Component* c : created) c->VisitRefs(remap);
  Node* raw = root.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(root));
  } else {
    AdoptRoot(std::move(root));
  }
  raw->TouchLayout();
  if (RectTransform* r = raw->rect()) r->SizeMayHaveChanged();
  for (Component* c : created) Register(*c);
  if (!building_ && raw->activeInHierarchy()) {
    std::vector<Component*> list;
    CollectComponents(*raw, list, true);
    Activate(std::move(list));
  }
  return *raw;
}

// ---- destroy -------------------------------------------------------------

void World::Destroy(Node& node) {
  if (node.destroyPending_) return;
  node.destroyPending_ = true;
  destroyNodes_.emplace_back(&node);
  node.TouchLayout();
}

void World::Destroy(Component& c) {
  if (c.destroyPending_) return;
  c.destroyPending_ = true;
  destroyComponents_.emplace_back(&c);
  if (c.node_) c.node_->TouchLayout();
}

// Counts from the time given to the latest ProcessDestroys: at 12.0 with a delay of 1.5 the entry
// is due at 13.5 and fires in the first pass whose time is 13.5 or later.
void World::DestroyAfter(Node& node, double gameSeconds) { delayed_.push_back({gameTime_ + gameSeconds, Ref<Node>(&node)}); }

// Every OnDisable in the subtree runs before the first OnDestroy. Components that never woke get
// no OnDestroy.
void World::RunDestroyCallbacks(Node& node) {
  std::vector<Component*> list;
  CollectComponents(node, list, false);
  for (Component* c : list)
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      Guarded(*c, "disable step", [&] { c->OnDisable(); });
    }
  for (Component* c : list) {
    c->StopAllRoutines();
    c->destroyPending_ = true;
    if (c->awoken_) Guarded(*c, "destroy step", [&] { c->OnDestroy(); });
  }
}

void World::ProcessDestroys(double gameTime) {
  gameTime_ = gameTime;
  if (!delayed_.empty()) {
    // Entries still in the future move to the front and the due ones to the tail. They are copied
    // out before being fired, and a handle whose node is already gone is skipped.
    auto due = std::partition(delayed_.begin(), delayed_.end(), [&](const Delayed& d) { return d.at > gameTime; });
    std::vector<Delayed> fire(due, delayed_.end());
    delayed_.erase(due, delayed_.end());
    for (auto& d : fire)
      if (Node* n = d.node.get()) Destroy(*n);
  }
  // Callbacks may destroy further objects; those land in the emptied queues and are handled by
  // another round of this loop.
  while (!destroyNodes_.empty() || !destroyComponents_.empty()) {
    std::unordered_set<Component*> dying;
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& r : comps) {
      Component* c = r.get();
      if (!c) continue;
      if (c->enableCalled_) {
        c->enableCalled_ = false;
        Guarded(*c, "disable step", [&] { c->OnDisable(); });
      }
      c->StopAllRoutines();
      if (c->awoken_) Guarded(*c, "destroy step", [&] { c->OnDestroy(); });
      dying.insert(c);
    }
    auto nodes = std::move(destroyNodes_);
    destroyNodes_.clear();
    // Unlinked nodes are kept alive here until the phase lists are swept, since the component
    // pointers gathered in dying belong to them.
    std::vector<std::unique_ptr<Node>> graves;
    for (auto& r : nodes) {
      Node* n = r.get();
      if (!n) continue;
      RunDestroyCallbacks(*n);
      std::vector<Component*> list;
      CollectComponents(*n, list, false);
      dying.insert(list.begin(), list.end());
      if (n->parent_) {
        n->parent_->TouchLayout();
        auto& sib = n->parent_->children_;
        for (auto it = sib.begin(); it != sib.end(); ++it)
          if (it->get() == n) {
            graves.push_back(std::move(*it));
            sib.erase(it);
            break;
          }
      } else if (auto g = ReleaseRoot(*n)) {
        graves.push_back(std::move(g));
      }
    }
    // The lists hold raw pointers, so they must be purged before any component is freed.
    for (auto* list : {&all_, &updaters_, &fixedUpdaters_, &lateUpdaters_})
      std::erase_if(*list, [&](Component* c) { return dying.count(c) > 0; });
    // Erasing the owning pointer frees the component. This comes before graves is cleared because
    // a component's node may itself be waiting there.
    for (auto& r : comps)
      if (Component* c = r.get()) {
        auto& list = c->node_->components_;
        std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      }
    graves.clear();  // frees the nodes; handles to them now read as none
  }
}

// Callbacks run for every root before any node is freed, so an OnDestroy can still reach objects
// in other trees. Registered scenes stay.
void World::DestroyEverything() {
  for (auto& r : roots_) RunDestroyCallbacks(*r);
  for (auto* list : {&all_, &updaters_, &fixedUpdaters_, &lateUpdaters_}) list->clear();
  pendingStarts_.clear();
  destroyNodes_.clear();
  destroyComponents_.clear();
  delayed_.clear();
  roots_.clear();
}

// ---- scenes ----------------------------------------------------------------

void World::RegisterScene(std::string name, std::function<void(SceneBuilder&)> build) {
  Current().scenes_[std::move(name)] = std::move(build);
}

// Only the name is kept, so a second request before the load replaces the first.
void World::LoadScene(std::string_view name) { pendingScene_ = std::string(name); }

void World::ProcessPendingScene() {
  if (!pendingScene_) return;
  std::string name = std::move(*pendingScene_);
  // Cleared before loading, so a LoadScene made by the new scene's own callbacks survives as the
  // next request.
  pendingScene_.reset();
  LoadSceneNow(name);
}

void World::LoadSceneNow(std::string_view name) {
  auto it = scenes_.find(name);
  // An unknown name leaves the current scene running untouched.
  if (it == scenes_.end()) {
    Log::Error("no scene named '" + std::string(name) + "'");
    return;
  }
  auto build = it->second;  // a copy: the builder may register scenes, itself included
  DestroyEverything();
  Scheduler::Current().KillSceneGeneration();
  activeScene_ = std::string(name);
  ++sceneLoads_;
  building_ = true;
  SceneBuilder b(*this);
  try {
    build(b);
  } catch (const std::exception& e) {
    Log::Error("building scene '" + activeScene_ + "' failed: " + e.what());
  }
  // Must be reset before Activate, or objects that Awake creates or switches on would never be
  // activated.
  building_ = false;
  // One list across all roots lets execution order hold for the entire scene rather than tree by
  // tree.
  std::vector<Component*> list;
  for (auto& r : roots_) CollectComponents(*r, list, true);
  Activate(std::move(list));
}

}  // namespace eng
