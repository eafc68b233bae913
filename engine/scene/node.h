#pragma once
// Scene objects: a tree of named nodes, each with a transform (a rect
// transform for interface nodes) and components. Sibling order is draw order.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/scene/component.h"

namespace eng {

class Node;
class RectTransform;

class Transform {
 public:
  explicit Transform(Node& node) : node_(&node) {}
  virtual ~Transform() = default;
  // Without a dynamic_cast: layout asks this for every node and its parents.
  bool isRect() const { return isRect_; }
  virtual std::unique_ptr<Transform> CloneFor(Node& node) const;

  Node& node() const { return *node_; }
  virtual Vec3 localPosition() const { return localPosition_; }
  // The setters mark the node for the draw lists only on a real change.
  virtual void SetLocalPosition(Vec3 p);
  Vec3 localEulerAngles() const { return localEuler_; }
  void SetLocalEulerAngles(Vec3 e);
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);

  Mat4 LocalMatrix() const;
  Mat4 LocalToWorld() const;
  Vec3 position() const;
  void SetPosition(Vec3 world);
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const;  // sum of Euler angles up the tree (enough for 2D)

 protected:
  Node* node_;
  Vec3 localPosition_{};
  Vec3 localEuler_{};
  Vec3 localScale_{1, 1, 1};
  bool isRect_ = false;
};

enum class Axis { Horizontal, Vertical };

class RectTransform : public Transform {
 public:
  explicit RectTransform(Node& node) : Transform(node) { isRect_ = true; }
  std::unique_ptr<Transform> CloneFor(Node& node) const override;

  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 anchoredPosition() const { return anchoredPosition_; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 v);
  void SetAnchoredPosition(Vec2 v);
  void SetSizeDelta(Vec2 v);
  // Stretches over the parent: anchors (0,0)-(1,1), no offsets.
  void Stretch();

  // The rectangle in local space (origin at the pivot).
  Rect rect() const;
  Vec2 size() const;
  // Sets the size along one axis, keeping the anchors (adjusts sizeDelta).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // World corners in the order bottom-left, top-left, top-right, bottom-right.
  std::array<Vec3, 4> WorldCorners() const;
  // The same under a world matrix the caller already has (a walk down the tree).
  std::array<Vec3, 4> CornersUnder(const Mat4& localToWorld) const;

  // The pivot's place relative to the parent's pivot, from the anchors.
  Vec3 localPosition() const override;
  void SetLocalPosition(Vec3 p) override;

  // Recomputes the size and, when it changed, tells the node's components
  // (synchronously) and the children whose size follows it.
  void SizeMayHaveChanged();

 private:
  Vec2 ParentSize() const;
  void Assign(Vec2& field, Vec2 v);
  // From the anchors and the parent's size, not the kept one.
  Vec2 ComputedSize() const;
  // SizeMayHaveChanged with the size already worked out: a parent hands its
  // own to its children instead of each child asking up to the root again.
  void SizeIs(Vec2 s);
  uint64_t sizeChanges_ = 0;  // moves whenever lastSize_ is set
  // lastSize_ holds the size once set: every change of it, the anchors, the
  // size delta or the parent passes through SizeIs. While size notices are
  // being handed out the sizes below the noticed rect lag, so size() works
  // them out then.
  bool sizeKnown_ = false;
  Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{}, sizeDelta_{100, 100};
  Vec2 lastSize_{-1, -1};
};

namespace detail {
void AttachComponent(Node& node, std::unique_ptr<Component> c);
template <class T>
std::unique_ptr<Component> CloneAs(const Component& c) {
  if constexpr (std::is_copy_constructible_v<T>)
    return std::make_unique<T>(static_cast<const T&>(c));
  else
    return nullptr;
}
void PrepareComponent(Component& c, CloneFn cloner, std::type_index type, int order, uint8_t steps);
}  // namespace detail

class Node final : public Object {
 public:
  Node(std::string name, bool ui);
  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  std::string name;
  int layer = 0;

  bool activeSelf() const { return activeSelf_; }
  // Destroy was called; the node goes at the end of the current phase.
  bool destroyPending() const { return destroyPending_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  Transform& transform() const { return *transform_; }
  RectTransform* rect() const {
    return transform_->isRect() ? static_cast<RectTransform*>(transform_.get()) : nullptr;
  }
  bool isUi() const { return rect() != nullptr; }

  // Hierarchy.
  Node* parent() const { return parent_; }
  void SetParent(Node* parent, bool keepWorldPosition = false);
  size_t childCount() const { return children_.size(); }
  Node* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  std::vector<Node*> Children() const;
  // Change stamps for the layout, so an unchanged subtree is known without
  // reading it: TouchLayout gives this node and its ancestors the current
  // generation (each chain is climbed once a generation); EndLayoutGeneration
  // returns the current one and starts the next. A node whose stamp is not
  // above a returned generation saw no touch at or below it since.
  void TouchLayout();
  uint64_t layoutStamp() const { return layoutStamp_; }
  static uint64_t EndLayoutGeneration();
  // Moves on every TouchLayout call, anywhere.
  static uint64_t LayoutTouches();
  // The draw lists' stamps, on the same generation counter: TouchDraw marks
  // this node itself (what it draws, or what it hands down: transform, flag,
  // order, groups) and climbs like TouchLayout; every TouchLayout is one too.
  // A kept draw list rebuilds below a node marked itself, walks into one
  // marked below, and keeps the rest as it was.
  void TouchDraw();
  // The same for the node of a component (none yet: nothing to mark).
  static void TouchDrawOf(const Component& c);
  uint64_t drawStamp() const { return drawStamp_; }
  uint64_t drawSelfStamp() const { return drawSelf_; }
  // Where this node's items lay in the last build of each kept draw list,
  // relative to its parent's, so an unchanged subtree is copied as a block.
  struct DrawSpan {
    uint32_t begin = 0, end = 0;            // items in the batch the node was entered with
    uint32_t liftBegin = 0, liftEnd = 0;    // batches its subtree opened (draw-order groups)
  };
  DrawSpan uiSpan, worldSpan;
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // A direct child by name, or a path "a/b/c" below this node (inactive ones too).
  Node* Find(std::string_view path) const;
  bool IsChildOf(const Node& ancestor) const;
  std::string Path() const;

  // Components.
  template <class T, class... A>
  T& Add(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    detail::PrepareComponent(ref, &detail::CloneAs<T>, typeid(T), ExecutionOrderOf<T>(), StepsOf<T>());
    detail::AttachComponent(*this, std::move(c));
    return ref;
  }
  template <class T>
  T* Get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = Get<T>()) return t;
    for (auto& ch : children_)
      if (T* t = ch->GetInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetAllInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (T* t = n->Get<T>()) return t;
    return nullptr;
  }
  std::vector<Component*> Components() const;
  // The same components without a copy of the list, for walks that run
  // often; `f` must not add or remove components.
  template <class F>
  void ForEachComponent(F&& f) const {
    for (auto& c : components_)
      if (!c->destroyPending_) f(c.get());
  }
  size_t componentCount() const { return components_.size(); }  // destroyed-pending ones included

 private:
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (T* t : GetAll<T>()) out.push_back(t);
    for (auto& ch : children_) ch->template CollectInChildren<T>(out, includeInactive);
  }
  friend class World;
  friend class Transform;
  friend class RectTransform;
  std::unique_ptr<Transform> transform_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool destroyPending_ = false;
  bool isRoot_ = false;
  uint64_t layoutStamp_ = 0;
  uint64_t drawStamp_ = 0, drawSelf_ = 0;
};


}  // namespace eng
