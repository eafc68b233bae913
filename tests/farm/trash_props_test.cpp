/*
 * Exercises the farm manager's trash and gift props in a small hand-built scene on the fixture's
 * clock. A test writes the number of props owed into the user record, runs the manager's check and
 * reads the result from the manager's list. Fades, growth, bursts and repeat checks depend on
 * time, so the tests run the engine to just before or just past a deadline and look again. The
 * camera's position decides visibility, scripted random numbers decide place and picture, and the
 * player's tier decides between trash and gifts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/add_manager.h"
#include "core/app_user_object.h"
#include "core/main_script.h"
#include "engine/anim/particle_emitter.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "farm/farm_manager_script.h"
#include "support/engine_fixture.h"
#include "ui/easy_find_in_parent.h"

namespace sheep {
namespace {

using eng::Node;

class TrashPropsTest : public testing_support::EngineTest {
 protected:
  TrashPropsTest() {
    hub = &eng::NewObject("Hub", nullptr, false).Add<MainScript>();
    farm = &AddManager<FarmManagerScript>(eng::NewObject("Farm"), *hub);
    cameraNode = &eng::NewObject("Camera");
    cameraNode->Add<eng::Camera>();
    Node& props = eng::NewObject("Props");
    Node& templ = eng::NewObject("Prop", &props, false);
    Node& picture = eng::NewObject("Picture", &templ);
    picture.Add<eng::SpriteRenderer>();
    Node& anchor = eng::NewObject("Anchor", &templ);
    Node& button = eng::NewObject("Button", &templ);
    button.Add<eng::ui::Button>();
    // The order here gives the part numbers used below: 0 is the picture, 1 the anchor, 3 the
    // button. The null entry keeps the button at index 3.
    templ.Add<EasyFindInParent>().easyAccess = {&picture, &anchor, nullptr, &button};
    farm->trashPropPrototype = &templ;
    Node& area = eng::NewUiObject("SpawnArea");
    // Centred on the origin, the area covers x from -2 to 2 and y from -1 to 1; the skip-area
    // numbers in the last test rely on this.
    area.rect()->SetSizeDelta({4, 2});
    farm->trashSpawnAreaRectTransform = &area;
    for (int i = 0; i < 7; ++i) {
      farm->trash_and_garbage_sprites_list.push_back(std::make_shared<eng::ui::Sprite>());
      farm->gift_box_prop_sprites_list.push_back(std::make_shared<eng::ui::Sprite>());
    }
    farm->confettiParticlesAnimationTransform = &Effect("Confetti");
    farm->trashOpeningParticlesAnimationTransform = &Effect("Opening");
    engine->Step();
    hub->GetPlayerData().appUser.emplace();
    // A fresh server check: the count is not asked for again.
    user().last_time_trash_spawn_checked = hub->GetServerCorrectedNow().ToIso8601();
  }

  Node& Effect(const char* name) {
    Node& n = eng::NewObject(name, nullptr, false);
    eng::NewObject("Particles", &n).Add<eng::ParticleEmitter>();
    return n;
  }
  AppUserObject_user& user() { return hub->GetPlayerData().appUser->pellowvarne_user; }
  static Node* Part(const eng::Ref<Node>& prop, size_t i) { return prop->Get<EasyFindInParent>()->Part(i); }
  // An index past the end reads as null, so a test can ask about an effect that has not been made.
  // Slot 0 holds a gift's confetti, slot 1 the opening effect.
  static Node* Slot(const eng::Ref<Node>& prop, size_t i) {
    auto& slots = prop->Get<EasyFindInParent>()->emptyReservedAccess;
    return i < slots.size() ? slots[i].get() : nullptr;
  }
  static float Alpha(const eng::Ref<Node>& prop) { return Part(prop, 0)->Get<eng::SpriteRenderer>()->color.a; }
  static float Scale(const eng::Ref<Node>& prop) { return Part(prop, 0)->transform().localScale().x; }
  // The next prop's place (middle of the area) and its picture index (0..1 of the list).
  static void NextProp(double pictureIndex01) { eng::GameRandom().Script({0.5, 0.5, pictureIndex01}); }

  MainScript* hub = nullptr;
  FarmManagerScript* farm = nullptr;
  Node* cameraNode = nullptr;
};

TEST_F(TrashPropsTest, ACheckPlacesTheMissingPropsAndTheyMoveAfterThreeMinutes) {
  user().current_trash_count = 3;
  farm->CheckHowManyTrashToShow();
  ASSERT_EQ(farm->createdTrashPropsList.size(), 3u);
  const std::vector<eng::Ref<Node>> first = farm->createdTrashPropsList;

  // Every check restarts the 180 s: the manager's own check at 185 s comes
  // 85 s after this one and keeps the props; its next one, 185 s later, moves them.
  engine->RunFor(100);
  farm->CheckHowManyTrashToShow();
  EXPECT_EQ(farm->createdTrashPropsList, first);
  engine->RunFor(90);
  EXPECT_EQ(farm->createdTrashPropsList, first);

  // Takes the clock to 375 s, past the manager's check at 370 s. That check comes 185 s after the
  // one before it, more than the 180 s, so all three props are replaced.
  engine->RunFor(185);
  ASSERT_EQ(farm->createdTrashPropsList.size(), 3u);
  for (const auto& old : first) {
    EXPECT_FALSE(Part(old, 3)->activeSelf());
    EXPECT_EQ(std::find(farm->createdTrashPropsList.begin(), farm->createdTrashPropsList.end(), old),
              farm->createdTrashPropsList.end());
  }
  engine->RunFor(7.5);  // 1 s fade, then destroyed 6 s later
  for (const auto& old : first) EXPECT_FALSE(old);
}

TEST_F(TrashPropsTest, PropsGrowOnScreenShowAtOnceOffScreenAndTakeTheirPicturesScale) {
  struct Case {
    bool premium, onScreen;
    double index01;
    float scale;
  };
  // 0.5 of 7 pictures is index 3; 1.0 is index 6, past the table.
  for (const Case& c : {Case{false, false, 0.5, 77}, Case{true, false, 0.5, 70}, Case{true, false, 1.0, 1},
                        Case{false, true, 0.0, 27.5f}}) {
    SCOPED_TRACE(c.scale);
    hub->GetPlayerData().appUser->top_vip_tier = c.premium ? 1 : 0;
    cameraNode->transform().SetPosition(c.onScreen ? eng::Vec3{0, 0, 0} : eng::Vec3{1000, 0, 0});
    // Without this the prop of the previous case would still satisfy the count of 1 and the check
    // would place nothing new.
    farm->createdTrashPropsList.clear();
    user().current_trash_count = 1;
    NextProp(c.index01);
    farm->CheckHowManyTrashToShow();
    ASSERT_EQ(farm->createdTrashPropsList.size(), 1u);
    const eng::Ref<Node> prop = farm->createdTrashPropsList[0];
    EXPECT_EQ(prop->transform().position(), (eng::Vec3{0, 0, 0}));
    EXPECT_EQ(Slot(prop, 0) != nullptr, c.premium);  // the gift's confetti
    if (!c.onScreen) {
      EXPECT_EQ(Scale(prop), c.scale);
      EXPECT_EQ(Alpha(prop), 1.f);
      continue;
    }
    EXPECT_EQ(Alpha(prop), 0.f);
    // Half of a 3 s growth: the scale runs from 1 to 27.5, so it is about 1 + 26.5 / 2 = 14.25
    // here. The second run ends at 3.1 s, when scale and alpha have settled.
    engine->RunFor(1.5);
    EXPECT_NEAR(Alpha(prop), 0.5f, 0.05f);
    EXPECT_NEAR(Scale(prop), 1 + (c.scale - 1) / 2, 1.f);
    engine->RunFor(1.6);
    EXPECT_EQ(Alpha(prop), 1.f);
    EXPECT_EQ(Scale(prop), c.scale);
  }
}

TEST_F(TrashPropsTest, ClearingTakesThePropOnceAndSendsOnlyWhileTrashIsOwed) {
  user().current_trash_count = 2;
  farm->CheckHowManyTrashToShow();
  ASSERT_EQ(farm->createdTrashPropsList.size(), 2u);
  const eng::Ref<Node> a = farm->createdTrashPropsList[0], b = farm->createdTrashPropsList[1];

  farm->ClearTrashPropCall(a);
  EXPECT_EQ(user().current_trash_count, 1);
  EXPECT_NE(Slot(a, 1), nullptr);  // the opening effect
  // A second tap on the same prop is not a second clear.
  EXPECT_FALSE(farm->ClearTrashPropCall(a));
  EXPECT_EQ(user().current_trash_count, 1);

  // Zero owed while b is still on the farm: the clear must remove b and play its effect without
  // taking the count to -1.
  user().current_trash_count = 0;
  EXPECT_FALSE(farm->ClearTrashPropCall(b));  // nothing owed: effects only, nothing sent
  EXPECT_TRUE(farm->createdTrashPropsList.empty());
  EXPECT_NE(Slot(b, 1), nullptr);
  EXPECT_EQ(user().current_trash_count, 0);
  engine->RunFor(7.5);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
}

TEST_F(TrashPropsTest, AGiftBurstsItsConfettiAfterTheOpeningEffect) {
  hub->GetPlayerData().appUser->top_vip_tier = 1;
  user().current_trash_count = 1;
  farm->CheckHowManyTrashToShow();
  ASSERT_EQ(farm->createdTrashPropsList.size(), 1u);
  const eng::Ref<Node> gift = farm->createdTrashPropsList[0];
  auto* confetti = Slot(gift, 0)->GetInChildren<eng::ParticleEmitter>(true);
  // Both emitters are started by hand, so that the later checks can see the clear stop them and
  // add the burst.
  confetti->Play();
  Part(gift, 3)->Get<eng::ui::Button>()->onClick.Invoke();
  auto* opening = Slot(gift, 1)->GetInChildren<eng::ParticleEmitter>(true);
  opening->Play();
  // The checks fall at 0.4, 0.85 and 1.1 s after the tap. They pin the order: the opening effect
  // stops first, then the confetti bursts 30 particles while still playing, then it stops too.
  engine->RunFor(0.4);
  EXPECT_FALSE(opening->isPlaying());
  EXPECT_EQ(confetti->emittedCount(), 0);
  engine->RunFor(0.45);
  EXPECT_EQ(confetti->emittedCount(), 30);
  EXPECT_TRUE(confetti->isPlaying());
  engine->RunFor(0.25);
  EXPECT_FALSE(confetti->isPlaying());
}

TEST_F(TrashPropsTest, SkipAreasKeepPropsOutAndACoveredAreaGetsNone) {
  Node& skip = eng::NewUiObject("Skip");
  skip.rect()->SetSizeDelta({2, 2});
  skip.transform().SetPosition({1, 0, 0});
  farm->skipAreas.emplace_back(&skip);
  // The skip rectangle spans x from 0 to 2 and y from -1 to 1. These points lie on its border,
  // which counts as inside; the next ones are 0.01 outside.
  for (eng::Vec3 p : {eng::Vec3{0, 0, 0}, eng::Vec3{2, 1, 0}, eng::Vec3{1, -1, 0}})
    EXPECT_TRUE(farm->IsInTrashSkipArea(p));
  for (eng::Vec3 p : {eng::Vec3{-0.01f, 0, 0}, eng::Vec3{1, 1.01f, 0}}) EXPECT_FALSE(farm->IsInTrashSkipArea(p));

  user().current_trash_count = 20;
  farm->CheckHowManyTrashToShow();
  ASSERT_EQ(farm->createdTrashPropsList.size(), 20u);
  for (const auto& prop : farm->createdTrashPropsList) EXPECT_LT(prop->transform().position().x, 0.f);

  // Now the whole 4 by 2 area is covered. The check must give up and return with an empty list
  // although 20 props are owed.
  skip.rect()->SetSizeDelta({100, 100});
  farm->createdTrashPropsList.clear();
  farm->CheckHowManyTrashToShow();
  EXPECT_TRUE(farm->createdTrashPropsList.empty());
}

}  // namespace
}  // namespace sheep
