#include "app/scene_parts.h"

#include "engine/scene/node.h"

namespace sheep::app {

eng::Node& Box(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, eng::Vec2 size,
               eng::Color color, bool active) {
  eng::Node& n = b.Ui(name, &parent, active);
  n.rect()->SetSizeDelta(size);
  n.rect()->SetAnchoredPosition(at);
  b.Add<eng::ui::Image>(n).color = color;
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
  Label(b, n, "Label", label, 40, {0, 0}, {size.x - 20, size.y - 20});
  return b.Add<eng::ui::Button>(n);
}

}  // namespace sheep::app
