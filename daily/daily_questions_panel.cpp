// The main view: set-up and refresh of the box, today's answers on the
// buttons and front icons, the sleep-start groups in 12- or 24-hour form,
// and the five 30-day graphs.
#include <cctype>

#include "core/main_script.h"
#include "core/player_data.h"
#include "daily/daily_questions_box_script.h"
#include "engine/runtime/engine.h"
#include "engine/text/culture.h"
#include "ui/easy_find_in_parent.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace {

// Takes colour and alpha on the 0 to 255 scale and divides down to the engine's 0 to 1, so
// Grey(244) is about 0.957 on each channel with full alpha.
constexpr eng::Color Grey(float v, float a = 255) { return {v / 255.f, v / 255.f, v / 255.f, a / 255.f}; }

// A button's background and label by the usual two looks.
void ColourButton(eng::Node* button, bool chosen, float unchosenLabel = 255) {
  // Part 0 is taken as the background and part 1 as the label. A null button, or one without
  // EasyFindInParent, keeps its look.
  EasyFindInParent* parts = button ? button->Get<EasyFindInParent>() : nullptr;
  if (!parts) return;
  if (eng::Node* bg = parts->Part(0))
    if (auto* image = bg->Get<eng::ui::Image>()) image->color = chosen ? Grey(244) : Grey(60);
  if (eng::Node* label = parts->Part(1))
    if (auto* text = label->Get<eng::ui::Text>()) text->color = chosen ? Grey(10) : Grey(unchosenLabel);
}

// Null nodes are skipped, so callers can pass unset references without checking them first.
void SetShown(eng::Node* node, bool shown) {
  if (node) node->SetActive(shown);
}

// How one question's 30-day graph is drawn. max_value is the highest answer index, not the number
// of answers: 4 for five answers, 11 for the twelve sleep-start hours.
struct HistoryGraph {
  float max_value;
  BarColourScheme scheme;
  bool dot_mode;
};
// Indexed by question number in DrawAnswerHistoryGraphs, so the rows must stay in question order.
// Row 3 is the sleep-start question, the one drawn as dots.
constexpr HistoryGraph kHistoryGraphs[] = {{4, BarColourScheme::Mood, false},
                                        {4, BarColourScheme::Mood, false},
                                        {4, BarColourScheme::Mood, false},
                                        {11, BarColourScheme::None, true},
                                        {4, BarColourScheme::SleepDuration, false}};

}  // namespace

// Runs on each opening and each refresh, so every step has to bear being repeated. It ends in the
// main view whichever view was showing before.
void DailyQuestionsBoxScript::SetUpDailyQuestionsBox() {
  // Picks at random which other question each extra-analytics graph is first compared with;
  // DrawScoreSummary passes these on to StartExtraAnalytics. Without a current engine the first
  // one is taken.
  for (int& v : extraAnalyticsStartVariables)
    v = eng::Engine::Current() ? eng::Engine::Current()->random().Range(0, 4) : 0;
  WireExtraAnalyticsButtons();
  lastGlobalAnswersFetchTime = -60;
  const eng::DateTime now = LocalNow();
  calendarMonthStart = eng::DateTime(now.Year(), now.Month(), 1);
  EnsureAnswerLists();
  WireAnswerButtons();
  RedrawTodayAnswers();
  ApplyHourFormat();
  DrawWeekdayHeaders();
  FetchGlobalAnswersFromServer();
  // The history starts in the monthly view, so that button gets the chosen look and the yearly one
  // the plain look with a slightly dimmer label.
  ColourButton(yearlyViewButton.get(), false, 244);
  ColourButton(monthlyViewButton.get(), true);
  calendarYear = now.Year();
  singleDateOpened_ = false;
  ShowOnly({closeButtonForAll.get(), dailyQuestionsMainViewPanel.get(), mainPanelParallaxBackground.get()},
           {closeButtonForHistoryView.get(), dailyQuestionsHistoryViewPanel.get(), calendarPanelParallaxBackground.get(),
            closeButtonForSingleDate.get(), dailyQuestionsOlderQuestionPanel.get(), singleDateParallaxBackground.get()});
}

// Hides before it shows, so a node named in both lists ends up shown.
void DailyQuestionsBoxScript::ShowOnly(std::initializer_list<eng::Node*> shown, std::initializer_list<eng::Node*> hidden) {
  for (eng::Node* n : hidden) SetShown(n, false);
  for (eng::Node* n : shown) SetShown(n, true);
}

// Each handler keeps the position in the list instead of a pointer to the entry, so entries can be
// changed or the list rebuilt without leaving a handler with a stale address.
void DailyQuestionsBoxScript::WireAnswerButtons() {
  eng::Ref<DailyQuestionsBoxScript> self(this);
  auto wire = [&](std::vector<DailyQuestionAnswerButton>& list, bool older) {
    for (size_t i = 0; i < list.size(); ++i) {
      eng::ui::Button* button = list[i].buttonTransfrom ? list[i].buttonTransfrom->Get<eng::ui::Button>() : nullptr;
      if (!button) continue;
      // Set-up wires the buttons again each time; without this, a second opening would make one
      // click send the answer twice.
      button->onClick.Clear();
      // The entry's values are read at click time.
      button->onClick.Add([self, i, older] {
        DailyQuestionsBoxScript* box = self.get();
        if (!box) return;
        auto& buttons = older ? box->oldDateQuestionsButtonsList : box->dailyQuestionButtonsList;
        // The list may have become shorter since the wiring, so the position is checked before it
        // is used.
        if (i < buttons.size()) box->AnswerDailyQuestionCall(buttons[i].question_index, buttons[i].answer_index, older);
      });
    }
  };
  wire(dailyQuestionButtonsList, false);
  wire(oldDateQuestionsButtonsList, true);
}

void DailyQuestionsBoxScript::RedrawTodayAnswers() {
  // Set before the loop because the FindAnswer calls below look up answers by this day.
  questionDate = daily_questions::QuestionDay(LocalNow());
  PlayerData* data = Data();
  for (int q = 0; q < daily_questions::kQuestionCount; ++q) {
    const DailyQuestionAnswerObject* found = FindAnswer(q, questionDate);
    // -1 stands for unanswered: it matches no button with a real answer index, so the question's
    // buttons stay unchosen and clickable.
    const int answer = found ? found->answer_index : -1;
    HighlightAnswerButtons(q, answer, false);
    if (q == 3) {
      // An answered question shows the group that holds its answer, so that the chosen button is
      // visible: answer 8 opens the night hours. Without an answer the player's saved group is
      // used, and without player data the night hours.
      const bool night = found ? answer > 5 : !(data && data->daily_question_sleep_start_time_show_day_hours);
      ShowSleepStartHours(night, true);
    }
  }
}

// Expects -1 in a for an unanswered question. It goes through every button of the question, so a
// button chosen earlier is also set back.
void DailyQuestionsBoxScript::HighlightAnswerButtons(int q, int a, bool older_list) {
  for (DailyQuestionAnswerButton& entry : older_list ? oldDateQuestionsButtonsList : dailyQuestionButtonsList) {
    if (entry.question_index != q || !entry.buttonTransfrom) continue;
    const bool chosen = entry.answer_index == a;
    // The chosen button stops taking clicks, so the same answer is not sent again, while the
    // question's other buttons are enabled.
    if (auto* button = entry.buttonTransfrom->Get<eng::ui::Button>()) button->interactable = !chosen;
    ColourButton(entry.buttonTransfrom.get(), chosen);
  }
  // The front icons show today's answers to questions 0 to 2, so an older day or a later question
  // must not touch them.
  if (older_list || q > 2) return;
  eng::ui::Image* icon = q == 0   ? frontPanelUserDayHappinessImage.get()
                         : q == 1 ? frontPanelUserNightHappinessImage.get()
                                  : frontPanelUserEnergyImage.get();
  if (!icon) return;
  // The five energy answers use a selection from a larger sprite set: answer 3 shows
  // energySprite[5].
  static constexpr int kEnergySprites[] = {0, 2, 3, 5, 7};
  // Keeps values outside 0 to 4 from indexing the sprite arrays. For happiness, unanswered and
  // answer 4 share sprite 4, so the two differ only in the index given to AnswerColour.
  const bool answered = a >= 0 && a <= 4;
  if (q == 2)
    icon->sprite = answered ? energySprite[static_cast<size_t>(kEnergySprites[a])] : energyUnknown;
  else
    icon->sprite = happinessSprite[static_cast<size_t>(answered ? a : 4)];
  icon->color = daily_questions::AnswerColour(answered ? a : -1);
}

// Splits the twelve sleep-start answers into 0 to 5 for day and 6 to 11 for night. The switch
// button left visible is the one leading to the other group, so exactly one of the pair is shown.
void DailyQuestionsBoxScript::ShowSleepStartHours(bool show_night_hours, bool main_view) {
  for (DailyQuestionAnswerButton& entry : main_view ? dailyQuestionButtonsList : oldDateQuestionsButtonsList)
    if (entry.question_index == 3) SetShown(entry.buttonTransfrom.get(), (entry.answer_index > 5) == show_night_hours);
  SetShown(main_view ? sleepStartTimeOtherButtonSwitchToDay_MainView.get()
                     : sleepStartTimeOtherButtonSwitchToDay_SingleView.get(),
           show_night_hours);
  SetShown(main_view ? sleepStartTimeOtherButtonSwitchToNight_MainView.get()
                     : sleepStartTimeOtherButtonSwitchToNight_SingleView.get(),
           !show_night_hours);
}

void DailyQuestionsBoxScript::SaveShowNightHoursOnSleepStartTimeButtonState(bool show_night_hours) {
  // The stored flag has the opposite sense to the parameter: choosing night hours stores false.
  if (PlayerData* data = Data()) data->daily_question_sleep_start_time_show_day_hours = !show_night_hours;
  PlayClick();
  // With the single-date panel on screen the switch applies to that panel's buttons, otherwise to
  // the main view. The saved flag is shared by both.
  const bool single = dailyQuestionsOlderQuestionPanel && dailyQuestionsOlderQuestionPanel->activeInHierarchy();
  ShowSleepStartHours(show_night_hours, !single);
}

// Only 1 means 12-hour. The undecided value -1 and missing player data both read as 24-hour.
bool DailyQuestionsBoxScript::TwelveHourDisplay() const {
  PlayerData* data = Data();
  return data && data->daily_question_sleep_start_time_show_12_hours == 1;
}

void DailyQuestionsBoxScript::SwitchTo12HourState(eng::ui::Slider& slider) {
  auto stored = hourFormatSliderValues.find(&slider);
  // The click sounds only when the value differs from the one last remembered. ApplyHourFormat
  // remembers its value before moving a slider, so a change made by code stays silent.
  if (stored == hourFormatSliderValues.end() || stored->second != slider.value()) PlayClick();
  hourFormatSliderValues[&slider] = slider.value();
  // Slider position 1 is the 24-hour form, and any other position is stored as 12-hour.
  if (PlayerData* data = Data()) data->daily_question_sleep_start_time_show_12_hours = slider.value() != 1 ? 1 : 0;
  ApplyHourFormat();
}

void DailyQuestionsBoxScript::ApplyHourFormat() {
  PlayerData* data = Data();
  if (!data) return;
  if (data->daily_question_sleep_start_time_show_12_hours == -1) {
    // Decided once from the device: a short time that ends in a designator is the 12-hour display.
    const std::string shown = eng::culture::ShortTime(LocalNow());
    // "9:30 PM" ends in a letter and gives 12-hour, "21:30" ends in a digit and gives 24-hour; an
    // empty text also counts as 12-hour. The cast is needed because isdigit is undefined for
    // negative char values.
    const bool digit = !shown.empty() && std::isdigit(static_cast<unsigned char>(shown.back()));
    data->daily_question_sleep_start_time_show_12_hours = digit ? 0 : 1;
  }
  const bool twelve = TwelveHourDisplay();
  const float v = twelve ? 0 : 1;
  // Both sliders' values are remembered before either is moved. If SetValue leads back into
  // SwitchTo12HourState, that method then finds a matching value and plays no click.
  for (eng::ui::Slider* s : {switch12HourSlider.get(), switch12HourSlider_2.get()})
    if (s) hourFormatSliderValues[s] = v;
  for (eng::ui::Slider* s : {switch12HourSlider.get(), switch12HourSlider_2.get()})
    if (s) s->SetValue(v);
  for (auto* list : {&dailyQuestionButtonsList, &oldDateQuestionsButtonsList})
    for (DailyQuestionAnswerButton& entry : *list) {
      EasyFindInParent* parts = entry.question_index == 3 && entry.buttonTransfrom
                                    ? entry.buttonTransfrom->Get<EasyFindInParent>()
                                    : nullptr;
      eng::Node* label = parts ? parts->Part(1) : nullptr;
      if (auto* text = label ? label->Get<eng::ui::Text>() : nullptr)
        text->SetText(daily_questions::SleepStartLabel(entry.answer_index, twelve));
    }
  // The side labels wrap after twelve, so label 12 repeats the text of label 0.
  for (size_t i = 0; i < historyGraph_sleepStart_sideTexts.size(); ++i)
    if (eng::ui::Text* t = historyGraph_sleepStart_sideTexts[i].get())
      t->SetText(daily_questions::SleepStartLabel(static_cast<int>(i % 12), twelve));
  for (const eng::Ref<eng::Node>& note : am_pm_info) {
    if (!note) continue;
    note->SetActive(twelve);
    // Showing or hiding the note changes what the parent has to lay out, so its layout is marked
    // for a refresh.
    if (eng::Node* parent = note->parent())
      if (auto* refresh = parent->Get<VerticalLayoutRefresh>()) refresh->SetDirty();
  }
}

void DailyQuestionsBoxScript::DailyQuestionsPanelReEnabled() {
  DrawAnswerHistoryGraphs();
  DrawScoreSummary();
  StartRoutine(RefreshExtraAnalyticsLayoutRoutine(), "RefreshExtraAnalyticsLayoutRoutine");
}

eng::Task<> DailyQuestionsBoxScript::RefreshExtraAnalyticsLayoutRoutine() {
  // Waits a frame so that the layouts are marked after the drawing done by
  // DailyQuestionsPanelReEnabled, not in the middle of it.
  co_await eng::NextFrame{};
  for (ExtraAnalytics& e : extraAnalytics)
    if (e.GraphGridLayoutRefresh) e.GraphGridLayoutRefresh->SetDirty();
}

void DailyQuestionsBoxScript::DrawAnswerHistoryGraphs() {
  eng::DateTime now = LocalNow();
  // Until 06:59 the night still belongs to the day before. At 06:30 on 31 March the last bar is 30
  // March, and the first, 29 days earlier, is 1 March.
  const eng::DateTime end = now.Hour() <= 6 ? now.AddDays(-1) : now;
  const eng::DateTime start = end.AddDays(-29);
  for (int q = 0; q < daily_questions::kQuestionCount; ++q) {
    eng::Node* prototype = historyGraphBarPrototypes[static_cast<size_t>(q)].get();
    // The bars are drawn into the prototype's parent, so a question without either is passed over.
    if (!prototype || !prototype->parent()) continue;
    const std::vector<int> answers = GetAnswersForDays(q, start, end);
    const HistoryGraph& graph = kHistoryGraphs[q];
    DrawAnswerBarGraph("history_" + std::to_string(q), *prototype->parent(), *prototype, &answers, graph.max_value,
                       graph.scheme, graph.dot_mode, nullptr, nullptr, -1);
  }
}

void DailyQuestionsBoxScript::RefreshDailyQuestionsPanel(eng::Node* loadingHolder) {
  const float now = static_cast<float>(eng::Time::time());
  // A second refresh within 30 seconds of the last one also reloads the saved answers. Refreshing
  // at 100 s is a plain one and at 120 s a full one; that stores 0, so another at 125 s is plain
  // again.
  const bool full = now < lastPanelRefreshTime + 30;
  lastPanelRefreshTime = full ? 0 : now;
  StartRoutine(RefreshDailyQuestionsPanelRoutine(eng::Ref<eng::Node>(loadingHolder), full),
               "RefreshDailyQuestionsPanelRoutine");
}

eng::Task<> DailyQuestionsBoxScript::RefreshDailyQuestionsPanelRoutine(eng::Ref<eng::Node> loadingHolder,
                                                                       bool full_reload) {
  if (full_reload) BulkFetchAllSavedAnswersFromServer();
  SetUpDailyQuestionsBox();
  CheckIfSavedAnswersSameAsServer();
  DailyQuestionsPanelReEnabled();
  FetchGlobalAnswersFromServer();
  // The loading sign is taken away after a fixed three seconds, not on a server reply.
  co_await eng::Seconds{3};
  // The holder may have been destroyed during the wait, so it is looked up only now.
  eng::Node* holder = loadingHolder.get();
  if (!holder) co_return;
  holder->SetActive(false);
  eng::Node* up = holder->parent();
  // Looks through at most three ancestors, nearest first, and marks the first layout it finds to
  // close the gap left by the hidden sign.
  for (int i = 0; i < 3 && up; ++i, up = up->parent())
    if (auto* refresh = up->Get<VerticalLayoutRefresh>()) {
      refresh->SetDirty();
      break;
    }
}

void DailyQuestionsBoxScript::OpenDailyQuestionsBox() {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->DailyQuestionsPanelTransform) return;
  hub->DailyQuestionsPanelTransform->SetActive(true);
  SetUpDailyQuestionsBox();
  CheckIfSavedAnswersSameAsServer();
  DailyQuestionsPanelReEnabled();
}

// Only hides the panel; the next opening runs set-up again and so returns to the main view.
void DailyQuestionsBoxScript::CloseDailyQuestionsBox() {
  MainScript* hub = mainscript.get();
  if (hub && hub->DailyQuestionsPanelTransform) hub->DailyQuestionsPanelTransform->SetActive(false);
}

}  // namespace sheep
