/*
 * Loads a PNG through cairo into tightly packed RGBA bytes with straight alpha, and reads single
 * pixels back. Loading checks the signature, decodes, redraws into one known format and then
 * undoes cairo's premultiplied alpha. Failures are logged and give nullopt.
 */
#include "engine/gfx/image.h"

#include <cairo.h>

#include <array>
#include <cstring>
#include <fstream>

#include "engine/core/log.h"

namespace eng {

Rgba8 Image::At(int x, int y) const {
  // Outside the image the result is transparent black, so callers may sample past the edges.
  if (!Valid() || x < 0 || y < 0 || x >= width || y >= height) return {};
  const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

std::optional<Image> LoadImageFile(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("image: cannot open '" + name + "'");
    return std::nullopt;
  }
  // cairo's own message for a JPEG or WebP would only say "read error".
  static constexpr std::array<unsigned char, 8> kPngMagic{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::array<unsigned char, 8> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  // A file shorter than the signature fails on the count.
  if (in.gcount() != static_cast<std::streamsize>(head.size()) || head != kPngMagic) {
    Log::Error("image: '" + name + "' is not a PNG file (only PNG is decoded)");
    return std::nullopt;
  }
  in.close();

  cairo_surface_t* decoded = cairo_image_surface_create_from_png(name.c_str());
  // cairo reports failure through a surface in an error state, not a null pointer, and that
  // surface still has to be destroyed.
  if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
    Log::Error("image: cannot decode '" + name + "': " + cairo_status_to_string(cairo_surface_status(decoded)));
    cairo_surface_destroy(decoded);
    return std::nullopt;
  }
  const int w = cairo_image_surface_get_width(decoded), h = cairo_image_surface_get_height(decoded);

  // Redraw into ARGB32 so every PNG flavour cairo hands back reads the same way.
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(argb);
  // SOURCE copies colour and alpha as they are instead of blending them over the target.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, decoded, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(decoded);
  // Finishes pending drawing; cairo requires this before the pixel memory is read directly.
  cairo_surface_flush(argb);
  // One check is enough for all the steps above, since cairo's drawing calls do nothing once an
  // object is in error.
  if (cairo_surface_status(argb) != CAIRO_STATUS_SUCCESS || w <= 0 || h <= 0) {
    Log::Error("image: cannot decode '" + name + "': empty or too large");
    cairo_surface_destroy(argb);
    return std::nullopt;
  }

  Image image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<size_t>(w) * h * 4);
  const unsigned char* data = cairo_image_surface_get_data(argb);
  const int stride = cairo_image_surface_get_stride(argb);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t px;
      // Rows are stride bytes apart, which may exceed w * 4. ARGB32 is a native-endian 32-bit
      // word, so the shifts below find the channels on either byte order.
      std::memcpy(&px, data + static_cast<size_t>(y) * stride + x * 4, 4);
      const uint32_t a = px >> 24;
      // Divides alpha back out, rounding to nearest: c = 64 with a = 128 gives (16320 + 64) / 128
      // = 128. Zero alpha has no colour to recover and would divide by zero. Premultiplied c is at
      // most a, so the result stays within 255.
      auto un = [a](uint32_t c) -> uint8_t { return a == 0 ? 0 : static_cast<uint8_t>((c * 255 + a / 2) / a); };
      uint8_t* out = &image.pixels[(static_cast<size_t>(y) * w + x) * 4];
      out[0] = un((px >> 16) & 0xFF);
      out[1] = un((px >> 8) & 0xFF);
      out[2] = un(px & 0xFF);
      out[3] = static_cast<uint8_t>(a);
    }
  }
  cairo_surface_destroy(argb);
  return image;
}

}  // namespace eng
