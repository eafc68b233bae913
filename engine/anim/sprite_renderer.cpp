#include "engine/anim/sprite_renderer.h"

#include <cmath>

namespace eng {
namespace {

// Size in world units before the node's scale.
Vec2 BaseSize(const SpriteRenderer& r) {
  const Vec2 size = r.size;
  if (size.x > 0 && size.y > 0) return size;
  const ui::Sprite* s = r.sprite.get();
  if (s && s->width > 0 && s->height > 0 && s->pixelsPerUnit > 0)
    return {s->width / s->pixelsPerUnit, s->height / s->pixelsPerUnit};
  return {1, 1};
}

}  // namespace

bool SpriteRenderer::WorldRect(const Mat4& m, Rect& rect, bool& mirrorX, bool& mirrorY) const {
  // Column lengths are the world scale; the signs of the diagonal tell a turn-over.
  const float sx = std::hypot(m.at(0, 0), m.at(1, 0), m.at(2, 0));
  const float sy = std::hypot(m.at(0, 1), m.at(1, 1), m.at(2, 1));
  const Vec2 base = BaseSize(*this);
  const float w = base.x * sx, h = base.y * sy;
  if (!(w > 0) || !(h > 0)) return false;
  mirrorX = m.at(0, 0) < 0;
  mirrorY = m.at(1, 1) < 0;
  Vec2 pivot = sprite.get() ? sprite.get()->pivot : Vec2{0.5f, 0.5f};
  if (mirrorX) pivot.x = 1 - pivot.x;
  if (mirrorY) pivot.y = 1 - pivot.y;
  rect = {m.at(0, 3) - pivot.x * w, m.at(1, 3) - pivot.y * h, w, h};
  return true;
}

}  // namespace eng
