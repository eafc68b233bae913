// Stand-in until the premium information dialog lands; only logs.
#include "engine/core/log.h"
#include "market/market_manager_script.h"

namespace sheep {

void MarketManagerScript::ShowInfoAboutCurrentUserPremium() { eng::Log::Info("premium information dialog"); }

}  // namespace sheep
