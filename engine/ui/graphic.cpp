#include "engine/ui/graphic.h"

#include <cmath>

#include "engine/scene/node.h"
#include "engine/ui/ui.h"

namespace eng::ui {
namespace {

bool SameStyle(const TextStyle& a, const TextStyle& b) {
  return a.fontSize == b.fontSize && a.bold == b.bold && a.italic == b.italic && a.richText == b.richText &&
         a.wrap == b.wrap && a.lineSpacing == b.lineSpacing && a.hAlign == b.hAlign && a.vAlign == b.vAlign;
}

}  // namespace

void Graphic::Awake() { EnsureInstalled(); }
void Graphic::OnEnable() { Layout::MarkDirty(node()); }
void Graphic::OnDisable() { Layout::MarkDirty(node()); }
void Graphic::OnRectSizeChanged() { Layout::MarkDirty(node()); }

void Image::SetFillAmount(float f) { fillAmount_ = std::isnan(f) ? 0 : Clamp01F(f); }

float Image::preferredSize(Axis axis) const {
  if (!sprite) return 0;
  return static_cast<float>(axis == Axis::Horizontal ? sprite->width : sprite->height);
}

void Text::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  ++revision_;
  Layout::MarkDirty(node());
}

TextStyle Text::style() const {
  TextStyle s;
  s.fontSize = fontSize;
  s.bold = bold;
  s.richText = richText;
  s.wrap = wrap;
  s.lineSpacing = lineSpacing;
  int a = static_cast<int>(alignment);
  s.hAlign = static_cast<HAlign>(a % 3);
  s.vAlign = static_cast<VAlign>(a / 3);
  return s;
}

float Text::MeasureWidth() const {
  if (!wrap) return kUnlimitedWidth;
  RectTransform* r = node().rect();
  float w = r ? r->size().x : 0;
  return std::isfinite(w) ? std::max(w, 0.f) : kUnlimitedWidth;
}

void Text::ForceUpdate() {
  measured_.valid = false;
  layout();
}

const eng::Layout& Text::layout() const {
  TextStyle s = style();
  float w = MeasureWidth();
  if (!measured_.valid || measured_.width != w || measured_.text != text_ || !SameStyle(measured_.style, s)) {
    measured_.layout = DefaultTextLayout().Measure(s, text_, w);
    measured_.text = text_;
    measured_.style = s;
    measured_.width = w;
    measured_.valid = true;
  }
  return measured_.layout;
}

float Text::preferredSize(Axis axis) const {
  return axis == Axis::Horizontal ? preferredWidth() : preferredHeight();
}

}  // namespace eng::ui
