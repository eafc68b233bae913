#pragma once
// Mini-game and league types that the player data holds.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/json_fields.h"
#include "gameplay/league_records.h"

namespace sheep {

enum class GamePlayType { Count = 0, Jump = 1, SheepRush = 2, TimeItRight = 3, HowMany = 4, Watch = 5 };

// Types with scores and leagues, types played against a time limit, types played with lives.
inline constexpr GamePlayType kLeagueGamePlayTypes[] = {GamePlayType::Count, GamePlayType::Jump,
                                                        GamePlayType::SheepRush, GamePlayType::TimeItRight,
                                                        GamePlayType::HowMany};
inline constexpr GamePlayType kTimedGamePlayTypes[] = {GamePlayType::Jump, GamePlayType::SheepRush,
                                                       GamePlayType::TimeItRight};
inline constexpr GamePlayType kLivesGamePlayTypes[] = {GamePlayType::Count, GamePlayType::HowMany};

// One game type of the user's score info. total_score is a decimal text;
// date_as_today_for_scores is the server date today_best_score belongs to.
struct UserGameTypeScoreInfo {
  std::string user_id;
  int game_type = 0;
  int league_point = 0;
  int earned_league_points_today = 0;
  int highest_league_point_reached = 0;
  std::string total_score;
  int64_t best_score = 0;
  int64_t today_best_score = 0;
  int64_t times_played = 0;
  std::string date_as_today_for_scores;
};
ENG_JSON_FIELDS(UserGameTypeScoreInfo, user_id, game_type, league_point, earned_league_points_today,
                highest_league_point_reached, total_score, best_score, today_best_score, times_played,
                date_as_today_for_scores)

// The user's whole score info, as the score fetch answers it and the save keeps it.
struct UserGameTypeScoresInfoResult {
  std::vector<UserGameTypeScoreInfo> user_game_scores_info;
  int game_scores_state_save_counter = 0;
};
ENG_JSON_FIELDS(UserGameTypeScoresInfoResult, user_game_scores_info, game_scores_state_save_counter)

// The answer of a score submission (the same answer also carries currencies
// and objective updates).
struct ReturnedSubmitNewScoreCallResult {
  bool game_too_short = false;
  bool score_too_low = false;
  bool new_best_score = false;
  bool new_today_best_score = false;
  bool today_first_game_of_type = false;
  bool a_new_highest_league_is_reached = false;
  int game_scores_state_save_counter = 0;
  int added_league_points = 0;
  int total_league_points = 0;
  int earned_league_points_today = 0;
  int highest_league_point_reached = 0;
  std::string today_first_game_cash_amount;
};
ENG_JSON_FIELDS(ReturnedSubmitNewScoreCallResult, game_too_short, score_too_low, new_best_score,
                new_today_best_score, today_first_game_of_type, a_new_highest_league_is_reached,
                game_scores_state_save_counter, added_league_points, total_league_points,
                earned_league_points_today, highest_league_point_reached, today_first_game_cash_amount)

}  // namespace sheep
