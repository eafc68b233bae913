// The daily offers on the client: when the stored list is drawn or refreshed,
// what the refresh controls offer, how a box looks and when it is rebuilt.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/assets.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_manager_script.h"
#include "market/market_test_scene.h"
#include "protocol/market_offers.h"
#include "ui/easy_find_in_parent.h"

namespace {

using sheep::MarketManagerScript;
using Offer = sheep::UserMarketOfferItemsResult_UserMarketOfferItem;
namespace wire = protocol::market_offers;


// The kind decides which of the id fields receives the skin, and the others stay 0. Building skins
// all belong to building type 6 here, which the ownership tests rely on. The full price is 80
// gems, and the price argument is what remains after the discount.
Offer MakeOffer(int kind, int skin, const char* price = "50", const char* discount = wire::kNoDiscountText) {
  Offer o;
  o.item_primary_type = kind;
  o.item_secondary_type = kind == wire::kKindBuildingSkin ? 6 : 0;
  o.skin_id = skin;
  o.building_type = kind == wire::kKindBuildingSkin ? 6 : 0;
  o.building_skin_id = kind == wire::kKindBuildingSkin ? skin : 0;
  o.sheep_skin_id = kind == wire::kKindSheepSkin ? skin : 0;
  o.decoration_skin_id = kind == wire::kKindDecorationSkin ? skin : 0;
  o.header_text = "Skin " + std::to_string(skin);
  o.price_currency_name = "gem";
  o.price_currency_count = "80";
  o.discount_percentage = discount;
  o.discounted_price_currency_count = price;
  return o;
}

class DailyOffersTest : public testing_support::MarketSceneTest {
 protected:
  // The base set-up comes first, because the section hangs under its Canvas and is handed its
  // market. The empty inventory means that no skin is owned, and it gives the optional a value, so
  // tests can add skins to it directly. The starting day is today with one refresh used and no
  // premium.
  void SetUp() override {
    MarketSceneTest::SetUp();
    eng::Node& area = eng::NewUiObject("AreaToSlideDownToDailyMarket", engine->world().FindRoot("Canvas"));
    sheep::BuildDailyOffersSection(area, market());
    // The offers' day on the clock the account's tokens were made on.
    const eng::DateTime today = hub().GetServerCorrectedNow().Date();
    kToday = today.ToIso8601();
    kYesterday = today.AddDays(-1).ToIso8601();
    data().user_building_skins_inventory_result = sheep::UserBuildingSkinsInventoryResult{};
    SetDay(kToday, 1, 0);
    SetAmounts({{"gem", 20}});
  }
  // An unanswered refresh leaves the stored offers and the day's count as the test set them, so
  // only the requests sent need checking.
  void HangRefreshes() { net->On("POST", std::string("*") + wire::kRefreshPath).Hang(); }
  // The user record's day, count and premium tier.
  void SetDay(const std::string& date, int times, int tier) {
    data().appUser->pellowvarne_user.last_date_market_offer_items_updated = date;
    data().appUser->pellowvarne_user.times_market_offers_updated_today = times;
    data().appUser->top_vip_tier = tier;
  }
  // Stored offers that agree with the user record.
  void Store(std::vector<Offer> offers) {
    // The date and count are copied from the user record, so SetDay has to come before Store. The
    // other way round, the two could disagree and the list might count as out of date.
    sheep::UserMarketOfferItemsResult r;
    r.user_market_offer_items = std::move(offers);
    r.last_date_market_offer_items_updated = data().appUser->pellowvarne_user.last_date_market_offer_items_updated;
    r.times_market_offers_updated_today = data().appUser->pellowvarne_user.times_market_offers_updated_today;
    data().user_market_offer_items_result = r;
  }
  void Draw() {
    market().DrawMarketDailyOffersGrid();
    engine->Step(3);
  }
  eng::Node* Box(size_t i) {
    for (auto& [key, box] : market().dailyOfferBoxes)
      if (i-- == 0) return box.get();
    return nullptr;
  }
  // A part that the box does not have counts as not shown, so a check for a hidden part also
  // passes when it is absent.
  static bool Shown(eng::Node* box, size_t part) {
    eng::Node* n = sheep::PartOf(box, part);
    return n && n->activeSelf();
  }
  std::string kToday, kYesterday;

  // Gives one entry for each refresh request that carried the pay flag, in the order sent. The
  // size therefore counts the refreshes and the values tell how each was asked for.
  std::vector<std::string> PayFlagsSent() {
    std::vector<std::string> flags;
    for (const auto& r : net->sent())
      if (r.url.ends_with(wire::kRefreshPath))
        for (const auto& [name, value] : r.form)
          if (name == wire::kFieldPayToRefresh) flags.push_back(value);
    return flags;
  }
};

TEST_F(DailyOffersTest, CurrentOffersAreOnlyDrawnAndExpiredOnesAskOncePerFiveSeconds) {
  HangRefreshes();
  Store({MakeOffer(0, 3), MakeOffer(1, 4)});
  market().CheckIfMarketOfferItemsExpired();
  engine->Step(3);
  EXPECT_TRUE(PayFlagsSent().empty());
  EXPECT_EQ(market().dailyOfferBoxes.size(), 2u);

  // The user record and the stored list both say yesterday, so they agree with each other and only
  // the day makes the offers expired.
  SetDay(kYesterday, 1, 0);
  Store({MakeOffer(0, 3)});
  market().CheckIfMarketOfferItemsExpired();
  engine->RunFor(0.5);
  market().CheckIfMarketOfferItemsExpired();
  engine->RunFor(0.5);
  EXPECT_EQ(PayFlagsSent(), std::vector<std::string>{wire::kFalseText});
  // The first check asked at the start and the second, half a second later, was held back. With
  // this wait the third check comes 6.5 seconds after the first, past the five second gap, so it
  // may ask again.
  engine->RunFor(5.5);
  market().CheckIfMarketOfferItemsExpired();
  engine->RunFor(0.5);
  EXPECT_EQ(PayFlagsSent().size(), 2u);
}

TEST_F(DailyOffersTest, AnEmptyListForcesARefreshOncePer180Seconds) {
  // Each refresh answers today's list, empty again.
  net->On("POST", std::string("*") + wire::kRefreshPath)
      .Reply(200, R"({"user_market_offer_items":[],"last_date_market_offer_items_updated":")" + kToday +
                      R"(","times_market_offers_updated_today":1})");
  // The empty list has today's date and the right count, so its emptiness alone is the reason to
  // refresh.
  Store({});
  market().CheckIfMarketOfferItemsExpired();
  engine->RunFor(0.5);
  EXPECT_EQ(PayFlagsSent().size(), 1u);
  engine->RunFor(10);  // past the 5 s gap, within the 180 s one: drawn, not asked
  market().CheckIfMarketOfferItemsExpired();
  engine->RunFor(0.5);
  EXPECT_EQ(PayFlagsSent().size(), 1u);
  // Together with the 11 seconds already run, this puts the next check 186 seconds after the first
  // request, just past the 180 second gap.
  engine->RunFor(175);
  market().CheckIfMarketOfferItemsExpired();
  engine->RunFor(0.5);
  EXPECT_EQ(PayFlagsSent().size(), 2u);
}

TEST_F(DailyOffersTest, TheRefreshControlsFollowTheDaysCountAndPremium) {
  // The refreshes left are three a day, or four with premium, less the count for today: premium
  // with one used leaves 3. On a new day the old count no longer matters, so the expired case
  // shows 3 although three were used. The free button shows for expired offers and for premium
  // members with none or one used.
  struct Case {
    const char* what;
    bool today;
    int times, tier;
    bool refreshShown, freeShown;
    const char* remaining;
  } cases[] = {
      {"expired", false, 3, 0, true, true, "3"},      {"premium, new day", true, 0, 1, true, true, "4"},
      {"premium, n=1", true, 1, 1, true, true, "3"},  {"n=1", true, 1, 0, true, false, "2"},
      {"premium, n=3", true, 3, 1, true, false, "1"}, {"n=3", true, 3, 0, false, false, ""},
      {"premium, n=4", true, 4, 1, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDay(c.today ? kToday : kYesterday, c.times, c.tier);
    Store({MakeOffer(0, 3)});
    Draw();
    EXPECT_EQ(market().refreshDailyOffersButtonParent->activeSelf(), c.refreshShown);
    EXPECT_EQ(market().alreadyRefreshedDailyOffersButtonParent->activeSelf(), !c.refreshShown);
    // With the refresh controls hidden there is no button or count to compare, so the remaining
    // text of such a case is left empty.
    if (!c.refreshShown) continue;
    EXPECT_EQ(market().refreshDailyOffersFreeButton->node().activeSelf(), c.freeShown);
    EXPECT_EQ(market().refreshDailyOffersPriceButton->node().activeSelf(), !c.freeShown);
    EXPECT_EQ(market().refreshDailyOffersRemainingRefreshCountText->inline_variables[0].inline_variable_list[0].text,
              c.remaining);
  }
}

TEST_F(DailyOffersTest, APremiumMembersSecondRefreshIsFreeAndAShortPaidOneOnlyPrompts) {
  HangRefreshes();
  SetDay(kToday, 1, 1);
  SetAmounts({{"gem", 2}});
  Store({MakeOffer(0, 3)});
  Draw();
  market().refreshDailyOffersFreeButton->onClick();
  engine->RunFor(0.5);
  // The button sends the true flag even though this refresh is free and the two gems stay. The
  // automatic refresh of an expired list sends the false flag instead.
  EXPECT_EQ(PayFlagsSent(), std::vector<std::string>{wire::kTrueText});
  EXPECT_EQ(Amount("gem"), eng::Decimal(2));

  // Only the premium tier changes. The date and count still match the stored offers, so they need
  // not be stored again.
  SetDay(kToday, 1, 0);
  SetAmounts({{"gem", 4}});
  Draw();
  // Earlier steps may have left dialogs open, so the prompt is checked as one more than this
  // count.
  const size_t dialogs = OpenDialogs();
  market().refreshDailyOffersPriceButton->onClick();
  engine->RunFor(0.5);
  EXPECT_EQ(PayFlagsSent().size(), 1u) << "nothing more sent";
  EXPECT_EQ(OpenDialogs(), dialogs + 1) << "the missing-currency prompt";
  EXPECT_EQ(Amount("gem"), eng::Decimal(4));
}

TEST_F(DailyOffersTest, OwnedDiscountedAndPicturelessBoxesLookTheirPart) {
  data().user_building_skins_inventory_result->user_building_skins_inventory_info.push_back({});
  auto& owned = data().user_building_skins_inventory_result->user_building_skins_inventory_info.back();
  owned.building_type = 6;
  owned.building_skin_id = 3;
  Offer kindTwo = MakeOffer(2, 3);
  kindTwo.building_type = 6;
  kindTwo.building_skin_id = 3;  // the same ids as the owned skin, of another kind
  // The four offers are an owned skin with a discount, a discounted one, one at full price and one
  // of another kind. Giving the owned skin a discount as well shows that ownership hides the badge
  // and the full price.
  Store({MakeOffer(0, 3, "40", "20"), MakeOffer(0, 5, "40", "20"), MakeOffer(0, 7), kindTwo});
  Draw();
  ASSERT_EQ(market().dailyOfferBoxes.size(), 4u);
  // Starting from the first box keeps the pointer valid if no key ends in "owned". The checks
  // below then fail with a message instead of a crash.
  eng::Node* ownedBox = market().dailyOfferBoxes.begin()->second.get();
  for (auto& [key, box] : market().dailyOfferBoxes)
    if (key.ends_with("owned")) ownedBox = box.get();
  using M = MarketManagerScript;
  EXPECT_EQ(sheep::PartOf(ownedBox, M::kOfferPartBackground)->Get<eng::ui::Image>()->color, M::kOwnedBoxColor);
  EXPECT_FLOAT_EQ(sheep::PartOf(ownedBox, M::kOfferPartImage)->Get<eng::ui::OpacityGroup>()->alpha(), 0.63f);
  EXPECT_TRUE(Shown(ownedBox, M::kOfferPartOwnedMarker));
  EXPECT_FALSE(Shown(ownedBox, M::kOfferPartBuyMarker));
  EXPECT_FALSE(Shown(ownedBox, M::kOfferPartDiscountBadge));
  EXPECT_FALSE(Shown(ownedBox, M::kOfferPartFullPriceGroup));
  EXPECT_EQ(ownedBox->Get<eng::ui::Button>()->onClick.Count(), 0u) << "a tap on an owned offer does nothing";

  int owners = 0;
  for (auto& [key, box] : market().dailyOfferBoxes) {
    owners += key.ends_with("owned") ? 1 : 0;
    if (key.ends_with("owned")) continue;
    // The box key includes the discount, so it tells which boxes should show the badge without
    // looking back at the offers.
    const bool discounted = key.find("|d|20|") != std::string::npos;
    SCOPED_TRACE(key);
    EXPECT_EQ(Shown(box.get(), M::kOfferPartDiscountBadge), discounted);
    EXPECT_EQ(Shown(box.get(), M::kOfferPartFullPriceGroup), discounted);
    if (discounted) {
      EXPECT_EQ(sheep::PartOf(box.get(), M::kOfferPartDiscountText)->Get<eng::ui::Text>()->text(), "-20%");
      EXPECT_EQ(sheep::PartOf(box.get(), M::kOfferPartFullPriceText)->Get<eng::ui::Text>()->text(),
                M::FormatCurrencyAmountText("gem", eng::Decimal(80)));
    }
    EXPECT_EQ(box->Get<eng::ui::Button>()->onClick.Count(), 1u);
  }
  EXPECT_EQ(owners, 1) << "kind 2 is never owned";
}

TEST_F(DailyOffersTest, APriceOrOwnershipChangeRebuildsTheBoxAndANameChangeDoesNot) {
  Store({MakeOffer(0, 3), MakeOffer(0, 5), MakeOffer(0, 7)});
  Draw();
  // These references turn false once their box is destroyed, which lets the test count the boxes
  // that survive the second draw.
  std::vector<eng::Ref<eng::Node>> before;
  for (auto& [key, box] : market().dailyOfferBoxes) before.push_back(box);
  // Each offer gets a different change: the first a new name, the second a price of 45 instead of
  // 50, and the third an owner, as skin 7 of building type 6 joins the inventory.
  auto& offers = data().user_market_offer_items_result->user_market_offer_items;
  offers[0].header_text = "Renamed";
  offers[1].discounted_price_currency_count = "45";
  data().user_building_skins_inventory_result->user_building_skins_inventory_info.push_back({});
  data().user_building_skins_inventory_result->user_building_skins_inventory_info.back().building_type = 6;
  data().user_building_skins_inventory_result->user_building_skins_inventory_info.back().building_skin_id = 7;
  engine->RunFor(4);  // past the overlap window of the first draw
  Draw();
  EXPECT_EQ(market().dailyOfferBoxes.size(), 3u);
  int kept = 0;
  for (const eng::Ref<eng::Node>& old : before) kept += old ? 1 : 0;
  EXPECT_EQ(kept, 1) << "only the renamed offer keeps its box";
  const eng::Node* grid = market().dailyOfferProductBoxPrototype->parent();
  // The three boxes and the prototype make four children. A larger number would mean that replaced
  // boxes were still in the grid.
  EXPECT_EQ(grid->childCount(), 4u);
}

TEST_F(DailyOffersTest, ASheepModelThatLoadsAfterItsBoxWentIsNotPlacedAndKindTwoHasNoPicture) {
  // The catalogue through a farm manager that never starts.
  eng::Node& farmNode = eng::NewUiObject("Farm", nullptr, false);
  auto& farm = farmNode.Add<sheep::FarmManagerScript>();
  auto& catalogue = eng::NewUiObject("Catalogue").Add<sheep::BuildingsDatabaseScript>();
  farm.buildingDatabaseScript = &catalogue;
  hub().farmManagerScript = &farm;
  // The path ends in the skin number of the sheep offer stored below, so this template is the
  // model its box will ask for.
  eng::assets::RegisterTemplate("farm/sheep/skin_04", [](eng::SceneBuilder& b, eng::Node& parent) -> eng::Node& {
    return b.Object("Sheep4", &parent);
  });
  Store({MakeOffer(1, 4), MakeOffer(2, 9)});
  // Called directly because the helper Draw also steps three frames, in which the model could
  // finish loading before the test removes the box.
  market().DrawMarketDailyOffersGrid();
  ASSERT_EQ(market().dailyOfferBoxes.size(), 1u) << "the draw waits for the sheep model";
  eng::Destroy(*market().dailyOfferBoxes.begin()->second);  // gone while the model loads
  eng::LogCapture log;
  engine->Step(6);
  // Counts the models placed under the picture part of each box, leaving out the prototype. A
  // total of 1 rules out both a lost model and a second one from the draw that was cut short.
  size_t previews = 0;
  for (eng::Node* child : market().dailyOfferProductBoxPrototype->parent()->Children())
    if (auto* parts = child->Get<sheep::EasyFindInParent>(); parts && child != market().dailyOfferProductBoxPrototype.get())
      if (eng::Node* picture = parts->Part(MarketManagerScript::kOfferPartImage))
        previews += picture->childCount();
  // The grid was rebuilt, and the new sheep box got the one model.
  EXPECT_EQ(market().dailyOfferBoxes.size(), 2u);
  EXPECT_EQ(previews, 1u) << log.All();
  for (auto& [key, box] : market().dailyOfferBoxes) {
    // Box keys begin with the offer's kind, so this picks out the one without a picture, whose
    // image has to be switched off.
    if (!key.starts_with("2|")) continue;
    EXPECT_FALSE(sheep::PartOf(box.get(), MarketManagerScript::kOfferPartImage)->Get<eng::ui::Image>()->enabled());
  }
}

}  // namespace
