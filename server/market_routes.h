#pragma once
// The market's routes (application server, signed in): the gems exchange.
#include <memory>
#include <optional>
#include <string>

#include "engine/base/decimal.h"
#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

void RegisterMarketRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate);

// What `gems` buy of the currency with that type index: 75 cash a gem, or
// one screw for 4, one bulb for 5, one plank for 3 gems. None for any other
// type, for a paid amount that is not a positive whole number, or for one
// that does not buy whole units.
struct GemExchangeQuote {
  std::string currency;
  eng::Decimal amount;
};
std::optional<GemExchangeQuote> QuoteGemExchange(int buy_currency_type, const eng::Decimal& gems);

}  // namespace sheep::server
