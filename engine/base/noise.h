#pragma once
// Smooth gradient noise over the plane, for wobbles that should look random
// but move continuously.

namespace eng {

// Improved Perlin noise at (x, y), shifted to about 0..1 (0.5 on every whole
// lattice point). The same input always gives the same value.
float PerlinNoise(float x, float y);

}  // namespace eng
