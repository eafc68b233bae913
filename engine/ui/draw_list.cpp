#include "engine/ui/draw_list.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/scene/camera.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace eng::ui {
namespace {

struct Batch {
  bool world;  // world canvases draw under every overlay canvas
  int order;
  std::vector<DrawItem> items;
};

// From a canvas's world units to screen pixels: the identity for an overlay
// canvas, the camera for a world canvas.
struct Projection {
  const Camera* camera = nullptr;

  Vec3 operator()(Vec3 p) const {
    if (!camera) return p;
    const Vec2 s = camera->WorldToScreenPoint(p);
    return {s.x, s.y, 0};
  }
  float pixelsPerUnit() const {
    if (!camera) return 1;
    const float upp = camera->WorldUnitsPerPixel();
    return upp > 0 ? 1 / upp : 0;
  }
};

// The canvas that draws a node: the outermost one up the tree, since nested
// canvases draw with their outer one.
const Canvas* DrawingCanvas(const Node& node) {
  const Canvas* found = nullptr;
  for (const Node* n = &node; n; n = n->parent())
    if (const Canvas* c = n->Get<Canvas>()) found = c;
  return found;
}

struct Walk {
  Canvas* canvas;
  Projection project;
  std::vector<Batch>& batches;
  float pixelsPerUnit = project.pixelsPerUnit();

  std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b) {
    if (!a) return b;
    float x0 = std::max(a->xMin(), b.xMin()), y0 = std::max(a->yMin(), b.yMin());
    float x1 = std::min(a->xMax(), b.xMax()), y1 = std::min(a->yMax(), b.yMax());
    return Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
  }

  void AddGraphic(Node& n, size_t batch, const std::array<Vec3, 4>& corners, const Rect& bounds, float alpha,
                  bool blocks, const std::optional<Rect>& clip, bool visible) {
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
      item.visible = visible;
      item.blocksRaycasts = blocks;
      item.pixelsPerUnit = pixelsPerUnit;
      batches[batch].items.push_back(item);
      break;  // one graphic per node
    }
  }

  // The parent's world matrix comes down the walk, so each node's is one
  // product instead of a climb to the root.
  void Visit(Node& n, size_t batch, float alpha, bool blocks, std::optional<Rect> clip, const Mat4* parentWorld) {
    if (!n.activeSelf()) return;
    // A plain object ends an overlay canvas's walk; a world canvas's objects
    // mix plain ones (pictures, holders) with interface ones.
    if (!n.rect() && !project.camera) return;
    const bool isRoot = parentWorld == nullptr;
    const Mat4 world = isRoot ? n.transform().LocalToWorld() : *parentWorld * n.transform().LocalMatrix();
    for (OpacityGroup* g : n.GetAll<OpacityGroup>()) {
      if (!g->enabled()) continue;
      alpha *= g->alpha();
      if (!g->blocksRaycasts) blocks = false;
    }
    if (!isRoot) {
      DrawOrderGroup* d = n.Get<DrawOrderGroup>();
      if (d && d->enabled() && d->overrideSorting) {
        batches.push_back({batches[batch].world, d->order, {}});
        batch = batches.size() - 1;
      }
    }
    if (n.rect()) {
      std::array<Vec3, 4> corners = n.rect()->CornersUnder(world);
      for (Vec3& c : corners) c = project(c);
      const Rect bounds = CornerBounds(corners);
      Mask* mask = n.Get<Mask>();
      const bool masking = mask && mask->enabled();
      AddGraphic(n, batch, corners, bounds, alpha, blocks, clip, !(masking && !mask->showMaskGraphic));
      if (masking) clip = Intersect(clip, bounds);
    }
    for (Node* ch : n.Children()) Visit(*ch, batch, alpha, blocks, clip, &world);
  }
};

}  // namespace

std::vector<DrawItem> CollectDrawList() {
  std::vector<Batch> batches;
  for (Canvas* c : Canvas::Sorted()) {
    const bool world = c->renderMode == RenderMode::WorldSpace;
    Projection project{world ? c->ViewCamera() : nullptr};
    if (world && !project.camera) continue;  // nothing sees it
    batches.push_back({world, c->sortOrder, {}});
    Walk w{c, project, batches};
    w.Visit(c->node(), batches.size() - 1, 1, true, std::nullopt, nullptr);
  }
  std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
    return a.world != b.world ? a.world : a.order < b.order;
  });
  std::vector<DrawItem> out;
  for (auto& b : batches) out.insert(out.end(), b.items.begin(), b.items.end());
  return out;
}

std::array<Vec3, 4> ScreenCorners(const Node& node) {
  std::array<Vec3, 4> corners;
  if (RectTransform* r = node.rect())
    corners = r->WorldCorners();
  else
    corners.fill(node.transform().position());
  const Canvas* c = DrawingCanvas(node);
  const Projection project{c ? c->ViewCamera() : nullptr};
  for (Vec3& p : corners) p = project(p);
  return corners;
}

Vec2 ScreenCentre(const Node& node) {
  const std::array<Vec3, 4> c = ScreenCorners(node);
  return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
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
