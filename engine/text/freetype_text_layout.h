#pragma once
// Text measured with the real font (DejaVu Sans), the same one the painter
// draws with. Without the font file it logs an error and measures with
// fixed metrics instead.
#include <memory>
#include <string>

#include "engine/text/text_layout.h"

namespace eng {

class FreeTypeTextLayout final : public TextLayout {
 public:
  static constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  explicit FreeTypeTextLayout(std::string regularPath = kRegularFont, std::string boldPath = kBoldFont);
  ~FreeTypeTextLayout() override;
  FreeTypeTextLayout(const FreeTypeTextLayout&) = delete;
  FreeTypeTextLayout& operator=(const FreeTypeTextLayout&) = delete;

  // Main thread only: glyph metrics are cached on first use.
  Layout Measure(const TextStyle& style, std::string_view utf8Text, float maxWidth) override;
  ShapedText Shape(const TextStyle& style, std::string_view utf8Text) override;

  bool HasFont() const;  // false: fixed metrics stand in
  // The file bold or regular runs use (regular when bold failed to load);
  // "" without a font. Glyph indices in a Layout refer to this file.
  const std::string& FontPath(bool bold) const;

  // The process-wide instance on the default fonts.
  static FreeTypeTextLayout& Shared();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
