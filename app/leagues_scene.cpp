#include "app/leagues_scene.h"

#include "app/scene_parts.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/scene/node.h"
#include "gameplay/leagues_manager_script.h"

namespace sheep::app {

// The manager on its own object; the panel's main view with its three point
// labels and the new-league view with its icons, under the league panel.
void BuildLeagues(eng::SceneBuilder& b, MainScript& hub) {
  auto& leagues = b.Add<LeaguesManagerScript>(b.Object("LeaguesManagerScript"));
  leagues.mainscript = &hub;
  hub.leaguesManagerScript = &leagues;
  eng::Node* panel = hub.LeagueTiersPanelTransform.get();
  if (!panel) return;
  leagues.leagueTiersPanel = panel;
  b.Add<eng::ui::Image>(*panel).color = {0.98f, 0.97f, 0.92f, 1};
  eng::Node& main = b.Ui("MainView", panel);
  main.rect()->Stretch();
  leagues.leagueTiersPanel_MainView = &main;
  leagues.leagueTiersPanel_CurrentLeaguePointsText = &Label(b, main, "CurrentLeaguePoints", "-", 64, {0, 600}, {900, 100});
  leagues.leagueTiersPanel_TodayEarnedPointsText = &Label(b, main, "TodayEarnedPoints", "", 44, {0, 500}, {900, 80});
  leagues.leagueTiersPanel_HighestReachedPointsText = &Label(b, main, "HighestReachedPoints", "", 44, {0, 420}, {900, 80});
  eng::Node& announce = b.Ui("NewLeagueView", panel, false);
  announce.rect()->Stretch();
  leagues.leagueTiersPanel_NewLeagueView = &announce;
  leagues.newLeagueBox_OldLeagueIconImage = Box(b, announce, "OldLeagueIcon", {-250, 200}, {200, 200}, {0.7f, 0.7f, 0.7f, 1}).Get<eng::ui::Image>();
  eng::Node& icon = Box(b, announce, "NewLeagueIcon", {150, 200}, {300, 300}, {0.95f, 0.80f, 0.25f, 1});
  leagues.newLeagueBox_NewLeagueIconImage = icon.Get<eng::ui::Image>();
  leagues.newLeagueBoxLeagueIconAnimator = &b.Add<eng::Animator>(icon);
  leagues.newLeagueBox_LeagueAbbreviation = &Label(b, announce, "LeagueAbbreviation", "", 72, {150, 200}, {300, 120});
  leagues.newLeagueBox_LeaguePointsText = &Label(b, announce, "LeaguePoints", "", 48, {0, -40}, {900, 90});
  leagues.newLeagueBox_HighestEverInfoText = &Label(b, announce, "HighestEverInfo", "", 40, {0, -140}, {900, 80}).node();
  TextButton(b, *panel, "CloseButton", "Close", {0, -700}).onClick.AddPersistent(
      hub, [](MainScript& h) {
        if (h.LeagueTiersPanelTransform) h.LeagueTiersPanelTransform->SetActive(false);
      });
}

}  // namespace sheep::app
