/*
 * Exercises the developer settings panel inside the complete main scene, with the references the
 * scene itself has wired up. The fixture registers the scene with two app servers and two website
 * servers and loads it; both tests then open the panel with the corner gesture. One presses
 * buttons through their handlers and compares the account script's server lists after each press.
 * The other makes the player a moderator first, because the moderator items are expected to be
 * visible right after opening, and then searches the captured picture for the ink of a button's
 * label.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "ui/developer_settings_manager.h"

using namespace sheep;

namespace {

class DeveloperPanelSceneTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    app::ClientOptions options;
    // Never reached: without a transport every request fails at once.
    options.websiteServers = {"http://127.0.0.1:9/web1", "http://127.0.0.1:9/web2"};
    options.appServers = {"http://127.0.0.1:9/app1", "http://127.0.0.1:9/app2"};
    // Registration comes first, as the scene is loaded by name on the next line; the frame after
    // that lets its scripts run before a test looks at them.
    app::RegisterMainScene(options);
    engine->world().LoadSceneNow(app::kMainSceneName);
    engine->Step();
  }
  MainScript& hub() { return *engine->world().FindRoot("MainScript")->Get<MainScript>(); }
  DeveloperSettingsManager& dev() {
    return *engine->world().FindRoot("DeveloperSettingsManager")->Get<DeveloperSettingsManager>();
  }
  UserBaseFunctionsScript& account() {
    return *engine->world().FindRoot("UserBaseFunctionsScript")->Get<UserBaseFunctionsScript>();
  }
  eng::Node* Find(const std::string& path) {
    return engine->world().FindPath("MainUICanvas/ParentSafeArea/CanvasInnerHolder/DeveloperSettingsPanel/" + path);
  }
  // Calls the handler itself instead of sending a pointer tap, so a press does not depend on the
  // button being visible or uncovered. That lets the first test use the moderator buttons without
  // a moderator.
  void Click(const std::string& path) {
    eng::Node* node = Find(path);
    ASSERT_NE(node, nullptr) << path;
    node->Get<eng::ui::Button>()->onClick();
    engine->Step();
  }
  // The corner gesture on the default 1080 × 1920 screen.
  void OpenByGesture() {
    // Six taps that alternate between x = 80 and x = 1000, beginning on the left. Each has its own
    // script and is played out before the next is queued, so the taps arrive one after another.
    for (int i = 0; i < 6; ++i) {
      eng::InputScript in;
      in.Tap(i % 2 ? eng::Vec2{1000, 1850} : eng::Vec2{80, 1850});
      engine->Step(static_cast<int>(in.framesPending()) + 2);
    }
  }
};

TEST_F(DeveloperPanelSceneTest, TheGestureOpensTheWiredPanelAndItsButtonsPinAndSwitch) {
  eng::Node* panel = dev().developerSettingsPanel.get();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->activeSelf());
  // Also guards the [0] used further down.
  ASSERT_EQ(dev().onlyForModerators.size(), 1u);
  for (auto* text : {dev().infoText_saveSystemKeystore.get(), dev().infoText_saveEncodedKey.get(),
                     dev().infoText_saveDecodedKey.get()})
    ASSERT_NE(text, nullptr);

  OpenByGesture();
  ASSERT_TRUE(panel->activeSelf());
  EXPECT_FALSE(dev().onlyForModerators[0]->activeSelf());  // no user record: no moderator
  EXPECT_FALSE(dev().infoText_saveSystemKeystore->text().empty());

  const std::string app1 = "http://127.0.0.1:9/app1", app2 = "http://127.0.0.1:9/app2";
  const std::string web1 = "http://127.0.0.1:9/web1", web2 = "http://127.0.0.1:9/web2";
  // The rows build on each other and must stay in this order: the Website1 press still expects
  // app2 alone from the row before, and the restore press brings both full lists back.
  struct Press {
    const char* button;
    std::vector<std::string> apps, websites;
  } presses[] = {
      {"ModeratorItems/AppServer2Button", {app2}, {web1, web2}},
      {"ModeratorItems/Website1Button", {app2}, {web1}},
      {"ModeratorItems/RestoreServersButton", {app1, app2}, {web1, web2}},
  };
  for (const Press& p : presses) {
    Click(p.button);
    EXPECT_EQ(account().appserverurl_array, p.apps) << p.button;
    EXPECT_EQ(account().websiteurl_array, p.websites) << p.button;
  }
  Click("SafeAreaOnButton");
  EXPECT_TRUE(dev().debugSafeArea);
  Click("SafeAreaOffButton");
  EXPECT_FALSE(dev().debugSafeArea);
  Click("CloseButton");
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(DeveloperPanelSceneTest, AModeratorsPanelReachesThePicture) {
  // The first test has no user record at all; here one is created with an admin level before the
  // panel opens.
  hub().GetPlayerData().user = GetUserResultObject{};
  hub().GetPlayerData().user->admin_level = 2;
  OpenByGesture();
  ASSERT_TRUE(dev().developerSettingsPanel->activeSelf());
  ASSERT_TRUE(dev().onlyForModerators[0]->activeSelf());
  engine->RunFor(0.5);

  auto picture = eng::CaptureScreen();
  ASSERT_TRUE(picture);
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "developer_panel.png");
  // Dark ink inside a moderator button: its label was drawn.
  auto corners = Find("ModeratorItems/RestoreServersButton")->rect()->WorldCorners();
  int ink = 0;
  // Corners 0 and 2 are opposite ones and bound the button. Sampling every second pixel both ways
  // reads about a quarter of its area.
  for (int y = static_cast<int>(corners[0].y); y < static_cast<int>(corners[2].y); y += 2)
    for (int x = static_cast<int>(corners[0].x); x < static_cast<int>(corners[2].x); x += 2) {
      eng::Rgba8 c = picture->PixelAt(x, picture->height() - y);  // rows run top down
      // The comparison is made before the addition, so a dark sample adds 1. A grey of 60 sums to
      // 180 and counts, one of 70 sums to 210 and does not.
      ink += c.r + c.g + c.b < 200;
    }
  // With one sample for about four pixels, this asks for roughly 80 dark pixels, more than a few
  // stray ones.
  EXPECT_GT(ink, 20);
}

}  // namespace
