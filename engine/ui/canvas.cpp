/*
 * Keeps the run's list of enabled canvases, fits overlay canvases to the screen, and works out
 * what the ancestors of a node do to its opacity, hits and clipping. Enabling a canvas registers
 * it and sizes its rect, and Sorted later turns the registry into the drawing order. A
 * CanvasScaler has no effect by itself: it asks its canvas to run ApplyScreen, which reads the
 * scale back from it. The free functions at the end keep no state and walk the parent chain on
 * every call.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/native/device_info.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "engine/ui/ui.h"

namespace eng::ui {
namespace {

// Enabled canvases of this run, in the order they were enabled.
struct CanvasOrder {
  std::vector<Ref<Canvas>> canvases;
};

std::vector<Ref<Canvas>>& Registry() { return RunState<CanvasOrder>().canvases; }

Vec2 ScreenSize() {
  DeviceInfo d = Device();
  return {static_cast<float>(std::max(d.screenWidth, 0)), static_cast<float>(std::max(d.screenHeight, 0))};
}

}  // namespace

void Canvas::SetScaleFactor(float scale) {
  scaleFactor_ = scale;
  ApplyScreen();
}

// The rect gets the screen size divided by the scale and is then scaled up again, so it covers the
// screen exactly. At scale 2 a 1080 x 1920 screen gives a 540 x 960 rect. A scaler's result is
// stored in scaleFactor_, replacing a value set by hand.
void Canvas::ApplyScreen() {
  RectTransform* r = node().rect();
  if (!r || renderMode == RenderMode::WorldSpace) return;  // a world canvas keeps its own rect
  float scale = scaleFactor_;
  if (auto* scaler = node().Get<CanvasScaler>(); scaler && scaler->isActiveAndEnabled()) {
    scale = scaler->ScaleFor(ScreenSize());
    scaleFactor_ = scale;
  }
  // Written as a negation so that NaN is caught along with zero and negative scales; the size
  // below divides by it.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  Vec2 screen = ScreenSize();
  r->SetPivot({0.5f, 0.5f});
  r->SetLocalScale({scale, scale, 1});
  r->SetAnchoredPosition(screen * 0.5f);
  r->SetSizeDelta(screen * (1 / scale));
}

std::vector<Canvas*> Canvas::Sorted() {
  auto& reg = Registry();
  // Dead references go first, since the loop below dereferences every entry.
  std::erase_if(reg, [](const Ref<Canvas>& c) { return !c; });
  std::vector<Canvas*> out;
  for (auto& c : reg) {
    if (!c->isActiveAndEnabled()) continue;
    Node* p = c->node().parent();
    if (p && Canvas::Of(*p)) continue;  // nested: drawn with the outer canvas
    out.push_back(c.get());
  }
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

Canvas* Canvas::Of(const Node& node) {
  for (const Node* n = &node; n; n = n->parent())
    if (Canvas* c = n->Get<Canvas>()) return c;
  return nullptr;
}

Camera* Canvas::ViewCamera() const {
  if (renderMode != RenderMode::WorldSpace) return nullptr;
  return worldCamera ? worldCamera.get() : Camera::Main();
}

void Canvas::VisitRefs(RefVisitor& v) { v(worldCamera); }

void Canvas::Awake() { EnsureInstalled(); }

void Canvas::OnEnable() {
  auto& reg = Registry();
  // A canvas already in the list keeps its place, which decides ties in Sorted.
  if (std::find(reg.begin(), reg.end(), Ref<Canvas>(this)) == reg.end()) reg.emplace_back(this);
  ApplyScreen();
}

void Canvas::OnDisable() {
  auto& reg = Registry();
  std::erase_if(reg, [this](const Ref<Canvas>& c) { return c.get() == this || !c; });
}

float CanvasScaler::ScaleFor(Vec2 screen) const {
  // The logarithms below need positive ratios, so an empty screen or reference gives scale 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  float m = Clamp01F(matchWidthOrHeight);
  // Blend in log space, so matching half-way between a wide and a tall screen is symmetric.
  float logW = std::log2(screen.x / referenceResolution.x);
  float logH = std::log2(screen.y / referenceResolution.y);
  // With a 1080 x 1920 reference and a 2160 x 1920 screen, logW is 1 and logH is 0: matching the
  // width gives 2, the height 1, and half-way about 1.41.
  return std::exp2(logW + (logH - logW) * m);
}

void CanvasScaler::OnEnable() {
  if (auto* c = node().Get<Canvas>()) c->ApplyScreen();
}

void CanvasScaler::OnDisable() {
  if (auto* c = node().Get<Canvas>()) c->ApplyScreen();
}

void OpacityGroup::SetAlpha(float a) {
  // NaN counts as fully transparent. Comparing after the clamp means a call that changes nothing
  // does not mark the node.
  const float now = std::isnan(a) ? 0 : Clamp01F(a);
  if (now == alpha_) return;
  alpha_ = now;
  Node::TouchDrawOf(*this);
}

// A node without a rect yields a zero-sized one at its position, so callers need no special case.
Rect WorldRect(const Node& node) {
  RectTransform* r = node.rect();
  if (!r) {
    Vec3 p = node.transform().position();
    return {p.x, p.y, 0, 0};
  }
  return CornerBounds(r->WorldCorners());
}

Rect CornerBounds(const std::array<Vec3, 4>& c) {
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& v : c) {
    x0 = std::min(x0, v.x);
    x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y);
    y1 = std::max(y1, v.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

float GroupAlpha(const Node& node) {
  float a = 1;
  for (const Node* n = &node; n; n = n->parent())
    for (OpacityGroup* g : n->GetAll<OpacityGroup>())
      if (g->enabled()) a *= g->alpha();
  return a;
}

bool GroupsBlockRaycasts(const Node& node) {
  for (const Node* n = &node; n; n = n->parent())
    for (OpacityGroup* g : n->GetAll<OpacityGroup>())
      if (g->enabled() && !g->blocksRaycasts) return false;
  return true;
}

bool GroupsAllowInteraction(const Node& node) {
  for (const Node* n = &node; n; n = n->parent())
    for (OpacityGroup* g : n->GetAll<OpacityGroup>())
      if (g->enabled() && !g->interactable) return false;
  return true;
}

// The walk starts at the parent, so a mask does not clip its own node. Masks that do not overlap
// give a zero-sized rect rather than no value: spans 0..100 and 150..200 end as width 0, which
// means everything is clipped, while no value means nothing is.
std::optional<Rect> MaskClip(const Node& node) {
  std::optional<Rect> clip;
  for (const Node* n = node.parent(); n; n = n->parent()) {
    Mask* m = n->Get<Mask>();
    if (!m || !m->enabled()) continue;
    Rect r = WorldRect(*n);
    if (!clip) {
      clip = r;
      continue;
    }
    float x0 = std::max(clip->xMin(), r.xMin()), y0 = std::max(clip->yMin(), r.yMin());
    float x1 = std::min(clip->xMax(), r.xMax()), y1 = std::min(clip->yMax(), r.yMax());
    clip = Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
  }
  return clip;
}

}  // namespace eng::ui
