// The objectives panel drawn from the kept list: rows, the all-done row, the
// countdowns, the open button's look and its stars.
#include <algorithm>
#include <string>
#include <utility>

#include "core/main_script.h"
#include "core/server_answers.h"
#include "daily/daily_objectives_manager_script.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "protocol/daily_objectives.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"
#include "ui/show_countdown_text_script.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace {

namespace wire = protocol::daily_objectives;
using M = DailyObjectivesManagerScript;

// The keys that name the game types everywhere, by GamePlayType value, with
// the English names shown while no sheet has them.
constexpr std::pair<const char*, const char*> kGameTypeNames[] = {
    {"league_panel_game_type_count", "Count"},
    {"league_panel_game_type_jump", "Jump"},
    {"league_panel_game_type_sheep_rush", "Sheep Rush"},
    {"league_panel_game_type_time_it_right", "Time It Right"},
    {"league_panel_game_type_how_many", "How Many"}};

// Null means either that the part is missing or that it has no such component, so callers need to
// test only one pointer.
template <class T>
T* PartComponent(eng::Node* row, size_t part) {
  eng::Node* node = PartOf(row, part);
  return node ? node->Get<T>() : nullptr;
}

void ShowPart(eng::Node* row, size_t part, bool on) {
  if (eng::Node* node = PartOf(row, part)) node->SetActive(on);
}

void SetRowAlpha(eng::Node* row, float alpha) {
  if (eng::ui::OpacityGroup* group = row ? row->Get<eng::ui::OpacityGroup>() : nullptr) group->SetAlpha(alpha);
}

// The progress bar is the fill image's parent.
void ShowProgressBar(eng::Node* row, bool on) {
  eng::Node* fill = PartOf(row, M::kRowProgressFill);
  if (eng::Node* bar = fill ? fill->parent() : nullptr) bar->SetActive(on);
}

// The cast to float comes before the division, because whole-number division would give 0 for
// every unfinished objective. With 3 of 4 the fill is 0.75.
void SetProgress(eng::Node* row, int64_t current, int64_t target) {
  if (eng::ui::Text* text = PartComponent<eng::ui::Text>(row, M::kRowProgressText))
    text->SetText(std::to_string(current) + M::kProgressSeparator + std::to_string(target));
  // A target of 0 or below is reached already; it is never divided by.
  const float fill = target <= 0 ? 1.0f : static_cast<float>(current) / static_cast<float>(target);
  if (eng::ui::Image* image = PartComponent<eng::ui::Image>(row, M::kRowProgressFill)) image->SetFillAmount(fill);
}

// The secondary type is used directly as an index into the name table, so the order of the table's
// entries matters. A value of 2 gives Sheep Rush, and 5 or -1 is outside the table.
std::string GameTypeName(int secondary_type) {
  const bool known = secondary_type >= 0 && secondary_type < static_cast<int>(std::size(kGameTypeNames));
  // Outside the named types the row localizes an empty key.
  if (!known) return LocalizationManager::Localize("").value_or("");
  const auto& [key, english] = kGameTypeNames[secondary_type];
  // The English name is used only when the localization lookup returns no value.
  return LocalizationManager::Localize(key).value_or(english);
}

bool SameDay(eng::DateTime a, eng::DateTime b) { return a.Year() == b.Year() && a.Date() == b.Date(); }

}  // namespace

void DailyObjectivesManagerScript::WriteRewardText(eng::Node* row, const std::string& text) {
  if (eng::ui::Text* reward = PartComponent<eng::ui::Text>(row, kRowRewardText)) reward->SetText(text);
}

// Rows are made again only when the number of objectives changed.
void DailyObjectivesManagerScript::SyncRows(std::vector<eng::Ref<eng::Node>>& rows, eng::Node* holder, size_t count,
                                            bool placed, bool weekly) {
  eng::Node* prototype = dailyObjectivesPanel_ObjectivePrototype.get();
  // A missing holder or prototype also ends here and leaves the old rows as they are, so the
  // number of rows can differ from count afterwards. Rows whose count still fits are reused, and
  // their content is replaced by the draw.
  if (rows.size() == count || !holder || !prototype) return;
  // A row's reference can be empty if its node is already gone, hence the test before destroying
  // it.
  for (eng::Ref<eng::Node>& old : rows)
    if (eng::Node* node = old.get()) eng::World::Current().Destroy(*node);
  rows.clear();
  VerticalLayoutRefresh* weeklyLayout = weekly ? holder->Get<VerticalLayoutRefresh>() : nullptr;
  for (size_t i = 0; i < count; ++i) {
    eng::Node& row = eng::Instantiate(*prototype, holder);
    // Placed rows start at sibling index 1, so the first row gets 1 and the second 2. Index 0
    // stays with whatever child the holder has there.
    if (placed) row.SetSiblingIndex(static_cast<int>(i) + 1);
    // Start switches the prototype off, so its copy is switched on explicitly.
    row.SetActive(true);
    // A weekly header can change its height when its text is localized, so each localization marks
    // the weekly layout for a refresh. The handler holds a reference that it tests at call time,
    // since the layout may be gone by then.
    if (weeklyLayout)
      if (LocalizedTextParagraph* header = PartComponent<LocalizedTextParagraph>(&row, kRowHeader))
        header->onLocalize.Add([layout = eng::Ref<VerticalLayoutRefresh>(weeklyLayout)] {
          if (VerticalLayoutRefresh* l = layout.get()) l->SetDirty();
        });
    rows.emplace_back(&row);
  }
}

// The whole panel is derived from the kept list and the account on each call, so callers change
// the data first and then draw. Without a list, the panel stays as it was.
void DailyObjectivesManagerScript::DrawDailyObjectives() {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().user_daily_objectives_list_result) return;
  const DailyObjectivesListResult& list = *hub->GetPlayerData().user_daily_objectives_list_result;
  // These pointers lead into the kept list and are used only within this draw, which does not
  // change the list.
  std::vector<const DailyObjectivesListObject*> daily, weekly;
  for (const DailyObjectivesListObject& o : list.daily_objectives_list) {
    // An objective of another category gets no row, but it still counts for the stars and the open
    // button.
    if (o.time_category == wire::kDaily) daily.push_back(&o);
    if (o.time_category == wire::kWeekly) weekly.push_back(&o);
  }
  const std::string dailyReward = RewardListText(list.per_daily_objective_rewards);
  const std::string weeklyReward = RewardListText(list.per_weekly_objective_rewards);
  // Rows are matched to objectives by position, so their number has to be settled before the loops
  // below fill them. The loops test both sizes because SyncRows can return without making rows.
  SyncRows(dailyObjectiveRows, dailyObjectivesPanel_dailyObjectivesListHolder.get(), daily.size(), true, false);
  SyncRows(weeklyObjectiveRows, dailyObjectivesPanel_weeklyObjectivesListHolder.get(), weekly.size(), false, true);
  // The reward texts follow the kept list on every draw, not only when a row is made.
  for (size_t i = 0; i < dailyObjectiveRows.size() && i < daily.size(); ++i) {
    WriteRewardText(dailyObjectiveRows[i].get(), dailyReward);
    DrawObjectiveRow(dailyObjectiveRows[i].get(), daily[i]);
  }
  for (size_t i = 0; i < weeklyObjectiveRows.size() && i < weekly.size(); ++i) {
    WriteRewardText(weeklyObjectiveRows[i].get(), weeklyReward);
    DrawObjectiveRow(weeklyObjectiveRows[i].get(), weekly[i]);
  }
  const int collected =
      static_cast<int>(std::count_if(daily.begin(), daily.end(), [](auto* o) { return o->collected; }));
  // The total is at least 1, so a day with no daily objectives shows 0 of 1. With a total of 0,
  // the row would count as complete and offer its reward.
  const bool claimedToday = DrawAllObjectivesDoneRow(collected, std::max(static_cast<int>(daily.size()), 1));

  const eng::DateTime refreshDay = RefreshDay();
  // The daily countdown ends one day after the renewal day, and the weekly one at the week start
  // that follows it.
  if (ShowCountdownTextScript* c = dailyObjectivesCountdownScript.get()) c->SetCountdownTarget(refreshDay.AddDays(1));
  if (ShowCountdownTextScript* c = weeklyObjectivesCountdownScript.get())
    c->SetCountdownTarget(GetNextWeekStart(refreshDay));
  // The layout is marked only after rows and texts are set, since both can change the heights it
  // works with.
  if (VerticalLayoutRefresh* layout = dailyObjectivesPanel_verticalLayoutRefresh.get()) layout->SetDirty();
  DrawOpenButtonAndStars(list, claimedToday);
}

// The button takes its claimable look when a finished objective of any category is uncollected, or
// when the all-done reward can be taken.
void DailyObjectivesManagerScript::DrawOpenButtonAndStars(const DailyObjectivesListResult& list, bool claimedToday) {
  const auto& all = list.daily_objectives_list;
  const bool waiting =
      std::any_of(all.begin(), all.end(), [](const auto& o) { return ObjectiveFinished(o) && !o.collected; });
  bool claimable = waiting;
  // The all-done reward matters only if nothing else is waiting and it has not been claimed today,
  // so the daily objectives are counted only then.
  if (!waiting && !claimedToday) {
    size_t dailyCount = 0, dailyCollected = 0;
    for (const auto& o : all)
      if (o.time_category == wire::kDaily) {
        ++dailyCount;
        dailyCollected += o.collected ? 1 : 0;
      }
    // An empty day is excluded, since 0 collected of 0 would otherwise light the button. This
    // agrees with the minimum total of 1 in the all-done row.
    claimable = dailyCount > 0 && dailyCollected == dailyCount;  // the all-done reward waits
  }
  if (eng::Node* normal = dailyObjectivesPanelOpenButtonNormal.get()) normal->SetActive(!claimable);
  if (eng::Node* look = dailyObjectivesPanelOpenButtonClaimable.get()) look->SetActive(claimable);

  // Collected objectives of all categories count here, unlike the all-done row, which counts only
  // the daily ones.
  const size_t k =
      static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const auto& o) { return o.collected; }));
  for (size_t i = 0; i < dailyObjectivesPanelButtonStarsList.size(); ++i) {
    eng::ui::Image* star = dailyObjectivesPanelButtonStarsList[i].get();
    if (!star) continue;
    // Stars beyond the number of objectives are hidden. With 9 objectives and 8 collected, indexes
    // 0 to 6 are full and index 7 stays empty until the ninth is collected.
    star->node().SetActive(i < all.size());
    // The eighth star fills only when every objective is collected.
    const bool full = i == 7 ? k == all.size() : i < k;
    star->sprite = full ? star_icon : star_icon_empty;
  }
}

// The row's wording comes from the table entry for the objective's type, and its numbers and state
// come from the objective. The table is filled in Start, and before that no type would be found.
void DailyObjectivesManagerScript::DrawObjectiveRow(eng::Node* row, const DailyObjectivesListObject* objective) {
  if (!row) return;
  const auto& table = dailyObjectivesGeneralInfoList;
  auto info = objective ? std::find_if(table.begin(), table.end(),
                                       [&](const auto& e) { return e.objective_type == objective->objective_type; })
                        : table.end();
  // A null objective or an unknown type hides the row but does not remove it. The row count still
  // matches the list, so the next SyncRows does not rebuild everything.
  if (info == table.end()) {
    row->SetActive(false);
    return;
  }
  row->SetActive(true);
  if (LocalizedTextParagraph* header = PartComponent<LocalizedTextParagraph>(row, kRowHeader)) {
    // The header is a single paragraph, so its text, its key and its variables all belong to
    // paragraph 0.
    header->OriginalEnglishTexts = {info->header_original_english};
    header->LocalizationKeys = {info->header_localization_key};
    std::vector<InlineVariableObject> variables;
    if (info->inline_variable_placeholder_for_target_score)
      variables.emplace_back(*info->inline_variable_placeholder_for_target_score,
                             std::to_string(objective->target_score));
    // The secondary type is turned into a game name only when the table entry says that it means a
    // game type.
    if (info->inline_variable_placeholder_for_secondary_type && info->secondary_type_about == kGameTypeMarker)
      variables.emplace_back(*info->inline_variable_placeholder_for_secondary_type,
                             GameTypeName(objective->secondary_type));
    header->inline_variables = {ParagraphInlineVariableObject(0, std::move(variables))};
    // The variables have just been replaced, so their index is rebuilt before the text is
    // refreshed.
    header->BuildInlineVariableIndex();
    header->RefreshLocalization();
  }
  SetProgress(row, objective->current_score, objective->target_score);
  const bool finished = ObjectiveFinished(*objective);
  const bool collected = objective->collected;
  // A row shows one of three states: the button when finished and uncollected, the mark when
  // collected, and the progress bar when neither holds.
  ShowPart(row, kRowCollectButton, finished && !collected);
  ShowPart(row, kRowCollectedMark, collected);
  SetRowAlpha(row, collected ? kCollectedAlpha : 1.0f);
  ShowProgressBar(row, !finished && !collected);
  if (finished && !collected)
    if (eng::ui::Button* button = PartComponent<eng::ui::Button>(row, kRowCollectButton)) {
      // The row is redrawn many times, so old handlers are removed first. Otherwise three draws
      // would leave three handlers, and one click would start three collects.
      button->onClick.RemoveAll();
      // The handler keeps the id and not the pointer, because a fetch can replace the list between
      // this draw and the click.
      const int id = objective->objective_id;
      button->onClick.Add([self = eng::Ref<DailyObjectivesManagerScript>(this), id] {
        DailyObjectivesManagerScript* me = self.get();
        // At the click the objective is looked up again. If the script or the objective is gone
        // nothing happens, and the category passed on is the current one.
        DailyObjectivesListObject* now = me ? me->FindKept(id) : nullptr;
        if (now) me->CollectFinishedDailyObjectiveReward(id, now->time_category);
      });
    }
}

// The return value tells whether the all-done reward is already claimed for today, and the open
// button's look depends on it. Without a hub or a list the answer is false.
bool DailyObjectivesManagerScript::DrawAllObjectivesDoneRow(int collectedCount, int totalCount) {
  MainScript* hub = mainscript.get();
  eng::Node* row = dailyObjectivesPanel_FinishAllToGetRewardText.get();
  if (!hub || !hub->GetPlayerData().user_daily_objectives_list_result) return false;
  PlayerData& data = hub->GetPlayerData();
  const std::string reward =
      RewardListText(data.user_daily_objectives_list_result->all_daily_objectives_completed_rewards);
  if (LocalizedTextParagraph* header = PartComponent<LocalizedTextParagraph>(row, kRowHeader)) {
    header->inline_variables = {ParagraphInlineVariableObject(0, {InlineVariableObject(kRewardsToken, reward)})};
    header->BuildInlineVariableIndex();
    header->RefreshLocalization();
  }
  WriteRewardText(row, reward);
  SetProgress(row, collectedCount, totalCount);

  const std::string taken = data.appUser ? data.appUser->pellowvarne_user.last_time_all_daily_objectives_done_rewarded
                                         : std::string();
  // An empty date means that no claim is recorded. A claim day later than now also counts as
  // claimed, so a clock that runs behind does not offer the reward again.
  bool claimedToday = false;
  if (!taken.empty()) {
    const eng::DateTime day = MainScript::GetDateForNoonBoundary(ParseServerDateTime(taken));
    const eng::DateTime now = hub->GetServerCorrectedNow();
    claimedToday = day > now || SameDay(day, now);
  }
  const bool complete = collectedCount >= totalCount;
  ShowPart(row, kRowCollectButton, complete && !claimedToday);
  // The mark needs both conditions. If the reward was claimed today but the current daily
  // objectives are not all collected, the row shows neither button nor mark, only its progress.
  ShowPart(row, kRowCollectedMark, complete && claimedToday);
  SetRowAlpha(row, complete && claimedToday ? kCollectedAlpha : 1.0f);
  // Here the fill image itself is switched, not its parent as in the objective rows.
  if (eng::Node* fill = PartOf(row, kRowProgressFill)) fill->SetActive(!complete);
  return claimedToday;
}

}  // namespace sheep
