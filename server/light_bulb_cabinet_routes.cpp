#include "server/light_bulb_cabinet_routes.h"

#include <optional>
#include <utility>

#include "engine/base/date_time.h"
#include "protocol/light_bulb_cabinet.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::light_bulb_cabinet;

const Refusal kNotBroken{409, wire::kCodeNotBroken, "the light-bulb cabinet is not broken"};
const Refusal kShort{402, protocol::kCodeNotEnoughCurrency, "not enough currency"};

std::string ChangeTimeOf(const json& account) {
  auto it = account.find(wire::kChangeTimeKey);
  return it != account.end() && it->is_string() ? it->get<std::string>() : "";
}

// Broken once the bulb's life is over; a missing or unreadable time counts as
// never changed.
bool IsBroken(const json& account, int64_t nowMs) {
  std::optional<eng::DateTime> changed = eng::DateTime::ParseIso8601(ChangeTimeOf(account));
  if (!changed) return true;
  return changed->AddDays(wire::kBulbLifeDays) < eng::DateTime::FromUnixMs(nowMs);
}

Reply Fix(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  const std::string appId = request.Field(protocol::kFieldAppId);
  const std::string changed = eng::DateTime::FromUnixMs(nowMs).ToIso8601();
  std::optional<Refusal> refusal;
  json updated;
  bool kept = state.Update([&](Records& doc) {
    refusal.reset();
    updated = json::array();
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    if (!account.is_object()) account = json::object();
    if (!IsBroken(account, nowMs)) {
      refusal = kNotBroken;
      return;
    }
    const CurrencyAmounts price{{"light_bulb", eng::Decimal(wire::kRepairLightBulbs)},
                                {"simple_screw", eng::Decimal(wire::kRepairSimpleScrews)}};
    if (!DebitCurrencies(account, price, updated)) {
      refusal = kShort;
      return;
    }
    account[wire::kChangeTimeKey] = changed;
  });
  if (!kept) return NotKeptAnswer();
  if (refusal) return ErrorAnswer(*refusal);
  return JsonReply({{"updated_currency_info", std::move(updated)}, {wire::kChangeTimeKey, changed}});
}

}  // namespace

void AddLightBulbCabinetFieldsToAppUser(const json& account, json& appUser) {
  appUser["pellowvarne_user"][wire::kChangeTimeKey] = account.is_object() ? ChangeTimeOf(account) : "";
}

void RegisterLightBulbCabinetRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                                    LightBulbCabinetRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto now = options.nowMs;
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kFixedPath,
                      [&state, now](const Request& r, const RoadCaller& c) { return Fix(state, r, c, now()); });
}

}  // namespace sheep::server
