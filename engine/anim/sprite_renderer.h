#pragma once
// A sprite drawn in the world (not an interface graphic): its picture, a
// tint and its place in the draw order. Screenshots paint world sprites
// through the main camera, lowest sorting order first, then tree order.
#include <memory>

#include "engine/core/math.h"
#include "engine/gfx/color.h"
#include "engine/scene/component.h"
#include "engine/scene/draw_value.h"
#include "engine/ui/sprite.h"

namespace eng {

// Each field is kept by the world's draw list: a change marks the node.
class SpriteRenderer : public Component {
 public:
  SpriteRenderer() = default;
  SpriteRenderer(const SpriteRenderer& o)
      : Component(o), sprite(this, o.sprite), color(this, o.color), sortingOrder(this, o.sortingOrder),
        size(this, o.size) {}
  SpriteRenderer& operator=(const SpriteRenderer&) = delete;

  DrawValue<std::shared_ptr<const ui::Sprite>> sprite{this};
  DrawColor color{this, Color::White()};
  DrawValue<int> sortingOrder{this, 0};
  // Size in world units before the node's scale; zero takes the sprite's
  // pixels over its pixels per unit (one unit square without a sprite).
  DrawVec2 size{this, {0, 0}};

  // Where it lies under the node's world matrix: the world rectangle (bottom-left
  // corner and size) and whether it is turned over; false when it has no area.
  bool WorldRect(const Mat4& world, Rect& rect, bool& mirrorX, bool& mirrorY) const;
};

}  // namespace eng
