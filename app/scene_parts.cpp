/*
 * Makes the plain nodes that scene parts are put together from, and the sprites they show. A text
 * button is a box with a label node inside it, and localizing finds that label again by its name.
 * Sprites come either from a loaded asset or from pixels filled in memory by a shape test.
 */
#include "app/scene_parts.h"

#include <cmath>
#include <cstdint>

#include "engine/gfx/image.h"
#include "engine/platform/assets.h"
#include "engine/scene/node.h"
#include "ui/localized_text.h"

namespace sheep::app {

eng::Node& Box(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, eng::Vec2 size,
               eng::Color color, bool active) {
  eng::Node& n = b.Ui(name, &parent, active);
  n.rect()->SetSizeDelta(size);
  n.rect()->SetAnchoredPosition(at);
  b.Add<eng::ui::Image>(n).color = color;
  return n;
}

eng::Node& Panel(eng::SceneBuilder& b, eng::Node& parent, const char* name, bool active) {
  eng::Node& n = b.Ui(name, &parent, active);
  n.rect()->Stretch();
  return n;
}

eng::ui::Text& Label(eng::SceneBuilder& b, eng::Node& parent, const char* name, const std::string& text, float size,
                     eng::Vec2 at, eng::Vec2 box) {
  eng::Node& n = b.Ui(name, &parent);
  n.rect()->SetSizeDelta(box);
  n.rect()->SetAnchoredPosition(at);
  auto& t = b.Add<eng::ui::Text>(n);
  t.SetText(text);
  t.fontSize = size;
  t.alignment = eng::ui::Alignment::MiddleCenter;
  return t;
}

eng::ui::Button& TextButton(eng::SceneBuilder& b, eng::Node& parent, const char* name, const std::string& label,
                            eng::Vec2 at, eng::Vec2 size, eng::Color color) {
  eng::Node& n = Box(b, parent, name, at, size, color);
  // The text box is 10 units smaller on each side: a 440 by 120 button gets a 420 by 100 label.
  // LocalizeLabel relies on the name "Label".
  Label(b, n, "Label", label, 40, {0, 0}, {size.x - 20, size.y - 20});
  return b.Add<eng::ui::Button>(n);
}

// The button must have a node called "Label" under it, as those from TextButton do.
void LocalizeLabel(eng::SceneBuilder& b, eng::ui::Button& button, const char* key) {
  b.Add<LocalizedText>(*button.node().Find("Label")).LocalizationKey = key;
}

namespace {

// Whether a pixel centre at (x, y) in -1..1 lies on the shape.
bool OnShape(FlatShape shape, float x, float y) {
  // At (0.5, 0.5) round is about 0.71 and pointed is 1: on the disc, just inside the ring's hole,
  // and on the edge of both diamonds.
  const float round = std::sqrt(x * x + y * y), pointed = std::fabs(x) + std::fabs(y);
  switch (shape) {
    case FlatShape::Disc: return round <= 1;
    case FlatShape::Ring: return round <= 1 && round >= 0.72f;
    case FlatShape::Diamond: return pointed <= 1;
    case FlatShape::DiamondOutline: return pointed <= 1 && pointed >= 0.7f;
    case FlatShape::Square: return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<const eng::ui::Sprite> ScenePicture(const std::string& address) {
  if (eng::assets::SpriteLoadResult loaded = eng::assets::LoadSpriteNow(address); loaded.ok()) return loaded.sprite;
  auto missing = std::make_shared<eng::ui::Sprite>();
  missing->path = address;
  return missing;
}

std::shared_ptr<const eng::ui::Sprite> FlatSprite(const std::string& name, FlatShape shape, eng::Color color) {
  constexpr int kSide = 32;
  auto image = std::make_shared<eng::Image>();
  image->width = image->height = kSide;
  // All zero means fully transparent, which is what pixels off the shape stay.
  image->pixels.assign(static_cast<size_t>(kSide) * kSide * 4, 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // Half a pixel is added to sample at centres: x from 0 to 31 gives -0.96875 to 0.96875, so
      // the shape comes out symmetric.
      const float u = (x + 0.5f) / kSide * 2 - 1, v = (y + 0.5f) / kSide * 2 - 1;
      if (!OnShape(shape, u, v)) continue;
      uint8_t* p = &image->pixels[(static_cast<size_t>(y) * kSide + x) * 4];
      // Channels must lie in 0 to 1 to fit a byte; fractions are cut off, so 0.96 becomes 244.
      p[0] = static_cast<uint8_t>(color.r * 255), p[1] = static_cast<uint8_t>(color.g * 255);
      p[2] = static_cast<uint8_t>(color.b * 255), p[3] = static_cast<uint8_t>(color.a * 255);
    }
  auto sprite = std::make_shared<eng::ui::Sprite>();
  sprite->name = name;
  sprite->width = sprite->height = kSide;
  sprite->image = std::move(image);
  return sprite;
}

}  // namespace sheep::app
