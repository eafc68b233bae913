#pragma once
// The player's privacy settings of the daily question (application server,
// signed in): both flags in every call, each "true" or "false".
#include "protocol/common.h"

namespace protocol::daily_settings {

inline constexpr const char* kSettingsPath = "/daily_questions/settings";
inline constexpr const char* kFieldKeepAnswersOutOfGlobalData = "keep_answers_out_of_global_daily_questions_data";
inline constexpr const char* kFieldHideAnswersFromFriends = "hide_daily_question_answers_from_friends";
inline constexpr const char* kTrue = "true";
inline constexpr const char* kFalse = "false";
// A flag missing or not one of the two texts.
inline constexpr const char* kCodeInvalidSettings = "invalid_settings";

}  // namespace protocol::daily_settings
