// The certificate panel's single view and the star purchase: the rows of the
// next star's needs, the price button, the optimistic purchase and what each
// answer leaves; then one purchase against the local server whose first
// answer is lost.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/net/curl_transport.h"
#include "engine/runtime/clock.h"
#include "farm/cert_scene.h"
#include "market/market_manager_script.h"
#include "protocol/certificates.h"
#include "protocol/farm.h"
#include "server/all_routes.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/farm_state.h"
#include "server/farm_tables.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"
#include "farm/farm_test_parts.h"
#include "support/scripted_transport.h"

using namespace sheep;
using testing_support::FieldOf;
namespace wire = protocol::certificates;
namespace farm_wire = protocol::farm;

namespace {

constexpr const char* kCert = farm_wire::kCertBeautifulFarmsComitee;

// Three stars: the first needs the farm house at 3 and the barn at 2 and
// costs cash and planks; the last needs nothing.
constexpr const char* kTable = R"({"beautiful_farms_comitee_cert":{"cert_star_levels":[
  {"needed_stats":[{"name":"FarmHouseLevel","count":"3"},{"name":"BarnLevel","count":"2"}],
   "star_claim_price_currency":[{"name":"cash","count":"100"},{"name":"wooden_plank","count":"2"}]},
  {"needed_stats":[{"name":"FarmHouseLevel","count":"3"}],"star_claim_price_currency":[{"name":"cash","count":"200"}]},
  {"star_claim_price_currency":[{"name":"cash","count":"300"}]}]}})";

using Record = UserBuildingsInfoResult_UserBuildingInfoObject;
// Sets the two fields that matter to these tests, the kind and the level, and leaves the others at
// their defaults.
Record Building(int kind, int level) {
  Record r;
  r.building_type = kind;
  r.level = level;
  return r;
}

// Runs the certificate scene on a scripted transport with a signed-in guest. The player starts
// with no stars, the farm house at 3, the barn at 2, 5000 cash and 10 wooden planks, so the first
// star can be bought unless a test changes something.
class CertPanelsTest : public testing_support::ScriptedFarmSceneTest {
 protected:
  void SetUp() override {
    // Registered before LoadSceneNow, which finds the scene by this name.
    eng::World::RegisterScene("CertPanels", [](eng::SceneBuilder& b) {
      testing_support::BuildCertScene(b, {testing_support::kEconomyApp});
    });
    UseScriptedTransport();
    engine->world().LoadSceneNow("CertPanels");
    account().appserverurl = testing_support::kEconomyApp;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user.emplace().user_id = "u1";
    AppUserObject app;
    app.pellowvarne_user.user_id = "u1";
    app.user_currency_info = {"5000", "10", "0", "0", "10"};
    data().appUser = app;
    data().general_building_level_info.emplace();
    data().game_type_leagues_info.emplace();
    data().farm_cert_stars_info = eng::json::Read<GameGeneralCertStarLevelsInfo>(eng::json::Json::parse(kTable));
    // The order matters: SetBarnLevel writes to index 1, which is the kind 2 building.
    data().saved_user_buildings_info.emplace().user_buildings_info = {Building(1, 3), Building(2, 2)};
    engine->Frame();
    // Copies the balances from the app user into the currency script, so it has to follow the
    // assignment of appUser. Amount reads the script and not the app user.
    currencies().InitCurrencyFromAppUser();
  }
  FarmCertStarsScript& certs() { return *engine->world().FindRoot("CertStars")->Get<FarmCertStarsScript>(); }
  CurrencyFunctionsScript& currencies() {
    return *engine->world().FindRoot("Currency")->Get<CurrencyFunctionsScript>();
  }
  // Returns a reference, so tests can set the number of stars as well as read it.
  int& stars() { return data().appUser->user_cert_stars_info.beautiful_farms_comitee_stars; }
  void SetBarnLevel(int level) { data().saved_user_buildings_info->user_buildings_info[1].level = level; }
  std::string Amount(const char* key) { return currencies().GetCurrencyAmount(key).ToString(); }
  // Counts requests whose address ends in the path, whichever host they went to. Tests compare it
  // with zero, one or an earlier count.
  int Sent(const char* path) const {
    int n = 0;
    for (const auto& r : net->sent()) n += r.url.ends_with(path) ? 1 : 0;
    return n;
  }
  std::string Dialogs() { return testing_support::TextsUnder(engine->world().FindRoot("Canvas")); }
  // An empty reference counts as hidden, so a node the scene does not have cannot pass as shown.
  // The node's own switch is read, not those of its parents.
  bool Shown(const eng::Ref<eng::Node>& node) { return node && node->activeSelf(); }
  int ShownStars() {
    int n = 0;
    for (const auto& s : certs().singleCertView_AdditionalStarsList) n += Shown(s) ? 1 : 0;
    return n;
  }
  // The parts of a need's row go by index: 1 is the level needed, 2 the level reached, 3 and 4
  // take the colour, and 5 is switched on when the need is met.
  std::string PartText(eng::Node& row, size_t i) {
    return row.Get<EasyFindInParent>()->Part(i)->Get<eng::ui::Text>()->text();
  }
  eng::Color PartColor(eng::Node& row, size_t i) {
    return row.Get<EasyFindInParent>()->Part(i)->Get<eng::ui::Graphic>()->color;
  }
  // Starts the purchase and runs frames until the call has ended, for at most 60 seconds. A
  // refused purchase has to end as well, or this fails.
  void Buy() {
    eng::RoutineHandle call = certs().BuyFarmCertNextLevelCall(kCert);
    ASSERT_TRUE(engine->RunUntil([&] { return !call.Running(); }, 60));
  }

};

// Colour parts are written as bytes over 255, the form in which the rows hold them; the comparison
// is exact. Red marks an unmet need and green a met one.
const eng::Color kRed{123 / 255.f, 35 / 255.f, 41 / 255.f, 174 / 255.f};
const eng::Color kGreen{50 / 255.f, 77 / 255.f, 35 / 255.f, 174 / 255.f};

TEST_F(CertPanelsTest, TheSingleViewShowsTheNeedsAndEitherTheHintThePriceOrTheMaxNote) {
  // The farm house meets its need exactly; the barn is one level short.
  SetBarnLevel(1);
  certs().OpenSingleCertView(kCert);
  FarmCertStarsScript& c = certs();
  // An assertion, since the next two lines index the rows. They come in the order of the table,
  // the farm house before the barn.
  ASSERT_EQ(c.singleCertViewObjectiveRows.size(), 2u);
  eng::Node& house = *c.singleCertViewObjectiveRows[0];
  eng::Node& barn = *c.singleCertViewObjectiveRows[1];
  EXPECT_EQ(PartText(house, 1), "3");
  EXPECT_EQ(PartText(house, 2), "3");
  EXPECT_EQ(PartColor(house, 3), kGreen);
  EXPECT_EQ(PartColor(house, 4), kGreen);
  EXPECT_TRUE(house.Get<EasyFindInParent>()->Part(5)->activeSelf());
  EXPECT_EQ(PartText(barn, 1), "2");
  EXPECT_EQ(PartText(barn, 2), "1");
  EXPECT_EQ(PartColor(barn, 3), kRed);
  EXPECT_FALSE(barn.Get<EasyFindInParent>()->Part(5)->activeSelf());
  // One of three things is shown at a time: the hint, the purchase button or the top-level note.
  // Each opening below checks that the other two are off.
  EXPECT_TRUE(Shown(c.singleCertView_completeTheObjectivesInfoText));
  EXPECT_FALSE(Shown(c.singleCertView_purchaseButton));
  EXPECT_FALSE(Shown(c.singleCertView_certIsAtMaxLevelInfoText));
  EXPECT_TRUE(Shown(c.farmCertsPanelSingleCertView));
  EXPECT_FALSE(Shown(c.farmCertsPanelAllListView));
  EXPECT_EQ(c.currentlyViewingSingleCertName, kCert);

  // Both needs met: the price of both currencies, in table order.
  SetBarnLevel(2);
  // The view works out its rows and button when it is opened, so a changed level shows after
  // opening it again.
  certs().OpenSingleCertView(kCert);
  EXPECT_TRUE(Shown(c.singleCertView_purchaseButton));
  EXPECT_FALSE(Shown(c.singleCertView_completeTheObjectivesInfoText));
  // Built with the same formatter and separator as the panel, so the test fixes the order and the
  // joining of the two prices and not how a number is written.
  const std::string price = MarketManagerScript::FormatCurrencyAmountText("cash", eng::Decimal(100)) +
                            FarmCertStarsScript::kPriceSeparator +
                            MarketManagerScript::FormatCurrencyAmountText("wooden_plank", eng::Decimal(2));
  // The button's text is read after a frame has passed.
  engine->Frame();
  EXPECT_EQ(c.singleCertView_purchaseButtonText->Get<eng::ui::Text>()->text(), "Buy for " + price);
  EXPECT_EQ(c.singleCertViewObjectiveRows.size(), 2u) << "the rows of the last opening are gone";

  // The top star, whose level needs nothing: the note, no rows, no button.
  stars() = 3;
  // The table has three levels, so with three stars there is no next one to buy and the first
  // star's two rows must be gone.
  certs().OpenSingleCertView(kCert);
  EXPECT_TRUE(Shown(c.singleCertView_certIsAtMaxLevelInfoText));
  EXPECT_FALSE(Shown(c.singleCertView_purchaseButton));
  EXPECT_FALSE(Shown(c.singleCertView_completeTheObjectivesInfoText));
  EXPECT_TRUE(c.singleCertViewObjectiveRows.empty());
  EXPECT_EQ(ShownStars(), 3);
  EXPECT_EQ(c.singleCertView_starCountText->Get<eng::ui::Text>()->text(), "3");

  // The list view from the single view: the name is forgotten, so the same
  // certificate opens scrolled to the top again.
  certs().OpenFarmCertsPanel();
  EXPECT_TRUE(Shown(c.farmCertsPanelAllListView));
  EXPECT_FALSE(Shown(c.farmCertsPanelSingleCertView));
  EXPECT_TRUE(Shown(c.certPanelCloseAllButton));
  EXPECT_FALSE(Shown(c.certPanelCloseSingleButton));
  EXPECT_TRUE(c.currentlyViewingSingleCertName.empty());
}

TEST_F(CertPanelsTest, APurchasePaysAndAddsTheStarFirstThenTakesTheServersBalances) {
  // The answer carries the totals that the client works out for itself: 5000 less 100 is 4900 and
  // 10 less 2 is 8. Its "change" fields must not be taken off a second time.
  net->On("POST", std::string("*") + wire::kBuyCertStarPath)
      .Reply(200, R"({"updated_currency_info":[{"name":"cash","count":"4900","change":"-100"},
                                               {"name":"wooden_plank","count":"8","change":"-2"}]})");
  certs().OpenSingleCertView(kCert);
  // The call runs up to its wait for the server before it returns, so the star and the lower
  // balances can be checked before a frame passes.
  eng::RoutineHandle call = certs().BuyFarmCertNextLevelCall(kCert);
  EXPECT_EQ(stars(), 1) << "before the answer";
  EXPECT_EQ(Amount("cash"), "4900");
  EXPECT_EQ(Amount("wooden_plank"), "8");
  ASSERT_TRUE(engine->RunUntil([&] { return !call.Running(); }, 60));
  ASSERT_EQ(Sent(wire::kBuyCertStarPath), 1);
  // The request names the certificate by the same key as the panel does.
  EXPECT_EQ(FieldOf(net->LastSentTo(wire::kBuyCertStarPath).form, wire::kFieldCertName), kCert);
  EXPECT_EQ(stars(), 1);
  EXPECT_EQ(Amount("cash"), "4900");
  EXPECT_EQ(ShownStars(), 1);
  // The open view is redrawn after the purchase: the second star needs just the farm house, so two
  // rows become one.
  EXPECT_EQ(certs().singleCertViewObjectiveRows.size(), 1u) << "the next star's needs";
}

TEST_F(CertPanelsTest, NothingIsPaidOrSentWhenAStarCannotBeBoughtNow) {
  // Each case sets the stars, the barn and the planks afresh, so none depends on what the one
  // before it left. The prompt is expected just where a currency is short, not for an unmet need
  // or a missing next level.
  struct Case {
    const char* name;
    int stars, barn;
    const char* planks;
    bool prompt;
  } cases[] = {
      {"a need unmet", 0, 1, "10", false},
      {"the top star", 3, 2, "10", false},
      {"the second currency short", 0, 2, "1", true},
  };
  // Nothing in the loop closes a dialog, so a prompt from one case could still be found in the
  // next. The one case that prompts is therefore last.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    stars() = k.stars;
    SetBarnLevel(k.barn);
    data().appUser->user_currency_info.wooden_plank = k.planks;
    // Needed after writing the app user's planks, because the purchase looks at the currency
    // script's balances.
    currencies().InitCurrencyFromAppUser();
    const std::string before = Dialogs();
    Buy();
    EXPECT_EQ(Sent(wire::kBuyCertStarPath), 0);
    EXPECT_EQ(stars(), k.stars);
    // In the last case the cash would do but 1 plank does not cover 2. The cash must stay at 5000,
    // so both currencies are checked before either is taken.
    EXPECT_EQ(Amount("cash"), "5000");
    EXPECT_EQ(Amount("wooden_plank"), k.planks);
    engine->RunFor(0.5);
    EXPECT_EQ(Dialogs().find("Not enough currencies") != std::string::npos, k.prompt);
  }
}

TEST_F(CertPanelsTest, AShortBalanceRefusalPromptsRepairsAndReopensTheViewLater) {
  // The client believes it can pay, so the request goes out and the refusal comes from the server
  // with its own error code. That is a different path from the local check in the test above.
  net->On("POST", std::string("*") + wire::kBuyCertStarPath)
      .Reply(402, std::string(R"({"errors":{"code":")") + protocol::kCodeNotEnoughCurrency + "\"}}");
  // Counted before the purchase, so that fetches made while the scene was starting are not taken
  // for the repair.
  const int fetches = Sent(farm_wire::kUserBuildingsInfoPath);
  Buy();
  engine->RunFor(0.5);
  EXPECT_NE(Dialogs().find("Not enough currencies"), std::string::npos);
  EXPECT_GE(Sent(farm_wire::kUserBuildingsInfoPath) - fetches, 1) << "the buildings are fetched again";
  // Closed by hand to make the reopening visible. Half a second has passed already; two more make
  // 2.5, still short of three, and one more makes 3.5, by which time the view is back.
  certs().farmCertsPanelSingleCertView->SetActive(false);
  engine->RunFor(2);
  EXPECT_FALSE(Shown(certs().farmCertsPanelSingleCertView));
  engine->RunFor(1);
  EXPECT_TRUE(Shown(certs().farmCertsPanelSingleCertView)) << "three seconds after the refusal";
}

// The purchase against the local server: the first answer is lost after the
// server applied it, the road retries with the same request id, and the
// player pays once.
class CertPurchaseLoopbackTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    // The control option goes with the returned gate, through which the test later scripts a lost
    // answer.
    gate = server::RegisterAllRoutes(server.server(), {.control = true});
    // The guest has to be known to the server before the client is signed in with the same token
    // and user id further down.
    server::AddGuest(server->state(), "refresh-secret-9", "u9");
    // Real sockets need real time, so the engine is started again on the system clock. The
    // transport and the scene come after this because they belong to the new engine.
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    engine->SetTransport(std::make_shared<eng::CurlTransport>());
    eng::World::RegisterScene("CertLoopback", [this](eng::SceneBuilder& b) {
      testing_support::BuildCertScene(b, {server->AppBase(0), server->AppBase(1)}, {server->WebsiteBase(0)});
    });
    engine->world().LoadSceneNow("CertLoopback");
    testing_support::RestoreSignedInGuest(data(), "refresh-secret-9", "w-u9", "u9");
    // Gives the server's record what the purchase will be checked against. The client's own
    // balances arrive later, through its first call.
    server->state().Update([&](sheep::server::Records& doc) {
      server::AppAccountRecordIn(doc, "u9", hub().appid) = {
          {"currencies", {{"cash", "5000"}, {"gem", "50"}, {"light_bulb", "5"}}}};
      // What the sheep education fund's first star needs: 10 building levels and an owned building skin.
      nlohmann::json& farm = server::FarmUserRecordIn(doc, "u9");
      (*server::FindFarmBuilding(farm, 1, 0))["level"] = 10;
      farm[server::kFarmBuildingSkinsKey] = {{{"building_type", 1}, {"building_skin_id", 3}}};
    });
    engine->Frame();
  }
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  FarmCertStarsScript& certs() { return *engine->world().FindRoot("CertStars")->Get<FarmCertStarsScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  // Reads the balance from the server's record, so a double charge would show even if the client's
  // own number looked right. It goes through Update because AppAccountRecordIn is handed the
  // writable document.
  std::string ServerCash() {
    std::string cash;
    server->state().Update([&](sheep::server::Records& doc) {
      cash = server::CurrencyBalance(server::AppAccountRecordIn(doc, "u9", hub().appid), "cash").ToString();
    });
    return cash;
  }
  // A missing user record or a missing star field counts as 0; -1 would mean that the reading
  // function was not run.
  int ServerStars() {
    int stars = -1;
    server->state().Read([&](const sheep::server::Records& doc) {
      const nlohmann::json* farm = server::FindFarmUserRecord(doc, "u9");
      stars = farm ? farm->value("user_cert_stars_info", nlohmann::json::object())
                         .value("sheep_education_fund_stars", 0)
                   : 0;
    });
    return stars;
  }

  LocalServerFixture server;
  std::shared_ptr<server::RoadGate> gate;
};

TEST_F(CertPurchaseLoopbackTest, ALostAnswerIsRetriedWithTheSameRequestIdAndChargesOnce) {
  eng::LogCapture log;
  auto* account = engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
  account->FirstCallToAppServers(false);
  // Waits for both things the purchase needs, the table of stars and the balances. On a timeout
  // the captured log is printed with the failure.
  ASSERT_TRUE(engine->RunUntil(
      [&] { return data().farm_cert_stars_info && !data().appUser->user_currency_info.cash.empty(); }, 30))
      << log.All();
  // The server's table; the client's own check of the needs is passed here
  // (this scene fetches no owned skins), the server checks them itself.
  data().farm_cert_stars_info->sheep_education_fund_certificate.cert_star_levels.at(0).needed_stats.clear();

  // Set after the sign-in and for one time only: the first purchase is applied and its answer
  // dropped, and the retry gets through.
  gate->SetScript(server::LocalServer::Kind::App, wire::kBuyCertStarPath,
                  {.drop = true, .dropAfterApply = true, .times = 1});
  eng::RoutineHandle call = certs().BuyFarmCertNextLevelCall(farm_wire::kCertSheepEducationFund);
  ASSERT_TRUE(engine->RunUntil([&] { return !call.Running(); }, 60)) << log.All();
  // One charge takes the 5000 down to 2000. The star count has to agree: 1 shows that the retry
  // did not add a second star.
  EXPECT_EQ(ServerCash(), "2000") << "applied once, not twice";
  EXPECT_EQ(ServerStars(), 1);
  // The client paid in advance and then took the retried answer, so its own copies must end at the
  // server's numbers.
  EXPECT_EQ(data().appUser->user_currency_info.cash, "2000");
  EXPECT_EQ(data().appUser->user_cert_stars_info.sheep_education_fund_stars, 1);
}

}  // namespace
