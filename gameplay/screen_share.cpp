/*
 * Captures the screen, encodes it and passes the bytes to the share sheet, giving up with a
 * warning when either the capture or the encoding fails.
 */
#include "gameplay/screen_share.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/gfx/jpeg_encode.h"
#include "engine/gfx/screen_capture.h"
#include "engine/native/share_sheet.h"

namespace sheep {

void ShareScreenCaptureAsJpeg(const char* what) {
  std::unique_ptr<eng::Painter> capture = eng::CaptureScreen();
  std::optional<std::vector<uint8_t>> jpeg = capture ? eng::EncodeJpeg(*capture) : std::nullopt;
  if (!jpeg) {
    eng::Log::Warn(std::string("the ") + what + " capture could not be encoded; nothing shared");
    return;
  }
  // The callback captures nothing, so it can run long after this function has returned.
  eng::SystemShareSheet().Share({std::move(*jpeg), "image/jpeg", ""}, [](eng::ShareResultCode code) {
    eng::Log::Info("share sheet closed with result code " + std::to_string(static_cast<int>(code)));
  });
}

}  // namespace sheep
