/*
 * Builds the table that words each objective type, opens and closes the panel, and holds the
 * helpers shared by drawing, fetching and collecting. Start fills the table before the first draw,
 * because a row whose type is not in it is hidden. The kept list and the account record, both in
 * the hub's player data, are the shared state: collecting changes them, fetching replaces the
 * list, and drawing reads them. Toggling the panel also checks whether the list is stale, and that
 * check may start a fetch that ends in a new draw.
 */
#include "daily/daily_objectives_manager_script.h"

#include <algorithm>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "market/market_manager_script.h"
#include "protocol/daily_objectives.h"
#include "ui/show_countdown_text_script.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace wire = protocol::daily_objectives;
using M = DailyObjectivesManagerScript;

// Entries are found by objective_type, so their order has no effect. A placeholder field has to
// hold the same token that stands in the header text. Entries without one, such as the certificate
// star, have a fixed sentence and show their target only in the progress text.
std::vector<DailyObjectiveGeneralInfoObject> DailyObjectivesManagerScript::BuildGeneralInfoList() {
  using Info = DailyObjectiveGeneralInfoObject;
  // As std::string values, the tokens can be joined to the literals below with a plus sign. The
  // game type token needs no such copy, because it always follows a part that is already a string.
  const std::string target = kTargetToken, score = kScoreToken, count = kCountToken;
  return {
      Info{.objective_type = wire::kTypePlayGamesOfType,
           .header_original_english = "Play " + target + " " + kGameTypeToken + " games",
           .header_localization_key = "daily_objectives_play_games_of_type",
           .inline_variable_placeholder_for_target_score = kTargetToken,
           .inline_variable_placeholder_for_secondary_type = kGameTypeToken,
           .secondary_type_about = kGameTypeMarker},
      Info{.objective_type = wire::kTypePlayGames,
           .header_original_english = "Play " + target + " games of any kind",
           .header_localization_key = "daily_objectives_play_games",
           .inline_variable_placeholder_for_target_score = kTargetToken},
      Info{.objective_type = wire::kTypeScoreInType,
           .header_original_english = "Score " + score + " points in " + kGameTypeToken + " games",
           .header_localization_key = "daily_objectives_score_in_type",
           .inline_variable_placeholder_for_target_score = kScoreToken,
           .inline_variable_placeholder_for_secondary_type = kGameTypeToken,
           .secondary_type_about = kGameTypeMarker},
      Info{.objective_type = wire::kTypeBestScoreInType,
           .header_original_english = "Score " + score + " points in one " + kGameTypeToken + " game",
           .header_localization_key = "daily_objectives_best_score_in_type",
           .inline_variable_placeholder_for_target_score = kScoreToken,
           .inline_variable_placeholder_for_secondary_type = kGameTypeToken,
           .secondary_type_about = kGameTypeMarker},
      Info{.objective_type = wire::kTypeBuyOrUpgradeBuilding,
           .header_original_english = "Build or upgrade " + count + " buildings",
           .header_localization_key = "daily_objectives_upgrade_buildings",
           .inline_variable_placeholder_for_target_score = kCountToken},
      Info{.objective_type = wire::kTypeChangeBuildingSkin,
           .header_original_english = "Change a building's look",
           .header_localization_key = "daily_objectives_building_skin"},
      Info{.objective_type = wire::kTypeChangeDecorationSkin,
           .header_original_english = "Change a decoration's look",
           .header_localization_key = "daily_objectives_decoration_skin"},
      Info{.objective_type = wire::kTypeBuyCertificateStar,
           .header_original_english = "Earn a certificate star",
           .header_localization_key = "daily_objectives_certificate_star"},
      Info{.objective_type = wire::kTypeClearTrash,
           .header_original_english = "Clear " + count + " piles of trash",
           .header_localization_key = "daily_objectives_clear_trash",
           .inline_variable_placeholder_for_target_score = kCountToken},
      Info{.objective_type = wire::kTypeBuyMarketOffer,
           .header_original_english = "Buy " + count + " market offers",
           .header_localization_key = "daily_objectives_market_offers",
           .inline_variable_placeholder_for_target_score = kCountToken},
      Info{.objective_type = wire::kTypeChangeSheepSkin,
           .header_original_english = "Dress up a sheep",
           .header_localization_key = "daily_objectives_sheep_skin"},
      Info{.objective_type = wire::kTypeEarnLeaguePoints,
           .header_original_english = "Earn " + count + " league points",
           .header_localization_key = "daily_objectives_league_points",
           .inline_variable_placeholder_for_target_score = kCountToken},
  };
}

// The table has to exist before the draw, which would otherwise find no type and hide each
// objective row.
void DailyObjectivesManagerScript::Start() {
  dailyObjectivesGeneralInfoList = BuildGeneralInfoList();
  // The prototype is only a pattern for the rows, so it is hidden itself and its copies are
  // switched on one by one.
  if (eng::Node* prototype = dailyObjectivesPanel_ObjectivePrototype.get()) prototype->SetActive(false);
  DrawDailyObjectives();
}

void DailyObjectivesManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(dailyObjectivesPanel);
  v(dailyObjectivesPanel_ObjectivePrototype);
  v(dailyObjectivesPanel_dailyObjectivesListHolder);
  v(dailyObjectivesPanel_weeklyObjectivesListHolder);
  v(dailyObjectivesPanelOpenButtonNormal);
  v(dailyObjectivesPanelOpenButtonClaimable);
  v(dailyObjectivesPanel_FinishAllToGetRewardText);
  v(dailyObjectivesPanel_verticalLayoutRefresh);
  v(dailyObjectivesCountdownScript);
  v(weeklyObjectivesCountdownScript);
  v(dailyObjectivesPanelButtonStarsList);
  // The rows are made at run time, but their references are visited just like those to the fixed
  // parts of the panel.
  v(dailyObjectiveRows);
  v(weeklyObjectiveRows);
}

void DailyObjectivesManagerScript::ToggleDailyObjectivesPanel() {
  if (eng::Node* panel = dailyObjectivesPanel.get()) {
    // The panel's own active state tells whether it is open. No separate flag is kept that could
    // disagree with it.
    const bool open = !panel->activeSelf();
    panel->SetActive(open);
    MainScript* hub = mainscript.get();
    if (AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr)
      sounds->PlaySoundEffect(open ? kOpenSound : kCloseSound);
  }
  // The check runs on closing as well as on opening, and even without a panel. The throttle in the
  // fetch keeps quick toggling from sending many requests.
  CheckIfSavedDailyObjectivesStateSameAsServer();
}

// Gives the start of the next day whose DayOfWeek is 1, always later than the date of d. From day
// 3 it is (8 - 3) % 7 = 5 days ahead, and from day 0 it is 1.
eng::DateTime DailyObjectivesManagerScript::GetNextWeekStart(eng::DateTime d) {
  int days = (8 - d.DayOfWeek()) % 7;
  // On day 1 itself the formula gives 7 % 7 = 0, which would end the countdown at the start of the
  // current day, so a full week is added.
  if (days == 0) days = 7;
  return d.Date().AddDays(days);
}

// The day of the last renewal, as the server's text gives it after the noon boundary rule.
// DateTime::Min stands for no known day, and the stale check answers it with a fetch.
eng::DateTime DailyObjectivesManagerScript::RefreshDay() {
  MainScript* hub = mainscript.get();
  if (!hub) return eng::DateTime::Min();
  const std::optional<AppUserObject>& appUser = hub->GetPlayerData().appUser;
  const std::string text = appUser ? appUser->pellowvarne_user.last_time_daily_objectives_refreshed : std::string();
  if (text.empty()) return eng::DateTime::Min();
  const eng::DateTime parsed = ParseServerDateTime(text);
  // Min is passed through unchanged, because the noon boundary rule could shift it and the
  // comparison with Min in the stale check would then miss it.
  return parsed == eng::DateTime::Min() ? parsed : MainScript::GetDateForNoonBoundary(parsed);
}

// The pointer leads into the kept list and is valid only until that list is replaced. Callers use
// it at once and search again by id after a wait. Null means no hub, no list or no such id.
DailyObjectivesListObject* DailyObjectivesManagerScript::FindKept(int objective_id) {
  MainScript* hub = mainscript.get();
  if (!hub) return nullptr;
  std::optional<DailyObjectivesListResult>& kept = hub->GetPlayerData().user_daily_objectives_list_result;
  if (!kept) return nullptr;
  auto& list = kept->daily_objectives_list;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.objective_id == objective_id; });
  return it != list.end() ? &*it : nullptr;
}

// Each collect routine calls this once to pay and, if the server does not confirm, once more with
// the same rewards to undo. A count of 50 adds 50 and later adds -50.
void DailyObjectivesManagerScript::CreditLocally(const std::vector<DailyObjectivesListResult_RewardInfo>& rewards,
                                                 bool takeBack) {
  CurrencyFunctionsScript* currencies = Currencies(mainscript.get());
  if (!currencies) return;
  // Taken back without the spread effect: the change is undone, not paid.
  for (const DailyObjectivesListResult_RewardInfo& reward : rewards) {
    // A count that cannot be parsed becomes the default amount in both directions, so the undo
    // still mirrors the credit.
    const eng::Decimal amount = eng::Decimal::ParseAnyStyle(reward.count).value_or(eng::Decimal());
    currencies->AddCurrencyAmount(reward.name, takeBack ? -amount : amount, !takeBack);
  }
}

// Joins the formatted amounts in list order. Two rewards give one separator between them, one
// reward gives none, and an empty list gives an empty text.
std::string RewardListText(const std::vector<DailyObjectivesListResult_RewardInfo>& rewards) {
  std::string text;
  for (const DailyObjectivesListResult_RewardInfo& reward : rewards) {
    // The separator goes in front of an amount once there is text before it, so none is left at
    // the end.
    if (!text.empty()) text += M::kRewardSeparator;
    text += MarketManagerScript::FormatCurrencyAmountText(
        reward.name, eng::Decimal::ParseAnyStyle(reward.count).value_or(eng::Decimal()));
  }
  return text;
}

}  // namespace sheep
