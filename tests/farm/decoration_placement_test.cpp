/*
 * Tests how a placed decoration is drawn, edited, resized, flipped and dragged on the farm. The
 * player's record holds size and position as text; the decoration reads it when redrawn, and the
 * slider, flips and drags write back to it, while the manager notes which decoration is being
 * edited and whether it changed. The fixture wires hub, catalogue, manager, slider, camera and
 * scrolling view by hand, then builds one decoration for record 0. Each test goes through edit
 * mode, which brings the drag visuals and the active drag area. Pointer events are direct calls,
 * but scrolling under a still finger needs engine steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "farm/buildings_database_script.h"
#include "farm/decoration_move_script.h"
#include "farm/decoration_numbers.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_test_parts.h"
#include "farm/slideable_panel_script.h"
#include "support/engine_fixture.h"
#include "ui/slider_custom_scaler_script.h"

using eng::Node;
using eng::Vec3;
using namespace sheep;

namespace {

constexpr int kSkin = 7;
constexpr float kIconHeightCorrection = 150;
// The content rectangle: 8000 x 6000 around the origin, so the decoration may
// go to x in [-3500, 3500] and y in [-2500, 1500].
constexpr eng::Vec2 kContent{8000, 6000};

class DecorationPlacementTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    hub = &eng::NewObject("Hub", nullptr, false).Add<MainScript>();
    auto& farm = eng::NewObject("Farm", nullptr, false).Add<testing_support::ManualFarm>();
    hub->farmManagerScript = &farm;
    auto& catalogue = farm.node().Add<BuildingsDatabaseScript>();
    BuildingDatabaseObject entry;
    entry.genericType = GenericType::Decoration;
    entry.building_skin_id = kSkin;
    // The 2 keeps the catalogue scale apart from the chosen size: at size 3 the picture holder's x
    // scale must be 6.
    entry.scale = {2, 1};
    entry.topButtonsIconGridHeightCorrection = kIconHeightCorrection;
    catalogue.buildingsDatabase.push_back(entry);
    farm.buildingDatabaseScript = &catalogue;

    manager = &AddManager<DecorationsManagerScript>(eng::NewObject("Decorations"), *hub);
    manager->decorationMovePanel = &eng::NewObject("MovePanel", nullptr, false);
    manager->dragVisualsPrototype = &eng::NewObject("DragVisuals", nullptr, false);
    Node& sliderNode = eng::NewUiObject("SizeSlider");
    sliderNode.Add<eng::ui::Slider>();
    slider = &sliderNode.Add<SliderCustomScalerScript>();
    slider->slider = sliderNode.Get<eng::ui::Slider>();
    manager->sizeSlider = &sliderNode;

    Node& camNode = eng::NewObject("Camera");
    camNode.transform().SetLocalPosition({0, 0, -10});
    camera = &camNode.Add<eng::Camera>();
    camera->orthographicSize = 1000;
    view = &camNode.Add<SlideablePanelScript>();
    view->sceneCamera = camera;
    view->minZoomScale = 100;
    view->maxZoomScale = 5000;
    Node& content = eng::NewUiObject("Content");
    content.rect()->SetSizeDelta(kContent);
    view->containerTransform = &content;
    engine->Step();

    // The list has to exist before AddRecord appends to it, and the record before MakeDecoration
    // looks it up by index.
    data().user_placed_decorations_info_result.emplace();
    AddRecord(0, "1");
    decoration = &MakeDecoration(0);
  }

  PlayerData& data() { return hub->GetPlayerData(); }
  void AddRecord(int index, const char* size) {
    UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject r;
    r.decoration_index = index;
    r.decoration_skin_id = kSkin;
    r.user_selected_size = size;
    r.map_position_x = "0";
    r.map_position_y = "0";
    data().user_placed_decorations_info_result->user_placed_decorations_info.push_back(r);
  }
  // Gives the stored record itself, so a change made through it shows at the next redraw. A record
  // with that index must exist. Fetch it again after AddRecord, since adding may move the records.
  UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject& Record(int index) {
    return *manager->FindPlacedDecoration(index);
  }

  // Builds a decoration with the parts its script uses and hands over the record last, when they
  // are all in place. The drag area is inactive at first, so its helper does not start until edit
  // mode switches it on and a frame has passed.
  DecorationMoveScript& MakeDecoration(int index) {
    Node& n = eng::NewObject("Decoration");
    auto& d = AddManager<DecorationMoveScript>(n, *hub);
    d.decorationsManagerScript = manager;
    d.pictureHolder = &eng::NewObject("PictureHolder", &n);
    d.picture = &eng::NewObject("Picture", d.pictureHolder.get()).Add<eng::SpriteRenderer>();
    d.buttonIconsGrid = &eng::NewObject("Icons", &n);
    d.tapArea = &eng::NewObject("TapArea", &n);
    d.dragArea = &eng::NewObject("DragArea", &n, false);
    auto& drag = AddManager<DecorationMoveScriptMoveHelperScript>(*d.dragArea, *hub);
    // The helper sits on the drag area but moves the whole decoration, so it needs the
    // decoration's script, the view it scrolls and the camera that turns a finger position into a
    // world position.
    drag.decorationMoveScript = &d;
    drag.slideablePanelScript = view;
    drag.camera = camera;
    drag.extraDraggingArea = &eng::NewObject("Extra", &n, false);
    d.SetPlacedDecorationInfo(Record(index));
    return d;
  }
  DecorationMoveScriptMoveHelperScript& Drag() { return *decoration->dragArea->Get<DecorationMoveScriptMoveHelperScript>(); }
  static eng::ui::PointerEvent At(float x, float y) { return {{x, y}, {x, y}, {}}; }
  float CameraX() const { return camera->node().transform().position().x; }

  MainScript* hub = nullptr;
  DecorationsManagerScript* manager = nullptr;
  SliderCustomScalerScript* slider = nullptr;
  eng::Camera* camera = nullptr;
  SlideablePanelScript* view = nullptr;
  DecorationMoveScript* decoration = nullptr;
};

TEST_F(DecorationPlacementTest, RedrawFollowsTheRecordAndSizeSetsEveryScale) {
  struct Case {
    const char* size;
    // The three scales follow the size within limits of their own: tap area 1 to 2.5, visuals 0.9
    // to 2, drag area 1 to 1.5. The icon height in these cases equals 100 + 500 * size, so size
    // 0.5 gives 350 and size 3 gives 1600.
    float iconY, tap, visuals, dragArea;
  };
  const Case cases[] = {
      {"1", 600, 1, 1, 1}, {"2", 1100, 2, 2, 1.5f}, {"0.5", 350, 1, 0.9f, 1}, {"3", 1600, 2.5f, 2, 1.5f},
      {"0.8", 0.8f * 600 + 20, 1, 0.9f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto& r = Record(0);
    r.user_selected_size = c.size;
    // Position texts may carry spaces, a thousands comma or parentheses for a negative number;
    // these two read as -1749.5 and -782.
    r.map_position_x = " -1,749.5 ";
    r.map_position_y = "(782)";
    r.is_flipped = true;
    // The drag visuals exist only during editing, so edit mode is entered before their scale is
    // read and left again at the end of the case.
    decoration->SetEditMode(true);
    decoration->RedrawDecoration();
    const float s = std::stof(c.size);
    EXPECT_FLOAT_EQ(decoration->buttonIconsGrid->transform().localPosition().y, c.iconY);
    EXPECT_FLOAT_EQ(decoration->tapArea->transform().localScale().x, c.tap);
    EXPECT_FLOAT_EQ(decoration->dragVisualObjects->transform().localScale().x, c.visuals);
    EXPECT_FLOAT_EQ(decoration->dragArea->transform().localScale().x, c.dragArea);
    EXPECT_EQ(decoration->pictureHolder->transform().localScale().x, 2 * s) << "size times the catalogue scale";
    // A flip turns the holder half way round its vertical axis; the x scale checked above stays
    // positive.
    EXPECT_EQ(decoration->pictureHolder->transform().localEulerAngles().y, 180);
    EXPECT_EQ(decoration->node().transform().localPosition(), (Vec3{-1749.5f, -782, 0}));
    decoration->LeaveEditMode();
  }
  // Unreadable texts: size 1, the position the object already has.
  Record(0).user_selected_size = "big";
  Record(0).map_position_x = "nan";
  decoration->RedrawDecoration();
  EXPECT_FLOAT_EQ(decoration->buttonIconsGrid->transform().localPosition().y, 600);
  EXPECT_EQ(decoration->node().transform().localPosition().x, -1749.5f);
}

TEST_F(DecorationPlacementTest, EditModeSwitchesAreasAndAnotherDecorationEndsTheFirst) {
  AddRecord(1, "1");
  DecorationMoveScript& second = MakeDecoration(1);
  manager->decorationsOnMapList = {{0, &decoration->node()}, {1, &second.node()}};
  decoration->DecorationStandardClick();
  EXPECT_TRUE(decoration->IsInEditMode());
  EXPECT_EQ(manager->editingAndMovingDecorationIndex, 0);
  EXPECT_FALSE(decoration->tapArea->activeSelf());
  EXPECT_TRUE(decoration->dragArea->activeSelf());
  EXPECT_TRUE(manager->decorationMovePanel->activeSelf());
  EXPECT_EQ(decoration->picture->sortingOrder, DecorationMoveScript::kEditPictureOrder);
  ASSERT_TRUE(decoration->dragVisualObjects);

  // The second decoration takes over while the first is still being edited: the index moves to 1,
  // the change mark is clear and the shared panel stays open.
  second.SetEditMode(true);
  EXPECT_EQ(manager->editingAndMovingDecorationIndex, 1);
  EXPECT_FALSE(manager->editedAndMovedgDecoration_hasChanges);
  EXPECT_TRUE(manager->decorationMovePanel->activeSelf());
  decoration->LeaveEditMode();  // what the manager's end of the first edit asks of its object
  EXPECT_TRUE(decoration->tapArea->activeSelf());
  EXPECT_FALSE(decoration->dragVisualObjects);
  EXPECT_EQ(decoration->picture->sortingOrder, DecorationMoveScript::kNormalPictureOrder);
}

TEST_F(DecorationPlacementTest, SizeSliderWritesAClampedSizeAndFlipsMarkChanges) {
  slider->minValue = 0.5f;
  slider->maxValue = 2;
  // Limits and size are set before edit mode, because entering it puts the record's size on the
  // slider.
  Record(0).user_selected_size = "1.5";
  decoration->SetEditMode(true);
  EXPECT_NEAR(slider->GetScaledValue(), 1.5f, 1e-4);
  EXPECT_FALSE(manager->editedAndMovedgDecoration_hasChanges) << "setting the slider reports nothing";

  struct Case {
    float size;
    const char* stored;
  };
  // Finite sizes are cut to the range 0.5 to 2. Infinity does not count as a very large size: like
  // NaN it becomes the minimum, 0.5, and not 2.
  const Case cases[] = {{0.8f, "0.8"}, {5, "2"}, {0.01f, "0.5"}, {std::numeric_limits<float>::infinity(), "0.5"},
                        {std::nanf(""), "0.5"}};
  for (const Case& c : cases) {
    // Raising the event directly goes past the slider's own range, so the cut has to come from the
    // code that listens.
    slider->onValueChanged.Invoke(c.size);
    EXPECT_EQ(Record(0).user_selected_size, c.stored) << c.size;
  }
  EXPECT_TRUE(manager->editedAndMovedgDecoration_hasChanges);

  manager->editedAndMovedgDecoration_hasChanges = false;
  // Two flips restore the picture but leave the mark set: it says that an edit took place, not
  // that the result differs.
  decoration->FlipDecoration();
  decoration->FlipDecoration();
  EXPECT_FALSE(Record(0).is_flipped);
  EXPECT_TRUE(manager->editedAndMovedgDecoration_hasChanges);
}

// The bounds come from half the content, 4000 by 3000: 500 is kept free on the left, right and
// bottom and 1500 at the top, which gives x from -3500 to 3500 and y from -2500 to 1500.
TEST_F(DecorationPlacementTest, DragStaysInsideTheFarmWithTheLargerTopMargin) {
  decoration->SetEditMode(true);
  auto& drag = Drag();
  // Press and release in place still marks the editing as changed.
  manager->editedAndMovedgDecoration_hasChanges = false;
  drag.OnPointerDown(At(540, 960));
  EXPECT_TRUE(drag.extraDraggingArea->activeSelf());
  drag.OnPointerUp(At(540, 960));
  EXPECT_FALSE(drag.isDragging);
  EXPECT_FALSE(drag.extraDraggingArea->activeSelf());
  EXPECT_TRUE(manager->editedAndMovedgDecoration_hasChanges);
  EXPECT_EQ(Record(0).map_position_x, "0");

  // The camera is far out so the pointer can reach past every side.
  camera->orthographicSize = 10000;
  struct Case {
    eng::Vec2 finger;
    float x, y;
  };
  const Case cases[] = {
      {{540, 1900}, 0, 1500}, {{540, 20}, 0, -2500}, {{20, 960}, -3500, 0}, {{1060, 960}, 3500, 0}};
  for (const Case& c : cases) {
    // The drag state is set by hand for a single step; with no grab offset the decoration aims at
    // the finger itself.
    drag.grabOffset = {};
    drag.isDragging = true;
    drag.pointerPosition = {c.finger.x, c.finger.y, 0};
    // A step with the finger near a side can scroll the view, so each case puts the camera back
    // first.
    camera->node().transform().SetPosition({0, 0, -10});
    drag.DragStep();
    EXPECT_EQ(Record(0).map_position_x, WriteDecorationNumber(c.x)) << c.finger.x << "," << c.finger.y;
    EXPECT_EQ(Record(0).map_position_y, WriteDecorationNumber(c.y)) << c.finger.x << "," << c.finger.y;
  }
}

TEST_F(DecorationPlacementTest, NoNumberFromABrokenCameraReachesTheRecord) {
  decoration->SetEditMode(true);
  auto& drag = Drag();
  drag.OnPointerDown(At(540, 960));
  drag.OnDrag(At(600, 900));
  // The drag with a working camera has just stored a usable position; these are copies, so they
  // keep it whatever later drags write to the record.
  const std::string x = Record(0).map_position_x, y = Record(0).map_position_y;
  for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
    camera->orthographicSize = bad;
    drag.OnDrag(At(700, 800));
    EXPECT_EQ(Record(0).map_position_x, x);
    EXPECT_EQ(Record(0).map_position_y, y);
    // The object is checked apart from the record, as a NaN in its transform would not show in the
    // stored texts.
    EXPECT_TRUE(std::isfinite(decoration->node().transform().position().x));
  }
  drag.OnPointerUp(At(700, 800));
}

TEST_F(DecorationPlacementTest, HoldingAtTheLeftEdgeScrollsUntilTheBoundThenOnlyARightScrollFreesIt) {
  decoration->SetEditMode(true);
  engine->Step();  // the drag area starts
  // The press keeps the distance between finger and decoration, so while the view scrolls the
  // decoration stays about 1000 left of the camera. It meets -3500 with the camera near -2500,
  // before the view's own limit.
  decoration->node().transform().SetPosition({-1000, 0, 0});
  auto& drag = Drag();
  drag.OnPointerDown(At(100, 960));  // in the left band; the decoration lies 1000 left of the view's centre
  float last = CameraX();
  engine->Step();
  EXPECT_LT(CameraX(), last) << "the view scrolls left while the finger is held still";
  // The cap of 400 frames ends the loop if the bound is not reached, and the assertion after it
  // then fails.
  for (int frame = 0; frame < 400 && !drag.reachedLeftBound; ++frame) engine->Step();
  ASSERT_TRUE(drag.reachedLeftBound);
  EXPECT_FLOAT_EQ(decoration->node().transform().position().x, -3500);
  EXPECT_GT(CameraX(), view->GetPanLimits(true).first) << "the decoration met its bound before the view its limit";
  last = CameraX();
  engine->Step(10);
  EXPECT_EQ(CameraX(), last) << "left scrolling stays off after the bound";

  // The drag event scrolls by itself: the camera is compared right after it, with no frame in
  // between.
  drag.OnDrag(At(1000, 960));  // the right band frees the left one
  EXPECT_FALSE(drag.reachedLeftBound);
  EXPECT_GT(CameraX(), last);
  last = CameraX();
  drag.OnDrag(At(100, 960));
  engine->Step();
  EXPECT_LT(CameraX(), last);

  drag.OnPointerUp(At(100, 960));
  last = CameraX();
  // Scrolling runs frame by frame, so it takes a few frames after the release to show that it has
  // stopped.
  engine->Step(5);
  EXPECT_EQ(CameraX(), last) << "the drag routine stops on release";
}

}  // namespace
