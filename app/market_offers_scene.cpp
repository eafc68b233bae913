// The daily offers in their section of the market panel: the countdown, the
// grid with its box prototype and the refresh controls.
#include "app/scene_context.h"
#include "app/scene_parts_list.h"
#include "market/market_manager_script.h"

namespace sheep::app {

void BuildMarketOffers(SceneContext& ctx) {
  auto& market = ctx.Need(ctx.hub.marketManagerScript, "marketManagerScript");
  BuildDailyOffersSection(ctx.Need(market.AreaToSlideDownToDailyMarket, "AreaToSlideDownToDailyMarket"), market);
}

}  // namespace sheep::app
