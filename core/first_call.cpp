// The first call to the application servers: the player's app-user record and
// currencies; after a fresh sign-in, the website is first asked to reactivate
// the app account in case the player had deleted it.
#include <optional>
#include <string>

#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"

namespace sheep {

using namespace account_calls;

eng::RoutineHandle UserBaseFunctionsScript::FirstCallToAppServers(bool reactivate_app_if_deleted) {
  return StartRoutine(FirstCallRoutine(reactivate_app_if_deleted), "FirstCallToAppServers");
}

eng::RoutineHandle UserBaseFunctionsScript::ManuallyReactivateAppIfDeleted() {
  return StartRoutine(ManualReactivationRoutine(), "ManuallyReactivateAppIfDeleted");
}

eng::Task<> UserBaseFunctionsScript::SendReactivation(bool showErrors) {
  MainScript* hub = mainscript.get();
  if (!hub) co_return;
  FormFields form{{road::kFieldAppId, hub->appid}, {road::kFieldAppVisibility, hub->app_visibility_code}};
  // Never stored for a later retry: sent late, it could undo a deletion the
  // player asked for in between. Every fresh sign-in asks again.
  AppCallResult r = co_await AppCall(ServerTypeWebsite, kReactivationPath, std::move(form),
                                     {.show_internal_and_request_errors = showErrors});
  Note(std::string("app account reactivation: ") + ToString(r.road.apiCallErrorType));
}

eng::Task<> UserBaseFunctionsScript::ManualReactivationRoutine() {
  co_await SendReactivation(true);
  FirstCallToAppServers(false);
}

eng::Task<> UserBaseFunctionsScript::FirstCallRoutine(bool reactivate_app_if_deleted) {
  PlayerData* data = Data();
  if (!data || !data->was_signed_in) {
    Note("first call: never signed in; nothing sent");
    co_return;
  }
  co_await eng::Until{[this] {
    PlayerData* d = Data();
    return d && d->user.has_value();
  }};
  if (reactivate_app_if_deleted) co_await SendReactivation(false);

  data = Data();
  if (!data) co_return;
  FormFields form;
  if (!data->last_used_language_sent_to_app_server && data->language && !data->language->empty())
    form[kFieldLanguage] = *data->language;
  AppCallResult r = co_await AppCall(ServerTypeAppServer, kFirstCallPath, std::move(form));

  data = Data();
  if (!data) co_return;
  if (!r.ok()) {
    Note(std::string("first call failed: ") + ToString(r.road.apiCallErrorType) +
         (r.code().empty() ? std::string() : " (" + r.code() + ")"));
    // An error status, with a body or without, means a server is there: the record failed to load.
    if (r.road.server_returned_error) {
      if (r.refused(AppAccountDeletedErrorCode)) OpenPreset(preset::AppAccountReactivationOffer);
      ShowAccountLoadFailedBanner();
    } else {
      ReportNoAnswer(ServerTypeAppServer, "first call");
    }
    co_return;
  }

  std::optional<AppUserObject> appUser = r.Read<AppUserObject>();
  if (!appUser) {
    eng::Log::Warn("account: first call answer is not a JSON object; the stored app-user record stays");
    ShowAccountLoadFailedBanner();
    co_return;
  }
  data->appUser = std::move(*appUser);
  data->last_used_language_sent_to_app_server = true;
  if (CurrencyFunctionsScript* currency = currencyFunctionsScript.get())
    currency->InitCurrencyFromAppUser();
  else
    Note("first call: no currency component set; currencies not updated");
  OnAppUserReCheck();
}

}  // namespace sheep
