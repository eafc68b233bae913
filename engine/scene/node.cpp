/*
 * Keeps the scene tree: nodes own their children and components, and a transform places its node
 * relative to the parent. World values are worked out on demand by climbing the parents, whereas a
 * rect's size is cached and pushed down to its children by SizeIs. Setters that change something
 * stamp the node and its ancestors with the current generation, through TouchLayout or TouchDraw,
 * so a reader can pass over subtrees with an old stamp. The generation and notice counters are
 * thread-local, shared by the nodes of one thread. Reparenting and activation report to the world,
 * which holds the roots.
 */
#include "engine/scene/node.h"

#include "engine/core/log.h"
#include "engine/scene/draw_value.h"
#include "engine/scene/world.h"

namespace eng {
namespace {
// Inverse of an affine matrix (rotation/scale block plus translation).
Mat4 InverseAffine(const Mat4& a) {
  float m00 = a.at(0, 0), m01 = a.at(0, 1), m02 = a.at(0, 2);
  float m10 = a.at(1, 0), m11 = a.at(1, 1), m12 = a.at(1, 2);
  float m20 = a.at(2, 0), m21 = a.at(2, 1), m22 = a.at(2, 2);
  float det = m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
  Mat4 r;
  // A zero scale on an axis makes the block singular; a default matrix is returned instead of
  // dividing by zero.
  if (det == 0) return r;
  float inv = 1.f / det;
  r.at(0, 0) = (m11 * m22 - m12 * m21) * inv;
  r.at(0, 1) = (m02 * m21 - m01 * m22) * inv;
  r.at(0, 2) = (m01 * m12 - m02 * m11) * inv;
  r.at(1, 0) = (m12 * m20 - m10 * m22) * inv;
  r.at(1, 1) = (m00 * m22 - m02 * m20) * inv;
  r.at(1, 2) = (m02 * m10 - m00 * m12) * inv;
  r.at(2, 0) = (m10 * m21 - m11 * m20) * inv;
  r.at(2, 1) = (m01 * m20 - m00 * m21) * inv;
  r.at(2, 2) = (m00 * m11 - m01 * m10) * inv;
  Vec3 t{a.at(0, 3), a.at(1, 3), a.at(2, 3)};
  // The inverse of p -> M*p + t is p -> inv(M)*p - inv(M)*t, so this must run after the 3x3 block
  // is filled with inv(M).
  for (int i = 0; i < 3; ++i) r.at(i, 3) = -(r.at(i, 0) * t.x + r.at(i, 1) * t.y + r.at(i, 2) * t.z);
  return r;
}
}  // namespace

// ---- Transform -----------------------------------------------------------

std::unique_ptr<Transform> Transform::CloneFor(Node& node) const {
  auto t = std::make_unique<Transform>(*this);
  // The copy has to point at its new node before use: setters stamp through node_, and world reads
  // climb from it.
  t->node_ = &node;
  return t;
}

void Transform::SetLocalPosition(Vec3 p) {
  if (localPosition_ == p) return;
  localPosition_ = p;
  node_->TouchDraw();
}

void Transform::SetLocalEulerAngles(Vec3 e) {
  if (localEuler_ == e) return;
  localEuler_ = e;
  node_->TouchDraw();
}

void Transform::SetLocalScale(Vec3 s) {
  if (localScale_ == s) return;
  localScale_ = s;
  node_->TouchDraw();
}

Mat4 Transform::LocalMatrix() const { return Mat4::Trs(localPosition(), localEuler_, localScale_); }

Mat4 Transform::LocalToWorld() const {
  Node* p = node_->parent();
  return p ? p->transform().LocalToWorld() * LocalMatrix() : LocalMatrix();
}

Vec3 Transform::position() const { return LocalToWorld().MultiplyPoint({0, 0, 0}); }

void Transform::SetPosition(Vec3 world) {
  Node* p = node_->parent();
  // The world point is taken into the parent's space, since that is what the local position is
  // measured in. A root's local space is the world.
  SetLocalPosition(p ? InverseAffine(p->transform().LocalToWorld()).MultiplyPoint(world) : world);
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  // Scales multiply per axis and rotation is left out: a scale of 2 under a parent of 3 reads 6.
  for (Node* p = node_->parent(); p; p = p->parent()) s = s.Scale(p->transform().localScale());
  return s;
}

Vec3 Transform::eulerAngles() const {
  Vec3 e = localEuler_;
  // Angles are summed per axis, which equals the composed rotation when the whole chain turns
  // about one axis: 30 under 45 about z reads 75.
  for (Node* p = node_->parent(); p; p = p->parent()) e = e + p->transform().localEulerAngles();
  return e;
}

// ---- RectTransform -------------------------------------------------------

std::unique_ptr<Transform> RectTransform::CloneFor(Node& node) const {
  auto t = std::make_unique<RectTransform>(*this);
  t->node_ = &node;
  return t;
}

Vec2 RectTransform::ParentSize() const {
  Node* p = node_->parent();
  if (!p || !p->rect()) return {0, 0};
  return p->rect()->size();
}

namespace {
// Size notices being handed out now, on this thread's engine.
thread_local int t_sizeNotices = 0;
// Stamps start at 0, so the first generation is 1.
thread_local uint64_t t_layoutGeneration = 1;
thread_local uint64_t t_layoutTouches = 0;
}  // namespace

Vec2 RectTransform::ComputedSize() const {
  Node* p = node_->parent();
  // Anchors are fractions of the parent and sizeDelta is added on top: anchors 0 to 1 with a delta
  // of -20 under a parent 200 wide give 180. Where both anchors coincide, sizeDelta is the size
  // itself.
  if (p && p->rect()) return (anchorMax_ - anchorMin_).Scale(p->rect()->size()) + sizeDelta_;
  return sizeDelta_;
}

// While notices are being handed out, rects further down may still hold their old lastSize_, so
// the size is computed up the chain instead of read from the cache.
Vec2 RectTransform::size() const { return sizeKnown_ && t_sizeNotices == 0 ? lastSize_ : ComputedSize(); }

Rect RectTransform::rect() const {
  Vec2 s = size();
  // The pivot is the local origin: a 100 x 40 rect with pivot (0.5, 0.5) starts at (-50, -20).
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vec3 RectTransform::localPosition() const {
  Node* p = node_->parent();
  if (!p || !p->rect()) return {anchoredPosition_.x, anchoredPosition_.y, localPosition_.z};
  Rect pr = p->rect()->rect();
  // The reference point lies between the anchors, at the pivot's fraction. In a parent 200 wide
  // with a centred pivot, pr.x is -100; anchors 0 to 1 and pivot 0.25 give -100 + 200 * 0.25 =
  // -50.
  float rx = pr.x + pr.width * (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x);
  float ry = pr.y + pr.height * (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y);
  return {rx + anchoredPosition_.x, ry + anchoredPosition_.y, localPosition_.z};
}

// Setters touch the layout stamps only on a real change: canvases set their
// rects again every frame.
void RectTransform::Assign(Vec2& field, Vec2 v) {
  if (field == v) return;
  node_->TouchLayout();
  field = v;
}

void RectTransform::SetLocalPosition(Vec3 p) {
  Vec3 now = localPosition();
  // x and y are derived from the anchors, so the anchored position is shifted by the distance
  // still to go. Only z is stored directly, and it affects drawing but not layout.
  Assign(anchoredPosition_, anchoredPosition_ + Vec2{p.x - now.x, p.y - now.y});
  if (localPosition_.z == p.z) return;
  localPosition_.z = p.z;
  node_->TouchDraw();
}

void RectTransform::SetAnchorMin(Vec2 v) {
  Assign(anchorMin_, v);
  SizeMayHaveChanged();
}
void RectTransform::SetAnchorMax(Vec2 v) {
  Assign(anchorMax_, v);
  SizeMayHaveChanged();
}
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  Assign(anchorMin_, min);
  Assign(anchorMax_, max);
  // Checked once after both anchors are set, so no component is told of a size made from one new
  // and one old anchor.
  SizeMayHaveChanged();
}
void RectTransform::SetPivot(Vec2 v) { Assign(pivot_, v); }
void RectTransform::SetAnchoredPosition(Vec2 v) { Assign(anchoredPosition_, v); }
void RectTransform::SetSizeDelta(Vec2 v) {
  Assign(sizeDelta_, v);
  SizeMayHaveChanged();
}

void RectTransform::Stretch() {
  Assign(anchorMin_, {0, 0});
  Assign(anchorMax_, {1, 1});
  Assign(anchoredPosition_, {0, 0});
  Assign(sizeDelta_, {0, 0});
  SizeMayHaveChanged();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Vec2 ps = ParentSize();
  Vec2 sd = sizeDelta_;
  if (axis == Axis::Horizontal)
    sd.x = size - (anchorMax_.x - anchorMin_.x) * ps.x;
  else
    sd.y = size - (anchorMax_.y - anchorMin_.y) * ps.y;
  Assign(sizeDelta_, sd);
  SizeMayHaveChanged();
}

std::array<Vec3, 4> RectTransform::WorldCorners() const { return CornersUnder(LocalToWorld()); }

std::array<Vec3, 4> RectTransform::CornersUnder(const Mat4& m) const {
  Rect r = rect();
  // The corners run clockwise from (xMin, yMin), with y up.
  return {m.MultiplyPoint({r.xMin(), r.yMin(), 0}), m.MultiplyPoint({r.xMin(), r.yMax(), 0}),
          m.MultiplyPoint({r.xMax(), r.yMax(), 0}), m.MultiplyPoint({r.xMax(), r.yMin(), 0})};
}

void RectTransform::SizeMayHaveChanged() { SizeIs(ComputedSize()); }

void RectTransform::SizeIs(Vec2 s) {
  // An unchanged size ends the walk here: the children's sizes depend on this node only through
  // it.
  if (sizeKnown_ && s == lastSize_) return;
  // The first size is only recorded. Components hear of later changes, not of the initial value.
  bool known = sizeKnown_;
  lastSize_ = s;
  sizeKnown_ = true;
  node_->TouchLayout();
  struct Handing {
    Handing() { ++t_sizeNotices; }
    ~Handing() { --t_sizeNotices; }
  } handing;
  // A notice below that changes this size again tells the children itself;
  // then the rest of them here would only hear a stale size.
  const uint64_t mark = ++sizeChanges_;
  if (known && node_->activeInHierarchy()) {
    // A notice may add or remove components, so the list is copied first;
    // on the stack, since this runs for every resized rect.
    constexpr size_t kOnStack = 16;
    Component* onStack[kOnStack];
    std::vector<Component*> onHeap;
    Component** list = onStack;
    size_t count = 0;
    if (node_->componentCount() > kOnStack) {
      onHeap = node_->Components();
      list = onHeap.data();
      count = onHeap.size();
    } else {
      node_->ForEachComponent([&](Component* c) { onStack[count++] = c; });
    }
    for (size_t i = 0; i < count; ++i) {
      try {
        list[i]->OnRectSizeChanged();
      } catch (const std::exception& e) {
        // A standard exception from one component is logged here, so the remaining components and
        // the children still get the new size.
        Log::Error(list[i]->TypeName() + " size-change step failed: " + e.what());
      }
    }
  }
  for (auto& ch : node_->children_) {
    if (sizeChanges_ != mark) return;
    // The same formula as ComputedSize, fed with the new size directly rather than climbing back
    // up for it.
    if (RectTransform* r = ch->rect()) r->SizeIs((r->anchorMax_ - r->anchorMin_).Scale(s) + r->sizeDelta_);
  }
}

// ---- Node ----------------------------------------------------------------

Node::Node(std::string n, bool ui) : name(std::move(n)) {
  if (ui)
    transform_ = std::make_unique<RectTransform>(*this);
  else
    transform_ = std::make_unique<Transform>(*this);
}

Node::~Node() {
  // Children before components, so nothing below sees a half-gone parent.
  children_.clear();
  components_.clear();
}

bool Node::activeInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->activeSelf_) return false;
  return true;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Read before the flag flips, so the world can compare the old state in the hierarchy with the
  // new one. Under an inactive parent the two are equal.
  bool was = activeInHierarchy();
  TouchLayout();
  activeSelf_ = active;
  World::Current().OnActiveChanged(*this, was);
}

std::vector<Node*> Node::Children() const {
  std::vector<Node*> out;
  out.reserve(children_.size());
  for (auto& c : children_) out.push_back(c.get());
  return out;
}

bool Node::IsChildOf(const Node& ancestor) const {
  // Starts at the parent, so a node is not a child of itself; SetParent tests that case
  // separately.
  for (const Node* n = parent_; n; n = n->parent_)
    if (n == &ancestor) return true;
  return false;
}

void Node::SetParent(Node* parent, bool keepWorldPosition) {
  if (parent == parent_) return;
  if (parent && (parent == this || parent->IsChildOf(*this))) {
    Log::Error("cannot move " + Path() + " below itself");
    return;
  }
  World& w = World::Current();
  bool wasActive = activeInHierarchy();
  // Taken before the move, while the old parent chain still defines it.
  Vec3 world = transform_->position();
  std::unique_ptr<Node> self;
  if (parent_) {
    auto& sib = parent_->children_;
    for (auto it = sib.begin(); it != sib.end(); ++it)
      if (it->get() == this) {
        self = std::move(*it);
        sib.erase(it);
        break;
      }
  } else {
    self = w.ReleaseRoot(*this);
  }
  // Ownership passes through self from the old sibling list or the world's roots to the new place.
  // If neither gave the node up, nothing has been changed yet.
  if (!self) return;
  // The old parent is stamped before parent_ is overwritten, as it can no longer be reached from
  // this node afterwards.
  if (parent_) parent_->TouchLayout();
  parent_ = parent;
  if (parent) {
    isRoot_ = false;
    parent->children_.push_back(std::move(self));
  } else {
    w.AdoptRoot(std::move(self));
  }
  // The new parent's chain is climbed from the parent: this node may already
  // carry the current generation, and the climb would stop at it.
  TouchLayout();
  if (parent) parent->TouchLayout();
  // Only the position is restored; local rotation and scale are kept as they are and now apply
  // under the new parent.
  if (keepWorldPosition) transform_->SetPosition(world);
  if (RectTransform* r = rect()) r->SizeMayHaveChanged();
  // Comes last, so whatever the world calls in response sees the node in its final place, with its
  // position and size settled.
  if (wasActive != activeInHierarchy()) w.OnActiveChanged(*this, wasActive);
}

int Node::SiblingIndex() const {
  if (!parent_) {
    auto roots = World::Current().Roots();
    for (size_t i = 0; i < roots.size(); ++i)
      if (roots[i] == this) return static_cast<int>(i);
    return 0;
  }
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Node::SetSiblingIndex(int index) {
  if (!parent_) return;  // roots keep creation order
  auto& sib = parent_->children_;
  int from = SiblingIndex();
  // The index is the place in the finished list, because the insert follows the erase: moving A to
  // 2 in A, B, C leaves B, C, then puts A at the end. Out-of-range values go to the nearest end.
  int to = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
  if (from == to) return;
  TouchLayout();
  parent_->TouchDraw();  // the order is the parent's: everything it draws moves
  auto self = std::move(sib[from]);
  sib.erase(sib.begin() + from);
  sib.insert(sib.begin() + to, std::move(self));
}

void Node::TouchLayout() {
  // Counts every call, including those whose stamps are already current and change nothing.
  ++t_layoutTouches;
  const uint64_t g = t_layoutGeneration;
  // Stamps only grow towards the root, so an ancestor already at this
  // generation has all of its own at it too.
  for (Node* n = this; n && n->layoutStamp_ != g; n = n->parent_) n->layoutStamp_ = g;
  TouchDraw();
}

void Node::TouchDraw() {
  const uint64_t g = t_layoutGeneration;
  // drawSelf_ is set on this node alone while drawStamp_ also climbs, which tells a change in the
  // node itself from one somewhere below it.
  drawSelf_ = g;
  for (Node* n = this; n && n->drawStamp_ != g; n = n->parent_) n->drawStamp_ = g;
}

void Node::TouchDrawOf(const Component& c) {
  if (c.node_) c.node_->TouchDraw();
}

// Returns the generation that ends: nodes stamped with that value were touched during it. Moving
// on makes existing stamps old, so the next touch climbs to the root again.
uint64_t Node::EndLayoutGeneration() { return t_layoutGeneration++; }
uint64_t Node::LayoutTouches() { return t_layoutTouches; }

void Node::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    // The first live child of that name is taken with no way back: if two children are called "a"
    // and only the second has a "b", "a/b" finds nothing. An empty path also gives null.
    for (auto& c : cur->children_)
      if (c->name == part && !c->destroyPending_) {
        next = c.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Node*>(cur == this ? nullptr : cur);
}

std::string Node::Path() const {
  return parent_ ? parent_->Path() + "/" + name : name;
}

std::vector<Component*> Node::Components() const {
  std::vector<Component*> out;
  for (auto& c : components_)
    if (!c->destroyPending_) out.push_back(c.get());
  return out;
}

namespace detail {
void MarkDrawn(const Component* owner) {
  if (owner) Node::TouchDrawOf(*owner);
}
void AttachComponent(Node& node, std::unique_ptr<Component> c) { World::Current().Attach(node, std::move(c)); }
void PrepareComponent(Component& c, CloneFn cloner, std::type_index type, int order, uint8_t steps) {
  // Stores facts of the concrete type on the base, where code that holds just a Component can
  // still copy it, name it, order it and skip steps it has no body for.
  c.cloner_ = cloner;
  c.type_ = type;
  c.order_ = order;
  c.steps_ = steps;
}
}  // namespace detail

}  // namespace eng
