#pragma once
// Special-day and social-visit gifts (application server, signed in).
//   special day   no form fields. The server pays every window open by its
//                 own clock: welcome (never claimed, the account started less
//                 than kWelcomeHours ago), turn of the year, late October, and
//                 the birthday (from the website user's "yyyy-MM-dd"; once in
//                 kBirthdayRepeatDays). The answer carries updated_currency_info,
//                 kReasonsKey (a list of the reason codes paid) and the two
//                 claimed flags as "true" or "false". Nothing open: kCodeNoGift.
//   social visit  kFieldSocialAccountIndex, 0 to kSocialAccountCount - 1; pays
//                 kSocialVisitGems once per index. Claimed before:
//                 kCodeSocialClaimed.
// The claim times and the claimed list reach the client in the app-user
// record's pellowvarne_user under the keys below.
#include "protocol/common.h"

namespace protocol::gifts {

inline constexpr const char* kClaimSpecialDayPath = "/app/gifts/special_day/claim";
inline constexpr const char* kClaimSocialVisitPath = "/app/gifts/social_visit/claim";
inline constexpr const char* kFieldSocialAccountIndex = "social_account_index";

inline constexpr const char* kReasonsKey = "special_day_gift_reasons";
inline constexpr const char* kSpecialDayClaimedKey = "special_day_gift_claimed";
inline constexpr const char* kBirthdayClaimedKey = "birthday_gift_claimed";
inline constexpr const char* kTrueText = "true";

inline constexpr const char* kReasonWelcome = "welcome";
inline constexpr const char* kReasonNewYear = "new_year";
inline constexpr const char* kReasonLateOctober = "late_october";
inline constexpr const char* kReasonBirthday = "birthday";

// What each window pays: welcome and birthday in gems, the turn of the year
// the new year's number in cash, late October kLateOctoberCash.
inline constexpr int kWelcomeGems = 50;
inline constexpr int kBirthdayGems = 100;
inline constexpr int kLateOctoberCash = 3110;

// The windows, in hours from their day's 00:00 (bounds exclusive).
inline constexpr int kWelcomeHours = 6 * 24 + 12;
inline constexpr int kNewYearStartHour = 6;  // 31 December
inline constexpr int kNewYearEndHour = 2;    // 3 January
inline constexpr int kLateOctoberStartHour = 19;  // 25 October
inline constexpr int kLateOctoberEndHour = 5;     // 27 October
inline constexpr int kBirthdayBeforeHours = 12;
inline constexpr int kBirthdayAfterDays = 3;
inline constexpr int kBirthdayRepeatDays = 361;

inline constexpr int kSocialAccountCount = 4;
inline constexpr int kSocialVisitGems = 10;

inline constexpr const char* kLastSpecialDayKey = "last_time_special_day_gift_claimed";
inline constexpr const char* kLastBirthdayKey = "last_time_birthday_gift_claimed";
inline constexpr const char* kSocialBlobKey = "social_account_visit_gifts_blob";

inline constexpr const char* kCodeNoGift = "special_day_gift_not_available";
inline constexpr const char* kCodeInvalidSocialIndex = "social_visit_invalid_index";
inline constexpr const char* kCodeSocialClaimed = "social_visit_gift_claimed";

}  // namespace protocol::gifts
