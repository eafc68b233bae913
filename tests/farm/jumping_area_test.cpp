// The jumping area's generated props, its fence chooser and fence change, and
// the prop settings dialog with its save, against a scripted transport.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/farm_manager_script.h"
#include "farm/farm_test_parts.h"
#include "farm/jumping_area_manager_script.h"
#include "protocol/farm.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"

using namespace sheep;
using testing_support::FieldOf;
namespace wire = protocol::farm;

namespace {

using testing_support::BuildChooserPanel;
using testing_support::ManualFarm;

// The one app server the scene is built with; the account is pointed at it before the tests send
// anything.
constexpr const char* App1 = "https://app1.test";
using Levels = std::array<int, 4>;
// The order is that of the saved levels: index 2 in the levels blob belongs to BigBushes. The
// group names in the scene are a ring name followed by one of these.
constexpr const char* kKinds[] = {"Bushes", "Rocks", "BigBushes", "Trees"};
// Matches the number of scripted random draws in the level 2 test, one draw for each inner prop.
constexpr int kInnerChildren = 4;

// Edge, inner (with children) and centre groups of the four kinds.
void BuildPropGroups(eng::SceneBuilder& b, JumpingAreaManagerScript& area) {
  // Rows are rings and columns are kinds. The table holds the addresses of the area's reference
  // fields, so the loop below can create a group and store it in the right field in one step.
  eng::Ref<eng::Node>* rings[3][4] = {
      {&area.edgeBushesParent, &area.edgeRocksParent, &area.edgeBigBushesParent, &area.edgeTreesParent},
      {&area.innerBushesParent, &area.innerRocksParent, &area.innerBigBushesParent, &area.innerTreesParent},
      {&area.centerBushesParent, &area.centerRocksParent, &area.centerBigBushesParent, &area.centerTreesParent}};
  const char* ringNames[] = {"Edge", "Inner", "Center"};
  for (int ring = 0; ring < 3; ++ring)
    for (int kind = 0; kind < 4; ++kind) {
      eng::Node& group = b.Object(std::string(ringNames[ring]) + kKinds[kind], &area.node());
      *rings[ring][kind] = &group;
      // The inner ring is the one whose props are switched singly, at level 2, so the other rings
      // can stay empty groups.
      if (ring == 1)
        for (int c = 0; c < kInnerChildren; ++c) b.Object("Prop" + std::to_string(c), &group);
    }
}

// The account scene has to be built first, because the hub and the canvas looked up here by name
// come from it. The chooser panel comes last, as it is attached to the farm.
void BuildScene(eng::SceneBuilder& b) {
  testing_support::BuildManualAccountScene(b, {"https://web1.test"}, {App1});
  auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
  auto& farm = AddManager<ManualFarm>(b.Object("Farm"), hub, &MainScript::farmManagerScript);
  auto& area = AddManager(b.Object("JumpingArea"), hub, &MainScript::jumpingAreaManagerScript);
  BuildPropGroups(b, area);
  BuildChooserPanel(b, *b.world().FindRoot("Canvas"), farm);
}

class JumpingAreaFenceAndPropsTest : public testing_support::ScriptedFarmSceneTest {
 protected:
  // Also called again by the fence change test to start each case from a newly loaded scene, so
  // whatever a test alters has to be set back here.
  void SetUp() override {
    eng::World::RegisterScene("JumpingAreaFenceAndPropsTest", BuildScene);
    UseScriptedTransport();
    engine->world().LoadSceneNow("JumpingAreaFenceAndPropsTest");
    engine->Step();
    account().appserverurl = App1;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user.emplace().user_id = "u1";
    data().appUser.emplace();
    // The fence wears the default fence; both counters agree.
    UserBuildingsInfoResult buildings;
    // The second record, type 11 in slot 1, is the fence. Keep it last: the test without a fence
    // record removes it with pop_back.
    buildings.user_buildings_info = {{11, 0, 1}, {11, 1, 2}};
    data().saved_user_buildings_info = buildings;
    // The local counter and the server's copy start equal at 5. A local change moves just the
    // first to 6, and a difference that remains after the answer is what leads to a new fetch.
    data().buildings_state_save_counter = 5;
    data().appUser->pellowvarne_user.buildings_state_save_counter = 5;
    engine->RunFor(10);  // well past the start, so no refresh reads as "just now"
  }

  FarmManagerScript& farm() { return *engine->world().FindRoot("Farm")->Get<FarmManagerScript>(); }
  JumpingAreaManagerScript& area() { return *engine->world().FindRoot("JumpingArea")->Get<JumpingAreaManagerScript>(); }
  // A reference into the app-user record, so a test can assign levels through it. It needs that
  // record to exist.
  std::vector<int>& blob() { return data().appUser->pellowvarne_user.jumping_area_auto_prop_levels_blob; }

  // Compares the end of the URL, so the server's address doesn't matter, and returns copies in the
  // order of sending.
  std::vector<eng::ScriptedTransport::SentRequest> SentTo(const char* path) const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (const auto& s : net->sent())
      if (s.url.ends_with(path)) out.push_back(s);
    return out;
  }
  // Finds a group by the name BuildPropGroups gave it, for example "Inner" and kind 2 give
  // JumpingArea/InnerBigBushes.
  eng::Node* Group(const char* ring, int kind) {
    return engine->world().FindPath(std::string("JumpingArea/") + ring + kKinds[kind]);
  }
  // The labels of the chooser's shown entries, in grid order.
  std::vector<std::string> ChooserLabels() {
    std::vector<std::string> labels;
    for (eng::Node* item : farm().buildingSkinChooserPanelSkinsGrid->Children())
      if (item->activeSelf()) labels.push_back(item->Get<EasyFindInParent>()->Part(0)->Get<eng::ui::Text>()->text());
    return labels;
  }
  // Walks the tree depth first and takes a node before its children, so the sliders come out in
  // the order in which the dialog lays them out.
  static void Sliders(eng::Node* node, std::vector<eng::ui::Slider*>& out) {
    if (auto* s = node->Get<eng::ui::Slider>()) out.push_back(s);
    for (eng::Node* child : node->Children()) Sliders(child, out);
  }
  // The newest dialog stands last in the list; null means that none is open.
  eng::Node* OpenDialog() {
    auto& dialogs = *hub().tolvernWarningManager;
    return dialogs.allCreatedCurrentWarnings.empty() ? nullptr : dialogs.allCreatedCurrentWarnings.back().get();
  }

};

TEST_F(JumpingAreaFenceAndPropsTest, EachLevelShowsItsRingsAndLevelTwoAFreshRandomHalfOfTheInnerProps) {
  // One level for each kind, so a single application covers levels 0, 1, 3 and 4. Level 2 depends
  // on random draws and follows separately.
  blob() = {0, 1, 3, 4};
  area().ApplyBushSpawnCounts();
  // Indexed by kind, in step with the blob above: level 0 shows nothing, 1 the edge, 3 adds the
  // inner ring and 4 the centre.
  struct Expect {
    bool edge, inner, center;
  } expected[] = {{false, false, false}, {true, false, false}, {true, true, false}, {true, true, true}};
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kKinds[kind]);
    EXPECT_EQ(Group("Edge", kind)->activeSelf(), expected[kind].edge);
    EXPECT_EQ(Group("Inner", kind)->activeSelf(), expected[kind].inner);
    EXPECT_EQ(Group("Center", kind)->activeSelf(), expected[kind].center);
  }
  for (eng::Node* prop : Group("Inner", 2)->Children()) EXPECT_TRUE(prop->activeSelf()) << "level 3: every inner prop";

  // Level 2: each inner prop of that kind by its own draw, anew at every application.
  blob() = {3, 3, 2, 3};
  // Just BigBushes is at level 2, so the four scripted draws belong to its props. The first set
  // gives on, off, on, off and the second the exact reverse, so a result kept from the earlier
  // application would be noticed.
  for (const std::vector<double>& draws : {std::vector<double>{0.1, 0.9, 0.3, 0.6}, {0.7, 0.2, 0.8, 0.4}}) {
    eng::GameRandom().Script(draws);
    area().ApplyBushSpawnCounts();
    auto props = Group("Inner", 2)->Children();
    ASSERT_EQ(props.size(), draws.size());
    // A draw below 0.5 shows the prop: 0.3 does, 0.6 does not.
    for (size_t i = 0; i < draws.size(); ++i) EXPECT_EQ(props[i]->activeSelf(), draws[i] < 0.5) << i;
    EXPECT_TRUE(Group("Inner", 2)->activeSelf());
    EXPECT_FALSE(Group("Center", 2)->activeSelf());
  }
  // A hidden inner ring leaves its props as they were.
  blob() = {3, 3, 1, 3};
  area().ApplyBushSpawnCounts();
  EXPECT_FALSE(Group("Inner", 2)->activeSelf());
  // Props 1 and 0 still carry the second set's results, from the draws 0.2 and 0.7, although their
  // ring is hidden.
  EXPECT_TRUE(Group("Inner", 2)->Children()[1]->activeSelf());
  EXPECT_FALSE(Group("Inner", 2)->Children()[0]->activeSelf());
}

TEST_F(JumpingAreaFenceAndPropsTest, MissingLevelsCountAsThreeExtraOnesAreIgnoredAndValuesAreClamped) {
  // For {-2, 9, 3} the first two values are clamped to 0 and 4, the third is kept and the absent
  // fourth becomes 3. In the five-value case the trailing 2 is dropped.
  struct Case {
    std::vector<int> blob;
    Levels levels;
  } cases[] = {
      {{}, {3, 3, 3, 3}},           {{0}, {0, 3, 3, 3}},          {{1, 2}, {1, 2, 3, 3}},
      {{4, 0, 4, 0, 2}, {4, 0, 4, 0}}, {{-2, 9, 3}, {0, 4, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.blob));
    blob() = c.blob;
    EXPECT_EQ(JumpingAreaManagerScript::SavedPropLevels(data()), c.levels);
  }
  data().appUser.reset();
  EXPECT_EQ(JumpingAreaManagerScript::SavedPropLevels(data()), (Levels{3, 3, 3, 3})) << "no app-user record";
}

TEST_F(JumpingAreaFenceAndPropsTest, TheDialogEditsFourSlidersAndOnlyTheSaveStoresAndSendsThem) {
  // The save gets a refusal with an error code, while the catch-all below leaves the remaining
  // requests without an answer, so they can't disturb the checks.
  net->On("POST", std::string("*") + wire::kJumpingAreaPropLevelsPath)
      .Reply(400, R"({"errors":{"code":"invalid_prop_levels","message":"no"}})");
  net->On("*", "*").Hang();
  // A short blob on purpose: the sliders must open with the filled-up levels 1, 3, 3, 3, not just
  // with the stored one.
  blob() = {1};
  farm().OpenJumpingAreaPropSettings();
  ASSERT_NE(OpenDialog(), nullptr);
  std::vector<eng::ui::Slider*> sliders;
  Sliders(OpenDialog(), sliders);
  ASSERT_EQ(sliders.size(), 4u);
  for (size_t i = 0; i < sliders.size(); ++i) {
    EXPECT_EQ(sliders[i]->value(), i == 0 ? 1 : 3) << i;
    EXPECT_EQ(sliders[i]->maxValue, 4);
    EXPECT_TRUE(sliders[i]->wholeNumbers);
  }
  // Slider 2 is BigBushes. The edit goes to the farm's own list of levels, which also takes in the
  // three untouched sliders.
  sliders[2]->SetValue(4);
  EXPECT_EQ(farm().editedJumpingAreaPropLevels, (std::vector<int>{1, 3, 4, 3}));
  engine->RunFor(1);
  EXPECT_EQ(blob(), std::vector<int>{1}) << "nothing stored before the save";
  EXPECT_TRUE(SentTo(wire::kJumpingAreaPropLevelsPath).empty()) << "nor sent";

  // A marker that no refresh would write, so a changed value later proves that one was started.
  account().lastSettingsRefreshTime = -100;
  ASSERT_NE(testing_support::ButtonWithText(OpenDialog(), "Save"), nullptr);
  testing_support::ButtonWithText(OpenDialog(), "Save")->onClick();
  EXPECT_EQ(blob(), (std::vector<int>{1, 3, 4, 3})) << "stored at once";
  // The centre ring needs level 4, so it can be active here just because the new level was applied
  // without waiting for the server.
  EXPECT_TRUE(Group("Center", 2)->activeSelf()) << "and shown at once";
  engine->RunFor(2);
  auto sent = SentTo(wire::kJumpingAreaPropLevelsPath);
  ASSERT_EQ(sent.size(), 1u);
  // The levels travel as one form field holding a JSON array without spaces.
  EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldJumpingAreaPropLevels), "[1,3,4,3]");
  EXPECT_NE(account().lastSettingsRefreshTime, -100) << "a refusal with a code starts the refresh";
  EXPECT_EQ(blob(), (std::vector<int>{1, 3, 4, 3})) << "the local levels stay";

  // An empty edit list makes the save return without sending, so the count of requests stays at
  // the one from before.
  farm().editedJumpingAreaPropLevels.clear();
  farm().SaveJumpingAreaGeneratedPropSettingsCall();
  engine->RunFor(2);
  EXPECT_EQ(SentTo(wire::kJumpingAreaPropLevelsPath).size(), 1u) << "no edits, nothing sent";
}

TEST_F(JumpingAreaFenceAndPropsTest, TheChooserListsOwnedFencesNewestFirstAndTheDefaultFenceLast) {
  net->On("*", "*").Hang();
  area().OpenFenceSkinChooser();
  EXPECT_EQ(ChooserLabels(), std::vector<std::string>{JumpingAreaManagerScript::kDefaultFenceName})
      << "owning no fence still lists the default one";
  EXPECT_FALSE(farm().buildingSkinChooserPanel_NoItemWarning->activeSelf());

  // The records are out of order and of mixed types. The flower pot has the latest purchase time
  // but type 0, so it must be left out, and of the two type 1 fences the March one comes before
  // the January one.
  ASSERT_TRUE(ReadServerAnswer(R"({"user_decoration_skins_inventory_info":[
      {"decoration_skin_id":5,"decoration_type":1,"purchase_time":"2026-01-02T00:00:00Z","header_text":"Stone wall"},
      {"decoration_skin_id":3,"decoration_type":0,"purchase_time":"2026-05-01T00:00:00Z","header_text":"Flower pot"},
      {"decoration_skin_id":8,"decoration_type":1,"purchase_time":"2026-03-01T00:00:00Z","header_text":"Red fence"}]})",
                               data().user_decoration_skins_inventory_result.emplace()));
  area().OpenFenceSkinChooser();
  engine->Step();  // the earlier entries are gone at the end of the frame
  EXPECT_EQ(ChooserLabels(), (std::vector<std::string>{"Red fence", "Stone wall", JumpingAreaManagerScript::kDefaultFenceName}));
  EXPECT_FALSE(farm().buildingSkinChooserPanelSkinItemPrototype->activeSelf());
  EXPECT_TRUE(farm().buildingSkinChooserPanel->activeSelf());
  EXPECT_EQ(farm().buildingSkinChooserPanelHeaderText->OriginalEnglishTexts,
            std::vector<std::string>{JumpingAreaManagerScript::kFenceChooserTitle});

  // An entry's click changes the fence to that skin.
  farm().buildingSkinChooserPanelSkinsGrid->Children()[1]->Get<eng::ui::Button>()->onClick();
  engine->RunFor(1);
  auto sent = SentTo(wire::kBuildingSkinChangePath);
  ASSERT_EQ(sent.size(), 1u);
  // Child 0 of the grid is the hidden template, so the clicked child 1 is the first shown entry,
  // Red fence with skin id 8.
  EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldBuildingSkinId), "8");
}

TEST_F(JumpingAreaFenceAndPropsTest, AFenceChangeIsMadeAtOnceThenTakesTheServerCounterOrRepairsAfterARefusal) {
  // The local counter is 6 after the change in all three cases. A server count of 6 agrees and
  // needs no fetch, 9 means changes made elsewhere, and a refusal leaves the server's copy at 5;
  // both of these differ from 6 and so fetch the buildings again.
  struct Case {
    const char* what;
    long status;
    const char* body;
    int serverCounter;
    bool refresh, refetch;
  } cases[] = {
      {"accepted", 200, R"({"buildings_state_save_counter":6})", 6, false, false},
      {"accepted, counted elsewhere", 200, R"({"buildings_state_save_counter":9})", 9, false, true},
      {"refused", 403, R"({"errors":{"code":"fence_skin_not_owned","message":"no"}})", 5, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Run again for each case, since the previous one left a changed fence, changed counters and
    // sent requests behind.
    SetUp();
    // The answer is held back for a second, so the checks after half a second see the state that
    // the change made on its own.
    net->On("POST", std::string("*") + wire::kBuildingSkinChangePath).Reply(c.status, c.body).After(1);
    net->On("*", "*").Hang();
    account().lastSettingsRefreshTime = -100;
    area().OpenFenceSkinChooser();
    area().ChangeFenceSkinCall(7);
    // One frame lets the closed chooser's entries be destroyed before the children are counted.
    engine->Step();
    EXPECT_FALSE(farm().buildingSkinChooserPanel->activeSelf());
    EXPECT_EQ(farm().buildingSkinChooserPanelSkinsGrid->Children().size(), 1u) << "only the item template stays";
    EXPECT_EQ(data().saved_user_buildings_info->FindBuilding(11, 1)->building_skin_id, 7) << "changed before the answer";
    EXPECT_EQ(data().buildings_state_save_counter, 6);
    engine->RunFor(0.5);
    auto sent = SentTo(wire::kBuildingSkinChangePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldBuildingType), "11");
    EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldBuildingSlotIndex), "1");
    EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldBuildingSkinId), "7");
    // No fetch may go out while the answer is still pending, even though the counters already read
    // 6 and 5.
    EXPECT_TRUE(SentTo(wire::kUserBuildingsInfoPath).empty());

    // Takes the clock past the delayed answer and leaves time for the re-check that follows it.
    engine->RunFor(2);
    EXPECT_EQ(data().appUser->pellowvarne_user.buildings_state_save_counter, c.serverCounter);
    EXPECT_EQ(account().lastSettingsRefreshTime != -100, c.refresh);
    EXPECT_EQ(!SentTo(wire::kUserBuildingsInfoPath).empty(), c.refetch) << "the re-check fetches when counters differ";
  }
}

TEST_F(JumpingAreaFenceAndPropsTest, WithoutAFenceRecordNothingIsChangedOrSent) {
  net->On("*", "*").Hang();
  // Takes away the fence record, the last of the two; the change then has nothing to apply to and
  // must leave the counter at 5.
  data().saved_user_buildings_info->user_buildings_info.pop_back();
  area().ChangeFenceSkinCall(7);
  engine->RunFor(2);
  EXPECT_TRUE(SentTo(wire::kBuildingSkinChangePath).empty());
  EXPECT_EQ(data().buildings_state_save_counter, 5);
}

}  // namespace
