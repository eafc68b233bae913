#pragma once
// Trash props on the farm (application server, signed in, no form fields):
// the number still to clear, and clearing one for a reward.
#include "protocol/common.h"

namespace protocol::trash {

// Answer: the count at kTrashCountKey and the server's last spawn check at
// kSpawnCheckedKey (server date-time). The server hands out a fresh count
// when its last check is older than kSpawnPeriodSeconds.
inline constexpr const char* kTrashCountPath = "/farm/trash/count";
inline constexpr const char* kTrashCountKey = "current_trash_count";
inline constexpr const char* kSpawnCheckedKey = "last_time_trash_spawn_checked";
inline constexpr int kSpawnPeriodSeconds = 5 * 3600;
inline constexpr int kTrashPerSpawn = 3;

// Clears one prop while the count is above 0. Answer: updated_currency_info,
// the reward at kRewardNameKey and kRewardAmountKey (empty when nothing was
// paid), kSpawnResetKey = kSpawnResetMarker when the last prop was cleared
// and the server restarted its spawn period, and the daily objectives.
inline constexpr const char* kClearTrashPath = "/farm/trash/clear";
inline constexpr const char* kRewardNameKey = "reward_name";
inline constexpr const char* kRewardAmountKey = "reward_amount";
inline constexpr const char* kSpawnResetKey = "spawn_reset";
inline constexpr const char* kSpawnResetMarker = "true";
// A reward name with its own label instead of an amount.
inline constexpr const char* kRewardNameSurprise = "surprise";
// What one cleared prop pays.
inline constexpr const char* kTrashRewardCurrency = "cash";
inline constexpr int kTrashRewardAmount = 25;

}  // namespace protocol::trash
