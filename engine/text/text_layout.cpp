/*
 * Lays out text in two stages. ShapeText parses the markup, looks up the glyphs and notes the
 * newlines and the unwrapped width, none of which depends on the width available. BreakLines then
 * splits the items into lines, measures and aligns them and places the glyphs, so a new width
 * needs only this second stage. A TextLayout that does not shape keeps the plain text instead, and
 * Break sends it through Measure. FixedMetricsText runs the same stages on constant metrics,
 * without a font.
 */
#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/text/utf8.h"

namespace eng {
namespace {

// Icons sit on the baseline like a capital letter with a little descent.
constexpr float kIconInkTop = -0.8f, kIconInkBottom = 0.2f;
// Float sums of advances must not push an exact fit onto the next line.
constexpr float kFitSlack = 1e-3f;

using Item = ShapedItem;

std::vector<Item> Itemize(FontMetrics& metrics, const std::vector<RichRun>& runs) {
  std::vector<Item> items;
  size_t bytes = 0;
  for (const RichRun& run : runs) bytes += run.icon ? 1 : run.text.size();
  items.reserve(bytes);  // at least one byte per item
  for (size_t r = 0; r < runs.size(); ++r) {
    const RichRun& run = runs[r];
    const float size = std::max(run.style.size, 0.f);
    const int runIndex = static_cast<int>(r);
    if (run.icon) {
      Item& it = items.emplace_back();
      it.begin = run.sourceBegin;
      it.end = run.sourceEnd;
      it.run = runIndex;
      it.size = it.advance = size;
      it.hasInk = true;
      it.inkTop = kIconInkTop * size;
      it.inkBottom = kIconInkBottom * size;
      continue;
    }
    for (size_t pos = 0; pos < run.text.size();) {
      const Utf8Step step = DecodeUtf8(run.text, pos);
      // Works because a run's text is an unbroken copy of the source from sourceBegin, so offsets
      // in both advance together.
      const size_t begin = run.sourceBegin + pos;
      pos += step.length;
      const char32_t cp = step.codePoint;
      if (cp == '\r') continue;  // CRLF reads as LF
      // Written field by field in place: building a temporary item and
      // copying it stalled on every character.
      Item& it = items.emplace_back();
      it.codePoint = cp;
      it.begin = begin;
      it.end = begin + step.length;
      it.run = runIndex;
      it.size = size;
      if (cp == '\n') {
        // A newline item has no advance and ends up on no line; it only separates paragraphs.
        it.newline = true;
        continue;
      }
      // Lines break only at these two characters, so a no-break space stays part of its word. A
      // tab is as wide as one space.
      const bool space = cp == ' ' || cp == '\t';
      const FontMetrics::Glyph& g = metrics.GlyphFor(space ? U' ' : cp, run.style.bold);
      it.advance = g.advance * size;
      it.glyphIndex = g.index;
      it.hasInk = g.hasInk;
      it.inkTop = g.inkTop * size;
      it.inkBottom = g.inkBottom * size;
      it.space = space;
    }
  }
  return items;
}

// first <= contentEnd <= last holds for every span; a line of nothing but spaces has contentEnd
// equal to first.
struct LineSpan {
  size_t first, last;  // placed items [first, last)
  size_t contentEnd;   // items after this are trailing spaces
  size_t byteBegin;    // for a line without items
};

float Advance(const std::vector<Item>& items, size_t from, size_t to) {
  float w = 0;
  for (size_t k = from; k < to; ++k) w += items[k].advance;
  return w;
}

// Greedy breaking of one paragraph (no '\n' inside) into spans.
void BreakParagraph(const std::vector<Item>& items, size_t p, size_t q, size_t byteBegin, bool wrap,
                    float maxWidth, std::vector<LineSpan>& out) {
  const float limit = maxWidth + kFitSlack;
  size_t lineStart = p, contentEnd = p;
  float x = 0;
  bool hasWord = false;
  auto emit = [&](size_t last) {
    // An empty paragraph has no item to take a position from, so the caller's byte offset stands
    // in.
    out.push_back({lineStart, last, contentEnd, lineStart < q ? items[lineStart].begin : byteBegin});
  };

  size_t i = p;
  while (i < q) {
    if (items[i].space) {
      // Spaces widen x but leave contentEnd alone, so they count only once a word follows and
      // cannot cause a wrap themselves.
      x += items[i].advance;
      ++i;
      continue;
    }
    size_t j = i;
    float w = 0;
    while (j < q && !items[j].space) w += items[j++].advance;

    if (!wrap || x + w <= limit) {
      x += w;
      i = contentEnd = j;
      hasWord = true;
      continue;
    }
    if (hasWord) {  // move the word down; the spaces before it are dropped
      // The word is not consumed here; the next pass tries it again at x = 0. With a width of 5
      // and advances of 1, "abc def" reaches 4 + 3 = 7, so the first line is items 0 to 2, the
      // space is on no line and 'd' starts the second.
      emit(contentEnd);
      lineStart = contentEnd = i;
      x = 0;
      hasWord = false;
      continue;
    }
    // The word alone is too wide: break it between characters, keeping at
    // least one on each line so that a tiny width still makes progress.
    for (size_t k = i; k < j; ++k) {
      // With a width of 2 and advances of 1, "abcde" becomes "ab", "cd" and "e". The last piece
      // stays open, so a following word may still join it.
      if (x + items[k].advance > limit && contentEnd > lineStart) {
        emit(k);
        lineStart = contentEnd = k;
        x = 0;
      }
      x += items[k].advance;
      contentEnd = k + 1;
    }
    i = j;
    hasWord = true;
  }
  // Runs even for an empty paragraph, which is how a blank line gets its place.
  emit(q);
}

}  // namespace

// Negative when the text is taller than the box: text of 30 in a box of 20 gives -5 for Middle and
// -10 for Bottom, so it overflows.
float VerticalOffset(VAlign align, float boxHeight, float textHeight) {
  switch (align) {
    case VAlign::Top: return 0;
    case VAlign::Middle: return (boxHeight - textHeight) / 2;
    case VAlign::Bottom: return boxHeight - textHeight;
  }
  return 0;
}

ShapedText ShapeText(FontMetrics& metrics, const TextStyle& style, std::string_view text) {
  ShapedText shaped;
  shaped.style = style;
  // Tells TextLayout::Break to use the items rather than measure again.
  shaped.shaped = true;
  const RunStyle base{std::nullopt, style.fontSize, style.bold, style.italic};
  if (style.richText) {
    shaped.runs = ParseRichText(text, base);
  } else if (!text.empty()) {
    shaped.runs.push_back({std::string(text), 0, text.size(), base, std::nullopt});
  }
  shaped.items = Itemize(metrics, shaped.runs);
  shaped.ascent = metrics.Ascent();
  shaped.lineHeight = metrics.LineHeight();
  const std::vector<Item>& items = shaped.items;
  for (size_t p = 0; p < items.size();) {
    size_t q = p, lastInk = p;
    // lastInk ends up one past the last item that is not a space, so trailing spaces do not add to
    // the preferred width.
    for (; q < items.size() && !items[q].newline; ++q)
      if (!items[q].space) lastInk = q + 1;
    shaped.preferredWidth = std::max(shaped.preferredWidth, Advance(items, p, lastInk));
    if (q < items.size()) shaped.newlines.push_back(q);
    p = q + 1;
  }
  if (!items.empty()) {
    shaped.uniformSize = items.front().size;
    for (const Item& it : items)
      if (it.size != shaped.uniformSize) shaped.uniformSize = -1;
  }
  return shaped;
}

Layout LayoutText(FontMetrics& metrics, const TextStyle& style, std::string_view text, float maxWidth) {
  return BreakLines(ShapeText(metrics, style, text), maxWidth);
}

Layout BreakLines(const ShapedText& shaped, float maxWidth) {
  Layout layout;
  BreakLines(shaped, maxWidth, layout);
  return layout;
}

namespace {

// One line's numbers from its items: the width without the trailing spaces
// and the ink of every item on it, in one pass.
void MeasureLine(const std::vector<Item>& items, const LineSpan& s, LayoutLine& line, float& inkTop,
                 float& inkBottom, bool& anyInk) {
  float width = 0;
  for (size_t k = s.first; k < s.last; ++k) {
    const Item& it = items[k];
    if (k < s.contentEnd) width += it.advance;
    if (!it.hasInk) continue;
    const float top = line.baseline + it.inkTop, bottom = line.baseline + it.inkBottom;
    // The first inked item sets the bounds outright. Taking the minimum with the initial value
    // would pull them towards it.
    inkTop = anyInk ? std::min(inkTop, top) : top;
    inkBottom = anyInk ? std::max(inkBottom, bottom) : bottom;
    anyInk = true;
  }
  line.width = width;
}

// Reads each line's x, so it must run after alignment. Trailing spaces still in a span get glyphs
// too, though they are not in the line's width.
void PlaceGlyphs(const std::vector<Item>& items, const std::vector<LineSpan>& spans, Layout& layout) {
  size_t count = 0;
  for (const LineSpan& s : spans) count += s.last - s.first;
  layout.glyphs.resize(count);
  size_t g = 0;
  for (size_t n = 0; n < spans.size(); ++n) {
    float pen = layout.lines[n].x;
    for (size_t k = spans[n].first; k < spans[n].last; ++k) {
      const Item& it = items[k];
      layout.glyphs[g++] = {it.codePoint, it.glyphIndex, it.begin, it.end, static_cast<int>(n), it.run, pen,
                            it.advance};
      pen += it.advance;
    }
  }
}

// Back to a fresh layout, keeping the vectors' storage.
void Reset(Layout& layout) {
  std::vector<LayoutLine> lines = std::move(layout.lines);
  std::vector<LayoutGlyph> glyphs = std::move(layout.glyphs);
  std::vector<RichRun> runs = std::move(layout.runs);
  lines.clear();
  glyphs.clear();
  runs.clear();
  // The vectors are moved out first because this assignment would otherwise replace their storage.
  layout = Layout{};
  layout.lines = std::move(lines);
  layout.glyphs = std::move(glyphs);
  layout.runs = std::move(runs);
}

}  // namespace

void BreakLines(const ShapedText& shaped, float maxWidth, Layout& layout, BreakDetail detail) {
  Reset(layout);
  const TextStyle& style = shaped.style;
  const bool full = detail == BreakDetail::Full;
  if (full) layout.runs = shaped.runs;
  const std::vector<Item>& items = shaped.items;
  // Empty text has no lines and keeps the default sizes, unlike a lone newline, which gives two
  // blank lines.
  if (items.empty()) return;
  layout.preferredWidth = shaped.preferredWidth;

  // An infinite width means no wrapping; newlines still break.
  const bool wrap = style.wrap && std::isfinite(maxWidth);
  const float width = std::max(maxWidth, 0.f);
  // Kept between calls: a list re-wraps every row in one go.
  thread_local std::vector<LineSpan> spans;
  spans.clear();
  size_t p = 0, byteBegin = 0;
  for (size_t q : shaped.newlines) {
    BreakParagraph(items, p, q, byteBegin, wrap, width, spans);
    // The byte after the newline is where a blank line sits: in "a\n\nb" the middle line begins
    // and ends at byte 2.
    byteBegin = items[q].end;
    p = q + 1;
  }
  BreakParagraph(items, p, items.size(), byteBegin, wrap, width, spans);

  const float baseAscent = shaped.ascent * std::max(style.fontSize, 0.f);
  const float baseBelow = (shaped.lineHeight - shaped.ascent) * std::max(style.fontSize, 0.f);
  const float unitAscent = shaped.ascent, unitBelow = shaped.lineHeight - shaped.ascent;
  float top = 0;
  bool anyInk = false;
  layout.lines.resize(spans.size());
  for (size_t n = 0; n < spans.size(); ++n) {
    const LineSpan& s = spans[n];
    LayoutLine& line = layout.lines[n];
    float ascent = 0, below = 0;
    // A blank line has no items to give a size, so it takes the style's font size.
    if (s.first == s.last) {
      ascent = baseAscent;
      below = baseBelow;
    } else if (shaped.uniformSize >= 0) {  // the usual case: one size throughout
      ascent = std::max(0.f, unitAscent * shaped.uniformSize);
      below = std::max(0.f, unitBelow * shaped.uniformSize);
    } else {
      for (size_t k = s.first; k < s.last; ++k) {
        ascent = std::max(ascent, unitAscent * items[k].size);
        below = std::max(below, unitBelow * items[k].size);
      }
    }
    line.begin = s.byteBegin;
    // Trailing spaces are left out of the byte range, as they are of the width.
    line.end = s.contentEnd > s.first ? items[s.contentEnd - 1].end : s.byteBegin;
    line.top = top;
    line.baseline = top + ascent;
    // Line spacing adds room below the baseline only. With ascent 18, 6 below and a spacing of
    // 1.5, the height is 36 and the baseline stays at top + 18.
    line.height = (ascent + below) * style.lineSpacing;
    // Needs the baseline set above, since ink offsets are relative to it.
    MeasureLine(items, s, line, layout.inkTop, layout.inkBottom, anyInk);
    top += line.height;
    layout.width = std::max(layout.width, line.width);
  }
  layout.lineCount = static_cast<int>(layout.lines.size());
  layout.height = layout.preferredHeight = top;
  layout.renderedHeight = anyInk ? layout.inkBottom - layout.inkTop : 0;

  // Without a finite width, lines align against the widest one, so this has to wait until all are
  // measured. An unwrapped line of 140 centred in 100 gets x = -20.
  const float room = std::isfinite(maxWidth) ? width : layout.width;
  for (LayoutLine& line : layout.lines) {
    switch (style.hAlign) {
      case HAlign::Left: line.x = 0; break;
      case HAlign::Center: line.x = (room - line.width) / 2; break;
      case HAlign::Right: line.x = room - line.width; break;
    }
  }
  if (full) PlaceGlyphs(items, spans, layout);
}

namespace {

class FixedMetrics final : public FontMetrics {
 public:
  const Glyph& GlyphFor(char32_t cp, bool) override {
    // Static, so the returned references stay valid after the metrics object is gone. Every
    // character is half an em wide, 10 px at size 20.
    static constexpr Glyph kBlank{0, 0.5f, false, 0, 0}, kInk{0, 0.5f, true, -0.8f, 0.2f};
    return cp <= 0x20 ? kBlank : kInk;
  }
  float Ascent() const override { return 0.9f; }
  float LineHeight() const override { return 1.2f; }
};

}  // namespace

Layout FixedMetricsText::Measure(const TextStyle& style, std::string_view text, float maxWidth) {
  FixedMetrics metrics;
  return LayoutText(metrics, style, text, maxWidth);
}

ShapedText FixedMetricsText::Shape(const TextStyle& style, std::string_view text) {
  FixedMetrics metrics;
  return ShapeText(metrics, style, text);
}

ShapedText TextLayout::Shape(const TextStyle& style, std::string_view text) {
  ShapedText kept;
  kept.style = style;
  // Copies the text, because the caller's view may be gone by the time Break measures it.
  kept.text = std::string(text);
  return kept;
}

Layout TextLayout::Break(const ShapedText& shaped, float maxWidth) {
  return shaped.shaped ? BreakLines(shaped, maxWidth) : Measure(shaped.style, shaped.text, maxWidth);
}

void TextLayout::Break(const ShapedText& shaped, float maxWidth, Layout& out, BreakDetail detail) {
  if (shaped.shaped) {
    BreakLines(shaped, maxWidth, out, detail);
    return;
  }
  out = Measure(shaped.style, shaped.text, maxWidth);
  // Measure fills in everything, so the parts that LinesOnly leaves out are cleared to match
  // BreakLines.
  if (detail == BreakDetail::LinesOnly) {
    out.glyphs.clear();
    out.runs.clear();
  }
}

}  // namespace eng
