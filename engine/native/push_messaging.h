#pragma once
// The platform's push-messaging client: it hands the app a registration token
// (again whenever the platform renews it) and the messages that arrive while
// the app runs. The platform may deliver on any thread; both signals are
// raised on the main thread. Registered as a native kit; the scripted stand-in
// lets tests deliver as the platform would.
#include <memory>
#include <string>

#include "engine/core/signal.h"

namespace eng {

struct PushMessage {
  std::string from;   // the sender
  std::string title;  // the notification's title
  std::string body;   // the notification's text
};

class PushMessaging : public std::enable_shared_from_this<PushMessaging> {
 public:
  virtual ~PushMessaging() = default;

  // Raised on the main thread.
  Signal<std::string> tokenReceived;
  Signal<PushMessage> messageReceived;

 protected:
  // Platform side, any thread: queued for the main thread. A client dropped
  // before the main thread gets there raises nothing.
  void DeliverToken(std::string token);
  void DeliverMessage(PushMessage message);
};

class ScriptedPushMessaging : public PushMessaging {
 public:
  // Any thread, as the platform delivers.
  void ReceiveToken(std::string token) { DeliverToken(std::move(token)); }
  void ReceiveMessage(PushMessage message) { DeliverMessage(std::move(message)); }
};

}  // namespace eng
