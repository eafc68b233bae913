// The app scene hosts the screen-size, text-input, hint and translation
// managers, and their panels open from the controls the player uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "support/engine_fixture.h"
#include "ui/copy_paste_solution_manager_script.h"
#include "ui/device_screen_size_manager.h"
#include "ui/input_info_script.h"
#include "ui/input_keyboard_screen_manager.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/translations_suggestion_manager.h"

using namespace sheep;

namespace {

// Loads the main scene on a scripted phone and checks how its interface managers are wired and how
// their panels behave. SetUp installs the device data, registers and loads the scene, then steps
// once, so each test starts from a laid-out canvas. The tests reach managers through the hub or as
// scene roots, press buttons with Click, and read the resulting node states. The sizing check runs
// both before and after a text size change, since the safe area must stay filled in both cases.
constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";

class InterfaceManagersSceneTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    // A phone with a notch: the safe area leaves out 80 pixels at the top and 40 at the bottom.
    eng::DeviceInfo d;
    // The values are x, y, width and height with y counted from the bottom: 40 below, 1800 usable
    // and 80 above make a screen 1920 pixels high.
    d.safeArea = {0, 40, 1080, 1800};
    // Set before the scene loads, so that code running during the load or the first step already
    // reads the notched phone.
    eng::Natives::Set<eng::DeviceInfoProvider>(std::make_shared<eng::ScriptedDeviceInfo>(d));
    app::RegisterMainScene(app::ClientOptions{});
    engine->world().LoadSceneNow(app::kMainSceneName);
    engine->Step();
  }
  MainScript& hub() { return *engine->world().FindRoot("MainScript")->Get<MainScript>(); }
  eng::Node* Find(const std::string& path) { return engine->world().FindPath(path); }
  // Calls the button's handler directly, with no pointer involved, so it does not show that the
  // button is visible or uncovered. A failed ASSERT leaves only this helper, and the calling test
  // goes on.
  void Click(const std::string& path) {
    eng::Node* node = Find(path);
    ASSERT_NE(node, nullptr) << path;
    node->Get<eng::ui::Button>()->onClick();
    engine->Step();
  }
  // The holder's scaled size fills the safe area, whatever scale the player picked.
  void ExpectHolderFillsSafeArea() {
    eng::Node& holder = *hub().deviceScreenSizeManager->CanvasInnerHolder;
    // The x scale serves for both axes, so the check also expects a uniform scale. At 1.25, for
    // example, the holder's own size must be 864 by 1440 to cover 1080 by 1800.
    float scale = holder.transform().localScale().x;
    EXPECT_NEAR(holder.rect()->size().x * scale, 1080, 0.01f);
    EXPECT_NEAR(holder.rect()->size().y * scale, 1800, 0.01f);
  }
};

TEST_F(InterfaceManagersSceneTest, EachManagerIsOnTheHubOrInTheSceneWithItsObjects) {
  DeviceScreenSizeManager* sizes = hub().deviceScreenSizeManager.get();
  ASSERT_NE(sizes, nullptr);
  EXPECT_EQ(sizes->CanvasInnerHolder.get(), Find("MainUICanvas/ParentSafeArea/CanvasInnerHolder"));
  EXPECT_EQ(hub().SettingsPanelTransform.get(), Find(std::string(kHolder) + "SettingsPanel")) << "panels are held";
  EXPECT_NE(hub().inputInfoScript.get(), nullptr);
  ASSERT_NE(hub().inputInfoScript->inputInfoPrototype.get(), nullptr);
  EXPECT_FALSE(hub().inputInfoScript->inputInfoPrototype->activeSelf());
  EXPECT_NE(hub().translationsSuggestionManager.get(), nullptr);

  // This manager and the keyboard one are looked up as root nodes of the scene, not through the
  // hub.
  eng::Node* copyPasteNode = engine->world().FindRoot("CopyPasteSolutionManagerScript");
  ASSERT_NE(copyPasteNode, nullptr);
  auto* copyPaste = copyPasteNode->Get<CopyPasteSolutionManagerScript>();
  ASSERT_NE(copyPaste, nullptr);
  for (auto* ref : {&copyPaste->copyPasteMenuPrototype, &copyPaste->copyPasteMenuPointer,
                    &copyPaste->copyPasteMenuBoxRectTransform, &copyPaste->copyPasteMenuParentRectTransform})
    EXPECT_NE(ref->get(), nullptr);
  eng::Node* keyboardNode = engine->world().FindRoot("InputKeyboardScreenManager");
  ASSERT_NE(keyboardNode, nullptr);
  auto* keyboard = keyboardNode->Get<InputKeyboardScreenManager>();
  ASSERT_NE(keyboard, nullptr);
  // The keyboard manager must move the very node that the size manager scales, not another one
  // that looks alike.
  EXPECT_EQ(keyboard->canvasHolderMovableTransform.get(), sizes->CanvasInnerHolder.get());
  EXPECT_NE(keyboard->m_canvasScaler.get(), nullptr);
}

TEST_F(InterfaceManagersSceneTest, TheTextSizePanelOpensFromSettingsAndItsPresetRescalesTheHolder) {
  ExpectHolderFillsSafeArea();
  DeviceScreenSizeManager& sizes = *hub().deviceScreenSizeManager;
  EXPECT_FALSE(sizes.textSizeChangerPanel->activeSelf());
  // The settings panel is switched on directly, so this test covers the way from its text size
  // button onwards.
  hub().SettingsPanelTransform->SetActive(true);
  Click(std::string(kHolder) + "SettingsPanel/TextSizeButton");
  EXPECT_TRUE(sizes.textSizeChangerPanel->activeSelf());
  EXPECT_TRUE(sizes.textSizeChangerSetBox->activeSelf());
  engine->RunFor(0.5);
  auto picture = eng::CaptureScreen();
  ASSERT_TRUE(picture);
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "text_size_panel.png");

  const std::string panel = "MainUICanvas/TextSizePanel/";
  Click(panel + "SetBox/SmallButton");
  // Without this check a preset that did nothing would pass, because the untouched holder already
  // fills the safe area.
  EXPECT_NE(sizes.CanvasInnerHolder->transform().localScale().x, 1.f);
  ExpectHolderFillsSafeArea();
  // With a changed size pending, closing leads to the info box first, and the panel goes away only
  // after the keep button.
  Click(panel + "SetBox/CloseButton");
  EXPECT_TRUE(sizes.textSizeChangerInfoBox->activeSelf()) << "a change asks first";
  Click(panel + "InfoBox/KeepButton");
  EXPECT_FALSE(sizes.textSizeChangerPanel->activeSelf());
}

TEST_F(InterfaceManagersSceneTest, TheSuggestionHelpShowsItsDialogAndTheHand) {
  TranslationsSuggestionManager& tool = *hub().translationsSuggestionManager;
  EXPECT_FALSE(tool.translationsSuggestionPanel->activeSelf());
  tool.OpenTranslationSuggestionsInfo();
  engine->Step();
  EXPECT_EQ(hub().tolvernWarningManager->allCreatedCurrentWarnings.size(), 1u);
  // Being active in the hierarchy also requires every parent of the hand image to be active, which
  // activeSelf alone would not show.
  EXPECT_TRUE(tool.demoTouchImage->activeInHierarchy());
}

}  // namespace
