// The building info box: which rows each kind shows for its level, its
// revenue and its upgrade state, and where its buttons lead.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "farm/farm_test_parts.h"
#include "market/market_manager_script.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;

namespace {

using testing_support::ManualFarm;

using Row = TolvernWarningManager_TextObject;
using Construction = GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building_Construction;
using Stats = GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building_Stats;

// Adds what the box reads from: the farm under test and the stars script. The farm is added first
// because the stars script is handed a reference to it.
void BuildScene(eng::SceneBuilder& b) {
  testing_support::BuildManualAccountScene(b, {"https://web1.test"}, {"https://app1.test"});
  auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
  auto& farm = AddManager<ManualFarm>(b.Object("Farm"), hub, &MainScript::farmManagerScript);
  AddManager(b.Object("Stars"), hub, farm, &FarmManagerScript::farmCertStarsScript);
}

// Levels 1 to 3 of one range: 600 s plus 60 s a level, cash 100 plus 50; level 3 costs 300 cash and 2 screws.
GameGeneralBuildingLevelInfo_BuildingLevelInfo::Building Table(const std::vector<std::string>& stats) {
  // A stat is its base plus its increment for each level: 10 at level 0, 10 + 2.5 = 12.5 at level
  // 1 and 10 + 3 * 2.5 = 17.5 at level 3. The rows expected in the tests rest on these numbers, so
  // a change here has to be carried over to them.
  GameGeneralBuildingLevelInfo_BuildingLevelInfo::Building table;
  Construction c;
  c.to_level = 3;
  c.base_construction_time_seconds = 600;
  c.increment_construction_time_seconds = 60;
  c.base_upgrade_currency = {{"cash", 100}};
  c.increment_upgrade_currency = {{"cash", 50}};
  c.last_upgrade_currency = {{"cash", 300}, {"simple_screw", 2}};
  table.construction_levels_info = {c};
  Stats s;
  s.to_level = 3;
  // The named stats all get the same numbers, so a test tells the rows apart by their label and
  // not by their value.
  for (const std::string& name : stats) {
    s.base_stats.push_back({name, 10});
    s.increment_stats.push_back({name, 2.5});
  }
  table.building_stats = {s};
  return table;
}

// Opens boxes on a loaded farm and reads back the rows that the farm kept from the last opening.
// No request gets an answer, so what a row shows follows from the player data that SetUp fills and
// the tests change.
class BuildingInfoBoxTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("BuildingInfoBoxTest", BuildScene);
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    // Requests stay open without an answer, so no reply can replace the data written below while a
    // test runs. The transport is in place before the scene loads, so that requests made during
    // loading meet it too.
    net->On("*", "*").Hang();
    engine->SetTransport(net);
    engine->world().LoadSceneNow("BuildingInfoBoxTest");
    engine->Step();
    // An empty user has no collection times and no certificate stars. A test that needs either of
    // them fills it in.
    data().appUser.emplace();
    GameGeneralBuildingLevelInfo levels;
    auto& info = levels.building_level_info;
    info.farm_house = Table({"FarmStatA", "FarmStatB", "ExtraBuildingSlots"});
    info.barn = Table({"FarmStatA", "FarmStatC", "BarnSheepCapacity"});
    info.extra_building = Table({"FarmStatA"});
    info.gem_mine = Table({"GemMineRevenuePerDay", "GemMineRevenueCapacity"});
    info.toll_booth = Table({"TollBoothRevenuePerDay", "TollBoothRevenueCapacity"});
    info.hotel = Table({"HotelRevenuePerDay", "HotelRevenueCapacity"});
    data().general_building_level_info = levels;
    UserBuildingsInfoResult buildings;
    // A record reads type, slot, worn skin, level. The farm house (1) is unbuilt at level 0, the
    // barn (2) is at the table's top level 3, and the extra building (6) and the revenue kinds (8,
    // 9, 10) are at level 1. Kind 7 has no record, which the last test makes use of.
    buildings.user_buildings_info = {{1, 0, 1, 0}, {2, 0, 1, 3}, {6, 0, 1, 1}, {8, 0, 1, 1},
                                     {9, 0, 1, 1}, {10, 0, 1, 1}, {11, 0, 1, 0}};
    data().saved_user_buildings_info = buildings;
    engine->RunFor(1);
  }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  FarmManagerScript& farm() { return *engine->world().FindRoot("Farm")->Get<FarmManagerScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  // The lookup is dereferenced at once, so call this only for a kind and slot that SetUp has
  // saved. The result refers into the saved list, so a write through it shows in the box opened
  // next.
  UserBuildingsInfoResult_UserBuildingInfoObject& Record(int kind, int slot = 0) {
    return *data().saved_user_buildings_info->FindBuilding(kind, slot);
  }
  size_t OpenDialogs() { return hub().tolvernWarningManager->allCreatedCurrentWarnings.size(); }
  // Expected prices go through the market's own formatter, so the tests check the amount and the
  // currency and do not depend on how the text is styled.
  static std::string Cash(double n) { return MarketManagerScript::FormatCurrencyAmountText("cash", eng::Decimal::FromDouble(n)); }
  static std::string Gems(double n) { return MarketManagerScript::FormatCurrencyAmountText("gem", eng::Decimal::FromDouble(n)); }

  // One line per row of the box opened last: kind, [tag], text (two columns as "a = b").
  std::vector<std::string> Box() {
    // Null rows are left out, so an index into this result matches an index into the farm's own
    // list only while no null row comes before it.
    std::vector<std::string> out;
    for (const auto& row : farm().lastOpenedBuildingUpgradeBoxTextObjects) {
      if (!row) continue;
      std::string line;
      switch (row->textType) {
        case TextType::HeaderText: line = "H "; break;
        case TextType::NormalText: line = "N "; break;
        case TextType::NormalTextRed: line = "R "; break;
        case TextType::StatsSpreadText: line = "S "; break;
        case TextType::WhiteButton: line = "W "; break;
        case TextType::GrayButton: line = "G "; break;
        // A row of another type still gives a line, so it turns up in a failed comparison instead
        // of vanishing from it.
        default: line = "? ";
      }
      if (!row->tag.empty()) line += "[" + row->tag + "] ";
      // Only a spread with exactly two columns is joined. Other rows, a spread with another number
      // of columns among them, fall back to their English text.
      if (row->textType == TextType::StatsSpreadText && row->statsTexts.size() == 2)
        line += row->statsTexts[0] + " = " + row->statsTexts[1];
      else
        line += row->englishText;
      out.push_back(line);
    }
    return out;
  }
  // Clicks the button of the box's row whose tag or text is given.
  void Click(const std::string& tagOrText) {
    // The first row that matches by tag or by text is used. ASSERT and FAIL return from this
    // helper only, so it has to return void, and the calling test goes on after a failure here.
    for (const auto& row : farm().lastOpenedBuildingUpgradeBoxTextObjects) {
      if (!row || (row->tag != tagOrText && row->englishText != tagOrText)) continue;
      eng::Node* created = row->createdObject.get();
      ASSERT_NE(created, nullptr) << tagOrText;
      // The button may sit on the row's own node or on a node below it that carries the text, so
      // both places are tried.
      auto* button = created->Get<eng::ui::Button>() ? created->Get<eng::ui::Button>()
                                                     : testing_support::ButtonWithText(created, row->englishText);
      ASSERT_NE(button, nullptr) << tagOrText;
      button->onClick();
      return;
    }
    FAIL() << "no row " << tagOrText;
  }

  std::shared_ptr<eng::ScriptedTransport> net;
};

// At level 0 a stat shows its base of 10, with the 2.5 that level 1 adds in brackets. Comfort and
// work force keep the fraction, while the extra places are shown as whole numbers, so their gain
// reads +3.
TEST_F(BuildingInfoBoxTest, AnUnbuiltFarmHouseShowsLevelZeroWithTheGainsTimeAndCostOfLevelOne) {
  farm().OpenBuildingInfoBox(1, 0);
  EXPECT_EQ(farm().lastOpenedBuildingInfoBox_buildingType, 1);
  EXPECT_EQ(farm().lastOpenedBuildingInfoBox_buildingSlotIndex, 0);
  EXPECT_EQ(Box(), (std::vector<std::string>{
                       "H Farm house",
                       "N The heart of your farm. Its level opens the way for the other buildings.",
                       "S Level = 0",
                       "S Farm comfort = 10 (+2.5)",
                       "S Farm work force = 10 (+2.5)",
                       "S Extra building places = 10 (+3)",
                       "S Construction time = ",
                       "W [building_info_upgrade] Upgrade " + Cash(150),
                       "G [building_info_skins] Building skins",
                   }));
  // This reads the farm's own list and not Box(). Index 7 is the upgrade row in both, as long as
  // no row before it is null.
  const auto& upgrade = *farm().lastOpenedBuildingUpgradeBoxTextObjects[7];
  ASSERT_EQ(upgrade.inlineVariables.size(), 1u);
  EXPECT_EQ(upgrade.inlineVariables[0].inline_variable_list[0].text, Cash(150)) << "the cost goes in the localized text";
  EXPECT_TRUE(upgrade.closeOnClick);

  // Not built yet: the skins button tells to build first instead of opening the chooser.
  Click(FarmManagerScript::SkinsButtonTag);
  engine->Step();
  EXPECT_NE(testing_support::TextsUnder(hub().tolvernWarningManager->allCreatedCurrentWarnings.back().get())
                .find("Build this building first"),
            std::string::npos);
}

TEST_F(BuildingInfoBoxTest, TheTopLevelShowsTheHighestLevelNoteAndNoGains) {
  Record(1).level = 3;
  farm().OpenBuildingInfoBox(1, 0);
  std::vector<std::string> box = Box();
  // Eight rows, one fewer than for the unbuilt house: the construction time and the upgrade button
  // give way to the single note about the highest level.
  ASSERT_EQ(box.size(), 8u);
  // 10 + 3 * 2.5 = 17.5, without a bracket, as there is no further level to gain from.
  EXPECT_EQ(box[3], "S Farm comfort = 17.5");
  EXPECT_EQ(box[6], "N This building has reached its highest level.");
  EXPECT_EQ(box[7], "G [building_info_skins] Building skins");

  // The owned skin the building wears names it.
  data().user_building_skins_inventory_result.emplace().user_building_skins_inventory_info = {
      {1, 7, "2026-01-01T00:00:00Z", "Golden farm house", "skin_golden_farm_house"}};
  // The owned entry is matched by kind 1 and skin id 7; the id 1 from SetUp has no entry in that
  // list. The box has to be opened again, because the rows that Box() reads are those of the last
  // opening.
  Record(1).building_skin_id = 7;
  farm().OpenBuildingInfoBox(1, 0);
  EXPECT_EQ(Box()[0], "H Golden farm house");
}

// At level 1 the rate and the storage are both 12.5, which the cash rows show as 13. The toll
// booth has no collection time yet, so nothing waits, and the collect button is gray and offers 0.
TEST_F(BuildingInfoBoxTest, RevenueBuildingsShowTheirCollectButtonAndAreCappedByEarnedAwards) {
  // No awards earned: every revenue building is at its cap.
  farm().OpenBuildingInfoBox(9, 0);
  EXPECT_EQ(Box(), (std::vector<std::string>{
                       "H Toll booth",
                       "N Visitors pay to pass. Collect the cash before the booth is full.",
                       "S Level = 1",
                       "S Cash per day = 13",
                       "S Cash storage = 13",
                       "G [building_info_collect] Collect +" + Cash(0),
                       "N Earn more certificate awards to upgrade this building further.",
                   }))
      << "no skins button for the toll booth";
  // Comparing the count before and after the click catches both a box that closes and a further
  // dialog that opens.
  const size_t open = OpenDialogs();
  Click(FarmManagerScript::CollectButtonTag);
  engine->Step();
  EXPECT_EQ(OpenDialogs(), open) << "the gray collect button leaves the box open";

  // Two hotel awards earned: the hotel grows again; its storage overflowed.
  data().farm_cert_stars_info.emplace().cert_rewards_for_levels = {{"Hotel", 2, 0, "", ""}};
  data().farm_cert_stars_info->cert_rewards_for_levels[0].for_level = 1;
  data().farm_cert_stars_info->beautiful_farms_comitee_cert.cert_star_levels.emplace_back();
  // This one star meets the award's for_level of 1, so the two hotel awards count as earned and
  // the level 1 hotel may grow again, while the toll booth above had no award and was held at its
  // level.
  data().appUser->user_cert_stars_info.beautiful_farms_comitee_stars = 1;  // one star in total
  // A time this far back fills the storage whatever the test clock says, which brings up the red
  // row as well.
  data().appUser->pellowvarne_user.last_time_hotel_money_collected = "2000-01-01T00:00:00Z";
  farm().OpenBuildingInfoBox(10, 0);
  std::vector<std::string> hotel = Box();
  ASSERT_EQ(hotel.size(), 10u) << testing::PrintToString(hotel);
  EXPECT_EQ(hotel[3], "S Cash per day = 13 (+3)");
  // The waiting amount is floored, so the full storage of 12.5 gives 12 to collect, although the
  // rate row rounds the same 12.5 to 13.
  EXPECT_EQ(hotel[5], "W [building_info_collect] Collect +" + Cash(12));
  EXPECT_EQ(hotel[6], "R The storage is full. Collect to keep earning.");
  EXPECT_EQ(hotel[7], "S Construction time = ");
  EXPECT_EQ(hotel[8], "W [building_info_upgrade] Upgrade " + Cash(150));
  EXPECT_EQ(hotel[9], "G [building_info_skins] Building skins");
}

TEST_F(BuildingInfoBoxTest, AConstructionOffersTheFinishPromptWhoseCancelReopensTheBox) {
  Record(8).in_construction = true;
  // The end time is written relative to the server-corrected now, the same time the box has to
  // measure against. With 600 seconds left, the build falls in the 15 minute price step.
  Record(8).construction_end_time = FarmDateTimeText(hub().GetServerCorrectedNow().AddSeconds(600));
  farm().OpenBuildingInfoBox(8, 0);
  std::vector<std::string> box = Box();
  ASSERT_EQ(box.size(), 8u);
  // Gem rows keep their fraction: the same 12.5 that the cash rows show as 13.
  EXPECT_EQ(box[3], "S Gems per day = 12.5") << "capped: no gains, in construction too";
  EXPECT_EQ(box[6], "N Under construction.");
  EXPECT_EQ(box[7], "W Finish now " + Gems(3)) << "15 minutes or less";

  // An ended construction takes its level before the box reads the record.
  Record(8).construction_end_time = FarmDateTimeText(hub().GetServerCorrectedNow().AddSeconds(-5));
  // The end lies 5 seconds back, so opening the box completes the build: level 1 becomes 2 and the
  // construction is over. That is why the awards note now stands where the finish button was.
  farm().OpenBuildingInfoBox(8, 0);
  EXPECT_EQ(Box()[2], "S Level = 2");
  EXPECT_EQ(Box().back(), "N Earn more certificate awards to upgrade this building further.");

  // The completed build has ended the construction state, so it is set anew. An hour left costs 7
  // gems, against 3 for the ten minutes above.
  Record(8).in_construction = true;
  Record(8).construction_end_time = FarmDateTimeText(hub().GetServerCorrectedNow().AddSeconds(3600));
  farm().OpenBuildingInfoBox(8, 0);
  ASSERT_EQ(Box().size(), 8u);
  EXPECT_EQ(Box()[7], "W Finish now " + Gems(7));
  // The row has no tag, so it is found by its text, which includes the price. A different price
  // would end in the FAIL of Click.
  Click("Finish now " + Gems(7));
  engine->Step();
  eng::Node* prompt = hub().tolvernWarningManager->allCreatedCurrentWarnings.back().get();
  ASSERT_NE(testing_support::ButtonWithText(prompt, "Cancel"), nullptr);
  EXPECT_NE(testing_support::ButtonWithText(prompt, "Finish now " + Gems(7)), nullptr) << "the price of the box";
  // The list is emptied first, so the eight rows counted at the end can come only from a box that
  // Cancel opened, not from the earlier one.
  farm().lastOpenedBuildingUpgradeBoxTextObjects.clear();
  testing_support::ButtonWithText(prompt, "Cancel")->onClick();
  engine->Step();
  EXPECT_EQ(farm().lastOpenedBuildingInfoBox_buildingType, 8);
  EXPECT_EQ(Box().size(), 8u) << "the box of the same building again";
}

TEST_F(BuildingInfoBoxTest, TheJumpingAreaExtraBuildingAndBarnHaveTheirOwnRows) {
  farm().OpenBuildingInfoBox(11, 0);
  EXPECT_EQ(Box(), (std::vector<std::string>{"H Sheep jumping area", "N Where your sheep practise their jumps.",
                                             "G [building_info_fence_skins] Fence skins",
                                             std::string("G ") + FarmManagerScript::kJumpingAreaPropSettingsTitle}));

  farm().OpenBuildingInfoBox(6, 0);
  ASSERT_GE(Box().size(), 4u);
  // The place is counted from one, so slot 0 reads as place 1.
  EXPECT_EQ(Box()[3], "S Building place = 1");

  farm().OpenBuildingInfoBox(2, 0);
  std::vector<std::string> barn = Box();
  // The barn is at its top level 3: title, note, level and three stats make six rows, then comes
  // the highest-level note, the skins button and the barn's own button as the ninth.
  ASSERT_EQ(barn.size(), 9u);
  EXPECT_EQ(barn[6], "N This building has reached its highest level.");
  EXPECT_EQ(barn[7], "G [building_info_skins] Building skins");
  EXPECT_EQ(barn[8], "G [building_info_barn] Sheep in the barn");

  // A kind without its own rows: only the note and the skins button.
  farm().OpenBuildingInfoBox(7, 0);
  // SetUp gives kind 7 neither a record nor a level table. The box still opens, without a title or
  // a level row.
  EXPECT_EQ(Box(), (std::vector<std::string>{"N This building has reached its highest level.",
                                             "G [building_info_skins] Building skins"}));
}

}  // namespace
