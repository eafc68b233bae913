#include "server/all_routes.h"

#include "server/account_routes.h"
#include "server/app_routes.h"
#include "server/identity_routes.h"
#include "server/web_pages_routes.h"
#include "server/website_routes.h"

namespace sheep::server {

std::shared_ptr<RoadGate> RegisterAllRoutes(LocalServer& server, RoadRouteOptions options) {
  std::shared_ptr<RoadGate> gate = RegisterRoadRoutes(server, options);
  RegisterIdentityRoutes(server, gate);
  RegisterAccountRoutes(server, gate);
  RegisterAppRoutes(server, gate);
  RegisterWebsiteRoutes(server, gate);
  RegisterWebPagesRoutes(server, gate);
  return gate;
}

}  // namespace sheep::server
