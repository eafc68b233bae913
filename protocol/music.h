#pragma once
// Advanced music unlocked for a while (application server, signed in, no
// form fields). The first unlock of an account is free, every later one costs
// kUnlockGemPrice gems. The answer carries updated_currency_info and the new
// end at kUntilKey (server date-time), which the app-user record's
// pellowvarne_user also carries. Refused with kCodeAlreadyActive while an
// unlock runs; a short balance is protocol::kCodeNotEnoughCurrency.
#include "protocol/common.h"

namespace protocol::music {

inline constexpr const char* kUnlockAdvancedMusicPath = "/app/music/unlock-advanced";
inline constexpr const char* kUntilKey = "temporary_advanced_music_until";
inline constexpr const char* kUnlockCurrency = "gem";
inline constexpr int kUnlockGemPrice = 10;
inline constexpr int kUnlockHours = 24;
inline constexpr const char* kCodeAlreadyActive = "advanced_music_already_active";

}  // namespace protocol::music
