#include "server/cert_routes.h"

#include <optional>
#include <string_view>
#include <utility>

#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "protocol/certificates.h"
#include "protocol/farm.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"
#include "server/farm_state.h"
#include "server/farm_tables.h"
#include "server/jumping_area_routes.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::certificates;
namespace farm_wire = protocol::farm;

constexpr const char* kStarsKey = "user_cert_stars_info";
constexpr const char* kDecorationsCounterKey = "decorations_inventory_save_counter";

struct CertStarsField {
  const char* cert;
  const char* stars;
};
constexpr CertStarsField kCertStarsFields[] = {
    {farm_wire::kCertBeautifulFarmsComitee, "beautiful_farms_comitee_stars"},
    {farm_wire::kCertGlobalSheepsFoundation, "global_sheeps_foundation_stars"},
    {farm_wire::kCertWorkerRightsFoundation, "worker_rights_foundation_stars"},
    {farm_wire::kCertGlobalFoodInstitute, "global_food_institute_stars"},
    {farm_wire::kCertSheepEducationFund, "sheep_education_fund_stars"},
    {farm_wire::kCertUniqueSheepsContest, "unique_sheeps_contest_stars"},
};

const char* StarsFieldOf(std::string_view cert) {
  for (const CertStarsField& f : kCertStarsFields)
    if (cert == f.cert) return f.stars;
  return nullptr;
}

int IntOf(const json* j, const char* key) {
  if (!j || !j->is_object()) return 0;
  auto it = j->find(key);
  return it != j->end() && it->is_number_integer() ? it->get<int>() : 0;
}

const json& Table() {
  static const json table = json::parse(FarmCertStarsTable().dump());
  return table;
}

const json* LevelsOf(const char* cert) {
  auto c = Table().find(cert);
  if (c == Table().end() || !c->is_object()) return nullptr;
  auto levels = c->find("cert_star_levels");
  return levels != c->end() && levels->is_array() ? &*levels : nullptr;
}

// The price of one level; none when a count is not a number.
std::optional<CurrencyAmounts> PriceOf(const json& level) {
  CurrencyAmounts price;
  auto list = level.find("star_claim_price_currency");
  if (list == level.end() || !list->is_array()) return price;
  for (const json& entry : *list) {
    std::optional<eng::Decimal> count = eng::Decimal::ParseAnyStyle(entry.value("count", std::string()));
    if (!count) return std::nullopt;
    price.emplace_back(entry.value("name", std::string()), *count);
  }
  return price;
}

json& StarsIn(json& farm) {
  json& stars = farm[kStarsKey];
  if (!stars.is_object()) stars = json::object();
  for (const CertStarsField& f : kCertStarsFields)
    if (!stars[f.stars].is_number_integer()) stars[f.stars] = 0;
  return stars;
}

int TotalStars(const json* farm) {
  const json* stars = farm && farm->contains(kStarsKey) ? &(*farm)[kStarsKey] : nullptr;
  int total = 0;
  for (const CertStarsField& f : kCertStarsFields) total += IntOf(stars, f.stars);
  return total;
}

const Refusal kTop{409, wire::kCodeCertAtTopLevel, "the certificate has no further star"};
const Refusal kShort{402, protocol::kCodeNotEnoughCurrency, "not enough currency"};

Reply BuyStar(State& state, const Request& request, const RoadCaller& caller) {
  const std::string cert = request.Field(wire::kFieldCertName);
  const char* starsField = StarsFieldOf(cert);
  const json* levels = starsField ? LevelsOf(cert.c_str()) : nullptr;
  if (!levels) return ErrorAnswer(400, wire::kCodeUnknownCertificate, "no certificate of that name");
  const std::string appId = request.Field(protocol::kFieldAppId);
  std::optional<Refusal> refusal;
  json answer;
  bool kept = state.Update([&](Records& doc) {
    refusal.reset();
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    json& stars = StarsIn(farm);
    const int owned = stars[starsField].get<int>();
    if (owned < 0 || owned >= static_cast<int>(levels->size())) {
      refusal = kTop;
      return;
    }
    std::optional<CurrencyAmounts> price = PriceOf((*levels)[static_cast<size_t>(owned)]);
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object()) account = json::object();
    json updated = json::array();
    if (!price || !DebitCurrencies(account, *price, updated)) {
      refusal = kShort;
      return;
    }
    stars[starsField] = owned + 1;
    answer = {{"updated_currency_info", std::move(updated)}, {kStarsKey, stars}};
  });
  if (!kept) return NotKeptAnswer();
  if (refusal) return ErrorAnswer(*refusal);
  return JsonReply(answer);
}

// The decoration skin award of that skin whose level the caller's stars
// reach; none when no such award is earned.
const json* EarnedSkinAward(int totalStars, int skinId) {
  auto awards = Table().find("cert_rewards_for_levels");
  if (awards == Table().end() || !awards->is_array()) return nullptr;
  for (const json& award : *awards)
    if (award.value("award_type", std::string()) == farm_wire::kAwardDecorationSkin &&
        award.value("secondary_type", -1) == skinId && award.value("for_level", 0) >= 1 &&
        award.value("for_level", 0) <= totalStars)
      return &award;
  return nullptr;
}

Reply ClaimSkin(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  const std::optional<int> skinId = WholeNumber(request.Field(wire::kFieldDecorationSkinId));
  if (!skinId) return ErrorAnswer(400, wire::kCodeAwardNotEarned, "the skin id is not a whole number");
  const json* award = nullptr;
  bool granted = false;
  int counter = 0;
  bool kept = state.Update([&](Records& doc) {
    granted = false;
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    award = EarnedSkinAward(TotalStars(&farm), *skinId);
    counter = IntOf(&farm, kDecorationsCounterKey);
    // Granted once: a claim for a skin already owned answers the list as it is.
    if (!award || OwnsDecorationSkin(farm, kFarmDecorationType, *skinId)) return;
    json& owned = farm[kFarmDecorationSkinsKey];
    if (!owned.is_array()) owned = json::array();
    owned.push_back({{"decoration_skin_id", *skinId},
                     {"decoration_type", 0},
                     {"purchase_time", eng::DateTime::FromUnixMs(nowMs).ToIso8601()},
                     {"header_text", award->value("custom_title", std::string())},
                     {"header_text_localization_key", award->value("custom_title_localization_key", std::string())}});
    counter = RaiseFarmCounter(farm, kDecorationsCounterKey);
    granted = true;
  });
  if (!kept) return NotKeptAnswer();
  if (!award) return ErrorAnswer(409, wire::kCodeAwardNotEarned, "no earned award gives that skin");
  return JsonReply({{wire::kDecorationsInventorySaveCounterPath, counter}, {wire::kGrantedPath, granted}});
}

}  // namespace

void AddCertFieldsToAppUser(const Records& doc, const std::string& userId, json& appUser) {
  const json* farm = FindFarmUserRecord(doc, userId);
  json stars = json::object();
  const json* kept = farm && farm->contains(kStarsKey) ? &(*farm)[kStarsKey] : nullptr;
  for (const CertStarsField& f : kCertStarsFields) stars[f.stars] = IntOf(kept, f.stars);
  appUser[kStarsKey] = std::move(stars);
  appUser["pellowvarne_user"][kDecorationsCounterKey] = IntOf(farm, kDecorationsCounterKey);
}

void RegisterCertRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kBuyCertStarPath,
                      [&state](const Request& r, const RoadCaller& c) { return BuyStar(state, r, c); });
  AddSignedInAppRoute(server, gate, wire::kClaimDecorationSkinAwardPath,
                      [&state](const Request& r, const RoadCaller& c) { return ClaimSkin(state, r, c, UnixMsNow()); });
}

}  // namespace sheep::server
