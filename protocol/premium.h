#pragma once
// Premium daily gifts (application server, signed in). The gifts are paid
// once per kGiftIntervalHours to premium users, and for the days the last
// ended subscription still owes to former subscribers; the server counts the
// days. Answer: {"updated_currency_info":[...], "last_time_premium_benefits_claimed": TEXT}.
// Nothing due is kCodeNothingDue.
#include <cstdint>

#include "protocol/common.h"

namespace protocol::premium {

inline constexpr const char* kClaimGiftsPath = "/market/premium/claim_daily_gifts";
inline constexpr const char* kClaimedTimePath = "last_time_premium_benefits_claimed";
inline constexpr const char* kCodeNothingDue = "premium_gifts_not_due";

inline constexpr int64_t kGiftIntervalHours = 23;

// One day's gift, in the order the gifts box lists them.
struct DailyGift {
  const char* currency;
  int amount;
};
inline constexpr DailyGift kDailyGifts[] = {
    {"gem", 50}, {"cash", 750}, {"simple_screw", 2}, {"light_bulb", 1}, {"wooden_plank", 3},
};

}  // namespace protocol::premium
