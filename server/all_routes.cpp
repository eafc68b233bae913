/*
 * Assembles the local server by calling each feature's registration function in turn on one
 * LocalServer. The road routes come first because they create the gate that nearly all later calls
 * take, and the caller gets that same gate back. Requests are not handled here; the handlers put
 * in place by these calls do that later.
 */
#include "server/all_routes.h"

#include <utility>

#include "server/account_deletion_routes.h"
#include "server/account_info_routes.h"
#include "server/account_routes.h"
#include "server/app_routes.h"
#include "server/barn_routes.h"
#include "server/building_revenue_routes.h"
#include "server/building_skin_routes.h"
#include "server/building_upgrade_routes.h"
#include "server/cert_routes.h"
#include "server/daily_question_routes.h"
#include "server/daily_objective_routes.h"
#include "server/daily_settings_routes.h"
#include "server/decoration_routes.h"
#include "server/farm_routes.h"
#include "server/game_client_routes.h"
#include "server/game_continue_routes.h"
#include "server/game_session_routes.h"
#include "server/identity_routes.h"
#include "server/jumping_area_routes.h"
#include "server/light_bulb_cabinet_routes.h"
#include "server/maintenance_routes.h"
#include "server/market_routes.h"
#include "server/market_offer_routes.h"
#include "server/picture_routes.h"
#include "server/premium_gift_routes.h"
#include "server/promo_code_routes.h"
#include "server/special_gift_routes.h"
#include "server/supporter_routes.h"
#include "server/road_batch_routes.h"
#include "server/translation_routes.h"
#include "server/music_routes.h"
#include "server/trash_routes.h"
#include "server/tutorial_routes.h"
#include "server/translation_suggestion_routes.h"
#include "server/web_pages_routes.h"
#include "server/website_routes.h"

namespace sheep::server {

std::shared_ptr<RoadGate> RegisterAllRoutes(LocalServer& server, RoadRouteOptions options,
                                            PurchaseRouteOptions purchases, AdRewardRouteOptions ads) {
  // Must stay first: the shared gate it returns is passed on below, and a route registered without
  // it would miss the gate's control scripts.
  std::shared_ptr<RoadGate> gate = RegisterRoadRoutes(server, options);
  RegisterIdentityRoutes(server, gate);
  RegisterAccountRoutes(server, gate);
  RegisterAccountInfoRoutes(server, gate);
  // Takes its default options. Through this function a caller can set options only for the road,
  // the purchases and the ads, so a clock given in `ads` reaches the ad routes alone.
  RegisterAppRoutes(server, gate);
  RegisterGameClientRoutes(server, gate);
  RegisterGameSessionRoutes(server, gate);
  RegisterGameContinueRoutes(server, gate);
  RegisterWebsiteRoutes(server, gate);
  RegisterWebPagesRoutes(server, gate);
  RegisterAccountDeletionRoutes(server, gate);
  RegisterMaintenanceRoutes(server, gate);
  // Gets the server only. A change to the gate or its scripts therefore does not reach these
  // routes through this call.
  RegisterPictureRoutes(server);
  RegisterTranslationRoutes(server, gate);
  RegisterTranslationSuggestionRoutes(server, gate);
  RegisterDailySettingsRoutes(server, gate);
  RegisterDailyQuestionRoutes(server, gate);
  RegisterDailyObjectiveRoutes(server, gate);
  RegisterFarmRoutes(server, gate);
  RegisterJumpingAreaRoutes(server, gate);
  RegisterBuildingUpgradeRoutes(server, gate);
  RegisterBuildingRevenueRoutes(server, gate);
  RegisterBuildingSkinRoutes(server, gate);
  RegisterMarketRoutes(server, gate);
  RegisterMarketOfferRoutes(server, gate);
  // `purchases` is this function's own copy and is not used again, so it can be moved; the same
  // holds for `ads` below.
  RegisterPurchaseRoutes(server, gate, std::move(purchases));
  RegisterPremiumGiftRoutes(server, gate);
  RegisterCertRoutes(server, gate);
  RegisterDecorationRoutes(server, gate);
  RegisterRoadBatchRoutes(server, gate);
  RegisterTrashRoutes(server, gate);
  RegisterMusicRoutes(server, gate);
  RegisterLightBulbCabinetRoutes(server, gate);
  RegisterTutorialRoutes(server, gate);
  RegisterBarnRoutes(server, gate);
  // Latest supporters, special-day and social gifts, promo codes.
  RegisterSupporterRoutes(server, gate);
  RegisterSpecialGiftRoutes(server, gate);
  RegisterPromoCodeRoutes(server, gate);
  // This one cannot do with a null gate, unlike registrations that treat the gate as optional.
  RegisterAdRewardRoutes(server, gate, std::move(ads));
  return gate;
}

}  // namespace sheep::server
