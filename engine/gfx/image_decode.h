#pragma once
// Pictures from bytes held in memory (downloads, cache files) to RGBA images.
// Every failure is a value: bytes that are not a whole picture of a known
// format, or that would decode larger than the cap, give nullopt; nothing is
// logged, so the caller decides what to say.
#include <optional>
#include <string_view>

#include "engine/gfx/image.h"

namespace eng {

// Neither side of a decoded picture may pass this, so a hostile header cannot
// make us allocate gigabytes.
inline constexpr int kMaxDecodedImageSide = 4096;

// PNG or JPEG, told apart by their first bytes.
std::optional<Image> DecodeImage(std::string_view bytes);
std::optional<Image> DecodePng(std::string_view bytes);
// A truncated or damaged JPEG is refused rather than shown half grey.
std::optional<Image> DecodeJpeg(std::string_view bytes);
// Still WebP pictures, lossy or lossless.
std::optional<Image> DecodeWebP(std::string_view bytes);

}  // namespace eng
