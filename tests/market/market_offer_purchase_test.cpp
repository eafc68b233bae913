// The buy-skin prompt of a daily offer, the offer's purchase, and the account
// refresh that an unanswered change starts once the app server answers again.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "barn_audio/barn_audio_records.h"
#include "daily/daily_objectives_manager_script.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/anim/sprite_skin.h"
#include "engine/gfx/painter.h"
#include "engine/platform/assets.h"
#include "engine/platform/files.h"
#include "farm/buildings_database_script.h"
#include "farm/cert_records.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_test_parts.h"
#include "gameplay/game_sheep_object_script.h"
#include "market/market_manager_script.h"
#include "market/market_test_scene.h"
#include "protocol/common.h"
#include "protocol/market.h"
#include "protocol/market_offers.h"
#include "ui/easy_find_in_parent.h"

using sheep::GameSheepObjectScript;
using sheep::MarketManagerScript;
using sheep::TextType;
using testing_support::FieldOf;
using testing_support::TextsUnder;
using Offer = sheep::UserMarketOfferItemsResult_UserMarketOfferItem;
namespace wire = protocol::market_offers;

namespace {

// The leading star makes the scripted rule match the path whatever server address stands before
// it, so these tests need not know the scene's base addresses.
std::string Url(const char* path) { return std::string("*") + path; }
// Gives the error shape that the refusal tests answer with: for the code "x" the body is
// {"errors":{"code":"x","message":"no"}}. The code is pasted in unescaped, so it must not hold
// quotes or backslashes.
std::string ErrorBody(const char* code) { return std::string(R"({"errors":{"code":")") + code + R"(","message":"no"}})"; }

// A skin of one kind priced in gems.
Offer MakeOffer(int kind, int secondary, int type, int skin, int price) {
  // Fields not set here keep their defaults. Prices and the discount are texts, as the record
  // holds them, while kinds and ids are numbers.
  Offer o;
  o.item_primary_type = kind;
  o.item_secondary_type = secondary;
  o.building_type = type;
  // The same number goes into all four id fields, so a test gets the skin it asked for whichever
  // of them the code reads for that kind.
  o.building_skin_id = o.decoration_skin_id = o.sheep_skin_id = o.skin_id = skin;
  // Kind 0 with skin 1 becomes "Offer 0/1". The tests look for this text to tell whether a dialog
  // shows the item. The localization key depends on the skin number alone.
  o.header_text = "Offer " + std::to_string(kind) + "/" + std::to_string(skin);
  o.header_text_localization_key = "offer_key_" + std::to_string(skin);
  o.price_currency_name = "gem";
  // Full and discounted price are equal, so a purchase costs the same whichever is read, and 120
  // in a test means a charge of 120.
  o.price_currency_count = o.discounted_price_currency_count = std::to_string(price);
  o.discount_percentage = wire::kNoDiscountText;
  return o;
}

// One certificate of one star whose point gives a decoration and the hotel.
constexpr const char* kCertTable = R"({
  "beautiful_farms_comitee_cert":{"cert_star_levels":[{"star_claim_price_currency":[{"name":"cash","count":"1"}]}]},
  "cert_rewards_for_levels":[{"for_level":1,"award_type":"Decoration","award_count":1},
                             {"for_level":1,"award_type":"Hotel","award_count":1}]})";

class OfferPurchaseTest : public testing_support::MarketSceneTest {
 protected:
  void SetUp() override {
    MarketSceneTest::SetUp();
    // The folder has to be set first, because WritePicture puts its files under the same path that
    // the asset loader then reads from.
    eng::assets::SetFolder(dataFolder / "assets");
    RegisterSheepSkin("farm/sheep/skin_03");
    WritePicture("farm/buildings/6/skin_01.png");
    WritePicture("farm/decorations/skin_01.png");
    sheep::MainScript& h = hub();
    // The farm manager comes before the certificate stars script, which is registered in a field
    // of the farm and so needs a live one.
    farm = &sheep::AddManager<testing_support::ManualFarm>(eng::NewObject("Farm"), h,
                                                            &sheep::MainScript::farmManagerScript);
    farm->buildingDatabaseScript = &eng::NewObject("Catalogue").Add<sheep::BuildingsDatabaseScript>();
    certs = &sheep::AddManager(eng::NewObject("Stars"), h, *farm, &sheep::FarmManagerScript::farmCertStarsScript);
    sheep::AddManager(eng::NewObject("Objectives"), h, &sheep::MainScript::dailyObjectivesManagerScript);
    // The three inventories start empty with different counters, 3, 5 and 7. A test can then tell
    // which one a purchase raised (3 to 4, 5 to 6 or 7 to 8) and that the others stayed.
    data().user_building_skins_inventory_result.emplace().buildings_inventory_save_counter = 3;
    data().user_sheep_skins_inventory_result.emplace().sheeps_inventory_save_counter = 5;
    data().user_decoration_skins_inventory_result.emplace().decorations_inventory_save_counter = 7;
    // Without this entry the received-items sound would have no clip, and the check of the last
    // played clip would have nothing to compare.
    sounds().soundEffectsList.push_back({MarketManagerScript::kReceivedItemsSound, "received_items.wav", 1});
    engine->Step();
  }

  // The template is built from code, so no sheep asset file is needed. The address must match the
  // one that the market derives for sheep skin 3, the skin used in the sheep offers here.
  static void RegisterSheepSkin(const std::string& address) {
    // As the catalogue's sheep templates are: part 0 is the rig.
    eng::assets::RegisterTemplate(address, [](eng::SceneBuilder& b, eng::Node& parent) -> eng::Node& {
      eng::Node& skin = b.Object("SheepSkin", &parent, false);
      eng::Node& rig = b.Object("Rig", &skin);
      b.Add<eng::SpriteRenderer>(rig);
      auto& bones = b.Add<eng::SpriteSkin>(rig);
      // The rig gets four walking and two jumping bones as children of its own node. Their order
      // in the list is the order in which they are added here.
      for (const char* bone : {"walk_1", "walk_2", "walk_3", "walk_4", "jump_1", "jump_2"})
        bones.bones.emplace_back(&b.Object(bone, &rig));
      b.Add<sheep::EasyFindInParent>(skin).easyAccess.emplace_back(&rig);
      return skin;
    });
  }
  // Writes a real 4 by 4 PNG, since the building and decoration rows load their picture from a
  // file. The parent folders must be made before the write.
  void WritePicture(const std::string& address) {
    const auto path = dataFolder / "assets" / address;
    eng::files::MakeDirs(path.parent_path());
    eng::Painter p(4, 4);
    p.Clear({0.8f, 0.3f, 0.2f, 1});
    // A fatal assertion in a helper ends just the helper. The test is marked as failed, but SetUp
    // goes on to its next line.
    ASSERT_TRUE(p.WritePng(path));
  }
  // Earns the certificate's one point: a decoration and the hotel.
  void EarnTheFirstPoint() {
    // The table and the star must both be in place before the count, which works from them. The
    // app-user record has to exist already, as it is dereferenced here.
    data().farm_cert_stars_info =
        eng::json::Read<sheep::GameGeneralCertStarLevelsInfo>(eng::json::Json::parse(kCertTable));
    data().appUser->user_cert_stars_info.beautiful_farms_comitee_stars = 1;
    certs->CountEarnedCertAwards("", 0, true);
  }
  void FarmHouseAtLevel(int level) {
    // The last number of a row is the level. The farm house stands second, behind another building
    // at level 4, so code that simply took the first row would read 4 and leave out the hint
    // expected at farm house level 0.
    data().saved_user_buildings_info.emplace().user_buildings_info = {{2, 0, 1, 4}, {1, 0, 1, level}};
  }

  // Each row as "kind:English text" (the two columns joined by "|").
  std::vector<std::string> PromptRows(const Offer& offer) {
    // The result is shared between this function and the coroutine. If the wait below times out,
    // the coroutine may still finish later and write to memory that is alive.
    auto rows = std::make_shared<std::optional<sheep::WarningRows>>();
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // its parameters into its own frame, while captures would vanish with the temporary lambda.
    eng::Spawn([](MarketManagerScript* m, Offer o, std::shared_ptr<std::optional<sheep::WarningRows>> out)
                   -> eng::Task<> { *out = co_await m->BuySkinPromptRows(o); }(&market(), offer, rows));
    engine->RunUntil([&] { return rows->has_value(); }, 5);
    std::vector<std::string> out;
    // A timeout returns an empty list, which no case expects, so it shows up as a failed
    // comparison.
    if (!rows->has_value()) return out;
    for (const auto& row : **rows) {
      if (!row) continue;
      std::string text = row->englishText;
      // The bar goes between parts and not in front of the first: an empty English text with the
      // columns "For" and "Hotel" gives "For|Hotel".
      for (const std::string& column : row->statsTexts) text += (text.empty() ? "" : "|") + column;
      out.push_back(std::to_string(static_cast<int>(row->textType)) + ":" + text);
    }
    return out;
  }
  // One second of engine time is enough for a scripted answer to arrive and its dialogs to open.
  // Tests with failing requests run the engine longer afterwards.
  void Buy(const Offer& offer) {
    market().StartRoutine(market().BuyMarketOfferItemCall(offer), "test purchase");
    engine->RunFor(1);
  }
  // An app-server call that gets an answer, as any feature's would.
  void AnswerOneAppCall() {
    // The rule is good for one request, so each call of this helper stands for exactly one answer
    // of the app server.
    net->On("POST", "*/probe").Reply(200, "{}").Times(1);
    eng::Spawn([](sheep::UserBaseFunctionsScript* a) -> eng::Task<> {
      sheep::AppCallResult r = co_await a->AppCall(sheep::UserBaseFunctionsScript::ServerTypeAppServer, "/probe", {});
      (void)r;
    }(&account()));
    engine->RunFor(1);
  }
  // Accepts a null dialog and passes the null on, so that the caller's own assertion reports the
  // missing sheep.
  GameSheepObjectScript* SheepIn(eng::Node* dialog) {
    return dialog ? dialog->GetInChildren<GameSheepObjectScript>() : nullptr;
  }

  sheep::FarmManagerScript* farm = nullptr;
  sheep::FarmCertStarsScript* certs = nullptr;
};

// Must write a row the way PromptRows does, type number, colon, text, or the expected and actual
// lists would differ in form alone.
std::string R(TextType t, const std::string& text) { return std::to_string(static_cast<int>(t)) + ":" + text; }

TEST_F(OfferPurchaseTest, ThePromptHasTheRowsOfItsKindAndTheHintsOfWhatTheFarmLacks) {
  // The header is left open after "Offer " and each case adds its own kind and skin, such as
  // "0/1".
  const std::string header = R(TextType::HeaderText, "Offer ");
  const std::string notNow = R(TextType::DoubleButton, "Not now");
  const std::string price = R(TextType::DoubleButton, "120 <sprite name=\"gem\">");
  const std::string picture = R(TextType::NormalImage, "");
  const std::string extraHint = R(TextType::NormalText, "Extra buildings open with the levels of your farm house. Build your farm house first.");
  const std::string hotelHint = R(TextType::NormalText, "The hotel is earned with farm certificate stars. This skin can be used once you have it.");
  const std::string decorationHint = R(TextType::NormalText, "Decorations are earned with farm certificate stars. This skin can be used once you have earned one.");
  // Rows are expected in a fixed order: header, picture or model, type, what it is for, hint, then
  // "Not now" and the price. Primary kind 0 is a building, 1 a sheep and 3 a decoration, whose
  // secondary kind tells farm decoration (0) from fence (1). Kinds outside these get the header
  // and the buttons alone.
  struct Case {
    const char* label;
    Offer offer;
    int farmHouseLevel;  // -1: no farm house record
    bool earned;
    std::vector<std::string> rows;
  } cases[] = {
      {"extra building, farm house at 0", MakeOffer(0, 0, 6, 1, 120), 0, false,
       {header + "0/1", picture, R(TextType::StatsSpreadText, "Type|Building skin"),
        R(TextType::StatsSpreadText, "For|Extra building"), extraHint, notNow, price}},
      {"extra building, farm house built", MakeOffer(0, 0, 6, 1, 120), 2, false,
       {header + "0/1", picture, R(TextType::StatsSpreadText, "Type|Building skin"),
        R(TextType::StatsSpreadText, "For|Extra building"), notNow, price}},
      // No farm house record: nothing is known of its level, so no hint.
      {"extra building, no farm house", MakeOffer(0, 0, 6, 1, 120), -1, false,
       {header + "0/1", picture, R(TextType::StatsSpreadText, "Type|Building skin"),
        R(TextType::StatsSpreadText, "For|Extra building"), notNow, price}},
      {"hotel not earned", MakeOffer(0, 0, 10, 2, 120), 1, false,
       {header + "0/2", picture, R(TextType::StatsSpreadText, "Type|Building skin"),
        R(TextType::StatsSpreadText, "For|Hotel"), hotelHint, notNow, price}},
      {"hotel earned", MakeOffer(0, 0, 10, 2, 120), 1, true,
       {header + "0/2", picture, R(TextType::StatsSpreadText, "Type|Building skin"),
        R(TextType::StatsSpreadText, "For|Hotel"), notNow, price}},
      {"gem mine: no kind row", MakeOffer(0, 0, 8, 1, 120), 1, false,
       {header + "0/1", picture, R(TextType::StatsSpreadText, "Type|Building skin"), notNow, price}},
      {"farm decoration not earned", MakeOffer(3, 0, 0, 1, 120), 1, false,
       {header + "3/1", picture, R(TextType::StatsSpreadText, "Type|Farm decoration"), decorationHint, notNow, price}},
      {"farm decoration earned", MakeOffer(3, 0, 0, 1, 120), 1, true,
       {header + "3/1", picture, R(TextType::StatsSpreadText, "Type|Farm decoration"), notNow, price}},
      {"fence", MakeOffer(3, 1, 0, 2, 120), 1, false,
       {header + "3/2", picture, R(TextType::StatsSpreadText, "Type|Jumping area fence"), notNow, price}},
      {"sheep", MakeOffer(1, 0, 0, 3, 120), 1, false,
       {header + "1/3", R(TextType::ObjectAsNormalImage, ""), R(TextType::StatsSpreadText, "Type|Sheep skin"), notNow,
        price}},
      {"decoration of another kind", MakeOffer(3, 2, 0, 1, 120), 1, false, {header + "3/1", notNow, price}},
      {"kind 2", MakeOffer(2, 0, 6, 1, 120), 0, false, {header + "2/1", notNow, price}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Cases share one scene, so both records are cleared before each. After an earned case the
    // star count stays at 1; it is the removed table that makes the next decoration case unearned
    // again.
    data().saved_user_buildings_info.reset();
    if (c.farmHouseLevel >= 0) FarmHouseAtLevel(c.farmHouseLevel);
    data().farm_cert_stars_info.reset();
    if (c.earned) EarnTheFirstPoint();
    // Compares the whole list, so an extra, missing or misplaced row fails as well as a wrong
    // text.
    EXPECT_EQ(PromptRows(c.offer), c.rows);
  }
}

TEST_F(OfferPurchaseTest, TheOpenPromptShowsTheSkinAndItsPriceButtonBuysIt) {
  market().StartRoutine(market().OpenBuySkinPrompt(MakeOffer(1, 0, 0, 3, 120)), "prompt");
  engine->RunFor(0.5);
  ASSERT_EQ(OpenDialogs(), 1u);
  GameSheepObjectScript* sheep = SheepIn(LastDialog());
  ASSERT_NE(sheep, nullptr) << "a copy of the model";
  EXPECT_TRUE(sheep->isWalking());
  // 500 over the box height of 133: the template's scale 1 becomes 3.76.
  EXPECT_NEAR(sheep->node().transform().localScale().x, 500 / 133.f, 1e-3);
  // The offset grows with the scale: -63.84 times 500 / 133 is -240.
  EXPECT_NEAR(sheep->node().transform().localPosition().y, -63.84f * 500 / 133.f, 1e-2);
  ASSERT_TRUE(Tap("Not now"));
  EXPECT_EQ(OpenDialogs(), 0u);
  EXPECT_EQ(Sent(wire::kPurchasePath), 0u);

  // The balance is set after the first prompt was refused, and 500 covers the price of 120, so the
  // second prompt can go through to a request.
  SetAmounts({{"gem", 500}});
  market().StartRoutine(market().OpenBuySkinPrompt(MakeOffer(0, 0, 6, 1, 120)), "prompt");
  engine->RunFor(0.5);
  eng::Node* dialog = LastDialog();
  ASSERT_NE(dialog, nullptr);
  bool pictured = false;
  // A dialog holds several images. The building skin is recognised by the asset path of its
  // sprite, and one match is enough.
  for (eng::ui::Image* image : dialog->GetAllInChildren<eng::ui::Image>())
    pictured = pictured || (image->sprite && image->sprite->path.find("6/skin_01") != std::string::npos);
  EXPECT_TRUE(pictured) << "the picture row shows the building skin";
  // The request stays without an answer, so whatever the balance and the dialogs show afterwards
  // was done by the client alone.
  net->On("POST", Url(wire::kPurchasePath)).Hang();
  ASSERT_TRUE(Tap("120 <sprite name=\"gem\">"));
  engine->RunFor(0.5);
  EXPECT_EQ(OpenDialogs(), 0u);
  const auto sent = net->LastSentTo(wire::kPurchasePath);
  EXPECT_EQ(FieldOf(sent.form, wire::kFieldItemPrimaryType), "0");
  EXPECT_EQ(FieldOf(sent.form, wire::kFieldItemSecondaryType), "0");
  EXPECT_EQ(FieldOf(sent.form, wire::kFieldSkinId), "1");
  // 500 - 120 = 380.
  EXPECT_EQ(Amount("gem"), eng::Decimal(380)) << "charged before the answer";
}

TEST_F(OfferPurchaseTest, AShortBalanceOpensThePromptForThePriceAndSendsNothing) {
  // One gem below the price, the closest balance that must still be refused locally.
  SetAmounts({{"gem", 119}});
  Buy(MakeOffer(0, 0, 6, 1, 120));
  EXPECT_EQ(Sent(wire::kPurchasePath), 0u);
  EXPECT_EQ(Amount("gem"), eng::Decimal(119));
  ASSERT_EQ(OpenDialogs(), 1u);
  const std::string texts = TextsUnder(LastDialog());
  EXPECT_NE(texts.find("Not enough currencies"), std::string::npos) << texts;
  // Neither "120 <sprite" nor "119 <sprite" contains this text, so a match means that the shortage
  // of 1 is shown and not the price or the balance.
  EXPECT_NE(texts.find("1 <sprite name=\"gem\">"), std::string::npos) << "120 needed, 119 held\n" << texts;
  EXPECT_TRUE(data().user_building_skins_inventory_result->user_building_skins_inventory_info.empty());
}

TEST_F(OfferPurchaseTest, ABoughtBuildingSkinEntersTheInventoryWithTheAnswersCountersAndIsShown) {
  // The local charge would leave 200 - 120 = 80, while the answer says 75. The difference lets the
  // check below tell the server's balance from the client's own sum.
  SetAmounts({{"gem", 200}});
  net->On("POST", Url(wire::kPurchasePath))
      .Reply(200, R"({"updated_currency_info":[{"name":"gem","count":"75","change":"-120"}],)"
                  R"("buildings_inventory_save_counter":9,"daily_objectives_state_save_counter":4,)"
                  R"("updated_daily_objectives":[]})");
  Buy(MakeOffer(0, 0, 6, 1, 120));
  EXPECT_EQ(Amount("gem"), eng::Decimal(75)) << "the server's balance";
  const auto& inventory = *data().user_building_skins_inventory_result;
  ASSERT_EQ(inventory.user_building_skins_inventory_info.size(), 1u);
  const auto& skin = inventory.user_building_skins_inventory_info[0];
  EXPECT_EQ(skin.building_type, 6);
  EXPECT_EQ(skin.building_skin_id, 1);
  EXPECT_EQ(skin.header_text, "Offer 0/1");
  EXPECT_EQ(skin.header_text_localization_key, "offer_key_1");
  EXPECT_FALSE(sheep::ParseServerDateTime(skin.purchase_time) == eng::DateTime::Min()) << skin.purchase_time;
  // Two counters are kept apart: the inventory's own goes from 3 to 4, and the app-user record
  // takes the 9 of the answer. Mixing them up would show in one of these two checks.
  EXPECT_EQ(inventory.buildings_inventory_save_counter, 4) << "the local counter + 1";
  EXPECT_EQ(data().appUser->pellowvarne_user.buildings_inventory_save_counter, 9) << "the record's from the answer";
  EXPECT_EQ(data().appUser->pellowvarne_user.daily_objectives_state_save_counter, 4) << "objectives taken in";
  // A building purchase must leave the decoration inventory's counter at its starting 7.
  EXPECT_EQ(data().user_decoration_skins_inventory_result->decorations_inventory_save_counter, 7);

  ASSERT_EQ(OpenDialogs(), 1u);
  eng::Node* box = LastDialog();
  EXPECT_NE(TextsUnder(box).find("Offer 0/1"), std::string::npos) << TextsUnder(box);
  bool pictured = false;
  for (eng::ui::Image* image : box->GetAllInChildren<eng::ui::Image>())
    pictured = pictured || (image->sprite && image->sprite->path.find("6/skin_01") != std::string::npos);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(sounds().lastPlay().clip, "received_items.wav");
}

TEST_F(OfferPurchaseTest, ABoughtSheepWalksAndJumpsOnceInTheBox) {
  SetAmounts({{"gem", 200}});
  net->On("POST", Url(wire::kPurchasePath)).Reply(200, R"({"sheeps_inventory_save_counter":12})");
  Buy(MakeOffer(1, 0, 0, 3, 120));
  const auto& inventory = *data().user_sheep_skins_inventory_result;
  ASSERT_EQ(inventory.user_sheep_skins_inventory_info.size(), 1u);
  EXPECT_EQ(inventory.user_sheep_skins_inventory_info[0].sheep_skin_id, 3);
  // Again the inventory counts for itself, 5 + 1, while the record takes the answer's 12.
  EXPECT_EQ(inventory.sheeps_inventory_save_counter, 6);
  EXPECT_EQ(data().appUser->pellowvarne_user.sheeps_inventory_save_counter, 12);
  GameSheepObjectScript* sheep = SheepIn(LastDialog());
  ASSERT_NE(sheep, nullptr);
  EXPECT_TRUE(sheep->isWalking());
  EXPECT_TRUE(sheep->isJumping()) << "1 s after the answer";
  // Buy has already run 1 s, so this brings the time to 1.8 s, past the end of the jump at 1.6 s.
  // Walking has to outlast it.
  engine->RunFor(0.8);
  EXPECT_FALSE(sheep->isJumping()) << "the jump ends 1.6 s after the box opened";
  EXPECT_TRUE(sheep->isWalking());
}

TEST_F(OfferPurchaseTest, AnUnearnedDecorationTellsSoBeforeTheBoxAndKindTwoShowsAnEmptyBox) {
  // Three purchases at 120 follow and take 360 in all. Their answers carry no balance, so 500 is
  // enough for the whole test.
  SetAmounts({{"gem", 500}});
  net->On("POST", Url(wire::kPurchasePath)).Reply(200, R"({"decorations_inventory_save_counter":2})").Times(1);
  Buy(MakeOffer(3, 0, 0, 1, 120));
  // The notice comes first in the list and the received box second, which is the order they were
  // opened in. No certificate table is loaded yet, so the decoration counts as unearned.
  ASSERT_EQ(OpenDialogs(), 2u);
  auto& open = dialogs().allCreatedCurrentWarnings;
  EXPECT_NE(TextsUnder(open[0].get()).find("Not earned yet"), std::string::npos) << TextsUnder(open[0].get());
  EXPECT_NE(TextsUnder(open[1].get()).find("Offer 3/1"), std::string::npos) << TextsUnder(open[1].get());
  const auto& decorations = *data().user_decoration_skins_inventory_result;
  ASSERT_EQ(decorations.user_decoration_skins_inventory_info.size(), 1u);
  EXPECT_EQ(decorations.user_decoration_skins_inventory_info[0].decoration_type, 0);
  EXPECT_EQ(decorations.decorations_inventory_save_counter, 8);
  EXPECT_EQ(data().appUser->pellowvarne_user.decorations_inventory_save_counter, 2);
  // "Close" belongs to the box and "OK" to the notice. Both must go before the next purchase,
  // because the counts below expect to start from zero.
  ASSERT_TRUE(Tap("Close"));
  ASSERT_TRUE(Tap("OK"));
  ASSERT_EQ(OpenDialogs(), 0u);

  EarnTheFirstPoint();
  net->On("POST", Url(wire::kPurchasePath)).Reply(200, R"({"decorations_inventory_save_counter":3})").Times(1);
  Buy(MakeOffer(3, 0, 0, 2, 120));
  EXPECT_EQ(OpenDialogs(), 1u) << "earned: only the box";
  ASSERT_TRUE(Tap("Close"));

  net->On("POST", Url(wire::kPurchasePath)).Reply(200, "{}");
  // Kind 2 is charged and sent like the others, yet it adds nothing to an inventory, even though
  // the offer carries building type 6 and skin 1. The box still opens, without an item.
  Buy(MakeOffer(2, 0, 6, 1, 120));
  ASSERT_EQ(OpenDialogs(), 1u);
  const std::string box = TextsUnder(LastDialog());
  EXPECT_NE(box.find("You received"), std::string::npos) << box;
  EXPECT_EQ(box.find("Offer 2/1"), std::string::npos) << "no item\n" << box;
  EXPECT_TRUE(data().user_building_skins_inventory_result->user_building_skins_inventory_info.empty());
  EXPECT_EQ(data().user_building_skins_inventory_result->buildings_inventory_save_counter, 3);
}

TEST_F(OfferPurchaseTest, RefusalsKeepTheChargeAndOnlyOutOfDateOnesReadTheAccountAgain) {
  // For each error code, whether the account is read again and whether the not-enough-currencies
  // prompt opens. A code the client does not know leads to neither.
  struct Case {
    const char* code;
    bool refresh, prompt;
  } cases[] = {
      {wire::kCodeOffersOutOfDate, true, false},  {wire::kCodeOfferNotFound, true, false},
      {wire::kCodeOfferAlreadyOwned, true, false}, {protocol::kCodeNotEnoughCurrency, true, true},
      {"some_other_code", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The balance is set anew for each code, because a refusal does not give the charge back: 150
    // - 120 = 30 every time.
    SetAmounts({{"gem", 150}});
    net->On("POST", Url(wire::kPurchasePath)).Reply(400, ErrorBody(c.code)).Times(1);
    // A refresh stamps a later time here, so a value above -100 afterwards means that one was
    // started, and an unchanged one that none was.
    account().lastSettingsRefreshTime = -100;
    Buy(MakeOffer(0, 0, 6, 1, 120));
    EXPECT_EQ(Amount("gem"), eng::Decimal(30));
    EXPECT_EQ(account().lastSettingsRefreshTime > -100, c.refresh);
    EXPECT_EQ(TextsUnder(LastDialog()).find("Not enough currencies") != std::string::npos, c.prompt);
    EXPECT_TRUE(data().user_building_skins_inventory_result->user_building_skins_inventory_info.empty());
    // Dialogs left from this code would be found by LastDialog in the next case. The step
    // afterwards lets the destruction take effect first.
    for (auto& d : dialogs().allCreatedCurrentWarnings)
      if (d) eng::Destroy(*d);
    engine->Step();
  }
}

TEST_F(OfferPurchaseTest, UnansweredChangesReadTheAccountOnceWhenTheAppServerAnswersAgain) {
  SetAmounts({{"gem", 300}});
  // A hundred failures are meant to outlast the retries, so that neither change gets an answer
  // during the two waits of 30 s.
  net->On("POST", Url(wire::kPurchasePath)).Fail("offline").Times(100);
  net->On("POST", Url(protocol::market::kBuyCurrencyWithGemPath)).Fail("offline").Times(100);
  account().lastSettingsRefreshTime = -100;
  Buy(MakeOffer(0, 0, 6, 1, 120));
  engine->RunFor(30);
  // 300 - 120 = 180. Without an answer the client cannot know whether the server booked the
  // purchase, so it neither refunds the gems nor adds the skin.
  EXPECT_EQ(Amount("gem"), eng::Decimal(180)) << "the charge stays";
  EXPECT_TRUE(data().user_building_skins_inventory_result->user_building_skins_inventory_info.empty());
  // The gems exchange without an answer waits for the same refresh.
  eng::Spawn([](MarketManagerScript* m) -> eng::Task<> {
    bool done = co_await m->BuyCurrencyWithGemCall(2, eng::Decimal(1), 1, eng::Decimal(4));
    (void)done;
  }(&market()));
  engine->RunFor(30);
  EXPECT_EQ(account().lastSettingsRefreshTime, -100) << "nothing to read while offline";

  // The probe has nothing to do with the market. An answer to an unrelated call is enough to show
  // that the app server can be reached.
  AnswerOneAppCall();
  const double refreshed = account().lastSettingsRefreshTime;
  EXPECT_GT(refreshed, -100) << "the first answer starts the refresh";
  // Time passes before the second answer, so a second refresh would leave a different stamp. Two
  // unanswered changes are thus settled by one refresh.
  engine->RunFor(10);
  AnswerOneAppCall();
  EXPECT_EQ(account().lastSettingsRefreshTime, refreshed) << "once";
}

}  // namespace
