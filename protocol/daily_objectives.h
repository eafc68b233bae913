#pragma once
// The daily and weekly objectives (application server, signed in): the list,
// collecting one finished objective, and the all-done reward of a day. The
// replies of other features carry the progress they made under
// kStateSaveCounterKey and kUpdatedObjectivesKey.
#include "protocol/common.h"

namespace protocol::daily_objectives {

// No form fields. Answer: DailyObjectivesListResult (kStateSaveCounterKey,
// kListKey, the three reward lists).
inline constexpr const char* kListPath = "/app/daily_objectives/list";
inline constexpr const char* kStateSaveCounterKey = "daily_objectives_state_save_counter";
inline constexpr const char* kListKey = "daily_objectives_list";
inline constexpr const char* kPerDailyRewardsKey = "per_daily_objective_rewards";
inline constexpr const char* kPerWeeklyRewardsKey = "per_weekly_objective_rewards";
inline constexpr const char* kAllDoneRewardsKey = "all_daily_objectives_completed_rewards";
inline constexpr const char* kUpdatedObjectivesKey = "updated_daily_objectives";

// Form: kFieldObjectiveId (decimal text). Answer: updated_currency_info and
// the new counter at kStateSaveCounterKey.
inline constexpr const char* kCollectPath = "/app/daily_objectives/collect";
inline constexpr const char* kFieldObjectiveId = "objective_id";

// No form fields. Answer: updated_currency_info and the day it was taken at
// kAllDoneRewardedKey.
inline constexpr const char* kCollectAllDonePath = "/app/daily_objectives/collect_all_done";

// Fields of the app-user record's pellowvarne_user (server date-times).
inline constexpr const char* kRefreshedKey = "last_time_daily_objectives_refreshed";
inline constexpr const char* kAllDoneRewardedKey = "last_time_all_daily_objectives_done_rewarded";

// time_category of an objective.
inline constexpr int kDaily = 0;
inline constexpr int kWeekly = 1;

// What the objective types count; the server decides, the client names them.
inline constexpr int kTypePlayGamesOfType = 1;    // games of the secondary game type
inline constexpr int kTypePlayGames = 2;          // games of any type
inline constexpr int kTypeScoreInType = 3;        // points summed over games of the type
inline constexpr int kTypeBestScoreInType = 4;    // points in one game of the type
inline constexpr int kTypeBuyOrUpgradeBuilding = 101;
inline constexpr int kTypeChangeBuildingSkin = 102;
inline constexpr int kTypeChangeDecorationSkin = 103;
inline constexpr int kTypeBuyCertificateStar = 104;
inline constexpr int kTypeClearTrash = 105;
inline constexpr int kTypeBuyMarketOffer = 106;
inline constexpr int kTypeChangeSheepSkin = 107;
inline constexpr int kTypeEarnLeaguePoints = 108;

// Refusals of the two collects.
inline constexpr const char* kCodeUnknownObjective = "unknown_daily_objective";
inline constexpr const char* kCodeNotFinished = "daily_objective_not_finished";
inline constexpr const char* kCodeAlreadyCollected = "daily_objective_already_collected";
inline constexpr const char* kCodeNotAllDone = "daily_objectives_not_all_done";
inline constexpr const char* kCodeAllDoneAlreadyRewarded = "all_daily_objectives_reward_already_taken";

}  // namespace protocol::daily_objectives
