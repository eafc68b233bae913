// The account refresh after an optimistic change that got no answer. The local
// change stays; the server's record is read again as soon as the app server
// answers any call, rather than at the next periodic refresh.
#include <memory>
#include <string>

#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "market/market_manager_script.h"

namespace sheep {

void MarketManagerScript::RefreshAccountWhenConnectionReturns() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) {
    eng::Log::Error("market: no account layer in the scene; the account is not read again");
    return;
  }
  if (accountRefreshListener_ != 0) return;  // one refresh covers every change made meanwhile
  eng::Ref<MarketManagerScript> self = this;
  eng::Ref<UserBaseFunctionsScript> road = account;
  auto id = std::make_shared<eng::ListenerId>(0);
  *id = account->OnServerAnswered.Add([self, road, id](const std::string& server_type) {
    if (server_type != UserBaseFunctionsScript::ServerTypeAppServer) return;
    UserBaseFunctionsScript* a = road.get();
    if (!a) return;
    a->OnServerAnswered.Remove(*id);
    MarketManagerScript* market = self.get();
    if (!market) return;  // gone with its scene
    market->accountRefreshListener_ = 0;
    a->StartSettingsRefresh("the app server answers again after an unanswered market change", true);
  });
  accountRefreshListener_ = *id;
}

}  // namespace sheep
