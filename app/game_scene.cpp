// The game-play manager and the session's interface: the main menu's game
// buttons, the game view's layers and stop buttons, the type grid, the Watch
// controls, the per-type placeholders, the pause box and the ending screen.
#include <string>

#include "app/game_scene.h"

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "gameplay/game_play_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/fit_height_if_smaller.h"
#include "ui/localized_text_paragraph.h"

namespace sheep::app {
namespace {

// Creates the game-play manager and builds the interface it drives, in three places: the game
// view, the main menu and the ending screen. The helpers make objects and store references to them
// in the manager, which later shows, hides and fills them; button clicks go straight back to its
// methods. Many pieces start inactive and wait for the manager to switch them on. Build order
// matters, because a sibling built later lies over the earlier ones. The type number, an index
// into the table of looks, ties buttons, icons and game modes together.
constexpr eng::Color kCream = kButtonCream;
constexpr eng::Color kBarGreen{0.30f, 0.45f, 0.25f, 1};

// One row for a game type. The row's index is the type number given to StartGameMode, so
// reordering rows changes which game a button starts.
struct TypeLook {
  // Used inside object and sprite names, hence no spaces: "SheepRush" gives "SheepRushGameButton"
  // and "play_type_icon_SheepRush".
  const char* name;
  const char* label;
  eng::Color color;
};
// In type order: Count, Jump, SheepRush, TimeItRight, HowMany, Watch.
constexpr TypeLook kTypeLooks[] = {
    {"Count", "Count", {0.93f, 0.62f, 0.20f, 1}},        {"Jump", "Jump", {0.35f, 0.62f, 0.88f, 1}},
    {"SheepRush", "Sheep Rush", {0.86f, 0.33f, 0.30f, 1}}, {"TimeItRight", "Time It Right", {0.55f, 0.40f, 0.80f, 1}},
    {"HowMany", "How Many", {0.30f, 0.70f, 0.50f, 1}},     {"Watch", "Watch", {0.60f, 0.60f, 0.55f, 1}},
};

// The type icons: hidden pictures the session copies onto the grid and the ending screen.
void BuildTypeIcons(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& ui) {
  eng::Node& holder = b.Ui("PlayTypeIcons", &ui, false);
  // Appends in type order, so playTypeIcons[i] belongs to type i. The list grows by six on a call,
  // so this must run once for a manager.
  for (const TypeLook& look : kTypeLooks)
    game.playTypeIcons.push_back(&Box(b, holder, look.name, {0, 0}, {120, 120}, look.color));
  // Pointers to the manager's own fields, in the order of the type table. Watch, the last type,
  // has no such field, so there are five entries for six types.
  std::shared_ptr<const eng::ui::Sprite>* pictures[] = {&game.playTypeCountIcon, &game.playTypeJumpIcon,
                                                        &game.playTypeSheepRushIcon, &game.playTypeTimeItRightIcon,
                                                        &game.playTypeHowManyIcon};
  // Bounded by the five fields, not by the table: the loop ends at HowMany, index 4, and never
  // reaches Watch.
  for (size_t i = 0; i < std::size(pictures); ++i)
    *pictures[i] = FlatSprite(std::string("play_type_icon_") + kTypeLooks[i].name, FlatShape::Square,
                              kTypeLooks[i].color);
}

// The six game buttons of the main menu.
void BuildGameButtons(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& mainPanel) {
  // The bound must match the rows of kTypeLooks, which is indexed with the same number.
  for (int type = 0; type < 6; ++type) {
    // Three columns, two rows: the remainder gives the column and the whole-number division the
    // row, so the division must happen before the cast. Type 4 gets column 1 and row 1, which is
    // {0, -580}; type 5 gets {340, -580}.
    const eng::Vec2 at{-340.f + 340.f * static_cast<float>(type % 3), -420.f - 160.f * static_cast<float>(type / 3)};
    // Kept in a variable so that the pointer from c_str() stays valid during the call below.
    std::string name = std::string(kTypeLooks[type].name) + "GameButton";
    eng::ui::Button& button =
        TextButton(b, mainPanel, name.c_str(), kTypeLooks[type].label, at, {310, 130}, kTypeLooks[type].color);
    // The type is captured by value, because the loop variable no longer exists when the button is
    // clicked.
    button.onClick.AddPersistent(game, [type](GamePlayManagerScript& g) { g.StartGameMode(type); });
    // The league types' mark of the cash the day's first game of the type pays.
    eng::Ref<eng::Node>* mark[] = {&game.countGameTypeMainMenuButtonMoneyIcon, &game.jumpGameTypeMainMenuButtonMoneyIcon,
                                   &game.sheepRushGameTypeMainMenuButtonMoneyIcon,
                                   &game.timeItRightGameTypeMainMenuButtonMoneyIcon,
                                   &game.howManyGameTypeMainMenuButtonMoneyIcon};
    // The array above ends at index 4, so without this check Watch, type 5, would read past it.
    // The mark starts hidden in the button's upper right corner.
    if (type < 5)
      *mark[type] = &Box(b, button.node(), "MoneyIcon", {125, 45}, {50, 50}, {0.98f, 0.80f, 0.22f, 1}, false);
  }
}

// Stop buttons along the top of the game view, below the counters' boxes.
void BuildTopStopButtons(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& ui) {
  // Anchored to both upper corners with its pivot on the upper edge: a width of 0 here means as
  // wide as the view, and the strip covers 180 to 340 below the view's top.
  eng::Node& top = b.Ui("TopStopButtons", &ui, false);
  top.rect()->SetAnchors({0, 1}, {1, 1});
  top.rect()->SetPivot({0.5f, 1});
  top.rect()->SetSizeDelta({0, 160});
  top.rect()->SetAnchoredPosition({0, -180});
  game.topStopButtons = &top;
  eng::ui::Button& pause = TextButton(b, top, "PauseButton", "II", {450, -80}, {130, 130}, kBarGreen);
  pause.node().Get<eng::ui::Image>()->color = kBarGreen;
  // The lookup can come back empty, in which case the label just keeps its colour.
  if (eng::Node* label = pause.node().Find("Label")) label->Get<eng::ui::Text>()->color = eng::Color::White();
  pause.onClick.AddPersistent(game, [](GamePlayManagerScript& g) { g.OpenGamePauseMenu(); });
}

// The type grid: a dimmed layer with one cell template (selection mark, icon).
// The ending screen opens it, so it lies over that screen.
void BuildTypeGrid(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& endingScreen) {
  // A child of the ending screen, not of the game view, so it can't be seen unless that screen is
  // active.
  eng::Node& holder = Panel(b, endingScreen, "SwitchGameTypeGrid", false);
  b.Add<eng::ui::Image>(holder).color = {0, 0, 0, 0.55f};
  // The dimming layer is itself the close button, so the grid needs no separate one.
  b.Add<eng::ui::Button>(holder).onClick.AddPersistent(game, [](GamePlayManagerScript& g) { g.CloseSwitchGameTypeGrid(); });
  game.switchGameTypeGridHolder = &holder;
  eng::Node& panel = Box(b, holder, "GridPanel", {0, 0}, {900, 640}, {0.98f, 0.97f, 0.92f, 1});
  auto& grid = b.Add<eng::ui::GridLayout>(panel);
  grid.cellSize = {260, 260};
  grid.spacing = {30, 30};
  grid.constraint = eng::ui::GridLayout::Constraint::FixedColumnCount;
  grid.constraintCount = 3;
  // Two rows fill the panel's height exactly: 45 + 260 + 30 + 260 + 45 = 640. More than six types
  // would need a taller panel.
  grid.padding = {45, 45, 45, 45};
  eng::Node& cell = Box(b, panel, "TypeButtonTemplate", {0, 0}, {260, 260}, kCream, false);
  b.Add<eng::ui::Button>(cell);
  // Built before the icon and so behind it. At 250 against the icon's 200 it shows as a frame 25
  // wide.
  eng::Node& mark = Box(b, cell, "SelectionMark", {0, 0}, {250, 250}, {0.95f, 0.80f, 0.20f, 1});
  eng::Node& icon = Box(b, cell, "Icon", {0, 0}, {200, 200}, eng::Color::White());
  // The parts are told apart by position, 0 for the mark and 1 for the icon, so code that fills a
  // cell depends on this order.
  b.Add<EasyFindInParent>(cell).easyAccess = {&mark, &icon};
  game.switchGameTypeGridButtonTemplate = &cell;
}

// The Watch toggles (auto mode, varying height, floating points) and the jump
// frequency slider, each bound to what it switches.
void BuildWatchControls(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& ui) {
  constexpr float kBelowScoreBox = 530;  // from the view's middle: clear of the score box above
  // Shares its position with the Watch holder below, whose taller box reaches further up and down.
  eng::Node& all = b.Ui("TopPanelButtonsAllTypes", &ui, false);
  all.rect()->SetAnchoredPosition({0, kBelowScoreBox});
  all.rect()->SetSizeDelta({1000, 160});
  game.topPanelButtonsAllTypes = &all;
  eng::Node& watch = b.Ui("TopPanelButtonsWatch", &ui, false);
  watch.rect()->SetAnchoredPosition({0, kBelowScoreBox});
  watch.rect()->SetSizeDelta({1000, 300});
  game.topPanelButtonsWatch = &watch;
  using G = GamePlayManagerScript;
  // Describes a toggle by where it lives in the manager, so that one loop can build all three.
  struct Toggle {
    // A pointer to member: it names a field without an object, and is applied to the manager in
    // the loop.
    G::WatchToggle G::*toggle;
    const char* name;
    void (*flip)(G&);
  };
  const Toggle toggles[] = {
      {&G::watchAutoModeToggle, "AutoModeToggle", [](G& g) { g.ToggleWatchSheepGameTypeAutoMode(); }},
      {&G::watchVaryingHeightToggle, "VaryingHeightToggle",
       [](G& g) { g.ToggleWatchSheepGameTypeVaryingHeightMode(); }},
      {&G::watchFloatingPointsToggle, "FloatingPointsToggle",
       [](G& g) { g.ToggleWatchSheepGameTypeFloatingPointsMode(); }},
  };
  // The bound must match the rows of the table above. The buttons land at x -300, 0 and 300, with
  // gaps of 160 between them.
  for (int i = 0; i < 3; ++i) {
    // Must be a reference. With a copy, the background and icon stored below would be lost to the
    // manager.
    G::WatchToggle& toggle = game.*toggles[i].toggle;
    eng::Node& button = Box(b, watch, toggles[i].name, {-300.f + 300.f * static_cast<float>(i), 60}, {140, 140},
                            {0.25f, 0.25f, 0.25f, 0.6f});
    b.Add<eng::ui::Button>(button).onClick.AddPersistent(game, toggles[i].flip);
    toggle.topBackground = &Box(b, button, "TopBackground", {0, 12.5f}, {130, 60}, kBarGreen);
    // Box puts an image on the object it makes; the manager keeps that image here, while for the
    // background it keeps the object.
    toggle.icon = Box(b, button, "Icon", {0, -20}, {70, 70}, kCream).Get<eng::ui::Image>();
  }
  // Sits 80 below the holder's middle, clear of the toggles, whose lower edge is 10 below it.
  eng::Node& sliderNode = Box(b, watch, "JumpFrequencySlider", {0, -80}, {700, 50}, {0.85f, 0.85f, 0.80f, 1});
  auto& slider = b.Add<eng::ui::Slider>(sliderNode);
  slider.handleRect = &Box(b, sliderNode, "Handle", {0, 0}, {50, 80}, kBarGreen);
  // Unlike the buttons' handlers this one takes a value as well, the slider's new position, and
  // hands it on unchanged.
  slider.onValueChanged.AddPersistent(
      game, [](G& g, float v) { g.OnWatchGameTypeSheepJumpFrequencySliderValueChange(v); });
  game.watchJumpFrequencySlider = &slider;
}

// The game view's pieces of single game types, hidden until their type's game shows them.
void BuildTypePlaceholders(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& ui) {
  // These pieces are built inactive and also listed in hiddenAtStart at the end, so a new one
  // should be added in both ways.
  game.timeItRightClock = &Box(b, ui, "TimeItRightClock", {0, 300}, {360, 360}, {0.98f, 0.97f, 0.92f, 0.9f}, false);
  game.countButtons = &b.Ui("CountButtons", &ui, false);
  game.howManyNumberButtonsBox = &Box(b, ui, "HowManyNumberButtonsBox", {0, -560}, {960, 260},
                                      {0.98f, 0.97f, 0.92f, 0.9f}, false);
  // The game view's note that the game could not reach the server.
  game.gameViewOfflineWarningBox = &Box(b, ui, "OfflineWarningBox", {0, 560}, {700, 90}, {0.55f, 0.12f, 0.10f, 0.85f}, false);
  game.gameViewOfflineWarningText =
      &Label(b, *game.gameViewOfflineWarningBox, "Text", "No connection: this game may not count", 34, {0, 0}, {680, 80})
           .node();
  // The warning's text is created active inside its hidden box, yet it is listed on its own as
  // well as the box.
  game.hiddenAtStart = {game.timeItRightClock, game.countButtons, game.howManyNumberButtonsBox,
                        game.gameViewOfflineWarningBox, game.gameViewOfflineWarningText};
}

// The box another panel leaves over a running game, with its resume control.
void BuildPauseBox(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& ui) {
  // Its dark image dims the game underneath, and the resume button is the one control on it.
  eng::Node& box = Panel(b, ui, "PauseBox", false);
  b.Add<eng::ui::Image>(box).color = {0, 0, 0, 0.45f};
  TextButton(b, box, "ResumeButton", "Resume", {0, 0}).onClick.AddPersistent(game, [](GamePlayManagerScript& g) {
    g.PauseGame(false);
  });
  game.pauseBoxHolder = &box;
}

// One statistics row: the label on the left, the value on the right. The
// labels are the longer texts, so they get the wider part of the row and keep
// to one line.
eng::Node& BuildScoreDetailRowTemplate(eng::SceneBuilder& b, eng::Node& rows) {
  // The two parts share the row's 820 without gap or overlap: the label is centred at -120 and 580
  // wide, so it runs from -410 to 170, and the value is centred at 290 and 240 wide, from 170 to
  // 410. Widening one means narrowing and moving the other.
  eng::Node& row = b.Ui("ScoreDetailRowTemplate", &rows, false);
  row.rect()->SetSizeDelta({820, 58});
  struct Part {
    const char* name;
    eng::Vec2 at;
    float width;
    eng::ui::Alignment align;
  };
  for (const Part& part : {Part{"Label", {-120, 0}, 580, eng::ui::Alignment::MiddleLeft},
                           Part{"Value", {290, 0}, 240, eng::ui::Alignment::MiddleRight}}) {
    eng::ui::Text& text = Label(b, row, part.name, "", 40, part.at, {part.width, 58});
    text.alignment = part.align;
    text.color = eng::Color::White();
    // Sits on the same object as the text, which starts empty and gets its words through this
    // component.
    b.Add<LocalizedTextParagraph>(text.node());
  }
  return row;
}

// The box of warnings and awards, one line each, and the double-points notes.
void BuildEndingScreenBoxes(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& content) {
  // The box and its lines are hidden separately, so a warning appears only when both its line and
  // the box are switched on.
  eng::Node& box = Box(b, content, "SessionWarningsHolder", {0, -350}, {960, 84}, {0.55f, 0.20f, 0.15f, 0.9f}, false);
  // Arranges the lines that are shown, which is why the labels below can all be given the position
  // {0, 0}.
  auto& lineList = b.Add<eng::ui::LinearLayout>(box);
  lineList.childAlignment = eng::ui::Alignment::MiddleCenter;
  game.gameEndingScreen_SessionWarningsHolder = &box;
  using G = GamePlayManagerScript;
  // Ties a manager field to an object name and a localized text. The double-points notes further
  // down use the same type.
  struct Line {
    eng::Ref<eng::Node> G::*node;
    const char* name;
    const char* key;
    const char* english;
  };
  // Two limits, 30 seconds and a score of 50, are written out in the English texts, so they must
  // be changed here if the rules change. The line with {min_score} gets its number filled in
  // instead, and the placeholder must survive in translations.
  const Line lines[] = {
      {&G::gameEndingScreen_SessionWarningText, "SessionWarningText", "ending_warning_session",
       "This game could not be checked with the server."},
      {&G::gameEndingScreen_OfflineWarningText, "OfflineWarningText", "ending_warning_offline",
       "No connection: this score could not be sent."},
      {&G::gameEndingScreen_GameTooShortText, "GameTooShortText", "ending_warning_game_too_short",
       "Games under 30 seconds earn no league points."},
      {&G::gameEndingScreen_ScoreTooLowText, "ScoreTooLowText", "ending_warning_score_too_low",
       "Scores under 50 earn no league points."},
      {&G::gameEndingScreen_GamePlayTimeDoesNotMatchServerTimeWarning, "PlayTimeMismatchText",
       "ending_warning_play_time_mismatch", "The play time did not match the server's clock."},
      {&G::gameEndingScreen_ScoreTooHighWarning, "ScoreTooHighText", "ending_warning_score_too_high",
       "This score is higher than the game allows."},
      {&G::gameEndingScreen_NeedMoreScoreToEarnLeaguePointsTextHolder, "NeedMoreScoreHolder",
       "ending_warning_need_more_score", "Score at least {min_score} to earn league points here."},
      {&G::gameEndingScreen_DailyLeaguePointLimitReachedText, "DailyLimitText", "ending_warning_daily_limit",
       "You reached today's league point limit."},
  };
  for (const Line& line : lines) {
    eng::ui::Text& text = Label(b, box, line.name, "", 30, {0, 0}, {940, 40});
    text.color = eng::Color::White();
    text.node().SetActive(false);
    // Keys and English texts are parallel lists, here with one entry each: the first key goes with
    // the first text.
    auto& paragraph = b.Add<LocalizedTextParagraph>(text.node());
    paragraph.LocalizationKeys = {line.key};
    paragraph.OriginalEnglishTexts = {line.english};
    // The member access binds first, so this reads as game.*(line.node) and stores the object in
    // the field that the row names.
    game.*line.node = &text.node();
    // Comparing pointers to members picks out one row. Its paragraph is kept too, because the
    // manager has to fill in {min_score}, and the object alone isn't enough for that.
    if (line.node == &G::gameEndingScreen_NeedMoreScoreToEarnLeaguePointsTextHolder)
      game.gameEndingScreen_NeedMoreScoreToEarnLeaguePointsText = &paragraph;
  }
  // Beside the session warning, it shows and hides with it.
  TextButton(b, *game.gameEndingScreen_SessionWarningText, "MoreInfoButton", "?", {440, 0}, {60, 60})
      .onClick.AddPersistent(game, [](G& g) { g.OpenMoreInfoAboutSessionError(); });
  // Lies on the same spot as the warnings box, {0, -350}, so with both shown one would cover the
  // other.
  eng::Node& awards = b.Ui("CurrencyAwardsTextsHolder", &content, false);
  awards.rect()->SetAnchoredPosition({0, -350});
  awards.rect()->SetSizeDelta({960, 80});
  game.gameEndingScreen_CurrencyAwardsTextsHolder = &awards;
  // Active from the start, so it appears as soon as its holder is shown.
  eng::Node& awardRow = b.Ui("TodaysFirstGameOfTypeAwardRow", &awards);
  awardRow.rect()->Stretch();
  eng::ui::Text& award = Label(b, awardRow, "TodaysFirstGameOfTypeAwardText", "", 36, {0, 0}, {940, 80});
  award.color = {0.98f, 0.88f, 0.55f, 1};
  auto& awardText = b.Add<LocalizedTextParagraph>(award.node());
  awardText.LocalizationKeys = {"ending_todays_first_game_award"};
  awardText.OriginalEnglishTexts = {"First game of the day: +{amount} cash"};
  // Keeps the paragraph and not the object, since the {amount} in its text must be filled in.
  game.gameEndingScreen_TodaysFirstGameOfTypeAwardText = &awardText;

  // The holder itself is active; what keeps it empty at first is that its notes are hidden one by
  // one.
  eng::Node& premium = b.Ui("LeagueInfoPremiumInfoBoxesHolder", &content);
  premium.rect()->SetAnchoredPosition({400, -240});
  premium.rect()->SetSizeDelta({200, 120});
  game.gameEndingScreen_LeagueInfoPremiumInfoBoxesHolder = &premium;
  const Line notes[] = {
      {&G::gameEndingScreen_DoubleLeaguePointsGetPremiumTransform, "DoubleLeaguePointsGetPremium",
       "ending_double_points_get_premium", "Premium: double league points"},
      {&G::gameEndingScreen_DoubleLeaguePointsActivatedTransform, "DoubleLeaguePointsActivated",
       "ending_double_points_activated", "Double league points!"},
      {&G::gameEndingScreen_DoubleLeaguePointsMoreScoreNeededTransform, "DoubleLeaguePointsMoreScoreNeeded",
       "ending_double_points_more_score", "Score more for double points"},
  };
  // The notes share one position and size, so they are readable only one at a time. The manager
  // must hide one before it shows another.
  for (const Line& note : notes) {
    eng::ui::Text& text = Label(b, premium, note.name, "", 28, {0, 0}, {200, 120});
    text.color = {0.98f, 0.88f, 0.55f, 1};
    text.node().SetActive(false);
    auto& paragraph = b.Add<LocalizedTextParagraph>(text.node());
    paragraph.LocalizationKeys = {note.key};
    paragraph.OriginalEnglishTexts = {note.english};
    game.*note.node = &text.node();
  }
}

// The league icon with its abbreviation, and the league points with their ring.
void BuildEndingScreenLeagueBlock(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& content) {
  // The icon sits 92 above the holder's middle: -330 + 92 = -238, which lines it up with the
  // league points beside it at -240.
  eng::Node& iconHolder = b.Ui("LeagueIconHolder", &content);
  iconHolder.rect()->SetAnchoredPosition({-330, -330});
  iconHolder.rect()->SetSizeDelta({200, 200});
  game.gameEndingScreen_leagueIconHolderTransform = &iconHolder;
  eng::Node& icon = Box(b, iconHolder, "LeagueIcon", {0, 92}, {125, 125}, {0.5f, 0.5f, 0.5f, 1});
  game.gameEndingScreen_leagueIconImage = icon.Get<eng::ui::Image>();
  // A child of the icon, so it moves and hides with it.
  eng::ui::Text& abbreviation = Label(b, icon, "LeagueAbbreviationText", "", 40, {0, 0}, {125, 60});
  abbreviation.bold = true;
  game.gameEndingScreen_LeagueAbbreviationText = &abbreviation;

  eng::Node& middle = b.Ui("MiddleLeagueInfoHolder", &content);
  middle.rect()->SetAnchoredPosition({0, -240});
  middle.rect()->SetSizeDelta({500, 120});
  game.gameEndingScreen_MiddleLeagueInfoHolder = &middle;
  eng::ui::Text& total = Label(b, middle, "TotalLeaguePointsText", "", 48, {-60, 25}, {300, 70});
  total.color = eng::Color::White();
  game.gameEndingScreen_TotalLeaguePointsText = &total;
  // Hidden until there are points to show. The waiting picture built below lies over the right
  // part of this text's area, so the two are meant to take turns.
  eng::ui::Text& added = Label(b, middle, "AddedLeaguePointsText", "", 36, {150, 25}, {140, 60});
  added.color = {0.55f, 0.90f, 0.45f, 1};
  added.node().SetActive(false);
  game.gameEndingScreen_AddedLeaguePointsText = &added;
  game.gameEndingScreen_loadingIcon = &Box(b, middle, "LoadingIcon", {-200, 25}, {50, 50}, kCream, false);
  game.gameEndingScreen_waitingAddedLeaguePointGif =
      &Box(b, middle, "WaitingAddedLeaguePoints", {200, 25}, {50, 50}, kCream, false);
  // The ring is drawn as a flat bar, 500 by 22, with a fill of the same size on top.
  eng::Node& ring = Box(b, middle, "LeaguePointRing", {0, -25}, {500, 22}, {0.15f, 0.20f, 0.16f, 1});
  eng::Node& fill = Box(b, ring, "LeaguePointFill", {0, 0}, {500, 22}, {0.95f, 0.80f, 0.20f, 1});
  // Progress is shown by the filled share and not by the width. Starting at 0 keeps the bar from
  // looking full before the points are known.
  fill.Get<eng::ui::Image>()->SetFillAmount(0);
  game.gameEndingScreen_leaguePointFillImage = fill.Get<eng::ui::Image>();
}

// Rows, review and league points between the score and the buttons.
void BuildEndingScreenDetails(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& content) {
  eng::Node& rows = b.Ui("ScoreDetailRows", &content);
  rows.rect()->SetAnchoredPosition({0, 120});
  // Holds six rows: 6 rows of 58 and 5 gaps of 2 make 358 of the 360. A seventh would run into the
  // review text below.
  rows.rect()->SetSizeDelta({820, 360});
  auto& list = b.Add<eng::ui::LinearLayout>(rows);
  // A game type with fewer rows keeps them together at the top, under the score.
  list.childAlignment = eng::ui::Alignment::UpperCenter;
  list.spacing = 2;
  game.scoreDetailsStatSpreadTextPrototype = &BuildScoreDetailRowTemplate(b, rows);

  eng::Node& review = b.Ui("PerformanceReviewHolder", &content);
  review.rect()->SetAnchoredPosition({0, -120});
  review.rect()->SetSizeDelta({900, 110});
  eng::ui::Text& reviewText = Label(b, review, "PerformanceReviewText", "", 42, {0, 0}, {900, 110});
  reviewText.color = {0.98f, 0.88f, 0.55f, 1};
  // The holder is kept for showing and hiding, the paragraph for changing the words.
  game.endingScreenPerformanceReviewHolder = &review;
  game.endingScreenPerformanceReviewText = &b.Add<LocalizedTextParagraph>(reviewText.node());

  BuildEndingScreenLeagueBlock(b, game, content);
  BuildEndingScreenBoxes(b, game, content);
  // Built after the rows and the league information, so the particles fly over them, but before
  // the bottom buttons, which stay on top.
  eng::Node& particles = b.Ui("ScoreWinParticles", &content);
  particles.rect()->Stretch();
  game.ScoreWinParticleHolderPrototype =
      &Box(b, particles, "ScoreWinParticleHolderPrototype", {0, 0}, {60, 60}, {1, 0.85f, 0.3f, 0.9f}, false);
}

// The ways on: play again, the type grid, sharing and the main menu.
void BuildEndingScreenButtons(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& content) {
  // The restart button fills the upper row. The three below are 300 wide and 330 apart, which
  // leaves gaps of 30 and reaches 480 to both sides, inside the holder's 500.
  eng::Node& buttons = b.Ui("BottomButtons", &content);
  buttons.rect()->SetAnchoredPosition({0, -560});
  buttons.rect()->SetSizeDelta({1000, 320});
  game.gameEndingScreenBottomButtons = &buttons;
  TextButton(b, buttons, "RestartButton", "Play again", {0, 80}, {600, 140}, {0.55f, 0.80f, 0.45f, 1})
      .onClick.AddPersistent(game, [](GamePlayManagerScript& g) { g.RestartTheGame(); });
  TextButton(b, buttons, "GameTypeButton", "Game type", {-330, -80}, {300, 120})
      .onClick.AddPersistent(game, [](GamePlayManagerScript& g) { g.OpenSwitchGameTypeGrid(); });
  TextButton(b, buttons, "ShareButton", "Share", {0, -80}, {300, 120})
      .onClick.AddPersistent(game, [](GamePlayManagerScript& g) { g.ShareGameResultButtonClick(); });
  TextButton(b, buttons, "MainMenuButton", "Main menu", {330, -80}, {300, 120})
      .onClick.AddPersistent(game, [](GamePlayManagerScript& g) { g.ReturnToMainMenu(); });
}

// The ending screen: header, type icon, score, the statistics, and the ways
// on, all in one content that scales down to fit the screen's height.
void BuildEndingScreen(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& screen) {
  // Opaque: no panel under the screen shows through it.
  b.Add<eng::ui::Image>(screen).color = {0.20f, 0.30f, 0.22f, 1};
  b.Add<eng::ui::OpacityGroup>(screen);
  game.endingScreen = &screen;
  // A fixed layout of 1080 by 1920. The positions below are measured from its middle, so y runs
  // from 960 at the top to -960, and fitting the screen means scaling this one object.
  eng::Node& content = b.Ui("Content", &screen);
  content.rect()->SetSizeDelta({1080, 1920});
  b.Add<FitHeightIfSmaller>(screen).childRect = &content;
  // Scrolls only what the fit leaves taller than the screen (the share layout's content).
  auto& scroll = b.Add<eng::ui::ScrollView>(screen);
  scroll.content = &content;
  scroll.horizontal = false;
  game.gameEndingScreenScrollRect = &scroll;
  // The first child of the content, so everything else on the screen lies over it.
  game.gameEndingScreenPanelHolderUnderEdge = &b.Ui("PanelHolderUnderEdge", &content);
  // The background is separate from the text's box and starts hidden, so the header can be shown
  // with or without it. The two have the same place and size and must be moved together.
  eng::Node& headerHolder = Box(b, content, "YourScoreHeader", {0, 780}, {700, 110}, {0.98f, 0.80f, 0.25f, 1}, false);
  game.gameEndingScreen_YourScoreHeaderTextBackground = &headerHolder;
  eng::Node& headerBox = b.Ui("YourScoreHeaderBox", &content);
  headerBox.rect()->SetAnchoredPosition({0, 780});
  headerBox.rect()->SetSizeDelta({700, 110});
  eng::ui::Text& header = Label(b, headerBox, "YourScoreHeaderText", "", 56, {0, 0}, {0, 0});
  // Replaces the zero size given above: the text takes the size of its box.
  header.node().rect()->Stretch();
  header.bold = true;
  game.gameEndingScreen_YourScoreHeaderText = &b.Add<LocalizedTextParagraph>(header.node());
  game.endingScreenTypeIcon = &Box(b, content, "GameTypeIcon", {0, 620}, {160, 160}, eng::Color::White());
  // Built before the score so that it lies behind it, 8 to the right and 8 lower ({8, 422} against
  // {0, 430}). It is a text of its own, so a new score must be written to both.
  eng::ui::Text& shadow = Label(b, content, "ScoreShadowText", "0", 140, {8, 422}, {900, 190});
  shadow.bold = true;
  shadow.color = {0, 0, 0, 0.35f};
  game.endingScreenGameScoreShadowText = &shadow.node();
  eng::ui::Text& score = Label(b, content, "ScoreText", "0", 140, {0, 430}, {900, 190});
  score.bold = true;
  score.color = eng::Color::White();
  game.endingScreenScoreText = &score.node();
  eng::ui::Text& best = Label(b, content, "BestScoresText", "", 36, {0, 318}, {900, 50});
  best.color = {0.90f, 0.95f, 0.88f, 1};
  auto& bestScores = b.Add<LocalizedTextParagraph>(best.node());
  // Four parts in turn: caption, value, caption, value. Keys and English texts pair up by index,
  // so both lists must keep the same length, and the scores belong at 1 and 3, which start as a
  // dash.
  bestScores.LocalizationKeys = {"ending_screen_todays_best", "", "ending_screen_best_score", ""};
  bestScores.OriginalEnglishTexts = {"Today's best:", "-", "Best:", "-"};
  bestScores.autoSingleSpaceBetween = true;
  game.gameEndingScreenBestScoresLocalizedText = &bestScores;
  BuildEndingScreenDetails(b, game, content);
  BuildEndingScreenButtons(b, game, content);
}

}  // namespace

// Must run before BuildFloatingPoints, which looks up both the manager and its button layer. The
// panels fetched from the hub here must already exist.
void BuildGamePlay(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  MainScript& hub = ctx.hub;
  // Also registers the manager in the hub, where other parts find it.
  auto& game = ctx.Manager("GamePlayManagerScript", &MainScript::gamePlayManagerScript);
  // The two places the camera flies to, from the farm world.
  game.gameViewPoint = &ctx.At(Anchor::GameViewPoint);
  game.wideViewPoint = &ctx.At(Anchor::WideViewPoint);

  eng::Node& ui = ctx.Need(hub.GamePlayUITransform, "GamePlayUITransform");
  // The game view lies under the currency bar, which stays in sight over it.
  ui.rect()->SetSizeDelta({0, -kTopBarHeight});
  // Takes the height off the top alone. With a bar of 100, for example, the view shrinks by 50 at
  // both ends, and moving it down 50 puts the lower edge back and leaves the top 100 lower.
  ui.rect()->SetAnchoredPosition({0, -kTopBarHeight / 2});
  game.gamePlayUIRoot = &ui;
  // The Count lines lie on the field, under every control and prompt of the view.
  game.countMapLines = &b.Ui("CountMapLines", &ui, false);
  BuildTypeIcons(b, game, ui);
  // The floating points take their place in the draw order from this layer, directly above it, so
  // it must stay a direct child of the view.
  eng::Node& layer = Panel(b, ui, "GameButtonLayer", false);
  game.gameButtonLayer = &layer;
  BuildScoreBoxes(b, game, ui);
  BuildJumpControls(ctx, game, layer);
  BuildTypePlaceholders(b, game, ui);
  BuildWatchControls(b, game, ui);
  BuildTopStopButtons(b, game, ui);
  // The last piece added to the game view here, so it covers the controls built before it.
  BuildPauseBox(b, game, ui);
  BuildGameButtons(b, game, ctx.Need(hub.MainPanelTransform, "MainPanelTransform"));
  eng::Node& ending = ctx.Need(hub.GameEndingScreenTransform, "GameEndingScreenTransform");
  BuildEndingScreen(b, game, ending);
  // Must come after the ending screen is built: both go under the same object, and the later one
  // lies on top.
  BuildTypeGrid(b, game, ending);
}

}  // namespace sheep::app
