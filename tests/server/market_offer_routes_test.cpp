// The daily market offers: drawn per user and day from the skins the user
// does not own, refreshed within the day's budget, and bought at the stored
// price once, with the skin granted and the objectives moved in the same change.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/base/date_time.h"
#include "protocol/common.h"
#include "protocol/daily_objectives.h"
#include "protocol/market_offers.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/daily_objectives.h"
#include "server/farm_state.h"
#include "server/market_offer_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::market_offers;
constexpr const char* kApp = "com.test.app";
constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kNoon = 1'798'718'400'000;  // 2026-12-31 12:00 UTC

// One server (on a state that may outlive it) whose clock the test moves.
class OfferServer {
 public:
  explicit OfferServer(std::shared_ptr<State> state = nullptr) : fixture_(std::move(state)) {
    RegisterMarketOfferRoutes(fixture_.server(), RegisterRoadRoutes(fixture_.server()),
                              {.nowMs = [this] { return now; }});
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
  }
  State& state() { return fixture_->state(); }
  RouteAnswer Post(const char* path, httplib::Params form, const std::string& requestId) {
    form.emplace(protocol::kFieldGuestToken, token_);
    form.emplace(protocol::kFieldAppId, kApp);
    form.emplace(protocol::kFieldRequestId, requestId);
    return fixture_.PostForm(std::string("/app1") + path, form);
  }
  RouteAnswer Refresh(bool pay, const std::string& requestId) {
    return Post(wire::kRefreshPath, {{wire::kFieldPayToRefresh, pay ? wire::kTrueText : wire::kFalseText}}, requestId);
  }
  RouteAnswer Buy(const json& offer, const std::string& requestId, httplib::Params extra = {}) {
    extra.emplace(wire::kFieldItemPrimaryType, std::to_string(offer.value("item_primary_type", -1)));
    extra.emplace(wire::kFieldItemSecondaryType, std::to_string(offer.value("item_secondary_type", -1)));
    extra.emplace(wire::kFieldSkinId, std::to_string(offer.value("skin_id", -1)));
    return Post(wire::kPurchasePath, extra, requestId);
  }
  void SetAccount(const json& fields) {
    state().Update([&](Records& doc) { AppAccountRecordIn(doc, "u1", kApp).merge_patch(fields); });
  }
  eng::Decimal Balance(const char* name) {
    eng::Decimal amount;
    state().Update([&](Records& doc) { amount = CurrencyBalance(AppAccountRecordIn(doc, "u1", kApp), name); });
    return amount;
  }
  json Farm() {
    json farm;
    state().Read([&](const Records& doc) {
      if (const json* f = FindFarmUserRecord(doc, "u1")) farm = *f;
    });
    return farm;
  }

  int64_t now = kNoon;

 private:
  LocalServerFixture fixture_;
  std::string token_;
};

std::set<std::string> Keys(const json& offers) {
  std::set<std::string> keys;
  for (const json& o : offers)
    keys.insert(std::to_string(o.value("item_primary_type", -1)) + "/" +
                std::to_string(o.value("item_secondary_type", -1)) + "/" + std::to_string(o.value("skin_id", -1)));
  return keys;
}

TEST(MarketOfferDrawTest, TheDayDrawsFromSkinsNotOwnedAndAFreeRequestAgainKeepsThem) {
  OfferServer s;
  // Everything is owned but three skins, one of each kind.
  s.state().Update([](Records& doc) {
    json& farm = FarmUserRecordIn(doc, "u1");
    for (const PricedSkin& p : MarketSkinPriceList()) {
      const bool open = (p.item_primary_type == wire::kKindBuildingSkin && p.item_secondary_type == 1 && p.skin_id == 7) ||
                        (p.item_primary_type == wire::kKindSheepSkin && p.skin_id == 4) ||
                        (p.item_primary_type == wire::kKindDecorationSkin && p.item_secondary_type == 0 && p.skin_id == 9);
      if (open) continue;
      if (p.item_primary_type == wire::kKindBuildingSkin)
        farm[kFarmBuildingSkinsKey].push_back({{"building_type", p.item_secondary_type}, {"building_skin_id", p.skin_id}});
      else if (p.item_primary_type == wire::kKindSheepSkin)
        farm[kFarmSheepSkinsKey].push_back({{"sheep_skin_id", p.skin_id}});
      else
        farm["decoration_skins"].push_back({{"decoration_type", p.item_secondary_type}, {"decoration_skin_id", p.skin_id}});
    }
  });
  RouteAnswer first = s.Refresh(false, "rid-1");
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_EQ(Keys(first.body["user_market_offer_items"]), (std::set<std::string>{"0/1/7", "1/0/4", "3/0/9"}));
  EXPECT_EQ(first.body["times_market_offers_updated_today"], 1);
  EXPECT_EQ(first.body["last_date_market_offer_items_updated"], eng::DateTime::FromUnixMs(kNoon - kDayMs / 2).ToIso8601());

  s.now += 3'600'000;
  RouteAnswer again = s.Refresh(false, "rid-2");
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.body["user_market_offer_items"], first.body["user_market_offer_items"]);
  EXPECT_EQ(again.body["times_market_offers_updated_today"], 1);
}

TEST(MarketOfferDrawTest, AFullListIsDistinctAndPricedFromTheServersList) {
  OfferServer s;
  RouteAnswer a = s.Refresh(false, "rid-1");
  ASSERT_EQ(a.status, 200);
  const json& offers = a.body["user_market_offer_items"];
  ASSERT_EQ(offers.size(), static_cast<size_t>(wire::kOffersPerDay));
  EXPECT_EQ(Keys(offers).size(), offers.size());
  for (const json& o : offers) {
    const int full = std::stoi(o.value("price_currency_count", "0"));
    const int charged = std::stoi(o.value("discounted_price_currency_count", "0"));
    const std::string discount = o.value("discount_percentage", "");
    if (discount == wire::kNoDiscountText) EXPECT_EQ(charged, full);
    else EXPECT_EQ(charged, full - full * std::stoi(discount) / 100);
  }
}

TEST(MarketOfferRefreshTest, TheDaysBudgetChargesFiveGemsPerPaidUpdateExceptAPremiumMembersSecond) {
  struct Step {
    bool pay;
    int status;
    int times;     // times_market_offers_updated_today after it (when answered)
    int gemsLeft;  // of 12
  };
  struct Case {
    const char* what;
    int tier;
    std::vector<Step> steps;
  } cases[] = {
      {"not premium", 0, {{true, 409, 0, 12}, {false, 200, 1, 12}, {true, 200, 2, 7}, {true, 200, 3, 2}, {true, 409, 3, 2}}},
      {"premium", 1, {{false, 200, 1, 12}, {true, 200, 2, 12}, {true, 200, 3, 7}, {true, 200, 4, 2}, {true, 409, 4, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OfferServer s;
    s.SetAccount({{"top_vip_tier", c.tier}, {"currencies", {{"gem", "12"}}}});
    int id = 0;
    json lastOffers;
    for (const Step& step : c.steps) {
      RouteAnswer a = s.Refresh(step.pay, "rid-" + std::to_string(++id));
      EXPECT_EQ(a.status, step.status) << a.body.dump();
      if (a.status == 200) {
        EXPECT_EQ(a.body["times_market_offers_updated_today"], step.times);
        EXPECT_NE(a.body["user_market_offer_items"], lastOffers);  // every update draws again
        lastOffers = a.body["user_market_offer_items"];
      } else {
        EXPECT_EQ(a.code, wire::kCodeOffersOutOfDate);
      }
      EXPECT_EQ(s.Balance("gem"), eng::Decimal(step.gemsLeft));
    }
  }
  // 4 gems: refused for the balance, nothing taken and the count stays.
  OfferServer s;
  s.SetAccount({{"currencies", {{"gem", "4"}}}});
  ASSERT_EQ(s.Refresh(false, "rid-a").status, 200);
  RouteAnswer refused = s.Refresh(true, "rid-b");
  EXPECT_EQ(refused.status, 402);
  EXPECT_EQ(refused.code, protocol::kCodeNotEnoughCurrency);
  EXPECT_EQ(s.Balance("gem"), eng::Decimal(4));
  EXPECT_EQ(s.Refresh(false, "rid-c").body["times_market_offers_updated_today"], 1);
  EXPECT_EQ(s.Refresh(false, "rid-d").status, 200);
  EXPECT_EQ(s.Post(wire::kRefreshPath, {{wire::kFieldPayToRefresh, "yes"}}, "rid-e").code, wire::kCodeInvalidRefresh);
}

TEST(MarketOfferRefreshTest, ANewServerDayStartsTheBudgetAgain) {
  OfferServer s;
  s.SetAccount({{"currencies", {{"gem", "20"}}}});
  ASSERT_EQ(s.Refresh(false, "rid-1").status, 200);
  ASSERT_EQ(s.Refresh(true, "rid-2").status, 200);
  ASSERT_EQ(s.Refresh(true, "rid-3").status, 200);
  s.now += kDayMs;
  RouteAnswer next = s.Refresh(false, "rid-4");
  ASSERT_EQ(next.status, 200);
  EXPECT_EQ(next.body["times_market_offers_updated_today"], 1);
  EXPECT_EQ(next.body["last_date_market_offer_items_updated"],
            eng::DateTime::FromUnixMs(kNoon + kDayMs / 2).ToIso8601());
  EXPECT_EQ(s.Balance("gem"), eng::Decimal(10));
  // The app-user record serves the same day and count.
  json appUser;
  s.state().Read([&](const Records& doc) { AddMarketOfferFieldsToAppUser(doc, "u1", s.now, appUser); });
  EXPECT_EQ(appUser["pellowvarne_user"]["times_market_offers_updated_today"], 1);
  EXPECT_EQ(appUser["pellowvarne_user"]["last_date_market_offer_items_updated"],
            next.body["last_date_market_offer_items_updated"]);
}

class MarketOfferPurchaseTest : public ::testing::Test {
 protected:
  MarketOfferPurchaseTest() {
    s_.SetAccount({{"currencies", {{"gem", "1000"}, {"cash", "100000"}}}});
    // Today's objectives hold one for buying a market offer.
    s_.state().Update([&](Records& doc) {
      json& record = SettledObjectivesIn(doc, "u1", s_.now);
      record["objectives"].push_back({{"objective_id", 900},
                                      {"objective_type", protocol::daily_objectives::kTypeBuyMarketOffer},
                                      {"secondary_type", 0},
                                      {"time_category", 0},
                                      {"current_score", 0},
                                      {"target_score", 2},
                                      {"collected", false}});
    });
    RouteAnswer a = s_.Refresh(false, "rid-draw");
    EXPECT_EQ(a.status, 200);
    offers_ = a.body["user_market_offer_items"];
  }
  // The first offer of that kind.
  json OfferOf(int kind) {
    for (const json& o : offers_)
      if (o.value("item_primary_type", -1) == kind) return o;
    return json();
  }

  OfferServer s_;
  json offers_;
};

TEST_F(MarketOfferPurchaseTest, ABoughtOfferIsGrantedOnceAtTheStoredPriceWithTheObjectiveInTheSameReply) {
  ASSERT_FALSE(offers_.empty());
  const json offer = offers_[0];
  const std::string currency = offer["price_currency_name"];
  const eng::Decimal before = s_.Balance(currency.c_str());
  // A price in the form is not read.
  RouteAnswer a = s_.Buy(offer, "rid-buy", {{"discounted_price_currency_count", "0"}});
  ASSERT_EQ(a.status, 200) << a.body.dump();
  const eng::Decimal price = *eng::Decimal::Parse(offer.value("discounted_price_currency_count", ""));
  EXPECT_EQ(s_.Balance(currency.c_str()), before - price);
  ASSERT_EQ(a.body["updated_currency_info"].size(), 1u);
  EXPECT_EQ(a.body["updated_currency_info"][0]["name"], currency);
  EXPECT_EQ(a.body[protocol::daily_objectives::kUpdatedObjectivesKey],
            json::parse(R"([{"objective_id":900,"current_score":1}])"));
  const char* counterKey = offer["item_primary_type"] == wire::kKindBuildingSkin ? wire::kBuildingsInventorySaveCounterKey
                           : offer["item_primary_type"] == wire::kKindSheepSkin  ? wire::kSheepsInventorySaveCounterKey
                                                                                  : wire::kDecorationsInventorySaveCounterKey;
  EXPECT_EQ(a.body[counterKey], 1);
  const json farm = s_.Farm();
  EXPECT_EQ(farm[counterKey], 1);
  EXPECT_TRUE(FarmOwnsSkin(farm, offer["item_primary_type"], offer["item_secondary_type"], offer["skin_id"]));

  // The same request again (its answer lost): the kept answer, charged once.
  RouteAnswer again = s_.Buy(offer, "rid-buy", {{"discounted_price_currency_count", "0"}});
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, a.body);
  EXPECT_EQ(s_.Balance(currency.c_str()), before - price);
  // A new request for it: owned.
  RouteAnswer owned = s_.Buy(offer, "rid-buy-2");
  EXPECT_EQ(owned.status, 409);
  EXPECT_EQ(owned.code, wire::kCodeOfferAlreadyOwned);
  EXPECT_EQ(s_.Farm(), farm);
}

TEST_F(MarketOfferPurchaseTest, EachKindGoesIntoItsOwnInventory) {
  struct Case {
    int kind;
    const char* list;
    const char* idKey;
  } cases[] = {{wire::kKindBuildingSkin, kFarmBuildingSkinsKey, "building_skin_id"},
               {wire::kKindSheepSkin, kFarmSheepSkinsKey, "sheep_skin_id"},
               {wire::kKindDecorationSkin, "decoration_skins", "decoration_skin_id"}};
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const json offer = OfferOf(c.kind);
    if (offer.is_null()) continue;  // the draw did not hold this kind today
    ASSERT_EQ(s_.Buy(offer, "rid-kind-" + std::to_string(++id)).status, 200);
    const json farm = s_.Farm();
    const json& owned = farm[c.list];
    ASSERT_TRUE(owned.is_array());
    EXPECT_EQ(owned.back()[c.idKey], offer["skin_id"]);
    EXPECT_EQ(owned.back()["header_text"], offer["header_text"]);
  }
  EXPECT_GE(id, 2) << "the day's draw should hold at least two kinds";
}

TEST_F(MarketOfferPurchaseTest, UnknownExpiredOrUnaffordableOffersAreRefusedAndChangeNothing) {
  const json offer = offers_[0];
  json unknown = offer;
  unknown["skin_id"] = 999;
  const json farm = s_.Farm();
  RouteAnswer a = s_.Buy(unknown, "rid-u");
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.code, wire::kCodeOfferNotFound);
  EXPECT_EQ(s_.Post(wire::kPurchasePath, {{wire::kFieldItemPrimaryType, "x"}}, "rid-bad").code, wire::kCodeOfferNotFound);

  s_.SetAccount({{"currencies", {{"gem", "1"}, {"cash", "1"}}}});
  RouteAnswer poor = s_.Buy(offer, "rid-p");
  EXPECT_EQ(poor.status, 402);
  EXPECT_EQ(poor.code, protocol::kCodeNotEnoughCurrency);

  s_.SetAccount({{"currencies", {{"gem", "1000"}, {"cash", "100000"}}}});
  s_.now += kDayMs;  // yesterday's offers
  RouteAnswer expired = s_.Buy(offer, "rid-e");
  EXPECT_EQ(expired.status, 409);
  EXPECT_EQ(expired.code, wire::kCodeOffersOutOfDate);
  EXPECT_EQ(s_.Farm(), farm);
  EXPECT_EQ(s_.Balance("gem"), eng::Decimal(1000));
}

TEST(MarketOfferRestartTest, APurchaseSentAgainAfterARestartIsChargedOnce) {
  TempFolder folder;
  const auto file = folder.path() / "state.db";
  json offer, first;
  {
    OfferServer s(std::make_shared<State>(file));
    s.SetAccount({{"currencies", {{"gem", "1000"}, {"cash", "100000"}}}});
    offer = s.Refresh(false, "rid-draw").body["user_market_offer_items"][0];
    RouteAnswer a = s.Buy(offer, "rid-buy");
    ASSERT_EQ(a.status, 200);
    first = a.body;
  }
  OfferServer s(std::make_shared<State>(file));
  const std::string currency = offer["price_currency_name"];
  const eng::Decimal after = s.Balance(currency.c_str());
  RouteAnswer again = s.Buy(offer, "rid-buy");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, first);
  EXPECT_EQ(s.Balance(currency.c_str()), after);
}

}  // namespace
}  // namespace sheep::server
