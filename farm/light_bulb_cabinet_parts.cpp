/*
 * Turns drags on the cabinet's parts into the steps of a bulb change. The last screw goes to the
 * inventory, which frees the front panel. Behind the panel the old bulb comes out and a new one
 * goes in, and with the panel shut again, inventory screws fill the holes. Each part keeps its own
 * flags for how far it has come, and the cabinet is told of finished steps and asked whether a
 * drag is allowed. Used bulbs and screws are only marked on the currency component, and the counts
 * are refreshed after each mark.
 */
#include "farm/light_bulb_cabinet_parts.h"

#include <algorithm>
#include <cmath>

#include "core/currency_functions_script.h"
#include "engine/runtime/engine.h"
#include "farm/light_bulb_cabinet_script.h"

namespace sheep {

namespace {

using Cabinet = LightBulbCabinetScript;

// One axis is enough, in either direction: with a reach of 100, a drag of (-120, 5) counts.
bool Reaches(eng::Vec2 d, float reach) { return std::abs(d.x) >= reach || std::abs(d.y) >= reach; }
bool Within(eng::Vec2 d, float reach) { return d.x <= reach && d.y <= reach; }

// A missing currency component counts as having none, so the drag is refused rather than started
// without a known amount.
bool NoneShown(const Cabinet& cabinet, const char* key) {
  CurrencyFunctionsScript* c = cabinet.Currencies();
  return !c || c->GetCurrencyAmount(key).Sign() <= 0;
}

}  // namespace

// ---- shared ----

void LightBulbCabinetPart::VisitRefs(eng::RefVisitor& v) {
  v(cabinet);
  v(picture);
}

// Hiding is done by alpha alone and the node stays active, so the invisible bulb or inventory
// screw can still be picked up where it rests.
void LightBulbCabinetPart::SetAlpha(float alpha) const {
  if (eng::ui::Image* p = picture.get()) p->color = p->color.WithAlpha(alpha);
}

void LightBulbCabinetPart::PlaceAt(const eng::Ref<eng::Node>& spot) const {
  if (eng::Node* s = spot.get()) node().transform().SetPosition(s->transform().position());
}

// The spot is looked up again on each step, and if it disappears the glide ends where it is. The
// last PlaceAt closes the gap of under 0.1 that the loop leaves.
eng::Task<> LightBulbCabinetPart::GlideTo(eng::Ref<eng::Node> spot) {
  while (eng::Node* s = spot.get()) {
    const eng::Vec3 target = s->transform().position();
    const eng::Vec3 at = node().transform().position();
    if (std::abs(at.x - target.x) < 0.1f && std::abs(at.y - target.y) < 0.1f) break;
    // Each step covers a share of the distance left, so the part slows down as it arrives. At a
    // step of 0.02 seconds the share is 0.08, which takes a gap of 100 to 92. The limit of 1
    // prevents overshooting on long steps.
    const float t = std::min(std::max(4 * static_cast<float>(eng::Time::fixedDeltaTime()), 0.0f), 1.0f);
    node().transform().SetPosition(at + (target - at) * t);
    eng::FixedStep step;
    co_await step;
  }
  PlaceAt(spot);
}

// ---- front panel ----

void LightBulbCabinetFrontPanelMove::OnBeginDrag(const eng::ui::PointerEvent& e) {
  if (!moveable) return;
  isDragging = true;
  pressPosition = e.position;
}

void LightBulbCabinetFrontPanelMove::OnDrag(const eng::ui::PointerEvent& e) {
  Cabinet* c = cabinet.get();
  // One drag gives at most one swipe. Without swipeDone, pulling back after the panel has opened
  // could shut it again before the finger is lifted.
  if (!c || !isDragging || swipeDone) return;
  const float d = c->DragDistance(node(), e.position, pressPosition).y;
  if (opened && d <= -Cabinet::kSwipeReach) {
    swipeDone = true;
    // The opened flag is not changed here: the cabinet sets it, and it may refuse the move.
    c->SetFrontPanelOpen(false);
  } else if (!opened && d >= Cabinet::kSwipeReach) {
    swipeDone = true;
    c->SetFrontPanelOpen(true);
  }
}

void LightBulbCabinetFrontPanelMove::OnEndDrag(const eng::ui::PointerEvent&) { isDragging = swipeDone = false; }

// ---- fixed screws ----

void SimpleScrewMoveScript::VisitRefs(eng::RefVisitor& v) {
  LightBulbCabinetPart::VisitRefs(v);
  v(holeSpot);
  v(inventorySpot);
}

void SimpleScrewMoveScript::SetLook(bool loosened) const {
  if (eng::ui::Image* p = picture.get()) p->sprite = loosened ? outSprite : inSprite;
  if (eng::RectTransform* r = node().rect()) r->SetSizeDelta(loosened ? kOutSize : kInSize);
  node().transform().SetLocalEulerAngles({0, 0, loosened ? kOutTurn : 0});
}

// On a broken cabinet screws 2 to 4 already count as removed when the view opens, which leaves
// screw 1. Once a new bulb is in, screws that were put back no longer come out.
void SimpleScrewMoveScript::OnBeginDrag(const eng::ui::PointerEvent& e) {
  pressPosition = e.position;
  dragStartLocalPosition = node().transform().localPosition();
  isAutoMoving = false;
  Cabinet* c = cabinet.get();
  if (removed || !c) return;
  // Only the one screw left on a broken cabinet comes out.
  if (screwIndex != 1 || !c->broken || c->NewBulbInserted()) {
    SetLook(false);
    return;
  }
  isDragging = true;
  SetLook(true);
  c->PlaySound(Cabinet::kSoundScrewTurn);
}

void SimpleScrewMoveScript::OnDrag(const eng::ui::PointerEvent& e) {
  Cabinet* c = cabinet.get();
  if (!c || !isDragging || isAutoMoving) return;
  const eng::Vec2 d = c->DragDistance(node(), e.position, pressPosition);
  if (Reaches(d, Cabinet::kDragReach)) {
    // From here the glide owns the position. The flag stops later drag events from pulling the
    // screw back and tells OnEndDrag not to reset it.
    isAutoMoving = true;
    StartRoutine(MoveScrewToInventory(), "MoveScrewToInventory");
    return;
  }
  // The offset is the whole distance since the press, added to the start position, so errors do
  // not add up from event to event.
  node().transform().SetLocalPosition(dragStartLocalPosition + eng::Vec3{d.x, d.y, 0});
}

void SimpleScrewMoveScript::OnEndDrag(const eng::ui::PointerEvent&) {
  const bool wasFollowing = isDragging && !isAutoMoving;
  isDragging = false;
  if (!wasFollowing) return;
  ResetScrew(true);
  if (Cabinet* c = cabinet.get()) c->PlaySound(Cabinet::kSoundDrop);
}

// The screw counts as removed before it glides, so the cabinet can free the panel at once, while
// the extra-screw mark and the count wait for its arrival. The node is switched off at the end,
// and PlaceScrewIntoHole switches it on again.
eng::Task<> SimpleScrewMoveScript::MoveScrewToInventory() {
  removed = true;
  if (Cabinet* c = cabinet.get()) c->OnSimpleScrewRemoved();
  co_await GlideTo(inventorySpot);
  isDragging = false;
  // The cabinet is fetched again because it may have gone during the glide.
  Cabinet* c = cabinet.get();
  if (CurrencyFunctionsScript* currency = c ? c->Currencies() : nullptr) currency->lightbulbbox_extrascrew = true;
  if (c) {
    c->RefreshCounts();
    c->PlaySound(Cabinet::kSoundInventory);
  }
  node().SetActive(false);
}

// With clearMark the screw is also taken back out of the inventory, as after a drag let go too
// early. Callers that only want the screw shown in its hole pass false and leave the mark alone.
void SimpleScrewMoveScript::ResetScrew(bool clearMark) {
  removed = false;
  SetLook(false);
  PlaceAt(holeSpot);
  Cabinet* c = cabinet.get();
  if (!clearMark || !c) return;
  if (CurrencyFunctionsScript* currency = c->Currencies()) currency->lightbulbbox_extrascrew = false;
  c->RefreshCounts();
}

// ---- bulb ----

void LightBulbMoveScript::VisitRefs(eng::RefVisitor& v) {
  LightBulbCabinetPart::VisitRefs(v);
  v(socketSpot);
  v(inventorySpot);
}

// One object plays both bulbs. While removed is false it is the old bulb in the socket, and once
// removed is true the same drag brings a new bulb from the inventory. The stock is checked before
// the panel, so an empty stock flashes even with the panel shut.
void LightBulbMoveScript::OnBeginDrag(const eng::ui::PointerEvent& e) {
  pressPosition = e.position;
  dragStartLocalPosition = node().transform().localPosition();
  isAutoMoving = false;
  Cabinet* c = cabinet.get();
  if (!c) return;
  if (removed && NoneShown(*c, CurrencyFunctionsScript::kLightBulb)) {
    c->FlashNoBulbsLeft();
    return;
  }
  if (!c->PanelOpened() || newBulbInserted) return;
  isDragging = true;
  if (eng::ui::Image* p = picture.get()) p->sprite = removed ? goodSprite : badSprite;
  SetAlpha(1);
  c->PlayState(c->backPanelAnimator, Cabinet::kBackBulbLifted);
  c->PlaySound(removed ? Cabinet::kSoundInventory : Cabinet::kSoundOldBulb);
}

void LightBulbMoveScript::OnDrag(const eng::ui::PointerEvent& e) {
  Cabinet* c = cabinet.get();
  if (!c || !isDragging || isAutoMoving) return;
  const eng::Vec2 d = c->DragDistance(node(), e.position, pressPosition);
  // Only the old bulb leaves by itself at this distance. A new one follows the finger until it is
  // let go near the socket.
  if (!removed && Reaches(d, Cabinet::kDragReach)) {
    isAutoMoving = true;
    StartRoutine(MoveBulbToTarget(), "MoveBulbToTarget");
    return;
  }
  node().transform().SetLocalPosition(dragStartLocalPosition + eng::Vec3{d.x, d.y, 0});
}

void LightBulbMoveScript::OnEndDrag(const eng::ui::PointerEvent&) {
  Cabinet* c = cabinet.get();
  if (!c || !isDragging) return;
  isDragging = false;
  if (removed) {
    eng::Node* socket = socketSpot.get();
    if (socket && Within(Cabinet::DropDistance(node(), node(), *socket), Cabinet::kDragReach)) {
      StartRoutine(MoveBulbToTarget(), "MoveBulbToTarget");
      return;
    }
    PlaceAt(inventorySpot);
    SetAlpha(0);
    c->PlaySound(Cabinet::kSoundDrop);
    return;
  }
  // An old bulb already on its way to the inventory must not be put back by the release.
  if (isAutoMoving) return;
  ResetBulb(true);
  c->PlaySound(Cabinet::kSoundDrop);
}

// Flipping removed first picks the direction: true means the old bulb glides out, false means the
// new bulb is set into the socket at once.
eng::Task<> LightBulbMoveScript::MoveBulbToTarget() {
  removed = !removed;
  isDragging = false;
  if (removed) {
    co_await GlideTo(inventorySpot);
    Cabinet* c = cabinet.get();
    if (c) c->PlaySound(Cabinet::kSoundInventory);
    if (c) c->OnBulbMoveFinished(true);
    SetAlpha(0);
    co_return;
  }
  Cabinet* c = cabinet.get();
  if (!c) co_return;
  c->PlaySound(Cabinet::kSoundBulbIn);
  PlaceAt(socketSpot);
  c->OnBulbMoveFinished(false);
  // The dragged picture is hidden and the back panel's own state takes over showing the bulb.
  SetAlpha(0);
  c->PlayState(c->backPanelAnimator, Cabinet::kBackNewBulb);
  newBulbInserted = true;
  if (CurrencyFunctionsScript* currency = c->Currencies()) currency->lightbulbbox_bulbused = true;
  c->RefreshCounts();
}

void LightBulbMoveScript::ResetBulb(bool clearMark) {
  removed = newBulbInserted = false;
  PlaceAt(socketSpot);
  SetAlpha(0);
  Cabinet* c = cabinet.get();
  if (c) c->PlayState(c->backPanelAnimator, Cabinet::kBackOldBulb);
  if (eng::ui::Image* p = picture.get()) p->sprite = badSprite;
  if (!clearMark || !c) return;
  if (CurrencyFunctionsScript* currency = c->Currencies()) currency->lightbulbbox_bulbused = false;
  c->RefreshCounts();
}

// ---- inventory screw ----

void PlaceableSimpleScrewScript::VisitRefs(eng::RefVisitor& v) {
  LightBulbCabinetPart::VisitRefs(v);
  v(screw1Anchor);
  v(screw2Anchor);
  v(screw3Anchor);
  v(screw4Anchor);
  v(inventorySpot);
}

// An inventory screw can be taken only with the panel shut, the new bulb in and at least one hole
// empty. A refused drag keeps the picture hidden, and the other handlers ignore it because
// isDragging stays false.
void PlaceableSimpleScrewScript::OnBeginDrag(const eng::ui::PointerEvent& e) {
  pressPosition = e.position;
  dragStartLocalPosition = node().transform().localPosition();
  Cabinet* c = cabinet.get();
  const bool allowed = c && !c->PanelOpened() && c->NewBulbInserted() && !c->NoScrewRemoved();
  if (allowed && NoneShown(*c, CurrencyFunctionsScript::kSimpleScrew)) {
    c->FlashNoScrewsLeft();
    return;
  }
  isDragging = allowed;
  SetAlpha(allowed ? 1 : 0);
  if (allowed) c->PlaySound(Cabinet::kSoundInventory);
}

void PlaceableSimpleScrewScript::OnDrag(const eng::ui::PointerEvent& e) {
  Cabinet* c = cabinet.get();
  if (!c || !isDragging) return;
  const eng::Vec2 d = c->DragDistance(node(), e.position, pressPosition);
  node().transform().SetLocalPosition(dragStartLocalPosition + eng::Vec3{d.x, d.y, 0});
}

void PlaceableSimpleScrewScript::OnEndDrag(const eng::ui::PointerEvent&) {
  Cabinet* c = cabinet.get();
  if (!c || !isDragging) return;
  isDragging = false;
  const eng::Ref<eng::Node>* anchors[] = {&screw1Anchor, &screw2Anchor, &screw3Anchor, &screw4Anchor};
  // Holes are tried from 1 to 4 and the first empty one in reach takes the screw, so where two are
  // in reach the lower number wins.
  for (int n = 1; n <= 4; ++n) {
    SimpleScrewMoveScript* screw = c->Screw(n);
    eng::Node* hole = anchors[n - 1]->get();
    if (!screw || !screw->removed || !hole) continue;
    if (!Within(Cabinet::DropDistance(node(), node(), *hole), Cabinet::kDragReach)) continue;
    ScrewIntoHole(n);
    return;
  }
  ResetPlaceableScrew(false);
  c->PlaySound(Cabinet::kSoundDrop);
}

void PlaceableSimpleScrewScript::ScrewIntoHole(int n) {
  PlaceAt(inventorySpot);
  SetAlpha(0);
  Cabinet* c = cabinet.get();
  if (!c) return;
  // The screw taken out of the cabinet is used up before the stock. Filling four holes clears the
  // mark with the first screw and raises lightbulbbox_placedscrews to 3 with the rest.
  if (CurrencyFunctionsScript* currency = c->Currencies()) {
    if (currency->lightbulbbox_extrascrew)
      currency->lightbulbbox_extrascrew = false;
    else
      ++currency->lightbulbbox_placedscrews;
  }
  c->RefreshCounts();
  c->PlaceScrewIntoHole(n);
  c->PlaySound(Cabinet::kSoundScrewTurn);
}

// A missed drop passes false: the picture goes back, but screws already placed stay counted.
void PlaceableSimpleScrewScript::ResetPlaceableScrew(bool clearCount) {
  PlaceAt(inventorySpot);
  SetAlpha(0);
  Cabinet* c = cabinet.get();
  if (!clearCount || !c) return;
  if (CurrencyFunctionsScript* currency = c->Currencies()) currency->lightbulbbox_placedscrews = 0;
  c->RefreshCounts();
}

}  // namespace sheep
