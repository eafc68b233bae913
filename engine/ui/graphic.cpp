/*
 * Passes changes in graphics on to the layout and measures text for it. Enabling, disabling,
 * resizing or new text marks the node dirty; a rebuild then asks for preferred sizes, which for
 * text come from layout(). That measures on demand into a mutable cache, so const getters can do
 * the work.
 */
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

// NaN is caught first, since a clamp built on comparisons may let it through.
void Image::SetFillAmount(float f) { fillAmount_ = std::isnan(f) ? 0 : Clamp01F(f); }

float Image::preferredSize(Axis axis) const {
  if (!sprite) return 0;
  return static_cast<float>(axis == Axis::Horizontal ? sprite->width : sprite->height);
}

void Text::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  ++revision_;
  // Needed beside the mark: a rebuild whose root shows no touch since its last run can end early
  // and keep the old size.
  node().TouchLayout();
  Layout::MarkDirty(node());
}

TextStyle Text::style() const {
  TextStyle s;
  s.fontSize = fontSize;
  s.bold = bold;
  s.richText = richText;
  s.wrap = wrap;
  s.lineSpacing = lineSpacing;
  int a = static_cast<int>(alignment.get());
  // Alignment counts in rows of three: 5 gives column 2, row 1.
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
  // With both flags dropped, layout() shapes and breaks again even if text, style and width are
  // unchanged.
  measured_.valid = measured_.shapedValid = false;
  layout();
}

const eng::Layout& Text::layout() const {
  Measured& m = measured_;
  const TextStyle s = style();
  const float w = MeasureWidth();
  const bool sameShape = m.shapedValid && m.revision == revision_ && SameStyle(m.shaped.style, s);
  if (sameShape && m.valid && m.width == w) return m.layout;
  // Something changed: measured with the layout in place now, as a fresh measure would be.
  TextLayout& by = DefaultTextLayout();
  if (!sameShape || m.by != &by) {
    m.shaped = by.Shape(s, text_);
    m.by = &by;
    m.revision = revision_;
    m.shapedValid = true;
  }
  by.Break(m.shaped, w, m.layout, BreakDetail::LinesOnly);
  m.width = w;
  m.valid = true;
  return m.layout;
}

float Text::preferredSize(Axis axis) const {
  return axis == Axis::Horizontal ? preferredWidth() : preferredHeight();
}

}  // namespace eng::ui
