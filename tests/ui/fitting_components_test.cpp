/*
 * Checks the components that fit one UI node to another: scaling or narrowing a child to its
 * container, sizing a raw image inside its frame, and copying a model's size to other items. Each
 * test builds a small node tree, adds the component to the outer node and sets its public fields
 * before anything makes it work. The container and image fitters are expected to respond inside
 * SetSizeDelta itself, with no step in between, while the size copier works on start, on a direct
 * call or on its timers. Looping tests destroy their tree and step once before the next case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/gfx/image.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "support/engine_fixture.h"
#include "ui/fit_height_if_smaller.h"
#include "ui/fit_height_if_smaller_child_size_change_detector.h"
#include "ui/make_items_dimension_same_as_another.h"
#include "ui/raw_image_aspect_ratio_fitter.h"

using eng::Node;
using eng::Vec2;
using namespace sheep;

namespace {

class FittingTest : public testing_support::EngineTest {
 protected:
  // The size is written before the caller can add a component to the node, so building the tree
  // triggers no fit.
  static Node& Box(const std::string& name, Node* parent, Vec2 size) {
    Node& n = eng::NewUiObject(name, parent);
    n.rect()->SetSizeDelta(size);
    return n;
  }
  static Vec2 Size(const Node& n) { return n.rect()->size(); }
  static float ScaleY(const Node& n) { return n.transform().localScale().y; }
};

// The expected scale is the container height over the child height plus the gap: 500 / (900 + 100)
// = 0.5. With byWidth the width ratio competes and the smaller one counts: 800 / 1600 = 0.5 beats
// 1, and 250 / 1000 = 0.25 beats 1200 / 1600 = 0.75. Ratios above 1 are cut to the starting scale,
// so 3000 / 1000 still gives 1.
TEST_F(FittingTest, FitHeightShrinksToTheRoomAndGrowsBackToTheStartingScale) {
  struct Case {
    const char* what;
    Vec2 container, child, gap;
    bool byWidth;
    float scaleAfter;  // after resizing the container to `resized`
    Vec2 resized;
    float scaleBack;  // after going back to `container`
  } cases[] = {
      {"height shrinks by half", {2000, 1000}, {400, 900}, {0, 100}, false, 0.5f, {2000, 500}, 1},
      {"width is ignored without the flag", {2000, 1000}, {1600, 900}, {0, 100}, false, 1, {800, 1000}, 1},
      {"width wins when narrower", {2000, 1000}, {1600, 900}, {0, 100}, true, 0.5f, {800, 1000}, 1},
      {"height wins when lower", {2000, 1000}, {1600, 900}, {0, 100}, true, 0.25f, {1200, 250}, 1},
      {"room beyond the start scale does not grow it", {2000, 2000}, {400, 900}, {0, 100}, false, 1, {2000, 3000},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node& container = Box("Container", nullptr, c.container);
    Node& child = Box("Child", &container, c.child);
    auto& fit = container.Add<FitHeightIfSmaller>();
    fit.childRect = &child;
    fit.extraChildGap = c.gap;
    fit.adjustWidthTooByScale = c.byWidth;
    engine->Step();
    EXPECT_FLOAT_EQ(ScaleY(child), 1);
    container.rect()->SetSizeDelta(c.resized);
    EXPECT_FLOAT_EQ(ScaleY(child), c.scaleAfter);
    EXPECT_FLOAT_EQ(child.transform().localScale().x, c.scaleAfter);
    // The scale must be worked out from the starting one. Multiplying the current 0.5 by the new
    // ratio of 1 would leave the child at 0.5.
    container.rect()->SetSizeDelta(c.container);
    EXPECT_FLOAT_EQ(ScaleY(child), c.scaleBack);
    engine->world().Destroy(container);
    engine->Step();
  }
}

// Only the child changes size here, so no container resize can cause the refit; the detector found
// on the child after start has to report it. 1000 / 2000 gives a scale of 0.5, and the anchored
// position is multiplied by the same factor.
TEST_F(FittingTest, FitHeightRefitsWhenTheChildGrowsAndMovesTheChildWithItsScale) {
  Node& container = Box("Container", nullptr, {1000, 1000});
  Node& child = Box("Child", &container, {400, 400});
  child.rect()->SetAnchoredPosition({100, -60});
  auto& fit = container.Add<FitHeightIfSmaller>();
  fit.childRect = &child;
  fit.adjustPositionTo = AdjustPositionTo::ChildAnchoredPosition;
  engine->Step();
  ASSERT_EQ(child.GetAll<FitHeightIfSmaller_ChildSizeChangeDetector>().size(), 1u);
  // Rebuilt content: the child is now twice the room's height.
  child.rect()->SetSizeDelta({400, 2000});
  EXPECT_FLOAT_EQ(ScaleY(child), 0.5f);
  EXPECT_FLOAT_EQ(child.rect()->anchoredPosition().x, 50);
  EXPECT_FLOAT_EQ(child.rect()->anchoredPosition().y, -30);
  // A restart takes new references and adds no second detector or listener.
  fit.Start();
  EXPECT_EQ(child.GetAll<FitHeightIfSmaller_ChildSizeChangeDetector>().size(), 1u);
}

// The child gets the container width less the gap on both sides, with stickToParentAfterWidth as
// the lower bound: 700 - 2 × 20 = 660, while 620 - 40 = 580 is raised to 600. 640 lands exactly on
// the bound and 641 is just past it.
TEST_F(FittingTest, FitHeightSticksTheChildWidthToTheContainer) {
  struct Case {
    float containerWidth, childWidth;
  } cases[] = {{700, 660}, {620, 600}, {640, 600}, {641, 601}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.containerWidth);
    Node& container = Box("Container", nullptr, {c.containerWidth, 1000});
    Node& child = Box("Child", &container, {300, 500});
    auto& fit = container.Add<FitHeightIfSmaller>();
    fit.childRect = &child;
    fit.extraChildGap = {20, 0};
    fit.stickToParentEdgesIfBigger = true;
    fit.stickToParentAfterWidth = 600;
    engine->Step();
    EXPECT_FLOAT_EQ(Size(child).x, c.childWidth);
    engine->world().Destroy(container);
    engine->Step();
  }
}

TEST_F(FittingTest, FitHeightNarrowsTheChildInUnitsToTheRoom) {
  Node& container = Box("Container", nullptr, {1000, 1000});
  Node& child = Box("Child", &container, {800, 200});
  auto& fit = container.Add<FitHeightIfSmaller>();
  fit.childRect = &child;
  // This mode changes the child's width in units, so the starting 800 has to be remembered: once
  // the rect is down to 400 it no longer holds that value.
  fit.adjustWidthTooByPixels = true;
  engine->Step();
  EXPECT_FLOAT_EQ(Size(child).x, 800);
  container.rect()->SetSizeDelta({400, 1000});
  EXPECT_FLOAT_EQ(Size(child).x, 400);
  // Room again: back to the starting width, never wider.
  container.rect()->SetSizeDelta({1200, 1000});
  EXPECT_FLOAT_EQ(Size(child).x, 800);
}

// Both modes use one factor for both axes. A 200 × 100 texture in a 100 × 100 room has the ratios
// 0.5 and 1: Contain takes the smaller and gives 100 × 50, Cover takes the larger and gives 200 ×
// 100.
TEST_F(FittingTest, RawImageCoversOrIsContainedKeepingTheTextureAspect) {
  struct Case {
    int texW, texH;
    Vec2 room;
    FitType fit;
    Vec2 size;
  } cases[] = {
      {200, 100, {100, 100}, FitType::Contain, {100, 50}},  {200, 100, {100, 100}, FitType::Cover, {200, 100}},
      {100, 200, {100, 100}, FitType::Contain, {50, 100}},  {100, 200, {100, 100}, FitType::Cover, {100, 200}},
      {100, 100, {300, 100}, FitType::Contain, {100, 100}}, {100, 100, {300, 100}, FitType::Cover, {300, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.texW << "x" << c.texH << " in " << c.room.x << "x" << c.room.y);
    Node& frame = Box("Frame", nullptr, {1, 1});
    Node& picture = Box("Picture", &frame, {10, 10});
    auto& image = picture.Add<eng::ui::RawImage>();
    auto texture = std::make_shared<eng::Image>();
    texture->width = c.texW;
    texture->height = c.texH;
    image.texture = texture;
    auto& fitter = frame.Add<RawImageAspectRatioFitter>();
    fitter.rawImage = &image;
    fitter.fitType = c.fit;
    // The frame was built at 1 × 1, so this is a real size change, and it alone drives the fit.
    frame.rect()->SetSizeDelta(c.room);
    EXPECT_FLOAT_EQ(Size(picture).x, c.size.x);
    EXPECT_FLOAT_EQ(Size(picture).y, c.size.y);
    engine->world().Destroy(frame);
    engine->Step();
  }
}

// With no texture there is no aspect to fit, so the picture keeps its width of 10 in both passes
// and only its active state differs.
TEST_F(FittingTest, RawImageWithoutTextureIsHiddenOnlyWhenAsked) {
  for (bool disableIfEmpty : {false, true}) {
    Node& frame = Box("Frame", nullptr, {1, 1});
    Node& picture = Box("Picture", &frame, {10, 10});
    auto& image = picture.Add<eng::ui::RawImage>();
    auto& fitter = frame.Add<RawImageAspectRatioFitter>();
    fitter.rawImage = &image;
    fitter.disableIfEmpty = disableIfEmpty;
    frame.rect()->SetSizeDelta({100, 100});
    EXPECT_EQ(picture.activeSelf(), !disableIfEmpty);
    EXPECT_FLOAT_EQ(Size(picture).x, 10);
    engine->world().Destroy(frame);
    engine->Step();
  }
}

TEST_F(FittingTest, ItemsTakeTheModelsSizeAsTheOptionSays) {
  struct Case {
    MakeDimensionsSameOption option;
    Vec2 size;
  } cases[] = {{MakeDimensionsSameOption::WidthAndHeight, {300, 200}},
               {MakeDimensionsSameOption::OnlyWidth, {300, 50}},
               {MakeDimensionsSameOption::OnlyHeight, {50, 200}}};
  for (const Case& c : cases) {
    Node& root = Box("Root", nullptr, {1000, 1000});
    Node& model = Box("Model", &root, {300, 200});
    Node& item = Box("Item", &root, {50, 50});
    auto& same = root.Add<MakeItemsDimensionSameAsAnother>();
    same.targetObject = &model;
    same.items = {&item};
    same.makeDimensionsSameOption = c.option;
    engine->Step();
    EXPECT_FLOAT_EQ(Size(item).x, c.size.x);
    EXPECT_FLOAT_EQ(Size(item).y, c.size.y);
    engine->world().Destroy(root);
    engine->Step();
  }
}

// The expected size is the model's size times the item's scale over the model's: 300 × 0.5 / 2 =
// 75 and 200 × 0.5 / 2 = 50. The item is already 50 high, so the width is what shows that the copy
// took place.
TEST_F(FittingTest, ItemsFollowTheModelsWorldScaleAndPositionAndNothingMovesOnHold) {
  Node& root = Box("Root", nullptr, {1000, 1000});
  Node& model = Box("Model", &root, {300, 200});
  model.transform().SetLocalScale({2, 2, 1});
  model.rect()->SetAnchoredPosition({120, 40});
  Node& item = Box("Item", &root, {50, 50});
  item.transform().SetLocalScale({0.5f, 0.5f, 1});
  auto& same = root.Add<MakeItemsDimensionSameAsAnother>();
  same.targetObject = &model;
  same.items = {&item};
  same.useLossyScale = true;
  same.makePositionSame = true;
  // Hold is set before the first step so that it blocks the copy made on start; the item gets its
  // size only from the direct call below.
  same.hold = true;
  engine->Step();
  EXPECT_FLOAT_EQ(Size(item).x, 50);
  same.hold = false;
  same.MakeDimensionsSame();
  EXPECT_FLOAT_EQ(Size(item).x, 75);
  EXPECT_FLOAT_EQ(Size(item).y, 50);
  EXPECT_FLOAT_EQ(item.transform().position().x, model.transform().position().x);
  EXPECT_FLOAT_EQ(item.transform().position().y, model.transform().position().y);
}

TEST_F(FittingTest, ItemsAreCopiedAgainDuringTheFirstSecondsWhenAsked) {
  Node& root = Box("Root", nullptr, {1000, 1000});
  Node& model = Box("Model", &root, {300, 200});
  Node& item = Box("Item", &root, {50, 50});
  auto& same = root.Add<MakeItemsDimensionSameAsAnother>();
  same.targetObject = &model;
  same.items = {&item};
  same.recheckOnStartAgain = true;
  engine->Step();
  // Five widths for five timed copies. The turns end at about 1.1, 2.2, 3.3, 4.4 and 5.5 seconds,
  // so each turn passes one more whole second.
  float widths[] = {310, 320, 330, 340, 350};
  for (float w : widths) {
    model.rect()->SetSizeDelta({w, 200});
    engine->RunFor(1.1);  // one timer a turn, with a margin for the start frame
    EXPECT_FLOAT_EQ(Size(item).x, w);
  }
  // The rechecks have run out by now, so this change must not reach the item even after three more
  // seconds.
  model.rect()->SetSizeDelta({999, 200});
  engine->RunFor(3.0);
  EXPECT_FLOAT_EQ(Size(item).x, 350);
}

}  // namespace
