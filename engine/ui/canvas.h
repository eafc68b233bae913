#pragma once
#include <array>
// Roots of interface trees and the components that change how a subtree is
// drawn and hit: opacity groups, draw-order groups and masks.
//
// An overlay canvas sits on a root object and covers the screen: its units are
// screen pixels divided by its scale factor, origin bottom-left, y up, so world
// coordinates below it are screen pixels. A world canvas keeps its own rect in
// world units and is seen through a camera, under every overlay canvas.
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/draw_value.h"

namespace eng::ui {

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Component {
 public:
  Canvas() = default;
  Canvas(const Canvas& o)
      : Component(o), sortOrder(o.sortOrder), renderMode(this, o.renderMode), worldCamera(o.worldCamera),
        scaleFactor_(o.scaleFactor_) {}
  Canvas& operator=(const Canvas&) = delete;

  int sortOrder = 0;  // higher draws later (on top)
  // A change marks the node: the world's sprites below an overlay canvas are its own.
  DrawValue<RenderMode> renderMode{this, RenderMode::ScreenSpaceOverlay};
  Ref<Camera> worldCamera;  // a world canvas's camera; none: the main camera

  // The camera a world canvas is seen through; none for an overlay canvas.
  Camera* ViewCamera() const;

  float scaleFactor() const { return scaleFactor_; }
  // Ignored while an enabled CanvasScaler decides the scale.
  void SetScaleFactor(float scale);
  // Sizes the rect to the screen divided by the scale factor. Also done in
  // every layout phase, so a changed screen size is picked up.
  void ApplyScreen();

  // Enabled canvases on active objects, by sort order (ties: first enabled first).
  static std::vector<Canvas*> Sorted();
  // The canvas a node draws on: the nearest one up the tree, or none.
  static Canvas* Of(const Node& node);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void VisitRefs(RefVisitor& v) override;

 private:
  float scaleFactor_ = 1;
};

// Scales its canvas so the layout is designed at a reference resolution.
class CanvasScaler : public Component {
 public:
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;  // 0: match the width, 1: the height, between: blend

  float ScaleFor(Vec2 screenPixels) const;
  void OnEnable() override;
  void OnDisable() override;
};

// What the design calls a canvas group: fades a subtree and can make it
// ignore the pointer or refuse interaction.
class OpacityGroup : public Component {
 public:
  OpacityGroup() = default;
  OpacityGroup(const OpacityGroup& o)
      : Component(o), blocksRaycasts(this, o.blocksRaycasts), interactable(o.interactable), alpha_(o.alpha_) {}
  OpacityGroup& operator=(const OpacityGroup&) = delete;

  float alpha() const { return alpha_; }
  void SetAlpha(float a);  // kept within 0..1
  DrawValue<bool> blocksRaycasts{this, true};  // drawn items keep it: a change marks the node
  bool interactable = true;

 private:
  float alpha_ = 1;
};

// Draws its subtree in its own place in the global order (like a canvas of
// that sort order) while enabled and overriding.
class DrawOrderGroup : public Component {
 public:
  DrawOrderGroup() = default;
  DrawOrderGroup(const DrawOrderGroup& o)
      : Component(o), order(this, o.order), overrideSorting(this, o.overrideSorting) {}
  DrawOrderGroup& operator=(const DrawOrderGroup&) = delete;

  DrawValue<int> order{this, 0};
  DrawValue<bool> overrideSorting{this, true};
};

// Clips the subtree below it, for drawing and for hit tests, to its rect.
class Mask : public Component {
 public:
  Mask() = default;
  Mask(const Mask& o) : Component(o), showMaskGraphic(this, o.showMaskGraphic) {}
  Mask& operator=(const Mask&) = delete;

  DrawValue<bool> showMaskGraphic{this, true};  // the mask's own graphic is drawn
};

// Axis-aligned screen bounds of a node's rect (its world rect below a canvas).
Rect WorldRect(const Node& node);
// The axis-aligned bounds of four corners.
Rect CornerBounds(const std::array<Vec3, 4>& corners);
// Product of the enabled opacity groups from the node up.
float GroupAlpha(const Node& node);
// False when an enabled group from the node up refuses the pointer.
bool GroupsBlockRaycasts(const Node& node);
// False when an enabled group from the node up refuses interaction.
bool GroupsAllowInteraction(const Node& node);
// Where enabled masks above the node clip it; none when nothing clips.
std::optional<Rect> MaskClip(const Node& node);

}  // namespace eng::ui
