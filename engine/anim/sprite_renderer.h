#pragma once
// A sprite drawn in the world (not an interface graphic): its picture and a
// tint. The stand-in keeps the values; world sprites are not painted.
#include <memory>

#include "engine/gfx/color.h"
#include "engine/scene/component.h"
#include "engine/ui/sprite.h"

namespace eng {

class SpriteRenderer : public Component {
 public:
  std::shared_ptr<const ui::Sprite> sprite;
  Color color = Color::White();
};

}  // namespace eng
