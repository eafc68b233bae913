// The star map: how the 30 points look for a total, the awards under them
// and the widening they cause, the scroll, the counters and the purchase
// hint, and the claims of earned decoration skins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "farm/cert_scene.h"
#include "protocol/certificates.h"
#include "protocol/farm.h"
#include "farm/farm_test_parts.h"
#include "support/scripted_transport.h"

using namespace sheep;
using testing_support::FieldOf;
namespace wire = protocol::certificates;
namespace farm_wire = protocol::farm;

namespace {

using eng::json::Json;

// Six certificates of five levels; the first level of the first one asks for
// a farm house at level 3. Awards: a road batch and a gem mine on point 1,
// five decorations on point 2, six and a skin on point 3, a skin on point 8.
Json Table() {
  Json level = {{"star_claim_price_currency", {{{"name", "cash"}, {"count", "10"}}}}};
  Json levels = Json::array({level, level, level, level, level});
  Json table = Json::object();
  // Six certificates with five levels each give the 30 stars the map has points for. They share
  // one set of levels, and only the first is altered below.
  for (const CertificateEntry& cert : kCertificates) table[cert.name] = {{"cert_star_levels", levels}};
  table[farm_wire::kCertBeautifulFarmsComitee]["cert_star_levels"][0]["needed_stats"] = {
      {{"name", farm_wire::kNeedFarmHouseLevel}, {"count", "3"}}};
  // All awards carry the same title, which the claim test later finds as the header text of the
  // granted skin. The secondary type holds the skin id of a decoration skin and is 0 for the other
  // awards.
  auto award = [](int level, const char* type, int count, int secondary = 0) {
    return Json{{"for_level", level}, {"award_type", type}, {"award_count", count}, {"secondary_type", secondary},
                {"custom_title", "Golden Fence"}, {"custom_title_localization_key", "skin_golden_fence"}};
  };
  Json awards = Json::array({award(1, farm_wire::kAwardRoadBatch, 1), award(1, farm_wire::kAwardGemMine, 1)});
  for (int i = 0; i < 5; ++i) awards.push_back(award(2, farm_wire::kAwardDecoration, 2));
  for (int i = 0; i < 6; ++i) awards.push_back(award(3, farm_wire::kAwardDecoration, 1));
  awards.push_back(award(3, farm_wire::kAwardDecorationSkin, 1, 7));
  awards.push_back(award(8, farm_wire::kAwardDecorationSkin, 1, 8));
  table["cert_rewards_for_levels"] = awards;
  return table;
}

class StarMapTest : public testing_support::ScriptedFarmSceneTest {
 protected:
  // The scene must be registered before it is loaded, and the scripted transport is in place
  // before then too. The user, table and inventory are filled in after loading, and the closing
  // frame runs with all of it present.
  void SetUp() override {
    eng::World::RegisterScene("StarMap", [](eng::SceneBuilder& b) {
      testing_support::BuildCertScene(b, {testing_support::kEconomyApp});
    });
    UseScriptedTransport();
    engine->world().LoadSceneNow("StarMap");
    account().appserverurl = testing_support::kEconomyApp;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user.emplace().user_id = "u1";
    data().appUser.emplace().pellowvarne_user.user_id = "u1";
    data().general_building_level_info.emplace();
    data().game_type_leagues_info.emplace();
    // The table passes through the JSON reader, so the tests also cover how awards and needs are
    // parsed.
    data().farm_cert_stars_info = eng::json::Read<GameGeneralCertStarLevelsInfo>(Table());
    UserBuildingsInfoResult_UserBuildingInfoObject house;
    house.building_type = 1;
    // Level 1 leaves the first certificate's need of level 3 unmet until a test raises it.
    house.level = 1;
    data().saved_user_buildings_info.emplace().user_buildings_info = {house};
    // An inventory that is present but empty: the player owns no skin, so an earned one is due for
    // a claim.
    data().user_decoration_skins_inventory_result.emplace();
    // Two separate objects, because Reached tells a full circle from an empty one by comparing
    // pointers.
    certs().circleVector = std::make_shared<eng::ui::Sprite>();
    certs().emptyCircleVector = std::make_shared<eng::ui::Sprite>();
    engine->Frame();
  }
  FarmCertStarsScript& certs() { return *engine->world().FindRoot("CertStars")->Get<FarmCertStarsScript>(); }
  // `total` stars spread over the certificates, five at most each, in order.
  void SetTotal(int total) {
    UserCertStarsInfoResult& s = data().appUser->user_cert_stars_info;
    for (const CertificateEntry& cert : kCertificates) {
      // Certificates past the total are written as 0, so nothing is left over from an earlier
      // call. A total of 4 gives 4, 0, 0, 0, 0, 0. More than 30 cannot be placed, and the rest is
      // dropped.
      s.*(cert.stars) = std::min(total, 5);
      total -= s.*(cert.stars);
    }
  }
  // Runs the draw routine to its end, for at most 5 s. A failed ASSERT leaves only this helper,
  // not the test that called it.
  void Draw(bool force_reposition = false) {
    eng::RoutineHandle draw = certs().ReDrawCurrentStarsMap(false, force_reposition, false);
    ASSERT_TRUE(engine->RunUntil([&] { return !draw.Running(); }, 5));
  }
  // Indexes start at 0 while points are numbered from 1, so Box(2) is point 3.
  eng::Node& Box(int i) { return *certs().starMapPointBoxes.at(static_cast<size_t>(i)); }
  // Part order matters to the tests. In a box, 0 is the circle, 1 the connector, 2 the number and
  // 4 the awards' parent; in an award, 0 is the count and 1 the icon.
  eng::Node* Part(eng::Node& n, size_t i) { return n.Get<EasyFindInParent>()->Part(i); }
  // The award template stays among the children, inactive, so only active nodes count as shown
  // awards.
  std::vector<eng::Node*> Awards(int i) {
    std::vector<eng::Node*> shown;
    for (eng::Node* a : Part(Box(i), 4)->Children())
      if (a->activeSelf()) shown.push_back(a);
    return shown;
  }
  // Distance from the right anchor to the right edge, positive inwards. A stretched part with x
  // 16, size delta -68 and pivot 0.5 gives -(16 - 34) = 18, and LeftOffset gives 16 + 34 = 50. A
  // negative value means the part reaches beyond its anchor.
  static float RightOffset(const eng::RectTransform& rt) {
    return -(rt.anchoredPosition().x + rt.sizeDelta().x * (1 - rt.pivot().x));
  }
  static float LeftOffset(const eng::RectTransform& rt) {
    return rt.anchoredPosition().x - rt.sizeDelta().x * rt.pivot().x;
  }
  // A point counts as reached when its circle is the full one and its awards are fully opaque.
  bool Reached(int i) {
    return Part(Box(i), 0)->Get<eng::ui::Image>()->sprite == certs().circleVector &&
           Part(Box(i), 4)->Get<eng::ui::OpacityGroup>()->alpha() == 1.f;
  }
  // Counts claims since the start of the test, so a test with several cases has to compare before
  // and after. Matching the end of the URL leaves the server part out.
  int SentClaims() const {
    int n = 0;
    for (const auto& r : net->sent()) n += r.url.ends_with(wire::kClaimDecorationSkinAwardPath) ? 1 : 0;
    return n;
  }
  float ContentX() { return certs().starMapParentContentTransform->rect()->anchoredPosition().x; }

};

TEST_F(StarMapTest, PointsFillUpToTheTotalAndTheLastReachedConnectorEndsShort) {
  struct Case {
    int total;
    // The strip moves left by the widths of the points before the last reached one. For a total of
    // 4 these are 230 + 330 + 430 = 990, that is 3 * 230 plus the 300 by which points 2 and 3 are
    // wider. For 1 there is nothing before it.
    float x;  // the strip's scroll when positioned
  } cases[] = {{0, 0}, {1, 0}, {4, -230 * 3 - 300}, {30, -230 * 29 - 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    SetTotal(c.total);
    // Forces the scroll to be set again, as the total changes between cases.
    Draw(true);
    ASSERT_EQ(certs().starMapPointBoxes.size(), 30u);
    for (int i = 0; i < 30; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Reached(i), i < c.total);
      EXPECT_EQ(Part(Box(i), 2)->Get<eng::ui::Text>()->text(), std::to_string(i + 1));
      const eng::RectTransform& connector = *Part(Box(i), 1)->rect();
      EXPECT_FLOAT_EQ(LeftOffset(connector), i < c.total ? 50 : 89);
      // Only a connector whose next point is reached too ends at 18. With a total of 4 that holds
      // for indexes 0 to 2, while index 3, the last reached, already has the -9 of the unreached
      // ones.
      EXPECT_FLOAT_EQ(RightOffset(connector), i < c.total - 1 ? 18 : -9);
      // The last point has no next one to connect to.
      EXPECT_EQ(Part(Box(i), 1)->activeSelf(), i != 29);
    }
    EXPECT_FLOAT_EQ(ContentX(), c.x);
    EXPECT_EQ(certs().mapCertSignStarCountText->Get<eng::ui::Text>()->text(), std::to_string(c.total));
    EXPECT_EQ(certs().lastCalculatedFarmCertStarCount, c.total);
  }
}

TEST_F(StarMapTest, AwardsWidenTheirPointAndTheStripAndShowTheirCountsWhereTheyMean) {
  // No stars are set here: awards and widths follow from the table, whether or not a point is
  // reached.
  Draw();
  EXPECT_FLOAT_EQ(Box(0).rect()->size().x, 230);
  EXPECT_FLOAT_EQ(Box(1).rect()->size().x, 330) << "five awards";
  EXPECT_FLOAT_EQ(Box(2).rect()->size().x, 430) << "seven awards";
  // 30 points of 230, 100 + 200 wider, and the layout's margins of 20 and 30.
  EXPECT_FLOAT_EQ(certs().starMapParentContentTransform->rect()->size().x, 30 * 230 + 300 + 50);
  EXPECT_EQ(Awards(1).size(), 5u);
  EXPECT_EQ(Awards(2).size(), 7u);
  EXPECT_TRUE(Awards(3).empty());

  ASSERT_EQ(Awards(0).size(), 2u);
  eng::Node& road = *Awards(0)[0];
  eng::Node& mine = *Awards(0)[1];
  EXPECT_TRUE(Part(road, 0)->activeSelf());
  EXPECT_EQ(Part(road, 0)->Get<eng::ui::Text>()->text(), "1") << "a road batch shows its count of 1";
  EXPECT_FALSE(Part(mine, 0)->activeSelf()) << "a single gem mine shows no count";
  const eng::RectTransform& icon = *Part(mine, 1)->rect();
  EXPECT_FLOAT_EQ(LeftOffset(icon), -RightOffset(icon)) << "the icon is centred";
  EXPECT_FLOAT_EQ(RightOffset(*Part(road, 1)->rect()), 30);

  // A second draw rebuilds the clones instead of adding to them.
  Draw();
  // childCount includes inactive nodes, unlike Awards, so the clones of the first draw need this
  // frame to be gone before the count.
  engine->Frame();
  EXPECT_EQ(Awards(1).size(), 5u);
  EXPECT_EQ(Part(Box(1), 4)->childCount(), 6u) << "five clones and the template";
}

TEST_F(StarMapTest, TheBuyHintFollowsWhetherAnyStarCanBeBoughtNow) {
  // The first certificate's first star needs a farm house at 3; every other certificate's next star needs nothing.
  SetTotal(0);
  Draw();
  EXPECT_TRUE(certs().anyCertificatePurchaseAvailable);
  SetTotal(30);
  Draw();
  EXPECT_FALSE(certs().anyCertificatePurchaseAvailable) << "all at the top";
  // Clears the 30 stars first, then fills all certificates but the one with the need. Its first
  // star is then the only one left to buy.
  data().appUser->user_cert_stars_info = {};
  for (const CertificateEntry& cert : kCertificates)
    if (std::string(cert.name) != farm_wire::kCertBeautifulFarmsComitee)
      data().appUser->user_cert_stars_info.*(cert.stars) = 5;
  Draw();
  EXPECT_FALSE(certs().anyCertificatePurchaseAvailable) << "the one open star's need is unmet";
  // Exactly the level asked for, so the need is met by an equal level and not just by a higher
  // one.
  data().saved_user_buildings_info->user_buildings_info[0].level = 3;
  Draw();
  EXPECT_TRUE(certs().anyCertificatePurchaseAvailable);
}

TEST_F(StarMapTest, AnEarnedSkinNotOwnedIsClaimedOnceEvenWhileDrawsRepeat) {
  // The delayed reply keeps the claim open during both draws, the time in which a second request
  // could slip out.
  net->On("POST", std::string("*") + wire::kClaimDecorationSkinAwardPath)
      .Reply(200, R"({"decorations_inventory_save_counter":4,"granted":true})")
      .After(2);
  SetTotal(5);  // the skin of point 3 is earned, the one of point 8 is not
  Draw();
  Draw();
  engine->RunFor(0.5);
  EXPECT_EQ(SentClaims(), 1) << "a second draw while the claim waits sends none";
  // A reference, so the condition below sees the new value once the reply is stored. It stays
  // valid only while appUser is not replaced.
  const int& counter = data().appUser->pellowvarne_user.decorations_inventory_save_counter;
  ASSERT_TRUE(engine->RunUntil([&] { return counter == 4; }, 10));
  // The inventory is read one frame after the counter changes, so the rest of the reply's handling
  // can finish.
  engine->Frame();
  // Also a reference: the size check at the end of the test looks at the live list and would
  // notice a skin added twice.
  const auto& owned = data().user_decoration_skins_inventory_result->user_decoration_skins_inventory_info;
  ASSERT_EQ(owned.size(), 1u);
  EXPECT_EQ(owned[0].decoration_skin_id, 7);
  EXPECT_EQ(owned[0].header_text, "Golden Fence");
  EXPECT_EQ(FieldOf(net->LastSentTo(wire::kClaimDecorationSkinAwardPath).form, wire::kFieldDecorationSkinId), "7");

  // Owned now: further draws claim nothing.
  Draw();
  engine->RunFor(3);
  EXPECT_EQ(SentClaims(), 1);
  EXPECT_EQ(owned.size(), 1u);
}

TEST_F(StarMapTest, AnAwardsInfoSaysWhetherItIsReachedAndAnUnknownKindOpensNothing) {
  struct Case {
    const char* type;
    bool reached;
    const char* shown;  // none: no dialog
  } cases[] = {
      {farm_wire::kAwardRoadBatch, true, "You have earned this award."},
      {farm_wire::kAwardDecoration, false, "Collect more certificate stars to earn this award."},
      {farm_wire::kAwardHotel, false, "Hotel"},
      {"Unknown", true, nullptr},
  };
  auto& dialogs = *hub().tolvernWarningManager;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Dialogs from earlier cases stay in the list, so each case compares with the count it started
    // from.
    const size_t before = dialogs.allCreatedCurrentWarnings.size();
    FarmCertStarAward award(c.type, 2, 0, "", "");
    eng::RoutineHandle open = certs().OpenPreRewardInfo(award, c.reached);
    // The award is a local of this pass, so the routine has to end before the loop moves on.
    ASSERT_TRUE(engine->RunUntil([&] { return !open.Running(); }, 5));
    engine->Frame();
    // Has to be an ASSERT: the text check below takes the last dialog, and back() on an empty list
    // is undefined.
    ASSERT_EQ(dialogs.allCreatedCurrentWarnings.size(), before + (c.shown ? 1 : 0));
    if (c.shown) {
      EXPECT_NE(testing_support::TextsUnder(dialogs.allCreatedCurrentWarnings.back().get()).find(c.shown),
                std::string::npos);
    }
  }
}

TEST_F(StarMapTest, OnlyAnOwnedFarmDecorationOfTheAwardsSkinIdStopsItsClaim) {
  // Refusing the claims keeps the inventory exactly as each case sets it; a granted one would add
  // the skin.
  net->On("POST", std::string("*") + wire::kClaimDecorationSkinAwardPath)
      .Reply(409, R"({"errors":{"code":"award_not_earned"}})");
  using Skin = UserDecorationSkinsInventoryResult_DecorationSkin;
  const char* bought = "2026-01-02T00:00:00Z";
  // Both the id and the type have to match. Id 7 with type 1 and id 8 with the farm decoration
  // type each leave the skin unowned, so it is claimed.
  struct Case {
    const char* owned;
    std::vector<Skin> skins;
    bool claimed;
  } cases[] = {
      {"nothing", {}, true},
      {"a fence of the same id", {Skin(7, bought, "Red fence", "", 1)}, true},
      {"another decoration", {Skin(8, bought, "Flower pot", "", kFarmDecorationType)}, true},
      {"the decoration itself", {Skin(7, bought, "Golden Fence", "", kFarmDecorationType)}, false},
  };
  SetTotal(5);  // the skin 7 of point 3 is earned, the skin 8 of point 8 is not
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owned);
    data().user_decoration_skins_inventory_result->user_decoration_skins_inventory_info = c.skins;
    const int before = SentClaims();
    Draw();
    // Gives the claim time to be answered, since one still waiting would hold back the claim of
    // the next case.
    engine->RunFor(1);
    EXPECT_EQ(SentClaims() - before, c.claimed ? 1 : 0);
  }
}

TEST_F(StarMapTest, AFailedClaimKeepsNothingAndTheNextDrawTriesAgain) {
  net->On("POST", std::string("*") + wire::kClaimDecorationSkinAwardPath)
      .Reply(409, R"({"errors":{"code":"award_not_earned"}})");
  // The smallest total that earns the skin of point 3.
  SetTotal(3);
  Draw();
  engine->RunFor(3);
  // Three seconds bring no second request, so a refused claim is not repeated by itself; it takes
  // another draw.
  EXPECT_EQ(SentClaims(), 1);
  EXPECT_TRUE(data().user_decoration_skins_inventory_result->user_decoration_skins_inventory_info.empty());
  Draw();
  engine->RunFor(3);
  // The refusal left no mark that would count as claimed or still waiting, so the new draw sends
  // the request again.
  EXPECT_EQ(SentClaims(), 2);
}

}  // namespace
