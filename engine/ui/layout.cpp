#include "engine/ui/layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/ui/ui.h"

namespace eng::ui {
namespace {

struct LayoutState {
  std::vector<Ref<Node>> dirty;
  std::vector<Node*> rebuilding;  // roots of the rebuilds now running
  std::vector<Ref<LayoutGroup>> groups;
};

LayoutState& S() { return RunState<LayoutState>(); }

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

void CalculateInputs(Node& n, Axis axis) {
  if (!n.rect() || !n.activeInHierarchy()) return;
  for (Node* ch : n.Children()) CalculateInputs(*ch, axis);
  for (LayoutSource* s : Enabled<LayoutSource>(n)) s->CalculateLayoutInput(axis);
}

void Control(Node& n, Axis axis) {
  if (!n.rect() || !n.activeInHierarchy()) return;
  auto controllers = Enabled<LayoutController>(n);
  std::stable_partition(controllers.begin(), controllers.end(),
                        [](LayoutController* c) { return c->controlsOwnSize(); });
  for (LayoutController* c : controllers) {
    try {
      c->SetLayout(axis);
    } catch (const std::exception& e) {
      Log::Error(std::string("layout of ") + n.Path() + " failed: " + e.what());
    }
  }
  for (Node* ch : n.Children()) Control(*ch, axis);
}

float Property(const Node& n, float (LayoutSource::*get)(Axis) const, Axis axis, float fallback) {
  float value = fallback;
  int best = INT_MIN;
  for (LayoutSource* s : Enabled<LayoutSource>(n)) {
    float v = (s->*get)(axis);
    if (v < 0 || std::isnan(v)) continue;
    int p = s->layoutPriority();
    if (p > best) {
      best = p;
      value = v;
    } else if (p == best && v > value) {
      value = v;
    }
  }
  return value;
}

}  // namespace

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
  st.rebuilding.push_back(&node);
  struct Pop {
    ~Pop() { S().rebuilding.pop_back(); }
  } pop;
  CalculateInputs(node, Axis::Horizontal);
  Control(node, Axis::Horizontal);
  CalculateInputs(node, Axis::Vertical);
  Control(node, Axis::Vertical);
  for (auto& g : st.groups)
    if (LayoutGroup* lg = g.get(); lg && (&lg->node() == &node || lg->node().IsChildOf(node))) lg->RememberChildren();
}

LayoutSizes Layout::SizesOf(const Node& node, Axis axis) {
  LayoutSizes s;
  s.min = Property(node, &LayoutSource::minSize, axis, 0);
  s.preferred = std::max(s.min, Property(node, &LayoutSource::preferredSize, axis, 0));
  s.flexible = Property(node, &LayoutSource::flexibleSize, axis, 0);
  return s;
}

void Layout::RunPass() {
  auto& st = S();
  std::erase_if(st.groups, [](const Ref<LayoutGroup>& g) { return !g; });
  auto groups = st.groups;
  for (auto& g : groups)
    if (LayoutGroup* lg = g.get(); lg && lg->isActiveAndEnabled() && lg->ChildrenChanged()) MarkDirty(lg->node());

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

std::vector<LayoutGroup::ChildMark> LayoutGroup::Marks() const {
  std::vector<ChildMark> out;
  for (Node* ch : node().Children())
    if (ch->activeInHierarchy()) out.push_back({ch, ch->rect() ? ch->rect()->size() : Vec2{}});
  return out;
}

bool LayoutGroup::ChildrenChanged() const { return remembering_ && Marks() != remembered_; }

void LayoutGroup::RememberChildren() {
  remembered_ = Marks();
  remembering_ = true;
}

void LayoutGroup::SetLayoutInput(float min, float preferred, float flexible, Axis axis) {
  int i = Index(axis);
  totalMin_[i] = min;
  totalPreferred_[i] = preferred;
  totalFlexible_[i] = flexible;
}

float LayoutGroup::AlignmentOn(Axis axis) const {
  int a = static_cast<int>(childAlignment);
  return axis == Axis::Horizontal ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::OwnSize(Axis axis) const {
  RectTransform* r = node().rect();
  if (!r) return 0;
  return At(r->size(), Index(axis));
}

float LayoutGroup::StartOffset(Axis axis, float requiredWithoutPadding) const {
  bool h = axis == Axis::Horizontal;
  float required = requiredWithoutPadding + (h ? padding.horizontal() : padding.vertical());
  float surplus = OwnSize(axis) - required;
  return (h ? padding.left : padding.top) + surplus * AlignmentOn(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, Axis axis, float pos, float size) {
  int i = Index(axis);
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

void LinearLayout::ChildSizes(Node& child, Axis axis, bool control, bool expand, float& min, float& preferred,
                              float& flexible) const {
  if (!control) {
    min = At(child.rect()->size(), Index(axis));
    preferred = min;
    flexible = 0;
  } else {
    LayoutSizes s = Layout::SizesOf(child, axis);
    min = s.min;
    preferred = s.preferred;
    flexible = s.flexible;
  }
  if (expand) flexible = std::max(flexible, 1.f);
}

void LinearLayout::CalculateLayoutInput(Axis axis) {
  bool h = axis == Axis::Horizontal;
  float pad = h ? padding.horizontal() : padding.vertical();
  bool control = h ? controlChildWidth : controlChildHeight;
  bool expand = h ? childForceExpandWidth : childForceExpandHeight;
  bool across = vertical == h;  // the axis the children sit side by side on is the other one
  float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
  auto children = LayoutChildren(false);
  for (Node* ch : children) {
    float min, preferred, flexible;
    ChildSizes(*ch, axis, control, expand, min, preferred, flexible);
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
  auto children = LayoutChildren(false);
  if (reverse) std::reverse(children.begin(), children.end());

  if (across) {
    float inner = size - pad;
    for (Node* ch : children) {
      float min, preferred, flexible;
      ChildSizes(*ch, axis, control, expand, min, preferred, flexible);
      float required = std::clamp(inner, min, std::max(min, flexible > 0 ? size : preferred));
      float start = StartOffset(axis, required);
      RectTransform& r = *ch->rect();
      if (control) {
        SetChildAlongAxis(r, axis, start, required);
      } else {
        float own = At(r.size(), Index(axis));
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
  for (Node* ch : children) {
    float min, preferred, flexible;
    ChildSizes(*ch, axis, control, expand, min, preferred, flexible);
    float childSize = min + (preferred - min) * t + flexible * perFlexible;
    RectTransform& r = *ch->rect();
    if (control) {
      SetChildAlongAxis(r, axis, pos, childSize);
    } else {
      float own = At(r.size(), Index(axis));
      SetChildAlongAxis(r, axis, pos + (childSize - own) * align, own);
    }
    pos += childSize + spacing;
  }
}

// ---- GridLayout ------------------------------------------------------------

namespace {
int CeilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }
}  // namespace

void GridLayout::CalculateLayoutInput(Axis axis) {
  int count = static_cast<int>(LayoutChildren(true).size());
  int fixed = std::max(1, constraintCount);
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
  int fixed = std::max(1, constraintCount);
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
