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

std::vector<DailyObjectiveGeneralInfoObject> DailyObjectivesManagerScript::BuildGeneralInfoList() {
  using Info = DailyObjectiveGeneralInfoObject;
  const std::optional<std::string> none;
  return {
      Info{wire::kTypePlayGamesOfType, "Play " + std::string(kTargetToken) + " " + kGameTypeToken + " games",
           "daily_objective_play_games_of_type", kTargetToken, kGameTypeToken, kGameTypeMarker},
      Info{wire::kTypePlayGames, "Play " + std::string(kTargetToken) + " games of any kind",
           "daily_objective_play_games", kTargetToken, none, none},
      Info{wire::kTypeScoreInType, "Score " + std::string(kScoreToken) + " points in " + kGameTypeToken + " games",
           "daily_objective_score_in_type", kScoreToken, kGameTypeToken, kGameTypeMarker},
      Info{wire::kTypeBestScoreInType,
           "Score " + std::string(kScoreToken) + " points in one " + kGameTypeToken + " game",
           "daily_objective_best_score_in_type", kScoreToken, kGameTypeToken, kGameTypeMarker},
      Info{wire::kTypeBuyOrUpgradeBuilding, "Build or upgrade " + std::string(kCountToken) + " buildings",
           "daily_objective_upgrade_buildings", kCountToken, none, none},
      Info{wire::kTypeChangeBuildingSkin, "Change a building's look", "daily_objective_building_skin", none, none,
           none},
      Info{wire::kTypeChangeDecorationSkin, "Change a decoration's look", "daily_objective_decoration_skin", none,
           none, none},
      Info{wire::kTypeBuyCertificateStar, "Earn a certificate star", "daily_objective_certificate_star", none, none,
           none},
      Info{wire::kTypeClearTrash, "Clear " + std::string(kCountToken) + " piles of trash",
           "daily_objective_clear_trash", kCountToken, none, none},
      Info{wire::kTypeBuyMarketOffer, "Buy " + std::string(kCountToken) + " market offers",
           "daily_objective_market_offers", kCountToken, none, none},
      Info{wire::kTypeChangeSheepSkin, "Dress up a sheep", "daily_objective_sheep_skin", none, none, none},
      Info{wire::kTypeEarnLeaguePoints, "Earn " + std::string(kCountToken) + " league points",
           "daily_objective_league_points", kCountToken, none, none},
  };
}

void DailyObjectivesManagerScript::Start() {
  dailyObjectivesGeneralInfoList = BuildGeneralInfoList();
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
  v(dailyObjectiveRows);
  v(weeklyObjectiveRows);
}

void DailyObjectivesManagerScript::ToggleDailyObjectivesPanel() {
  if (eng::Node* panel = dailyObjectivesPanel.get()) {
    const bool open = !panel->activeSelf();
    panel->SetActive(open);
    MainScript* hub = mainscript.get();
    if (AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr)
      sounds->PlaySoundEffect(open ? kOpenSound : kCloseSound);
  }
  CheckIfSavedDailyObjectivesStateSameAsServer();
}

eng::DateTime DailyObjectivesManagerScript::GetNextWeekStart(eng::DateTime d) {
  int days = (8 - d.DayOfWeek()) % 7;
  if (days == 0) days = 7;
  return d.Date().AddDays(days);
}

eng::DateTime DailyObjectivesManagerScript::RefreshDay() {
  MainScript* hub = mainscript.get();
  if (!hub) return eng::DateTime::Min();
  const std::optional<AppUserObject>& appUser = hub->GetPlayerData().appUser;
  const std::string text = appUser ? appUser->pellowvarne_user.last_time_daily_objectives_refreshed : std::string();
  if (text.empty()) return eng::DateTime::Min();
  const eng::DateTime parsed = ParseServerDateTime(text);
  return parsed == eng::DateTime::Min() ? parsed : MainScript::GetDateForNoonBoundary(parsed);
}

DailyObjectivesListObject* DailyObjectivesManagerScript::FindKept(int objective_id) {
  MainScript* hub = mainscript.get();
  if (!hub) return nullptr;
  std::optional<DailyObjectivesListResult>& kept = hub->GetPlayerData().user_daily_objectives_list_result;
  if (!kept) return nullptr;
  auto& list = kept->daily_objectives_list;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.objective_id == objective_id; });
  return it != list.end() ? &*it : nullptr;
}

void DailyObjectivesManagerScript::CreditLocally(const std::vector<DailyObjectivesListResult_RewardInfo>& rewards,
                                                 bool takeBack) {
  CurrencyFunctionsScript* currencies = Currencies(mainscript.get());
  if (!currencies) return;
  // Taken back without the spread effect: the change is undone, not paid.
  for (const DailyObjectivesListResult_RewardInfo& reward : rewards) {
    const eng::Decimal amount = eng::Decimal::ParseAnyStyle(reward.count).value_or(eng::Decimal());
    currencies->AddCurrencyAmount(reward.name, takeBack ? -amount : amount, !takeBack);
  }
}

std::string RewardListText(const std::vector<DailyObjectivesListResult_RewardInfo>& rewards) {
  std::string text;
  for (const DailyObjectivesListResult_RewardInfo& reward : rewards) {
    if (!text.empty()) text += M::kRewardSeparator;
    text += MarketManagerScript::FormatCurrencyAmountText(
        reward.name, eng::Decimal::ParseAnyStyle(reward.count).value_or(eng::Decimal()));
  }
  return text;
}

}  // namespace sheep
