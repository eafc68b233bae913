// The daily and weekly objectives: the open button with its two looks and
// stars under the top bar, and the panel with the daily rows, the all-done
// row and the weekly rows, each list with its renewal countdown.
#include <string>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"
#include "ui/show_countdown_text_script.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep::app {

namespace {

using M = DailyObjectivesManagerScript;

const eng::Color kPanelColor{0.93f, 0.95f, 0.88f, 1};
const eng::Color kRowColor{0.84f, 0.90f, 0.76f, 1};
const eng::Color kBarColor{0.70f, 0.72f, 0.68f, 1};
const eng::Color kFillColor{0.35f, 0.68f, 0.30f, 1};
const eng::Color kGold{0.98f, 0.78f, 0.20f, 1};
// These sizes feed kWeeklyTop below: 70 + 5 * (130 + 10) + 30 = 800, so the weekly list starts at
// -150 - 800 = -950. Changing a row's height or the spacing moves that list by itself, but the
// panel's content box has its own fixed height of 1560.
constexpr float kRowWidth = 900, kRowHeight = 130, kRowSpacing = 10, kTitleHeight = 70;
// The daily list has room for a title, four rows and the all-done row above the weekly list.
constexpr float kDailyTop = -150, kWeeklyTop = kDailyTop - (kTitleHeight + 5 * (kRowHeight + kRowSpacing) + 30);
// The star positions in BuildOpenButton are centred for eight stars, so another count needs a new
// first x there.
constexpr int kStars = 8;
constexpr const char* kAllDoneText = "Finish every daily objective: {rewards}";
constexpr const char* kAllDoneKey = "daily_objectives_all_done_reward";

// A list growing down from `top` below the content's upper edge.
eng::Node& Holder(eng::SceneBuilder& b, eng::Node& parent, const char* name, float top) {
  eng::Node& holder = b.Ui(name, &parent);
  // Anchors and pivot both sit at the middle of the upper edge. When the fitter changes the
  // height, the top therefore stays at its offset and the list extends downwards.
  holder.rect()->SetAnchors({0.5f, 1}, {0.5f, 1});
  holder.rect()->SetPivot({0.5f, 1});
  holder.rect()->SetAnchoredPosition({0, top});
  // The height of 0 is only a start value; the fitter below takes it from the children.
  holder.rect()->SetSizeDelta({kRowWidth, 0});
  auto& layout = b.Add<eng::ui::LinearLayout>(holder);
  layout.spacing = kRowSpacing;
  b.Add<eng::ui::ContentSizeFitter>(holder).verticalFit = eng::ui::ContentSizeFitter::Fit::Preferred;
  return holder;
}

// A row's six parts in the order the manager reaches them.
eng::Node& Row(eng::SceneBuilder& b, eng::Node& parent, const char* name) {
  eng::Node& row = Box(b, parent, name, {0, 0}, {kRowWidth, kRowHeight}, kRowColor);
  b.Add<eng::ui::OpacityGroup>(row);
  // The header starts empty and without keys. BuildPanel fills in the all-done row's, while the
  // prototype's is left as it is.
  eng::ui::Text& header = Label(b, row, "Header", "", 34, {-120, 30}, {620, 56});
  b.Add<LocalizedTextParagraph>(header.node());
  eng::Node& bar = Box(b, row, "ProgressBar", {-120, -32}, {620, 40}, kBarColor);
  eng::Node& fill = Box(b, bar, "Fill", {0, 0}, {620, 40}, kFillColor);
  // The progress text is a child of the row, not of the bar, and is made after the bar at the same
  // place, so it lies over the fill.
  eng::ui::Text& progress = Label(b, row, "Progress", "", 30, {-120, -32}, {620, 40});
  eng::Node& collect = TextButton(b, row, "CollectButton", "Collect", {330, -25}, {200, 70}, kGold).node();
  LocalizeLabel(b, *collect.Get<eng::ui::Button>(), "daily_objectives_collect");
  // The mark takes the collect button's exact place and size, so that one can stand in for the
  // other.
  eng::Node& mark = Box(b, row, "CollectedMark", {330, -25}, {200, 70}, kFillColor, false);
  Label(b, mark, "Label", "Done", 34, {0, 0}, {200, 70}).color = eng::Color::White();
  eng::ui::Text& reward = Label(b, row, "Reward", "", 30, {330, 35}, {220, 50});
  // The parts are 0 header, 1 progress text, 2 fill, 3 collect button, 4 collected mark and 5
  // reward. Callers use these positions through indices such as M::kRowHeader, so reordering the
  // list must go with a change of those indices.
  b.Add<EasyFindInParent>(row).easyAccess = {&header.node(), &progress.node(), &fill, &collect, &mark, &reward.node()};
  return row;
}

// A list's title with its countdown beside it.
void Title(eng::SceneBuilder& b, MainScript& hub, eng::Node& holder, const char* name, const char* text,
           eng::Ref<ShowCountdownTextScript>& countdown) {
  // The title is made as the first child of its list, so the layout puts it above the rows. The
  // countdown script goes on the time text's node, and the caller's reference is pointed at it.
  eng::Node& title = b.Ui(name, &holder);
  title.rect()->SetSizeDelta({kRowWidth, kTitleHeight});
  Label(b, title, "Text", text, 46, {-200, 0}, {500, kTitleHeight}).bold = true;
  eng::ui::Text& time = Label(b, title, "Countdown", "", 36, {250, 0}, {400, kTitleHeight});
  auto& script = b.Add<ShowCountdownTextScript>(time.node());
  script.mainscript = &hub;
  countdown = &script;
}

// The manager must exist before this runs: it is the click target, and it receives the two looks,
// the star sprites and the star images.
void BuildOpenButton(eng::SceneBuilder& b, eng::Node& top, M& objectives) {
  eng::Node& button = b.Ui("topPanelDailyObjectivesButton", &top);
  // At the right edge under the bar, clear of the cabinet's logo on the left.
  button.rect()->SetAnchors({1, 1}, {1, 1});
  button.rect()->SetSizeDelta({180, 150});
  // With a centred pivot, a width of 180 at -110 leaves 20 units to the right edge, and a height
  // of 150 at -95 leaves 20 units below the bar.
  button.rect()->SetAnchoredPosition({-110, -kTopBarHeight - 95});
  // An alpha of 0 keeps the button's own image unseen; what the player sees are the child nodes.
  b.Add<eng::ui::Image>(button).color = {0, 0, 0, 0};
  b.Add<eng::ui::Button>(button).onClick.AddPersistent(objectives, [](M& o) { o.ToggleDailyObjectivesPanel(); });
  eng::Node& normal = Box(b, button, "Normal", {0, 15}, {150, 110}, {0.30f, 0.45f, 0.25f, 1});
  Label(b, normal, "Label", "Goals", 34, {0, 0}, {150, 110}).color = eng::Color::White();
  eng::Node& claimable = Box(b, button, "Claimable", {0, 15}, {150, 110}, kGold, false);
  Label(b, claimable, "Label", "Collect!", 34, {0, 0}, {150, 110});
  objectives.dailyObjectivesPanelOpenButtonNormal = &normal;
  objectives.dailyObjectivesPanelOpenButtonClaimable = &claimable;
  // Both star sprites are set before the loop, which gives the empty one to each star.
  objectives.star_icon = FlatSprite("ObjectiveStar", FlatShape::Diamond, kGold);
  objectives.star_icon_empty = FlatSprite("ObjectiveStarEmpty", FlatShape::DiamondOutline, kGold);
  for (int i = 0; i < kStars; ++i) {
    const std::string name = "Star" + std::to_string(i);
    // The x runs from -77 for star 0 to -77 + 22 * 7 = 77 for star 7, which centres the row under
    // the button.
    eng::Node& star = Box(b, button, name.c_str(), {-77.0f + 22.0f * static_cast<float>(i), -58}, {20, 20},
                          eng::Color::White(), false);
    star.Get<eng::ui::Image>()->sprite = objectives.star_icon_empty;
    // Stars are appended from left to right, so the list index is the star's place in the row.
    objectives.dailyObjectivesPanelButtonStarsList.emplace_back(star.Get<eng::ui::Image>());
  }
}

// Builds the panel's content first and publishes the pointers to the manager at the end.
void BuildPanel(SceneContext& ctx, eng::Node& panel, M& objectives) {
  eng::SceneBuilder& b = ctx.b;
  b.Add<eng::ui::Image>(panel).color = {0, 0, 0, 0.45f};
  eng::Node& box = Box(b, panel, "Content", {0, -40}, {1000, 1560}, kPanelColor);
  Label(b, box, "Title", "Objectives", 64, {0, 700}, {700, 110}).bold = true;
  TextButton(b, box, "CloseButton", "Close", {360, 700}, {220, 100})
      .onClick.AddPersistent(objectives, [](M& o) { o.ToggleDailyObjectivesPanel(); });
  objectives.dailyObjectivesPanel_verticalLayoutRefresh = &b.Add<VerticalLayoutRefresh>(box);

  // Daily rows go after the title, before the all-done row.
  eng::Node& daily = Holder(b, box, "DailyObjectives", kDailyTop);
  Title(b, ctx.hub, daily, "DailyTitle", "Daily", objectives.dailyObjectivesCountdownScript);
  // The prototype and the all-done row both come from Row, so the same part indices work on
  // either.
  eng::Node& prototype = Row(b, daily, "ObjectivePrototype");
  eng::Node& allDone = Row(b, daily, "AllObjectivesDone");
  LocalizedTextParagraph* header = PartOf(&allDone, M::kRowHeader)->Get<LocalizedTextParagraph>();
  header->OriginalEnglishTexts = {kAllDoneText};
  header->LocalizationKeys = {kAllDoneKey};
  // Only the all-done row gets its collect listener here, since its reward is a single fixed
  // action. The prototype's button has none yet.
  allDone.Get<EasyFindInParent>()->Part(M::kRowCollectButton)->Get<eng::ui::Button>()->onClick.AddPersistent(
      objectives, [](M& o) { o.CollectFinishedAllObjectivesReward(); });
  eng::Node& weekly = Holder(b, box, "WeeklyObjectives", kWeeklyTop);
  // The weekly list starts with its title alone and has no prototype of its own.
  b.Add<VerticalLayoutRefresh>(weekly);
  Title(b, ctx.hub, weekly, "WeeklyTitle", "Weekly", objectives.weeklyObjectivesCountdownScript);

  objectives.dailyObjectivesPanel = &panel;
  objectives.dailyObjectivesPanel_ObjectivePrototype = &prototype;
  objectives.dailyObjectivesPanel_dailyObjectivesListHolder = &daily;
  objectives.dailyObjectivesPanel_weeklyObjectivesListHolder = &weekly;
  objectives.dailyObjectivesPanel_FinishAllToGetRewardText = &allDone;
}

}  // namespace

// The manager is created first because the open button and the panel both bind their clicks to it.
void BuildDailyObjectives(SceneContext& ctx) {
  MainScript& hub = ctx.hub;
  eng::Node& top = ctx.Need(hub.TopPanelTransform, "TopPanelTransform");
  auto& objectives = ctx.Manager("DailyObjectivesManagerScript", &MainScript::dailyObjectivesManagerScript);
  BuildOpenButton(ctx.b, top, objectives);
  // Over the main menu and the top bar, under the panels the top bar opens.
  eng::Node& holder = ctx.At(Anchor::Holder);
  eng::Node& panel = Panel(ctx.b, holder, "DailyObjectivesPanel", false);
  // The index is read among the top bar's siblings but applied among the panel's, so the order
  // holds only while both share the same parent.
  panel.SetSiblingIndex(top.SiblingIndex() + 1);
  BuildPanel(ctx, panel, objectives);
}

}  // namespace sheep::app
