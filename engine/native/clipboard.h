#pragma once
// The system clipboard. Reads and writes may fail (the platform refuses or
// the clipboard holds no text); the caller decides what a failure means.
#include <optional>
#include <string>

namespace eng {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // None when the clipboard cannot be read.
  virtual std::optional<std::string> GetText() = 0;
  // False when the clipboard refused the text.
  virtual bool SetText(const std::string& text) = 0;
};

// Scripted stand-in: holds the text in memory; `failing` makes every call fail.
class ScriptedClipboard : public Clipboard {
 public:
  std::optional<std::string> GetText() override;
  bool SetText(const std::string& text) override;
  std::string text;
  bool failing = false;
};

// The registered clipboard, or an in-memory one of the running engine when
// none is registered.
Clipboard& SystemClipboard();

}  // namespace eng
