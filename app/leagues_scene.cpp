#include "app/leagues_scene.h"

#include "app/scene_parts.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "gameplay/leagues_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"

namespace sheep::app {

namespace {

// The tier box template in a list that shows the top tier first; its parts
// in the order the manager reaches them by index.
void BuildTierBoxTemplate(eng::SceneBuilder& b, eng::Node& main, LeaguesManagerScript& leagues) {
  eng::Node& list = b.Ui("TierBoxes", &main);
  list.rect()->SetSizeDelta({900, 0});
  auto& layout = b.Add<eng::ui::LinearLayout>(list);
  layout.reverse = true;
  layout.spacing = 10;
  eng::Node& box = b.Ui("TierBoxTemplate", &list);
  box.rect()->SetSizeDelta({900, 300});
  const eng::Color grey{0.81f, 0.88f, 0.89f, 1};
  eng::Node& marker = Box(b, box, "Marker", {-380, 100}, {80, 80}, grey);
  eng::Node& connector = Box(b, box, "Connector", {-380, 200}, {12, 200}, grey);
  eng::Node& abbreviation = Label(b, marker, "Abbreviation", "", 44, {0, 0}, {80, 80}).node();
  eng::Node& inner = Box(b, marker, "InnerMarker", {0, 0}, {50, 50}, grey);
  eng::Node& icon = Box(b, box, "LeagueIcon", {-150, 0}, {200, 200}, eng::Color::White());
  eng::Node& name = Label(b, box, "LeagueName", "", 48, {200, 80}, {460, 70}).node();
  b.Add<LocalizedTextParagraph>(name);
  eng::Node& english = Label(b, box, "EnglishName", "", 32, {200, 20}, {460, 50}).node();
  eng::Node& ring = Box(b, box, "Ring", {-380, 100}, {96, 96}, eng::Color::White(), false);
  eng::Node& thresholdHolder = b.Ui("ThresholdHolder", &box);
  b.Add<eng::ui::OpacityGroup>(thresholdHolder);
  eng::Node& threshold = Label(b, thresholdHolder, "Threshold", "", 36, {200, -30}, {460, 50}).node();
  eng::Node& awardHolder = b.Ui("AwardHolder", &box);
  b.Add<eng::ui::OpacityGroup>(awardHolder);
  eng::Node& award = Label(b, awardHolder, "Award", "", 32, {200, -80}, {460, 50}).node();
  eng::Node& toWin = Box(b, awardHolder, "AwardToWin", {420, -80}, {30, 30}, {0.95f, 0.80f, 0.25f, 1});
  eng::Node& least = Label(b, box, "LeastScore", "", 32, {200, -130}, {460, 50}).node();
  b.Add<EasyFindInParent>(box).easyAccess = {&marker,    &connector,       &abbreviation, &inner,       &icon,
                                             &name,      &english,         &ring,         &thresholdHolder,
                                             &threshold, &awardHolder,     &award,        &toWin,       &least};
  leagues.leagueTiersPanelLeaugeTierBoxPrototype = &box;
}

}  // namespace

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
  leagues.leagueTiersPanelCurrentViewingGameTypeText =
      &b.Add<LocalizedTextParagraph>(Label(b, main, "GameTypeTitle", "", 64, {0, 720}, {900, 100}).node());
  BuildTierBoxTemplate(b, main, leagues);
  eng::Node& announce = b.Ui("NewLeagueView", panel, false);
  announce.rect()->Stretch();
  leagues.leagueTiersPanel_NewLeagueView = &announce;
  leagues.newLeagueBox_OldLeagueIconImage = Box(b, announce, "OldLeagueIcon", {-250, 200}, {200, 200}, {0.7f, 0.7f, 0.7f, 1}).Get<eng::ui::Image>();
  eng::Node& icon = Box(b, announce, "NewLeagueIcon", {150, 200}, {300, 300}, {0.95f, 0.80f, 0.25f, 1});
  leagues.newLeagueBox_NewLeagueIconImage = icon.Get<eng::ui::Image>();
  leagues.newLeagueBoxLeagueIconAnimator = &b.Add<eng::Animator>(icon);
  leagues.newLeagueBox_LeagueAbbreviation = &Label(b, announce, "LeagueAbbreviation", "", 72, {150, 200}, {300, 120});
  leagues.newLeagueBox_LeaguePointsText = &Label(b, announce, "LeaguePoints", "", 48, {0, -40}, {900, 90});
  leagues.newLeagueBox_GameTypeText =
      &b.Add<LocalizedTextParagraph>(Label(b, announce, "GameTypeTitle", "", 64, {0, 520}, {900, 100}).node());
  leagues.newLeagueBox_newLeagueText =
      &b.Add<LocalizedTextParagraph>(Label(b, announce, "NewLeagueName", "", 56, {0, 40}, {900, 90}).node());
  leagues.newLeagueBox_HighestEverInfoText = &Label(b, announce, "HighestEverInfo", "", 40, {0, -140}, {900, 80}).node();
  TextButton(b, *panel, "CloseButton", "Close", {0, -700}).onClick.AddPersistent(
      hub, [](MainScript& h) {
        if (h.LeagueTiersPanelTransform) h.LeagueTiersPanelTransform->SetActive(false);
        if (h.leaguesManagerScript) h.leaguesManagerScript->ClosingLeagueTiersPanel();
      });
}

}  // namespace sheep::app
