#pragma once
// The daily-question box: the five daily answers with their save counter,
// the main view with today's answers and 30-day graphs, the scores and
// analytics, the comparison with other players, the history calendar of one
// question, and the privacy settings. One component; each duty has its own
// file (daily_questions_answers.cpp, _panel, _graphs, _scores, _comparison,
// _history, _privacy).
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daily/daily_records.h"
#include "engine/async/task.h"
#include "engine/base/date_time.h"
#include "engine/gfx/color.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "ui/dialog_labels.h"

namespace sheep {

class MainScript;
class LocalizedTextParagraph;
class VerticalLayoutRefresh;
struct PlayerData;
struct AppUserObject_user;

// One answer button, set up in the scene.
struct DailyQuestionAnswerButton {
  int question_index = 0;
  int answer_index = 0;
  eng::Ref<eng::Node> buttonTransfrom;  // its EasyFindInParent: 0 background, 1 label
};

enum class BarColourScheme { Mood, SleepDuration, Score, SleepDurationAverage, None };

// The pure rules of the box, apart from the scene so tests and the bench reach them.
namespace daily_questions {
inline constexpr int kQuestionCount = 5;
inline constexpr int kDayStartHour = 7;  // before 07:00 the answers are for yesterday
int AnswerCount(int question);
// The date whose answers "today" means at the local time `now`.
eng::DateTime QuestionDay(const eng::DateTime& now);
// The answer colours 0..4; any other value gives the no-answer grey.
eng::Color AnswerColour(int answer);
// The score gradient at x in 0..1, from answer colour 0 to 4.
eng::Color ScoreGradient(float x);
// The energy gauge's level colour and sprite index of level 0..8.
eng::Color EnergyLevelColour(int level);
int EnergyLevelSprite(int level);
// Hour labels of the sleep-start answers 0..11.
const std::string& SleepStartLabel(int answer, bool twelve_hour);
// The sleep-duration answer 0..4: its localized label, else its English text.
std::string SleepDurationLabel(int answer);
float ComputeOverallScore(int a, int b, int c, int d, int e);
float ComputeDayScore(int a, int b, int c, int d, int e);
float ComputeSleepScore(int a, int b, int c, int d, int e);
// Half to even, as the percent texts show shares.
int RoundHalfEven(double v);
// The grid's first day: the culture's first weekday on or before `month_start`.
eng::DateTime CalendarGridStart(const eng::DateTime& month_start, int first_day_of_week);
// Whole days from `now` to `date`, truncated toward zero.
int WholeDaysBetween(const eng::DateTime& now, const eng::DateTime& date);
// Which past or coming date the single-date panel opens for.
enum class OlderDateAccess { Opens, NeedsPremium, OutOfReach };
OlderDateAccess OlderDateAccessFor(int whole_days, bool premium);
// The lowest answer with the largest share.
int MostCommonAnswer(const std::vector<GlobalDailyAnswerObject>& list, int question);
float Share(const std::vector<GlobalDailyAnswerObject>& list, int question, int answer);
// floor(8 x mean energy / 4): 0..8.
int EnergyLevel(const std::vector<GlobalDailyAnswerObject>& list);
// A friend's profile page: the fixed site followed by the path as one
// encoded segment; none when the address would leave the site's host.
std::optional<std::string> FriendProfileAddress(const std::string& public_profile_url);
}  // namespace daily_questions

class DailyQuestionsBoxScript : public eng::Component {
 public:
  // Privacy dialog texts.
  static constexpr const char* kSettingsHeaderText = "Daily question privacy";
  static constexpr const char* kSettingsHeaderKey = "daily_question_settings_header";
  static constexpr const char* kKeepOutText = "Keep my answers out of the all-players figures";
  static constexpr const char* kKeepOutKey = "daily_question_settings_keep_out";
  static constexpr const char* kHideText = "Hide my answers from friends";
  static constexpr const char* kHideKey = "daily_question_settings_hide_from_friends";
  static constexpr const char* kMoreSettingsText = "More settings";
  static constexpr const char* kMoreSettingsKey = "daily_question_settings_more";
  static constexpr const char* kDismissText = "Close";
  static constexpr const char* kDismissKey = dialog_labels::kClose.key;
  static constexpr const char* kSettingsNotSavedText = "Your privacy choice could not be saved";
  static constexpr const char* kSettingsNotSavedKey = "daily_question_settings_not_saved";
  static constexpr const char* kClickSound = "button_click";
  static constexpr const char* kScorePlaceholder = "-";
  static constexpr const char* kNoAnswerText = "-";
  static constexpr const char* kPercentSuffix = "%";
  static constexpr const char* kProfileSite = "https://www.tolvern.com";
  static constexpr const char* kProfileSiteHost = "www.tolvern.com";

  eng::Ref<MainScript> mainscript;  // set in the scene
  bool logging = false;

  // ---- scene objects -----------------------------------------------------------------
  std::array<std::shared_ptr<const eng::ui::Sprite>, 5> happinessSprite;  // by answer
  std::array<std::shared_ptr<const eng::ui::Sprite>, 8> energySprite;     // by energy level sprite
  std::shared_ptr<const eng::ui::Sprite> energyUnknown;
  eng::Ref<eng::ui::Image> frontPanelUserDayHappinessImage, frontPanelUserNightHappinessImage, frontPanelUserEnergyImage;
  std::vector<DailyQuestionAnswerButton> dailyQuestionButtonsList, oldDateQuestionsButtonsList;
  eng::Ref<eng::Node> sleepStartTimeOtherButtonSwitchToDay_MainView, sleepStartTimeOtherButtonSwitchToNight_MainView;
  eng::Ref<eng::Node> sleepStartTimeOtherButtonSwitchToDay_SingleView, sleepStartTimeOtherButtonSwitchToNight_SingleView;
  eng::Ref<eng::ui::Slider> switch12HourSlider, switch12HourSlider_2;
  // The five 30-day graphs' bar prototypes, by question; bars are made under the prototype's parent.
  std::array<eng::Ref<eng::Node>, 5> historyGraphBarPrototypes;
  std::vector<eng::Ref<eng::ui::Text>> historyGraph_sleepStart_sideTexts;
  std::vector<eng::Ref<eng::Node>> am_pm_info;
  eng::Ref<eng::Node> dailyQuestionsMainViewPanel, dailyQuestionsHistoryViewPanel, dailyQuestionsOlderQuestionPanel;
  eng::Ref<eng::Node> closeButtonForAll, closeButtonForHistoryView, closeButtonForSingleDate;
  eng::Ref<eng::Node> mainPanelParallaxBackground, calendarPanelParallaxBackground, singleDateParallaxBackground;
  eng::Ref<eng::Node> monthlyViewButton, yearlyViewButton;

  // Scores and analytics.
  eng::Ref<eng::ui::Text> overallScoreNumberText, dayScoreNumberText, sleepScoreNumberText;
  eng::Ref<eng::ui::Image> overallScoreFillImage, dayScoreFillImage, sleepScoreFillImage;
  eng::Ref<eng::Node> mainPanelDayQualityHistoryGraph_AnswerPrototype, mainPanelSleepQualityHistoryGraph_AnswerPrototype;
  struct ExtraAnalytics {
    std::vector<eng::Ref<eng::Node>> VariableButtons;  // EasyFindInParent: 0 image, 1 label
    eng::Ref<eng::ui::Text> monthVariableText, yearVariableText;
    eng::Ref<eng::Node> monthAverageAnswerPrototype, yearAverageAnswerPrototype;
    eng::Ref<VerticalLayoutRefresh> GraphGridLayoutRefresh;
  };
  std::array<ExtraAnalytics, 5> extraAnalytics;  // by question

  // Comparison.
  eng::Ref<eng::ui::Slider> switchGlobalLocalFriendsSliderInFrontMenu, switchGlobalLocalFriendsSliderInPanel;
  eng::Ref<LocalizedTextParagraph> globalLocalHeaderTextInFrontPanel, globalLocalFriendsGraphHeaderText;
  eng::Ref<LocalizedTextParagraph> showingGlobalAverageText, showingLocalResultsText;
  eng::Ref<eng::Node> globalAverageGraphsPanel, globalAnswersPremiumBlock, friendAnswersPanel;
  // The five share graphs by question: EasyFindInParent of bars, each bar 0 fill image, 1 percent text;
  // the energy graph also 5 the gauge fill image and 6 the icon.
  std::array<eng::Ref<eng::Node>, 5> globalAverageGraphs;
  eng::Ref<eng::ui::Image> frontPanelGlobalDayHappinessImage, frontPanelGlobalNightHappinessImage,
      frontPanelGlobalEnergyImage;
  // EasyFindInParent: 0 picture, 1 name, 2 day mood, 3 night mood, 4 energy, 5 sleep start, 6 duration.
  eng::Ref<eng::Node> friendAnswerPrototype;
  eng::Ref<eng::Node> noCurrentFriendResultsText;
  eng::Ref<VerticalLayoutRefresh> friendAnswersLayoutRefresh;

  // History and calendar.
  eng::Ref<eng::Node> calendarSingleButtonPrototype;  // EasyFindInParent: 0 day, 1 image, 2 text
  std::array<eng::Ref<eng::ui::Text>, 7> day_of_the_Week_texts;
  eng::Ref<eng::ui::Text> calendar_month_year_text, singleDatePanelDateText;
  eng::Ref<LocalizedTextParagraph> calendar_panel_header_localizedTextComp;
  eng::Ref<eng::Node> calendarViewPart;
  eng::Ref<VerticalLayoutRefresh> calendarPanelMoodGraphsVerticalLayoutRefresh;
  // By question: the period graph (EasyFindInParent 0 title paragraph, 1 bar prototype) and
  // the average graph (0 title, then rows 1.. each 0 fill, 1 percent; energy 6 gauge, 7 icon).
  std::array<eng::Ref<eng::Node>, 5> calendarPanelGraphs, calendarPanelAverageGraphs;

  // ---- state -------------------------------------------------------------------------
  eng::DateTime questionDate;
  std::map<std::string, std::vector<eng::Ref<eng::Node>>> graphBarPools;
  float lastPanelRefreshTime = 0;
  std::map<const eng::ui::Slider*, float> hourFormatSliderValues;
  std::array<int, 5> extraAnalyticsStartVariables{};
  std::optional<GlobalDailyAnswersCallResult> currentGlobalAnswers;
  float lastGlobalAnswersFetchTime = -60;
  std::vector<eng::Ref<eng::Node>> friendAnswerRows;
  int historyQuestionIndex = 0;
  eng::DateTime calendarMonthStart;
  int calendarYear = 1;
  bool calendarYearlyView = false;
  std::vector<eng::Ref<eng::Node>> calendarDayCells;
  eng::DateTime olderQuestionDate;

  void VisitRefs(eng::RefVisitor& v) override;
  void Start() override;

  // ---- answers -----------------------------------------------------------------------
  void AnswerDailyQuestionCall(int question_index, int answer_index, bool for_old_date);
  void BulkFetchAllSavedAnswersFromServer();
  void CheckIfSavedAnswersSameAsServer();
  void EnsureAnswerLists();
  void ClearAnswerLists();
  std::vector<int> GetAnswersForDays(int question_index, const eng::DateTime& from, const eng::DateTime& to) const;
  static std::vector<float> GetAnswerShares(const std::vector<int>& answers, int max_answer);
  // The first record of the question on that date; none when there is none.
  const DailyQuestionAnswerObject* FindAnswer(int question_index, const eng::DateTime& date) const;

  // ---- panel ---------------------------------------------------------------------------
  void SetUpDailyQuestionsBox();
  void DailyQuestionsPanelReEnabled();
  void RefreshDailyQuestionsPanel(eng::Node* loadingHolder);
  void RedrawTodayAnswers();
  void HighlightAnswerButtons(int question_index, int answer_index, bool older_list);
  void ShowSleepStartHours(bool show_night_hours, bool main_view);
  void SaveShowNightHoursOnSleepStartTimeButtonState(bool show_night_hours);
  void SwitchTo12HourState(eng::ui::Slider& slider);
  void ApplyHourFormat();
  void DrawAnswerHistoryGraphs();
  void DrawAnswerBarGraph(const std::string& key, eng::Node& parent, const eng::Node& prototype,
                          const std::vector<int>* answers, float max_value, BarColourScheme scheme, bool dot_mode,
                          const std::vector<float>* values, const std::vector<std::string>* labels, int label_child);
  void WireAnswerButtons();
  void WireExtraAnalyticsButtons();
  // Shows the box from the main panels.
  void OpenDailyQuestionsBox();
  void CloseDailyQuestionsBox();
  bool TwelveHourDisplay() const;

  // ---- scores and analytics ------------------------------------------------------------
  void DrawScoreSummary();
  eng::RoutineHandle StartExtraAnalytics(int question, int variable, float delay);

  // ---- comparison ---------------------------------------------------------------------
  void FetchGlobalAnswersFromServer();
  void ConfigurationSliderGlobalLocalFriendsInPanel(eng::ui::Slider& slider);
  void ConfigurationSliderGlobalLocalFriendsInFrontPanel(eng::ui::Slider& slider);

  // ---- history -------------------------------------------------------------------------
  void OpenDailyQuestionsHistoryView(int question_index);
  void NextMonthButton(bool to_next_month);
  void SetYearlyViewOnCalendar(bool to_yearly_view);
  void FastRefreshHistoryPanel();
  void DrawWeekdayHeaders();
  void OpenOlderDateAnswers(const eng::DateTime& date);

  // ---- privacy ---------------------------------------------------------------------------
  void OpenDailyQuestionSettings();
  void SetKeepAnswersOutOfGlobalData(bool value);
  void SetHideAnswersFromFriends(bool value);
  void OpenAppSystemSettingsFromDialog();
  // Saves both flags as they stand. One post at a time: a change made while
  // one is in flight is sent after it, so the newest state wins.
  void ChangeUserSettingsForDailyQuestionsCall();

  // Hub pieces the duties share.
  PlayerData* Data() const;
  AppUserObject_user* ServerUser() const;
  bool IsPremium() const;
  eng::DateTime LocalNow() const;
  void PlayClick();

 private:
  eng::Task<> SaveAnswerRoutine(int question_index, int answer_index, eng::DateTime date, bool for_old_date);
  eng::Task<> BulkFetchRoutine();
  void ApplyReloadedAnswers(const eng::json::Json& doc);
  eng::Task<> RefreshDailyQuestionsPanelRoutine(eng::Ref<eng::Node> loadingHolder, bool full_reload);
  eng::Task<> RefreshExtraAnalyticsLayoutRoutine();
  eng::Task<> DrawExtraAnalyticsRoutine(int question, int variable, float delay);
  eng::Task<> FetchGlobalAnswersRoutine();
  eng::Task<> DrawPanelComparisonRoutine();
  eng::Task<> DrawFrontComparisonRoutine();
  eng::Task<> RetryCountryNameRoutine();
  eng::Task<> SaveSettingsRoutine();
  void DrawPanelComparison(int v);
  void DrawFriendRows();
  void DrawShareGraph(int question, const std::vector<GlobalDailyAnswerObject>& list);
  bool FillCountryName(LocalizedTextParagraph& paragraph);
  void DrawHistoryPeriod(int q, const eng::DateTime& grid_start);
  void DrawHistoryAverage(int q, const std::vector<int>& period_answers);
  void DrawCalendarCells(int q, const eng::DateTime& grid_start);
  void ShowOnly(std::initializer_list<eng::Node*> shown, std::initializer_list<eng::Node*> hidden);
  void RevertPrivacyChoice(bool keep, bool hide);
  void KeepConfirmedFlags(const AppUserObject_user& user);

  bool settingsPostInFlight_ = false;
  std::optional<bool> confirmedKeepOut_, confirmedHide_;  // the flags the server last accepted
  bool settingsPostPending_ = false;
  bool singleDateOpened_ = false;
  eng::Ref<eng::Node> settingsDialog_;
};

}  // namespace sheep
