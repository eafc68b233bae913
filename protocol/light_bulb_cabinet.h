#pragma once
// The light-bulb cabinet's repair call (application server, signed in).
#include "protocol/common.h"

namespace protocol::light_bulb_cabinet {

// The player repaired a broken cabinet. The server takes the repair's price
// and sets the change time from its own clock; the client's time field is
// informational only. Answer: updated_currency_info and the new change time
// under kChangeTimeKey. A short balance is protocol::kCodeNotEnoughCurrency.
inline constexpr const char* kFixedPath = "/farm/light_bulb_cabinet/fixed";
inline constexpr const char* kFieldFixedTime = "fixed_time";  // client's server-corrected now, ISO 8601
// The change time's key, both in the answer and in pellowvarne_user.
inline constexpr const char* kChangeTimeKey = "last_light_bulb_change_time";
inline constexpr const char* kCodeNotBroken = "light_bulb_cabinet_not_broken";

// A bulb lasts this long after its change.
inline constexpr int kBulbLifeDays = 7;
// The repair uses one new bulb; of the four screws put back, the one taken
// out is reused, so three come from the inventory.
inline constexpr int kRepairLightBulbs = 1;
inline constexpr int kRepairSimpleScrews = 3;

}  // namespace protocol::light_bulb_cabinet
