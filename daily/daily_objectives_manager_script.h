#pragma once
// The daily and weekly objectives: the kept list drawn as rows with progress,
// stars on the open button and two renewal countdowns; collecting a finished
// objective's reward and the all-done reward of the day; and the progress
// that other features' server replies carry. One duty a file:
//   daily_objectives_manager_script.cpp  start, type table, panel, dates
//   daily_objectives_fetch.cpp           staleness check and list fetch
//   daily_objectives_draw.cpp            rows, all-done row, button, stars
//   daily_objectives_collect.cpp         the two collects
//   updated_daily_objectives.cpp         progress from other replies
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daily/daily_records.h"
#include "daily/updated_daily_objectives.h"
#include "engine/async/task.h"
#include "engine/base/date_time.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace sheep {

class MainScript;
class ShowCountdownTextScript;
class VerticalLayoutRefresh;

// The row texts of one objective type.
struct DailyObjectiveGeneralInfoObject {
  int objective_type = 0;
  std::string header_original_english;
  std::string header_localization_key;
  std::optional<std::string> inline_variable_placeholder_for_target_score;
  std::optional<std::string> inline_variable_placeholder_for_secondary_type;
  std::optional<std::string> secondary_type_about;
};

class DailyObjectivesManagerScript : public eng::Component {
 public:
  // Fixed texts of the client.
  static constexpr const char* kOpenSound = "daily_objectives_panel_open";
  static constexpr const char* kCloseSound = "daily_objectives_panel_close";
  static constexpr const char* kTargetToken = "{target}";
  static constexpr const char* kScoreToken = "{score}";
  static constexpr const char* kCountToken = "{count}";
  static constexpr const char* kGameTypeToken = "{game_type}";
  static constexpr const char* kRewardsToken = "{rewards}";
  // The form-field name of the game type in the mini-game calls.
  static constexpr const char* kGameTypeMarker = "game_type";
  static constexpr const char* kRewardSeparator = " + ";
  static constexpr const char* kProgressSeparator = " / ";
  static constexpr double kFetchThrottleSeconds = 5;
  static constexpr float kCollectedAlpha = 0.5f;
  // A row's parts, by index in its EasyFindInParent list.
  enum RowPart : size_t { kRowHeader, kRowProgressText, kRowProgressFill, kRowCollectButton, kRowCollectedMark,
                          kRowRewardText };

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> dailyObjectivesPanel;
  eng::Ref<eng::Node> dailyObjectivesPanel_ObjectivePrototype;
  eng::Ref<eng::Node> dailyObjectivesPanel_dailyObjectivesListHolder;
  eng::Ref<eng::Node> dailyObjectivesPanel_weeklyObjectivesListHolder;
  eng::Ref<eng::Node> dailyObjectivesPanelOpenButtonNormal;
  eng::Ref<eng::Node> dailyObjectivesPanelOpenButtonClaimable;
  eng::Ref<eng::Node> dailyObjectivesPanel_FinishAllToGetRewardText;
  eng::Ref<VerticalLayoutRefresh> dailyObjectivesPanel_verticalLayoutRefresh;
  eng::Ref<ShowCountdownTextScript> dailyObjectivesCountdownScript;
  eng::Ref<ShowCountdownTextScript> weeklyObjectivesCountdownScript;
  std::vector<eng::Ref<eng::ui::Image>> dailyObjectivesPanelButtonStarsList;
  std::shared_ptr<const eng::ui::Sprite> star_icon, star_icon_empty;

  // Run time.
  std::vector<DailyObjectiveGeneralInfoObject> dailyObjectivesGeneralInfoList;
  std::vector<eng::Ref<eng::Node>> dailyObjectiveRows, weeklyObjectiveRows;
  double lastObjectivesFetchTime = 0;

  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  void ToggleDailyObjectivesPanel();
  void CheckIfSavedDailyObjectivesStateSameAsServer();
  // Started as routines of this component, so they end with it.
  void FetchUserDailyObjectivesListFromServer();
  void CollectFinishedDailyObjectiveReward(int objective_id, int time_category);
  void CollectFinishedAllObjectivesReward();

  void DrawDailyObjectives();
  void DrawObjectiveRow(eng::Node* row, const DailyObjectivesListObject* objective);
  // True when the all-done reward was already taken today.
  bool DrawAllObjectivesDoneRow(int collectedCount, int totalCount);
  // Progress carried by another feature's reply; none changes nothing.
  void ApplyUpdatedDailyObjectives(const std::optional<UpdatedDailyObjectivesResult>& update);

  // The next Monday 00:00 strictly after d's day.
  static eng::DateTime GetNextWeekStart(eng::DateTime d);
  // The day the daily objectives were last renewed (noon boundary), Min() when never.
  eng::DateTime RefreshDay();
  static std::vector<DailyObjectiveGeneralInfoObject> BuildGeneralInfoList();

 private:
  eng::Task<> FetchRoutine();
  eng::Task<> CollectRoutine(int objective_id, int time_category);
  eng::Task<> CollectAllDoneRoutine();
  void CreditLocally(const std::vector<DailyObjectivesListResult_RewardInfo>& rewards, bool takeBack);
  DailyObjectivesListObject* FindKept(int objective_id);
  void StartAccountRepair();
  void SyncRows(std::vector<eng::Ref<eng::Node>>& rows, eng::Node* holder, size_t count, bool placed, bool weekly);
  void DrawOpenButtonAndStars(const DailyObjectivesListResult& list, bool claimedToday);
  void WriteRewardText(eng::Node* row, const std::string& text);
};

// The amounts of a reward list as one text, each written the one way amounts are.
std::string RewardListText(const std::vector<DailyObjectivesListResult_RewardInfo>& rewards);
// Finished: the score reached the target; a target of 0 or below is finished.
inline bool ObjectiveFinished(const DailyObjectivesListObject& o) { return o.current_score >= o.target_score; }

}  // namespace sheep
