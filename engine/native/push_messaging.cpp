#include "engine/native/push_messaging.h"

#include <utility>

#include "engine/async/main_thread.h"

namespace eng {

void PushMessaging::DeliverToken(std::string token) {
  std::weak_ptr<PushMessaging> weak = weak_from_this();
  MainThread::Post([weak, token = std::move(token)] {
    if (auto client = weak.lock()) client->tokenReceived.Invoke(token);
  });
}

void PushMessaging::DeliverMessage(PushMessage message) {
  std::weak_ptr<PushMessaging> weak = weak_from_this();
  MainThread::Post([weak, message = std::move(message)] {
    if (auto client = weak.lock()) client->messageReceived.Invoke(message);
  });
}

}  // namespace eng
