#pragma once
// The mini-games' calls to the application server (signed in):
//   - the game session: a wrapped game-client form (protocol/application.h)
//     of the game type; the answer carries the session key;
//   - the score submission: a wrapped form of the game type, the score, the
//     play and total times and the session key; the answer is the submission
//     record (with updated_currency_info when cash was awarded);
//   - the score fetch: an empty form; the answer is the user's score info,
//     one entry for each of the six game types.
// A session key belongs to the user and the game type it was opened for and
// is taken by one submission.
#include <cstdint>

#include "protocol/application.h"

namespace protocol::game_sessions {

inline constexpr const char* kGameTypeSessionPath = "/app/games/session";
inline constexpr const char* kSubmitNewGameScorePath = "/app/games/score";
inline constexpr const char* kUserGameTypeScoresInfoPath = "/app/games/scores";

// Form fields inside the wrapped form. The game type is the decimal
// GamePlayType number; the score a whole decimal number; the times seconds
// as decimal text with '.' (kTimeTextFormat).
inline constexpr const char* kFieldGameType = "game_type";
inline constexpr const char* kFieldNewScore = "new_score";
inline constexpr const char* kFieldGamePlayTime = "game_play_time";
inline constexpr const char* kFieldGameTotalTime = "game_total_time";
inline constexpr const char* kTimeTextFormat = "%.3f";
// The session key: the session answer's key and the submission's form field.
inline constexpr const char* kFieldGameTempRandomKey = "game_temp_random_key";

// Game types 0..kGameTypeCount-1; the last one (Watch) has no league.
inline constexpr int kGameTypeCount = 6;
inline constexpr int kLeagueGameTypeCount = 5;

// A game counts only when it is played this long and scores this much.
inline constexpr double kMinCountedPlayTimeSeconds = 30;
inline constexpr int64_t kMinCountedScore = 50;
// League points a type may earn on one score day, below the Master league.
inline constexpr int kDailyLeaguePointLimit = 100;
inline constexpr int kLeaguePointsPerLeague = 100;

// Score dates (date_as_today_for_scores) are 00:00 UTC of the server's day,
// written as ISO 8601 in UTC ("2027-03-23T00:00:00.0000000Z").

// Refusals of the submission besides the game-client ones of
// protocol/application.h (client invalid, payload invalid, nonce used):
// the session key is unknown, another user's or type's, or expired; it was
// taken by an earlier submission; the times do not fit the session's server
// time; the score is more than the play time allows.
inline constexpr const char* kCodeGameSessionInvalid = "game_session_invalid";
inline constexpr const char* kCodeGameSessionUsed = "game_session_used";
inline constexpr const char* kCodeGamePlayTimeMismatch = "game_play_time_mismatch";
inline constexpr const char* kCodeGameScoreTooHigh = "game_score_too_high";
// A form whose game type, score or times do not read.
inline constexpr const char* kCodeInvalidGameForm = "invalid_game_form";

// ---- Continue with gems (server/game_continue_routes.cpp) ----
// A paid continue of the game of a session: a plain signed-in form of the
// session key (kFieldGameTempRandomKey) and the number this continue makes
// (1 for the first). The server prices it by the continues it already took
// for that session (kContinueGemPrices), at most kMaxContinuesPerSession,
// takes the gems from the caller's app account and answers
// updated_currency_info. A number it already took is answered without a
// charge. A short balance is protocol::kCodeNotEnoughCurrency.
inline constexpr const char* kContinueGameWithGemPath = "/app/games/continue";
inline constexpr const char* kFieldTimesContinueUsed = "times_continue_with_gem_chance_used";
inline constexpr int kMaxContinuesPerSession = 3;
inline constexpr int kContinueGemPrices[kMaxContinuesPerSession] = {5, 10, 20};
// The session allows no further continue, or its game type has none (Watch).
inline constexpr const char* kCodeNoContinueLeft = "no_continue_left";
// ---- end of Continue with gems ----

}  // namespace protocol::game_sessions
