#include "engine/native/browser.h"

#include "engine/core/log.h"
#include "engine/native/natives.h"

namespace eng {

void OpenInBrowser(const std::string& url) {
  if (auto b = Natives::Get<BrowserOpener>()) {
    b->Open(url);
    return;
  }
  Log::Warn("no browser on this device; link not opened");
}

}  // namespace eng
