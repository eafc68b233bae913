/*
 * Draws rectangles, pictures, triangles and laid-out text onto an in-memory cairo surface. One
 * cairo context lives as long as the painter and carries the clip; opacity is kept beside it and
 * multiplied in as each shape is drawn. Text is positioned by the shared FreeType layout, then
 * painted with cairo faces opened from the same font paths. Clips sit on cairo's save and restore
 * stack, so drawing code has to leave that stack as it found it. Finished pixels are read back
 * through WritePng or PixelAt.
 */
#include "engine/gfx/painter.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/text/freetype_text_layout.h"
#include "engine/text/text_icons.h"
#include "engine/text/utf8.h"

namespace eng {
namespace {

constexpr int kMaxSide = 32767;  // cairo's limit for image surfaces
constexpr float kItalicShear = 0.2f;
constexpr float kIconTop = 0.8f;  // em above the baseline, as the layout places icons

// Refuses NaN, infinite, empty and negative-sized rectangles. Drawing calls return early on these,
// while PushClip turns them into a clip that hides everything.
bool Usable(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
         r.width > 0 && r.height > 0;
}

// cairo faces on their own FT_Face, separate from the measuring one, since
// cairo changes a face's size and transform while it renders. Kept for the
// whole process: cairo's font caches may hold them until exit.
cairo_font_face_t* CairoFace(const std::string& path) {
  struct Store {
    FT_Library lib = nullptr;
    bool libFailed = false;
    std::unordered_map<std::string, cairo_font_face_t*> faces;
  };
  // Allocated once and not deleted, so no static destructor frees faces that cairo may still hold
  // at exit.
  static Store* store = new Store;
  if (path.empty()) return nullptr;
  if (auto it = store->faces.find(path); it != store->faces.end()) return it->second;
  cairo_font_face_t* result = nullptr;
  // libFailed remembers a failed start, so later fonts do not try the library again.
  if (!store->lib && !store->libFailed && FT_Init_FreeType(&store->lib) != 0) {
    store->lib = nullptr;
    store->libFailed = true;
  }
  FT_Face face = nullptr;
  if (store->lib && FT_New_Face(store->lib, path.c_str(), 0, &face) == 0) {
    result = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
  } else {
    Log::Error("painter: cannot load font '" + path + "'; drawing text with a substitute");
  }
  // A failed load is stored as null too, so each path is opened and reported only once.
  store->faces.emplace(path, result);
  return result;
}

// Twice the signed area; zero for a triangle that covers nothing.
float Cross(const PaintTriangle& t) {
  // Points (0,0), (4,0), (0,3) give 12; swapping the last two gives -12. AddTriangle uses that
  // sign to choose the winding.
  const Vec2 u = t.points[1] - t.points[0], v = t.points[2] - t.points[0];
  return u.x * v.y - u.y * v.x;
}

bool Flat(const PaintTriangle& t) { return t.colors[0] == t.colors[1] && t.colors[0] == t.colors[2]; }

// Finite, with area, and touching the picture.
bool Drawable(const PaintTriangle& t, int width, int height) {
  float minX = t.points[0].x, maxX = minX, minY = t.points[0].y, maxY = minY;
  for (const Vec2& p : t.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // Tests the bounding box, not the exact shape, so a slanted triangle just off a corner may pass;
  // cairo then simply paints nothing visible for it.
  return maxX > 0 && minX < width && maxY > 0 && minY < height && Cross(t) != 0;
}

// Every triangle wound the same way, so overlapping ones in one path add up
// instead of cancelling under the winding rule.
void AddTriangle(cairo_t* cr, const PaintTriangle& t) {
  const bool flip = Cross(t) < 0;
  const Vec2 &a = t.points[0], &b = t.points[flip ? 2 : 1], &c = t.points[flip ? 1 : 2];
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
  cairo_line_to(cr, c.x, c.y);
  cairo_close_path(cr);
}

// A cairo mesh patch has four corners. Two drawn sides plus the closing one make the triangle, and
// the fourth side has no length.
void AddBlendedTriangle(cairo_pattern_t* mesh, const PaintTriangle& t) {
  cairo_mesh_pattern_begin_patch(mesh);
  cairo_mesh_pattern_move_to(mesh, t.points[0].x, t.points[0].y);
  cairo_mesh_pattern_line_to(mesh, t.points[1].x, t.points[1].y);
  cairo_mesh_pattern_line_to(mesh, t.points[2].x, t.points[2].y);
  for (int corner = 0; corner < 4; ++corner) {
    const Color& c = t.colors[corner % 3];  // the closing corner sits on the first
    cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, c.r, c.g, c.b, Clamp01F(c.a));
  }
  cairo_mesh_pattern_end_patch(mesh);
}

}  // namespace

struct Painter::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int width = 0, height = 0;
  float opacity = 1;
  // Counts the cairo_save levels opened by PushClip, so PopClip cannot restore past them.
  int clipDepth = 0;

  // cairo takes straight-alpha colours here, so opacity scales alpha alone. Alpha is clamped
  // first: 1.5 at opacity 0.5 gives 0.5, not 0.75.
  void SetSource(Color c) const { cairo_set_source_rgba(cr, c.r, c.g, c.b, Clamp01F(c.a) * opacity); }
};

Painter::Painter(int width, int height) : impl_(new Impl) {
  const int w = std::clamp(width, 1, kMaxSide), h = std::clamp(height, 1, kMaxSide);
  if (w != width || h != height)
    Log::Warn("painter: size " + std::to_string(width) + "x" + std::to_string(height) + " clamped to " +
              std::to_string(w) + "x" + std::to_string(h));
  impl_->width = w;
  impl_->height = h;
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  impl_->cr = cairo_create(impl_->surface);
  // Unhinted outlines at the layout's own positions: the same pixels on every run.
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(impl_->cr, opts);
  // The context keeps its own copy of the options.
  cairo_font_options_destroy(opts);
}

Painter::~Painter() {
  cairo_destroy(impl_->cr);
  cairo_surface_destroy(impl_->surface);
}

int Painter::width() const { return impl_->width; }
int Painter::height() const { return impl_->height; }

void Painter::Clear(Color color) {
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  // SOURCE replaces the pixels, alpha included; the default operator would blend, and a
  // transparent colour would clear nothing. The current clip still limits the area, and the
  // painter's opacity is not applied.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, color.r, color.g, color.b, Clamp01F(color.a));
  cairo_paint(cr);
  cairo_restore(cr);
}

void Painter::FillRect(const Rect& rect, Color color) {
  if (!Usable(rect)) return;
  impl_->SetSource(color);
  cairo_rectangle(impl_->cr, rect.x, rect.y, rect.width, rect.height);
  cairo_fill(impl_->cr);
}

void Painter::StrokeRect(const Rect& rect, Color color, float lineWidth) {
  // Written as a negated comparison so that a NaN width is refused as well.
  if (!Usable(rect) || !(lineWidth > 0)) return;
  // cairo centres a stroke on its path, so the path is inset by half the line to stay inside the
  // rectangle. The cap stops the inset path from turning inside out: a 10x4 rectangle with width 6
  // gets lw = 2 and an 8x2 path.
  const float lw = std::min({lineWidth, rect.width / 2, rect.height / 2});
  impl_->SetSource(color);
  cairo_set_line_width(impl_->cr, lw);
  cairo_rectangle(impl_->cr, rect.x + lw / 2, rect.y + lw / 2, rect.width - lw, rect.height - lw);
  cairo_stroke(impl_->cr);
}

void Painter::DrawImage(const Rect& rect, const Image& image, Color tint, bool preserveAspect, float fillAmount,
                        bool mirrorX, bool mirrorY) {
  if (!Usable(rect)) return;
  if (!image.Valid()) {
    Log::Warn("painter: skipped an empty or inconsistent image");
    return;
  }
  // A fill amount that is not finite counts as full.
  const float fill = std::isfinite(fillAmount) ? Clamp01F(fillAmount) : 1;
  if (fill <= 0) return;

  Rect dest = rect;
  if (preserveAspect) {
    // The smaller scale fits both sides and the rest is split evenly: a 200x100 picture in a
    // 100x100 rectangle gets scale 0.5, size 100x50 and a 25 pixel gap above and below.
    const float scale = std::min(rect.width / image.width, rect.height / image.height);
    dest.width = image.width * scale;
    dest.height = image.height * scale;
    dest.x = rect.x + (rect.width - dest.width) / 2;
    dest.y = rect.y + (rect.height - dest.height) / 2;
  }

  // Tint and opacity go into the pixels, premultiplied as cairo wants them.
  cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(src);
    Log::Warn("painter: image too large to draw");
    return;
  }
  const float tr = Clamp01F(tint.r), tg = Clamp01F(tint.g), tb = Clamp01F(tint.b);
  const float ta = Clamp01F(tint.a) * impl_->opacity;
  unsigned char* data = cairo_image_surface_get_data(src);
  const int stride = cairo_image_surface_get_stride(src);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
      const float a = p[3] / 255.f * ta;
      auto ch = [a](uint8_t v, float t) { return static_cast<uint32_t>(std::lround(v * t * a)); };
      // ARGB32 is one native-endian 32-bit word with alpha on top, so it is built by shifts and
      // copied whole. Red 200 at alpha 128, white tint and opacity 0.5 gives a = 0.251, stored as
      // alpha 64 and red 50.
      const uint32_t px = (static_cast<uint32_t>(std::lround(a * 255)) << 24) | (ch(p[0], tr) << 16) |
                          (ch(p[1], tg) << 8) | ch(p[2], tb);
      std::memcpy(data + static_cast<size_t>(y) * stride + x * 4, &px, 4);
    }
  }
  // cairo must be told that the pixels were written behind its back before it uses the surface.
  cairo_surface_mark_dirty(src);

  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(src);
  cairo_matrix_t m;
  // Device to picture pixels; a mirrored axis counts from the far edge.
  const double sx = image.width / dest.width, sy = image.height / dest.height;
  // A pattern matrix maps from the drawing to the picture, the inverse of placing it. A 100 pixel
  // wide picture at x = 10, width 50, has sx = 2: x = 10 reads column 0 and x = 60 reads 100.
  // Mirrored, the offset is 120, so x = 10 reads 100 and x = 60 reads 0.
  cairo_matrix_init(&m, mirrorX ? -sx : sx, 0, 0, mirrorY ? -sy : sy,
                    mirrorX ? image.width + dest.x * sx : -dest.x * sx,
                    mirrorY ? image.height + dest.y * sy : -dest.y * sy);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);  // no fade at the edges
  cairo_set_source(cr, pattern);
  // Only the painted area shrinks; the matrix still uses the full width, so a partial fill cuts
  // the picture off at the right instead of squeezing it.
  cairo_rectangle(cr, dest.x, dest.y, dest.width * fill, dest.height);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(src);
}

void Painter::DrawPlaceholder(const Rect& rect, std::string_view label, Color tint) {
  if (!Usable(rect)) return;
  const float mix = 0.35f;
  // Blends the tint 35% into white: a tint channel of 0 becomes 0.65 and a channel of 1 stays 1.
  FillRect(rect, {1 - mix * (1 - tint.r), 1 - mix * (1 - tint.g), 1 - mix * (1 - tint.b), tint.a});
  const Color ink{tint.r * 0.55f, tint.g * 0.55f, tint.b * 0.55f, tint.a};
  const float lw = std::clamp(std::min(rect.width, rect.height) / 50, 1.f, 4.f);

  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  // Keeps the thick ends of the diagonals from poking out at the corners.
  cairo_clip(cr);
  impl_->SetSource(ink);
  cairo_set_line_width(cr, lw);
  cairo_move_to(cr, rect.x, rect.y);
  cairo_line_to(cr, rect.xMax(), rect.yMax());
  cairo_move_to(cr, rect.xMax(), rect.y);
  cairo_line_to(cr, rect.x, rect.yMax());
  cairo_stroke(cr);
  cairo_restore(cr);
  StrokeRect(rect, ink, lw);

  if (label.empty()) return;
  // Leaves the frame line clear of the label; a line of 2 gives 6 on each side. Small rectangles
  // may have no room left and go without a label.
  const float pad = 2 * lw + 2;
  const Rect inner{rect.x + pad, rect.y + pad, rect.width - 2 * pad, rect.height - 2 * pad};
  if (!Usable(inner)) return;
  TextStyle style;
  style.fontSize = std::clamp(std::min(rect.height * 0.18f, 28.f), 6.f, 28.f);
  style.richText = false;
  style.hAlign = HAlign::Center;
  style.vAlign = VAlign::Middle;
  // A light backing keeps the label readable over the cross.
  const Layout layout = FreeTypeTextLayout::Shared().Measure(style, label, inner.width);
  // Limited to the inner box, since a long label can measure larger than the space it has.
  const float bw = std::min(layout.width + 2 * lw + 4, inner.width), bh = std::min(layout.height + 2, inner.height);
  FillRect({inner.x + (inner.width - bw) / 2, inner.y + (inner.height - bh) / 2, bw, bh},
           {1, 1, 1, 0.85f * tint.a});
  // Measures again with the same style and width, so the centred text lands on the backing just
  // drawn.
  DrawText(inner, label, style, {0.1f, 0.1f, 0.1f, tint.a});
}

void Painter::FillTriangles(std::span<const PaintTriangle> triangles) {
  cairo_t* cr = impl_->cr;
  const int w = impl_->width, h = impl_->height;
  cairo_save(cr);
  // With antialiasing, two triangles sharing an edge would each cover its pixels only partly, and
  // the background would show through as a seam.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  const size_t n = triangles.size();
  // Only neighbouring triangles are grouped, which keeps the painting order. The inner loop always
  // takes the first one, so each pass moves on.
  for (size_t i = 0; i < n;) {
    const PaintTriangle& first = triangles[i];
    if (!Drawable(first, w, h)) {
      ++i;
      continue;
    }
    // A run of one flat colour is one path: shared edges are inside it.
    // Triangles that are not drawn do not break a run.
    const bool flat = Flat(first);
    const Color color = first.colors[0];
    cairo_pattern_t* mesh = flat ? nullptr : cairo_pattern_create_mesh();
    for (; i < n; ++i) {
      const PaintTriangle& t = triangles[i];
      if (!Drawable(t, w, h)) continue;
      // Leaves i on the triangle that starts the next run. Red, red, an off-screen blue, red, blue
      // makes two runs: three reds in one path, then the last blue.
      if (Flat(t) != flat || (flat && !(t.colors[0] == color))) break;
      if (flat)
        AddTriangle(cr, t);
      else
        AddBlendedTriangle(mesh, t);
    }
    if (flat) {
      impl_->SetSource(color);
      // One fill for the whole run, so translucent triangles that overlap within it cover a pixel
      // once rather than building up.
      cairo_fill(cr);
    } else {
      cairo_set_source(cr, mesh);
      // Corner colours carry no opacity, so it is applied here.
      cairo_paint_with_alpha(cr, impl_->opacity);
      cairo_pattern_destroy(mesh);
    }
  }
  cairo_restore(cr);
}

void Painter::DrawText(const Rect& rect, std::string_view text, const TextStyle& style, Color color,
                       const TextIcons* icons) {
  if (!Usable(rect)) return;
  FreeTypeTextLayout& fonts = FreeTypeTextLayout::Shared();
  const Layout layout = fonts.Measure(style, text, rect.width);
  if (layout.glyphs.empty()) return;

  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cr);
  const float top = rect.y + VerticalOffset(style.vAlign, rect.height, layout.height);

  std::vector<cairo_glyph_t> batch;
  const size_t n = layout.glyphs.size();
  for (size_t i = 0; i < n;) {
    const LayoutGlyph& first = layout.glyphs[i];
    const RichRun& run = layout.runs[first.run];
    const float baseline = top + layout.lines[first.line].baseline;
    const float size = run.style.size;
    Color c = color;
    // A run's own colour replaces the caller's, but the alphas multiply, so fading the text also
    // fades its coloured parts: 0.5 and 0.5 give 0.25.
    if (run.style.color) c = run.style.color->WithAlpha(run.style.color->a * color.a);

    // Glyphs i to j - 1 share one run and one line, hence one style and one baseline. A run that
    // wraps onto a second line is drawn in two steps.
    size_t j = i;
    while (j < n && layout.glyphs[j].run == first.run && layout.glyphs[j].line == first.line) ++j;
    // A zero or absurd size would leave cairo with a singular font matrix,
    // which breaks the whole context for good.
    if (!(size > 0) || !std::isfinite(size)) {
      i = j;
      continue;
    }
    impl_->SetSource(c);

    if (run.icon) {
      // The picture fills the icon's em square, in the text's alpha but not its colour.
      if (const Image* picture = icons ? icons->Find(*run.icon) : nullptr) {
        // DrawImage applies the painter's opacity itself, so only the text's alpha is passed;
        // multiplying both in here would fade the icon twice.
        for (size_t k = i; k < j; ++k)
          DrawImage({rect.x + layout.glyphs[k].x, baseline - kIconTop * size, size, size}, *picture,
                    Color::White().WithAlpha(c.a), true);
        i = j;
        continue;
      }
      // Without a picture the icon is shown as a hollow square, inset by half the line to stay
      // within its em: size 20 gives a line of 2 and a path 18 wide.
      const float lw = std::max(1.f, size / 10);
      cairo_set_line_width(cr, lw);
      for (size_t k = i; k < j; ++k)
        cairo_rectangle(cr, rect.x + layout.glyphs[k].x + lw / 2, baseline - kIconTop * size + lw / 2, size - lw,
                        size - lw);
      cairo_stroke(cr);
      i = j;
      continue;
    }

    // Glyph indices mean something only within one font file, so the face is opened from the
    // layout's own path.
    cairo_font_face_t* face = CairoFace(fonts.FontPath(run.style.bold));
    if (face) {
      cairo_set_font_face(cr, face);
      cairo_matrix_t m;
      // y grows downwards, so the shear is negative to lean the tops right. At size 20 the term is
      // -4, and a point one em above the baseline (y = -1) moves 4 pixels right.
      cairo_matrix_init(&m, size, 0, run.style.italic ? -kItalicShear * size : 0, size, 0, 0);
      cairo_set_font_matrix(cr, &m);
      batch.clear();
      for (size_t k = i; k < j; ++k) {
        const LayoutGlyph& g = layout.glyphs[k];
        // Blanks have nothing to paint, and a font without a tab glyph would show its
        // missing-glyph box.
        if (g.codePoint == ' ' || g.codePoint == '\t') continue;
        batch.push_back({g.glyphIndex, rect.x + g.x, baseline});
      }
      if (!batch.empty()) cairo_show_glyphs(cr, batch.data(), static_cast<int>(batch.size()));
    } else {
      // No font file: a system font at the fixed-metrics positions.
      cairo_select_font_face(cr, "sans-serif", run.style.italic ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
                             run.style.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, size);
      for (size_t k = i; k < j; ++k) {
        const LayoutGlyph& g = layout.glyphs[k];
        std::string utf8;
        AppendUtf8(utf8, g.codePoint);
        // Each character is placed on its own, since the substitute font's advances need not match
        // the layout's.
        cairo_move_to(cr, rect.x + g.x, baseline);
        cairo_show_text(cr, utf8.c_str());
      }
    }
    i = j;
  }
  cairo_restore(cr);
}

void Painter::PushClip(const Rect& rect) {
  cairo_t* cr = impl_->cr;
  // Saved even for an unusable rectangle, so every PushClip has a level for its PopClip. cairo
  // intersects the new clip with the current one, so nested clips can only shrink.
  cairo_save(cr);
  if (Usable(rect)) {
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  } else {
    cairo_rectangle(cr, 0, 0, 0, 0);  // an empty clip hides everything
  }
  cairo_clip(cr);
  ++impl_->clipDepth;
}

void Painter::PopClip() {
  // A cairo_restore without a matching save would put the context into an error state, after which
  // it draws nothing more.
  if (impl_->clipDepth == 0) {
    Log::Warn("painter: PopClip without a matching PushClip");
    return;
  }
  // Brings back the rest of the cairo state from the push as well. Opacity is kept outside cairo,
  // so a SetOpacity made in between stays in force.
  cairo_restore(impl_->cr);
  --impl_->clipDepth;
}

void Painter::SetOpacity(float alpha) { impl_->opacity = std::isfinite(alpha) ? Clamp01F(alpha) : 1; }
float Painter::opacity() const { return impl_->opacity; }

bool Painter::WritePng(const std::filesystem::path& path) const {
  // Finishes any pending drawing before the pixels are read.
  cairo_surface_flush(impl_->surface);
  const cairo_status_t status = cairo_surface_write_to_png(impl_->surface, path.string().c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    Log::Error("painter: cannot write '" + path.string() + "': " + cairo_status_to_string(status));
    return false;
  }
  return true;
}

Rgba8 Painter::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) return {};
  cairo_surface_flush(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  uint32_t px;
  std::memcpy(&px, data + static_cast<size_t>(y) * cairo_image_surface_get_stride(impl_->surface) + x * 4, 4);
  const uint32_t a = px >> 24;
  // Undoes the premultiplication, rounding to nearest; fully transparent pixels give 0 rather than
  // dividing by zero. Small alphas lose precision: stored red 50 at alpha 64 gives (12750 + 32) /
  // 64 = 199, though it may have been drawn as 200.
  auto un = [a](uint32_t c) -> uint8_t { return a == 0 ? 0 : static_cast<uint8_t>((c * 255 + a / 2) / a); };
  return {un((px >> 16) & 0xFF), un((px >> 8) & 0xFF), un(px & 0xFF), static_cast<uint8_t>(a)};
}

}  // namespace eng
