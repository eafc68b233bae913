// What a session hands to the servers. The session and score calls come with
// the score records; until then each says in the log what it would send.
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "gameplay/game_play_manager_script.h"

namespace sheep {

void GamePlayManagerScript::StartNewGameTypeSessionCall(GamePlayType type) {
  eng::Log::Info("game session start for type " + std::to_string(static_cast<int>(type)) + " (not sent yet)");
}

void GamePlayManagerScript::SubmitNewGameScoreCall(GamePlayType type, int64_t score, float playTime, float totalTime,
                                                   const std::string& /*sessionKey*/) {
  char times[96];
  std::snprintf(times, sizeof times, "play time %.2f s, total time %.2f s", playTime, totalTime);
  eng::Log::Info("game score of type " + std::to_string(static_cast<int>(type)) + ": " + std::to_string(score) + ", " +
                 times + " (not sent yet)");
}

void GamePlayManagerScript::RefreshTodaysFirstGameAwardMarks() {
  eng::Log::Info("today's first game award marks: none to refresh yet");
}

// Floating rewards are not spawned yet, so there is nothing to clear.
void GamePlayManagerScript::ClearFloatingPoints() {}

}  // namespace sheep
