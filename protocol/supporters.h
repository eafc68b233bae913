#pragma once
// The latest supporters (application server, signed in).
//   list          no form fields; answers kListKey, newest first, at most
//                 kListLength entries, each with the keys below.
//   show my name  kFieldShowNameType (0 anonymous, 1 user id, 2 user name
//                 with its tag, 3 full name, 4 visible name). The account
//                 needs a showing left and the last showing more than
//                 kShowWaitHours ago; names 2 to 4 must be set and approved.
// The account's counters and last show time reach the client with the
// app-user record under the keys below.
#include "protocol/common.h"

namespace protocol::supporters {

inline constexpr const char* kListPath = "/app/supporters/latest";
inline constexpr const char* kShowMyNamePath = "/app/supporters/show_my_name";
inline constexpr const char* kFieldShowNameType = "show_name_type";

inline constexpr const char* kListKey = "latest_supporters_list";
inline constexpr const char* kProfileUrlKey = "public_profile_url";  // one path segment under the profile site
inline constexpr const char* kShowNameKey = "show_name";
inline constexpr const char* kTagKey = "show_user_name_tag";
inline constexpr const char* kUserIdNameKey = "name_as_user_id";
inline constexpr int kListLength = 9;

inline constexpr const char* kShowableKey = "last_supporters_total_times_showable";
inline constexpr const char* kShownKey = "last_supporters_total_times_shown";
inline constexpr const char* kLastShowTimeKey = "last_supporters_last_show_time";

enum ShowNameType : int { kAnonymous = 0, kUserId = 1, kUserName = 2, kFullName = 3, kVisibleName = 4 };
inline constexpr int kShowWaitHours = 48;
// Review states of a name: approved above kApprovedAbove, rejected below
// kRejectedBelow, under review in between.
inline constexpr int kApprovedAbove = 5;
inline constexpr int kRejectedBelow = -6;
// The names shown for the two kinds that are no name of the user's.
inline constexpr const char* kAnonymousName = "Anonymous supporter";
inline constexpr const char* kUserIdPrefix = "User #";
// Between a user name and its tag, in the list and in the dialogs.
inline constexpr const char* kTagSeparator = "#";

inline constexpr const char* kCodeInvalidNameType = "supporters_invalid_name_type";
inline constexpr const char* kCodeNoRights = "supporters_no_rights";
inline constexpr const char* kCodeRightsUsed = "supporters_rights_used";
inline constexpr const char* kCodeWaiting = "supporters_wait";
inline constexpr const char* kCodeNameNotApproved = "supporters_name_not_approved";

}  // namespace protocol::supporters
