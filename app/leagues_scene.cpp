// The leagues' manager and its panel.
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "gameplay/leagues_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/fit_height_if_smaller.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep::app {

namespace {

// The tier box template in a list that shows the top tier first; its parts
// in the order the manager reaches them by index.
void BuildTierBoxTemplate(eng::SceneBuilder& b, eng::Node& main, LeaguesManagerScript& leagues) {
  eng::Node& view = b.Ui("TierBoxesView", &main);
  view.rect()->SetAnchoredPosition({0, -180});
  view.rect()->SetSizeDelta({960, 1000});
  b.Add<eng::ui::Mask>(view);
  auto& scroll = b.Add<eng::ui::ScrollView>(view);
  scroll.horizontal = false;
  leagues.leagueTiersPanelScrollRect = &scroll;
  eng::Node& list = b.Ui("TierBoxes", &view);
  list.rect()->SetSizeDelta({900, 0});
  scroll.content = &list;
  auto& layout = b.Add<eng::ui::LinearLayout>(list);
  layout.reverse = true;
  layout.spacing = 10;
  b.Add<eng::ui::ContentSizeFitter>(list).verticalFit = eng::ui::ContentSizeFitter::Fit::Preferred;
  leagues.leagueTiersPanelVerticalLayoutRefresh = &b.Add<VerticalLayoutRefresh>(list);
  eng::Node& box = b.Ui("TierBoxTemplate", &list);
  box.rect()->SetSizeDelta({900, 300});
  const eng::Color grey{0.81f, 0.88f, 0.89f, 1};
  // The marker and its ring hang from the box's top-left corner.
  eng::Node& marker = Box(b, box, "Marker", {40, -40}, {80, 80}, grey);
  marker.rect()->SetAnchors({0, 1}, {0, 1});
  eng::Node& connector = Box(b, box, "Connector", {40, 0}, {12, 0}, grey);
  connector.rect()->SetAnchors({0, 0}, {0, 1});
  eng::Node& abbreviation = Label(b, marker, "Abbreviation", "", 44, {0, 0}, {80, 80}).node();
  eng::Node& inner = Box(b, marker, "InnerMarker", {0, 0}, {50, 50}, grey);
  eng::Node& icon = Box(b, box, "LeagueIcon", {-150, 0}, {200, 200}, eng::Color::White());
  eng::Node& name = Label(b, box, "LeagueName", "", 48, {200, 80}, {460, 70}).node();
  b.Add<LocalizedTextParagraph>(name);
  eng::Node& english = Label(b, box, "EnglishName", "", 32, {200, 20}, {460, 50}).node();
  eng::Node& ring = Box(b, box, "Ring", {40, -40}, {96, 96}, eng::Color::White(), false);
  ring.rect()->SetAnchors({0, 1}, {0, 1});
  eng::Node& thresholdHolder = b.Ui("ThresholdHolder", &box);
  b.Add<eng::ui::OpacityGroup>(thresholdHolder);
  eng::Node& threshold = Label(b, thresholdHolder, "Threshold", "", 36, {200, -30}, {460, 50}).node();
  eng::Node& awardHolder = b.Ui("AwardHolder", &box);
  b.Add<eng::ui::OpacityGroup>(awardHolder);
  eng::Node& award = Label(b, awardHolder, "Award", "", 32, {200, -80}, {460, 50}).node();
  eng::Node& toWin = Box(b, awardHolder, "AwardToWin", {420, -80}, {30, 30}, {0.95f, 0.80f, 0.25f, 1});
  eng::Node& least = Label(b, box, "LeastScore", "", 32, {200, -130}, {460, 50}).node();
  b.Add<LocalizedTextParagraph>(least);
  b.Add<EasyFindInParent>(box).easyAccess = {&marker,    &connector,       &abbreviation, &inner,       &icon,
                                             &name,      &english,         &ring,         &thresholdHolder,
                                             &threshold, &awardHolder,     &award,        &toWin,       &least};
  leagues.leagueTiersPanelLeaugeTierBoxPrototype = &box;
}

void CloseLeagueTiersPanel(MainScript& h) {
  if (h.LeagueTiersPanelTransform) h.LeagueTiersPanelTransform->SetActive(false);
  if (h.leaguesManagerScript) h.leaguesManagerScript->ClosingLeagueTiersPanel();
}

// The new-league view: its content fits the screen's height; the logo, the
// close button and the bottom buttons stay outside it, so sharing can
// enlarge the content and hide the buttons.
void BuildNewLeagueView(eng::SceneBuilder& b, MainScript& hub, eng::Node& panel, LeaguesManagerScript& leagues) {
  eng::Node& announce = b.Ui("NewLeagueView", &panel, false);
  announce.rect()->Stretch();
  leagues.leagueTiersPanel_NewLeagueView = &announce;
  eng::Node& content = b.Ui("Content", &announce);
  content.rect()->SetSizeDelta({1000, 1300});
  b.Add<FitHeightIfSmaller>(announce).childRect = &content;
  leagues.newLeagueBox_GameTypeIconImage =
      Box(b, content, "GameTypeIcon", {0, 380}, {160, 160}, eng::Color::White()).Get<eng::ui::Image>();
  leagues.newLeagueBox_OldLeagueIconImage =
      Box(b, content, "OldLeagueIcon", {-250, 100}, {200, 200}, {0.7f, 0.7f, 0.7f, 1}).Get<eng::ui::Image>();
  eng::Node& icon = Box(b, content, "NewLeagueIcon", {150, 100}, {300, 300}, {0.95f, 0.80f, 0.25f, 1});
  leagues.newLeagueBox_NewLeagueIconImage = icon.Get<eng::ui::Image>();
  leagues.newLeagueBoxLeagueIconAnimator = &b.Add<eng::Animator>(icon);
  leagues.newLeagueBox_LeagueAbbreviation = &Label(b, content, "LeagueAbbreviation", "", 72, {150, 100}, {300, 120});
  leagues.newLeagueBox_LeaguePointsText = &Label(b, content, "LeaguePoints", "", 48, {0, -220}, {900, 90});
  leagues.newLeagueBox_GameTypeText =
      &b.Add<LocalizedTextParagraph>(Label(b, content, "GameTypeTitle", "", 64, {0, 540}, {900, 100}).node());
  leagues.newLeagueBox_newLeagueText =
      &b.Add<LocalizedTextParagraph>(Label(b, content, "NewLeagueName", "", 56, {0, -110}, {900, 90}).node());
  leagues.newLeagueBox_HighestEverInfoText =
      &Label(b, content, "HighestEverInfo", "A new highest league!", 40, {0, -320}, {900, 80}).node();
  eng::Node& logo = b.Ui("GameLogo", &announce);
  logo.rect()->SetAnchors({0.5f, 0}, {0.5f, 0});
  logo.rect()->SetSizeDelta({400, 110});
  logo.rect()->SetAnchoredPosition({0, LeaguesManagerScript::kGameLogoY});
  b.Add<eng::ui::Image>(logo).color = {0.95f, 0.93f, 0.85f, 1};
  Label(b, logo, "Name", "Sheep", 64, {0, 0}, {400, 110}).bold = true;
  leagues.newLeagueBox_GameLogo = &logo;
  eng::Node& buttons = b.Ui("BottomButtons", &announce);
  buttons.rect()->SetAnchoredPosition({0, -560});
  buttons.rect()->SetSizeDelta({1000, 140});
  leagues.newLeagueBox_BottomButtons = &buttons;
  TextButton(b, buttons, "ShareButton", "Share", {-240, 0}).onClick.AddPersistent(
      leagues, [](LeaguesManagerScript& l) { l.ShareNewLeagueResultButtonClick(); });
  TextButton(b, buttons, "LeagueMapButton", "All leagues", {240, 0}).onClick.AddPersistent(
      leagues, [](LeaguesManagerScript& l) { l.SwitchToLeagueMap(); });
  eng::ui::Button& close = TextButton(b, announce, "CloseButton", "Close", {0, -760});
  close.onClick.AddPersistent(hub, CloseLeagueTiersPanel);
  leagues.newLeagueBox_closeButton = &close.node();
}

// Marker pictures of the tier boxes.
void SetMarkerSprites(LeaguesManagerScript& leagues) {
  leagues.circle_vector = FlatSprite("circle_vector", FlatShape::Disc, eng::Color::White());
  leagues.empty_circle_vector = FlatSprite("empty_circle_vector", FlatShape::Ring, eng::Color::White());
  leagues.star_vector = FlatSprite("star_vector", FlatShape::Diamond, eng::Color::White());
  leagues.empty_star_vector = FlatSprite("empty_star_vector", FlatShape::DiamondOutline, eng::Color::White());
}

}  // namespace

// The manager on its own object; the panel's main view with its three point
// labels and the new-league view with its icons, under the league panel.
void BuildLeagues(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  MainScript& hub = ctx.hub;
  auto& leagues = ctx.Manager("LeaguesManagerScript", &MainScript::leaguesManagerScript);
  eng::Node& panel = ctx.Need(hub.LeagueTiersPanelTransform, "LeagueTiersPanelTransform");
  leagues.leagueTiersPanel = &panel;
  b.Add<eng::ui::Image>(panel).color = {0.98f, 0.97f, 0.92f, 1};
  eng::Node& main = b.Ui("MainView", &panel);
  main.rect()->Stretch();
  leagues.leagueTiersPanel_MainView = &main;
  leagues.leagueTiersPanel_CurrentLeaguePointsText = &Label(b, main, "CurrentLeaguePoints", "-", 64, {0, 600}, {900, 100});
  leagues.leagueTiersPanel_TodayEarnedPointsText = &Label(b, main, "TodayEarnedPoints", "", 44, {0, 500}, {900, 80});
  leagues.leagueTiersPanel_HighestReachedPointsText = &Label(b, main, "HighestReachedPoints", "", 44, {0, 420}, {900, 80});
  leagues.leagueTiersPanelCurrentViewingGameTypeText =
      &b.Add<LocalizedTextParagraph>(Label(b, main, "GameTypeTitle", "", 64, {0, 720}, {900, 100}).node());
  leagues.leagueTiersPanel_BackgroundGameTypeIconImage =
      Box(b, main, "BackgroundGameTypeIcon", {0, 0}, {760, 760}, {1, 1, 1, 0.12f}).Get<eng::ui::Image>();
  BuildTierBoxTemplate(b, main, leagues);
  SetMarkerSprites(leagues);
  BuildNewLeagueView(b, hub, panel, leagues);
  TextButton(b, main, "CloseButton", "Close", {0, -800}).onClick.AddPersistent(hub, CloseLeagueTiersPanel);
}

}  // namespace sheep::app
