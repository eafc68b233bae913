/*
 * Checks the path from marked-up text to placed lines: the rich text parser, the fixed-metrics
 * layout and the FreeType layout. Parsing yields styled runs that remember which input bytes they
 * came from, and layouts report lines as byte ranges of that same input. The fixed-metrics tests
 * can state exact positions because each character has a known width. The FreeType tests compare
 * measurements with each other instead, since real glyph sizes depend on the font. That layout can
 * also shape a text once and break it at many widths, which must equal measuring afresh, and it
 * falls back to fixed metrics without a font.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/text/freetype_text_layout.h"
#include "engine/text/rich_text.h"
#include "engine/text/text_layout.h"

namespace eng {
namespace {

// Compact form of runs: text{marks} joined by '|'; an icon reads @name or @index.
std::string Describe(const std::vector<RichRun>& runs, float baseSize) {
  std::string out;
  for (const RichRun& r : runs) {
    if (!out.empty()) out += '|';
    if (r.icon)
      out += "@" + (r.icon->name.empty() ? std::to_string(r.icon->index) : r.icon->name);
    else
      out += r.text;
    std::string marks;
    auto mark = [&](const std::string& m) { marks += (marks.empty() ? "" : ",") + m; };
    if (r.style.bold) mark("b");
    if (r.style.italic) mark("i");
    // The size is marked only where it differs from the base, which keeps the expected strings
    // short. With base 10, a run under size=50% reads "s5".
    if (r.style.size != baseSize) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "s%g", r.style.size);
      mark(buf);
    }
    // No mark means no colour was set, which differs from a colour equal to some default. A set
    // colour is written with its alpha, so red reads #FF0000FF.
    if (r.style.color) {
      const Rgba8 c = r.style.color->ToRgba8();
      char buf[16];
      std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
      mark(buf);
    }
    if (!marks.empty()) out += "{" + marks + "}";
  }
  return out;
}

TEST(RichText, ParsesTagsIntoRunsAndShowsAnythingElseAsText) {
  struct Case {
    const char* text;
    const char* runs;
  };
  // A closing tag undoes one level, so an inner </b> or </size> returns to the outer style. Tag
  // and colour names ignore case, and values may be quoted. A percentage size is taken from the
  // base: 50% of 10 is 5. Stray closing tags vanish but still split the text, which gives "a|b|c"
  // instead of one run.
  const Case cases[] = {
      {"plain", "plain"},
      {"a<b>b</b>c", "a|b{b}|c"},
      {"<b>x<i>y</i></b>z", "x{b}|y{b,i}|z"},
      {"<b><b>x</b>y</b>z", "x{b}|y{b}|z"},
      {"<color=red>r<color=#00FF0080>g</color>r</color>", "r{#FF0000FF}|g{#00FF0080}|r{#FF0000FF}"},
      {"<color=\"Blue\">x</color>", "x{#0000FFFF}"},
      {"<size=20>a</size><size=50%>b</size>c", "a{s20}|b{s5}|c"},
      {"<size=20><size=30>a</size>b</size>", "a{s30}|b{s20}"},
      {"<B>x</B>", "x{b}"},
      {"a<sprite=3>b<sprite name=\"star\"><sprite name=moon>", "a|@3|b|@star|@moon"},
      {"<b>open to the end", "open to the end{b}"},
      {"a</b>b</color>c", "a|b|c"},  // closing tags with nothing open are dropped
      // Malformed or unknown: shown exactly as typed.
      {"<foo>x", "<foo>x"},
      {"<color=#12>x", "<color=#12>x"},
      {"<color=#GG0000>x", "<color=#GG0000>x"},
      {"<color=mauve>x", "<color=mauve>x"},
      {"<size=abc>y", "<size=abc>y"},
      {"<size=-4>y", "<size=-4>y"},
      {"<sprite=-1><sprite name=>", "<sprite=-1><sprite name=>"},
      {"< b>x", "< b>x"},
      {"a<b", "a<b"},
      {"<>", "<>"},
      {"<<b>x</b>", "<|x{b}"},
      {"1 < 2 > 0", "1 < 2 > 0"},
  };
  const RunStyle base{std::nullopt, 10, false, false};
  for (const Case& c : cases) {
    // Adds the input to each failure message, since the cases share the same assertions.
    SCOPED_TRACE(c.text);
    const std::vector<RichRun> runs = ParseRichText(c.text, base);
    EXPECT_EQ(Describe(runs, 10), c.runs);
    // The layout maps glyphs back to the input through these ranges.
    const std::string_view source = c.text;
    for (const RichRun& r : runs) {
      // Checked before substr, which would quietly clip a range that runs past the end.
      ASSERT_LE(r.sourceEnd, source.size());
      // An icon has no literal text to compare with its source range, which covers a tag.
      if (!r.icon) {
        EXPECT_EQ(source.substr(r.sourceBegin, r.sourceEnd - r.sourceBegin), r.text);
      }
    }
  }
}

TEST(RichText, StylesStackOnTheBaseStyle) {
  const RunStyle base{Color{0, 0, 0, 1}, 12, true, false};
  // Bold comes from the base, not from a tag, so the stray </b> cannot turn it off. The <i> adds
  // to it, giving "b,i".
  EXPECT_EQ(Describe(ParseRichText("a</b><i>b</i>", base), 12), "a{b,#000000FF}|b{b,i,#000000FF}");
}

TEST(RichText, StripTagsKeepsOnlyShownText) {
  EXPECT_EQ(StripTags("<color=#FF0000>Hi</color> <b>there</b><sprite=1>!"), "Hi there!");
  // The second tag has a letter O where a zero would be, so it is no valid size. Malformed tags
  // stay in the output, as the parser shows them.
  EXPECT_EQ(StripTags("<nope>x<size=2O>"), "<nope>x<size=2O>");
  EXPECT_EQ(StripTags(""), "");
}

// FixedMetricsText at size 10: 5 px per code point, 12 px per line.
struct WrapCase {
  // One row of the table. lines and widths run in parallel and need equal lengths, and the flags
  // at the end may be left out of a row.
  const char* name;
  std::string text;
  float maxWidth;
  std::vector<std::string> lines;  // the input bytes each line covers
  std::vector<float> widths;
  bool wrap = true;
  bool rich = true;
};

TEST(FixedMetricsLayout, WrapsAndMeasuresExactly) {
  // Widths follow from 5 px per character: "hello world" is 11 * 5 = 55, so it fits in 55 and
  // wraps at 54 into 25 and 25. A line's bytes start at its first shown character, so a leading
  // <b> is left out while a tag in the middle is included. An icon is 10 wide, so "a", icon and
  // "b" make 20. The literal "a\xFF" "b" is split because a hex escape would otherwise swallow the
  // b as another digit.
  const WrapCase cases[] = {
      {"fits", "hello world", 100, {"hello world"}, {55}},
      {"exact fit stays on one line", "hello world", 55, {"hello world"}, {55}},
      {"wraps at the space", "hello world", 54, {"hello", "world"}, {25, 25}},
      {"spaces at a wrap are dropped", "ab   cd", 20, {"ab", "cd"}, {10, 10}},
      {"trailing spaces take no width", "ab   ", 100, {"ab"}, {10}},
      {"leading spaces take width", "  ab", 100, {"  ab"}, {20}},
      {"spaces only", "   ", 100, {""}, {0}},
      {"long word broken by characters", "abcdefghij", 20, {"abcd", "efgh", "ij"}, {20, 20, 10}},
      {"long word moves down, then breaks", "ab abcdefghij", 20, {"ab", "abcd", "efgh", "ij"}, {10, 20, 20, 10}},
      {"zero width still places one character a line", "abc", 0, {"a", "b", "c"}, {5, 5, 5}},
      {"newline", "a\nb", 100, {"a", "b"}, {5, 5}},
      {"trailing newline opens an empty line", "a\n", 100, {"a", ""}, {5, 0}},
      {"newline alone", "\n", 100, {"", ""}, {0, 0}},
      {"blank line", "a\n\nb", 100, {"a", "", "b"}, {5, 0, 5}},
      {"CRLF", "a\r\nb", 100, {"a", "b"}, {5, 5}},
      {"empty text has no lines", "", 100, {}, {}},
      {"two-byte characters", "h\xC3\xA9llo w\xC3\xB6rld", 30, {"h\xC3\xA9llo", "w\xC3\xB6rld"}, {25, 25}},
      {"three-byte characters broken whole",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
       15,
       {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
       {15, 15}},
      {"four-byte characters", "\xF0\x9F\x90\x91\xF0\x9F\x90\x91\xF0\x9F\x90\x91", 10,
       {"\xF0\x9F\x90\x91\xF0\x9F\x90\x91", "\xF0\x9F\x90\x91"}, {10, 5}},
      {"invalid byte is one character", "a\xFF" "b", 100, {"a\xFF" "b"}, {15}},
      {"truncated sequence is one character", "x\xE2\x82y", 100, {"x\xE2\x82y"}, {15}},
      {"wrap off", "hello world", 30, {"hello world"}, {55}, false},
      {"tags take no width", "<b>ab</b> cd", 100, {"ab</b> cd"}, {25}},
      {"rich text off shows tags", "<b>ab</b>", 100, {"<b>ab</b>"}, {45}, true, false},
      {"an icon is one em", "a<sprite=0>b", 100, {"a<sprite=0>b"}, {20}},
      {"only tags show nothing", "<b></b>", 100, {}, {}},
  };
  FixedMetricsText fixed;
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextStyle style;
    style.fontSize = 10;
    style.wrap = c.wrap;
    style.richText = c.rich;
    const Layout layout = fixed.Measure(style, c.text, c.maxWidth);
    // Both counts must match before the loop indexes the two lists together, so a mismatch ends
    // the test here.
    ASSERT_EQ(layout.lineCount, static_cast<int>(c.lines.size()));
    ASSERT_EQ(layout.lines.size(), c.lines.size());
    float widest = 0;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const LayoutLine& line = layout.lines[i];
      EXPECT_EQ(c.text.substr(line.begin, line.end - line.begin), c.lines[i]) << "line " << i;
      EXPECT_FLOAT_EQ(line.width, c.widths[i]) << "line " << i;
      widest = std::max(widest, c.widths[i]);
    }
    // The layout is as wide as its widest line, not as wide as the limit it was given.
    EXPECT_FLOAT_EQ(layout.width, widest);
    // At normal spacing each line adds 12, including empty ones, and a text without lines has
    // height 0.
    EXPECT_FLOAT_EQ(layout.height, 12.f * c.lines.size());
    EXPECT_FLOAT_EQ(layout.preferredHeight, layout.height);
  }
}

TEST(FixedMetricsLayout, VerticalMetrics) {
  FixedMetricsText fixed;
  TextStyle style;
  style.fontSize = 10;

  Layout two = fixed.Measure(style, "ab\ncd", 100);
  ASSERT_EQ(two.lineCount, 2);
  // At size 10 the baseline lies 9 below the line's top, so the second line's is 12 + 9 = 21.
  EXPECT_FLOAT_EQ(two.lines[0].baseline, 9);
  EXPECT_FLOAT_EQ(two.lines[1].top, 12);
  EXPECT_FLOAT_EQ(two.lines[1].baseline, 21);
  // Ink runs from 8 above a baseline to 2 below it: 9 - 8 = 1 at the top, 21 + 2 = 23 at the
  // bottom, and 23 - 1 = 22 in between.
  EXPECT_FLOAT_EQ(two.inkTop, 1);
  EXPECT_FLOAT_EQ(two.inkBottom, 23);
  EXPECT_FLOAT_EQ(two.renderedHeight, 22);

  // The ink ends with the last line that has any.
  EXPECT_FLOAT_EQ(fixed.Measure(style, "ab\n", 100).renderedHeight, 10);
  EXPECT_FLOAT_EQ(fixed.Measure(style, "   ", 100).renderedHeight, 0);

  style.lineSpacing = 1.5f;
  Layout spaced = fixed.Measure(style, "ab\ncd", 100);
  // Spacing scales the whole line step: 12 * 1.5 = 18, so the second line starts at 18 and two
  // lines take 36.
  EXPECT_FLOAT_EQ(spaced.height, 36);
  EXPECT_FLOAT_EQ(spaced.lines[1].top, 18);

  // A bigger run makes its line taller and wider.
  style.lineSpacing = 1;
  Layout mixed = fixed.Measure(style, "a<size=20>b</size>\nc", 100);
  // "a" at size 10 adds 5 and "b" at size 20 adds 10. The larger run also sets the line's height
  // (24) and baseline (18), while the next line is back to 12, for 36 in total.
  EXPECT_FLOAT_EQ(mixed.lines[0].width, 15);
  EXPECT_FLOAT_EQ(mixed.lines[0].height, 24);
  EXPECT_FLOAT_EQ(mixed.lines[0].baseline, 18);
  EXPECT_FLOAT_EQ(mixed.lines[1].height, 12);
  EXPECT_FLOAT_EQ(mixed.height, 36);
}

TEST(FixedMetricsLayout, AlignmentAndPreferredWidth) {
  FixedMetricsText fixed;
  TextStyle style;
  style.fontSize = 10;
  // "ab" is 10 wide in a box of 100: centring leaves (100 - 10) / 2 = 45 on the left, and right
  // alignment leaves 90. Glyph positions already include this shift.
  const struct {
    HAlign align;
    float x;
  } cases[] = {{HAlign::Left, 0}, {HAlign::Center, 45}, {HAlign::Right, 90}};
  for (const auto& c : cases) {
    style.hAlign = c.align;
    const Layout layout = fixed.Measure(style, "ab", 100);
    EXPECT_FLOAT_EQ(layout.lines[0].x, c.x);
    ASSERT_EQ(layout.glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(layout.glyphs[0].x, c.x);
    EXPECT_FLOAT_EQ(layout.glyphs[1].x, c.x + 5);
  }
  // Without a width limit lines align against the widest one.
  style.hAlign = HAlign::Center;
  // The widest line is "abcd" with 20, so "ab" with 10 starts at (20 - 10) / 2 = 5.
  EXPECT_FLOAT_EQ(fixed.Measure(style, "abcd\nab", kUnlimitedWidth).lines[1].x, 5);

  style.hAlign = HAlign::Left;
  const Layout wrapped = fixed.Measure(style, "hello big world\nab", 30);
  // Six characters fit in 30, so the first paragraph breaks into "hello", "big" and "world", and
  // "ab" makes the fourth line.
  EXPECT_EQ(wrapped.lineCount, 4);
  EXPECT_FLOAT_EQ(wrapped.width, 25);
  // The preferred width ignores wrapping but keeps the newline: "hello big world" is 15 * 5 = 75.
  EXPECT_FLOAT_EQ(wrapped.preferredWidth, 75);

  EXPECT_FLOAT_EQ(VerticalOffset(VAlign::Top, 100, 24), 0);
  // The free space is 100 - 24 = 76: the middle takes half of it and the bottom the whole.
  EXPECT_FLOAT_EQ(VerticalOffset(VAlign::Middle, 100, 24), 38);
  EXPECT_FLOAT_EQ(VerticalOffset(VAlign::Bottom, 100, 24), 76);
}

class FreeTypeLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so a machine without the font
    // reports this one cause and not a string of odd measurements.
    ASSERT_TRUE(ft.HasFont()) << "DejaVu Sans is missing (fonts-dejavu-core)";
    style.fontSize = 20;
  }
  FreeTypeTextLayout& ft = FreeTypeTextLayout::Shared();
  TextStyle style;
};

TEST_F(FreeTypeLayoutTest, LongerTextWrapsToMoreLinesAndLinesFit) {
  const std::string text = "The sheep wander over the green hill and back again";
  const int shortLines = ft.Measure(style, text, 200).lineCount;
  // Counts are compared with each other, because exact ones would depend on the font's metrics.
  const int longLines = ft.Measure(style, text + " " + text, 200).lineCount;
  EXPECT_GE(shortLines, 2);
  EXPECT_GT(longLines, shortLines);

  for (float width : {40.f, 90.f, 150.f, 333.f}) {
    const Layout layout = ft.Measure(style, text, width);
    // The small allowance covers rounding when many float advances are summed.
    for (const LayoutLine& line : layout.lines) EXPECT_LE(line.width, width + 1e-3f) << "at width " << width;
    // The preferred width must not depend on the width just wrapped to: it equals the width
    // measured without a limit.
    EXPECT_FLOAT_EQ(layout.preferredWidth, ft.Measure(style, text, kUnlimitedWidth).width);
  }
}

// Field by field and exactly: a re-wrap must place what a fresh measure places.
void ExpectSameLayout(const Layout& a, const Layout& b, const std::string& what) {
  // ASSERT leaves only this helper, not the calling test, but that is enough to keep the loop from
  // indexing past the shorter list.
  ASSERT_EQ(a.lines.size(), b.lines.size()) << what;
  for (size_t i = 0; i < a.lines.size(); ++i) {
    const LayoutLine &x = a.lines[i], &y = b.lines[i];
    EXPECT_TRUE(x.begin == y.begin && x.end == y.end && x.x == y.x && x.width == y.width && x.top == y.top &&
                x.height == y.height && x.baseline == y.baseline)
        << what << " line " << i;
  }
  ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << what;
  for (size_t i = 0; i < a.glyphs.size(); ++i) {
    const LayoutGlyph &x = a.glyphs[i], &y = b.glyphs[i];
    EXPECT_TRUE(x.codePoint == y.codePoint && x.glyphIndex == y.glyphIndex && x.begin == y.begin && x.end == y.end &&
                x.line == y.line && x.run == y.run && x.x == y.x && x.advance == y.advance)
        << what << " glyph " << i;
  }
  ASSERT_EQ(a.runs.size(), b.runs.size()) << what;
  for (size_t i = 0; i < a.runs.size(); ++i)
    EXPECT_TRUE(a.runs[i].text == b.runs[i].text && a.runs[i].sourceBegin == b.runs[i].sourceBegin &&
                a.runs[i].style == b.runs[i].style && a.runs[i].icon == b.runs[i].icon)
        << what << " run " << i;
  // Both arrays list the same fields in the same order, so the "metric" number in a failure
  // message identifies the field.
  const float as[] = {a.width, a.height, a.inkTop, a.inkBottom, a.renderedHeight, a.preferredWidth, a.preferredHeight};
  const float bs[] = {b.width, b.height, b.inkTop, b.inkBottom, b.renderedHeight, b.preferredWidth, b.preferredHeight};
  EXPECT_EQ(a.lineCount, b.lineCount) << what;
  for (size_t i = 0; i < std::size(as); ++i) EXPECT_EQ(as[i], bs[i]) << what << " metric " << i;
}

TEST_F(FreeTypeLayoutTest, ShapedOnceAndBrokenAtAnyWidthIsTheFreshMeasure) {
  // Chosen to cover what breaking has to handle: style and size changes, an icon, double and
  // trailing spaces, a word longer than the width, CRLF with a blank line, and an empty text.
  const std::string texts[] = {
      "The sheep <b>wander</b> over the <size=30>green</size> hill\nand  back <sprite=2> again   ",
      "Averyveryverylongwordthatmustbreakbetweencharacters and\r\n\nmore",
      "",
  };
  for (const std::string& text : texts)
    for (HAlign align : {HAlign::Left, HAlign::Center, HAlign::Right})
      for (bool rich : {true, false}) {
        TextStyle s = style;
        s.hAlign = align;
        s.richText = rich;
        s.lineSpacing = 1.25f;
        // Shaping takes no width, so a single result serves all the widths below.
        const ShapedText shaped = ft.Shape(s, text);
        // Declared outside the width loop, so each break writes over the result of the previous
        // width. Lines or glyphs left over from a narrower, longer layout would show up as
        // differences.
        Layout reused, linesOnly;
        for (float width : {0.f, 35.f, 90.f, 151.5f, 400.f, kUnlimitedWidth}) {
          const std::string what = "'" + text + "' at " + std::to_string(width);
          Layout fresh = ft.Measure(s, text, width);
          ExpectSameLayout(ft.Break(shaped, width), fresh, what);
          ft.Break(shaped, width, reused);  // storage of the last width's break reused
          ExpectSameLayout(reused, fresh, what + ", reused");
          // What a text sizes itself by: the same lines and numbers, no glyph records.
          ft.Break(shaped, width, linesOnly, BreakDetail::LinesOnly);
          EXPECT_TRUE(linesOnly.glyphs.empty() && linesOnly.runs.empty()) << what;
          // Emptied so that the comparison covers just the lines and metrics. This has to come
          // last, because the checks above need the full fresh layout.
          fresh.glyphs.clear();
          fresh.runs.clear();
          ExpectSameLayout(linesOnly, fresh, what + ", lines only");
        }
      }
}

TEST_F(FreeTypeLayoutTest, BoldIsWiderAndTagsReachTheBoldFace) {
  const float regular = ft.Measure(style, "Woolly sheep", kUnlimitedWidth).width;
  const float tagged = ft.Measure(style, "<b>Woolly sheep</b>", kUnlimitedWidth).width;
  TextStyle bold = style;
  bold.bold = true;
  const float styled = ft.Measure(bold, "Woolly sheep", kUnlimitedWidth).width;
  // The 5 percent margin rules out rounding: the bold text must really use wider advances. The tag
  // and the style flag must then give the same width.
  EXPECT_GT(styled, regular * 1.05f);
  EXPECT_FLOAT_EQ(tagged, styled);
}

TEST_F(FreeTypeLayoutTest, AdvancesScaleWithSize) {
  const float at20 = ft.Measure(style, "Baa baa", kUnlimitedWidth).width;
  style.fontSize = 40;
  const float at40 = ft.Measure(style, "Baa baa", kUnlimitedWidth).width;
  EXPECT_GT(at20, 0);
  // Doubling the size doubles the width almost exactly, which would fail if advances were rounded
  // to whole pixels at each size.
  EXPECT_NEAR(at40, 2 * at20, 1e-3f);
}

TEST_F(FreeTypeLayoutTest, RenderedHeightIsInkInsideTheLines) {
  const Layout one = ft.Measure(style, "Hello", kUnlimitedWidth);
  ASSERT_EQ(one.lineCount, 1);
  // "Hello" has tall letters, so its ink must exceed half the font size, yet it stays below the
  // line height because a line leaves room above and below.
  EXPECT_GT(one.renderedHeight, 0.5f * style.fontSize);
  EXPECT_LT(one.renderedHeight, one.height);
  EXPECT_GT(one.inkTop, 0);

  // A descender reaches lower; a second line adds about one line height.
  EXPECT_GT(ft.Measure(style, "Hop", kUnlimitedWidth).inkBottom, one.inkBottom);
  const Layout two = ft.Measure(style, "Hello\nHello", kUnlimitedWidth);
  // Both texts start and end with the same line of ink, so the difference is the distance between
  // two baselines, which is one line height.
  EXPECT_NEAR(two.renderedHeight - one.renderedHeight, one.height, 1e-3f);
  EXPECT_LT(two.renderedHeight, two.height);
}

TEST_F(FreeTypeLayoutTest, InvalidUtf8IsReplaced) {
  // 0xFF cannot begin a UTF-8 sequence, and 0xC3 begins a two-byte one that the end of the text
  // cuts off. Each becomes its own replacement character, so the layout still has two glyphs and a
  // width.
  const Layout layout = ft.Measure(style, "\xFF\xC3", kUnlimitedWidth);
  ASSERT_EQ(layout.glyphs.size(), 2u);
  EXPECT_EQ(layout.glyphs[0].codePoint, U'\xFFFD');
  EXPECT_EQ(layout.glyphs[1].codePoint, U'\xFFFD');
  EXPECT_GT(layout.width, 0);
}

TEST(FreeTypeLayoutFallback, MissingFontLogsAndUsesFixedMetrics) {
  // Declared before the layout so that it is already listening when the constructor runs.
  LogCapture log;
  FreeTypeTextLayout missing("/nonexistent/font.ttf", "/nonexistent/bold.ttf");
  EXPECT_FALSE(missing.HasFont());
  EXPECT_EQ(missing.FontPath(false), "");
  // One error although both paths are missing: without a regular face there is no separate
  // complaint about the bold one.
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("/nonexistent/font.ttf"));

  TextStyle style;
  style.fontSize = 10;
  // The same numbers as the fixed-metrics layout at size 10: "hello" and "world" are 25 wide each,
  // and two lines of 12 make 24.
  const Layout layout = missing.Measure(style, "hello world", 30);
  EXPECT_EQ(layout.lineCount, 2);
  EXPECT_FLOAT_EQ(layout.width, 25);
  EXPECT_FLOAT_EQ(layout.height, 24);
}

TEST(FreeTypeLayoutFallback, MissingBoldFaceUsesRegular) {
  LogCapture log;
  FreeTypeTextLayout noBold(FreeTypeTextLayout::kRegularFont, "/nonexistent/bold.ttf");
  ASSERT_TRUE(noBold.HasFont());
  // A missing bold face is just a warning, since text can still be drawn with the regular one.
  // FontPath(true) then names the regular file, and bold text measures as wide as plain text.
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_EQ(noBold.FontPath(true), FreeTypeTextLayout::kRegularFont);
  TextStyle style;
  const float regular = noBold.Measure(style, "Sheep", kUnlimitedWidth).width;
  style.bold = true;
  EXPECT_FLOAT_EQ(noBold.Measure(style, "Sheep", kUnlimitedWidth).width, regular);
}

}  // namespace
}  // namespace eng
