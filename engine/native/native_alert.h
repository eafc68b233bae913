#pragma once
// The native-features kit's alert: a title, a message and a confirm and a
// cancel button. The answer comes on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace eng {

struct NativeAlertRequest {
  std::string title, message, confirmText, cancelText;
};

class NativeAlert {
 public:
  virtual ~NativeAlert() = default;
  // `answered` gets true for confirm, false for cancel.
  virtual void Show(NativeAlertRequest request, std::function<void(bool confirmed)> answered) = 0;
};

// The stand-in: the alert stays open until a test (or a script) answers it.
class ScriptedNativeAlert : public NativeAlert {
 public:
  void Show(NativeAlertRequest request, std::function<void(bool confirmed)> answered) override;
  // The open alert, none when there is none.
  const std::optional<NativeAlertRequest>& open() const { return open_; }
  // Closes the open alert with that answer; the answer arrives next frame.
  // False when none is open.
  bool Answer(bool confirm);

 private:
  std::optional<NativeAlertRequest> open_;
  std::function<void(bool)> answered_;
};

// The registered alert, or a scripted one of the running engine.
std::shared_ptr<NativeAlert> SystemNativeAlert();

}  // namespace eng
