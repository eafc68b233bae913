#include "server/market_routes.h"

#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "protocol/market.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::market;

constexpr int kGemType = 1;

Reply BuyCurrencyWithGem(State& state, const Request& request, const RoadCaller& caller) {
  const std::optional<int> buyType = WholeNumber(request.Field(wire::kFieldBuyCurrencyType));
  const std::optional<int> withType = WholeNumber(request.Field(wire::kFieldWithCurrencyType));
  const std::optional<eng::Decimal> gems = eng::Decimal::Parse(request.Field(wire::kFieldUseCurrencyAmount));
  std::optional<GemExchangeQuote> quote;
  if (buyType && withType && *withType == kGemType && gems) quote = QuoteGemExchange(*buyType, *gems);
  if (!quote) return ErrorAnswer(400, wire::kCodeInvalidExchange, "no such currency exchange");
  const std::string appId = request.Field(protocol::kFieldAppId);
  bool paid = false;
  json updated;
  bool kept = state.Update([&](Records& doc) {
    updated = json::array();
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object()) account = json::object();
    paid = DebitCurrencies(account, {{"gem", *gems}}, updated);
    if (paid) CreditCurrency(account, quote->currency, quote->amount, updated);
  });
  if (!kept) return NotKeptAnswer();
  if (!paid) return ErrorAnswer(402, protocol::kCodeNotEnoughCurrency, "not enough currency");
  return JsonReply({{"updated_currency_info", std::move(updated)}});
}

}  // namespace

std::optional<GemExchangeQuote> QuoteGemExchange(int buy_currency_type, const eng::Decimal& gems) {
  struct Price {
    int type;
    const char* currency;
    int gemsPerUnit;  // 0: the gems buy unitsPerGem each
    int unitsPerGem;
  };
  static constexpr Price kPrices[] = {
      {0, "cash", 0, 75}, {2, "simple_screw", 4, 0}, {3, "light_bulb", 5, 0}, {4, "wooden_plank", 3, 0}};
  if (gems.Sign() <= 0 || gems.Truncate() != gems) return std::nullopt;
  for (const Price& p : kPrices) {
    if (p.type != buy_currency_type) continue;
    if (p.gemsPerUnit == 0) return GemExchangeQuote{p.currency, gems * eng::Decimal(p.unitsPerGem)};
    const eng::Decimal units = gems / eng::Decimal(p.gemsPerUnit);
    if (units.Truncate() != units) return std::nullopt;
    return GemExchangeQuote{p.currency, units.Truncate()};
  }
  return std::nullopt;
}

void RegisterMarketRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kBuyCurrencyWithGemPath,
                      [&state](const Request& r, const RoadCaller& c) { return BuyCurrencyWithGem(state, r, c); });
}

}  // namespace sheep::server
