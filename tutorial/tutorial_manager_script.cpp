#include "tutorial/tutorial_manager_script.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "gameplay/game_play_manager_script.h"

namespace sheep {
namespace {

using Json = eng::json::Json;

// A whole number held as a number or as its decimal text; none otherwise.
std::optional<long long> LenientInteger(const Json& v) {
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_float()) return static_cast<long long>(v.get<double>());
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    try {
      size_t used = 0;
      long long n = std::stoll(s, &used);
      if (used == s.size()) return n;
    } catch (...) {
    }
  }
  return std::nullopt;
}

// The score list of the saved score info, which may also arrive as the answer's text.
const Json* ScoreEntries(const Json& saved, Json& parsedHolder) {
  const Json* root = &saved;
  if (saved.is_string()) {
    parsedHolder = Json::parse(saved.get_ref<const std::string&>(), nullptr, false);
    if (parsedHolder.is_discarded()) return nullptr;
    root = &parsedHolder;
  }
  if (!root->is_object()) return nullptr;
  auto it = root->find("user_game_type_scores_info");
  if (it == root->end() || !it->is_array()) return nullptr;
  return &*it;
}

bool PlayedBefore(const Json& saved, GamePlayType type) {
  Json parsed;
  const Json* entries = ScoreEntries(saved, parsed);
  if (!entries) return false;
  for (const Json& entry : *entries) {
    if (!entry.is_object()) continue;
    auto gameType = entry.find("game_type"), timesPlayed = entry.find("times_played");
    if (gameType == entry.end() || timesPlayed == entry.end()) continue;
    std::optional<long long> t = LenientInteger(*gameType), n = LenientInteger(*timesPlayed);
    if (t && n && *t == static_cast<long long>(type) && *n > 0) return true;
  }
  return false;
}

}  // namespace

bool TutorialManagerScript::IsGameTypeTutorialDone(GamePlayType type) const {
  MainScript* hub = mainscript.get();
  if (!hub) return false;
  const PlayerData& data = hub->GetPlayerData();
  if (data.skipAllTutorials) return true;
  const auto& played = data.locallyPlayedGameTypeTutorials;
  if (std::find(played.begin(), played.end(), type) != played.end()) return true;
  return data.user_game_type_scores_info_result && PlayedBefore(*data.user_game_type_scores_info_result, type);
}

// The page driver comes with the tutorial pages; until then the start is only recorded.
void TutorialManagerScript::StartGameTypeTutorialPage(GamePlayType type, int pageIndex, bool /*flag*/) {
  currentGameTypeTutorial = type;
  currentGameTypeTutorialPage = pageIndex;
}

void TutorialManagerScript::CloseTutorialView() {
  tutorialViewOpen = false;
  tutorialViewClosedTime = static_cast<float>(eng::Time::realtimeSinceStartup());
  if (eng::Node* panel = tutorialViewPanel.get()) panel->SetActive(false);
}

void TutorialManagerScript::FinishGameTypeTutorial(GamePlayType type) {
  CloseTutorialView();
  MainScript* hub = mainscript.get();
  if (!hub) return;
  PlayerData& data = hub->GetPlayerData();
  auto& played = data.locallyPlayedGameTypeTutorials;
  if (std::find(played.begin(), played.end(), type) == played.end()) played.push_back(type);
  data.floatingPointTutorialShown = true;
  currentGameTypeTutorialPage = -1;

  GamePlayManagerScript* game = hub->gamePlayManagerScript.get();
  if (!game) return;
  // The guided game ends without ending screen and without submission.
  game->gameEndTime = static_cast<float>(eng::Time::realtimeSinceStartup());
  game->gameTimeStarted = false;
  game->gamePaused = false;
  game->inGame = false;
  game->jumpClickHoldStarted = false;
  game->waitingForContinueGameWithGemPrompt = false;
  if (eng::Node* box = game->gameScoreBoxHolderTransform.get()) box->SetActive(false);
  game->StartGameMode(static_cast<int>(type));
}

// No feature tutorial is due yet.
void TutorialManagerScript::CheckToShowAnyTutorial(bool /*disable_recheck*/) {}

void TutorialManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(tutorialViewPanel);
}

}  // namespace sheep
