#pragma once
// A sprite drawn in the world (not an interface graphic): its picture, a
// tint and its place in the draw order. Screenshots paint world sprites
// through the main camera, lowest sorting order first, then tree order.
#include <memory>

#include "engine/core/math.h"
#include "engine/gfx/color.h"
#include "engine/scene/component.h"
#include "engine/ui/sprite.h"

namespace eng {

class SpriteRenderer : public Component {
 public:
  std::shared_ptr<const ui::Sprite> sprite;
  Color color = Color::White();
  int sortingOrder = 0;
  // Size in world units before the node's scale; zero takes the sprite's
  // pixels over its pixels per unit (one unit square without a sprite).
  Vec2 size{0, 0};
};

}  // namespace eng
