#pragma once
// Things an interface node shows. A node carries at most one graphic; it is
// drawn over its rect in the node's place in the draw order (see draw_list.h)
// and, with raycastTarget, it is what the pointer hits (also when fully
// transparent).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/gfx/color.h"
#include "engine/gfx/image.h"
#include "engine/scene/component.h"
#include "engine/scene/draw_value.h"
#include "engine/text/text_layout.h"
#include "engine/ui/layout.h"
#include "engine/ui/sprite.h"

namespace eng::ui {

class Graphic : public Component {
 public:
  Graphic() = default;
  // The copy's colour marks the copy's node.
  Graphic(const Graphic& o) : Component(o), color(this, o.color), raycastTarget(o.raycastTarget) {}
  Graphic& operator=(const Graphic&) = delete;

  DrawColor color{this, Color::White()};  // a change marks the node for the draw lists
  bool raycastTarget = true;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnRectSizeChanged() override;
};

class Image : public Graphic, public LayoutSource {
 public:
  LayoutSetting<std::shared_ptr<const Sprite>> sprite;  // none: nothing to show but the colour
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float f);  // kept within 0..1; shows that share from the left edge

  // Prefers the sprite's texture size.
  float preferredSize(Axis axis) const override;
  float minSize(Axis) const override { return 0; }

 private:
  float fillAmount_ = 1;
};

class RawImage : public Graphic {
 public:
  std::shared_ptr<const eng::Image> texture;
};

// A text drawn in its rect. Measured with DefaultTextLayout() at the rect's
// width (no width limit when wrapping is off).
class Text : public Graphic, public LayoutSource {
 public:
  Text() { color = Color::Black(); }

  const std::string& text() const { return text_; }
  void SetText(std::string text);  // marks the layout above dirty when it changed
  // Moves on every change of the content, so a layout can tell it changed
  // without comparing the strings.
  uint64_t revision() const { return revision_; }

  LayoutSetting<float> fontSize = 14;
  LayoutSetting<bool> richText = true;
  LayoutSetting<bool> bold = false;
  LayoutSetting<Alignment> alignment = Alignment::UpperLeft;
  LayoutSetting<bool> wrap = true;
  LayoutSetting<float> lineSpacing = 1;

  TextStyle style() const;
  // Measures again now, whether or not the object is active.
  void ForceUpdate();
  // The measure at the current width; redone when text, style or width changed.
  // Lines and numbers only: no glyph records (the painter lays text out itself).
  const eng::Layout& layout() const;
  int lineCount() const { return layout().lineCount; }
  float renderedHeight() const { return layout().renderedHeight; }  // bounds of the drawn characters
  float preferredWidth() const { return layout().preferredWidth; }   // one line per paragraph
  float preferredHeight() const { return layout().preferredHeight; } // at the current width

  float preferredSize(Axis axis) const override;
  float minSize(Axis) const override { return 0; }

 private:
  float MeasureWidth() const;
  std::string text_;
  uint64_t revision_ = 0;
  // The width-independent part is kept until the content, the style or the
  // text layout changes; a new width only breaks the lines again.
  struct Measured {
    bool valid = false;   // `layout` is the break of `shaped` at `width`
    bool shapedValid = false;
    const TextLayout* by = nullptr;
    uint64_t revision = 0;
    eng::ShapedText shaped;
    float width = 0;
    eng::Layout layout;
  };
  mutable Measured measured_;
};

}  // namespace eng::ui
