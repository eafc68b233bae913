#include "farm/light_bulb_cabinet_script.h"

#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/returned_updated_currency_info.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"

namespace sheep {

void LightBulbCabinetScript::VisitRefs(eng::RefVisitor& v) { v(mainscript); }

void LightBulbCabinetScript::Start() { CheckWhichStateToShow(); }

void LightBulbCabinetScript::CheckWhichStateToShow() {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().appUser) return;
  const AppUserObject_user& user = hub->GetPlayerData().appUser->pellowvarne_user;
  eng::DateTime changed = ParseServerDateTime(user.last_light_bulb_change_time);
  if (changed == eng::DateTime::Min()) firstTime = true;
  if (logging) eng::Log::Info("cabinet: last bulb change " + changed.ToIso8601());
  broken = changed.AddDays(kBulbLifeDays) < hub->GetServerCorrectedNow();
}

void LightBulbCabinetScript::ApplyLightBulbCabinetFixResult(const ModularApiCallResult& result) {
  if (!result.result || result.server_returned_error) return;
  MainScript* hub = mainscript.get();
  if (!hub) return;
  ReturnedUpdatedCurrencyInfoArray updated;
  if (ReadServerAnswer(result.result_str, updated)) {
    UserBaseFunctionsScript* account = hub->userBaseScript.get();
    if (CurrencyFunctionsScript* currency = account ? account->currencyFunctionsScript.get() : nullptr)
      currency->ApplyUpdatedCurrencyInfo(updated, false);
    else
      eng::Log::Warn("cabinet: no currency component; the repair's amounts are not applied");
  }
  std::optional<std::string> changed = GetJsonValueByPath(result.result_str, kChangeTimePath);
  PlayerData& data = hub->GetPlayerData();
  if (changed && !changed->empty() && data.appUser)
    data.appUser->pellowvarne_user.last_light_bulb_change_time = *changed;
  CheckWhichStateToShow();
}

}  // namespace sheep
