/*
 * Compresses a picture to a JPEG held in memory. The Painter overload copies its pixels into an
 * Image and passes that to the Image overload, which checks the size, flattens alpha over white
 * and runs libjpeg. A libjpeg error jumps back into WriteJpeg, which then reports false, and the
 * result is nullopt.
 */
#include "engine/gfx/jpeg_encode.h"

// clang-format off: jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cstdlib>

#include "engine/gfx/image_decode.h"
#include "engine/gfx/painter.h"

namespace eng {
namespace {

// libjpeg's error_exit must not return: it jumps back into WriteJpeg.
struct JpegErrors {
  // Must stay the first member: libjpeg holds only the address of pub, and JpegErrorExit casts
  // that address back to JpegErrors.
  jpeg_error_mgr pub;
  std::jmp_buf back;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1); }

void JpegQuiet(j_common_ptr, int) {}

// Straight-alpha RGBA rows to RGB over white.
std::vector<uint8_t> FlattenOverWhite(const Image& image) {
  std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
  for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i) {
    const uint8_t* p = &image.pixels[i * 4];
    const unsigned a = p[3];
    // Adding 127 rounds to nearest. Black at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127.
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<uint8_t>((p[c] * a + 255 * (255 - a) + 127) / 255);
  }
  return rgb;
}

// Kept free of objects with destructors between setjmp and the last jump;
// libjpeg owns the output buffer until the caller frees it.
bool WriteJpeg(jpeg_compress_struct& info, JpegErrors& errors, const Image& image, const uint8_t* rgb, int quality,
               unsigned char** out, unsigned long* size) {
  if (setjmp(errors.back)) return false;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Reads in_color_space, so that has to be set first; quality comes after, or the defaults would
  // overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // JSAMPROW is not const, though the compressor only reads the row.
    JSAMPROW row = const_cast<uint8_t*>(rgb + static_cast<size_t>(info.next_scanline) * image.width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeJpeg(const Image& image, int quality) {
  if (!image.Valid() || image.width > kMaxDecodedImageSide || image.height > kMaxDecodedImageSide) return std::nullopt;
  const std::vector<uint8_t> rgb = FlattenOverWhite(image);
  jpeg_compress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JpegErrorExit;
  errors.pub.emit_message = JpegQuiet;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // rgb lives here rather than in WriteJpeg, so the jump skips no destructor.
  const bool ok = WriteJpeg(info, errors, image, rgb.data(), std::clamp(quality, 1, 100), &out, &size);
  jpeg_destroy_compress(&info);
  std::optional<std::vector<uint8_t>> bytes;
  // Copied because libjpeg allocated the buffer with malloc and a vector cannot adopt it.
  if (ok && out && size > 0) bytes.emplace(out, out + size);
  std::free(out);
  return bytes;
}

std::optional<std::vector<uint8_t>> EncodeJpeg(const Painter& picture, int quality) {
  Image image;
  image.width = picture.width();
  image.height = picture.height();
  image.pixels.resize(static_cast<size_t>(std::max(image.width, 0)) * std::max(image.height, 0) * 4);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // PixelAt gives straight alpha, the form FlattenOverWhite expects.
      const Rgba8 px = picture.PixelAt(x, y);
      uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
      p[0] = px.r, p[1] = px.g, p[2] = px.b, p[3] = px.a;
    }
  return EncodeJpeg(image, quality);
}

}  // namespace eng
