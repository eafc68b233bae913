#include "engine/gfx/world_draw_list.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/sprite_renderer.h"
#include "engine/gfx/mesh.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"

namespace eng {
namespace {

// Size in world units before the node's scale.
Vec2 BaseSize(const SpriteRenderer& r) {
  if (r.size.x > 0 && r.size.y > 0) return r.size;
  const ui::Sprite* s = r.sprite.get();
  if (s && s->width > 0 && s->height > 0 && s->pixelsPerUnit > 0)
    return {s->width / s->pixelsPerUnit, s->height / s->pixelsPerUnit};
  return {1, 1};
}

// The world rectangle of a renderer on its node, or false when it has no area.
bool Place(const SpriteRenderer& r, const Mat4& m, WorldDrawItem& item) {
  // Column lengths are the world scale; the signs of the diagonal tell a turn-over.
  const float sx = std::hypot(m.at(0, 0), m.at(1, 0), m.at(2, 0));
  const float sy = std::hypot(m.at(0, 1), m.at(1, 1), m.at(2, 1));
  const Vec2 base = BaseSize(r);
  const float w = base.x * sx, h = base.y * sy;
  if (!(w > 0) || !(h > 0)) return false;
  item.mirrorX = m.at(0, 0) < 0;
  item.mirrorY = m.at(1, 1) < 0;
  Vec2 pivot = r.sprite ? r.sprite->pivot : Vec2{0.5f, 0.5f};
  if (item.mirrorX) pivot.x = 1 - pivot.x;
  if (item.mirrorY) pivot.y = 1 - pivot.y;
  item.rect = {m.at(0, 3) - pivot.x * w, m.at(1, 3) - pivot.y * h, w, h};
  return true;
}

// The parent's world matrix comes down the walk, so each node's is one
// product instead of a climb to the root.
void Walk(Node& n, const Mat4* parentWorld, std::vector<WorldDrawItem>& out) {
  // Overlay canvases draw their own subtrees; sprites inside a world canvas stay here.
  const ui::Canvas* canvas = n.Get<ui::Canvas>();
  if (!n.activeSelf() || (canvas && canvas->renderMode == ui::RenderMode::ScreenSpaceOverlay)) return;
  const Mat4 world = parentWorld ? *parentWorld * n.transform().LocalMatrix() : n.transform().LocalToWorld();
  SpriteRenderer* r = n.Get<SpriteRenderer>();
  if (r && r->enabled() && r->color.a > 0) {
    WorldDrawItem item{.renderer = r, .node = &n, .sortingOrder = r->sortingOrder,
                       .treeIndex = static_cast<int>(out.size())};
    if (Place(*r, world, item)) out.push_back(item);
  }
  // A mesh without a material, or one wholly transparent, shows nothing.
  MeshRenderer* mr = n.Get<MeshRenderer>();
  if (mr && mr->enabled() && mr->material && mr->material->color.a > 0) {
    const MeshFilter* filter = n.Get<MeshFilter>();
    if (filter && filter->mesh && !filter->mesh->triangles().empty())
      out.push_back({.meshRenderer = mr, .mesh = filter->mesh.get(), .node = &n, .sortingOrder = mr->sortingOrder,
                     .treeIndex = static_cast<int>(out.size()), .world = world});
  }
  for (size_t i = 0; i < n.childCount(); ++i) Walk(*n.child(i), &world, out);
}

}  // namespace

void CollectWorldDrawList(std::vector<WorldDrawItem>& out) {
  out.clear();
  for (Node* root : World::Current().Roots()) Walk(*root, nullptr, out);
  std::sort(out.begin(), out.end(), [](const WorldDrawItem& a, const WorldDrawItem& b) {
    return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.treeIndex < b.treeIndex;
  });
}

std::vector<WorldDrawItem> CollectWorldDrawList() {
  std::vector<WorldDrawItem> out;
  CollectWorldDrawList(out);
  return out;
}

}  // namespace eng
