#include "engine/native/browser.h"

#include "engine/async/main_thread.h"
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

void AppLinkEntry::Deliver(std::string link) {
  // The entry may be dropped before the main thread gets to the link.
  std::weak_ptr<AppLinkEntry> weak = weak_from_this();
  MainThread::Post([weak, link = std::move(link)] {
    if (auto entry = weak.lock()) entry->opened.Invoke(link);
  });
}

bool ScriptedBrowser::ReturnToApp(const std::string& link) const {
  auto entry = Natives::Get<AppLinkEntry>();
  if (!entry) return false;
  entry->Deliver(link);
  return true;
}

}  // namespace eng
