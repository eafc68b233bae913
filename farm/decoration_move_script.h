#pragma once
// One placed decoration on the farm map and the finger that drags it.
// DecorationMoveScript draws the decoration from its placed record and
// switches edit mode (decoration_placement.cpp); the move helper on the drag
// area keeps it inside the farm and scrolls the view near the screen edges
// (decoration_drag.cpp). Every edit goes straight into the record and marks
// the manager's editing as changed; the manager saves it when editing ends.
#include <optional>

#include "engine/anim/animator.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/core/math.h"
#include "engine/scene/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_records.h"

namespace sheep {

class MainScript;
class DecorationsManagerScript;
class SlideablePanelScript;

class DecorationMoveScript : public eng::Component {
 public:
  static constexpr const char* kEditStartSound = "decoration_edit_start";
  static constexpr const char* kEditStartTrigger = "EditStart";
  static constexpr int kNormalPictureOrder = 3;
  static constexpr int kEditPictureOrder = 6;  // above the other decorations
  // Sizes the slider may write when it has no range of its own.
  static constexpr float kMinSize = 0.5f, kMaxSize = 2.f;

  // Set in the scene (on the template, so every clone has them).
  eng::Ref<MainScript> mainscript;
  eng::Ref<DecorationsManagerScript> decorationsManagerScript;
  eng::Ref<eng::Node> pictureHolder;
  eng::Ref<eng::SpriteRenderer> picture;
  eng::Ref<eng::Node> buttonIconsGrid, tapArea, dragArea;
  eng::Ref<eng::Animator> animator;  // optional

  // Catalogue entry of the record's skin, copied at each redraw.
  std::optional<BuildingDatabaseObject> assignedBuildingDatabaseObject;
  float iconGridBaseHeight = 450;
  bool isInEditMode = false;
  eng::Ref<eng::Node> dragVisualObjects;

  // The record lives in the player data's placed list; it is found again by
  // its index on every use, so a list that grows or is replaced cannot leave
  // this object pointing at freed memory.
  void SetPlacedDecorationInfo(const UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject& record);
  UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject* GetPlacedDecorationInfo() const;

  void RedrawDecoration();
  void SetEditMode(bool on);
  void LeaveEditMode() { SetEditMode(false); }
  void DecorationStandardClick() { SetEditMode(true); }
  bool IsInEditMode() const { return isInEditMode; }

  void OnDecorationSizeChanged(float size);
  void StorePositionInRecord();
  void FlipDecoration();

  // The size read from the record; 1 for a text that is no positive number.
  float RecordSize() const;

  void VisitRefs(eng::RefVisitor& v) override;

 private:
  void ApplyEditMode();
  void EnterEditMode(float size);
  void MarkChanged();
  void PlaySound(const char* name);

  std::optional<int> placedDecorationIndex_;
};

class DecorationMoveScriptMoveHelperScript : public eng::Component, public eng::ui::PointerHandler {
 public:
  static constexpr const char* kPickUpSound = "decoration_pick_up";
  static constexpr const char* kDropSound = "decoration_drop";
  // Margins of the allowed area inside the farm's content rectangle.
  static constexpr float kSideMargin = 500, kTopMargin = 1500;
  static constexpr int kDraggingCanvasOrder = 20;  // the canvas's order goes back to its own on release

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  eng::Ref<DecorationMoveScript> decorationMoveScript;
  eng::Ref<SlideablePanelScript> slideablePanelScript;  // the farm's map view
  eng::Ref<eng::Node> extraDraggingArea;
  eng::Ref<eng::ui::Canvas> myCanvas;
  eng::Ref<eng::Camera> camera;  // the main camera when left empty

  bool isDragging = false;
  eng::Vec3 grabOffset;
  eng::Vec2 edgeScrollWidths{200, 200};   // left, right (screen pixels)
  eng::Vec2 edgeScrollHeights{300, 300};  // bottom, top
  float edgeScrollSpeed = 0.01f;
  eng::Vec3 pointerPosition;
  bool reachedLeftBound = false, reachedRightBound = false, reachedTopBound = false, reachedBottomBound = false;

  struct AllowedArea {
    float minX, maxX, minY, maxY;
  };
  // None without a map view or its content rectangle.
  std::optional<AllowedArea> ComputeAllowedArea() const;
  void DragStep();

  unsigned handledEvents() const override { return eng::ui::kPointerDown | eng::ui::kPointerUp | eng::ui::kPointerDrag; }
  void OnPointerDown(const eng::ui::PointerEvent& e) override;
  void OnDrag(const eng::ui::PointerEvent& e) override;
  void OnPointerUp(const eng::ui::PointerEvent& e) override;
  void OnEndDrag(const eng::ui::PointerEvent& e) override { OnPointerUp(e); }

  void Start() override;
  void OnDisable() override;
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::Task<> DragRoutine();
  void EndHold(bool playDrop);
  void ClearReached();
  void UpdateReached(eng::Vec3 p, const AllowedArea& a);
  void ScrollHorizontally(float fingerX, float screenWidth);
  void ScrollVertically(float fingerY, float screenHeight);
  void PlaySound(const char* name);

  eng::RoutineHandle dragRoutine_;
  int savedCanvasOrder_ = 0;
};

}  // namespace sheep
