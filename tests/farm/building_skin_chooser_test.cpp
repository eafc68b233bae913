// The building skin chooser: the kind's owned skins newest first and its
// default skin, and the skin change that is made at once and then sent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "farm/farm_test_parts.h"
#include "protocol/building_economy.h"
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
namespace wire = protocol::building_economy;
namespace farm_wire = protocol::farm;

namespace {

using testing_support::BuildChooserPanel;
using testing_support::ManualFarm;

constexpr const char* App1 = "https://app1.test";

void BuildScene(eng::SceneBuilder& b) {
  testing_support::BuildManualAccountScene(b, {"https://web1.test"}, {App1});
  auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
  auto& farm = AddManager<ManualFarm>(b.Object("Farm"), hub, &MainScript::farmManagerScript);
  // The panel needs the Canvas root, which the account scene creates, and the farm it is built
  // for, so this comes after both.
  BuildChooserPanel(b, *b.world().FindRoot("Canvas"), farm);
  // Two more choosers that fill the same panel.
  AddManager(b.Object("JumpingArea"), hub, &MainScript::jumpingAreaManagerScript);
  AddManager(b.Object("Decorations"), hub, &MainScript::decorationsManagerScript);
}

// Runs the chooser on a signed-in account, with the app server's answers scripted by each test.
// Tests open the chooser, step a frame, read the labels and click entries, then compare the local
// records with the requests that were sent.
class BuildingSkinChooserTest : public testing_support::ScriptedFarmSceneTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("BuildingSkinChooserTest", BuildScene);
    UseScriptedTransport();
    engine->world().LoadSceneNow("BuildingSkinChooserTest");
    engine->Step();
    account().appserverurl = App1;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user.emplace().user_id = "u1";
    data().appUser.emplace();
    UserBuildingsInfoResult buildings;
    // A record reads type, slot, worn skin, level. Kind 6 has two slots with the same skin, so a
    // test can see that a change in one leaves the other alone.
    buildings.user_buildings_info = {{1, 0, 2, 1}, {6, 0, 2, 1}, {6, 1, 2, 1}, {8, 0, 1, 1}};
    data().saved_user_buildings_info = buildings;
    // The local counter and the one in the user's data start equal at 5, so neither side is ahead.
    // A skin change raises the local one to 6, and the accepted answer brings the other one level
    // with it.
    data().buildings_state_save_counter = 5;
    data().appUser->pellowvarne_user.buildings_state_save_counter = 5;
    // The owned skins are current, so opening the chooser fetches nothing.
    data().user_building_skins_inventory_result.emplace();
    engine->RunFor(10);
  }

  FarmManagerScript& farm() { return *engine->world().FindRoot("Farm")->Get<FarmManagerScript>(); }
  // This refers into the optional inventory, so it may be used only while that holds a value, as
  // it does after SetUp.
  std::vector<UserBuildingSkinsInventoryResult_BuildingSkin>& owned() {
    return data().user_building_skins_inventory_result->user_building_skins_inventory_info;
  }
  std::vector<eng::ScriptedTransport::SentRequest> SentTo(const char* path) const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (const auto& s : net->sent())
      if (s.url.ends_with(path)) out.push_back(s);
    return out;
  }
  // The shown entries, in grid order (cleared clones go at the end of the frame).
  std::vector<eng::Node*> Entries() {
    // The item template is a child of the same grid but inactive, so this filter leaves it out
    // too. Tests step a frame after opening, so that the clones of an earlier list are gone before
    // they count.
    std::vector<eng::Node*> entries;
    for (eng::Node* item : farm().buildingSkinChooserPanelSkinsGrid->Children())
      if (item->activeSelf()) entries.push_back(item);
    return entries;
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    // Part 0 of an entry is its label. An entry without that part or its text would crash here, so
    // the item template has to provide both.
    for (eng::Node* item : Entries()) labels.push_back(item->Get<EasyFindInParent>()->Part(0)->Get<eng::ui::Text>()->text());
    return labels;
  }

};

TEST_F(BuildingSkinChooserTest, OwnedSkinsComeNewestFirstThenTheDefaultAndOnlyTheKindsWithOneHaveIt) {
  struct Case {
    int kind;
    std::vector<std::string> labels;
  } cases[] = {{1, {"Classic farm house"}}, {2, {"Red barn"}},      {3, {"Country clinic"}},
               {4, {"Cosy cottages"}},      {5, {"Grain mill"}},    {6, {"Extra building"}},
               {10, {"Hotel"}},             {8, {}},                {9, {}}};
  // The default skin depends on the kind alone: kinds 2, 3, 4, 5 and 10 show theirs without a
  // saved building. Kinds 8 and 9 have none, and with nothing owned the list is empty, yet the
  // panel still opens.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    farm().OpenBuildingSkinChooser(c.kind, 0);
    engine->Step();
    EXPECT_EQ(Labels(), c.labels);
    EXPECT_TRUE(farm().buildingSkinChooserPanel->activeSelf());
    EXPECT_FALSE(farm().buildingSkinChooserPanel_NoItemWarning->activeSelf()) << "never shown by this chooser";
  }

  owned() = {{6, 4, "2026-01-02T00:00:00Z", "Stone shed", "skin_stone_shed"},
             {1, 9, "2026-06-01T00:00:00Z", "Farm house skin", "skin_other_kind"},
             {6, 5, "not a time", "Odd shed", "skin_odd_shed"},
             {6, 7, "2026-03-01T00:00:00Z", "Glass shed", "skin_glass_shed"}};
  farm().OpenBuildingSkinChooser(6, 1);
  engine->Step();
  // Skin 7 from March comes before skin 4 from January, then the default. Skin 5 has a time that
  // cannot be read and falls behind even the default. The farm house skin is missing because its
  // kind is 1, not 6.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Glass shed", "Stone shed", "Extra building", "Odd shed"}));
  EXPECT_FALSE(farm().buildingSkinChooserPanelSkinItemPrototype->activeSelf());
  EXPECT_EQ(farm().buildingSkinChooserPanelHeaderText->OriginalEnglishTexts,
            std::vector<std::string>{"Extra building looks"});
}

TEST_F(BuildingSkinChooserTest, ChoosingChangesOnlyThatSlotAtOnceAndTakesTheServerCounter) {
  struct Case {
    const char* what;
    long status;
    const char* body;
    int serverCounter;
    bool refresh;
  } cases[] = {
      {"accepted", 200, R"({"buildings_state_save_counter":6})", 6, false},
      {"refused", 403, R"({"errors":{"code":"building_skin_not_owned","message":"no"}})", 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp has already run once for this test. Running it again gives each case a fresh scene and
    // transport with both counters back at 5, so the second case does not inherit the first one's
    // change.
    SetUp();
    // The answer is held back for a second, so the checks after the click see the local change
    // alone.
    net->On("POST", std::string("*") + protocol::farm::kBuildingSkinChangePath).Reply(c.status, c.body).After(1);
    // Other requests stay open. After the refusal the buildings are asked for again, but no answer
    // can alter the records while they are checked.
    net->On("*", "*").Hang();
    // A marker value: if it is still there at the end, no settings refresh has taken place.
    account().lastSettingsRefreshTime = -100;
    owned() = {{6, 4, "2026-01-02T00:00:00Z", "Stone shed", "skin_stone_shed"}};
    farm().OpenBuildingSkinChooser(6, 1);
    engine->Step();
    ASSERT_EQ(Entries().size(), 2u);
    // Entry 0 is the owned Stone shed, as owned skins come before the default.
    Entries()[0]->Get<eng::ui::Button>()->onClick();
    engine->Step();
    EXPECT_FALSE(farm().buildingSkinChooserPanel->activeSelf());
    EXPECT_EQ(farm().buildingSkinChooserPanelSkinsGrid->Children().size(), 1u) << "only the item template stays";
    EXPECT_EQ(data().saved_user_buildings_info->FindBuilding(6, 1)->building_skin_id, 4) << "changed before the answer";
    EXPECT_EQ(data().saved_user_buildings_info->FindBuilding(6, 0)->building_skin_id, 2) << "the other slot keeps its skin";
    // The local counter goes from 5 to 6 with the click, before the server has counted the change.
    EXPECT_EQ(data().buildings_state_save_counter, 6);
    // Three seconds reach well past the one second delay of the answer.
    engine->RunFor(3);
    auto sent = SentTo(protocol::farm::kBuildingSkinChangePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FieldOf(sent[0].form, farm_wire::kFieldBuildingType), "6");
    EXPECT_EQ(FieldOf(sent[0].form, farm_wire::kFieldBuildingSlotIndex), "1");
    EXPECT_EQ(FieldOf(sent[0].form, farm_wire::kFieldBuildingSkinId), "4");
    // The accepted answer brings 6, equal to the local counter. The refusal brings no counter, so
    // 5 stays against the local 6, and this difference leads to the buildings being fetched again.
    EXPECT_EQ(data().appUser->pellowvarne_user.buildings_state_save_counter, c.serverCounter);
    EXPECT_EQ(account().lastSettingsRefreshTime != -100, c.refresh);
    EXPECT_EQ(SentTo(farm_wire::kUserBuildingsInfoPath).empty(), !c.refresh) << "counters differ after a refusal";
  }
}

TEST_F(BuildingSkinChooserTest, ChoosingTheWornSkinStillSendsAndAMissingRecordSendsNothing) {
  net->On("*", "*").Hang();
  // The farm house already wears skin 2. The change is still sent and still raises the counter
  // from 5 to 6.
  farm().ChangeBuildingSkinCall(1, 0, 2);
  engine->RunFor(1);
  EXPECT_EQ(SentTo(protocol::farm::kBuildingSkinChangePath).size(), 1u);
  EXPECT_EQ(data().buildings_state_save_counter, 6);

  // Kind 3 has no saved record, so this call sends nothing. The one request and the counter of 6
  // checked below are both left from the first call.
  farm().ChangeBuildingSkinCall(3, 0, 2);
  engine->RunFor(1);
  EXPECT_EQ(SentTo(protocol::farm::kBuildingSkinChangePath).size(), 1u);
  EXPECT_EQ(data().buildings_state_save_counter, 6);
}

TEST_F(BuildingSkinChooserTest, AnInventoryFetchEndingWhileTheChooserIsOpenRebuildsItForTheSameBuilding) {
  net->On("POST", std::string("*") + farm_wire::kUserBuildingSkinsInventoryPath)
      .Reply(200, R"({"buildings_inventory_save_counter":3,"user_building_skins_inventory_info":[
          {"building_type":6,"building_skin_id":4,"purchase_time":"2026-01-02T00:00:00Z","header_text":"Stone shed"}]})")
      .After(1);
  net->On("*", "*").Hang();
  // The inventory from SetUp still has its default counter, so with 3 here the opening starts a
  // fetch. The answer carries the same 3, which makes the local copy current again.
  data().appUser->pellowvarne_user.buildings_inventory_save_counter = 3;  // the local copy is behind
  farm().OpenBuildingSkinChooser(6, 1);
  engine->Step();
  EXPECT_EQ(Labels(), std::vector<std::string>{"Extra building"}) << "built at once from the local copy";
  // The answer comes after a second and the list is rebuilt without the chooser being opened
  // again.
  engine->RunFor(3);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Stone shed", "Extra building"}));
  // Clicking an entry of the rebuilt list shows that the rebuild kept slot 1 as its target and did
  // not fall back to slot 0.
  Entries()[0]->Get<eng::ui::Button>()->onClick();
  EXPECT_EQ(data().saved_user_buildings_info->FindBuilding(6, 1)->building_skin_id, 4) << "still slot 1";
}

TEST_F(BuildingSkinChooserTest, AnInventoryFetchLeavesTheListOfAnotherChooserThatHasThePanelNow) {
  net->On("POST", std::string("*") + farm_wire::kUserBuildingSkinsInventoryPath)
      .Reply(200, R"({"buildings_inventory_save_counter":0,"user_building_skins_inventory_info":[
          {"building_type":6,"building_skin_id":4,"purchase_time":"2026-01-02T00:00:00Z","header_text":"Stone shed"}]})")
      .After(1);
  net->On("*", "*").Hang();
  auto& skins = data().user_decoration_skins_inventory_result.emplace();
  // The last value of an entry is its type, by which the two choosers divide this shared
  // inventory: the fence chooser lists the Stone wall, the decoration chooser the Flower pot.
  skins.user_decoration_skins_inventory_info = {{5, "2026-01-02T00:00:00Z", "Stone wall", "", 1},
                                                {3, "2026-05-01T00:00:00Z", "Flower pot", "", kFarmDecorationType}};
  JumpingAreaManagerScript& area = *hub().jumpingAreaManagerScript;
  DecorationsManagerScript& decorations = *hub().decorationsManagerScript;
  struct Case {
    const char* chooser;
    std::function<void()> open;
    std::vector<std::string> labels;
  } cases[] = {
      {"fence", [&] { area.OpenFenceSkinChooser(); }, {"Stone wall", JumpingAreaManagerScript::kDefaultFenceName}},
      {"decoration", [&] { decorations.OpenDecorationSkinChooser(true, 0); }, {"Flower pot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chooser);
    // The building chooser is opened first, so the farm has a building it could rebuild for. The
    // other chooser then takes over the panel before the fetch starts.
    farm().OpenBuildingSkinChooser(6, 1);
    c.open();
    engine->Step();
    ASSERT_EQ(Labels(), c.labels);
    // The fetch is started by hand, because the local copy counts as current and opening the
    // chooser would not ask for it. Its answer holds a skin of kind 6, just what a rebuild for the
    // building would list.
    farm().FetchUserBuildingSkinsInventoryInfoFromServer();
    engine->RunFor(3);
    ASSERT_TRUE(data().user_building_skins_inventory_result);
    // Without this check the unchanged labels would prove little, since they would look the same
    // if the answer had not come yet.
    EXPECT_EQ(owned().size(), 1u) << "the fetch has ended";
    EXPECT_EQ(Labels(), c.labels) << "still the open chooser's list";
    // Emptied so that the size of 1 in the next pass can come only from that pass's own fetch.
    owned().clear();
  }
}

}  // namespace
