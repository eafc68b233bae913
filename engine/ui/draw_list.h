#pragma once
// The interface as it is drawn this frame, back to front: world canvases,
// then overlay canvases, each kind by sort order, each canvas walked
// depth-first in sibling order (a later sibling on top), with enabled
// overriding draw-order groups lifted out into their own place in their
// kind's order. Hit tests walk the same list from the front. A world canvas's
// rects are projected to the screen through its camera; plain objects inside
// it draw nothing but their children still do. Inside an overlay canvas a
// plain object's sprite (a model shown in an interface cell) is drawn in the
// interface's order; it takes no pointer.
#include <array>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/color.h"

namespace eng {
class Node;
class SpriteRenderer;
}

namespace eng::ui {

class Canvas;
class Graphic;

struct DrawItem {
  Graphic* graphic = nullptr;  // an Image, RawImage or Text; none for a sprite
  SpriteRenderer* sprite = nullptr;  // a plain object's sprite inside an overlay canvas
  bool mirrorX = false, mirrorY = false;  // the sprite turned over
  Node* node = nullptr;
  Canvas* canvas = nullptr;
  int sortOrder = 0;            // of the canvas or draw-order group it is drawn with
  std::array<Vec3, 4> corners;  // screen pixels: bottom-left, top-left, top-right, bottom-right
  Rect bounds;                  // their axis-aligned box
  float groupAlpha = 1;         // product of the opacity groups above
  Color color;                  // the graphic's colour with groupAlpha applied
  std::optional<Rect> clip;     // where masks above let it show
  bool visible = true;          // false for a mask graphic that is not shown
  bool blocksRaycasts = true;   // no opacity group above refuses the pointer
  float pixelsPerUnit = 1;      // screen pixels per world unit of the node's canvas
  bool operator==(const DrawItem&) const = default;
};

// The list is kept between calls and rebuilt only below the nodes marked
// since the last call (Node::TouchDraw); the rest is copied as it was. The
// reference holds until the next call.
const std::vector<DrawItem>& CollectDrawList();

// Where a node is on the screen: its rect's corners (its position for a plain
// object), projected when it is inside a world canvas.
std::array<Vec3, 4> ScreenCorners(const Node& node);
Vec2 ScreenCentre(const Node& node);

// Point-in-rect for a possibly rotated rect given by its corners.
bool CornersContain(const std::array<Vec3, 4>& corners, Vec2 p);

}  // namespace eng::ui
