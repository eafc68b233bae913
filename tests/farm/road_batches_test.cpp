// The road batch rules (which batches get dots, where the dots go) and the
// build: drawn at once, rolled back when the server refuses it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "farm/cert_scene.h"
#include "farm/farm_manager_script.h"
#include "protocol/farm.h"
#include "protocol/farm_roads.h"
#include "farm/farm_test_parts.h"
#include "support/scripted_transport.h"

using namespace sheep;
using testing_support::FieldOf;
namespace wire = protocol::road_batches;
namespace farm_wire = protocol::farm;
using Rules = FarmCertStarsScript::RoadBatchRules;

namespace {

// One entry for each of the 32 batches, true where built; the indices passed in must be below 32.
std::vector<bool> Built(const std::vector<int>& batches) {
  std::vector<bool> blob(32, false);
  for (int b : batches) blob[static_cast<size_t>(b)] = true;
  return blob;
}

TEST(RoadBatchRulesTest, OffersTheBatchesThatJoinTheRoadOutsideClosedAreas) {
  // 24 of the 32 batches; the eight left out (1, 2, 19, 20 and 28 to 31) are just what the last
  // case offers.
  const std::vector<int> allBut28To31 = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22,
                                         23, 24, 25, 26, 27};
  struct Case {
    const char* what;
    // The blob comes first, then the stat, then whether a farm house record backs that stat; the
    // last flag is the gem mine's award. Without the record the stat closes nothing in these
    // cases: 19 and 20 are offered at stat 0, where a farm with the record gets neither.
    Rules rules;
    std::vector<int> offered;
  } cases[] = {
      {"a new farm", {Built({}), 0, true, false, false}, {1, 2}},
      {"stat 1 opens 19", {Built({}), 1, true, false, false}, {1, 2, 19}},
      {"after batch 1 at stat 1", {Built({1}), 1, true, false, false}, {2, 17, 19, 22}},
      {"a blob shorter than the table", {{false, true}, 1, true, false, false}, {2, 17, 19, 22}},
      {"no farm house record: no stat row", {Built({}), 0, false, false, false}, {1, 2, 19, 20}},
      {"gem mine pair needs its award", {Built({1, 17}), 9, true, false, false}, {0, 2, 3, 19, 20, 22}},
      {"with the gem mine", {Built({1, 17}), 9, true, false, true}, {0, 2, 3, 19, 20, 22, 29, 31}},
      {"all open, all but 1, 2, 19, 20 built",
       {Built(allBut28To31), 9, true, true, true},
       {1, 2, 19, 20, 28, 29, 30, 31}},
  };
  // Compares whole vectors, so the offer has to come in ascending order and leave out what is
  // built. With batch 1 built, 17 and 22 join the road and 1 drops out; entries that a short blob
  // lacks count as not built.
  for (const Case& c : cases) EXPECT_EQ(FarmCertStarsScript::BuildableRoadBatches(c.rules), c.offered) << c.what;
}

TEST(RoadBatchRulesTest, DotsAreCentredSpacingApartAndNoneOnAShortRoad) {
  // 1000 / 400 leaves room for two dots. As a row 400 long centred on 500 they land at 300 and
  // 700; the road of 500 further down gets one dot in its middle, at 250.
  const auto dots = FarmCertStarsScript::RoadDotPositions({0, 0, 0}, {1000, 0, 0}, 400);
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_FLOAT_EQ(dots[0].x, 300);
  EXPECT_FLOAT_EQ(dots[1].x, 700);
  EXPECT_TRUE(FarmCertStarsScript::RoadDotPositions({0, 0, 0}, {0, 399, 0}, 400).empty());
  // Both ends in one place: a road without length has no direction to lay dots along, and the
  // result is simply empty.
  EXPECT_TRUE(FarmCertStarsScript::RoadDotPositions({5, 5, 0}, {5, 5, 0}, 400).empty());
  const auto one = FarmCertStarsScript::RoadDotPositions({0, 0, 0}, {0, -500, 0}, 400);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_FLOAT_EQ(one[0].y, -250);
}

// Each batch: a road picture whose two pieces lie 1000 apart, and a dot holder.
void BuildRoadBatches(eng::SceneBuilder& b) {
  // Takes the hub, its farm manager and the Canvas from the scene, so BuildCertScene must have run
  // before.
  auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
  FarmCertStarsScript& certs = *hub.farmManagerScript->farmCertStarsScript;
  FarmManagerScript& farm = *hub.farmManagerScript;
  eng::Node& map = b.Object("RoadMap");
  for (int k = 0; k < wire::kRoadBatchCount; ++k) {
    eng::Node& batch = b.Object("Batch" + std::to_string(k), &map);
    eng::Node& road = b.Object("Road", &batch, false);
    b.Object("PieceA", &road);
    b.Object("PieceB", &road).transform().SetLocalPosition({1000, 0, 0});
    eng::Node& dots = b.Object("Dots", &batch);
    // The order counts: Part(0) is the road picture and Part(1) the dot holder, and the fixture's
    // RoadShown and Dots read them by these numbers.
    batch.Add<EasyFindInParent>().easyAccess = {&road, &dots};
    certs.roadBatchTransformsList.emplace_back(&batch);
  }
  // The prototype needs both an Image and a Button, as the tests click a dot and read its colour.
  eng::Node& dot = b.Ui("Dot", b.world().FindRoot("Canvas"), false);
  dot.Add<eng::ui::Image>();
  dot.Add<eng::ui::Button>();
  certs.whiteRoadDotPrototype = &dot;
  // Starts hidden, so finding it active later proves that the refresh showed it.
  certs.drumRollerMachineTransform = &b.Object("DrumRoller", nullptr, false);
  eng::Node& panel = b.Ui("BuyRoadPanel", b.world().FindRoot("Canvas"), false);
  certs.buildSelectedRoadPanelBox = &panel;
  certs.buildSelectedRoadButtonTransform = &b.Ui("Build", &panel);
  certs.selectARoadToBuildText = &b.Ui("Hint", &panel);
  farm.drumRoller_buttonIconsGrid = &b.Ui("DrumIcons", b.world().FindRoot("Canvas"));
  eng::Node& icon = b.Ui("RoadIcon", b.world().FindRoot("Canvas"), false);
  icon.Add<eng::ui::Button>();
  farm.roadBuildIconPrototype = &icon;
}

class RoadBatchesTest : public testing_support::ScriptedFarmSceneTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("Roads", [](eng::SceneBuilder& b) {
      testing_support::BuildCertScene(b, {testing_support::kEconomyApp});
      BuildRoadBatches(b);
    });
    UseScriptedTransport();
    engine->world().LoadSceneNow("Roads");
    account().appserverurl = testing_support::kEconomyApp;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user.emplace().user_id = "u1";
    data().appUser.emplace().pellowvarne_user.user_id = "u1";
    // One star reaches the level 1 award below, which is worth a single road: one build uses it up
    // and the machine goes away.
    data().appUser->user_cert_stars_info.beautiful_farms_comitee_stars = 1;
    // One road award on point 1.
    GameGeneralCertStarLevelsInfo table;
    table.cert_rewards_for_levels.push_back({});
    table.cert_rewards_for_levels[0].for_level = 1;
    table.cert_rewards_for_levels[0].award_type = farm_wire::kAwardRoadBatch;
    table.cert_rewards_for_levels[0].award_count = 1;
    data().farm_cert_stars_info = table;
    engine->Frame();
  }
  FarmCertStarsScript& certs() { return *engine->world().FindRoot("CertStars")->Get<FarmCertStarsScript>(); }
  eng::Node& Batch(int k) { return *certs().roadBatchTransformsList.at(static_cast<size_t>(k)); }
  // Leaves out dots already marked for destruction, which can still be among the children until
  // the world removes them.
  std::vector<eng::Node*> Dots(int k) {
    std::vector<eng::Node*> shown;
    for (eng::Node* d : Batch(k).Get<EasyFindInParent>()->Part(1)->Children())
      if (d->activeSelf() && !d->destroyPending()) shown.push_back(d);
    return shown;
  }
  bool RoadShown(int k) { return Batch(k).Get<EasyFindInParent>()->Part(0)->activeSelf(); }

};

TEST_F(RoadBatchesTest, TheMachineOpensAViewWithDotsAndASelectionColoursThem) {
  certs().BuildRoadBatchTable();
  certs().RefreshRoadBatchState(false);
  ASSERT_TRUE(certs().drumRollerMachineTransform->activeSelf()) << "one award unused";
  certs().OpenRoadBuildViewFromMachine();
  EXPECT_TRUE(certs().buildSelectedRoadPanelBox->activeSelf());
  EXPECT_FALSE(certs().buildSelectedRoadButtonTransform->activeSelf());
  // No farm house record: batches 1, 2, 19 and 20 join the farm's road.
  for (int k = 0; k < 32; ++k) EXPECT_EQ(Dots(k).size(), k == 1 || k == 2 || k == 19 || k == 20 ? 2u : 0u) << k;
  // The loop's EXPECT does not stop the test, so the sizes are asserted again before the dots are
  // indexed.
  ASSERT_EQ(Dots(2).size(), 2u);
  ASSERT_EQ(Dots(1).size(), 2u);
  // Clicks the first dot, while the check below reads the second: a selection colours the whole
  // batch, and batch 1 keeps the plain colour.
  Dots(2)[0]->Get<eng::ui::Button>()->onClick.Invoke();
  EXPECT_EQ(certs().selectedRoadBatchIndex, 2);
  EXPECT_TRUE(certs().buildSelectedRoadButtonTransform->activeSelf());
  EXPECT_FALSE(certs().selectARoadToBuildText->activeSelf());
  EXPECT_NEAR(Dots(2)[1]->Get<eng::ui::Image>()->color.g, 182.f / 255.f, 1e-4);
  EXPECT_NEAR(Dots(1)[0]->Get<eng::ui::Image>()->color.g, 221.f / 255.f, 1e-4);
  certs().CloseRoadBuildView();
  engine->Frame();
  EXPECT_TRUE(Dots(2).empty());
  EXPECT_EQ(certs().selectedRoadBatchIndex, 2) << "the selection outlives closing";
}

TEST_F(RoadBatchesTest, ARefusedBuildIsRolledBackAndTheMachineStays) {
  // The reply is held back, so the next frame shows the state before the server has answered.
  net->On("POST", std::string("*") + wire::kBuildRoadBatchPath)
      .Reply(409, std::string(R"({"errors":{"code":")") + wire::kCodeRoadBatchNotOpen + "\"}}")
      .After(1);
  certs().BuildRoadBatchTable();
  certs().OpenRoadBuildView();
  certs().SelectRoadBatch(1);
  eng::RoutineHandle build = certs().BuildRoadBatchCall();
  engine->Frame();
  EXPECT_TRUE(RoadShown(1)) << "built at once";
  EXPECT_FALSE(certs().drumRollerMachineTransform->activeSelf()) << "the one award is used";
  ASSERT_TRUE(engine->RunUntil([&] { return !build.Running(); }, 60));
  int builds = 0;
  for (const auto& sent : net->sent())
    if (sent.url.ends_with(wire::kBuildRoadBatchPath)) {
      ++builds;
      EXPECT_EQ(FieldOf(sent.form, wire::kFieldRoadBatchIndex), "1");
    }
  EXPECT_EQ(builds, 1) << "a refusal is not retried";
  // The roll back covers the picture and the record and frees the award, which is why the machine
  // shows again.
  EXPECT_FALSE(RoadShown(1));
  EXPECT_FALSE(data().appUser->user_cert_stars_info.opened_road_batches_blob.at(1));
  EXPECT_TRUE(certs().drumRollerMachineTransform->activeSelf());
  EXPECT_TRUE(certs().buildSelectedRoadPanelBox->activeSelf()) << "the view opens again";
}

TEST_F(RoadBatchesTest, AnAcceptedBuildStaysAndAShortBlobGrowsToOneEntryPerBatch) {
  // The reply's list is empty, yet entry 20 stays true and the blob has 32 entries, so this answer
  // does not overwrite the local record.
  net->On("POST", std::string("*") + wire::kBuildRoadBatchPath).Reply(200, R"({"opened_road_batches_blob":[]})");
  data().appUser->user_cert_stars_info.opened_road_batches_blob = {false, false};
  certs().BuildRoadBatchTable();
  // Set directly, without opening the view: the call takes the batch to build from this index.
  certs().selectedRoadBatchIndex = 20;
  eng::RoutineHandle build = certs().BuildRoadBatchCall();
  ASSERT_TRUE(engine->RunUntil([&] { return !build.Running(); }, 30));
  const auto& blob = data().appUser->user_cert_stars_info.opened_road_batches_blob;
  // Asserted, since blob[20] would read past the end of a blob still two entries long.
  ASSERT_EQ(blob.size(), 32u);
  EXPECT_TRUE(blob[20]);
  EXPECT_TRUE(RoadShown(20));
  EXPECT_FALSE(certs().drumRollerMachineTransform->activeSelf());
}

}  // namespace
