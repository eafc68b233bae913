// Dragging a decoration in edit mode: it stays inside the farm area, and a
// finger held near a screen edge scrolls the view so the decoration travels
// with it until it meets a bound.
#include <algorithm>
#include <cmath>
#include <limits>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/native/device_info.h"
#include "engine/runtime/engine.h"
#include "farm/decoration_move_script.h"
#include "farm/slideable_panel_script.h"

namespace sheep {
namespace {

bool Approximately(float a, float b) {
  // The tolerance grows with the values: around 2000 it is 0.002. The tiny floor is there for
  // zero, where a relative tolerance would be 0 and the strict comparison would call 0 and 0
  // different.
  const float tolerance = std::max(1e-6f * std::max(std::abs(a), std::abs(b)),
                                   8 * std::numeric_limits<float>::denorm_min());
  return std::abs(a - b) < tolerance;
}
// Rounding can leave a clamped position a hair short of its bound; these two still count it as
// there.
bool AtOrBelow(float v, float bound) { return v <= bound || Approximately(v, bound); }
bool AtOrAbove(float v, float bound) { return v >= bound || Approximately(v, bound); }

// The minimum is compared first, so crossed limits still give one answer.
float ClampMinFirst(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool Finite(eng::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void DecorationMoveScriptMoveHelperScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(decorationMoveScript);
  v(slideablePanelScript);
  v(extraDraggingArea);
  v(myCanvas);
  v(camera);
}

void DecorationMoveScriptMoveHelperScript::Start() {
  isDragging = false;
  // OnPointerDown tries this again, in case there is no main camera yet at this point.
  if (!camera) camera = eng::Camera::Main();
}

void DecorationMoveScriptMoveHelperScript::OnDisable() {
  // Destroyed or hidden mid-hold (a redraw): leave the canvas as it was.
  if (isDragging) EndHold(false);
}

void DecorationMoveScriptMoveHelperScript::OnPointerDown(const eng::ui::PointerEvent& e) {
  DecorationMoveScript* decoration = decorationMoveScript.get();
  if (!decoration) return;
  if (!camera) camera = eng::Camera::Main();
  ClearReached();
  // Must be set before the routine starts, since DragRoutine runs only while it is true.
  isDragging = true;
  pointerPosition = {e.position.x, e.position.y, 0};
  // Keeps the decoration from jumping under the finger. Grabbed at world (120, 80) while standing
  // at (100, 50), it has the offset (20, 30); a finger at (150, 90) then puts it at (130, 60).
  grabOffset = camera ? camera->ScreenToWorldPoint(e.position) - decoration->node().transform().position()
                      : eng::Vec3{};
  // A broken offset would make DragStep refuse every move of this hold; with zero the decoration
  // simply centres on the finger.
  if (!Finite(grabOffset)) grabOffset = {};
  if (extraDraggingArea) extraDraggingArea->SetActive(true);
  if (myCanvas) {
    // Saved before it is overwritten, because EndHold writes this value back.
    savedCanvasOrder_ = myCanvas->sortOrder;
    myCanvas->sortOrder = kDraggingCanvasOrder;
  }
  // Two routines at once would scroll the view twice per frame.
  StopRoutine(dragRoutine_);
  dragRoutine_ = StartRoutine(DragRoutine(), "decoration drag");
  PlaySound(kPickUpSound);
}

void DecorationMoveScriptMoveHelperScript::OnDrag(const eng::ui::PointerEvent& e) {
  if (!isDragging) return;
  pointerPosition = {e.position.x, e.position.y, 0};
  DragStep();
}

void DecorationMoveScriptMoveHelperScript::OnPointerUp(const eng::ui::PointerEvent&) {
  // OnEndDrag is routed here as well, so one release can arrive twice. The flag lets only the
  // first end the hold and play the drop sound.
  if (isDragging) EndHold(true);
}

void DecorationMoveScriptMoveHelperScript::EndHold(bool playDrop) {
  isDragging = false;
  if (extraDraggingArea) extraDraggingArea->SetActive(false);
  if (myCanvas) myCanvas->sortOrder = savedCanvasOrder_;
  StopRoutine(dragRoutine_);
  ClearReached();
  if (playDrop) PlaySound(kDropSound);
}

// Steps once per frame even when no drag event comes, so the view keeps scrolling under a finger
// that rests near an edge.
eng::Task<> DecorationMoveScriptMoveHelperScript::DragRoutine() {
  while (isDragging) {
    DragStep();
    eng::NextFrame frame;
    co_await frame;
  }
}

std::optional<DecorationMoveScriptMoveHelperScript::AllowedArea>
DecorationMoveScriptMoveHelperScript::ComputeAllowedArea() const {
  const SlideablePanelScript* view = slideablePanelScript.get();
  const eng::Node* content = view ? view->containerTransform.get() : nullptr;
  const eng::RectTransform* rect = content ? content->rect() : nullptr;
  if (!rect) return std::nullopt;
  // The area is worked out in world units around the content's position, with the margins scaled
  // like the content. At the origin with scale 1 and a size of 4000 by 4000, x runs from -1500 to
  // 1500 and y from -1500 to 500, the top margin being larger.
  const eng::Vec3 c = content->transform().position();
  const eng::Vec3 s = content->transform().lossyScale();
  const eng::Vec2 size = rect->size();
  return AllowedArea{c.x - s.x * (size.x / 2 - kSideMargin), c.x + s.x * (size.x / 2 - kSideMargin),
                     c.y - s.y * (size.y / 2 - kSideMargin), c.y + s.y * (size.y / 2 - kTopMargin)};
}

// Places the decoration first, then scrolls the camera. The scroll shifts the world point under
// the finger, so the next step finds a new wanted position and the decoration travels along.
void DecorationMoveScriptMoveHelperScript::DragStep() {
  DecorationMoveScript* decoration = decorationMoveScript.get();
  eng::Camera* cam = camera.get();
  const std::optional<AllowedArea> area = ComputeAllowedArea();
  if (!decoration || !cam || !area) return;
  const eng::Vec3 wanted = cam->ScreenToWorldPoint({pointerPosition.x, pointerPosition.y}) - grabOffset;
  // A broken camera or pointer must not move the decoration, let alone save the move.
  if (!std::isfinite(wanted.x) || !std::isfinite(wanted.y)) return;
  eng::Transform& t = decoration->node().transform();
  t.SetPosition({ClampMinFirst(wanted.x, area->minX, area->maxX), ClampMinFirst(wanted.y, area->minY, area->maxY), 0});
  // Written on each step, so the record is current even when OnDisable cuts the hold short.
  decoration->StorePositionInRecord();

  const eng::Vec3 p = t.position();
  // Must come before the scrolling, which reads these flags.
  UpdateReached(p, *area);
  // The axes are judged separately: a decoration pressed against the left bound can still scroll
  // the view up or down.
  const bool xAtBound = AtOrBelow(p.x, area->minX) || AtOrAbove(p.x, area->maxX);
  const bool yAtBound = AtOrBelow(p.y, area->minY) || AtOrAbove(p.y, area->maxY);
  const eng::DeviceInfo screen = eng::Device();
  if (!xAtBound) ScrollHorizontally(pointerPosition.x, static_cast<float>(screen.screenWidth));
  if (!yAtBound) ScrollVertically(pointerPosition.y, static_cast<float>(screen.screenHeight));
}

// Only sets flags, so a reached side stays blocked after the decoration moves off it, until a
// scroll the opposite way or ClearReached frees it.
void DecorationMoveScriptMoveHelperScript::UpdateReached(eng::Vec3 p, const AllowedArea& a) {
  if (AtOrBelow(p.x, a.minX)) reachedLeftBound = true;
  if (AtOrAbove(p.x, a.maxX)) reachedRightBound = true;
  if (AtOrAbove(p.y, a.maxY)) reachedTopBound = true;
  if (AtOrBelow(p.y, a.minY)) reachedBottomBound = true;
}

void DecorationMoveScriptMoveHelperScript::ClearReached() {
  reachedLeftBound = reachedRightBound = reachedTopBound = reachedBottomBound = false;
}

namespace {

// One band of one axis: `depth` is how far the finger is into the band (> 0
// inside it), `toward` -1 or +1 the direction the camera moves.
struct Band {
  float depth;
  float toward;
};

// Moves one camera coordinate toward its pan limit, or onto it when it is there.
float ScrollCoordinate(float camera, float limit, Band band, float speed, float orthographicSize) {
  // The limit is passed first, so for a camera moving down this asks whether the limit is at or
  // above the camera. A camera already past the limit is brought back onto it.
  const bool atLimit = band.toward < 0 ? AtOrAbove(limit, camera) : AtOrBelow(limit, camera);
  if (atLimit) return limit;
  // Frame time keeps the speed independent of the frame rate, and the camera size keeps it even
  // across zoom levels. A depth of 100 at speed 0.01, 0.02 seconds and size 500 gives a step of
  // 10.
  const float step = std::max(band.depth * speed * static_cast<float>(eng::Time::deltaTime()) * orthographicSize, 0.f);
  return camera + band.toward * step;
}

}  // namespace

void DecorationMoveScriptMoveHelperScript::ScrollHorizontally(float fingerX, float screenWidth) {
  eng::Camera* cam = camera.get();
  const SlideablePanelScript* view = slideablePanelScript.get();
  if (!cam || !view) return;
  eng::Transform& t = cam->node().transform();
  eng::Vec3 at = t.position();
  const auto [lo, hi] = view->GetPanLimits(true);
  // The deeper the finger is in the band, the faster the scroll: with a width of 200, a finger at
  // 50 has depth 150.
  if (fingerX < edgeScrollWidths.x && !reachedLeftBound) {
    // Moving away from the right side opens it for scrolling again.
    reachedRightBound = false;
    at.x = ScrollCoordinate(at.x, lo, {edgeScrollWidths.x - fingerX, -1}, edgeScrollSpeed, cam->orthographicSize);
  } else if (fingerX > screenWidth - edgeScrollWidths.y && !reachedRightBound) {
    reachedLeftBound = false;
    at.x = ScrollCoordinate(at.x, hi, {fingerX - (screenWidth - edgeScrollWidths.y), 1}, edgeScrollSpeed,
                            cam->orthographicSize);
  } else {
    return;
  }
  // A broken limit or camera size must not reach the camera, as later steps start from its
  // position.
  if (Finite(at)) t.SetPosition(at);
}

void DecorationMoveScriptMoveHelperScript::ScrollVertically(float fingerY, float screenHeight) {
  eng::Camera* cam = camera.get();
  const SlideablePanelScript* view = slideablePanelScript.get();
  if (!cam || !view) return;
  eng::Transform& t = cam->node().transform();
  eng::Vec3 at = t.position();
  const auto [lo, hi] = view->GetPanLimits(false);
  // Small y values are the bottom of the screen, so this band pans toward the low limit.
  if (fingerY < edgeScrollHeights.x && !reachedBottomBound) {
    reachedTopBound = false;
    at.y = ScrollCoordinate(at.y, lo, {edgeScrollHeights.x - fingerY, -1}, edgeScrollSpeed, cam->orthographicSize);
  } else if (fingerY > screenHeight - edgeScrollHeights.y && !reachedTopBound) {
    reachedBottomBound = false;
    at.y = ScrollCoordinate(at.y, hi, {fingerY - (screenHeight - edgeScrollHeights.y), 1}, edgeScrollSpeed,
                            cam->orthographicSize);
  } else {
    // Between the bands, or on a side already reached, the camera stays where it is.
    return;
  }
  if (Finite(at)) t.SetPosition(at);
}

// The namespace must be spelled out: the bare name would find this method instead of the shared
// function.
void DecorationMoveScriptMoveHelperScript::PlaySound(const char* name) { sheep::PlaySound(mainscript.get(), name); }

}  // namespace sheep
