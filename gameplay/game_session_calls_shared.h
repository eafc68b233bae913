#pragma once
// Helpers the session call, the submission and the score fetch share.
#include <string>

#include "gameplay/gameplay_records.h"

namespace sheep {

class AppCallResult;
class GameClientBasicScript;
class MainScript;
struct PlayerData;

// One of the three refusals of the game-client credentials.
bool IsGameClientErrorCode(const std::string& code);
// A wrapped request that never reached the server gives its counter back.
void StepNonceBackAfterNoAnswer(GameClientBasicScript& client, const AppCallResult& r);
// The saved entry of the type; none without a saved record or entry. Points
// into the saved record: do not keep it over an await.
UserGameTypeScoreInfo* FindScoreInfo(PlayerData& data, GamePlayType type);
const UserGameTypeScoreInfo* FindScoreInfo(const PlayerData& data, GamePlayType type);
// The leagues manager's tiers, when the scene has one.
void CalculateLeagueTiersOf(MainScript& hub, bool redraw);

}  // namespace sheep
