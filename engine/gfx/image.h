#pragma once
// Decoded pictures: 8-bit RGBA, straight alpha, rows top to bottom.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/gfx/color.h"

namespace eng {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width × height × 4 bytes

  bool Valid() const {
    return width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * height * 4;
  }
  Rgba8 At(int x, int y) const;  // transparent outside the picture
};

// PNG only for now. A missing, unreadable or broken file logs an error and
// gives nullopt.
std::optional<Image> LoadImageFile(const std::filesystem::path& path);

}  // namespace eng
