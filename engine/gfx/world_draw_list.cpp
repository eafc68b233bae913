#include "engine/gfx/world_draw_list.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "engine/anim/sprite_renderer.h"
#include "engine/gfx/mesh.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"

namespace eng {
namespace {

// The world rectangle of a renderer on its node, or false when it has no area.
bool Place(const SpriteRenderer& r, const Mat4& m, WorldDrawItem& item) {
  return r.WorldRect(m, item.rect, item.mirrorX, item.mirrorY);
}

// What a mesh item is made of. The material and the mesh are shared objects
// that mark no node when written, so each collect looks at these again.
struct MeshState {
  Ref<MeshRenderer> renderer;
  const Material* material = nullptr;
  bool shows = false;
  const Mesh* mesh = nullptr;
  int sortingOrder = 0;
  bool operator==(const MeshState& o) const {
    return material == o.material && shows == o.shows && mesh == o.mesh && sortingOrder == o.sortingOrder;
  }
};

MeshState StateOf(const MeshRenderer& mr) {
  MeshState s;
  s.renderer = Ref<MeshRenderer>(const_cast<MeshRenderer*>(&mr));
  s.material = mr.material.get();
  const MeshFilter* filter = mr.node().Get<MeshFilter>();
  s.mesh = filter ? filter->mesh.get() : nullptr;
  s.shows = mr.material && mr.material->color.a > 0 && s.mesh && !s.mesh->triangles().empty();
  s.sortingOrder = mr.sortingOrder;
  return s;
}

// The list in tree order as last built, and the same sorted for drawing.
struct KeptWorldList {
  uint64_t seen = 0;
  bool built = false;
  std::vector<WorldDrawItem> tree;
  std::vector<uint32_t> order;  // indices into `tree`, back to front
  std::vector<uint32_t> rank;   // the inverse: where each tree item is drawn
  std::vector<WorldDrawItem> sorted;
  std::vector<Node*> roots;
  std::unordered_map<const MeshRenderer*, MeshState> meshes;
};

struct Walk {
  std::vector<WorldDrawItem>& out;
  const std::vector<WorldDrawItem>* last;
  uint64_t seen;
  std::unordered_map<const MeshRenderer*, MeshState>& meshes;

  // An unchanged subtree: its items as they were, at their new place in the tree.
  void Keep(Node& n, size_t parentNow, size_t parentBefore) {
    Node::DrawSpan& s = n.worldSpan;
    const size_t begin = out.size();
    const auto from = last->begin() + static_cast<ptrdiff_t>(parentBefore);
    out.insert(out.end(), from + s.begin, from + s.end);
    for (size_t i = begin; i < out.size(); ++i) out[i].treeIndex = static_cast<int>(i);
    s.begin = static_cast<uint32_t>(begin - parentNow);
    s.end = static_cast<uint32_t>(out.size() - parentNow);
  }

  void Own(Node& n, const Mat4& world) {
    SpriteRenderer* r = n.Get<SpriteRenderer>();
    if (r && r->enabled() && r->color.a > 0) {
      WorldDrawItem item{.renderer = r, .node = &n, .sortingOrder = r->sortingOrder,
                         .treeIndex = static_cast<int>(out.size())};
      if (Place(*r, world, item)) out.push_back(item);
    }
    // A mesh without a material, or one wholly transparent, shows nothing.
    MeshRenderer* mr = n.Get<MeshRenderer>();
    if (!mr) return;
    const MeshState state = StateOf(*mr);
    meshes[mr] = state;
    if (mr->enabled() && state.shows)
      out.push_back({.meshRenderer = mr, .mesh = state.mesh, .node = &n, .sortingOrder = mr->sortingOrder,
                     .treeIndex = static_cast<int>(out.size()), .world = world});
  }

  // The parent's world matrix comes down the walk, so each node's is one
  // product instead of a climb to the root.
  void Visit(Node& n, const Mat4* parentWorld, bool forced, size_t parentNow, size_t parentBefore) {
    // Overlay canvases draw their own subtrees; sprites inside a world canvas stay here.
    const ui::Canvas* canvas = n.Get<ui::Canvas>();
    if (!n.activeSelf() || (canvas && canvas->renderMode == ui::RenderMode::ScreenSpaceOverlay)) {
      // Drawn by nothing here: an empty span where it stands, for the patch below.
      n.worldSpan.begin = n.worldSpan.end = static_cast<uint32_t>(out.size() - parentNow);
      return;
    }
    if (!forced && n.drawStamp() <= seen) return Keep(n, parentNow, parentBefore);
    forced = forced || n.drawSelfStamp() > seen;
    const size_t now = out.size(), before = parentBefore + n.worldSpan.begin;
    const Mat4 world = parentWorld ? *parentWorld * n.transform().LocalMatrix() : n.transform().LocalToWorld();
    Own(n, world);
    for (size_t i = 0; i < n.childCount(); ++i) Visit(*n.child(i), &world, forced, now, before);
    n.worldSpan.begin = static_cast<uint32_t>(now - parentNow);
    n.worldSpan.end = static_cast<uint32_t>(out.size() - parentNow);
  }
};

// A mesh whose material, mesh or order changed since the last collect marks
// its node, as the components' own fields do.
void MarkChangedMeshes(std::unordered_map<const MeshRenderer*, MeshState>& meshes) {
  for (auto it = meshes.begin(); it != meshes.end();) {
    MeshRenderer* mr = it->second.renderer.get();
    if (!mr) {
      it = meshes.erase(it);
      continue;
    }
    if (!(StateOf(*mr) == it->second)) mr->node().TouchDraw();
    ++it;
  }
}

// Whether the new tree-order list sorts as the last one did: the same items
// with the same orders, wherever they moved.
bool SameOrderKeys(const std::vector<WorldDrawItem>& a, const std::vector<WorldDrawItem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].renderer != b[i].renderer || a[i].meshRenderer != b[i].meshRenderer ||
        a[i].sortingOrder != b[i].sortingOrder)
      return false;
  return true;
}

bool SameKey(const WorldDrawItem& a, const WorldDrawItem& b) {
  return a.renderer == b.renderer && a.meshRenderer == b.meshRenderer && a.sortingOrder == b.sortingOrder;
}

// Where nothing came or went, each changed subtree is built again into its
// own place in the kept tree list, and only those items are drawn again: a
// frame with one moving sprite costs that sprite, not the scene. False when
// a subtree's count changed; the caller then builds the list anew.
struct Patch {
  std::vector<WorldDrawItem>& tree;
  uint64_t seen;
  std::unordered_map<const MeshRenderer*, MeshState>& meshes;
  std::vector<uint32_t> changed;  // tree indices written
  bool reorder = false;           // a written item is another or sorts elsewhere

  bool Visit(Node& n, const Mat4* parentWorld, size_t parentBegin) {
    const size_t begin = parentBegin + n.worldSpan.begin, end = parentBegin + n.worldSpan.end;
    const ui::Canvas* canvas = n.Get<ui::Canvas>();
    if (!n.activeSelf() || (canvas && canvas->renderMode == ui::RenderMode::ScreenSpaceOverlay)) return begin == end;
    if (n.drawStamp() <= seen) return true;
    if (end > tree.size() || begin > end) return false;
    if (n.drawSelfStamp() > seen) return Replace(n, parentWorld, begin, end);
    // Itself as it was: its own items stand, and so does its world matrix.
    const Mat4 world = parentWorld ? *parentWorld * n.transform().LocalMatrix() : n.transform().LocalToWorld();
    // The children's spans must follow each other as they did: an order
    // changed below is built anew.
    uint32_t last = 0;
    for (size_t i = 0; i < n.childCount(); ++i) {
      Node& ch = *n.child(i);
      if (ch.worldSpan.begin < last) return false;
      last = ch.worldSpan.end;
      if (!Visit(ch, &world, begin)) return false;
    }
    return true;
  }

  bool Replace(Node& n, const Mat4* parentWorld, size_t begin, size_t end) {
    const Node::DrawSpan was = n.worldSpan;
    std::vector<WorldDrawItem> items;
    Walk w{items, nullptr, seen, meshes};
    w.Visit(n, parentWorld, true, 0, 0);
    n.worldSpan = was;  // the subtree's own spans are relative to it and stand
    if (items.size() != end - begin) return false;
    for (size_t i = 0; i < items.size(); ++i) {
      WorldDrawItem& at = tree[begin + i];
      items[i].treeIndex = static_cast<int>(begin + i);
      if (!SameKey(at, items[i])) reorder = true;
      at = items[i];
      changed.push_back(static_cast<uint32_t>(begin + i));
    }
    return true;
  }
};

void Sort(KeptWorldList& kept) {
  // Lowest sorting order first, ties in tree order.
  kept.order.resize(kept.tree.size());
  std::iota(kept.order.begin(), kept.order.end(), 0u);
  std::stable_sort(kept.order.begin(), kept.order.end(), [&](uint32_t a, uint32_t b) {
    return kept.tree[a].sortingOrder < kept.tree[b].sortingOrder;
  });
  kept.rank.resize(kept.order.size());
  for (size_t i = 0; i < kept.order.size(); ++i) kept.rank[kept.order[i]] = static_cast<uint32_t>(i);
}

void DrawAll(KeptWorldList& kept) {
  kept.sorted.resize(kept.tree.size());
  for (size_t i = 0; i < kept.order.size(); ++i) kept.sorted[i] = kept.tree[kept.order[i]];
}

// Whether the patch could keep the list; it is then drawn again where written.
bool Patched(KeptWorldList& kept, const std::vector<Node*>& roots) {
  Patch p{kept.tree, kept.seen, kept.meshes, {}};
  for (Node* r : roots)
    if (!p.Visit(*r, nullptr, 0)) {
      // What was written may sort elsewhere: the kept order no longer holds.
      if (p.reorder) kept.order.clear();
      return false;
    }
  if (p.reorder) {
    Sort(kept);
    DrawAll(kept);
  } else {
    for (uint32_t i : p.changed) kept.sorted[kept.rank[i]] = kept.tree[i];
  }
  return true;
}

// Builds the list anew from the last one (unchanged subtrees copied as blocks).
void Rebuild(KeptWorldList& kept, std::vector<Node*> roots) {
  std::vector<WorldDrawItem> last = std::move(kept.tree);
  kept.tree.clear();
  Walk w{kept.tree, &last, kept.seen, kept.meshes};
  // A root is its own parent's place zero; a new or moved root is walked whole.
  for (Node* r : roots) {
    const bool known = kept.built && std::find(kept.roots.begin(), kept.roots.end(), r) != kept.roots.end();
    w.Visit(*r, nullptr, !known, 0, 0);
  }
  const bool keys = kept.built && kept.order.size() == last.size() && SameOrderKeys(kept.tree, last);
  kept.roots = std::move(roots);
  kept.built = true;
  if (!keys) Sort(kept);
  DrawAll(kept);
}

void Update(KeptWorldList& kept) {
  MarkChangedMeshes(kept.meshes);
  std::vector<Node*> roots = World::Current().Roots();
  if (kept.built && roots == kept.roots) {
    bool any = false;
    for (Node* r : roots) any = any || r->drawStamp() > kept.seen;
    if (!any || Patched(kept, roots)) return;
  }
  Rebuild(kept, std::move(roots));
}

}  // namespace

bool WorldDrawItem::operator==(const WorldDrawItem& o) const {
  return renderer == o.renderer && meshRenderer == o.meshRenderer && mesh == o.mesh && node == o.node &&
         sortingOrder == o.sortingOrder && treeIndex == o.treeIndex && rect == o.rect && mirrorX == o.mirrorX &&
         mirrorY == o.mirrorY && world.m == o.world.m;
}

const std::vector<WorldDrawItem>& CollectWorldDrawList() {
  KeptWorldList& kept = RunState<KeptWorldList>();
  Update(kept);
  kept.seen = Node::EndLayoutGeneration();
  return kept.sorted;
}

}  // namespace eng
