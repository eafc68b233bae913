/*
 * Checks how the jumping area lines up game sheep beside its fence, picks their skins from the
 * barn data and clears them again, and how the farm's main panel follows its open flag. The
 * fixture builds a small scene by hand, and the tests draw into it and read the result from the
 * game script's list of created sheep. That list is replaced by a new draw, so it has to be read
 * again after each one. The barn and app-user records in the hub's player data decide the skins,
 * so they must be set before drawing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/app_user_object.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/anim/sprite_skin.h"
#include "engine/scene/world.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "support/engine_fixture.h"
#include "ui/easy_find_in_parent.h"

using eng::Node;
using eng::Vec3;
using sheep::GameSheepObjectScript;
using sheep::JumpingAreaManagerScript;

namespace {

// Local to the area, and the base of the expected row: the first sheep belongs at x 500 - 300 =
// 200, y 100 - 20 = 80, with the fence's own z.
constexpr Vec3 kFence{500, 100, 2};

class JumpingAreaTest : public testing_support::EngineTest {
 protected:
  JumpingAreaTest() {
    // Hub and game are never activated: only their fields are used.
    hub = &eng::NewObject("Hub", nullptr, false).Add<sheep::MainScript>();
    game = &eng::NewObject("Game", nullptr, false).Add<sheep::GamePlayManagerScript>();
    hub->gamePlayManagerScript = game;

    Node& area = eng::NewObject("JumpingArea");
    // Far from the origin on purpose of the checks: sheep placed by world instead of local
    // coordinates would miss their expected spots by this offset.
    area.transform().SetLocalPosition({1000, -2000, 0});
    jumping = &sheep::AddManager<JumpingAreaManagerScript>(area, *hub);
    jumping->fenceHolderTransform = &eng::NewObject("FenceHolder", &area);
    jumping->fenceHolderTransform->transform().SetLocalPosition(kFence);
    jumping->gameSheepsHolder = &eng::NewObject("GameSheepsHolder", &area);
    // The prototype is inactive, so the drawn sheep have to be switched on themselves; the row
    // test checks that they are active in the hierarchy.
    Node& prototype = eng::NewObject("GameSheepPrototype", &area, false);
    auto& sheep = sheep::AddManager<GameSheepObjectScript>(prototype, *hub);
    sheep.selectedFadeInAnimationType = sheep::SheepFadeInAnimationType::SmokelessFadeIn;
    jumping->gameSheepPrototype = &prototype;
    Node& skins = eng::NewObject("Skins", &area, false);
    // The index in this list is the skin id, so id 1 finds Skin1. Index 0 is a null entry that
    // keeps the ids aligned.
    jumping->sheepSkinTemplates = {nullptr, &Skin(skins, 1), &Skin(skins, 2), &Skin(skins, 3)};
    engine->Step();
  }

  // Builds one template in the shape the sheep expect: the skin's first easy-access part is its
  // Animator child, which carries the sprite skin with a single bone.
  static Node& Skin(Node& parent, int id) {
    Node& skin = eng::NewObject("Skin" + std::to_string(id), &parent);
    Node& animator = eng::NewObject("Animator", &skin);
    animator.Add<eng::SpriteSkin>().bones = {&eng::NewObject("walk_1", &animator)};
    skin.Add<sheep::EasyFindInParent>().easyAccess = {&animator};
    return skin;
  }

  // Hands out plain pointers that own nothing, in slot order. Fetch them again after a draw or a
  // clear.
  std::vector<GameSheepObjectScript*> Sheep() const {
    std::vector<GameSheepObjectScript*> out;
    for (auto& s : game->createdGameSheepObjects) out.push_back(s.get());
    return out;
  }
  // A sheep without a skin gives "none", so a comparison fails with a readable text instead of
  // reading through null.
  static std::string SkinOf(const GameSheepObjectScript& s) {
    return s.sheepSkinTransform ? s.sheepSkinTransform->name : "none";
  }

  sheep::MainScript* hub;
  sheep::GamePlayManagerScript* game;
  JumpingAreaManagerScript* jumping;
};

TEST_F(JumpingAreaTest, SheepStandInARowLeftOfTheFenceFacingIt) {
  for (int multiplier : {1, 2}) {
    SCOPED_TRACE(multiplier);
    jumping->DrawGameSheeps(multiplier);
    auto sheep = Sheep();
    // The second pass expects 30 sheep, not 45, because drawing again takes the earlier 15 out of
    // the list.
    ASSERT_EQ(sheep.size(), 15u * multiplier);
    for (size_t i = 0; i < sheep.size(); ++i) {
      SCOPED_TRACE(i);
      const GameSheepObjectScript& s = *sheep[i];
      const eng::Transform& t = s.node().transform();
      EXPECT_EQ(s.node().parent(), jumping->gameSheepsHolder.get());
      EXPECT_TRUE(s.node().activeInHierarchy());
      // Neighbours stand 220 apart. Sheep 2 is at 500 - 300 - 440 = -240, and with multiplier 2
      // sheep 15 simply continues the line at -3100.
      EXPECT_EQ(t.localPosition(), (Vec3{kFence.x - 300 - 220 * i, kFence.y - 20, kFence.z}));
      EXPECT_FLOAT_EQ(t.eulerAngles().y, 180);
      EXPECT_EQ(s.sheepUsageType, sheep::SheepUsageType::Game);
      ASSERT_TRUE(s.sheepSkinTransform);
      EXPECT_EQ(s.sheepSkinTransform->parent(), &s.node());
      EXPECT_EQ(s.sheepSkinAnimator.get(), s.sheepSkinTransform->Find("Animator"));
      EXPECT_EQ(s.spriteSkinComponent.get(), s.sheepSkinAnimator->Get<eng::SpriteSkin>());
      EXPECT_TRUE(s.isVisible());
    }
  }
}

// The barn holds slot 0 skin 3, slot 3 skin 2, slot 7 an unknown skin and
// slot 12 skin 3; the other slots are empty.
TEST_F(JumpingAreaTest, BarnSkinsWithEmptySlotsAndThePremiumRow) {
  // Slot 5 is empty and slot 7 names id 99, which has no template, so both fall back to Skin1.
  // Slot 12 shows its barn skin just for the premium user.
  struct Case {
    bool premium, barn;
    std::vector<std::string> skins;  // slots 0, 3, 5, 7, 12
  } cases[] = {
      {false, true, {"Skin3", "Skin2", "Skin1", "Skin1", "Skin1"}},
      {true, true, {"Skin3", "Skin2", "Skin1", "Skin1", "Skin3"}},
      {true, false, {"Skin1", "Skin1", "Skin1", "Skin1", "Skin1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.premium << c.barn);
    sheep::PlayerData& data = hub->GetPlayerData();
    data.appUser = sheep::AppUserObject{};
    data.appUser->top_vip_tier = c.premium ? 1 : 0;
    // A VIP tier of 1 is what makes the user premium here.
    data.user_barn_sheeps_info_result.reset();
    if (c.barn)
      data.user_barn_sheeps_info_result = eng::json::Read<sheep::UserBarnSheepsInfoResult>(eng::json::Json::parse(R"({"user_barn_sheeps_info": [
          {"sheep_index": 0, "sheep_skin_id": 3}, {"sheep_index": 3, "sheep_skin_id": 2},
          {"sheep_index": 7, "sheep_skin_id": 99}, {"sheep_index": 12, "sheep_skin_id": 3}]})"));
    jumping->DrawGameSheeps(2);
    auto sheep = Sheep();
    ASSERT_EQ(sheep.size(), 30u);
    const int slots[] = {0, 3, 5, 7, 12};
    for (size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(SkinOf(*sheep[slots[k]]), c.skins[k]) << "slot " << slots[k];
      // The second 15 sheep repeat the barn slots, so slot 12 is checked at sheep 12 and sheep 27.
      EXPECT_EQ(SkinOf(*sheep[slots[k] + 15]), c.skins[k]) << "second row, slot " << slots[k];
    }
  }
}

TEST_F(JumpingAreaTest, ClearedSheepFadeAndGoSixSecondsLater) {
  jumping->DrawGameSheeps(1);
  // References to the nodes, unlike plain pointers, turn false once a node is destroyed, which the
  // end of the test relies on.
  std::vector<eng::Ref<Node>> first;
  for (auto* s : Sheep()) first.emplace_back(&s->node());
  jumping->DrawGameSheeps(1);  // a new game clears the last one's sheep with a fade
  for (auto& n : first) {
    auto* s = n->Get<GameSheepObjectScript>();
    EXPECT_TRUE(s->cleared);
    EXPECT_FALSE(s->skipFadeInAnimation);
    EXPECT_FALSE(s->isVisible());
  }
  ASSERT_EQ(Sheep().size(), 15u);
  std::vector<eng::Ref<Node>> second;
  for (auto* s : Sheep()) second.emplace_back(&s->node());
  jumping->ClearGameSheeps(false);
  EXPECT_TRUE(game->createdGameSheepObjects.empty());
  EXPECT_TRUE(second[0]->Get<GameSheepObjectScript>()->skipFadeInAnimation) << "no fade: gone at once";

  // Both batches were cleared without engine time passing in between, so they share one deadline.
  // At 5.9 seconds the nodes still exist, even those cleared without a fade, and at 6.1 they are
  // gone.
  engine->RunFor(5.9);
  EXPECT_TRUE(first[0] && second[14]);
  engine->RunFor(0.2);
  for (auto& n : first) EXPECT_FALSE(n);
  for (auto& n : second) EXPECT_FALSE(n);
}

TEST_F(JumpingAreaTest, MainMenuPanelFollowsTheAnimatorsOpenFlag) {
  Node& panel = eng::NewObject("MainPanel");
  hub->MainPanelTransform = &panel;
  auto& farm = sheep::AddManager<sheep::FarmManagerScript>(eng::NewObject("Farm"), *hub);
  farm.mainPanelAnimator = &panel.Add<eng::Animator>();
  // Closing comes first, so the opening pass has to bring back a panel that was really hidden.
  for (bool open : {false, true}) {
    farm.OpenMainMenuPanel(open);
    EXPECT_EQ(farm.mainPanelAnimator->GetBool(sheep::FarmManagerScript::kMainPanelOpenFlag), open);
    EXPECT_EQ(panel.activeSelf(), open);
  }
}

}  // namespace
