// The decorations on the farm: the shipping box against the earned awards,
// the skin chooser, placing a first decoration, moving the edit between
// decorations, the saves when an edit ends, the fetches the counters start,
// and the decimal texts of the records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cert_scene.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/decoration_move_script.h"
#include "farm/decoration_numbers.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_manager_script.h"
#include "farm/farm_test_parts.h"
#include "protocol/decorations.h"
#include "protocol/farm.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/easy_find_in_parent.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
using testing_support::FieldOf;
namespace wire = protocol::decorations;
namespace farm_wire = protocol::farm;

namespace {

using eng::json::Json;
using Placed = UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject;

// Three decorations on point 1, one more on point 2.
Json Table() {
  // Every certificate gets two star levels with an empty price list. SetTotal depends on that
  // depth: it gives a certificate at most two stars, so a deeper or shallower table has to change
  // together with it.
  Json level = {{"star_claim_price_currency", Json::array()}};
  Json table = Json::object();
  for (const CertificateEntry& cert : kCertificates) table[cert.name] = {{"cert_star_levels", Json::array({level, level})}};
  auto award = [](int level, int count) {
    return Json{{"for_level", level}, {"award_type", farm_wire::kAwardDecoration}, {"award_count", count},
                {"secondary_type", 0}};
  };
  table["cert_rewards_for_levels"] = Json::array({award(1, 3), award(2, 1)});
  return table;
}

// Order matters here: BuildCertScene has to run first, because the Hub and Canvas roots looked up
// below must already exist. The links between the managers and their nodes are then set by hand,
// and the tests reach everything through the hub.
void BuildScene(eng::SceneBuilder& b) {
  testing_support::BuildCertScene(b, {testing_support::kEconomyApp});
  auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
  FarmManagerScript& farm = *hub.farmManagerScript;
  testing_support::BuildChooserPanel(b, *b.world().FindRoot("Canvas"), farm);
  eng::Node& world = b.Object("World");
  eng::Node& box = b.Object("ShippingBox", &world);
  farm.decorationShippingBox_buttonIconsGrid = &b.Object("Row", &box);
  eng::Node& icon = b.Ui("NewDecorationIcon", &world, false);
  // The box test clicks a shown icon by getting a Button from its iconTransform, so the prototype
  // has to carry one.
  icon.Add<eng::ui::Button>();
  farm.newDecorationIconPrototype = &icon;
  auto& decorations = AddManager(b.Object("Decorations", &world), hub, &MainScript::decorationsManagerScript);
  decorations.decorationsHolder = &b.Object("Holder", &world);
  eng::Node& templ = b.Object("DecorationTemplate", &world, false);
  // The tests read a DecorationMoveScript from the objects in decorationsOnMapList, so the
  // template has to hold one, already linked to its manager.
  auto& move = AddManager<DecorationMoveScript>(templ, hub);
  move.decorationsManagerScript = &decorations;
  decorations.decorationObjectPrototype = &templ;
  decorations.decorationMovePanel = &b.Object("MovePanel", &world, false);
  // The shipping box is the node that also holds the icon row, while the empty box is a node of
  // its own. The first test expects exactly one of the two to be active at a time.
  decorations.decorationShippingBox = &box;
  decorations.decorationsBoxEmptyButton = &b.Object("EmptyBox", &world);
}

// Only the index and the skin are set; the rest keeps the record's defaults. The save tests count
// on this when they expect a map position of "0".
Placed At(int index, int skin = 1) {
  Placed p;
  p.decoration_index = index;
  p.decoration_skin_id = skin;
  return p;
}

// Runs the farm scene against a scripted transport. Tests change the player data directly, let the
// managers react through a redraw, a click or engine time, then look at the manager's state and at
// the requests recorded in `net`.
class DecorationsTest : public testing_support::ScriptedFarmSceneTest {
 protected:
  // The transport is set before the scene loads, and the account and records are filled in before
  // the first Frame, so that frame already runs with a signed-in guest and complete data.
  void SetUp() override {
    eng::World::RegisterScene("Decorations", BuildScene);
    UseScriptedTransport();
    engine->world().LoadSceneNow("Decorations");
    account().appserverurl = testing_support::kEconomyApp;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user.emplace().user_id = "u1";
    data().appUser.emplace().pellowvarne_user.user_id = "u1";
    data().general_building_level_info.emplace();
    data().game_type_leagues_info.emplace();
    data().farm_cert_stars_info = eng::json::Read<GameGeneralCertStarLevelsInfo>(Table());
    // Both records current: nothing is fetched unless a test makes one stale.
    data().user_decoration_skins_inventory_result.emplace();
    // An engaged but empty record differs from none at all: the first-decoration test resets it to
    // stand for a list that was never fetched.
    data().user_placed_decorations_info_result.emplace();
    engine->Frame();
  }
  FarmManagerScript& farm() { return *hub().farmManagerScript; }
  FarmCertStarsScript& certs() { return *farm().farmCertStarsScript; }
  DecorationsManagerScript& decorations() { return *hub().decorationsManagerScript; }
  // Dereferences an optional, so a test that has reset the record must assert that it is back
  // before calling this.
  UserPlacedDecorationsInfoResult& placed() { return *data().user_placed_decorations_info_result; }
  // Hands out stars greedily, at most two per certificate: a total of 3 becomes 2, 1, 0 and so on,
  // and certificates past the total go back to 0. Nothing is redrawn here, so the caller has to
  // trigger the refresh, through Place or the star map.
  void SetTotal(int total) {
    UserCertStarsInfoResult& s = data().appUser->user_cert_stars_info;
    for (const CertificateEntry& cert : kCertificates) {
      s.*(cert.stars) = std::min(total, 2);
      total -= s.*(cert.stars);
    }
  }
  // Replaces the whole list and redraws, leaving the save counter alone, so the setup does not
  // look like a local change waiting to be saved.
  void Place(std::vector<Placed> list) {
    placed().user_placed_decorations_info = std::move(list);
    decorations().RedrawPlacedDecorations();
  }
  // Matches on the end of the URL, so the server's base address does not matter. The requests are
  // copied out in the order they were sent, and later traffic does not alter a result already
  // taken.
  std::vector<eng::ScriptedTransport::SentRequest> SentTo(const char* path) const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (const auto& s : net->sent())
      if (s.url.ends_with(path)) out.push_back(s);
    return out;
  }
  // Returns the labels in grid order, which lets a test check the sorting too. Inactive children
  // are skipped, so only entries the player could see are counted.
  std::vector<std::string> ChooserLabels() {
    std::vector<std::string> labels;
    for (eng::Node* item : farm().buildingSkinChooserPanelSkinsGrid->Children())
      if (item->activeSelf()) labels.push_back(item->Get<EasyFindInParent>()->Part(0)->Get<eng::ui::Text>()->text());
    return labels;
  }
  // Counts matches instead of stopping at the first, so a redraw that left a duplicate icon behind
  // would give 2 and fail the check for exactly 1.
  int ShownNewDecorationIcons() {
    int n = 0;
    for (const BuildingTopIconButton& i : farm().shownTopIconButtons)
      n += i.buildingType == 7 && i.buildingSlotIndex == 2 && i.iconKind == FarmManagerScript::kNewDecorationIcon;
    return n;
  }

};

// With one star the table awards 3 decorations, and 3 placed leaves none to offer. The second star
// adds 1, so 3 placed against 4 earned brings the box and its icon back.
TEST_F(DecorationsTest, TheShippingBoxIsOfferedWhilePlacedAreFewerThanEarned) {
  SetTotal(1);
  Place({At(0), At(1), At(2)});
  EXPECT_FALSE(decorations().decorationShippingBox->activeSelf()) << "three earned, three placed";
  EXPECT_TRUE(decorations().decorationsBoxEmptyButton->activeSelf());
  EXPECT_EQ(ShownNewDecorationIcons(), 0);

  SetTotal(2);  // a fourth award; the star map's redraw refreshes the box
  // The redraw is a routine spread over engine time, so the box may be checked only once it has
  // finished.
  eng::RoutineHandle draw = certs().ReDrawCurrentStarsMap(false, false, false);
  ASSERT_TRUE(engine->RunUntil([&] { return !draw.Running(); }, 5));
  EXPECT_TRUE(decorations().decorationShippingBox->activeSelf());
  EXPECT_FALSE(decorations().decorationsBoxEmptyButton->activeSelf());
  ASSERT_EQ(ShownNewDecorationIcons(), 1);

  // Taking front() relies on the assertion just above, which ends the test if no icon is shown.
  farm().shownTopIconButtons.front().iconTransform->Get<eng::ui::Button>()->onClick.Invoke();
  EXPECT_TRUE(farm().buildingSkinChooserPanel->activeSelf()) << "the icon opens the chooser";
  EXPECT_TRUE(decorations().chooserIsForNewDecoration);
  EXPECT_EQ(decorations().chooserDecorationIndex, 3) << "the largest index plus one";
}

TEST_F(DecorationsTest, TheEmptyBoxExplainsAwardsUntilOneIsEarnedThenStartsEditing) {
  SetTotal(0);
  decorations().DecorationsBoxEmptyBottomClick();
  engine->Frame();
  EXPECT_NE(testing_support::TextsUnder(engine->world().FindRoot("Canvas"))
                .find("Collect certificate stars to earn decorations for your farm."),
            std::string::npos);

  SetTotal(1);
  // The larger index comes first in the list, so an edit that simply took the first entry would
  // open 4 instead of 1.
  Place({At(4), At(1)});
  decorations().DecorationsBoxEmptyBottomClick();
  EXPECT_EQ(decorations().editingAndMovingDecorationIndex, 1) << "the smallest index";
}

TEST_F(DecorationsTest, TheChooserListsFarmDecorationsNewestFirstOrWarnsWhenThereAreNone) {
  auto& owned = data().user_decoration_skins_inventory_result->user_decoration_skins_inventory_info;
  // The last value is what sets this skin apart: 1 for the fence, 0 for the farm decorations added
  // below. The fence stays in the inventory for the second opening and must still be left out.
  owned = {{5, "2026-01-02T00:00:00Z", "Stone wall", "", 1}};
  decorations().OpenPlaceNewDecorationPanelButton();
  engine->Step();
  EXPECT_TRUE(ChooserLabels().empty());
  EXPECT_TRUE(farm().buildingSkinChooserPanel_NoItemWarning->activeSelf()) << "a fence is not a farm decoration";

  owned.emplace_back(3, "2026-01-01T00:00:00Z", "Flower pot", "", 0);
  owned.emplace_back(8, "2026-05-01T00:00:00Z", "Bench", "", 0);
  // Shares its date with the flower pot, so the date alone does not settle their order. The
  // expected result puts the flower pot first, which fits both its smaller id and its earlier
  // place in the inventory.
  owned.emplace_back(9, "2026-01-01T00:00:00Z", "Well", "", 0);
  decorations().OpenPlaceNewDecorationPanelButton();
  engine->Step();
  EXPECT_EQ(ChooserLabels(), (std::vector<std::string>{"Bench", "Flower pot", "Well"}));
  EXPECT_FALSE(farm().buildingSkinChooserPanel_NoItemWarning->activeSelf());
}

TEST_F(DecorationsTest, TheFirstDecorationStartsTheListInEditModeAndIsSent) {
  data().user_placed_decorations_info_result.reset();  // never fetched yet
  data().user_decoration_skins_inventory_result->user_decoration_skins_inventory_info = {
      {3, "2026-01-01T00:00:00Z", "Flower pot", "", 0}};
  // A fetch of the placed list would stay unanswered, so the list checked below can only come from
  // the player's own pick and is not overwritten by a reply.
  net->On("POST", "*/farm/decorations/placed").Hang();
  net->On("POST", std::string("*") + wire::kChangeDecorationSkinPath)
      .Reply(200, R"({"decorations_state_save_counter":1})");
  decorations().OpenPlaceNewDecorationPanelButton();
  engine->Step();
  // Only one skin is owned, so the last child of the grid is its entry. The click has to create
  // the missing list, add the decoration and open it for editing.
  farm().buildingSkinChooserPanelSkinsGrid->Children().back()->Get<eng::ui::Button>()->onClick.Invoke();

  ASSERT_TRUE(data().user_placed_decorations_info_result);
  ASSERT_EQ(placed().user_placed_decorations_info.size(), 1u);
  const Placed& first = placed().user_placed_decorations_info[0];
  EXPECT_EQ(first.decoration_index, 0);
  EXPECT_EQ(first.decoration_skin_id, 3);
  EXPECT_EQ(first.map_position_x, "-1749");
  EXPECT_EQ(first.map_position_y, "-782");
  EXPECT_EQ(first.user_selected_size, "1");
  EXPECT_FALSE(first.is_flipped);
  EXPECT_EQ(placed().decorations_state_save_counter, 1);
  EXPECT_FALSE(farm().buildingSkinChooserPanel->activeSelf());

  // A reference, so the wait below sees the counter change when the answer arrives. The local
  // counter is already 1 at the pick; this one reaches 1 only through the server's reply. It stays
  // valid only while appUser is not replaced.
  const int& serverCounter = data().appUser->pellowvarne_user.decorations_state_save_counter;
  ASSERT_TRUE(engine->RunUntil([&] { return serverCounter == 1; }, 10));
  engine->Frame();
  const auto sent = SentTo(wire::kChangeDecorationSkinPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldNewDecoration), "true");
  EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldDecorationIndex), "0");
  EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldDecorationSkinId), "3");
  EXPECT_EQ(decorations().editingAndMovingDecorationIndex, 0);
  EXPECT_FALSE(decorations().editedAndMovedgDecoration_hasChanges);
  EXPECT_EQ(decorations().decorationsOnMapList.size(), 1u);
  EXPECT_TRUE(decorations().decorationMovePanel->activeSelf());
  // The map's key is the decoration's index, not its position in the list.
  EXPECT_TRUE(decorations().decorationsOnMapList.at(0)->Get<DecorationMoveScript>()->IsInEditMode());
}

// The list is given out of order, but the steps follow the sorted indexes 0, 2, 5: next from 5
// wraps to 0, and previous from 0 wraps to 5.
TEST_F(DecorationsTest, NextAndPreviousWrapAroundThePlacedIndexes) {
  Place({At(5), At(0), At(2)});
  decorations().OpenNextDecorationMoveEdit(false);
  EXPECT_EQ(decorations().editingAndMovingDecorationIndex, 0) << "nothing in edit: previous starts at the smallest";
  decorations().OpenNextDecorationMoveEdit(true);
  EXPECT_EQ(decorations().editingAndMovingDecorationIndex, 2);
  decorations().OpenNextDecorationMoveEdit(true);
  EXPECT_EQ(decorations().editingAndMovingDecorationIndex, 5);
  decorations().OpenNextDecorationMoveEdit(true);
  EXPECT_EQ(decorations().editingAndMovingDecorationIndex, 0);
  decorations().OpenNextDecorationMoveEdit(false);
  EXPECT_EQ(decorations().editingAndMovingDecorationIndex, 5);
  EXPECT_TRUE(SentTo(wire::kMoveResizeDecorationPath).empty()) << "unchanged edits send nothing";
}

TEST_F(DecorationsTest, ARedrawKeepsTheEditAndForgetsItsUnsavedMark) {
  Place({At(0), At(1)});
  decorations().OpenNextDecorationMoveEdit(true);
  decorations().FlipDecorationForCurrentEditedDecoration();
  // Proves that the flip did set the mark, so the false expected below can only come from the
  // redraw.
  ASSERT_TRUE(decorations().editedAndMovedgDecoration_hasChanges);
  decorations().RedrawPlacedDecorations();
  EXPECT_EQ(decorations().editingAndMovingDecorationIndex, 0);
  EXPECT_FALSE(decorations().editedAndMovedgDecoration_hasChanges);
}

TEST_F(DecorationsTest, EndingAnEditSavesOnlyAChangedDecoration) {
  net->On("POST", std::string("*") + wire::kMoveResizeDecorationPath)
      .Reply(200, R"({"decorations_state_save_counter":1})");
  Place({At(0), At(1)});
  decorations().OpenNextDecorationMoveEdit(true);
  decorations().EndEditingAndMovingDecoration();
  // Lets engine time pass before checking that nothing was sent; checked at once, a save that was
  // merely late would go unnoticed.
  engine->RunFor(1);
  EXPECT_TRUE(SentTo(wire::kMoveResizeDecorationPath).empty());
  EXPECT_EQ(decorations().editingAndMovingDecorationIndex, -1);

  decorations().OpenNextDecorationMoveEdit(true);
  decorations().FlipDecorationForCurrentEditedDecoration();
  decorations().OpenNextDecorationMoveEdit(true);  // the next edit ends this one
  EXPECT_EQ(decorations().editingAndMovingDecorationIndex, 1);
  engine->RunFor(1);
  const auto sent = SentTo(wire::kMoveResizeDecorationPath);
  ASSERT_EQ(sent.size(), 1u);
  // The request must carry index 0, the decoration just left, although the edit has already moved
  // on to 1 when the save is checked.
  EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldDecorationIndex), "0");
  EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldIsFlipped), "true");
  EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldMapPositionX), "0");
  EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldUserSelectedSize), "1");
  EXPECT_EQ(data().appUser->pellowvarne_user.decorations_state_save_counter, 1);
  EXPECT_TRUE(SentTo(wire::kUserPlacedDecorationsInfoPath).empty()) << "counters agree: no fetch";
}

// The failed save leads to a fetch. The first answer holds a "NaN" position and is refused as a
// whole, so neither its list nor its counter 7 is taken over. The next check fetches again, and
// the second answer replaces the list and brings both counters to 8.
TEST_F(DecorationsTest, AnUnansweredSaveFetchesAndAFetchedListWithoutFiniteNumbersIsRefused) {
  net->On("POST", std::string("*") + wire::kMoveResizeDecorationPath).Fail("refused");
  net->On("POST", std::string("*") + wire::kUserPlacedDecorationsInfoPath)
      .Reply(200, R"({"decorations_state_save_counter":7,"user_placed_decorations_info":[
          {"decoration_index":0,"decoration_skin_id":1,"user_selected_size":"1","map_position_x":"NaN",
           "map_position_y":"0","is_flipped":false}]})")
      .Times(1);
  // Takes over once the answer above has been used its one time. The raw string needs the
  // delimiter j because "(12.5)" contains a closing parenthesis followed by a quote, which would
  // end a plain raw string early.
  net->On("POST", std::string("*") + wire::kUserPlacedDecorationsInfoPath)
      .Reply(200, R"j({"decorations_state_save_counter":8,"user_placed_decorations_info":[
          {"decoration_index":4,"decoration_skin_id":2,"user_selected_size":"1.5","map_position_x":"(12.5)",
           "map_position_y":"3e2","is_flipped":true}]})j");
  Place({At(0)});
  decorations().MoveResizeDecorationCall(0);
  ASSERT_TRUE(engine->RunUntil([&] { return !SentTo(wire::kUserPlacedDecorationsInfoPath).empty(); }, 30));
  // The wait above ends as soon as the request is sent; this gives the answer time to arrive and
  // be refused before the local copy is checked.
  engine->RunFor(2);
  ASSERT_EQ(placed().user_placed_decorations_info.size(), 1u);
  EXPECT_EQ(placed().user_placed_decorations_info[0].map_position_x, "0") << "the local copy stays";
  EXPECT_EQ(data().appUser->pellowvarne_user.decorations_state_save_counter, 0);

  farm().CheckIfSavedPlacedDecorationsStateSameAsServer();  // still stale: fetches again
  ASSERT_TRUE(engine->RunUntil([&] { return placed().decorations_state_save_counter == 8; }, 10));
  EXPECT_EQ(placed().user_placed_decorations_info[0].decoration_index, 4);
  EXPECT_EQ(data().appUser->pellowvarne_user.decorations_state_save_counter, 8);
  EXPECT_EQ(decorations().decorationsOnMapList.count(4), 1u) << "redrawn from the fetched list";
}

TEST(DecorationNumbers, ReadAnyStyleOfTheFixedCultureButOnlyFiniteValues) {
  // An empty value means that the text must be refused. The accepted forms include a trailing
  // minus, parentheses for a negative, thousands commas, an exponent and a leading currency sign.
  // 1e400 is well formed but beyond the range of a double, so it is refused like the infinities.
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"1", 1},          {" -1749 ", -1749},      {"782-", -782},     {"(12.5)", -12.5},
               {"+3e2", 300},     {"1,234.5", 1234.5},     {"\xC2\xA4 7", 7},  {".5", 0.5},
               {"NaN", {}},       {"inf", {}},             {"-Infinity", {}},  {"1e400", {}},
               {"", {}},          {"1.2.3", {}},           {"12abc", {}},      {"e5", {}},
               {"1e", {}},        {"1.5,", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadDecorationNumber(c.text), c.value);
  }
  // Compared for exact equality, so the writer must give enough digits to restore the same double,
  // even for 0.1, which has no exact binary form.
  for (double v : {1.0, -1749.0, 0.1, 2.5e-7, 123456.789})
    EXPECT_EQ(ReadDecorationNumber(WriteDecorationNumber(v)), v) << "written text reads back exactly";
  // Whole numbers are written without a decimal part, the same form the first decoration's "-782"
  // has in its record.
  EXPECT_EQ(WriteDecorationNumber(-782), "-782");
}

}  // namespace
