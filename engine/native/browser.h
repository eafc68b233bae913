#pragma once
// The system's browser, and the way back: the app's own link scheme. A page
// in the browser that sends the player back to the app opens a link of that
// scheme; the platform hands it to the app's link entry from any thread, and
// the game hears it on the main thread. The scripted stand-in records the
// links it was asked to open and can follow one back into the app.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/signal.h"

namespace eng {

class BrowserOpener {
 public:
  virtual ~BrowserOpener() = default;
  virtual void Open(const std::string& url) = 0;
};

// Registered as a native kit; the game listens to `opened`.
class AppLinkEntry : public std::enable_shared_from_this<AppLinkEntry> {
 public:
  // Any thread: queued for the main thread, where `opened` is raised with the link.
  void Deliver(std::string link);
  // Raised on the main thread.
  Signal<std::string> opened;
};

class ScriptedBrowser : public BrowserOpener {
 public:
  void Open(const std::string& url) override {
    std::lock_guard lk(m_);
    opened_.push_back(url);
  }
  std::vector<std::string> opened() const {
    std::lock_guard lk(m_);
    return opened_;
  }
  // The page sends the player back: the link goes to the registered link
  // entry; false when none is registered.
  bool ReturnToApp(const std::string& link) const;

 private:
  mutable std::mutex m_;
  std::vector<std::string> opened_;
};

// Through the registered opener; logged and dropped when none is registered.
void OpenInBrowser(const std::string& url);

}  // namespace eng
