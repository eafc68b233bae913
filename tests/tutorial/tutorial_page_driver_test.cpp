// The page driver's own rules: a page of another tutorial than the running
// one does nothing, a page after the end only closes the view, and a slide
// ends exactly at its start plus its delta even when the target was moved.
#include <gtest/gtest.h>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"
#include "tutorial/tutorial_manager_script.h"

using namespace sheep;

namespace {

class TutorialPageDriverTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("TutorialPageDriver", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      auto& t = AddManager(b.Object("Tutorial"), hub, &MainScript::tutorialManagerScript);
      t.tutorialViewPanelTransform = &b.Object("View");
      t.tutorialViewPanelAnimator = &b.Add<eng::Animator>(*t.tutorialViewPanelTransform);
      // Built inactive, so finding it active later proves that a page's setup ran. Its parent is
      // the view panel, which starts active.
      t.tutorialBackgroundFullClickBlocker = &b.Object("FullBlocker", t.tutorialViewPanelTransform.get(), false);
    });
    engine->world().LoadSceneNow("TutorialPageDriver");
    engine->Step();
  }
  TutorialManagerScript& tutorial() {
    return *engine->world().FindRoot("Tutorial")->Get<TutorialManagerScript>();
  }
};

TEST_F(TutorialPageDriverTest, APageOfAnotherTutorialDoesNothingAndAPageAfterTheEndClosesTheView) {
  // The running tutorial is set by hand, without going through the selection, so the test decides
  // which pages belong to it.
  tutorial().currentlyInMenuTutorial = true;
  tutorial().menuTutorialType = "show_extra_building_slot";
  tutorial().StartMenuTutorial("show_barn_and_sheeps_panel", 0, true);
  engine->Step(2);
  // The foreign page must not close the view either; closing is kept for pages that come after the
  // end.
  EXPECT_TRUE(tutorial().tutorialViewPanelTransform->activeSelf());
  EXPECT_FALSE(tutorial().tutorialBackgroundFullClickBlocker->activeSelf()) << "no page setup ran";

  tutorial().StartMenuTutorial("show_extra_building_slot", 0, true);
  engine->Step(2);
  EXPECT_TRUE(tutorial().tutorialBackgroundFullClickBlocker->activeSelf()) << "its own page runs";
  EXPECT_TRUE(tutorial().tutorialViewPanelAnimator->GetBool(TutorialManagerScript::kTutorialViewOpenFlag));

  // Clears the flag but leaves menuTutorialType naming this tutorial, so the page below is refused
  // because nothing runs, not because of its name.
  tutorial().currentlyInMenuTutorial = false;  // the tutorial ended
  tutorial().StartMenuTutorial("show_extra_building_slot", 2, false);
  engine->Step(2);
  EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf());
  EXPECT_FALSE(tutorial().tutorialViewPanelAnimator->GetBool(TutorialManagerScript::kTutorialViewOpenFlag));
}

TEST_F(TutorialPageDriverTest, ASlideEndsAtItsStartPlusDeltaEvenWhenTheTargetWasMoved) {
  eng::Node& content = eng::NewObject("Content");
  content.transform().SetLocalPosition({3, 10, 1});
  // Slides y by 40 within 1 s. From the start at 10 the end is 10 + 40 = 50, and x must keep its
  // 3.
  tutorial().SlideLocalY(content, 40, 1);
  engine->RunFor(0.5);
  const float halfway = content.transform().localPosition().y;
  EXPECT_GT(halfway, 10);
  EXPECT_LT(halfway, 50);
  // A slide that added steps to the current position would now end far below 50. Reaching 50 means
  // the end was worked out from the position at the start.
  content.transform().SetLocalPosition({3, -100, 1});  // someone else moves it
  // Brings the total to 1.1 s, just past the slide's 1 s.
  engine->RunFor(0.6);
  EXPECT_FLOAT_EQ(content.transform().localPosition().y, 50);
  EXPECT_FLOAT_EQ(content.transform().localPosition().x, 3);
}

}  // namespace
