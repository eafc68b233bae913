#pragma once
// A colour gradient: colour keys and alpha keys on 0..1, blended linearly
// between neighbouring keys and held beyond the first and last.
#include <vector>

#include "engine/gfx/color.h"

namespace eng {

struct Gradient {
  struct ColorKey {
    Color color;
    float time = 0;
  };
  struct AlphaKey {
    float alpha = 1;
    float time = 0;
  };
  std::vector<ColorKey> colorKeys;  // by time; none: white
  std::vector<AlphaKey> alphaKeys;  // by time; none: opaque

  Color Evaluate(float t) const;
};

}  // namespace eng
