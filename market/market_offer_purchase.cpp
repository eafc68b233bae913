#include "engine/core/log.h"
#include "market/market_manager_script.h"

namespace sheep {

eng::Task<> MarketManagerScript::OpenBuySkinPrompt(UserMarketOfferItemsResult_UserMarketOfferItem) {
  eng::Log::Error("market: the buy prompt is not in this build");
  co_return;
}

eng::Task<> MarketManagerScript::BuyMarketOfferItemCall(UserMarketOfferItemsResult_UserMarketOfferItem) {
  eng::Log::Error("market: the offer purchase is not in this build");
  co_return;
}

}  // namespace sheep
