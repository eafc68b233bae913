// The ending screen's league icon: the tier the player holds in the game's
// type, drawn larger for the higher display tiers.
#include <vector>

#include "core/main_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/leagues_manager_script.h"
#include "market/market_manager_script.h"

namespace sheep {
namespace {

struct IconPlace {
  int displayTier;
  float side, y;
};
constexpr IconPlace kIconPlaces[] = {{3, 185, 112}, {2, 155, 102}, {1, 125, 92}};

// The first-reach award waits for the new-league view's moment.
constexpr float kLeagueReachAwardDelay = 4.1f;
// The award's records carry the amount as their change; the new total is not known here.
constexpr const char* kLeagueReachAwardCountPlaceholder = "-";

}  // namespace

void GamePlayManagerScript::RefreshEndingScreenLeagueIcon() {
  const bool leagueType = currentGamePlayType != GamePlayType::Watch;
  for (const eng::Ref<eng::Node>& n : {gameEndingScreen_leagueIconHolderTransform, gameEndingScreen_MiddleLeagueInfoHolder})
    if (eng::Node* node = n.get()) node->SetActive(leagueType);
  if (!leagueType) return;
  LeaguesManagerScript* leagues = mainscript ? mainscript->leaguesManagerScript.get() : nullptr;
  if (!leagues) return;
  auto held = leagues->userCalculatedGameLeagueTiers.find(currentGamePlayType);
  const LeagueTier tier = held == leagues->userCalculatedGameLeagueTiers.end() ? LeagueTier::Null : held->second;
  const LeagueTierObject* row = nullptr;
  for (const LeagueTierObject& r : leagues->leagueTiersList)
    if (r.leagueTierEnum == tier) {
      row = &r;
      break;
    }
  if (!row) return;
  if (eng::ui::Image* icon = gameEndingScreen_leagueIconImage.get()) {
    icon->sprite = row->league_icon;
    const float shade = static_cast<int>(tier) > static_cast<int>(LeagueTier::Unranked) ? 1.f : 0.5f;
    icon->color = {shade, shade, shade, 1};
    if (eng::RectTransform* r = icon->node().rect())
      for (const IconPlace& place : kIconPlaces)
        if (place.displayTier == row->display_tier) {
          r->SetSizeDelta({place.side, place.side});
          r->SetAnchoredPosition({r->anchoredPosition().x, place.y});
        }
  }
  if (eng::ui::Text* abbreviation = gameEndingScreen_LeagueAbbreviationText.get()) abbreviation->SetText(row->abbreviation);
}

}  // namespace sheep

namespace sheep {

eng::Task<> GamePlayManagerScript::LeagueReachAwardRoutine(int leaguePoints) {
  eng::Seconds wait{kLeagueReachAwardDelay};
  co_await wait;
  MainScript* hub = mainscript.get();
  LeaguesManagerScript* leagues = hub ? hub->leaguesManagerScript.get() : nullptr;
  MarketManagerScript* market = hub ? hub->marketManagerScript.get() : nullptr;
  if (!leagues || !market) co_return;
  const LeagueForPoints found = leagues->FindLeagueForPoints(leaguePoints, -1);
  if (!found.league) co_return;
  std::vector<MarketItemViewObject> views;
  // The server credits the award with the submission; the box only names the amounts.
  for (const GameTypeLeaguesInfo_AllLeaguesInfo_ReachAward& award : found.league->reach_award_currency_array)
    views.push_back(market->MakeItemViewFromCurrency({award.name, kLeagueReachAwardCountPlaceholder, award.count}, false));
  market->ShowReceivedItemsBox(views, {}, MarketManagerScript::kHeaderKindLeagueReward, kLeagueReachAwardSound);
}

}  // namespace sheep
