#include "engine/ui/draw_list.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace eng::ui {
namespace {

struct Batch {
  int order;
  std::vector<DrawItem> items;
};

struct Walk {
  Canvas* canvas;
  std::vector<Batch>& batches;

  std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b) {
    if (!a) return b;
    float x0 = std::max(a->xMin(), b.xMin()), y0 = std::max(a->yMin(), b.yMin());
    float x1 = std::min(a->xMax(), b.xMax()), y1 = std::min(a->yMax(), b.yMax());
    return Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
  }

  // The parent's world matrix comes down the walk, so each node's is one
  // product instead of a climb to the root.
  void Visit(Node& n, size_t batch, float alpha, bool blocks, std::optional<Rect> clip, const Mat4* parentWorld) {
    if (!n.activeSelf() || !n.rect()) return;
    const bool isRoot = parentWorld == nullptr;
    const Mat4 world = isRoot ? n.transform().LocalToWorld() : *parentWorld * n.transform().LocalMatrix();
    const std::array<Vec3, 4> corners = n.rect()->CornersUnder(world);
    const Rect bounds = CornerBounds(corners);
    for (OpacityGroup* g : n.GetAll<OpacityGroup>()) {
      if (!g->enabled()) continue;
      alpha *= g->alpha();
      if (!g->blocksRaycasts) blocks = false;
    }
    if (!isRoot) {
      DrawOrderGroup* d = n.Get<DrawOrderGroup>();
      if (d && d->enabled() && d->overrideSorting) {
        batches.push_back({d->order, {}});
        batch = batches.size() - 1;
      }
    }
    Mask* mask = n.Get<Mask>();
    bool masking = mask && mask->enabled();
    for (Graphic* g : n.GetAll<Graphic>()) {
      if (!g->enabled()) continue;
      DrawItem item;
      item.graphic = g;
      item.node = &n;
      item.canvas = canvas;
      item.sortOrder = batches[batch].order;
      item.corners = corners;
      item.bounds = bounds;
      item.groupAlpha = alpha;
      item.color = g->color.WithAlpha(g->color.a * alpha);
      item.clip = clip;
      item.visible = !(masking && !mask->showMaskGraphic);
      item.blocksRaycasts = blocks;
      batches[batch].items.push_back(item);
      break;  // one graphic per node
    }
    if (masking) clip = Intersect(clip, bounds);
    for (Node* ch : n.Children()) Visit(*ch, batch, alpha, blocks, clip, &world);
  }
};

}  // namespace

std::vector<DrawItem> CollectDrawList() {
  std::vector<Batch> batches;
  for (Canvas* c : Canvas::Sorted()) {
    batches.push_back({c->sortOrder, {}});
    Walk w{c, batches};
    w.Visit(c->node(), batches.size() - 1, 1, true, std::nullopt, nullptr);
  }
  std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) { return a.order < b.order; });
  std::vector<DrawItem> out;
  for (auto& b : batches) out.insert(out.end(), b.items.begin(), b.items.end());
  return out;
}

bool CornersContain(const std::array<Vec3, 4>& c, Vec2 p) {
  // A rect without area holds nothing (it must not catch every tap on its line).
  float area = 0;
  for (int i = 0; i < 4; ++i) {
    Vec3 a = c[static_cast<size_t>(i)], b = c[static_cast<size_t>((i + 1) % 4)];
    area += a.x * b.y - b.x * a.y;
  }
  if (std::abs(area) < 1e-6f) return false;
  // Inside when on the same side of all four edges (either winding, edges included).
  bool pos = false, neg = false;
  for (int i = 0; i < 4; ++i) {
    Vec3 a = c[static_cast<size_t>(i)], b = c[static_cast<size_t>((i + 1) % 4)];
    float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross > 1e-4f) pos = true;
    if (cross < -1e-4f) neg = true;
  }
  return !(pos && neg);
}

}  // namespace eng::ui
