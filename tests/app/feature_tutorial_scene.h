/*
 * Signs a player in with five level-1 buildings and a fresh tutorial record, and supplies the
 * steps that drive a tutorial from there. SetUp writes the building records before it has the farm
 * drawn. A test then alternates a tap helper, which runs the engine past the queued input, with
 * ExpectPage, which compares the manager's tutorial name, page index and view. states() is a live
 * reference into the player data, so earlier tutorials are marked finished through it before the
 * wanted one is triggered.
 */
#pragma once
// What the feature-tutorial app tests share: the signed-in scene with the
// tutorials on and the farm's first buildings, and taps that wait for the
// tutorial's view to answer them.
#include <string>

#include "app/signed_in_main_scene.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "farm/farm_manager_script.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/tolvern_warning_manager.h"

namespace testing_support {

class FeatureTutorialSceneBase : public SignedInMainSceneTest {
 protected:
  static constexpr const char* kMainPanel = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/MainPanel/";

  // The tutorials on, none finished, the farm house and its first neighbours built.
  void SetUp() override {
    SignedInMainSceneTest::SetUp();
    sheep::PlayerData& data = hub().GetPlayerData();
    data.skipAllTutorials = false;
    data.user_tutorial_finished_states = sheep::UserTutorialFinishedStatesResult{};
    data.saved_user_buildings_info.emplace();
    for (int kind : {1, 2, 3, 4, 5}) {
      auto& r = data.saved_user_buildings_info->user_buildings_info.emplace_back();
      r.building_type = kind;
      r.building_skin_id = 1;
      r.level = 1;
    }
    farm().DrawFarmBuildings();
  }
  sheep::FarmManagerScript& farm() { return *hub().farmManagerScript; }
  sheep::TutorialManagerScript& tutorial() { return *hub().tutorialManagerScript; }
  sheep::UserTutorialFinishedStatesResult& states() { return *hub().GetPlayerData().user_tutorial_finished_states; }
  // An active panel is not enough: the animator's open flag must be set too, so a panel that is
  // active with the flag off counts as hidden.
  bool ViewShown() {
    return tutorial().tutorialViewPanelTransform->activeInHierarchy() &&
           tutorial().tutorialViewPanelAnimator->GetBool(sheep::TutorialManagerScript::kTutorialViewOpenFlag);
  }
  void Tap(eng::Node& node) {
    eng::InputScript in;
    in.TapNode(node);
    engine->Step(in.framesPending() + 1);
    engine->RunFor(0.3);
  }
  void TapAt(eng::Vec2 at) {
    eng::InputScript in;
    in.Tap(at);
    engine->Step(in.framesPending() + 1);
    engine->RunFor(0.3);
  }
  void PressNext() { Tap(*tutorial().tutorialViewPanelNextButton); }
  void OpenFarm() {
    // ASSERT_TRUE leaves only this helper; after a failed tap the calling test still runs on.
    ASSERT_TRUE(eng::InputScript().TapNode(std::string(kMainPanel) + "FarmButton"));
    engine->RunFor(1.5);
  }
  void ExpectPage(const char* name, int page, bool shown) {
    EXPECT_EQ(tutorial().menuTutorialType, name);
    EXPECT_EQ(tutorial().menuTutorialPageIndex, page) << name;
    EXPECT_EQ(ViewShown(), shown) << name << " page " << page;
  }
  void CloseDialogs() {
    for (auto& dialog : hub().tolvernWarningManager->allCreatedCurrentWarnings)
      if (dialog) eng::World::Current().Destroy(*dialog);
    engine->Step();
  }
};

}  // namespace testing_support
