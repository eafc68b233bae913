// The leagues' manager, its panel, the tier badges on the game buttons, the
// league stones on the farm and the main menu's notice of a new month.
#include <memory>
#include <string>
#include <vector>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/leagues_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/fit_height_if_smaller.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep::app {

namespace {

// Unranked, then Iron to Legendary, then the Master league.
constexpr eng::Color kRankGroupColors[] = {
    {0.75f, 0.75f, 0.75f, 1}, {0.45f, 0.47f, 0.50f, 1}, {0.72f, 0.45f, 0.22f, 1}, {0.78f, 0.80f, 0.84f, 1},
    {0.95f, 0.78f, 0.22f, 1}, {0.55f, 0.85f, 0.85f, 1}, {0.45f, 0.65f, 0.98f, 1}, {0.25f, 0.75f, 0.45f, 1},
    {0.65f, 0.35f, 0.85f, 1}, {0.90f, 0.25f, 0.30f, 1}};

// The league game types in type order, as the scene names their game
// buttons, with their badges and their stone on the farm.
using G = GamePlayManagerScript;
using L = LeaguesManagerScript;
// One row ties a league game type to the fields that serve it in the two managers. The fields have
// a separate name for each type, so the row holds pointers to members, and a loop writes through
// them: for the Jump row, leagues.*t.badges is leagues.jumpgame_leaguedisplays.
struct LeagueType {
  GamePlayType type;
  // Prefix of node names, so it must match the main menu's buttons exactly: "Jump" leads to
  // "JumpGameButton", and names the map object "JumpLeagueStone".
  const char* name;
  std::shared_ptr<const eng::ui::Sprite> G::*icon;
  std::vector<eng::Ref<LeagueDisplayerObject>> L::*badges;
  eng::Ref<eng::SpriteRenderer> L::*stone;
  // A UI image, while the stone under it is a world sprite, so the two are built by different
  // calls in BuildMapStones.
  eng::Ref<eng::ui::Image> L::*stoneTierIcon;
  eng::Ref<eng::Node> L::*stoneGameIcon;
};
// Row order is also the left-to-right order of the stones on the farm. A new row needs a main menu
// button named after it, and a sixth stone would land at x 3600, leaving the row off centre.
const LeagueType kLeagueTypes[] = {
    {GamePlayType::Count, "Count", &G::playTypeCountIcon, &L::countgame_leaguedisplays,
     &L::countGameTypeLeagueStoneDisplay, &L::countGameTypeLeagueStoneOnMap, &L::countGameTypeLeagueStoneOnMap_GameIcon},
    {GamePlayType::Jump, "Jump", &G::playTypeJumpIcon, &L::jumpgame_leaguedisplays, &L::jumpGameTypeLeagueStoneDisplay,
     &L::jumpGameTypeLeagueStoneOnMap, &L::jumpGameTypeLeagueStoneOnMap_GameIcon},
    {GamePlayType::SheepRush, "SheepRush", &G::playTypeSheepRushIcon, &L::sheeprushgame_leaguedisplays,
     &L::sheepRushGameTypeLeagueStoneDisplay, &L::sheepRushGameTypeLeagueStoneOnMap,
     &L::sheepRushGameTypeLeagueStoneOnMap_GameIcon},
    {GamePlayType::TimeItRight, "TimeItRight", &G::playTypeTimeItRightIcon, &L::timeitrightgame_leaguedisplays,
     &L::timeItRightGameTypeLeagueStoneDisplay, &L::timeItRightGameTypeLeagueStoneOnMap,
     &L::timeItRightGameTypeLeagueStoneOnMap_GameIcon},
    {GamePlayType::HowMany, "HowMany", &G::playTypeHowManyIcon, &L::howmanygame_leaguedisplays,
     &L::howManyGameTypeLeagueStoneDisplay, &L::howManyGameTypeLeagueStoneOnMap,
     &L::howManyGameTypeLeagueStoneOnMap_GameIcon},
};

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
  // The height starts at 0 because the size fitter below sets it from the boxes the list holds;
  // only the width is fixed here.
  list.rect()->SetSizeDelta({900, 0});
  scroll.content = &list;
  auto& layout = b.Add<eng::ui::LinearLayout>(list);
  // Reversed stacking is what puts the top tier first when the boxes are added from the lowest
  // tier up. Without it the same boxes would read from the bottom league down.
  layout.reverse = true;
  layout.spacing = 10;
  b.Add<eng::ui::ContentSizeFitter>(list).verticalFit = eng::ui::ContentSizeFitter::Fit::Preferred;
  leagues.leagueTiersPanelVerticalLayoutRefresh = &b.Add<VerticalLayoutRefresh>(list);
  eng::Node& box = b.Ui("TierBoxTemplate", &list);
  box.rect()->SetSizeDelta({900, 300});
  const eng::Color grey{0.81f, 0.88f, 0.89f, 1};
  // The marker and its ring hang from the box's top-left corner.
  eng::Node& marker = Box(b, box, "Marker", {40, -40}, {80, 80}, grey);
  // Pinned to the corner, the marker keeps its offset of 40 right and 40 down even if the box's
  // height changes.
  marker.rect()->SetAnchors({0, 1}, {0, 1});
  eng::Node& connector = Box(b, box, "Connector", {40, 0}, {12, 0}, grey);
  // Anchored along the whole left edge, so a height of 0 means "as tall as the box": 300 here, and
  // more if the box grows. Its x of 40 matches the marker's, which keeps the line on the marker's
  // centre and lets the lines of stacked boxes follow one another.
  connector.rect()->SetAnchors({0, 0}, {0, 1});
  eng::Node& abbreviation = Label(b, marker, "Abbreviation", "", 44, {0, 0}, {80, 80}).node();
  eng::Node& inner = Box(b, marker, "InnerMarker", {0, 0}, {50, 50}, grey);
  eng::Node& icon = Box(b, box, "LeagueIcon", {-150, 0}, {200, 200}, eng::Color::White());
  eng::Node& name = Label(b, box, "LeagueName", "", 48, {200, 80}, {460, 70}).node();
  b.Add<LocalizedTextParagraph>(name);
  eng::Node& english = Label(b, box, "EnglishName", "", 32, {200, 20}, {460, 50}).node();
  // Hidden at first. At 96 against the marker's 80 and with the same centre, it shows 8 units
  // around the marker on each side.
  eng::Node& ring = Box(b, box, "Ring", {40, -40}, {96, 96}, eng::Color::White(), false);
  ring.rect()->SetAnchors({0, 1}, {0, 1});
  // The label sits in a holder with an opacity group so that it can be faded without touching the
  // rest of the box. The award's holder does the same for its text and the small mark beside it.
  eng::Node& thresholdHolder = b.Ui("ThresholdHolder", &box);
  b.Add<eng::ui::OpacityGroup>(thresholdHolder);
  eng::Node& threshold = Label(b, thresholdHolder, "Threshold", "", 36, {200, -30}, {460, 50}).node();
  eng::Node& awardHolder = b.Ui("AwardHolder", &box);
  b.Add<eng::ui::OpacityGroup>(awardHolder);
  eng::Node& award = Label(b, awardHolder, "Award", "", 32, {200, -80}, {460, 50}).node();
  eng::Node& toWin = Box(b, awardHolder, "AwardToWin", {420, -80}, {30, 30}, {0.95f, 0.80f, 0.25f, 1});
  eng::Node& least = Label(b, box, "LeastScore", "", 32, {200, -130}, {460, 50}).node();
  b.Add<LocalizedTextParagraph>(least);
  // These positions are a contract with the manager: marker is 0, icon 4, ring 7, award 11 and
  // least 13. Inserting or reordering an entry shifts the ones after it, and since they are all
  // nodes the compiler can't notice; a new part belongs at the end, after least.
  b.Add<EasyFindInParent>(box).easyAccess = {&marker,    &connector,       &abbreviation, &inner,       &icon,
                                             &name,      &english,         &ring,         &thresholdHolder,
                                             &threshold, &awardHolder,     &award,        &toWin,       &least};
  leagues.leagueTiersPanelLeaugeTierBoxPrototype = &box;
}

// Shared by the close buttons of the main view and the new-league view, so both leave in the same
// way. It takes the hub and looks up both targets at the moment of the tap; each is checked
// separately, so a missing panel does not keep the manager from being told, nor the other way
// round.
void CloseLeagueTiersPanel(MainScript& h) {
  if (h.LeagueTiersPanelTransform) h.LeagueTiersPanelTransform->SetActive(false);
  if (h.leaguesManagerScript) h.leaguesManagerScript->ClosingLeagueTiersPanel();
}

// The new-league view: its content fits the screen's height; the logo, the
// close button and the bottom buttons stay outside it, so sharing can
// enlarge the content and hide the buttons.
void BuildNewLeagueView(eng::SceneBuilder& b, MainScript& hub, eng::Node& panel, LeaguesManagerScript& leagues) {
  // Built hidden, as a sibling of the main view under the same panel.
  eng::Node& announce = b.Ui("NewLeagueView", &panel, false);
  announce.rect()->Stretch();
  leagues.leagueTiersPanel_NewLeagueView = &announce;
  eng::Node& content = b.Ui("Content", &announce);
  content.rect()->SetSizeDelta({1000, 1300});
  // The fitter sits on the stretched view but acts on the content alone, which is why the logo and
  // buttons below are added to the view and not to the content.
  b.Add<FitHeightIfSmaller>(announce).childRect = &content;
  leagues.newLeagueBox_GameTypeIconImage =
      Box(b, content, "GameTypeIcon", {0, 380}, {160, 160}, eng::Color::White()).Get<eng::ui::Image>();
  leagues.newLeagueBox_OldLeagueIconImage =
      Box(b, content, "OldLeagueIcon", {-250, 100}, {200, 200}, {0.7f, 0.7f, 0.7f, 1}).Get<eng::ui::Image>();
  // Kept in a variable because two components of this node are handed to the manager: the image
  // that shows the new league and the animator that moves it.
  eng::Node& icon = Box(b, content, "NewLeagueIcon", {150, 100}, {300, 300}, {0.95f, 0.80f, 0.25f, 1});
  leagues.newLeagueBox_NewLeagueIconImage = icon.Get<eng::ui::Image>();
  leagues.newLeagueBoxLeagueIconAnimator = &b.Add<eng::Animator>(icon);
  // Same centre as the new league's icon and added after it, so the letters are drawn over the
  // picture.
  leagues.newLeagueBox_LeagueAbbreviation = &Label(b, content, "LeagueAbbreviation", "", 72, {150, 100}, {300, 120});
  leagues.newLeagueBox_LeaguePointsText = &Label(b, content, "LeaguePoints", "", 48, {0, -220}, {900, 90});
  // The manager gets the localized paragraph here, not the plain text as for the points above. The
  // league name below is wired the same way.
  leagues.newLeagueBox_GameTypeText =
      &b.Add<LocalizedTextParagraph>(Label(b, content, "GameTypeTitle", "", 64, {0, 540}, {900, 100}).node());
  leagues.newLeagueBox_newLeagueText =
      &b.Add<LocalizedTextParagraph>(Label(b, content, "NewLeagueName", "", 56, {0, -110}, {900, 90}).node());
  // The wording is fixed here and the manager holds the node, so this line is something to show or
  // hide, not to fill in.
  leagues.newLeagueBox_HighestEverInfoText =
      &Label(b, content, "HighestEverInfo", "A new highest league!", 40, {0, -320}, {900, 80}).node();
  eng::Node& logo = b.Ui("GameLogo", &announce);
  logo.rect()->SetAnchors({0.5f, 0}, {0.5f, 0});
  logo.rect()->SetSizeDelta({400, 110});
  // The logo hangs from the bottom edge, so this height is measured from there. It comes from the
  // manager's own constant, so the two agree on where the logo rests.
  logo.rect()->SetAnchoredPosition({0, LeaguesManagerScript::kGameLogoY});
  b.Add<eng::ui::Image>(logo).color = {0.95f, 0.93f, 0.85f, 1};
  Label(b, logo, "Name", "Sheep", 64, {0, 0}, {400, 110}).bold = true;
  leagues.newLeagueBox_GameLogo = &logo;
  eng::Node& buttons = b.Ui("BottomButtons", &announce);
  buttons.rect()->SetAnchoredPosition({0, -560});
  buttons.rect()->SetSizeDelta({1000, 140});
  // Share and All leagues are children of this node, so hiding it hides both at once. The close
  // button lies outside it and therefore has a field of its own.
  leagues.newLeagueBox_BottomButtons = &buttons;
  TextButton(b, buttons, "ShareButton", "Share", {-240, 0}).onClick.AddPersistent(
      leagues, [](LeaguesManagerScript& l) { l.ShareNewLeagueResultButtonClick(); });
  TextButton(b, buttons, "LeagueMapButton", "All leagues", {240, 0}).onClick.AddPersistent(
      leagues, [](LeaguesManagerScript& l) { l.SwitchToLeagueMap(); });
  eng::ui::Button& close = TextButton(b, announce, "CloseButton", "Close", {0, -760});
  close.onClick.AddPersistent(hub, CloseLeagueTiersPanel);
  leagues.newLeagueBox_closeButton = &close.node();
}

// Stand-in tier pictures: a colour per rank group, a shape per tier in it.
void SetTierPictures(LeaguesManagerScript& leagues) {
  // The order carries meaning: the loop below works out colour and shape from the index alone.
  // Unranked must stay at 0, the groups must follow in threes from low to high, and the Master
  // league must stay at 25.
  L::Picture L::*const tiers[] = {
      &L::Unranked_sprite,   &L::Iron1_sprite,      &L::Iron2_sprite,      &L::Iron3_sprite,      &L::Bronze1_sprite,
      &L::Bronze2_sprite,    &L::Bronze3_sprite,    &L::Silver1_sprite,    &L::Silver2_sprite,    &L::Silver3_sprite,
      &L::Gold1_sprite,      &L::Gold2_sprite,      &L::Gold3_sprite,      &L::Platinum1_sprite,  &L::Platinum2_sprite,
      &L::Platinum3_sprite,  &L::Diamond1_sprite,   &L::Diamond2_sprite,   &L::Diamond3_sprite,   &L::Emerald1_sprite,
      &L::Emerald2_sprite,   &L::Emerald3_sprite,   &L::Legendary1_sprite, &L::Legendary2_sprite, &L::Legendary3_sprite,
      &L::MasterLeague_sprite};
  constexpr FlatShape kShapeInGroup[] = {FlatShape::Disc, FlatShape::Diamond, FlatShape::Square};
  for (size_t i = 0; i < std::size(tiers); ++i) {
    // Index 0 is handled apart because i is unsigned and i - 1 would wrap around. The rest fall in
    // threes: Gold2 is index 11, (11 - 1) / 3 + 1 = 4, the gold colour. Index 25 gives 9, the last
    // of the ten colours.
    const int group = i == 0 ? 0 : static_cast<int>((i - 1) / 3) + 1;
    // Within a group the shape follows the remainder: Gold2 has 10 % 3 = 1, a diamond. The Master
    // league would come out as a disc, 24 % 3 = 0, so it is singled out.
    const FlatShape shape = i == 0 ? FlatShape::Ring : i == 25 ? FlatShape::Diamond : kShapeInGroup[(i - 1) % 3];
    leagues.*tiers[i] = FlatSprite("league_tier_" + std::to_string(i), shape, kRankGroupColors[group]);
  }
  // One stone per rank group, not per tier, so the list's index is the group: entry 4 is the gold
  // stone. The entries are appended, so a second call would leave twenty instead of ten.
  for (size_t group = 0; group < std::size(kRankGroupColors); ++group) {
    const eng::Color c = kRankGroupColors[group];
    // The group's colour at 60 percent brightness, so a tier icon of the same group in full colour
    // still stands out on the stone.
    leagues.leagueStoneDisplaySpritesList.push_back(FlatSprite("league_stone_" + std::to_string(group),
                                                               FlatShape::Square, {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, 1}));
  }
}

// Marker pictures of the tier boxes.
void SetMarkerSprites(LeaguesManagerScript& leagues) {
  // Filled and outlined versions of two markers. The star pictures are drawn as diamonds, which
  // keeps them distinct from the round ones.
  leagues.circle_vector = FlatSprite("circle_vector", FlatShape::Disc, eng::Color::White());
  leagues.empty_circle_vector = FlatSprite("empty_circle_vector", FlatShape::Ring, eng::Color::White());
  leagues.star_vector = FlatSprite("star_vector", FlatShape::Diamond, eng::Color::White());
  leagues.empty_star_vector = FlatSprite("empty_star_vector", FlatShape::DiamondOutline, eng::Color::White());
}

// A badge on each league type's game button shows the type's tier; a tap on
// it opens that type's league map instead of starting a game.
void BuildGameButtonBadges(SceneContext& ctx, LeaguesManagerScript& leagues) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& menu = ctx.Need(ctx.hub.MainPanelTransform, "MainPanelTransform");
  for (const LeagueType& t : kLeagueTypes) {
    // The main menu must already contain its game buttons when this runs, as the badge becomes a
    // child of the button found by this name.
    const std::string buttonName = std::string(t.name) + "GameButton";
    eng::Node& badge = Box(b, ctx.Need(menu.Find(buttonName), buttonName), "LeagueBadge", {-120, 55}, {76, 76},
                           {1, 1, 1, 0.45f});
    auto& display = AddManager<LeagueDisplayerObject>(badge, ctx.hub);
    // One icon shows at a time, larger for the higher tiers of a group.
    display.icon_size1 = Box(b, badge, "IconSize1", {0, 0}, {52, 52}, eng::Color::White()).Get<eng::ui::Image>();
    // Sizes two and three start hidden, so a fresh badge shows just the smallest icon until its
    // display picks another. The abbreviation is added last and lies over whichever icon is
    // visible.
    display.icon_size2 = Box(b, badge, "IconSize2", {0, 0}, {62, 62}, eng::Color::White(), false).Get<eng::ui::Image>();
    display.icon_size3 = Box(b, badge, "IconSize3", {0, 0}, {72, 72}, eng::Color::White(), false).Get<eng::ui::Image>();
    display.short_league_text = &Label(b, badge, "Abbreviation", "", 26, {0, 0}, {72, 40});
    (leagues.*t.badges).emplace_back(&display);
    // The handler keeps its own copy of the number, as it runs long after this loop has ended.
    const int type = static_cast<int>(t.type);
    b.Add<eng::ui::Button>(badge).onClick.AddPersistent(
        leagues, [type](LeaguesManagerScript& l) { l.OpenLeagueTiersPanel(type); });
  }
}

// The league stones on the farm, in a row below the jumping area: the stone,
// the tier icon on it (its grandparent is the stone's holder) and the game's
// icon below. They take no taps: a drag over them pans the map.
void BuildMapStones(SceneContext& ctx, LeaguesManagerScript& leagues) {
  eng::SceneBuilder& b = ctx.b;
  const auto& game = ctx.Need(ctx.hub.gamePlayManagerScript, "gamePlayManagerScript");
  eng::Node& stones = b.Object("LeagueStones", &ctx.At(Anchor::World));
  stones.transform().SetLocalPosition({0, -3400, 0});
  leagues.mapLeagueStonesHolder = &stones;
  // Five stones at steps of 1200 run from -2400 to 2400, which centres the row on the holder.
  float x = -2400;
  for (const LeagueType& t : kLeagueTypes) {
    eng::Node& root = b.Object(std::string(t.name) + "LeagueStone", &stones);
    root.transform().SetLocalPosition({x, 0, 0});
    x += 1200;
    // The holder groups the stone and its tier icon, while the game's icon hangs from the root, so
    // moving or scaling the holder leaves the game's icon alone.
    eng::Node& holder = b.Object("StoneHolder", &root);
    auto& stone = b.Add<eng::SpriteRenderer>(b.Object("Stone", &holder));
    // Scaled that way, a stone measures 300 to 700 units, which leaves at least 500 between
    // neighbours at steps of 1200.
    stone.size = {10, 10};  // the tier's layout scales it 30 to 70 times
    stone.sortingOrder = 6;
    leagues.*t.stone = &stone;
    // This extra level makes the holder the icon's grandparent. Putting the icon straight under
    // the holder would make that lookup land on the root, and the game's icon would be caught up
    // in it.
    eng::Node& frame = b.Ui("TierIconFrame", &holder);
    frame.rect()->SetSizeDelta({150, 150});
    auto& icon = *Box(b, frame, "TierIcon", {0, 0}, {150, 150}, eng::Color::White()).Get<eng::ui::Image>();
    // An image can catch pointer input, so this has to be switched off for drags that begin on the
    // icon to reach the map.
    icon.raycastTarget = false;
    leagues.*t.stoneTierIcon = &icon;
    eng::Node& gameIcon = b.Object("GameIcon", &root);
    auto& gamePicture = b.Add<eng::SpriteRenderer>(gameIcon);
    gamePicture.size = {140, 140};
    // Read from the game manager at this moment, so its type icons must be set before the leagues
    // are built.
    gamePicture.sprite = game.*t.icon;
    // One above the stone's 6, so the game's icon is drawn in front where the two overlap.
    gamePicture.sortingOrder = 7;
    leagues.*t.stoneGameIcon = &gameIcon;
  }
}

// The main menu's info boxes: the notice that this month's leagues began
// anew, shown until the player closes it.
void BuildLeaguesWipedNotice(SceneContext& ctx, LeaguesManagerScript& leagues) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& boxes = b.Ui("InfoTextBoxes", &ctx.Need(ctx.hub.MainPanelTransform, "MainPanelTransform"));
  boxes.rect()->SetAnchoredPosition({0, 480});
  boxes.rect()->SetSizeDelta({960, 180});
  // The layout places the boxes in this column, so the notice's own position of 0, 0 does not
  // matter and a further box would stack below it.
  auto& list = b.Add<eng::ui::LinearLayout>(boxes);
  list.childAlignment = eng::ui::Alignment::UpperCenter;
  list.spacing = 10;
  leagues.mainPanelInfoTextBoxesVerticalLayoutRefresh = &b.Add<VerticalLayoutRefresh>(boxes);
  // Hidden until the manager shows it through the field set at the end.
  eng::Node& notice = Box(b, boxes, "LeaguesWipedTextBox", {0, 0}, {960, 170}, {0.98f, 0.93f, 0.80f, 0.95f}, false);
  // Text and button share the width without touching: the text spans -460 to 300, the button 335
  // to 465, inside a box that reaches 480.
  Label(b, notice, "Text", "A new month: the leagues start over. Play to climb again!", 36, {-80, 0}, {760, 150})
      .alignment = eng::ui::Alignment::MiddleLeft;
  // The tap goes to the manager instead of just hiding the node, so the manager knows that the
  // player has closed the notice.
  TextButton(b, notice, "CloseButton", "OK", {400, 0}, {130, 110})
      .onClick.AddPersistent(leagues, [](LeaguesManagerScript& l) { l.CloseMonthlyLeagueWipeInfoText(); });
  leagues.mainPanelLeaguesWipedTextBox = &notice;
}

// Below the ending screen's league icon, left of the play-again button, the
// way to the league map of the type just played; it hides with the icon for Watch.
void BuildEndingScreenLeagueMapButton(SceneContext& ctx, LeaguesManagerScript& leagues) {
  auto& game = ctx.Need(ctx.hub.gamePlayManagerScript, "gamePlayManagerScript");
  eng::Node& holder =
      ctx.Need(game.gameEndingScreen_leagueIconHolderTransform, "gameEndingScreen_leagueIconHolderTransform");
  // Being a child of the icon's holder is what makes the button hide with the icon. Unlike the
  // badges it passes no type; the manager has to know which one was just played.
  TextButton(ctx.b, holder, "LeagueMapButton", "League map", {-90, -150}, {220, 100})
      .onClick.AddPersistent(leagues, [](LeaguesManagerScript& l) { l.OpenLeagueMapFromEndingScreen(); });
}

}  // namespace

// The manager on its own object; the panel's main view with its three point
// labels and the new-league view with its icons, under the league panel.
void BuildLeagues(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  MainScript& hub = ctx.hub;
  // Comes first because each later step stores its nodes in this manager. The hub must already
  // hold the league panel, the main menu and the game manager with its ending screen, so their
  // builders have to run before this one.
  auto& leagues = ctx.Manager("LeaguesManagerScript", &MainScript::leaguesManagerScript);
  eng::Node& panel = ctx.Need(hub.LeagueTiersPanelTransform, "LeagueTiersPanelTransform");
  leagues.leagueTiersPanel = &panel;
  b.Add<eng::ui::Image>(panel).color = {0.98f, 0.97f, 0.92f, 1};
  eng::Node& main = b.Ui("MainView", &panel);
  main.rect()->Stretch();
  leagues.leagueTiersPanel_MainView = &main;
  // The dash stands until the manager writes the points; the two labels below start empty.
  leagues.leagueTiersPanel_CurrentLeaguePointsText = &Label(b, main, "CurrentLeaguePoints", "-", 64, {0, 600}, {900, 100});
  leagues.leagueTiersPanel_TodayEarnedPointsText = &Label(b, main, "TodayEarnedPoints", "", 44, {0, 500}, {900, 80});
  leagues.leagueTiersPanel_HighestReachedPointsText = &Label(b, main, "HighestReachedPoints", "", 44, {0, 420}, {900, 80});
  leagues.leagueTiersPanelCurrentViewingGameTypeText =
      &b.Add<LocalizedTextParagraph>(Label(b, main, "GameTypeTitle", "", 64, {0, 720}, {900, 100}).node());
  // At 12 percent opacity this is a faint backdrop. It must be added before the tier list, since
  // later siblings draw on top and it would otherwise veil the boxes.
  leagues.leagueTiersPanel_BackgroundGameTypeIconImage =
      Box(b, main, "BackgroundGameTypeIcon", {0, 0}, {760, 760}, {1, 1, 1, 0.12f}).Get<eng::ui::Image>();
  BuildTierBoxTemplate(b, main, leagues);
  SetMarkerSprites(leagues);
  SetTierPictures(leagues);
  BuildNewLeagueView(b, hub, panel, leagues);
  TextButton(b, main, "CloseButton", "Close", {0, -800}).onClick.AddPersistent(hub, CloseLeagueTiersPanel);
  // One pass per direction: false builds "<" at x -420 and true builds ">" at 420. Both lie within
  // the 900 wide title, which reaches 450 to each side, and are drawn over it because they are
  // added later.
  for (bool next : {false, true})
    TextButton(b, main, next ? "NextGameTypeButton" : "PreviousGameTypeButton", next ? ">" : "<",
               {next ? 420.f : -420.f, 720}, {110, 110})
        .onClick.AddPersistent(leagues, [next](LeaguesManagerScript& l) { l.OpenNextGameTypeInLeagueTiersPanel(next); });
  // From here on the parts attach to nodes outside the league panel: the game buttons, the farm,
  // the main menu and the ending screen. None of these four steps uses what another of them has
  // set.
  BuildGameButtonBadges(ctx, leagues);
  BuildMapStones(ctx, leagues);
  BuildLeaguesWipedNotice(ctx, leagues);
  BuildEndingScreenLeagueMapButton(ctx, leagues);
}

}  // namespace sheep::app
