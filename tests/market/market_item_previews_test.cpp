// Item previews: the preview cell, menu sheep with delayed animations, and
// animator bools set once the animator can take them.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/anim/sprite_skin.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "gameplay/game_sheep_object_script.h"
#include "market/market_manager_script.h"
#include "market/market_test_scene.h"
#include "ui/easy_find_in_parent.h"

using sheep::GameSheepObjectScript;
using sheep::MarketManagerScript;

namespace {

// Checks how the market shows items before and after a purchase: copies placed in a cell, sheep
// prepared for menu use, and animations that start late. The fixture builds a sheep skin like
// those in the catalogue, and the tests hand it to the market and step the engine to watch what
// changes over time. Several tests destroy an object while work on it is still pending, because
// delayed steps must cope with a target that is gone.
class ItemPreviewsTest : public testing_support::MarketSceneTest {
 protected:
  // A sheep skin as the catalogue's templates have it: part 0 is the rig.
  eng::Node& SheepSkin() {
    eng::Node& skin = eng::NewObject("SheepSkin");
    skin.transform().SetLocalPosition({3, 4, 0});
    eng::Node& rig = eng::NewObject("Rig", &skin);
    rig.Add<eng::SpriteRenderer>();
    auto& bones = rig.Add<eng::SpriteSkin>();
    for (const char* bone : {"walk_1", "walk_2", "walk_3", "walk_4", "jump_1", "jump_2"})
      bones.bones.emplace_back(&eng::NewObject(bone, &rig));
    // The rig must be the first entry, since the market takes the animator and the bones from part
    // 0.
    skin.Add<sheep::EasyFindInParent>().easyAccess.emplace_back(&rig);
    return skin;
  }
  GameSheepObjectScript& MenuSheep() { return market().AttachMenuSheepScript(SheepSkin()); }
};

TEST_F(ItemPreviewsTest, TheCellSortsTheCopyAndAParentOnItsWayOutGetsNoPreview) {
  eng::Node& cell = eng::NewUiObject("Cell", eng::World::Current().FindRoot("Canvas"));
  cell.rect()->SetSizeDelta({300, 300});
  eng::Node& model = eng::NewUiObject("Model", nullptr, false);
  model.Add<eng::ui::DrawOrderGroup>();

  eng::Node* preview = market().InstantiateItemPreview(model, cell, {1, 1}, {300, 300}, {}, 13008, true, 1);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->Get<eng::ui::DrawOrderGroup>()->order, 13008);
  // The preview is a wrapper around the copied model, and slot 0 of its reserved access leads to
  // that copy.
  eng::Node* copy = preview->Get<sheep::EasyFindInParent>()->emptyReservedAccess.at(0).get();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->Get<eng::ui::DrawOrderGroup>()->enabled()) << "the cell's group sorts it";
  EXPECT_TRUE(model.Get<eng::ui::DrawOrderGroup>()->enabled()) << "the template keeps its own";

  eng::Destroy(cell);
  // The cell has been marked for destruction but no frame has run yet. The market must already
  // refuse it and return null, which callers have to expect.
  EXPECT_EQ(market().InstantiateItemPreview(model, cell, {1, 1}, {300, 300}, {}, 13008, true, 1), nullptr);
  engine->Step();
  EXPECT_EQ(eng::World::Current().FindRoot("Cell"), nullptr);
}

TEST_F(ItemPreviewsTest, AMenuSheepTakesItsRigFromPartZeroAndShowsAtOnce) {
  GameSheepObjectScript& sheep = MenuSheep();
  EXPECT_EQ(sheep.sheepUsageType, sheep::SheepUsageType::Menu);
  EXPECT_EQ(sheep.mainscript.get(), &hub());
  EXPECT_EQ(sheep.sheepSkinTransform.get(), &sheep.node());
  // The position the skin had when the script was attached is remembered as its default; {3, 4, 0}
  // comes from SheepSkin.
  EXPECT_EQ(sheep.defaultSheepSkinLocalPositionForMenuUse, (eng::Vec3{3, 4, 0}));
  ASSERT_NE(sheep.sheepSkinAnimator.get(), nullptr);
  EXPECT_EQ(sheep.sheepSkinAnimator->name, "Rig");
  EXPECT_EQ(sheep.spriteSkinComponent.get(), sheep.sheepSkinAnimator->Get<eng::SpriteSkin>());
  EXPECT_TRUE(sheep.skipAnimatingJumpingParticles);
  EXPECT_TRUE(sheep.skipFadeInAnimation);
  EXPECT_TRUE(sheep.isVisible());
}

TEST_F(ItemPreviewsTest, SheepAnimationsActAfterTheirDelayByNameOnly) {
  struct Case {
    const char* name;
    float delay;
    bool walking, jumping;  // after the delay
  } cases[] = {
      {MarketManagerScript::kSheepWalkingAnimation, 0, true, false},
      {MarketManagerScript::kSheepJumpingAnimation, 0, false, true},
      {MarketManagerScript::kSheepWalkingAnimation, 1, true, false},
      {"dancing", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(c.delay));
    // A new sheep for each row, so no animation carries over from the row before.
    GameSheepObjectScript& sheep = MenuSheep();
    // With no delay the animation is set within this call, because those rows are checked without
    // running a frame. An unknown name changes nothing.
    market().SetSheepAnimationOnStart(sheep, c.name, true, c.delay);
    if (c.delay > 0) {
      engine->RunFor(c.delay / 2);
      EXPECT_FALSE(sheep.isWalking() || sheep.isJumping()) << "not before its time";
      // Half the delay plus a whole one makes 1.5 seconds, well past the 1 second asked for.
      engine->RunFor(c.delay);
    }
    EXPECT_EQ(sheep.isWalking(), c.walking);
    EXPECT_EQ(sheep.isJumping(), c.jumping);
  }
}

TEST_F(ItemPreviewsTest, ABoughtSheepWalksJumpsOnceAndASheepGoneMeanwhileIsLeftAlone) {
  eng::Node& skin = SheepSkin();
  market().StartPurchasedSheepPreviewAnimation(skin);
  auto* sheep = skin.Get<GameSheepObjectScript>();
  ASSERT_NE(sheep, nullptr);
  EXPECT_TRUE(sheep->isWalking());
  EXPECT_TRUE(sheep->isJumping());
  engine->RunFor(1.5);
  EXPECT_TRUE(sheep->isJumping());
  // The jump ends somewhere between 1.5 and 1.7 seconds, while the walk goes on.
  engine->RunFor(0.2);
  EXPECT_FALSE(sheep->isJumping());
  EXPECT_TRUE(sheep->isWalking());

  // In the received-items box, which the player closes before the jump ends:
  // the late switch finds nothing to touch.
  eng::Node& bought = SheepSkin();
  bought.SetActive(false);
  // The reference turns false once its node is destroyed, which is how the end of the test sees
  // that the copy is gone.
  eng::Ref<eng::Node> copy;
  // The callback gets the copy made for the box, so the sheep script is added there and not to the
  // template.
  sheep::MarketItemViewObject item("A sheep", "", nullptr, 1, &bought, {1, 1}, {0, 300}, {}, [&](eng::Node& shown) {
    copy = &shown;
    market().StartPurchasedSheepPreviewAnimation(shown);
  });
  market().ShowReceivedItemsBox({item}, {}, "", "");
  ASSERT_TRUE(copy);
  ASSERT_NE(copy->Get<GameSheepObjectScript>(), nullptr);
  EXPECT_TRUE(copy->Get<GameSheepObjectScript>()->isJumping());
  EXPECT_EQ(bought.Get<GameSheepObjectScript>(), nullptr) << "the template stays as it is";
  // The box is closed half a second into the jump. The 2 seconds after that carry the clock past
  // the moment the jump would have been switched off.
  engine->RunFor(0.5);
  ASSERT_TRUE(Tap("Close"));
  engine->RunFor(2);
  EXPECT_FALSE(copy) << "went with the box";
  EXPECT_EQ(OpenDialogs(), 0u);
}

TEST_F(ItemPreviewsTest, AnAnimatorBoolWaitsForAnEnabledAnimatorWithStatesThenItsDelay) {
  eng::Node& node = eng::NewObject("Animated");
  auto& animator = node.Add<eng::Animator>();
  animator.SetEnabled(false);
  market().SetAnimatorBoolOnStart(animator, "open", true, 0.5f);
  // Four times the delay passes here with no effect, so the delay does not count while the
  // animator is disabled.
  engine->RunFor(2);
  EXPECT_FALSE(animator.GetBool("open")) << "never enabled: still waiting";
  animator.SetEnabled(true);
  engine->RunFor(1);
  EXPECT_FALSE(animator.GetBool("open")) << "enabled without states";
  // The first state makes the animator ready and only now does the half second start: 0.3 is too
  // early, 0.6 is past it.
  animator.AddState("Idle", "idle");
  engine->RunFor(0.3);
  EXPECT_FALSE(animator.GetBool("open")) << "within the delay";
  engine->RunFor(0.3);
  EXPECT_TRUE(animator.GetBool("open"));

  eng::Node& gone = eng::NewObject("Gone");
  auto& waiting = gone.Add<eng::Animator>();
  waiting.SetEnabled(false);
  market().SetAnimatorBoolOnStart(waiting, "open", true, 0);
  // Destroyed while the wait for an enabled animator is still running, so the wait has to end by
  // itself.
  eng::Destroy(gone);
  engine->RunFor(0.5);  // ends quietly
  EXPECT_EQ(eng::World::Current().FindRoot("Gone"), nullptr);
}

}  // namespace
