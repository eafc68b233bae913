// The decoration move panel in the app's own scene: a placed decoration in
// edit mode, and each of the panel's buttons tapped with the pointer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/signed_in_main_scene.h"
#include "core/main_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "farm/decoration_move_script.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_manager_script.h"

using namespace sheep;

namespace {

constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";
constexpr const char* kPanel = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/DecorationMovePanelBox/";

class DecorationMovePanelSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  // Decorations 0, 2 and 5 on the map, the farm view open.
  void SetUp() override {
    SignedInMainSceneTest::SetUp();
    PlayerData& data = hub().GetPlayerData();
    // The result must exist before anything else here, because Record and SaveCounter read it
    // without asking whether it is there.
    data.user_placed_decorations_info_result.emplace();
    // The indices have gaps on purpose of the test below: stepping to the next decoration has to
    // go from 2 to 5, where simply adding one would find nothing.
    for (int index : {0, 2, 5}) {
      UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject d;
      d.decoration_index = index;
      d.decoration_skin_id = 1 + index;
      // Spreads them along one line: index 0 lands at -1749, index 2 at -1149 and index 5 at -249.
      // The record keeps coordinates as text.
      d.map_position_x = std::to_string(-1749 + 300 * index);
      d.map_position_y = "-782";
      data.user_placed_decorations_info_result->user_placed_decorations_info.push_back(d);
    }
    // Has to follow the loop, since it turns the records into the map objects that Move looks up.
    decorations().RedrawPlacedDecorations();
    eng::InputScript().TapNode(std::string(kHolder) + "MainPanel/FarmButton");
    engine->RunFor(1);
  }

  DecorationsManagerScript& decorations() { return *hub().decorationsManagerScript; }
  // The key is the decoration's index, not its place in the list, so 5 is valid although there are
  // three decorations.
  DecorationMoveScript& Move(int index) {
    return *decorations().decorationsOnMapList.at(index)->Get<DecorationMoveScript>();
  }
  // Reads the saved record, whereas Move gives the object on the map; the flip is checked on both.
  const UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject& Record(int index) {
    return *decorations().FindPlacedDecoration(index);
  }
  int SaveCounter() { return hub().GetPlayerData().user_placed_decorations_info_result->decorations_state_save_counter; }
  void Tap(const std::string& path) {
    eng::InputScript input;
    ASSERT_TRUE(input.TapNode(path)) << path;
    engine->Step(input.framesPending() + 1);
  }
  // Only that decoration is in edit mode, and the manager agrees.
  void ExpectEditing(int index) {
    EXPECT_EQ(decorations().editingAndMovingDecorationIndex, index);
    // Looks at all three, so a decoration that stayed in edit mode after a switch is caught as
    // well.
    for (int i : {0, 2, 5}) EXPECT_EQ(Move(i).IsInEditMode(), i == index) << i;
    EXPECT_TRUE(decorations().decorationMovePanel->activeSelf());
  }
};

TEST_F(DecorationMovePanelSceneTest, EachButtonActsOnTheDecorationInEditMode) {
  Move(2).DecorationStandardClick();  // what a tap on the decoration does
  engine->Step();
  ExpectEditing(2);
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "decoration_move_panel.png");
  // Taken once editing has begun and before the flip, so the difference checked later comes from
  // ending a changed edit.
  const int counter = SaveCounter();

  Tap(std::string(kPanel) + "FlipDecorationButton");
  EXPECT_TRUE(Record(2).is_flipped);
  // The flip turns the picture's holder half a circle about the vertical axis.
  EXPECT_FLOAT_EQ(Move(2).pictureHolder->transform().localEulerAngles().y, 180);
  // At this point the flip is just marked as a change; the counter is compared after the next
  // button has ended the edit.
  EXPECT_TRUE(decorations().editedAndMovedgDecoration_hasChanges);

  // Next saves the flipped one and moves on; both directions wrap around.
  Tap(std::string(kPanel) + "NextDecorationButton");
  ExpectEditing(5);
  EXPECT_EQ(SaveCounter(), counter + 1) << "the flip is sent when its editing ends";
  Tap(std::string(kPanel) + "NextDecorationButton");
  ExpectEditing(0);
  // Goes back over the same ends: from 0 the previous one is 5, and from there 2, which the skin
  // chooser below relies on.
  Tap(std::string(kPanel) + "PreviousDecorationButton");
  ExpectEditing(5);
  Tap(std::string(kPanel) + "PreviousDecorationButton");
  ExpectEditing(2);

  Tap(std::string(kPanel) + "ChangeDecorationSkinButton");
  FarmManagerScript& farm = *hub().farmManagerScript;
  EXPECT_TRUE(farm.buildingSkinChooserPanel->activeSelf());
  // The chooser also serves new decorations, so both the flag and the index must say that it was
  // opened for the placed decoration 2.
  EXPECT_FALSE(decorations().chooserIsForNewDecoration);
  EXPECT_EQ(decorations().chooserDecorationIndex, 2);
  // The chooser hangs directly under the canvas, outside the holder, so neither prefix fits.
  Tap("MainUICanvas/BuildingSkinChooserPanel/Close");
  ASSERT_FALSE(farm.buildingSkinChooserPanel->activeSelf());

  // A fresh baseline, so the last check counts what this final edit saves and nothing from the
  // steps before. No skin was picked, yet one more save is expected.
  const int beforeEnd = SaveCounter();
  Tap(std::string(kPanel) + "EndDecorationEditButton");
  // -1 means that no decoration is being edited.
  EXPECT_EQ(decorations().editingAndMovingDecorationIndex, -1);
  for (int i : {0, 2, 5}) EXPECT_FALSE(Move(i).IsInEditMode()) << i;
  EXPECT_FALSE(decorations().decorationMovePanel->activeSelf());
  EXPECT_EQ(SaveCounter(), beforeEnd + 1) << "opening the chooser marks the editing as changed";
}

}  // namespace
