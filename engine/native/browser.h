#pragma once
// Opens a link in the system's browser. The scripted stand-in records links.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

class BrowserOpener {
 public:
  virtual ~BrowserOpener() = default;
  virtual void Open(const std::string& url) = 0;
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

 private:
  mutable std::mutex m_;
  std::vector<std::string> opened_;
};

// Through the registered opener; logged and dropped when none is registered.
void OpenInBrowser(const std::string& url);

}  // namespace eng
