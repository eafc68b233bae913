#pragma once
// Text measuring: line breaking and the numbers the interface layer needs
// (line count, preferred and rendered heights). Coordinates are pixels, y down
// from the top of the text block.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/rich_text.h"

namespace eng {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
  float fontSize = 14;  // px
  bool bold = false;
  bool italic = false;
  bool richText = true;
  bool wrap = true;
  float lineSpacing = 1;  // multiplies the line height
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
};

struct LayoutLine {
  // Bytes of the input shown on this line; spaces dropped at a wrap and the
  // '\n' are outside it. With rich text the range includes the tags.
  size_t begin = 0, end = 0;
  float x = 0;       // left edge after horizontal alignment
  float width = 0;   // trailing spaces do not count
  float top = 0;
  float height = 0;  // already multiplied by the line spacing
  float baseline = 0;
};

// One placed character or icon.
struct LayoutGlyph {
  char32_t codePoint = 0;  // U+FFFD for invalid input, 0 for an icon
  uint32_t glyphIndex = 0; // in the font of the layout that made it (0 without a font)
  size_t begin = 0, end = 0;
  int line = 0;
  int run = 0;             // index into Layout::runs
  float x = 0;             // pen position, alignment included
  float advance = 0;
};

struct Layout {
  std::vector<LayoutLine> lines;
  std::vector<LayoutGlyph> glyphs;
  std::vector<RichRun> runs;  // styles the glyphs refer to
  int lineCount = 0;          // 0 for a text that shows nothing
  float width = 0;            // widest line
  float height = 0;           // sum of the line heights
  float inkTop = 0, inkBottom = 0;  // vertical bounds of the drawn glyphs
  float renderedHeight = 0;   // inkBottom - inkTop; 0 without ink
  float preferredWidth = 0;   // widest line with wrapping off
  float preferredHeight = 0;  // the height this text needs at the given width (same as height)
};

// One character, space, line break or icon of a shaped text, with its size
// and glyph metrics already scaled to px.
struct ShapedItem {
  char32_t codePoint = 0;
  size_t begin = 0, end = 0;
  int run = 0;
  float size = 0;
  float advance = 0;
  uint32_t glyphIndex = 0;
  bool hasInk = false;
  float inkTop = 0, inkBottom = 0;
  bool space = false;
  bool newline = false;
};

// The part of a measure that does not depend on the width: rich-text runs,
// glyphs and their advances. Breaking it at a width gives the same Layout as
// measuring the text at that width, so a text re-wrapped at a new width only
// breaks lines again.
struct ShapedText {
  TextStyle style;
  bool shaped = false;  // false: only `text` is kept and breaking measures it afresh
  std::string text;
  std::vector<RichRun> runs;
  std::vector<ShapedItem> items;
  float ascent = 0, lineHeight = 0;  // of the font at 1 px
  float preferredWidth = 0;          // widest paragraph, as Layout::preferredWidth
  float uniformSize = -1;            // the size every item has, or -1 when they differ
  std::vector<size_t> newlines;      // indexes of the '\n' items
};

// What a break fills in: everything, or the lines and the numbers without the
// glyph records and their runs (enough to size a text; drawing needs Full).
enum class BreakDetail { Full, LinesOnly };

// Offset of the text block's top inside a box of the given height.
float VerticalOffset(VAlign align, float boxHeight, float textHeight);

class TextLayout {
 public:
  virtual ~TextLayout() = default;
  // Wraps at spaces (a word longer than maxWidth is broken between
  // characters) when style.wrap is on and maxWidth is finite; '\n' always
  // breaks. Alignment is relative to maxWidth, or to the widest line when
  // maxWidth is infinite.
  virtual Layout Measure(const TextStyle& style, std::string_view utf8Text, float maxWidth) = 0;
  // The width-independent part of Measure. By default the text is only kept,
  // and Break measures it again.
  virtual ShapedText Shape(const TextStyle& style, std::string_view utf8Text);
  // The same as Measure(shaped.style, text, maxWidth). The second form
  // writes into `out`, reusing its storage.
  Layout Break(const ShapedText& shaped, float maxWidth);
  void Break(const ShapedText& shaped, float maxWidth, Layout& out, BreakDetail detail = BreakDetail::Full);
};

inline constexpr float kUnlimitedWidth = std::numeric_limits<float>::infinity();

// Metrics of a font at 1 px; the layout scales them by the run's size.
class FontMetrics {
 public:
  struct Glyph {
    uint32_t index = 0;
    float advance = 0;
    bool hasInk = false;
    float inkTop = 0, inkBottom = 0;  // relative to the baseline, y down
  };
  virtual ~FontMetrics() = default;
  // Stays valid as long as the metrics do. A reference, not a copy: reading
  // back a glyph returned by value stalled on every character.
  virtual const Glyph& GlyphFor(char32_t codePoint, bool bold) = 0;
  virtual float Ascent() const = 0;      // line top to baseline
  virtual float LineHeight() const = 0;
};

// The shaping and the line breaker both layouts share; LayoutText is the two in turn.
ShapedText ShapeText(FontMetrics& metrics, const TextStyle& style, std::string_view utf8Text);
Layout BreakLines(const ShapedText& shaped, float maxWidth);
void BreakLines(const ShapedText& shaped, float maxWidth, Layout& out, BreakDetail detail = BreakDetail::Full);
Layout LayoutText(FontMetrics& metrics, const TextStyle& style, std::string_view utf8Text, float maxWidth);

// Deterministic numbers for layout tests: every code point advances
// 0.5 × size, a line is 1.2 × size with the baseline 0.9 × size below its
// top, and a visible character's ink spans 0.8 × size above the baseline to
// 0.2 × size below it (a one-line text renders 1.0 × size tall).
class FixedMetricsText final : public TextLayout {
 public:
  Layout Measure(const TextStyle& style, std::string_view utf8Text, float maxWidth) override;
  ShapedText Shape(const TextStyle& style, std::string_view utf8Text) override;
};

// The running engine's layout: the shared FreeType one unless another was put
// in place for the run.
TextLayout& DefaultTextLayout();
// For the running engine; nullptr restores FreeType. The caller keeps the
// object alive while set.
void SetDefaultTextLayout(TextLayout* layout);

}  // namespace eng
