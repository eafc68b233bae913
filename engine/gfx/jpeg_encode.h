#pragma once
// Pictures to JPEG bytes, for handing a screen capture to the platform (a
// share sheet takes a JPEG). Transparent pixels are laid over white, since
// JPEG has no alpha. Failures are values: an empty or oversized picture, or
// a libjpeg error, gives nullopt.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/gfx/image.h"

namespace eng {

class Painter;

// quality 1..100 (clamped).
std::optional<std::vector<uint8_t>> EncodeJpeg(const Image& image, int quality = 90);
// The painter's picture as it stands (a capture from CaptureScreen()).
std::optional<std::vector<uint8_t>> EncodeJpeg(const Painter& picture, int quality = 90);

}  // namespace eng
