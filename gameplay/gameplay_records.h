#pragma once
// Mini-game and league types that the player data holds.
#include "engine/base/json_fields.h"

namespace sheep {

enum class GamePlayType { Count = 0, Jump = 1, SheepRush = 2, TimeItRight = 3, HowMany = 4, Watch = 5 };

// Types with scores and leagues, types played against a time limit, types played with lives.
inline constexpr GamePlayType kLeagueGamePlayTypes[] = {GamePlayType::Count, GamePlayType::Jump,
                                                        GamePlayType::SheepRush, GamePlayType::TimeItRight,
                                                        GamePlayType::HowMany};
inline constexpr GamePlayType kTimedGamePlayTypes[] = {GamePlayType::Jump, GamePlayType::SheepRush,
                                                       GamePlayType::TimeItRight};
inline constexpr GamePlayType kLivesGamePlayTypes[] = {GamePlayType::Count, GamePlayType::HowMany};

// Server records the mini-games fill; kept whole as JSON until they get their own fields.
using UserGameTypeScoresInfoResult = eng::json::Json;
using GameTypeLeaguesInfo = eng::json::Json;

}  // namespace sheep
