// The ending screen's league icon: the tier the player holds in the game's
// type, drawn larger for the higher display tiers.
#include "core/main_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/leagues_manager_script.h"

namespace sheep {
namespace {

struct IconPlace {
  int displayTier;
  float side, y;
};
constexpr IconPlace kIconPlaces[] = {{3, 185, 112}, {2, 155, 102}, {1, 125, 92}};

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
