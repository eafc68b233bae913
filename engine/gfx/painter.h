#pragma once
// Software drawing into an ARGB32 picture, for screenshots of screens and for
// tests. Pixel coordinates, y down: a Rect's (x, y) is its top-left corner.
// Text is laid out by FreeTypeTextLayout::Shared(), so what the interface
// measured is what gets drawn.
#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "engine/core/math.h"
#include "engine/gfx/color.h"
#include "engine/gfx/image.h"
#include "engine/text/text_layout.h"

namespace eng {

class TextIcons;

// A triangle in painter pixels with a colour at each corner.
struct PaintTriangle {
  std::array<Vec2, 3> points;
  std::array<Color, 3> colors;
};

class Painter {
 public:
  Painter(int width, int height);  // starts transparent
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  int width() const;
  int height() const;

  // Replaces every pixel inside the current clip; opacity does not apply.
  void Clear(Color color);
  void FillRect(const Rect& rect, Color color);
  // The line lies inside the rect.
  void StrokeRect(const Rect& rect, Color color, float lineWidth = 1);
  // tint multiplies the picture. preserveAspect fits it centred inside rect.
  // fillAmount (0..1) shows that share of it from the left edge. mirrorX and
  // mirrorY draw the picture turned over about its vertical / horizontal axis.
  void DrawImage(const Rect& rect, const Image& image, Color tint = Color::White(), bool preserveAspect = false,
                 float fillAmount = 1, bool mirrorX = false, bool mirrorY = false);
  // Stand-in art for a missing picture: a tinted box, a cross and the label.
  void DrawPlaceholder(const Rect& rect, std::string_view label, Color tint = {0.55f, 0.6f, 0.9f, 1});
  // Triangles in order, later over earlier. Edges are not smoothed, so
  // neighbours meet without a seam; corners of different colours blend across
  // the face. Triangles off the picture cost next to nothing.
  void FillTriangles(std::span<const PaintTriangle> triangles);
  // Rich-text runs, alignment and wrapping as in style; clipped to rect. An
  // inline icon shows its picture from `icons`, else an em-wide outlined box.
  void DrawText(const Rect& rect, std::string_view text, const TextStyle& style, Color color,
                const TextIcons* icons = nullptr);

  // Clips nest: each one narrows the previous.
  void PushClip(const Rect& rect);
  void PopClip();
  // Multiplies the alpha of everything drawn afterwards (a group's alpha).
  void SetOpacity(float alpha);
  float opacity() const;

  bool WritePng(const std::filesystem::path& path) const;
  Rgba8 PixelAt(int x, int y) const;  // straight alpha; transparent outside

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
