#pragma once
// A picture an Image shows: its name or asset path, the texture size and, when
// the file could be decoded, its pixels. Shared, because many images show one.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/gfx/image.h"

namespace eng::ui {

struct Sprite {
  std::string name;
  std::string path;
  int width = 0, height = 0;                 // texture pixels
  std::shared_ptr<const eng::Image> image;  // none: drawn as a placeholder
  Vec2 pivot{0.5f, 0.5f};                   // of the texture, 0..1
  float pixelsPerUnit = 100;                // texture pixels per world unit
};

}  // namespace eng::ui
