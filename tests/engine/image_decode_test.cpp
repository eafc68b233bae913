// Decoding pictures from bytes: the three formats give their pixels, and
// anything damaged, cut short, unknown or oversized gives none.
// clang-format off: jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <gtest/gtest.h>
#include <png.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gfx/image_decode.h"

namespace {

// A picture whose pixels say where they are, so that a mix-up of rows,
// columns or channels shows.
std::vector<uint8_t> Pattern(int w, int h) {
  // Widened to size_t before multiplying, so the byte count is not computed in int.
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Four bytes a pixel, rows packed from the top. Pixel (4, 2), for example, holds 160, 120,
      // 120, 195.
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 40);
      p[1] = static_cast<uint8_t>(y * 60);
      p[2] = static_cast<uint8_t>(200 - x * 20);
      // Alpha stays above zero for the sizes used here, 105 at row 5. WebP's encoder may drop the
      // colour under fully transparent pixels, which would break an exact comparison.
      p[3] = static_cast<uint8_t>(255 - y * 30);
    }
  return rgba;
}

std::string EncodePng(int w, int h, const std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call has no buffer and only reports the space needed; the second one writes. A row
  // stride of 0 means tightly packed rows.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  // The second call sets size to the bytes really written, so any slack is cut off.
  out.resize(size);
  return out;
}

// Opaque picture of one colour: JPEG has no alpha and loses detail.
std::string EncodeJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error manager has to be in place before the compressor is created, since creation can
  // already report errors.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // Left null so that libjpeg allocates the buffer itself. It may move it while growing, so the
  // pointer is good only after compression has finished.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so this follows the fields above and precedes
  // the quality setting.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  for (int x = 0; x < w; ++x) {
    row[x * 3] = r;
    row[x * 3 + 1] = g;
    row[x * 3 + 2] = b;
  }
  // The library advances next_scanline with each row written; the same row of pixels serves for
  // the whole height.
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copied out before the buffer is released with free, as libjpeg obtained it from malloc.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

std::string EncodeWebpLossless(int w, int h, const std::vector<uint8_t>& rgba) {
  uint8_t* output = nullptr;
  size_t size = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &output);
  std::string out(reinterpret_cast<const char*>(output), size);
  // The encoder allocated this memory, so it goes back through WebP's own release function.
  WebPFree(output);
  return out;
}

TEST(ImageDecodeTest, LosslessFormatsGiveTheirExactPixels) {
  const int w = 5, h = 3;
  const std::vector<uint8_t> pixels = Pattern(w, h);
  struct Case {
    const char* name;
    std::string bytes;
    // A plain function pointer lets each row name the decoder that its bytes go to.
    std::optional<eng::Image> (*decode)(std::string_view);
  } cases[] = {{"png", EncodePng(w, h, pixels), eng::DecodePng},
               {"png through the general decoder", EncodePng(w, h, pixels), eng::DecodeImage},
               {"lossless webp", EncodeWebpLossless(w, h, pixels), eng::DecodeWebP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<eng::Image> image = c.decode(c.bytes);
    // Ends the test for a missing picture, because the lines below dereference it.
    ASSERT_TRUE(image && image->Valid());
    EXPECT_EQ(image->width, w);
    EXPECT_EQ(image->height, h);
    EXPECT_EQ(image->pixels, pixels);
  }
}

TEST(ImageDecodeTest, JpegDecodesOpaqueThroughTheGeneralDecoderButWebpDoesNot) {
  std::optional<eng::Image> image = eng::DecodeImage(EncodeJpeg(16, 8, 200, 40, 90));
  ASSERT_TRUE(image && image->Valid());
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->height, 8);
  eng::Rgba8 c = image->At(9, 5);
  // JPEG is lossy, so a few steps of difference are allowed for each channel even in a plain
  // colour.
  EXPECT_NEAR(c.r, 200, 6);
  EXPECT_NEAR(c.g, 40, 6);
  EXPECT_NEAR(c.b, 90, 6);
  EXPECT_EQ(c.a, 255);
  // The general decoder is PNG and JPEG; WebP is asked for by name.
  EXPECT_FALSE(eng::DecodeImage(EncodeWebpLossless(2, 2, Pattern(2, 2))));
}

TEST(ImageDecodeTest, DamagedCutShortOrForeignBytesGiveNone) {
  // The sources are sound files, so a refusal below comes from the damage or from the wrong
  // decoder.
  const std::string png = EncodePng(6, 6, Pattern(6, 6));
  const std::string jpeg = EncodeJpeg(32, 32, 10, 120, 230);
  const std::string webp = EncodeWebpLossless(6, 6, Pattern(6, 6));
  std::string pngBadData = png;
  pngBadData[pngBadData.size() / 2] ^= 0x5a;  // inside the compressed data: its checksum fails
  // The cuts fall on the formats' own borders. Eight bytes are the PNG signature and the last 12
  // its IEND chunk; the last two bytes of a JPEG are its end marker; 20 bytes of WebP cover the
  // RIFF header and the first chunk's header.
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<eng::Image> (*decode)(std::string_view);
  } cases[] = {
      {"empty", "", eng::DecodeImage},
      {"text", "<html>not found</html>", eng::DecodeImage},
      {"png magic only", png.substr(0, 8), eng::DecodePng},
      {"png cut in the middle", png.substr(0, png.size() / 2), eng::DecodePng},
      {"png without its end", png.substr(0, png.size() - 12), eng::DecodePng},
      {"png damaged", pngBadData, eng::DecodePng},
      {"jpeg magic only", jpeg.substr(0, 3), eng::DecodeJpeg},
      {"jpeg cut in the middle", jpeg.substr(0, jpeg.size() / 2), eng::DecodeJpeg},
      {"jpeg without its end marker", jpeg.substr(0, jpeg.size() - 2), eng::DecodeImage},
      {"webp header only", webp.substr(0, 20), eng::DecodeWebP},
      {"webp cut in the middle", webp.substr(0, webp.size() / 2), eng::DecodeWebP},
      {"png given as webp", png, eng::DecodeWebP},
      {"webp given as png", webp, eng::DecodePng},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.decode(c.bytes));
  }
}

TEST(ImageDecodeTest, PicturesPastTheSideCapGiveNone) {
  const int side = eng::kMaxDecodedImageSide;
  // One row of the allowed length decodes; one pixel more does not, in every format.
  EXPECT_TRUE(eng::DecodePng(EncodePng(side, 1, std::vector<uint8_t>(side * 4, 7))));
  const int over = side + 1;
  // Holds as many pixels as the oversized side, so the same buffer serves as one row or as one
  // column.
  std::vector<uint8_t> wide(static_cast<size_t>(over) * 4, 7);
  EXPECT_FALSE(eng::DecodePng(EncodePng(over, 1, wide)));
  // The cap applies to the height as well as to the width.
  EXPECT_FALSE(eng::DecodePng(EncodePng(1, over, wide)));
  EXPECT_FALSE(eng::DecodeJpeg(EncodeJpeg(over, 1, 1, 2, 3)));
  EXPECT_FALSE(eng::DecodeWebP(EncodeWebpLossless(over, 1, wide)));
}

}  // namespace
