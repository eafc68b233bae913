/*
 * Cuts the pixels of a sprite into a left and a right image at start and gives each renderer a new
 * sprite over its half. The checks come before any copying, so an unusable source leaves both
 * renderers as they were. The original image is only read; the two copies are held here and by the
 * sprites that show them.
 */
#include "ui/split_draw_sprite.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"

namespace sheep {
namespace {

std::shared_ptr<eng::Image> CopyBlock(const eng::Image& source, int x0, int width) {
  auto out = std::make_shared<eng::Image>();
  out->width = width;
  out->height = source.height;
  out->pixels.resize(static_cast<size_t>(width) * source.height * 4);
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  for (int y = 0; y < source.height; ++y) {
    // Pixels take four bytes each, row after row. For a source 7 wide the right half starts at
    // column 3, so its row 2 begins at byte (2 * 7 + 3) * 4 = 68.
    auto from = source.pixels.begin() + (static_cast<ptrdiff_t>(y) * source.width + x0) * 4;
    std::copy_n(from, rowBytes, out->pixels.begin() + static_cast<ptrdiff_t>(y * rowBytes));
  }
  return out;
}

std::shared_ptr<const eng::ui::Sprite> SpriteOver(const eng::ui::Sprite& original, std::shared_ptr<eng::Image> texture) {
  auto s = std::make_shared<eng::ui::Sprite>();
  s->name = original.name;
  // The size is read before the move below empties the pointer.
  s->width = texture->width;
  s->height = texture->height;
  s->image = std::move(texture);
  s->pivot = {0.5f, 0.5f};
  s->pixelsPerUnit = 100;
  return s;
}

}  // namespace

void SplitDrawSprite::VisitRefs(eng::RefVisitor& v) {
  v(leftRenderer);
  v(rightRenderer);
}

void SplitDrawSprite::Start() {
  if (!originalSprite) return;
  const eng::Image* source = originalSprite->image.get();
  if (!source || !source->Valid()) {
    eng::Log::Error("SplitDrawSprite on " + node().name + ": the sprite's pixels cannot be read");
    return;
  }
  const int half = source->width / 2;  // an odd last column is left out
  if (half == 0) {
    eng::Log::Error("SplitDrawSprite on " + node().name + ": the sprite is too narrow to split");
    return;
  }
  leftTexture_ = CopyBlock(*source, 0, half);
  rightTexture_ = CopyBlock(*source, half, half);
  if (leftRenderer) leftRenderer->sprite = SpriteOver(*originalSprite, leftTexture_);
  if (rightRenderer) rightRenderer->sprite = SpriteOver(*originalSprite, rightTexture_);
}

}  // namespace sheep
