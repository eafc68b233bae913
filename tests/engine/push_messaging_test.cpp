// The push client raises what the platform delivers on the main thread, in
// the order delivered, whichever thread delivered it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/async/main_thread.h"
#include "engine/native/push_messaging.h"
#include "support/engine_fixture.h"

namespace {

class PushMessagingTest : public testing_support::EngineTest {};

TEST_F(PushMessagingTest, DeliveriesFromAnotherThreadAreRaisedOnTheMainThreadInOrder) {
  auto push = std::make_shared<eng::ScriptedPushMessaging>();
  std::vector<std::string> heard;
  // Collected with |= over all handlers, so one call on a wrong thread is enough to fail the test.
  bool offMain = false;
  push->tokenReceived.Add([&](const std::string& token) {
    offMain |= !eng::MainThread::IsMain();
    heard.push_back("token " + token);
  });
  push->messageReceived.Add([&](const eng::PushMessage& m) {
    offMain |= !eng::MainThread::IsMain();
    heard.push_back("message " + m.from + "/" + m.title + "/" + m.body);
  });

  std::thread platform([&] {
    push->ReceiveToken("t1");
    push->ReceiveMessage({"farm", "Hi", "Come back"});
    push->ReceiveToken("t2");
  });
  // Joining first means that the three deliveries are complete and that heard is read without a
  // race. It is still empty because they wait for the step below.
  platform.join();
  EXPECT_TRUE(heard.empty()) << "nothing is raised on the delivering thread";

  engine->Step();
  EXPECT_EQ(heard, (std::vector<std::string>{"token t1", "message farm/Hi/Come back", "token t2"}));
  EXPECT_FALSE(offMain);
}

TEST_F(PushMessagingTest, AClientDroppedBeforeTheMainThreadGetsThereRaisesNothing) {
  int heard = 0;
  {
    // The only owner goes away at the end of this block, with a delivery still waiting. The step
    // afterwards must find the client gone: the waiting delivery neither keeps it alive nor calls
    // its handlers.
    auto push = std::make_shared<eng::ScriptedPushMessaging>();
    push->tokenReceived.Add([&](const std::string&) { ++heard; });
    push->ReceiveToken("t1");
  }
  engine->Step();
  EXPECT_EQ(heard, 0);
}

}  // namespace
