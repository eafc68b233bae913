/*
 * Draws a few skins a day for each user to buy, redraws them for payment and sells them. A refresh
 * picks from the price list among the skins the farm does not own and keeps them, with the day and
 * an update count, in the user's record. A purchase reads the offer back from that record, so it
 * charges the price that was drawn, then debits the account and adds the skin to the farm. Each
 * call does its reading and writing inside one State::Update, and the count holds only while the
 * stored day is today.
 */
#include "server/market_offer_routes.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "protocol/common.h"
#include "protocol/daily_objectives.h"
#include "protocol/market_offers.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"
#include "server/daily_objectives.h"
#include "server/farm_state.h"
#include "server/jumping_area_routes.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::market_offers;

constexpr const char* kSectionKey = "market_offers";
constexpr const char* kUsersName = "users";
constexpr const char* kDayKey = "day";      // Unix ms of 00:00 of the record's server day
constexpr const char* kTimesKey = "times";  // updates on that day
constexpr const char* kOffersKey = "offers";
constexpr int64_t kDayMs = 86'400'000;
constexpr const char* kGem = "gem";

std::string Iso(int64_t ms) { return eng::DateTime::FromUnixMs(ms).ToIso8601(); }
// Rounds down to midnight, also before 1970, where % gives a negative rest: for -1 the rest
// becomes 86,399,999 and the day -86,400,000. Stored days are compared for equality, so they have
// to come from here.
int64_t DayOf(int64_t ms) { return ms - ((ms % kDayMs) + kDayMs) % kDayMs; }

// Null, a record that is no object, a missing key and a value that is no integer read as 0, so a
// new record needs no special case.
int64_t Int(const json* record, const char* key) {
  if (!record || !record->is_object()) return 0;
  auto it = record->find(key);
  return it != record->end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// The updates of the record's day, or 0 once that day is over.
int TimesToday(const json* record, int64_t day) {
  return Int(record, kDayKey) == day ? static_cast<int>(Int(record, kTimesKey)) : 0;
}

// ---- The price list ----

struct Range {
  // The skins from first to last, both included, become one list entry each.
  int kind, secondary, first, last;
  const char* name;  // what the header calls the item, before its number
  const char* keyStem;
  const char* currency;
  int price, step;  // a skin costs price + step * (skin % 5)
};

// Default skins (building skin 2 of the kinds that have one, sheep skin 1,
// the default fence) are everyone's and never sold.
constexpr Range kRanges[] = {
    {wire::kKindBuildingSkin, 1, 3, 36, "Farm house look", "market_offer_farm_house", kGem, 60, 10},
    {wire::kKindBuildingSkin, 2, 1, 1, "Barn look", "market_offer_barn", kGem, 45, 0},
    {wire::kKindBuildingSkin, 3, 1, 1, "Veterinary look", "market_offer_veterinary", kGem, 45, 0},
    {wire::kKindBuildingSkin, 4, 1, 1, "Worker housing look", "market_offer_worker_housing", kGem, 45, 0},
    {wire::kKindBuildingSkin, 5, 1, 1, "Food production look", "market_offer_food_production", kGem, 45, 0},
    {wire::kKindBuildingSkin, 6, 3, 20, "Extra building look", "market_offer_extra_building", "cash", 1500, 250},
    {wire::kKindBuildingSkin, 10, 3, 10, "Hotel look", "market_offer_hotel", kGem, 80, 10},
    {wire::kKindSheepSkin, 0, 2, 25, "Sheep look", "market_offer_sheep", kGem, 30, 5},
    {wire::kKindDecorationSkin, 0, 1, 44, "Decoration", "market_offer_decoration", "cash", 400, 100},
    {wire::kKindDecorationSkin, kFenceDecorationType, 3, 15, "Fence", "market_offer_fence", "cash", 250, 50},
};

// A few skins sell at a discount: every seventh at 20 %, every eleventh at 35 %.
int DiscountOf(int skin) {
  // Tested before seven, so a multiple of both, such as 77, would get 35. The present ranges end
  // at 44 and hold no such number.
  if (skin % 11 == 0) return 35;
  if (skin % 7 == 0) return 20;
  return 0;
}

// Farm house skin 7, for example, costs 60 + 10 * (7 % 5) = 80 gem at 20 % off, for which
// OfferAnswer charges 64.
std::vector<PricedSkin> MakePriceList() {
  std::vector<PricedSkin> list;
  for (const Range& r : kRanges)
    for (int skin = r.first; skin <= r.last; ++skin) {
      const std::string n = std::to_string(skin);
      list.push_back({.item_primary_type = r.kind,
                      .item_secondary_type = r.secondary,
                      .skin_id = skin,
                      .header_text = std::string(r.name) + " " + n,
                      .header_text_localization_key = std::string(r.keyStem) + "_" + n,
                      .price_currency_name = r.currency,
                      .price = r.price + r.step * (skin % 5),
                      .discount_percent = DiscountOf(skin)});
    }
  return list;
}

// ---- Drawing the day's offers ----

// FNV-1a: the same draw for the same user, day and update on every build.
uint64_t Seed(const std::string& userId, int64_t day, int times) {
  uint64_t h = 1469598103934665603ull;
  // The bars keep the numbers apart: without them day 1 with update 12 and day 11 with update 2
  // would give the same text and so the same draw.
  for (char c : userId + "|" + std::to_string(day) + "|" + std::to_string(times)) {
    // Where char is signed, a byte above 127 would without the cast be sign-extended and change
    // the upper bits of the hash too.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Without a farm record every skin counts as unowned. The result is shorter than kOffersPerDay
// when fewer skins are left, and empty for a user who owns them all.
json DrawOffers(const json* farm, const std::string& userId, int64_t day, int times) {
  const std::vector<PricedSkin>& list = MarketSkinPriceList();
  std::vector<size_t> open;
  for (size_t i = 0; i < list.size(); ++i)
    if (!farm || !FarmOwnsSkin(*farm, list[i].item_primary_type, list[i].item_secondary_type, list[i].skin_id))
      open.push_back(i);
  std::mt19937_64 random(Seed(userId, day, times));
  json offers = json::array();
  for (size_t taken = 0; taken < static_cast<size_t>(wire::kOffersPerDay) && taken < open.size(); ++taken) {
    // A shuffle that stops early: the slot at taken is swapped with itself or a later one, so no
    // skin is drawn twice. The loop condition keeps taken within the list, so the range is never
    // empty.
    std::uniform_int_distribution<size_t> pick(taken, open.size() - 1);
    std::swap(open[taken], open[pick(random)]);
    offers.push_back(OfferAnswer(list[open[taken]]));
  }
  return offers;
}

// Sends the count without comparing days, so the record must be today's. Refresh sees to that: it
// calls this either after TimesToday gave more than 0 or after writing the new day.
json RefreshAnswer(const json& record, json updated) {
  return {{"user_market_offer_items", record.value(kOffersKey, json::array())},
          {"last_date_market_offer_items_updated", Iso(Int(&record, kDayKey))},
          {"times_market_offers_updated_today", Int(&record, kTimesKey)},
          {"updated_currency_info", std::move(updated)}};
}

json& OffersRecordIn(Records& doc, const std::string& userId) {
  json& record = doc.At(kSectionKey, kUsersName, userId);
  if (!record.is_object()) record = json::object();
  return record;
}

const Refusal kOutOfDate{409, wire::kCodeOffersOutOfDate, "the offers of that day cannot be updated so"};
const Refusal kNotEnough{402, protocol::kCodeNotEnoughCurrency, "not enough currency"};
const Refusal kBadRefresh{400, wire::kCodeInvalidRefresh, "the pay flag is neither true nor false"};
const Refusal kNotFound{404, wire::kCodeOfferNotFound, "no such offer today"};
const Refusal kOwned{409, wire::kCodeOfferAlreadyOwned, "the user owns that skin"};

// A paid update: within the day's budget, free for a premium member's second.
std::optional<Refusal> PayForUpdate(Records& doc, const std::string& userId, const std::string& appId, int times,
                                    json& updated) {
  if (times == 0) return kOutOfDate;  // the day's free update comes first
  json& account = AppAccountRecordIn(doc, userId, appId);
  if (!account.is_object()) account = json::object();
  const bool premium = account.value("top_vip_tier", 0) > 0;
  // The count includes the free update, so a limit of 3 would leave two more after it.
  if (times >= (premium ? wire::kMaxUpdatesPerDayPremium : wire::kMaxUpdatesPerDay)) return kOutOfDate;
  // The second update costs a premium member nothing, and updated stays an empty list.
  if (premium && times == 1) return std::nullopt;
  if (!DebitCurrencies(account, {{kGem, eng::Decimal(wire::kPaidRefreshGems)}}, updated)) return kNotEnough;
  return std::nullopt;
}

// Without the pay flag the first call of a day draws and later ones repeat the kept offers. With
// it, each accepted call makes a new draw that replaces them.
Reply Refresh(State& state, const MarketOfferRouteOptions& options, const Request& request,
              const RoadCaller& caller) {
  const std::string flag = request.Field(wire::kFieldPayToRefresh);
  if (flag != wire::kTrueText && flag != wire::kFalseText) return ErrorAnswer(kBadRefresh);
  const bool pay = flag == wire::kTrueText;
  const int64_t day = DayOf(options.nowMs());
  const std::string appId = request.Field(protocol::kFieldAppId);
  std::optional<Refusal> refusal;
  json answer;
  bool kept = state.Update([&](Records& doc) {
    json& record = OffersRecordIn(doc, caller.user_id);
    const int times = TimesToday(&record, day);
    json updated = json::array();
    if (!pay && times > 0) {  // today's offers are drawn: answered as they are
      answer = RefreshAnswer(record, std::move(updated));
      return;
    }
    // A refusal leaves the callback before the draw, so the offers, the day and the count stay as
    // they were.
    if (pay && (refusal = PayForUpdate(doc, caller.user_id, appId, times, updated))) return;
    // The seed takes the count before it is raised: 0 for the free draw, 1 for the next. Each
    // update of a day thus has its own seed.
    record[kOffersKey] = DrawOffers(FindFarmUserRecord(doc, caller.user_id), caller.user_id, day, times);
    record[kDayKey] = day;
    record[kTimesKey] = times + 1;
    answer = RefreshAnswer(record, std::move(updated));
  });
  // Whatever the callback put into refusal or answer is sent only once the state reports its
  // changes kept.
  if (!kept) return NotKeptAnswer();
  if (refusal) return ErrorAnswer(*refusal);
  return JsonReply(answer);
}

// ---- Purchase ----

const json* FindOffer(const json& record, int primary, int secondary, int skinId) {
  // A missing field reads as -1. The pointer leads into record, so it is good only while the
  // record's offers are unchanged.
  auto offers = record.find(kOffersKey);
  if (offers == record.end() || !offers->is_array()) return nullptr;
  for (const json& o : *offers)
    if (o.value("item_primary_type", -1) == primary && o.value("item_secondary_type", -1) == secondary &&
        o.value("skin_id", -1) == skinId)
      return &o;
  return nullptr;
}

// Adds the skin to the farm record's inventory of its kind; the answer gets
// that inventory's raised counter under its key.
void GrantSkin(json& farm, const json& offer, int64_t nowMs, json& answer) {
  const int kind = offer.value("item_primary_type", -1);
  json skin = {{"purchase_time", Iso(nowMs)},
               {"header_text", offer.value("header_text", "")},
               {"header_text_localization_key", offer.value("header_text_localization_key", "")}};
  const char* list = nullptr;
  const char* counter = nullptr;
  if (kind == wire::kKindBuildingSkin) {
    // FarmOwnsSkin looks for the keys written in this branch and the next. A skin kept under other
    // names would count as unowned and could be drawn and sold again.
    skin["building_type"] = offer.value("building_type", 0);
    skin["building_skin_id"] = offer.value("building_skin_id", 0);
    list = kFarmBuildingSkinsKey, counter = wire::kBuildingsInventorySaveCounterKey;
  } else if (kind == wire::kKindSheepSkin) {
    skin["sheep_skin_id"] = offer.value("sheep_skin_id", 0);
    list = kFarmSheepSkinsKey, counter = wire::kSheepsInventorySaveCounterKey;
  } else {
    skin["decoration_skin_id"] = offer.value("decoration_skin_id", 0);
    // An offer has no decoration type field of its own; its secondary type is the decoration type.
    skin["decoration_type"] = offer.value("item_secondary_type", 0);
    list = kFarmDecorationSkinsKey, counter = wire::kDecorationsInventorySaveCounterKey;
  }
  if (!farm[list].is_array()) farm[list] = json::array();
  farm[list].push_back(std::move(skin));
  answer[counter] = RaiseFarmCounter(farm, counter);
}

// key holds the primary type, the secondary type and the skin id, in that order. The checks and
// the debit come before the grant, so a refused purchase adds no skin, raises no counter and
// leaves answer empty.
std::optional<Refusal> BuyOffer(Records& doc, const std::string& userId, const std::string& appId, int64_t nowMs,
                                const int (&key)[3], json& answer) {
  const json* record = doc.Find(kSectionKey, kUsersName, userId);
  // Offers drawn on an earlier day are no longer for sale, even though they stay in the record
  // until the next draw.
  if (!record || TimesToday(record, DayOf(nowMs)) == 0) return kOutOfDate;
  const json* stored = FindOffer(*record, key[0], key[1], key[2]);
  if (!stored) return kNotFound;
  // Copied, so that the offer does not depend on a pointer into doc while the calls below change
  // other records there.
  const json offer = *stored;
  json& farm = FarmUserRecordIn(doc, userId);
  // A bought offer stays in the day's list, so this test is what stops it from being bought twice.
  if (FarmOwnsSkin(farm, key[0], key[1], key[2])) return kOwned;
  const std::optional<eng::Decimal> price =
      eng::Decimal::Parse(offer.value("discounted_price_currency_count", std::string()));
  json& account = AppAccountRecordIn(doc, userId, appId);
  if (!account.is_object()) account = json::object();
  json updated = json::array();
  // A price that does not parse is refused here as well, before any debit, and so never gives the
  // skin away.
  if (!price || !DebitCurrencies(account, {{offer.value("price_currency_name", ""), *price}}, updated))
    return kNotEnough;
  GrantSkin(farm, offer, nowMs, answer);
  answer["updated_currency_info"] = std::move(updated);
  AdvanceDailyObjectives(doc, userId, nowMs, {{.objective_type = protocol::daily_objectives::kTypeBuyMarketOffer}},
                         answer);
  return std::nullopt;
}

Reply Purchase(State& state, const MarketOfferRouteOptions& options, const Request& request,
               const RoadCaller& caller) {
  const std::optional<int> primary = WholeNumber(request.Field(wire::kFieldItemPrimaryType));
  const std::optional<int> secondary = WholeNumber(request.Field(wire::kFieldItemSecondaryType));
  const std::optional<int> skinId = WholeNumber(request.Field(wire::kFieldSkinId));
  if (!primary || !secondary || !skinId) return ErrorAnswer(400, wire::kCodeOfferNotFound, "no such offer");
  const int key[3] = {*primary, *secondary, *skinId};
  // Read once, so that the day tested and the purchase time kept belong to the same moment, also
  // around midnight.
  const int64_t now = options.nowMs();
  const std::string appId = request.Field(protocol::kFieldAppId);
  std::optional<Refusal> refusal;
  json answer = json::object();
  bool kept = state.Update([&](Records& doc) { refusal = BuyOffer(doc, caller.user_id, appId, now, key, answer); });
  if (!kept) return NotKeptAnswer();
  if (refusal) return ErrorAnswer(*refusal);
  return JsonReply(answer);
}

}  // namespace

const std::vector<PricedSkin>& MarketSkinPriceList() {
  // Built on the first call, once even when several threads arrive together, and kept until the
  // program ends, so references to it stay valid.
  static const std::vector<PricedSkin> list = MakePriceList();
  return list;
}

// The answer is also the stored form: DrawOffers keeps it in the record, and FindOffer, BuyOffer
// and GrantSkin read it back by these keys. A key renamed here must change there too, and records
// already kept would still have the old one.
json OfferAnswer(const PricedSkin& skin) {
  const int kind = skin.item_primary_type;
  // Whole-number division drops the fraction of the discount, which the user then pays: 70 at 35 %
  // is 70 - 24 = 46, not 45.5.
  const int charged = skin.price - skin.price * skin.discount_percent / 100;
  return {{"building_type", kind == wire::kKindBuildingSkin ? skin.item_secondary_type : 0},
          {"building_skin_id", kind == wire::kKindBuildingSkin ? skin.skin_id : 0},
          {"decoration_skin_id", kind == wire::kKindDecorationSkin ? skin.skin_id : 0},
          {"sheep_skin_id", kind == wire::kKindSheepSkin ? skin.skin_id : 0},
          {"item_primary_type", kind},
          {"item_secondary_type", skin.item_secondary_type},
          {"skin_id", skin.skin_id},
          {"header_text", skin.header_text},
          {"header_text_localization_key", skin.header_text_localization_key},
          {"price_currency_name", skin.price_currency_name},
          {"price_currency_count", std::to_string(skin.price)},
          {"discount_percentage", skin.discount_percent == 0 ? std::string(wire::kNoDiscountText)
                                                             : std::to_string(skin.discount_percent)},
          {"discounted_price_currency_count", std::to_string(charged)},
          {"purchasable", true}};
}

bool FarmOwnsSkin(const json& farm, int item_primary_type, int item_secondary_type, int skin_id) {
  auto has = [&](const char* list, auto&& same) {
    auto owned = farm.find(list);
    // The object test comes first because value() throws on anything else.
    return owned != farm.end() && owned->is_array() &&
           std::any_of(owned->begin(), owned->end(), [&](const json& s) { return s.is_object() && same(s); });
  };
  switch (item_primary_type) {
    case wire::kKindBuildingSkin:
      return has(kFarmBuildingSkinsKey, [&](const json& s) {
        return s.value("building_type", -1) == item_secondary_type && s.value("building_skin_id", -1) == skin_id;
      });
    case wire::kKindSheepSkin:
      return has(kFarmSheepSkinsKey, [&](const json& s) { return s.value("sheep_skin_id", -1) == skin_id; });
    case wire::kKindDecorationSkin:
      return OwnsDecorationSkin(farm, item_secondary_type, skin_id);
    // An unknown kind counts as not owned.
    default:
      return false;
  }
}

void AddMarketOfferFieldsToAppUser(const Records& doc, const std::string& userId, int64_t nowMs, json& appUser) {
  const json* record = doc.Find(kSectionKey, kUsersName, userId);
  // A record without a day has no draw yet, so appUser is left untouched.
  if (!record || !record->is_object() || !record->contains(kDayKey)) return;
  json& user = appUser["pellowvarne_user"];
  // The date stays that of the last draw when its day is over, while the count falls back to 0:
  // after 3 updates yesterday the user gets yesterday's date and 0.
  user["last_date_market_offer_items_updated"] = Iso(Int(record, kDayKey));
  user["times_market_offers_updated_today"] = TimesToday(record, DayOf(nowMs));
}

void RegisterMarketOfferRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, MarketOfferRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  // Both routes share these options, so one clock decides the day for drawing and for buying. A
  // test can pass its own to move past midnight.
  auto shared = std::make_shared<const MarketOfferRouteOptions>(std::move(options));
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kRefreshPath, [&state, shared](const Request& r, const RoadCaller& c) {
    return Refresh(state, *shared, r, c);
  });
  AddSignedInAppRoute(server, gate, wire::kPurchasePath, [&state, shared](const Request& r, const RoadCaller& c) {
    return Purchase(state, *shared, r, c);
  });
}

}  // namespace sheep::server
