// A capture turned into JPEG bytes that decode back to the same picture, and
// the share sheet stand-in that records what it was handed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "engine/gfx/image_decode.h"
#include "engine/gfx/jpeg_encode.h"
#include "engine/gfx/painter.h"
#include "engine/native/natives.h"
#include "engine/native/share_sheet.h"
#include "support/engine_fixture.h"

namespace {

std::string_view AsText(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool Near(eng::Rgba8 a, eng::Rgba8 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Four quadrants of different colours, one of them transparent: a row or
// channel mix-up, a flipped picture or alpha left in shows.
TEST(JpegEncode, CaptureRoundTripsWithTransparencyOverWhite) {
  eng::Painter picture(64, 48);
  picture.FillRect({0, 0, 32, 24}, {1, 0, 0, 1});
  picture.FillRect({32, 0, 32, 24}, {0, 1, 0, 1});
  picture.FillRect({0, 24, 32, 24}, {0, 0, 1, 1});
  auto bytes = eng::EncodeJpeg(picture, 95);
  ASSERT_TRUE(bytes.has_value());
  auto back = eng::DecodeJpeg(AsText(*bytes));
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->width, 64);
  ASSERT_EQ(back->height, 48);
  EXPECT_TRUE(Near(back->At(8, 8), {255, 0, 0, 255}, 24));
  EXPECT_TRUE(Near(back->At(56, 8), {0, 255, 0, 255}, 24));
  EXPECT_TRUE(Near(back->At(8, 40), {0, 0, 255, 255}, 24));
  EXPECT_TRUE(Near(back->At(56, 40), {255, 255, 255, 255}, 8));
  EXPECT_EQ(back->At(56, 40).a, 255);
}

TEST(JpegEncode, RefusesPicturesItCannotWrite) {
  EXPECT_FALSE(eng::EncodeJpeg(eng::Image{}).has_value());
  eng::Image broken;
  broken.width = 4, broken.height = 4;
  broken.pixels.resize(10);
  EXPECT_FALSE(eng::EncodeJpeg(broken).has_value());
  eng::Image huge;
  huge.width = eng::kMaxDecodedImageSide + 1, huge.height = 1;
  huge.pixels.resize(static_cast<size_t>(huge.width) * 4);
  EXPECT_FALSE(eng::EncodeJpeg(huge).has_value());
}

class ShareSheetTest : public testing_support::EngineTest {};

// Each code comes back once; a sheet that is not available records nothing.
TEST_F(ShareSheetTest, AnswersItsScriptedCodeAndRecordsWhatWasShared) {
  auto sheet = std::make_shared<eng::ScriptedShareSheet>();
  eng::Natives::Set<eng::ShareSheet>(sheet);
  ASSERT_EQ(&eng::SystemShareSheet(), sheet.get());
  for (auto code : {eng::ShareResultCode::Shared, eng::ShareResultCode::Dismissed, eng::ShareResultCode::Unavailable}) {
    sheet->resultCode = code;
    std::vector<eng::ShareResultCode> answers;
    eng::SystemShareSheet().Share({{1, 2, 3}, "image/jpeg", ""}, [&](eng::ShareResultCode c) { answers.push_back(c); });
    EXPECT_EQ(answers, std::vector<eng::ShareResultCode>{code});
  }
  ASSERT_EQ(sheet->shared.size(), 2u);
  EXPECT_EQ(sheet->shared[1].imageBytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(sheet->shared[1].mimeType, "image/jpeg");
}

TEST_F(ShareSheetTest, FallsBackToAnEngineOwnedSheet) {
  eng::SystemShareSheet().Share({}, nullptr);
  auto* fallback = dynamic_cast<eng::ScriptedShareSheet*>(&eng::SystemShareSheet());
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->shared.size(), 1u);
}

}  // namespace
