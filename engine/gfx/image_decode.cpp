#include "engine/gfx/image_decode.h"

// clang-format off: jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <webp/decode.h>

#include <cstdint>

namespace eng {

namespace {

bool SizeFits(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxDecodedImageSide && height <= kMaxDecodedImageSide;
}

Image Blank(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height * 4);
  return image;
}

bool StartsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

constexpr std::string_view kPngMagic{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view kJpegMagic{"\xff\xd8\xff", 3};
// The closing chunk: libpng stops after the pixel data, so a download cut just
// before its end would otherwise pass as whole.
constexpr std::string_view kPngEnd{"\0\0\0\0IEND\xae\x42\x60\x82", 12};

// libjpeg reports errors by calling error_exit, which must not return; it
// jumps back into DecodeJpeg. Warnings (corrupt or missing data, which libjpeg
// would paper over with grey) are counted by the default handler.
struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf back;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1);
}

void JpegQuiet(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;  // tracing (level >= 0) is ignored
}

// Kept free of objects with destructors between setjmp and the last jump.
bool ReadJpeg(jpeg_decompress_struct& info, JpegErrors& errors, std::string_view bytes, Image& out) {
  if (setjmp(errors.back)) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  if (!SizeFits(info.image_width, info.image_height)) return false;
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  if (info.output_components != 4 || static_cast<int>(info.output_width) != out.width ||
      static_cast<int>(info.output_height) != out.height)
    return false;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &out.pixels[static_cast<size_t>(info.output_scanline) * out.width * 4];
    if (jpeg_read_scanlines(&info, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(&info);
  return errors.pub.num_warnings == 0;
}

// The header alone, to size the buffer before the decode proper.
bool JpegSize(std::string_view bytes, int& width, int& height) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JpegErrorExit;
  errors.pub.emit_message = JpegQuiet;
  bool ok = false;
  if (!setjmp(errors.back)) {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
      width = static_cast<int>(info.image_width);
      height = static_cast<int>(info.image_height);
      ok = SizeFits(width, height);
    }
  }
  jpeg_destroy_decompress(&info);
  return ok;
}

}  // namespace

std::optional<Image> DecodePng(std::string_view bytes) {
  if (!StartsWith(bytes, kPngMagic) || bytes.rfind(kPngEnd) == std::string_view::npos) return std::nullopt;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
  if (!SizeFits(png.width, png.height)) {
    png_image_free(&png);
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  Image image = Blank(static_cast<int>(png.width), static_cast<int>(png.height));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) || PNG_IMAGE_FAILED(png)) {
    png_image_free(&png);
    return std::nullopt;
  }
  png_image_free(&png);
  return image;
}

std::optional<Image> DecodeJpeg(std::string_view bytes) {
  if (!StartsWith(bytes, kJpegMagic)) return std::nullopt;
  int width = 0, height = 0;
  if (!JpegSize(bytes, width, height)) return std::nullopt;
  Image image = Blank(width, height);
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JpegErrorExit;
  errors.pub.emit_message = JpegQuiet;
  bool ok = ReadJpeg(info, errors, bytes, image);
  jpeg_destroy_decompress(&info);
  if (!ok) return std::nullopt;
  return image;
}

std::optional<Image> DecodeWebP(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  if (features.has_animation || !SizeFits(features.width, features.height)) return std::nullopt;
  Image image = Blank(features.width, features.height);
  if (!WebPDecodeRGBAInto(data, bytes.size(), image.pixels.data(), image.pixels.size(), image.width * 4))
    return std::nullopt;
  return image;
}

std::optional<Image> DecodeImage(std::string_view bytes) {
  if (StartsWith(bytes, kPngMagic)) return DecodePng(bytes);
  if (StartsWith(bytes, kJpegMagic)) return DecodeJpeg(bytes);
  return std::nullopt;
}

}  // namespace eng
