// The game session call, the score fetch and the bookkeeping of the saved
// score info. The submission is in game_score_submission.cpp.
#include <iterator>
#include <string>
#include <utility>

#include "core/app_call.h"
#include "core/game_client_basic_script.h"
#include "core/main_script.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_session_calls_shared.h"
#include "gameplay/leagues_manager_script.h"
#include "gameplay/play_helpers.h"
#include "protocol/game_sessions.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {

namespace wire = protocol::game_sessions;
namespace app_wire = protocol::application;

namespace {

// The nonce refusal is handled here (retry or new credentials), so the road shows no dialog for it.
constexpr const char* kSessionCallExemptions[] = {app_wire::kCodeGameClientNonceUsed};
// Counted from the moment the warning is shown. HideOfflineWarningRoutine then takes away the text
// only.
constexpr double kHideOfflineWarningSeconds = 10;
// Longest wait of SessionErrorRecoveryRoutine for a changed client id. If the id is still the old
// one by then, no session is opened.
constexpr double kNewCredentialsWaitSeconds = 15;
// Shown as today's best when today has none yet.
constexpr const char* kNoTodaysBestText = "-";

}  // namespace

// Only the nonce refusal gets a second try with the same credentials. The other two lead straight
// to a request for new ones.
bool IsGameClientErrorCode(const std::string& code) {
  return code == app_wire::kCodeGameClientInvalid || code == app_wire::kCodeGameClientPayloadInvalid ||
         code == app_wire::kCodeGameClientNonceUsed;
}

// Call this only after a successful answer and a server error have been ruled out, as
// GameTypeSessionCallRoutine does.
void StepNonceBackAfterNoAnswer(GameClientBasicScript& client, const AppCallResult& r) {
  // Only a post that went out and brought no body back: a call that was not
  // sent, or broke off before its post, never spent the counter.
  if (r.road.apiCallErrorType == ApiCallErrorType::ConnectionIssues) client.StepRequestNonceBack();
}

// Returns at once. On success the key arrives later in gameClientBasic_game_temp_random_key. The
// routine's handle is not kept, so a second call does not stop one that is still running.
void GamePlayManagerScript::StartNewGameTypeSessionCall(GamePlayType type) {
  eng::Log::Info("game session start for type " + std::to_string(static_cast<int>(type)));
  StartRoutine(GameTypeSessionCallRoutine(type), "StartNewGameTypeSessionCall");
}

// The call ends in one of four ways: the session key is stored, the call is repeated once after a
// nonce refusal, new credentials are requested with a recovery routine waiting for them, or the
// offline warning is shown.
eng::Task<> GamePlayManagerScript::GameTypeSessionCallRoutine(GamePlayType type) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  GameClientBasicScript* client = hub ? hub->gameClientBasicScript.get() : nullptr;
  if (!account || !client) {
    eng::Log::Warn("game session: no account layer or game client; no session opened");
    co_return;
  }
  std::optional<GameClientBasicScript::Form> form =
      client->AddGameClientFields({{wire::kFieldGameType, std::to_string(static_cast<int>(type))}});
  // The client id is read before GetNewGameClientBasicCall runs, because the recovery routine
  // detects new credentials by comparing against it. Read afterwards, it could already be the new
  // id and the change would go unseen. Without credentials the id is an empty string, so the first
  // real id counts as a change.
  if (!form) {
    // No credentials yet: ask for them; the recovery routine opens the session with the new ones.
    StartRoutine(SessionErrorRecoveryRoutine(client->userGameClientBasicInUse
                                                 ? client->userGameClientBasicInUse->client_id
                                                 : std::string()),
                 "SessionErrorRecoveryRoutine");
    client->GetNewGameClientBasicCall();
    co_return;
  }
  // The form is moved into the call and cannot be sent again. A retry therefore starts the whole
  // routine anew, which builds fresh game client fields.
  AppCallResult r = co_await account->AppCall(
      UserBaseFunctionsScript::ServerTypeAppServer, wire::kGameTypeSessionPath, std::move(*form),
      {.show_internal_and_request_errors = true,
       .wait_if_no_user_data = true,
       .show_internal_and_request_errors_exemptions = kSessionCallExemptions},
      call_policy::kFetch);
  // The hub and the client may have gone away during the await, so both are looked up again and
  // the old pointers are not used.
  hub = mainscript.get();
  client = hub ? hub->gameClientBasicScript.get() : nullptr;
  if (!client) co_return;

  if (r.ok()) {
    // An answer without the key leaves the earlier key value in place and is only logged.
    if (std::optional<std::string> key = r.Value(wire::kFieldGameTempRandomKey))
      gameClientBasic_game_temp_random_key = *key;
    else
      eng::Log::Warn("game session: the answer holds no session key");
    co_return;
  }
  // Any error status, with a body or without, is no offline case here.
  if (r.road.server_returned_error) {
    if (!IsGameClientErrorCode(r.code())) co_return;  // the road has shown its dialog
    // The flag is set before the restart, so a second nonce refusal in a row skips this branch and
    // asks for new credentials. Without it, a server that kept refusing would cause an endless
    // chain of calls. This routine does not clear the flag.
    if (r.refused(app_wire::kCodeGameClientNonceUsed) && !client->retriedWithAnotherRequestNonce) {
      client->retriedWithAnotherRequestNonce = true;
      StartNewGameTypeSessionCall(type);
      co_return;
    }
    // As above, the old id has to be captured before the request for new credentials starts.
    StartRoutine(SessionErrorRecoveryRoutine(client->userGameClientBasicInUse
                                                 ? client->userGameClientBasicInUse->client_id
                                                 : std::string()),
                 "SessionErrorRecoveryRoutine");
    client->GetNewGameClientBasicCall();
    co_return;
  }
  // Reached only when the call was neither successful nor answered with a server error, so from
  // here on the game is treated as played offline.
  StepNonceBackAfterNoAnswer(*client, r);
  SetShown(gameViewOfflineWarningBox, true);
  SetShown(gameViewOfflineWarningText, true);
  // An earlier timer of the same game would pass the index check and hide the new warning too
  // soon. With warnings at 0 s and 6 s, the first timer would remove the text at 10 s, only 4 s
  // after the second one appeared.
  StopRoutine(hideOfflineWarningRoutine_);
  hideOfflineWarningRoutine_ = StartRoutine(HideOfflineWarningRoutine(gameIndexSinceStart), "HideOfflineWarningRoutine");
}

// The index is the one from the moment the warning was shown. If another game has begun since, the
// text may belong to that game and is left alone.
eng::Task<> GamePlayManagerScript::HideOfflineWarningRoutine(int gameIndex) {
  co_await eng::Seconds{kHideOfflineWarningSeconds};
  if (gameIndexSinceStart == gameIndex) SetShown(gameViewOfflineWarningText, false);
}

// Takes the id by value because the routine outlives the caller's string.
eng::Task<> GamePlayManagerScript::SessionErrorRecoveryRoutine(std::string previousClientId) {
  const double startTime = eng::Time::time();
  const int gameIndex = gameIndexSinceStart;
  // Looks up the hub and the client on each call, since it runs again and again during the wait
  // and either may change meanwhile.
  auto clientId = [this]() -> std::string {
    MainScript* hub = mainscript.get();
    GameClientBasicScript* client = hub ? hub->gameClientBasicScript.get() : nullptr;
    return client && client->userGameClientBasicInUse ? client->userGameClientBasicInUse->client_id : std::string();
  };
  // The lambda refers to locals of this coroutine. They live in its frame and stay valid while it
  // is suspended.
  eng::Until changedOrLate{[&] {
    return clientId() != previousClientId || eng::Time::time() - startTime > kNewCredentialsWaitSeconds;
  }};
  co_await changedOrLate;
  // The wait can end by change or by timeout, so the id is compared once more. The index check
  // keeps late credentials from opening a session for a game that is already over. The session is
  // opened for the type played now, not for the type of the failed call.
  if (clientId() != previousClientId && gameIndexSinceStart == gameIndex)
    StartNewGameTypeSessionCall(currentGamePlayType);
}

void GamePlayManagerScript::FetchUserGameTypeScoresInfoFromServer() {
  StartRoutine(FetchUserGameTypeScoresInfoRoutine(), "FetchUserGameTypeScoresInfoFromServer");
}

// A failed or unreadable answer keeps the saved record. The texts and league tiers are
// recalculated in either case, then from the saved copy.
eng::Task<> GamePlayManagerScript::FetchUserGameTypeScoresInfoRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  FormFields none;
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                              wire::kUserGameTypeScoresInfoPath, std::move(none),
                                              {.wait_if_no_user_data = true}, call_policy::kFetch);
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) {
    if (std::optional<UserGameTypeScoresInfoResult> fresh = r.Read<UserGameTypeScoresInfoResult>()) {
      PlayerData& data = hub->GetPlayerData();
      // Copies the counter to the user record so that CheckIfSavedUserGameScoresStateSameAsServer
      // finds both equal next time. This has to come before the next line, which moves the
      // contents out of fresh.
      if (data.appUser) data.appUser->pellowvarne_user.game_scores_state_save_counter = fresh->game_scores_state_save_counter;
      data.user_game_type_scores_info_result = std::move(*fresh);
    } else {
      eng::Log::Warn("game scores: the score info answer is not a record; the saved copy stays");
    }
  }
  RefreshBestScoresText(currentGamePlayType);
  CalculateLeagueTiersOf(*hub, true);
}

// Fetches when the two save counters differ, when the user or the score record is missing, or when
// the last monthly wipe belongs to an earlier month.
void GamePlayManagerScript::CheckIfSavedUserGameScoresStateSameAsServer() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  bool same = data.appUser && data.user_game_type_scores_info_result &&
              data.appUser->pellowvarne_user.game_scores_state_save_counter ==
                  data.user_game_type_scores_info_result->game_scores_state_save_counter;
  if (same) {
    const std::string& wipedText = data.appUser->pellowvarne_user.last_time_monthly_leagues_wiped;
    if (!wipedText.empty()) {
      // The added day assigns a wipe made at the very end of a month to the month that follows. A
      // wipe on 31 May becomes 1 June, so nothing is fetched during June, but on 1 July the months
      // differ and the scores are fetched. The year is compared too, because June of last year has
      // the same month number.
      const eng::DateTime wipedNextDay = ParseServerDateTime(wipedText).AddDays(1);
      const eng::DateTime now = hub->GetServerCorrectedNow();
      if (wipedNextDay.Month() != now.Month() || wipedNextDay.Year() != now.Year()) same = false;
    }
  }
  if (!same) FetchUserGameTypeScoresInfoFromServer();
}

eng::DateTime GamePlayManagerScript::GetScoreDayDate(eng::DateTime t) { return MainScript::GetDateForNoonBoundary(t); }

// Answers true without a hub and for an entry that has no date.
bool GamePlayManagerScript::IsTodaysBestStale(const UserGameTypeScoreInfo& info) const {
  MainScript* hub = mainscript.get();
  if (!hub) return true;
  const eng::DateTime day = info.date_as_today_for_scores.empty()
                                ? eng::DateTime::Min()
                                : GetScoreDayDate(ParseServerDateTime(info.date_as_today_for_scores));
  const eng::DateTime now = hub->GetServerCorrectedNow();
  // Comparing the day of the month alone would take 5 May for 5 June, so a distance of more than
  // one day also counts as stale. That second test catches the minimum date of an empty entry too,
  // even on the first of a month.
  return day.Day() != now.Day() || (now - day).count() > eng::DateTime::kTicksPerDay;
}

void GamePlayManagerScript::RefreshBestScoresText(GamePlayType type) {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().user_game_type_scores_info_result) return;
  const UserGameTypeScoreInfo* info = FindScoreInfo(hub->GetPlayerData(), type);
  // Without an entry the texts on screen stay as they were.
  if (!info) {
    eng::Log::Error("game scores: no score entry of type " + std::to_string(static_cast<int>(type)));
    return;
  }
  // Stored before the paragraph is looked up, so the member is up to date even when there is no
  // paragraph to show it.
  bestScoresTexts = {IsTodaysBestStale(*info) ? std::string(kNoTodaysBestText) : std::to_string(info->today_best_score),
                     std::to_string(info->best_score)};
  LocalizedTextParagraph* paragraph = gameEndingScreenBestScoresLocalizedText.get();
  if (!paragraph) return;
  // The values are pieces without a key, so they show as they are.
  paragraph->LocalizationKeys.resize(4);
  paragraph->OriginalEnglishTexts.resize(4);
  for (size_t i = 0; i < bestScoresTexts.size(); ++i) {
    // The values take the odd places: index 0, today's best, goes to piece 1, and index 1, the
    // overall best, to piece 3. Pieces 0 and 2 keep what they hold.
    paragraph->LocalizationKeys[2 * i + 1].clear();
    paragraph->OriginalEnglishTexts[2 * i + 1] = bestScoresTexts[i];
  }
  paragraph->RefreshLocalization();
}

void GamePlayManagerScript::RefreshTodaysFirstGameAwardMarks() {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().user_game_type_scores_info_result) return;
  const PlayerData& data = hub->GetPlayerData();
  // The order must match kLeagueGamePlayTypes, because the loop below pairs the two by index. A
  // type added there needs its icon here at the same place, or the loop reads past the end.
  const eng::Ref<eng::Node>* marks[] = {&countGameTypeMainMenuButtonMoneyIcon, &jumpGameTypeMainMenuButtonMoneyIcon,
                                        &sheepRushGameTypeMainMenuButtonMoneyIcon,
                                        &timeItRightGameTypeMainMenuButtonMoneyIcon,
                                        &howManyGameTypeMainMenuButtonMoneyIcon};
  bool anyPlayed = false;
  for (size_t i = 0; i < std::size(kLeagueGamePlayTypes); ++i) {
    const UserGameTypeScoreInfo* info = FindScoreInfo(data, kLeagueGamePlayTypes[i]);
    if (!info) continue;
    // The mark is visible as long as the type has no score for today. A type without an entry
    // keeps its mark unchanged.
    SetShown(*marks[i], IsTodaysBestStale(*info));
  }
  // Looks at all saved entries, not just the league types. If none has been played, the marks set
  // above are hidden again, so this has to follow the first loop.
  for (const UserGameTypeScoreInfo& info : data.user_game_type_scores_info_result->user_game_scores_info)
    anyPlayed = anyPlayed || info.times_played > 0;
  if (!anyPlayed)
    for (const eng::Ref<eng::Node>* mark : marks) SetShown(*mark, false);
}

namespace {

// One body serves both the const and the mutable FindScoreInfo.
template <class Data>
auto* FindIn(Data& data, GamePlayType type) {
  // The decltype expression is not evaluated, so it is valid even when the optional is empty. It
  // yields a pointer with the constness of data, and the typed null lets every return deduce the
  // same type.
  decltype(&data.user_game_type_scores_info_result->user_game_scores_info[0]) found = nullptr;
  if (!data.user_game_type_scores_info_result) return found;
  // The first entry wins if a type occurs twice.
  for (auto& info : data.user_game_type_scores_info_result->user_game_scores_info)
    if (info.game_type == static_cast<int>(type)) return &info;
  return found;
}

}  // namespace

UserGameTypeScoreInfo* FindScoreInfo(PlayerData& data, GamePlayType type) { return FindIn(data, type); }
const UserGameTypeScoreInfo* FindScoreInfo(const PlayerData& data, GamePlayType type) { return FindIn(data, type); }

void CalculateLeagueTiersOf(MainScript& hub, bool redraw) {
  if (LeaguesManagerScript* leagues = hub.leaguesManagerScript.get())
    leagues->CalculateLeagueTiers(redraw);
}

}  // namespace sheep
