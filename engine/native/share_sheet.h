#pragma once
// The platform's share sheet: hands a picture (and an optional text) to the
// apps the user picks. The sheet answers once, with a result code, when the
// user has shared or dismissed it; the code is the caller's to log.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

// What the sheet answers.
enum class ShareResultCode { Shared = 0, Dismissed = 1, Unavailable = 2 };

struct ShareContent {
  std::vector<uint8_t> imageBytes;  // encoded picture
  std::string mimeType;             // e.g. "image/jpeg"
  std::string text;                 // optional caption
};

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  // onComplete runs once, on the main thread.
  virtual void Share(ShareContent content, std::function<void(ShareResultCode)> onComplete) = 0;
};

// Scripted stand-in: records what it was given and answers at once with
// `resultCode`. Nothing is recorded when it answers Unavailable.
class ScriptedShareSheet : public ShareSheet {
 public:
  void Share(ShareContent content, std::function<void(ShareResultCode)> onComplete) override;
  ShareResultCode resultCode = ShareResultCode::Shared;
  std::vector<ShareContent> shared;
};

// The registered share sheet, or a scripted one of the running engine when
// none is registered.
ShareSheet& SystemShareSheet();

}  // namespace eng
