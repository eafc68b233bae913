#pragma once
// The draggable parts of the light-bulb cabinet view: the front panel, the
// four fixed screws, the bulb and a screw taken from the screw inventory.
// Each reacts to drag begin, drag and drag end on itself and reports to the
// cabinet.
#include <memory>

#include "engine/async/task.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace sheep {

class LightBulbCabinetScript;

// Shared by the parts: the cabinet, and the picture that shows or hides.
class LightBulbCabinetPart : public eng::Component, public eng::ui::PointerHandler {
 public:
  eng::Ref<LightBulbCabinetScript> cabinet;
  eng::Ref<eng::ui::Image> picture;

  unsigned handledEvents() const override { return eng::ui::kPointerDrag; }
  void VisitRefs(eng::RefVisitor& v) override;

 protected:
  void SetAlpha(float alpha) const;
  void PlaceAt(const eng::Ref<eng::Node>& spot) const;
  // Glides to `spot` once a physics step until within 0.1 on both axes, then
  // places it there.
  eng::Task<> GlideTo(eng::Ref<eng::Node> spot);
};

class LightBulbCabinetFrontPanelMove : public LightBulbCabinetPart {
 public:
  bool moveable = false, opened = false, isDragging = false, swipeDone = false;
  eng::Vec2 pressPosition;

  void OnBeginDrag(const eng::ui::PointerEvent& e) override;
  void OnDrag(const eng::ui::PointerEvent& e) override;
  void OnEndDrag(const eng::ui::PointerEvent& e) override;
};

class SimpleScrewMoveScript : public LightBulbCabinetPart {
 public:
  static constexpr eng::Vec2 kInSize{60, 60}, kOutSize{100, 100};
  static constexpr float kOutTurn = -30;  // clockwise

  int screwIndex = 1;  // 1 to 4
  bool removed = false, isDragging = false, isAutoMoving = false;
  eng::Vec2 pressPosition;
  eng::Vec3 dragStartLocalPosition;
  std::shared_ptr<const eng::ui::Sprite> inSprite, outSprite;
  eng::Ref<eng::Node> holeSpot, inventorySpot;

  void VisitRefs(eng::RefVisitor& v) override;
  void OnBeginDrag(const eng::ui::PointerEvent& e) override;
  void OnDrag(const eng::ui::PointerEvent& e) override;
  void OnEndDrag(const eng::ui::PointerEvent& e) override;
  void ResetScrew(bool clearMark);

 private:
  eng::Task<> MoveScrewToInventory();
  void SetLook(bool loosened) const;
};

class LightBulbMoveScript : public LightBulbCabinetPart {
 public:
  bool removed = false, newBulbInserted = false, isDragging = false, isAutoMoving = false;
  eng::Vec2 pressPosition;
  eng::Vec3 dragStartLocalPosition;
  std::shared_ptr<const eng::ui::Sprite> badSprite, goodSprite;
  eng::Ref<eng::Node> socketSpot, inventorySpot;

  void VisitRefs(eng::RefVisitor& v) override;
  void OnBeginDrag(const eng::ui::PointerEvent& e) override;
  void OnDrag(const eng::ui::PointerEvent& e) override;
  void OnEndDrag(const eng::ui::PointerEvent& e) override;
  void ResetBulb(bool clearMark);

 private:
  eng::Task<> MoveBulbToTarget();
};

class PlaceableSimpleScrewScript : public LightBulbCabinetPart {
 public:
  bool isDragging = false;
  eng::Vec2 pressPosition;
  eng::Vec3 dragStartLocalPosition;
  eng::Ref<eng::Node> screw1Anchor, screw2Anchor, screw3Anchor, screw4Anchor, inventorySpot;

  void VisitRefs(eng::RefVisitor& v) override;
  void OnBeginDrag(const eng::ui::PointerEvent& e) override;
  void OnDrag(const eng::ui::PointerEvent& e) override;
  void OnEndDrag(const eng::ui::PointerEvent& e) override;
  void ResetPlaceableScrew(bool clearCount);

 private:
  void ScrewIntoHole(int n);
};

}  // namespace sheep
