#include "engine/text/freetype_text_layout.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace eng {
namespace {

// One loaded face. Metrics are read unscaled, in font units, and divided by
// the em size: advances then scale linearly with the px size, so one cache
// entry per code point serves every size.
class Face {
 public:
  Face(FT_Library lib, const std::string& path) : path_(path) {
    if (FT_New_Face(lib, path.c_str(), 0, &face_) != 0) {
      face_ = nullptr;
      return;
    }
    if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0) {
      FT_Done_Face(face_);
      face_ = nullptr;
      return;
    }
    const float em = face_->units_per_EM;
    const float asc = face_->ascender / em, desc = -face_->descender / em;
    lineHeight_ = face_->height / em;
    if (lineHeight_ < asc + desc) lineHeight_ = asc + desc;
    ascent_ = asc + (lineHeight_ - asc - desc) / 2;  // half the line gap above
  }
  ~Face() {
    if (face_) FT_Done_Face(face_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  bool ok() const { return face_ != nullptr; }
  const std::string& path() const { return path_; }
  float ascent() const { return ascent_; }
  float lineHeight() const { return lineHeight_; }

  // Entries never move: the array is fixed and the map keeps its nodes.
  const FontMetrics::Glyph& Lookup(char32_t cp) {
    if (cp < kDirect) {
      Slot& slot = direct_[cp];
      if (!slot.known) slot = {Load(cp), true};
      return slot.glyph;
    }
    auto it = cache_.find(cp);
    if (it == cache_.end()) it = cache_.emplace(cp, Load(cp)).first;
    return it->second;
  }

 private:
  FontMetrics::Glyph Load(char32_t cp) {
    FontMetrics::Glyph g;
    g.index = FT_Get_Char_Index(face_, cp);
    if (FT_Load_Glyph(face_, g.index, FT_LOAD_NO_SCALE) == 0) {
      const float em = face_->units_per_EM;
      const FT_Glyph_Metrics& m = face_->glyph->metrics;
      g.advance = m.horiAdvance / em;
      g.hasInk = m.width > 0 && m.height > 0;
      g.inkTop = -m.horiBearingY / em;
      g.inkBottom = (m.height - m.horiBearingY) / em;
    } else {
      g.advance = 0.5f;
    }
    return g;
  }

  // Most interface text is Latin: those code points skip the hash lookup,
  // which was a good share of measuring a text.
  static constexpr char32_t kDirect = 256;
  struct Slot {
    FontMetrics::Glyph glyph;
    bool known = false;
  };
  std::array<Slot, kDirect> direct_{};
  std::string path_;
  FT_Face face_ = nullptr;
  float ascent_ = 0, lineHeight_ = 0;
  std::unordered_map<char32_t, FontMetrics::Glyph> cache_;
};

}  // namespace

struct FreeTypeTextLayout::Impl final : FontMetrics {
  FT_Library lib = nullptr;
  std::unique_ptr<Face> regular, bold;
  std::string noPath;
  FixedMetricsText fallback;

  const Glyph& GlyphFor(char32_t cp, bool wantBold) override {
    return (wantBold && bold ? bold : regular)->Lookup(cp);
  }
  float Ascent() const override { return regular->ascent(); }
  float LineHeight() const override { return regular->lineHeight(); }
};

FreeTypeTextLayout::FreeTypeTextLayout(std::string regularPath, std::string boldPath) : impl_(new Impl) {
  if (FT_Init_FreeType(&impl_->lib) != 0) {
    impl_->lib = nullptr;
    Log::Error("text: FreeType failed to start; measuring with fixed metrics");
    return;
  }
  impl_->regular = std::make_unique<Face>(impl_->lib, regularPath);
  if (!impl_->regular->ok()) {
    impl_->regular.reset();
    Log::Error("text: cannot load font '" + regularPath + "'; measuring with fixed metrics");
    return;
  }
  impl_->bold = std::make_unique<Face>(impl_->lib, boldPath);
  if (!impl_->bold->ok()) {
    impl_->bold.reset();
    Log::Warn("text: cannot load bold font '" + boldPath + "'; bold text uses the regular face");
  }
}

FreeTypeTextLayout::~FreeTypeTextLayout() {
  impl_->regular.reset();
  impl_->bold.reset();
  if (impl_->lib) FT_Done_FreeType(impl_->lib);
}

Layout FreeTypeTextLayout::Measure(const TextStyle& style, std::string_view text, float maxWidth) {
  if (!impl_->regular) return impl_->fallback.Measure(style, text, maxWidth);
  return LayoutText(*impl_, style, text, maxWidth);
}

ShapedText FreeTypeTextLayout::Shape(const TextStyle& style, std::string_view text) {
  if (!impl_->regular) return impl_->fallback.Shape(style, text);
  return ShapeText(*impl_, style, text);
}

bool FreeTypeTextLayout::HasFont() const { return impl_->regular != nullptr; }

const std::string& FreeTypeTextLayout::FontPath(bool bold) const {
  if (!impl_->regular) return impl_->noPath;
  return (bold && impl_->bold ? impl_->bold : impl_->regular)->path();
}

// Process-wide: the loaded faces never change, and loading them once per
// engine would only cost time.
FreeTypeTextLayout& FreeTypeTextLayout::Shared() {
  static FreeTypeTextLayout shared;
  return shared;
}

namespace {
// A run's replacement of the shared layout.
struct TextLayoutOverride {
  TextLayout* layout = nullptr;
};
}  // namespace

TextLayout& DefaultTextLayout() {
  Engine* e = Engine::Current();
  TextLayout* chosen = e ? e->State<TextLayoutOverride>().layout : nullptr;
  return chosen ? *chosen : FreeTypeTextLayout::Shared();
}

void SetDefaultTextLayout(TextLayout* layout) {
  if (Engine* e = Engine::Current()) e->State<TextLayoutOverride>().layout = layout;
}

}  // namespace eng
