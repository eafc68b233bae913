#include "engine/ui/draw_list.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/anim/sprite_renderer.h"
#include "engine/runtime/engine.h"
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

// Where a node's items begin: the batch it draws into, its first item there
// and the first batch its subtree opens. Spans are kept relative to the
// parent's, so a subtree copied as a block keeps those below it right.
struct Place {
  size_t batch = 0, begin = 0, liftBase = 0;
};

// Everything a canvas's walk reads that no node stamp covers: where the
// canvas is, and the camera a world canvas is seen through.
struct CanvasKey {
  bool world = false;
  int order = 0;
  std::array<float, 16> rootWorld{};
  const Camera* camera = nullptr;
  Vec3 cameraAt{};
  float unitsPerPixel = 0;
  Vec2 screen{};
  bool operator==(const CanvasKey&) const = default;
};

// One canvas as it was last built: its own batch first, then those its
// draw-order groups opened, in walk order.
struct CanvasBuild {
  Canvas* canvas = nullptr;
  CanvasKey key;
  std::vector<Batch> batches;
};

struct KeptDrawList {
  uint64_t seen = 0;  // the generation the builds below are up to
  std::vector<CanvasBuild> canvases;
  std::vector<DrawItem> items;
};

CanvasKey KeyOf(Canvas& c, const Projection& project) {
  CanvasKey k;
  k.world = c.renderMode == RenderMode::WorldSpace;
  k.order = c.sortOrder;
  k.rootWorld = c.node().transform().LocalToWorld().m;
  if (const Camera* cam = project.camera) {
    k.camera = cam;
    k.cameraAt = cam->node().transform().position();
    k.unitsPerPixel = cam->WorldUnitsPerPixel();
    k.screen = cam->WorldToScreenPoint(k.cameraAt);  // the screen's centre: moves with its size
  }
  return k;
}

std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b) {
  if (!a) return b;
  float x0 = std::max(a->xMin(), b.xMin()), y0 = std::max(a->yMin(), b.yMin());
  float x1 = std::min(a->xMax(), b.xMax()), y1 = std::min(a->yMax(), b.yMax());
  return Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// What the walk hands down to a node's children.
struct Context {
  float alpha = 1;
  bool blocks = true;
  std::optional<Rect> clip;
  const Mat4* parentWorld = nullptr;
  bool forced = true;   // a node above changed itself: nothing below is kept
  Place now, before;    // the parent's place in this build and in the last one
};

struct Walk {
  Canvas* canvas;
  Projection project;
  std::vector<Batch>& batches;
  const std::vector<Batch>* last;  // the canvas's last build; none: everything is visited
  uint64_t seen;
  float pixelsPerUnit = project.pixelsPerUnit();

  void AddGraphic(Node& n, size_t batch, const std::array<Vec3, 4>& corners, const Rect& bounds, const Context& c,
                  bool visible) {
    Graphic* g = nullptr;
    n.ForEachComponent([&](Component* comp) {
      if (!g)
        if (auto* gr = dynamic_cast<Graphic*>(comp); gr && gr->enabled()) g = gr;
    });
    if (!g) return;  // one graphic per node
    DrawItem item;
    item.graphic = g;
    item.node = &n;
    item.canvas = canvas;
    item.sortOrder = batches[batch].order;
    item.corners = corners;
    item.bounds = bounds;
    item.groupAlpha = c.alpha;
    const Color color = g->color;
    item.color = color.WithAlpha(color.a * c.alpha);
    item.clip = c.clip;
    item.visible = visible;
    item.blocksRaycasts = c.blocks;
    item.pixelsPerUnit = pixelsPerUnit;
    batches[batch].items.push_back(item);
  }

  // A plain object's sprite inside an overlay canvas: its world rectangle
  // projected like the rects around it, drawn but never hit.
  void AddSprite(Node& n, size_t batch, const Mat4& world, const Context& c) {
    auto* r = n.Get<SpriteRenderer>();
    if (!r || !r->enabled() || r->color.get().a <= 0) return;
    Rect rect;
    DrawItem item;
    if (!r->WorldRect(world, rect, item.mirrorX, item.mirrorY)) return;
    const float z = world.at(2, 3);
    item.corners = {project(Vec3{rect.xMin(), rect.yMin(), z}), project(Vec3{rect.xMin(), rect.yMax(), z}),
                    project(Vec3{rect.xMax(), rect.yMax(), z}), project(Vec3{rect.xMax(), rect.yMin(), z})};
    item.sprite = r;
    item.node = &n;
    item.canvas = canvas;
    item.sortOrder = batches[batch].order;
    item.bounds = CornerBounds(item.corners);
    item.groupAlpha = c.alpha;
    const Color color = r->color;
    item.color = color.WithAlpha(color.a * c.alpha);
    item.clip = c.clip;
    item.blocksRaycasts = false;
    item.pixelsPerUnit = pixelsPerUnit;
    batches[batch].items.push_back(item);
  }

  // An unchanged subtree: its items and the batches it opened, as they were.
  void Keep(Node& n, const Context& c) {
    Node::DrawSpan& s = n.uiSpan;
    const std::vector<DrawItem>& from = (*last)[c.before.batch].items;
    std::vector<DrawItem>& to = batches[c.now.batch].items;
    const size_t begin = to.size(), liftBase = batches.size();
    to.insert(to.end(), from.begin() + static_cast<ptrdiff_t>(c.before.begin + s.begin),
              from.begin() + static_cast<ptrdiff_t>(c.before.begin + s.end));
    const size_t end = to.size();
    // Pushing batches may move them, and `to` with them.
    for (size_t b = c.before.liftBase + s.liftBegin; b < c.before.liftBase + s.liftEnd; ++b)
      batches.push_back((*last)[b]);
    s = {static_cast<uint32_t>(begin - c.now.begin), static_cast<uint32_t>(end - c.now.begin),
         static_cast<uint32_t>(liftBase - c.now.liftBase), static_cast<uint32_t>(batches.size() - c.now.liftBase)};
  }

  // The parent's world matrix comes down the walk, so each node's is one
  // product instead of a climb to the root.
  void Visit(Node& n, Context c) {
    if (!n.activeSelf()) return;
    // Plain objects mix with interface ones: pictures and holders in a world
    // canvas, models shown in interface cells in an overlay one.
    if (!c.forced && n.drawStamp() <= seen) return Keep(n, c);
    const bool isRoot = c.parentWorld == nullptr;
    const Node::DrawSpan was = n.uiSpan;
    const Place parent = c.now;
    // Where the node was entered, now and in the last build.
    Place now{c.now.batch, batches[c.now.batch].items.size(), batches.size()};
    Place before{c.before.batch, c.before.begin + was.begin, c.before.liftBase + was.liftBegin};
    c.forced = c.forced || n.drawSelfStamp() > seen;
    const Mat4 world = isRoot ? n.transform().LocalToWorld() : *c.parentWorld * n.transform().LocalMatrix();
    n.ForEachComponent([&](Component* comp) {
      auto* g = dynamic_cast<OpacityGroup*>(comp);
      if (!g || !g->enabled()) return;
      c.alpha *= g->alpha();
      if (!g->blocksRaycasts) c.blocks = false;
    });
    Place draws = now, drewBefore = before;
    if (!isRoot) {
      DrawOrderGroup* d = n.Get<DrawOrderGroup>();
      if (d && d->enabled() && d->overrideSorting) {
        batches.push_back({batches[now.batch].world, d->order, {}});
        draws = {batches.size() - 1, 0, batches.size()};
        // Unchanged itself, it opened its batch first last time too.
        drewBefore = {before.liftBase, 0, before.liftBase + 1};
      }
    }
    if (n.rect()) {
      std::array<Vec3, 4> corners = n.rect()->CornersUnder(world);
      for (Vec3& p : corners) p = project(p);
      const Rect bounds = CornerBounds(corners);
      Mask* mask = n.Get<Mask>();
      const bool masking = mask && mask->enabled();
      AddGraphic(n, draws.batch, corners, bounds, c, !(masking && !mask->showMaskGraphic));
      if (masking) c.clip = Intersect(c.clip, bounds);
    } else if (!project.camera) {
      AddSprite(n, draws.batch, world, c);
    }
    c.parentWorld = &world;
    c.now = draws;
    c.before = drewBefore;
    for (size_t i = 0, count = n.childCount(); i < count; ++i) Visit(*n.child(i), c);
    n.uiSpan = {static_cast<uint32_t>(now.begin - parent.begin),
                static_cast<uint32_t>(batches[now.batch].items.size() - parent.begin),
                static_cast<uint32_t>(now.liftBase - parent.liftBase),
                static_cast<uint32_t>(batches.size() - parent.liftBase)};
  }
};

// The span a root is entered with is absolute: its parent's place is zero.
void BuildCanvas(CanvasBuild& build, Canvas& canvas, const Projection& project, std::vector<Batch> last,
                 bool keepAny, uint64_t seen) {
  build.batches.clear();
  build.batches.push_back({build.key.world, canvas.sortOrder, {}});
  Walk w{&canvas, project, build.batches, keepAny ? &last : nullptr, seen};
  Context c;
  c.forced = !keepAny;
  w.Visit(canvas.node(), c);
}

void Flatten(KeptDrawList& kept) {
  std::vector<const Batch*> batches;
  size_t count = 0;
  for (const CanvasBuild& c : kept.canvases)
    for (const Batch& b : c.batches) {
      batches.push_back(&b);
      count += b.items.size();
    }
  std::stable_sort(batches.begin(), batches.end(), [](const Batch* a, const Batch* b) {
    return a->world != b->world ? a->world : a->order < b->order;
  });
  kept.items.clear();
  kept.items.reserve(count);
  for (const Batch* b : batches) kept.items.insert(kept.items.end(), b->items.begin(), b->items.end());
}

}  // namespace

const std::vector<DrawItem>& CollectDrawList() {
  KeptDrawList& kept = RunState<KeptDrawList>();
  std::vector<CanvasBuild> last = std::move(kept.canvases);
  kept.canvases.clear();
  bool changed = false;
  size_t next = 0;  // canvases mostly keep their place, so the search starts there
  for (Canvas* c : Canvas::Sorted()) {
    const Projection project{c->renderMode == RenderMode::WorldSpace ? c->ViewCamera() : nullptr};
    if (c->renderMode == RenderMode::WorldSpace && !project.camera) continue;  // nothing sees it
    CanvasBuild build{c, KeyOf(*c, project), {}};
    auto found = std::find_if(last.begin() + static_cast<ptrdiff_t>(std::min(next, last.size())), last.end(),
                              [&](const CanvasBuild& b) { return b.canvas == c; });
    if (found == last.end())
      found = std::find_if(last.begin(), last.end(), [&](const CanvasBuild& b) { return b.canvas == c; });
    const bool had = found != last.end();
    changed = changed || !had || found - last.begin() != static_cast<ptrdiff_t>(kept.canvases.size());
    const bool sameKey = had && found->key == build.key;
    if (sameKey && c->node().drawStamp() <= kept.seen) {
      build.batches = std::move(found->batches);
    } else {
      BuildCanvas(build, *c, project, had ? std::move(found->batches) : std::vector<Batch>{}, sameKey, kept.seen);
      changed = true;
    }
    if (had) next = static_cast<size_t>(found - last.begin()) + 1;
    kept.canvases.push_back(std::move(build));
  }
  if (changed || kept.canvases.size() != last.size()) Flatten(kept);
  // Every stamp read so far is at or below this generation.
  kept.seen = Node::EndLayoutGeneration();
  return kept.items;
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
