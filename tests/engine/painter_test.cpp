/*
 * Draws into small in-memory painters and judges the result by reading pixels back, mostly through
 * a scan that returns the count and bounds of the pixels matching a colour test. Expected
 * positions come from arithmetic on the rectangles or, for text, from the shared FreeType layout,
 * so drawing and measuring are held to the same numbers. Damaged picture files and an extra clip
 * pop are checked through captured log entries. Clip and opacity are painter state that outlasts a
 * single call, so the tests put them back before going on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "engine/core/log.h"
#include "engine/gfx/image.h"
#include "engine/gfx/painter.h"
#include "engine/text/freetype_text_layout.h"
#include "engine/text/text_icons.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// The running test's name goes in front, so two tests asking for the same file name do not collide
// in the shared temporary folder. Call it only from inside a test: GoogleTest has no current test
// info elsewhere.
fs::path TempFile(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return fs::path(::testing::TempDir()) / (std::string(info->name()) + "_" + name);
}

bool IsWhite(Rgba8 p) { return p == Rgba8{255, 255, 255, 255}; }
// Needs full alpha, so the transparent black of an untouched painter does not count as dark.
bool IsDark(Rgba8 p) { return p.a == 255 && p.r < 128 && p.g < 128 && p.b < 128; }

// Bounds of the pixels that match, in a region of the painter.
struct Box {
  // The minimums start above and the maximums below any pixel position, so the first match sets
  // all four. With no match they keep these values, so check count before relying on the bounds.
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
};
template <class Pred>
Box Find(const Painter& p, Pred pred, Rect area) {
  Box b;
  // The far edges are exclusive: an area {70, 0, 130, 120} scans x from 70 to 199 and y from 0 to
  // 119. It must lie where PixelAt may be asked.
  for (int y = static_cast<int>(area.y); y < static_cast<int>(area.yMax()); ++y)
    for (int x = static_cast<int>(area.x); x < static_cast<int>(area.xMax()); ++x)
      if (pred(p.PixelAt(x, y))) {
        b.minX = std::min(b.minX, x);
        b.maxX = std::max(b.maxX, x);
        b.minY = std::min(b.minY, y);
        b.maxY = std::max(b.maxY, y);
        ++b.count;
      }
  return b;
}

// Spreads the given colours over the width as equal vertical bands. The list needs at least one
// colour, since the first is read even for a single column.
Image Solid(int w, int h, std::initializer_list<Rgba8> columns) {
  Image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Integer scaling picks the band: with w = 2 and two colours, x = 0 gives index 0 and x = 1
      // gives index 1; with one colour the index stays 0.
      const Rgba8 c = *(columns.begin() + (x * static_cast<int>(columns.size())) / w);
      uint8_t* px = &img.pixels[(static_cast<size_t>(y) * w + x) * 4];
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
      px[3] = c.a;
    }
  return img;
}

class PainterTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing font shows as this
  // one message and not as a string of pixel mismatches.
  void SetUp() override { ASSERT_TRUE(FreeTypeTextLayout::Shared().HasFont()) << "fonts-dejavu-core missing"; }
};

TEST_F(PainterTest, PngRoundTripKeepsSizeAndPixels) {
  Painter p(40, 20);
  EXPECT_EQ(p.PixelAt(0, 0), (Rgba8{0, 0, 0, 0}));
  p.FillRect({0, 0, 20, 20}, {1, 0, 0, 1});
  // Half alpha is 127.5 of 255, hence the tolerance of 1 around 128 below.
  p.FillRect({20, 0, 20, 20}, {0, 0, 1, 0.5f});
  const fs::path path = TempFile("out.png");
  ASSERT_TRUE(p.WritePng(path));

  std::optional<Image> back = LoadImageFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 40);
  EXPECT_EQ(back->height, 20);
  EXPECT_EQ(back->At(5, 5), (Rgba8{255, 0, 0, 255}));
  const Rgba8 blue = back->At(30, 10);
  // Blue is still 255 at half alpha, so the picture that comes back holds straight colour;
  // premultiplied colour would read about 128 here.
  EXPECT_EQ(blue.b, 255);
  EXPECT_NEAR(blue.a, 128, 1);
  // Column 40 is one past the last, and reads as a default pixel.
  EXPECT_EQ(back->At(40, 0), (Rgba8{}));
  fs::remove(path);

  // Capture starts only after the successful write, so the single error belongs to the failing
  // one.
  LogCapture log;
  EXPECT_FALSE(p.WritePng("/nonexistent-dir/out.png"));
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(PainterTest, BadImageFilesAreReportedNotDecoded) {
  const fs::path good = TempFile("good.png");
  {
    Painter p(32, 32);
    p.Clear({0, 1, 0, 1});
    ASSERT_TRUE(p.WritePng(good));
  }
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The damaged cases are cut from these bytes: one keeps the first half, another only the 8-byte
  // PNG signature. The size check makes sure that there is real content left to cut away.
  ASSERT_GT(bytes.size(), 40u);
  const struct {
    const char* name;
    // Held as std::string with explicit lengths, because the JPEG header contains zero bytes that
    // would end a C string early; its 11 bytes include two of them.
    std::string content;  // nothing written for "missing"
  } cases[] = {
      {"missing", ""},
      {"empty", ""},
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)},
      {"garbage after signature", bytes.substr(0, 8) + std::string(64, '\x5A')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = TempFile(std::string(c.name) + ".png");
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the load. For "empty" this still creates a file of zero bytes.
    if (std::string(c.name) != "missing") std::ofstream(path, std::ios::binary) << c.content;
    LogCapture log;
    EXPECT_FALSE(LoadImageFile(path));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(path.string()));
    // Removing the "missing" file is harmless: fs::remove returns false when there is nothing
    // there.
    fs::remove(path);
  }
  fs::remove(good);

  // An inconsistent picture is skipped with a warning.
  Painter p(8, 8);
  // Claims 4 by 4 pixels, which takes 64 bytes, while the pixel buffer stays empty.
  Image broken;
  broken.width = 4;
  broken.height = 4;
  LogCapture log;
  p.DrawImage({0, 0, 8, 8}, broken);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_EQ(p.PixelAt(4, 4), (Rgba8{}));
}

TEST_F(PainterTest, TextStaysInsideItsRectAndTheClip) {
  Painter p(200, 120);
  p.Clear(Color::White());
  TextStyle style;
  style.fontSize = 16;
  const Rect textRect{10, 10, 120, 60};
  // The clip is half as wide as the text rect, so words laid out between x = 70 and x = 130 have
  // to be cut by the clip and not by the wrapping.
  const Rect clip{10, 10, 60, 60};
  p.PushClip(clip);
  p.DrawText(textRect, "Sheep graze on the green hill all day long", style, Color::Black());
  p.PopClip();
  // Proves that text was drawn at all; without it the two checks for untouched areas would pass on
  // a blank picture.
  EXPECT_GT(Find(p, IsDark, clip).count, 30);
  EXPECT_EQ(Find(p, [](Rgba8 c) { return !IsWhite(c); }, {70, 0, 130, 120}).count, 0);
  EXPECT_EQ(Find(p, [](Rgba8 c) { return !IsWhite(c); }, {0, 70, 70, 50}).count, 0);

  // Unwrapped text running past its rect is cut at the rect.
  style.wrap = false;
  const Rect narrow{10, 80, 50, 30};
  p.DrawText(narrow, "A very long unwrapped line", style, Color::Black());
  // The scan starts at row 72, below the first text, whose clip ended at row 70. The clip is
  // popped by now, so the cut at x = 60 comes from the text rect alone.
  const Box ink = Find(p, [](Rgba8 c) { return !IsWhite(c); }, {0, 72, 200, 48});
  EXPECT_GT(ink.count, 0);
  EXPECT_GE(ink.minX, 10);
  EXPECT_LT(ink.maxX, 60);

  LogCapture log;
  p.PopClip();  // nothing left to pop
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(PainterTest, DrawnTextMatchesTheMeasuredLayout) {
  const Rect rect{0, 0, 200, 80};
  const struct {
    const char* name;
    const char* text;
    HAlign h;
    VAlign v;
  } cases[] = {
      {"left top", "Sheep", HAlign::Left, VAlign::Top},
      {"centre middle", "Sheep", HAlign::Center, VAlign::Middle},
      {"right bottom", "Sheep", HAlign::Right, VAlign::Bottom},
      {"wrapped, centred", "Woolly sheep graze happily", HAlign::Center, VAlign::Top},
      {"rich sizes", "<size=30>Big</size> small <b>bold</b>", HAlign::Left, VAlign::Middle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextStyle style;
    style.fontSize = 20;
    style.hAlign = c.h;
    style.vAlign = c.v;
    // Measured with the same style, text and width as the drawing call. A difference in one of
    // them would compare two unrelated layouts.
    const Layout layout = FreeTypeTextLayout::Shared().Measure(style, c.text, rect.width);
    Painter p(200, 80);
    p.Clear(Color::White());
    p.DrawText(rect, c.text, style, Color::Black());
    // A looser limit than IsDark, so that the partly covered pixels at glyph edges count towards
    // the bounds. One channel is enough for black on white.
    const Box ink = Find(p, [](Rgba8 px) { return px.r < 200; }, rect);
    ASSERT_GT(ink.count, 0);

    // Starts inside out, so the first line sets both ends; wrapped text then widens them to the
    // union of its lines.
    float left = rect.width, right = 0;
    for (const LayoutLine& line : layout.lines) {
      left = std::min(left, line.x);
      right = std::max(right, line.x + line.width);
    }
    const float top = VerticalOffset(c.v, rect.height, layout.height);
    // Side bearings and antialiasing account for a couple of pixels.
    EXPECT_NEAR(ink.minX, left, 3);
    // maxX is the last inked pixel, so adding 1 gives the exclusive edge that the layout's right
    // end stands for. The bottom edge below is treated alike.
    EXPECT_NEAR(ink.maxX + 1, right, 3);
    // inkTop and inkBottom count from the top of the text block, so the vertical alignment offset
    // is added first.
    EXPECT_NEAR(ink.minY, top + layout.inkTop, 2);
    EXPECT_NEAR(ink.maxY + 1, top + layout.inkBottom, 2);
  }
}

TEST_F(PainterTest, RichTextColoursTheirRuns) {
  Painter p(300, 40);
  p.Clear(Color::White());
  TextStyle style;
  style.fontSize = 24;
  p.DrawText({0, 0, 300, 40}, "<color=#FF0000>RED</color> <color=blue>BLUE</color> ink", style, Color::Black());
  const Rect all{0, 0, 300, 40};
  const Box red = Find(p, [](Rgba8 c) { return c.r > 200 && c.g < 60 && c.b < 60; }, all);
  const Box blue = Find(p, [](Rgba8 c) { return c.b > 200 && c.r < 60 && c.g < 60; }, all);
  // Only the untagged word can match: red or blue smoothed against white keeps its own channel at
  // full strength, and IsDark wants all three below 128.
  const Box black = Find(p, IsDark, all);
  ASSERT_GT(red.count, 0);
  ASSERT_GT(blue.count, 0);
  EXPECT_LT(red.maxX, blue.minX);
  EXPECT_LT(blue.maxX, black.maxX);
  EXPECT_EQ(Find(p, [](Rgba8 c) { return c.g > 200 && c.r < 60 && c.b < 60; }, all).count, 0);
}

TEST_F(PainterTest, InlineIconsShowTheirPicturesAndAnIconWithoutOneAnOutlinedBox) {
  TextIcons icons;
  icons.Set("gem", std::make_shared<const Image>(Solid(4, 4, {{255, 0, 0, 255}})));
  icons.Set("cash", std::make_shared<const Image>(Solid(4, 4, {{0, 0, 255, 255}})));
  TextStyle style;
  // One em is 40 pixels, so the three icons take x from 0 to 40, 40 to 80 and 80 to 120. The
  // bounds below allow one pixel of slack at the shared edges.
  style.fontSize = 40;
  const Rect all{0, 0, 200, 60};
  const auto red = [](Rgba8 c) { return c.r > 200 && c.g < 60 && c.b < 60; };
  const auto blue = [](Rgba8 c) { return c.b > 200 && c.r < 60 && c.g < 60; };
  Painter p(200, 60);
  p.Clear(Color::White());
  // By name, by index, and a name the set does not hold: one em each.
  p.DrawText(all, "<sprite name=\"gem\"><sprite=1><sprite name=\"moon\">", style, Color::Black(), &icons);
  const Box gem = Find(p, red, all), cash = Find(p, blue, all), box = Find(p, IsDark, all);
  // A full icon covers 1600 pixels; asking for more than 900 leaves room for softened edges but
  // not for a mere outline.
  EXPECT_GT(gem.count, 30 * 30);
  EXPECT_LE(gem.maxX, 40);
  EXPECT_GT(cash.count, 30 * 30);
  EXPECT_GE(cash.minX, 39);
  EXPECT_LE(cash.maxX, 80);
  ASSERT_GT(box.count, 0);
  EXPECT_GE(box.minX, 79);
  // x = 100 is the middle of the third em, and the row lies halfway between the top and bottom of
  // the outline.
  EXPECT_TRUE(IsWhite(p.PixelAt(100, (box.minY + box.maxY) / 2))) << "only the outline of the box is drawn";

  p.Clear(Color::White());
  p.DrawText(all, "<sprite name=\"gem\">", style, Color::Black());
  EXPECT_EQ(Find(p, red, all).count, 0) << "no pictures without a set";
  EXPECT_GT(Find(p, IsDark, all).count, 0);
}

TEST_F(PainterTest, ImageFitFillTintAndOpacity) {
  const Image redGreen = Solid(2, 1, {{255, 0, 0, 255}, {0, 255, 0, 255}});
  const auto near = [](Rgba8 c, Rgba8 want) {
    return std::abs(c.r - want.r) <= 12 && std::abs(c.g - want.g) <= 12 && std::abs(c.b - want.b) <= 12 &&
           std::abs(c.a - want.a) <= 12;
  };
  const Rgba8 white{255, 255, 255, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255};

  Painter p(40, 40);
  p.Clear(Color::White());
  // A 2:1 picture in a 40 by 40 rect becomes 40 by 20, centred on rows 10 to 30. Rows 5 and 35
  // therefore show the background.
  p.DrawImage({0, 0, 40, 40}, redGreen, Color::White(), /*preserveAspect=*/true);
  EXPECT_TRUE(near(p.PixelAt(10, 5), white));  // letterbox band
  EXPECT_TRUE(near(p.PixelAt(10, 20), red));
  EXPECT_TRUE(near(p.PixelAt(30, 20), green));
  EXPECT_TRUE(near(p.PixelAt(30, 35), white));

  p.Clear(Color::White());
  // Without the aspect rule the picture stretches to the full height, so row 5 is red now. A fill
  // of 0.5 shows the left 20 columns and leaves x = 30 white.
  p.DrawImage({0, 0, 40, 40}, redGreen, Color::White(), false, 0.5f);
  EXPECT_TRUE(near(p.PixelAt(10, 5), red));
  EXPECT_TRUE(near(p.PixelAt(30, 20), white));

  const Image whiteImg = Solid(4, 4, {white});
  p.Clear(Color::Black());
  p.DrawImage({0, 0, 20, 40}, whiteImg, {0, 0, 1, 1});
  // Applies to pictures and plain fills alike: white at half strength over black gives about 128.
  p.SetOpacity(0.5f);
  p.DrawImage({20, 0, 20, 20}, whiteImg);
  p.FillRect({20, 20, 20, 20}, Color::White());
  p.SetOpacity(1);
  EXPECT_TRUE(near(p.PixelAt(10, 10), (Rgba8{0, 0, 255, 255})));
  EXPECT_TRUE(near(p.PixelAt(30, 10), (Rgba8{128, 128, 128, 255})));
  EXPECT_TRUE(near(p.PixelAt(30, 30), (Rgba8{128, 128, 128, 255})));
}

TEST_F(PainterTest, PlaceholderShowsBoxCrossAndLabel) {
  Painter p(160, 100);
  p.Clear(Color::White());
  const Rect box{20, 10, 120, 80};
  p.DrawPlaceholder(box, "sheep.png", {0.9f, 0.3f, 0.3f, 1});
  EXPECT_EQ(Find(p, [](Rgba8 c) { return !IsWhite(c); }, {0, 0, 20, 100}).count, 0);
  EXPECT_EQ(Find(p, [](Rgba8 c) { return !IsWhite(c); }, {140, 0, 20, 100}).count, 0);
  // Tinted fill near a corner, the cross on the diagonal, dark label text in the middle.
  const Rgba8 fill = p.PixelAt(box.x + 40, box.y + 5);
  EXPECT_GT(fill.r, fill.b);
  // At x = 28 the diagonal is at y = 10 + 8 * 80 / 120, about 15.3, so this pixel lies on the
  // cross.
  EXPECT_LT(p.PixelAt(box.x + 8, box.y + 5).g, fill.g);
  EXPECT_GT(Find(p, IsDark, {box.x + 20, box.y + 30, 80, 20}).count, 20);
}

// Equal corner colours make the blend constant, so pixels can be compared exactly.
PaintTriangle Flat(Vec2 a, Vec2 b, Vec2 c, Color color) { return {{a, b, c}, {color, color, color}}; }

TEST_F(PainterTest, TriangleFillCoversItsInsideOnlyAndSkipsWhatCannotBeDrawn) {
  const Rgba8 white{255, 255, 255, 255}, red{255, 0, 0, 255};
  Painter p(100, 100);
  p.Clear(Color::White());
  const float nan = std::nanf("");
  // The triangles that cannot be drawn are black and share one call with the good one, so a trace
  // of them would show as a pixel neither white nor red.
  const PaintTriangle tris[] = {
      Flat({10, 10}, {90, 10}, {10, 90}, {1, 0, 0, 1}),
      Flat({20, 95}, {60, 95}, {40, 95}, Color::Black()),      // no area
      Flat({nan, 0}, {99, 99}, {0, 99}, Color::Black()),       // not a point
      Flat({-50, -50}, {-10, -50}, {-10, -5}, Color::Black()),  // off the picture
  };
  p.FillTriangles(tris);
  EXPECT_EQ(p.PixelAt(15, 15), red);
  // The long edge runs where x + y = 100: (45, 45) adds up to 90 and is inside, (55, 55) adds up
  // to 110 and is outside.
  EXPECT_EQ(p.PixelAt(45, 45), red) << "just inside the long edge";
  EXPECT_EQ(p.PixelAt(55, 55), white) << "just outside it";
  EXPECT_EQ(p.PixelAt(5, 50), white);
  EXPECT_EQ(Find(p, [&](Rgba8 c) { return c != white && c != red; }, {0, 0, 100, 100}).count, 0)
      << "edges are not smoothed, and the bad triangles drew nothing";
}

TEST_F(PainterTest, NeighbouringTrianglesMeetWithoutASeam) {
  // A square off the pixel grid, cut along its diagonal, the halves wound
  // opposite ways; then the same with the halves in two colours.
  const Vec2 a{10.3f, 10.7f}, b{70.6f, 12.2f}, c{68.1f, 80.4f}, d{9.5f, 79.9f};
  const Color green{0, 1, 0, 1}, blue{0, 0, 1, 1};
  const Rgba8 white{255, 255, 255, 255}, g8{0, 255, 0, 255}, b8{0, 0, 255, 255};
  Painter p(80, 90);
  struct Case {
    const char* what;
    Color second;
  };
  for (const Case& k : {Case{"one colour", green}, Case{"two colours", blue}}) {
    SCOPED_TRACE(k.what);
    p.Clear(Color::White());
    const PaintTriangle halves[] = {Flat(a, b, c, green), Flat(a, d, c, k.second)};
    p.FillTriangles(halves);
    // With flat colours and unsmoothed edges just three values may occur, so anything else is a
    // blend along an edge.
    const Box other = Find(p, [&](Rgba8 x) { return x != white && x != g8 && x != b8; }, {0, 0, 80, 90});
    EXPECT_EQ(other.count, 0) << "a blended pixel at " << other.minX << "," << other.minY;
    // Along the diagonal, well inside the square, no background shows through.
    for (float t = 0.05f; t < 0.95f; t += 0.01f) {
      const Vec2 at = a + (c - a) * t;
      EXPECT_NE(p.PixelAt(static_cast<int>(at.x), static_cast<int>(at.y)), white) << t;
    }
  }
  // Overlapping triangles of one colour wound opposite ways add up, no hole.
  p.Clear(Color::White());
  // The second triangle lies within the first. Were both merged into one nonzero-winding shape,
  // their opposite turns would cancel to zero at (20, 20).
  const PaintTriangle overlap[] = {Flat({0, 0}, {60, 0}, {0, 60}, green), Flat({10, 10}, {10, 50}, {50, 10}, green)};
  p.FillTriangles(overlap);
  EXPECT_EQ(p.PixelAt(20, 20), g8);
}

TEST_F(PainterTest, TriangleCornersBlendAndOpacityApplies) {
  Painter p(90, 90);
  p.Clear(Color::Black());
  const PaintTriangle rgb{{Vec2{0, 0}, Vec2{90, 0}, Vec2{0, 90}},
                          {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}}};
  p.FillTriangles(std::span(&rgb, 1));
  const Rgba8 mid = p.PixelAt(30, 30);  // the centroid: a third of each
  EXPECT_NEAR(mid.r, 85, 12);
  EXPECT_NEAR(mid.g, 85, 12);
  EXPECT_NEAR(mid.b, 85, 12);
  // Near the red corner the weight of red is still about 0.94, or some 240 of 255.
  EXPECT_GT(p.PixelAt(2, 2).r, 220);

  p.Clear(Color::Black());
  p.SetOpacity(0.5f);
  const PaintTriangle white = Flat({0, 0}, {90, 0}, {0, 90}, Color::White());
  p.FillTriangles(std::span(&white, 1));
  p.SetOpacity(1);
  EXPECT_NEAR(p.PixelAt(20, 20).r, 128, 2);
}

}  // namespace
}  // namespace eng
