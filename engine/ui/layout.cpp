#include "engine/ui/layout.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui.h"

namespace eng::ui {
namespace {

// One rebuild's view of its subtree: the active interface nodes in pre-order
// with their enabled layout components looked up once and the sizes each
// pass computed. Looking components up again for every question was most of
// a rebuild's cost.
struct Walk {
  enum class Kind : uint8_t { Text, Group, Fitter, Element, Values, Unknown };
  struct Entry {
    Node* node = nullptr;
    uint32_t sources = 0, sourcesEnd = 0;          // into Walk::sources
    uint32_t controllers = 0, controllersEnd = 0;  // own-size controllers first
    uint32_t children = 0, childrenEnd = 0;        // into Walk::children: the ones a group places
    int32_t parent = -1;
    bool ignored = false;  // an enabled LayoutElement takes it out of its group
    bool sized[2] = {false, false};
    LayoutSizes sizes[2];
  };
  std::vector<Entry> entries;
  std::vector<LayoutSource*> sources;
  std::vector<Kind> sourceKinds;
  std::vector<LayoutController*> controllers;
  std::vector<Kind> controllerKinds;
  std::vector<uint32_t> children;
  // Only nodes with a controller are asked for by node (groups, fitters).
  std::unordered_map<const Node*, uint32_t> byNode;
  bool reusable = true;  // every component is a known kind, so a later rebuild can compare inputs

  const Entry* Find(const Node& n) const {
    auto it = byNode.find(&n);
    return it == byNode.end() ? nullptr : &entries[it->second];
  }
};

// What a finished rebuild of a root depended on, for the next request of
// the same root: when nothing of it changed the rebuild ends early.
struct Record {
  Ref<Node> root;
  Walk walk;
  std::vector<uint64_t> structure, inputs;
  // Taken when the inputs were last known to match: with no touch below the
  // root since, no setting written and the same room, nothing needs reading.
  uint64_t generation = 0, settings = 0;
  Vec2 room;
};

thread_local uint64_t t_settingsRevision = 0;

// Where a component type's layout interfaces sit, found by casts once per
// type: in every complete object of one type a base is at the same offset.
struct TypeFacts {
  static constexpr ptrdiff_t kNone = PTRDIFF_MIN;
  ptrdiff_t source = kNone, controller = kNone;
  Walk::Kind sourceKind = Walk::Kind::Unknown, controllerKind = Walk::Kind::Unknown;
};
// Keyed by the type's info object; a type seen through two of them just has two entries.
using TypeFactsCache = std::unordered_map<const std::type_info*, TypeFacts>;

struct LayoutState {
  std::vector<Ref<Node>> dirty;
  TypeFactsCache typeFacts;
  std::vector<Node*> rebuilding;  // roots of the rebuilds now running
  std::vector<Walk*> walks;       // of the rebuilds now running, innermost last
  std::vector<Ref<LayoutGroup>> groups;
  std::vector<Record> records;    // newest last
  uint64_t touchesSeen = ~uint64_t{0};  // Node::LayoutTouches() when the groups were last asked
};

LayoutState& S() { return RunState<LayoutState>(); }

// The size of the rect the root sits in, which the root's own size may follow.
Vec2 RoomOf(const Node& root) {
  const Node* p = root.parent();
  return p && p->rect() ? p->rect()->size() : Vec2{};
}

constexpr size_t kMaxRecords = 8;

float& At(Vec2& v, int i) { return i == 0 ? v.x : v.y; }
float At(const Vec2& v, int i) { return i == 0 ? v.x : v.y; }

bool InsideRebuild(const Node& n) {
  for (Node* r : S().rebuilding)
    if (&n == r || n.IsChildOf(*r)) return true;
  return false;
}

template <class T>
std::vector<T*> Enabled(const Node& n) {
  std::vector<T*> out;
  for (Component* c : n.Components())
    if (auto* t = dynamic_cast<T*>(c); t && c->isActiveAndEnabled()) out.push_back(t);
  return out;
}

bool HasGroup(const Node& n) { return !Enabled<LayoutGroup>(n).empty(); }
bool HasController(const Node& n) { return !Enabled<LayoutController>(n).empty(); }

// Of the sources with an opinion, the highest priority wins; ties take the larger.
template <class It>
LayoutSizes Combine(It begin, It end, Axis axis) {
  float value[3] = {0, 0, 0};
  int best[3] = {INT_MIN, INT_MIN, INT_MIN};
  for (It it = begin; it != end; ++it) {
    LayoutSource* s = *it;
    float v[3] = {s->minSize(axis), s->preferredSize(axis), s->flexibleSize(axis)};
    int p = s->layoutPriority();
    for (int k = 0; k < 3; ++k) {
      if (v[k] < 0 || std::isnan(v[k])) continue;
      if (p > best[k]) {
        best[k] = p;
        value[k] = v[k];
      } else if (p == best[k] && v[k] > value[k]) {
        value[k] = v[k];
      }
    }
  }
  return {value[0], std::max(value[0], value[1]), value[2]};
}

LayoutSizes LiveSizesOf(const Node& n, Axis axis) {
  auto sources = Enabled<LayoutSource>(n);
  return Combine(sources.begin(), sources.end(), axis);
}

template <class T>
Walk::Kind KindOf(T* t) {
  if (dynamic_cast<Text*>(t)) return Walk::Kind::Text;
  if (dynamic_cast<LayoutGroup*>(t)) return Walk::Kind::Group;
  if (dynamic_cast<ContentSizeFitter*>(t)) return Walk::Kind::Fitter;
  if (dynamic_cast<LayoutElement*>(t)) return Walk::Kind::Element;
  if (dynamic_cast<Image*>(t)) return Walk::Kind::Values;
  return Walk::Kind::Unknown;
}

const TypeFacts& FactsOf(TypeFactsCache& cache, Component* c) {
  auto [it, added] = cache.try_emplace(&typeid(*c));
  if (!added) return it->second;
  auto* base = reinterpret_cast<char*>(c);
  TypeFacts& f = it->second;
  if (auto* s = dynamic_cast<LayoutSource*>(c)) {
    f.source = reinterpret_cast<char*>(s) - base;
    f.sourceKind = KindOf(s);
  }
  if (auto* k = dynamic_cast<LayoutController*>(c)) {
    f.controller = reinterpret_cast<char*>(k) - base;
    f.controllerKind = KindOf(k);
  }
  return f;
}

template <class T>
T* BaseAt(Component* c, ptrdiff_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
}

void AddComponents(Walk& w, Walk::Entry& e, const Node& n, TypeFactsCache& cache) {
  e.sources = static_cast<uint32_t>(w.sources.size());
  e.controllers = static_cast<uint32_t>(w.controllers.size());
  n.ForEachComponent([&](Component* c) {
    if (!c->enabled()) return;  // the node is active: walked nodes are
    // Every layout component is a source or a controller; most components
    // are neither.
    const TypeFacts& f = FactsOf(cache, c);
    if (f.source != TypeFacts::kNone) {
      auto* s = BaseAt<LayoutSource>(c, f.source);
      w.sources.push_back(s);
      w.sourceKinds.push_back(f.sourceKind);
      if (f.sourceKind == Walk::Kind::Element && static_cast<LayoutElement*>(s)->ignoreLayout) e.ignored = true;
    }
    if (f.controller != TypeFacts::kNone) {
      w.controllers.push_back(BaseAt<LayoutController>(c, f.controller));
      w.controllerKinds.push_back(f.controllerKind);
    }
  });
  e.sourcesEnd = static_cast<uint32_t>(w.sources.size());
  e.controllersEnd = static_cast<uint32_t>(w.controllers.size());
  if (e.controllersEnd - e.controllers < 2) return;
  auto first = w.controllers.begin() + e.controllers, last = w.controllers.begin() + e.controllersEnd;
  auto kinds = w.controllerKinds.begin() + e.controllers;
  // Own-size controllers first, kinds kept beside their controller.
  std::vector<std::pair<LayoutController*, Walk::Kind>> both;
  for (auto it = first; it != last; ++it) both.emplace_back(*it, kinds[it - first]);
  std::stable_partition(both.begin(), both.end(), [](const auto& p) { return p.first->controlsOwnSize(); });
  for (size_t i = 0; i < both.size(); ++i) {
    first[static_cast<ptrdiff_t>(i)] = both[i].first;
    kinds[static_cast<ptrdiff_t>(i)] = both[i].second;
  }
}

void Collect(Walk& w, Node& n, int32_t parent, TypeFactsCache& cache) {
  uint32_t i = static_cast<uint32_t>(w.entries.size());
  w.entries.emplace_back();
  w.entries[i].node = &n;
  w.entries[i].parent = parent;
  AddComponents(w, w.entries[i], n, cache);
  if (w.entries[i].controllers != w.entries[i].controllersEnd) w.byNode.emplace(&n, i);
  for (size_t k = 0, count = n.childCount(); k < count; ++k) {
    Node* ch = n.child(k);
    if (ch->activeSelf() && ch->rect()) Collect(w, *ch, static_cast<int32_t>(i), cache);
  }
}

// The placed children of every entry, contiguous and in sibling order.
void LinkChildren(Walk& w) {
  std::vector<uint32_t> count(w.entries.size() + 1, 0);
  for (auto& e : w.entries)
    if (e.parent >= 0 && !e.ignored) ++count[static_cast<size_t>(e.parent) + 1];
  for (size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
  for (size_t i = 0; i < w.entries.size(); ++i) w.entries[i].children = w.entries[i].childrenEnd = count[i];
  w.children.resize(count.back());
  for (uint32_t j = 0; j < w.entries.size(); ++j) {
    const auto& e = w.entries[j];
    if (e.parent < 0 || e.ignored) continue;
    w.children[w.entries[static_cast<size_t>(e.parent)].childrenEnd++] = j;
  }
}

void BuildWalk(Walk& w, Node& root) {
  Collect(w, root, -1, S().typeFacts);
  LinkChildren(w);
  for (Walk::Kind k : w.sourceKinds) w.reusable = w.reusable && k != Walk::Kind::Unknown;
  for (Walk::Kind k : w.controllerKinds) w.reusable = w.reusable && k != Walk::Kind::Unknown;
}

// Children first, so a group sees its children's sizes.
void CalculateInputs(Walk& w, Axis axis) {
  for (size_t i = w.entries.size(); i-- > 0;) {
    Walk::Entry& e = w.entries[i];
    for (uint32_t s = e.sources; s < e.sourcesEnd; ++s) w.sources[s]->CalculateLayoutInput(axis);
    e.sizes[AxisIndex(axis)] = Combine(w.sources.begin() + e.sources, w.sources.begin() + e.sourcesEnd, axis);
    e.sized[AxisIndex(axis)] = true;
  }
}

void Control(Walk& w, Axis axis) {
  for (const Walk::Entry& e : w.entries) {
    for (uint32_t c = e.controllers; c < e.controllersEnd; ++c) {
      try {
        w.controllers[c]->SetLayout(axis);
      } catch (const std::exception& ex) {
        Log::Error(std::string("layout of ") + e.node->Path() + " failed: " + ex.what());
      }
    }
  }
}

// ---- Early end of a rebuild ------------------------------------------------

struct Signer {
  std::vector<uint64_t>& out;
  void Word(uint64_t v) { out.push_back(v); }
  void Float(float f) { Word(std::bit_cast<uint32_t>(f)); }
  void Vec(Vec2 v) { Word(uint64_t{std::bit_cast<uint32_t>(v.x)} << 32 | std::bit_cast<uint32_t>(v.y)); }
};

// A walked node's children, with whether each is active, and its components,
// with whether each is enabled, so a component added, removed or switched shows.
void SignNodeStructure(const Node& n, std::vector<uint64_t>& out) {
  Signer s{out};
  s.Word(n.childCount());
  for (size_t k = 0, count = n.childCount(); k < count; ++k) {
    Node* ch = n.child(k);
    s.Word(reinterpret_cast<uintptr_t>(ch) ^ (ch->activeSelf() ? 1u : 0u));
  }
  s.Word(n.componentCount());
  n.ForEachComponent([&](Component* c) { s.Word(reinterpret_cast<uintptr_t>(c) ^ (c->enabled() ? 1u : 0u)); });
}

void SignStructure(const Walk& w, std::vector<uint64_t>& out) {
  for (const Walk::Entry& e : w.entries) SignNodeStructure(*e.node, out);
}

// Node by node in walk order, parents first, ending at the first difference:
// a node is read only once its parent's children were found the same, so a
// node that has gone since is never followed.
bool SameStructure(const Walk& w, const std::vector<uint64_t>& recorded) {
  std::vector<uint64_t> now;
  size_t at = 0;
  for (const Walk::Entry& e : w.entries) {
    now.clear();
    SignNodeStructure(*e.node, now);
    if (recorded.size() - at < now.size() || !std::equal(now.begin(), now.end(), recorded.begin() + at)) return false;
    at += now.size();
  }
  return at == recorded.size();
}

void SignSource(Signer& s, LayoutSource* src, Walk::Kind kind) {
  switch (kind) {
    case Walk::Kind::Text: {
      auto* t = static_cast<const Text*>(src);
      s.Word(t->revision());
      s.Float(t->fontSize);
      s.Float(t->lineSpacing);
      s.Word(static_cast<uint64_t>(t->alignment.get()) << 8 | uint64_t{t->richText} << 2 | uint64_t{t->bold} << 1 |
             uint64_t{t->wrap});
      break;
    }
    case Walk::Kind::Group: static_cast<const LayoutGroup*>(src)->SignSettings(s.out); break;
    case Walk::Kind::Element:
      s.Word(static_cast<const LayoutElement*>(src)->ignoreLayout ? 1 : 0);
      [[fallthrough]];
    default:
      for (Axis a : {Axis::Horizontal, Axis::Vertical}) {
        s.Float(src->minSize(a));
        s.Float(src->preferredSize(a));
        s.Float(src->flexibleSize(a));
      }
      s.Word(static_cast<uint64_t>(src->layoutPriority()));
      break;
  }
}

// What the layout reads besides the structure: rect fields (the layout's own
// results among them, so a rect moved by code is put back), the room the root
// has, texts and their styles, element sizes and the groups' settings.
void SignInputs(const Walk& w, std::vector<uint64_t>& out) {
  Signer s{out};
  Node& root = *w.entries.front().node;
  s.Vec(RoomOf(root));
  for (const Walk::Entry& e : w.entries) {
    // The node was reached from live parents, but may have been replaced at
    // the same address: its transform is asked for again.
    const RectTransform* rect = e.node->rect();
    if (!rect) {
      s.Word(0);
      continue;
    }
    const RectTransform& r = *rect;
    for (Vec2 v : {r.anchorMin(), r.anchorMax(), r.pivot(), r.anchoredPosition(), r.sizeDelta()}) s.Vec(v);
    for (uint32_t i = e.sources; i < e.sourcesEnd; ++i) SignSource(s, w.sources[i], w.sourceKinds[i]);
    for (uint32_t i = e.controllers; i < e.controllersEnd; ++i)
      if (w.controllerKinds[i] == Walk::Kind::Fitter) {
        auto* f = static_cast<const ContentSizeFitter*>(w.controllers[i]);
        s.Word(static_cast<uint64_t>(f->horizontalFit.get()) << 8 | static_cast<uint64_t>(f->verticalFit.get()));
      }
  }
}

Record* RecordOf(const Node& root) {
  for (Record& r : S().records)
    if (r.root.get() == &root) return &r;
  return nullptr;
}

void Stamp(Record& r, uint64_t generation) {
  r.generation = generation;
  r.settings = t_settingsRevision;
  r.room = RoomOf(*r.root);
}

// Whether the last rebuild of this root still stands: nothing touched below
// it and no setting written since, or else the same nodes active below it and
// the same inputs. Every change a notice reports is such a touch or write.
bool StillLaidOut(const Node& root) {
  Record* r = RecordOf(root);
  if (!r || !r->walk.reusable) return false;
  if (root.layoutStamp() <= r->generation && r->settings == t_settingsRevision && r->room == RoomOf(root))
    return true;
  // Something was touched: compare what the layout reads, which a touch that
  // changed nothing (a value set again) leaves the same.
  if (!SameStructure(r->walk, r->structure)) return false;
  std::vector<uint64_t> now;
  now.reserve(r->inputs.size());
  SignInputs(r->walk, now);
  if (now != r->inputs) return false;
  Stamp(*r, Node::EndLayoutGeneration());
  return true;
}

void Remember(Node& root, Walk&& walk, uint64_t generation) {
  auto& records = S().records;
  std::erase_if(records, [&](const Record& r) { return !r.root || r.root.get() == &root; });
  if (!walk.reusable) return;
  if (records.size() >= kMaxRecords) records.erase(records.begin());
  Record& r = records.emplace_back();
  r.root = Ref<Node>(&root);
  r.walk = std::move(walk);
  SignStructure(r.walk, r.structure);
  SignInputs(r.walk, r.inputs);
  Stamp(r, generation);
}

}  // namespace

uint64_t LayoutSettingsRevision() { return t_settingsRevision; }
void detail::LayoutSettingChanged() { ++t_settingsRevision; }

// ---- Layout ----------------------------------------------------------------

void Layout::MarkDirty(Node& node) {
  if (!node.rect() || InsideRebuild(node)) return;
  Node* root = &node;
  while (root->parent() && root->parent()->rect() && HasGroup(*root->parent())) root = root->parent();
  if (root == &node && !HasController(node)) return;
  auto& d = S().dirty;
  for (auto& r : d)
    if (r.get() == root) return;
  d.emplace_back(root);
}

void Layout::RebuildNow(Node& node) {
  if (!node.rect() || !node.activeInHierarchy()) return;
  auto& st = S();
  // What this rebuild covers is up to date afterwards.
  std::erase_if(st.dirty, [&](const Ref<Node>& r) { return !r || r.get() == &node || r->IsChildOf(node); });
  bool outermost = st.rebuilding.empty();
  if (outermost && StillLaidOut(node)) return;
  Walk walk;
  BuildWalk(walk, node);
  st.rebuilding.push_back(&node);
  st.walks.push_back(&walk);
  struct Pop {
    ~Pop() {
      S().rebuilding.pop_back();
      S().walks.pop_back();
    }
  };
  {
    Pop pop;
    CalculateInputs(walk, Axis::Horizontal);
    Control(walk, Axis::Horizontal);
    CalculateInputs(walk, Axis::Vertical);
    Control(walk, Axis::Vertical);
  }
  // Every read is done, so the generation ends here: a touch from now on is
  // after what the groups and the record remember.
  const uint64_t generation = Node::EndLayoutGeneration();
  for (uint32_t i = 0; i < walk.controllers.size(); ++i)
    if (walk.controllerKinds[i] == Walk::Kind::Group)
      static_cast<LayoutGroup*>(walk.controllers[i])->RememberChildren(generation);
  if (outermost) Remember(node, std::move(walk), generation);
}

LayoutSizes Layout::SizesOf(const Node& node, Axis axis) {
  if (!S().walks.empty())
    if (const Walk::Entry* e = S().walks.back()->Find(node); e && e->sized[AxisIndex(axis)])
      return e->sizes[AxisIndex(axis)];
  return LiveSizesOf(node, axis);
}

void Layout::RunPass() {
  auto& st = S();
  // A group's children change only through a touch, so with none since the
  // last look no group needs asking.
  if (st.touchesSeen != Node::LayoutTouches()) {
    std::erase_if(st.groups, [](const Ref<LayoutGroup>& g) { return !g; });
    // The cheap question first: most groups were not touched since their last layout.
    for (size_t i = 0; i < st.groups.size(); ++i)
      if (LayoutGroup* lg = st.groups[i].get(); lg && lg->ChildrenChanged() && lg->isActiveAndEnabled())
        MarkDirty(lg->node());
    st.touchesSeen = Node::LayoutTouches();
  }

  std::vector<Node*> roots;
  for (auto& r : st.dirty)
    if (Node* n = r.get(); n && n->activeInHierarchy()) roots.push_back(n);
  st.dirty.clear();
  auto depth = [](const Node* n) {
    int d = 0;
    for (; n; n = n->parent()) ++d;
    return d;
  };
  std::stable_sort(roots.begin(), roots.end(), [&](Node* a, Node* b) { return depth(a) < depth(b); });
  std::vector<Ref<Node>> done;
  for (Node* n : roots) {
    bool covered = false;
    for (auto& d : done)
      if (Node* dn = d.get(); dn && (n == dn || n->IsChildOf(*dn))) covered = true;
    if (covered) continue;
    done.emplace_back(n);
    RebuildNow(*n);
  }
}

// ---- LayoutElement ---------------------------------------------------------

namespace {
void MarkParent(Node& n) {
  if (Node* p = n.parent()) Layout::MarkDirty(*p);
}
}  // namespace

void LayoutElement::Awake() { EnsureInstalled(); }
void LayoutElement::OnEnable() { MarkParent(node()); }
void LayoutElement::OnDisable() { MarkParent(node()); }
void LayoutElement::OnRectSizeChanged() { Layout::MarkDirty(node()); }

// ---- ContentSizeFitter -----------------------------------------------------

void ContentSizeFitter::SetLayout(Axis axis) {
  Fit fit = axis == Axis::Horizontal ? horizontalFit : verticalFit;
  RectTransform* r = node().rect();
  if (fit == Fit::Unconstrained || !r) return;
  LayoutSizes s = Layout::SizesOf(node(), axis);
  r->SetSizeWithCurrentAnchors(axis, fit == Fit::Min ? s.min : s.preferred);
}

void ContentSizeFitter::Awake() { EnsureInstalled(); }
void ContentSizeFitter::OnEnable() { Layout::MarkDirty(node()); }
void ContentSizeFitter::OnDisable() { Layout::MarkDirty(node()); }
void ContentSizeFitter::OnRectSizeChanged() { Layout::MarkDirty(node()); }

// ---- LayoutGroup -----------------------------------------------------------

void LayoutGroup::Awake() { EnsureInstalled(); }

void LayoutGroup::OnEnable() {
  auto& g = S().groups;
  if (std::find(g.begin(), g.end(), Ref<LayoutGroup>(this)) == g.end()) g.emplace_back(this);
  remembering_ = false;
  Layout::MarkDirty(node());
}

void LayoutGroup::OnDisable() {
  std::erase_if(S().groups, [this](const Ref<LayoutGroup>& g) { return g.get() == this || !g; });
  Layout::MarkDirty(node());
}

void LayoutGroup::OnRectSizeChanged() { Layout::MarkDirty(node()); }

std::vector<Node*> LayoutGroup::LayoutChildren(bool withoutRect) const {
  std::vector<Node*> out;
  for (Node* ch : node().Children()) {
    if (!ch->activeInHierarchy()) continue;
    if (!ch->rect() && !withoutRect) continue;
    bool ignored = false;
    for (LayoutElement* e : ch->GetAll<LayoutElement>())
      if (e->enabled() && e->ignoreLayout) ignored = true;
    if (!ignored) out.push_back(ch);
  }
  return out;
}

std::vector<LayoutGroup::PlacedChild> LayoutGroup::PlacedChildren(Axis axis) const {
  std::vector<PlacedChild> out;
  const Walk::Entry* e = S().walks.empty() ? nullptr : S().walks.back()->Find(node());
  if (!e) {
    for (Node* ch : LayoutChildren(false)) out.push_back({ch, LiveSizesOf(*ch, axis)});
    return out;
  }
  const Walk& w = *S().walks.back();
  out.reserve(e->childrenEnd - e->children);
  for (uint32_t i = e->children; i < e->childrenEnd; ++i) {
    const Walk::Entry& c = w.entries[w.children[i]];
    out.push_back({c.node, c.sized[AxisIndex(axis)] ? c.sizes[AxisIndex(axis)] : LiveSizesOf(*c.node, axis)});
  }
  return out;
}

void LayoutGroup::SignSettings(std::vector<uint64_t>& out) const {
  out.push_back(static_cast<uint64_t>(childAlignment.get()));
  for (float f : {padding.left.get(), padding.right.get(), padding.top.get(), padding.bottom.get()})
    out.push_back(std::bit_cast<uint32_t>(f));
}

LayoutGroup::ChildMark LayoutGroup::MarkOf(const Node& child, const RectTransform* rect) {
  if (!rect) return {&child, nullptr, {}, {}, {}};
  return {&child, rect, rect->anchorMin(), rect->anchorMax(), rect->sizeDelta()};
}

// Runs every frame for every group: untouched since, it reads nothing more.
bool LayoutGroup::ChildrenChanged() const {
  if (!remembering_) return false;
  const Node& n = node();
  if (n.layoutStamp() <= rememberedGeneration_) return false;
  RectTransform* own = n.rect();
  if (!((own ? own->size() : Vec2{}) == rememberedSize_)) return true;
  bool active = n.activeInHierarchy();
  size_t k = 0;
  for (size_t i = 0, count = n.childCount(); active && i < count; ++i) {
    const Node* ch = n.child(i);
    if (!ch->activeSelf()) continue;
    if (k == remembered_.size() || remembered_[k].node != ch) return true;
    if (!(MarkOf(*ch, ch->rect()) == remembered_[k])) return true;
    ++k;
  }
  return k != remembered_.size();
}

void LayoutGroup::RememberChildren(uint64_t generation) {
  const Node& n = node();
  rememberedGeneration_ = generation;
  RectTransform* own = n.rect();
  rememberedSize_ = own ? own->size() : Vec2{};
  remembered_.clear();
  if (n.activeInHierarchy())
    for (size_t i = 0, count = n.childCount(); i < count; ++i)
      if (const Node* ch = n.child(i); ch->activeSelf()) remembered_.push_back(MarkOf(*ch, ch->rect()));
  remembering_ = true;
}

void LayoutGroup::SetLayoutInput(float min, float preferred, float flexible, Axis axis) {
  int i = AxisIndex(axis);
  totalMin_[i] = min;
  totalPreferred_[i] = preferred;
  totalFlexible_[i] = flexible;
}

float LayoutGroup::AlignmentOn(Axis axis) const {
  int a = static_cast<int>(childAlignment.get());
  return axis == Axis::Horizontal ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::OwnSize(Axis axis) const {
  RectTransform* r = node().rect();
  if (!r) return 0;
  return At(r->size(), AxisIndex(axis));
}

float LayoutGroup::StartOffset(Axis axis, float requiredWithoutPadding) const {
  bool h = axis == Axis::Horizontal;
  float required = requiredWithoutPadding + (h ? padding.horizontal() : padding.vertical());
  float surplus = OwnSize(axis) - required;
  return (h ? padding.left : padding.top) + surplus * AlignmentOn(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, Axis axis, float pos, float size) {
  int i = AxisIndex(axis);
  // Size first, then the anchors: for a child anchored at a point (the usual
  // case) the size changes once, so it gets one notice with the final size.
  Vec2 sd = child.sizeDelta();
  At(sd, i) = size;
  child.SetSizeDelta(sd);
  Vec2 amin = child.anchorMin(), amax = child.anchorMax();
  At(amin, i) = At(amax, i) = (i == 0 ? 0.f : 1.f);
  if (!(amin == child.anchorMin() && amax == child.anchorMax())) child.SetAnchors(amin, amax);
  Vec2 ap = child.anchoredPosition();
  Vec2 pivot = child.pivot();
  At(ap, i) = i == 0 ? pos + size * pivot.x : -pos - size * (1 - pivot.y);
  child.SetAnchoredPosition(ap);
}

// ---- LinearLayout ----------------------------------------------------------

void LinearLayout::ChildSizes(const PlacedChild& child, Axis axis, bool control, bool expand, float& min,
                              float& preferred, float& flexible) const {
  if (!control) {
    min = At(child.node->rect()->size(), AxisIndex(axis));
    preferred = min;
    flexible = 0;
  } else {
    min = child.sizes.min;
    preferred = child.sizes.preferred;
    flexible = child.sizes.flexible;
  }
  if (expand) flexible = std::max(flexible, 1.f);
}

void LinearLayout::SignSettings(std::vector<uint64_t>& out) const {
  LayoutGroup::SignSettings(out);
  out.push_back(std::bit_cast<uint32_t>(spacing.get()));
  unsigned flags = 0;
  for (bool b : {vertical, controlChildWidth, controlChildHeight, childForceExpandWidth, childForceExpandHeight, reverse})
    flags = flags << 1 | (b ? 1u : 0u);
  out.push_back(flags);
}

void LinearLayout::CalculateLayoutInput(Axis axis) {
  bool h = axis == Axis::Horizontal;
  float pad = h ? padding.horizontal() : padding.vertical();
  bool control = h ? controlChildWidth : controlChildHeight;
  bool expand = h ? childForceExpandWidth : childForceExpandHeight;
  bool across = vertical == h;  // the axis the children sit side by side on is the other one
  float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
  auto children = PlacedChildren(axis);
  for (const PlacedChild& ch : children) {
    float min, preferred, flexible;
    ChildSizes(ch, axis, control, expand, min, preferred, flexible);
    if (across) {
      totalMin = std::max(min + pad, totalMin);
      totalPreferred = std::max(preferred + pad, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing;
      totalPreferred += preferred + spacing;
      totalFlexible += flexible;
    }
  }
  if (!across && !children.empty()) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  SetLayoutInput(totalMin, std::max(totalMin, totalPreferred), totalFlexible, axis);
}

void LinearLayout::SetLayout(Axis axis) {
  bool h = axis == Axis::Horizontal;
  float size = OwnSize(axis);
  float pad = h ? padding.horizontal() : padding.vertical();
  bool control = h ? controlChildWidth : controlChildHeight;
  bool expand = h ? childForceExpandWidth : childForceExpandHeight;
  float align = AlignmentOn(axis);
  bool across = vertical == h;
  auto children = PlacedChildren(axis);
  if (reverse) std::reverse(children.begin(), children.end());

  if (across) {
    float inner = size - pad;
    for (const PlacedChild& ch : children) {
      float min, preferred, flexible;
      ChildSizes(ch, axis, control, expand, min, preferred, flexible);
      float required = std::clamp(inner, min, std::max(min, flexible > 0 ? size : preferred));
      float start = StartOffset(axis, required);
      RectTransform& r = *ch.node->rect();
      if (control) {
        SetChildAlongAxis(r, axis, start, required);
      } else {
        float own = At(r.size(), AxisIndex(axis));
        SetChildAlongAxis(r, axis, start + (required - own) * align, own);
      }
    }
    return;
  }

  float pos = h ? padding.left : padding.top;
  float totalMin = minSize(axis), totalPreferred = preferredSize(axis), totalFlexible = flexibleSize(axis);
  float perFlexible = 0;
  float surplus = size - totalPreferred;
  if (surplus > 0) {
    if (totalFlexible <= 0)
      pos = StartOffset(axis, totalPreferred - pad);
    else
      perFlexible = surplus / totalFlexible;
  }
  float t = 0;  // how far between min and preferred sizes the room allows
  if (totalPreferred != totalMin) t = Clamp01F((size - totalMin) / (totalPreferred - totalMin));
  for (const PlacedChild& ch : children) {
    float min, preferred, flexible;
    ChildSizes(ch, axis, control, expand, min, preferred, flexible);
    float childSize = min + (preferred - min) * t + flexible * perFlexible;
    RectTransform& r = *ch.node->rect();
    if (control) {
      SetChildAlongAxis(r, axis, pos, childSize);
    } else {
      float own = At(r.size(), AxisIndex(axis));
      SetChildAlongAxis(r, axis, pos + (childSize - own) * align, own);
    }
    pos += childSize + spacing;
  }
}

// ---- GridLayout ------------------------------------------------------------

namespace {
int CeilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }
}  // namespace

void GridLayout::SignSettings(std::vector<uint64_t>& out) const {
  LayoutGroup::SignSettings(out);
  const Vec2 cell = cellSize, gap = spacing;
  for (float f : {cell.x, cell.y, gap.x, gap.y}) out.push_back(std::bit_cast<uint32_t>(f));
  out.push_back(static_cast<uint64_t>(startCorner.get()) << 40 | static_cast<uint64_t>(constraint.get()) << 32 |
                static_cast<uint32_t>(constraintCount.get()));
}

void GridLayout::CalculateLayoutInput(Axis axis) {
  int count = static_cast<int>(LayoutChildren(true).size());
  int fixed = std::max(1, constraintCount.get());
  if (axis == Axis::Horizontal) {
    int minColumns = 1, preferredColumns = 1;
    if (constraint == Constraint::FixedColumnCount) {
      minColumns = preferredColumns = fixed;
    } else if (constraint == Constraint::FixedRowCount) {
      minColumns = preferredColumns = CeilDiv(count, fixed);
    } else {
      preferredColumns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count)))));
    }
    auto width = [&](int columns) { return padding.horizontal() + (cellSize.x + spacing.x) * columns - spacing.x; };
    SetLayoutInput(width(minColumns), width(preferredColumns), -1, axis);
    return;
  }
  int rows = 0;
  if (constraint == Constraint::FixedColumnCount) {
    rows = CeilDiv(count, fixed);
  } else if (constraint == Constraint::FixedRowCount) {
    rows = fixed;
  } else {
    rows = CeilDiv(count, Arrange(count).columns);
  }
  float height = padding.vertical() + (cellSize.y + spacing.y) * rows - spacing.y;
  SetLayoutInput(height, height, -1, axis);
}

GridLayout::Arrangement GridLayout::Arrange(int count) const {
  int fixed = std::max(1, constraintCount.get());
  float width = OwnSize(Axis::Horizontal), height = OwnSize(Axis::Vertical);
  // Cells that fit on an axis; a tiny slack keeps an exact fit from losing a cell.
  auto fit = [&](float room, float cell, float gap) {
    if (cell + gap <= 0) return std::max(1, count);
    float n = std::floor((room + gap + 0.001f) / (cell + gap));
    return n >= 1 ? (n < 1e6f ? static_cast<int>(n) : 1000000) : 1;
  };
  int columns = 1, rows = 1;
  if (constraint == Constraint::FixedColumnCount) {
    columns = fixed;
    rows = std::max(1, CeilDiv(count, columns));
  } else if (constraint == Constraint::FixedRowCount) {
    rows = fixed;
    columns = std::max(1, CeilDiv(count, rows));
  } else {
    columns = fit(width - padding.horizontal(), cellSize.x, spacing.x);
    rows = fit(height - padding.vertical(), cellSize.y, spacing.y);
  }
  Arrangement a;
  a.columns = columns;
  int usedColumns = std::clamp(columns, 1, std::max(1, count));
  a.rows = std::clamp(rows, 1, std::max(1, CeilDiv(count, columns)));
  Vec2 required{usedColumns * cellSize.x + (usedColumns - 1) * spacing.x, a.rows * cellSize.y + (a.rows - 1) * spacing.y};
  a.start = {StartOffset(Axis::Horizontal, required.x), StartOffset(Axis::Vertical, required.y)};
  return a;
}

void GridLayout::SetLayout(Axis axis) {
  auto cells = LayoutChildren(true);
  int count = static_cast<int>(cells.size());
  Arrangement a = Arrange(count);
  int usedColumns = std::clamp(a.columns, 1, std::max(1, count));
  bool flipX = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
  bool flipY = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;
  for (int i = 0; i < count; ++i) {
    RectTransform* r = cells[static_cast<size_t>(i)]->rect();
    if (!r) continue;  // takes its cell, nothing to place
    int x = i % a.columns, y = i / a.columns;
    if (flipX) x = usedColumns - 1 - x;
    if (flipY) y = a.rows - 1 - y;
    if (axis == Axis::Horizontal)
      SetChildAlongAxis(*r, axis, a.start.x + (cellSize.x + spacing.x) * x, cellSize.x);
    else
      SetChildAlongAxis(*r, axis, a.start.y + (cellSize.y + spacing.y) * y, cellSize.y);
  }
}

}  // namespace eng::ui
