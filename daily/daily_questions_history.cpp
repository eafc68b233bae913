// The history of one question: a month calendar whose weeks start on the
// culture's first weekday, the month's or the year's bar graph, the share of
// each answer (premium), and the single-date panel for answering past days.
#include "core/main_script.h"
#include "core/player_data.h"
#include "daily/daily_questions_box_script.h"
#include "engine/scene/world.h"
#include "engine/text/culture.h"
#include "engine/ui/canvas.h"
#include "market/market_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace {

using namespace daily_questions;
// Six weeks of seven days. A month of 31 days that starts on the last column needs 6 + 31 = 37
// cells, which five weeks could not hold.
constexpr int kGridCells = 42;

struct HeaderText {
  const char* key;
  const char* english;
};
// Indexed by question, so the order must stay the same as in kPeriodGraphs and the rest of the
// question tables.
constexpr HeaderText kHistoryHeaders[] = {{"daily_question_history_day_mood", "How your days felt"},
                                          {"daily_question_history_sleep_mood", "How your nights felt"},
                                          {"daily_question_history_energy", "Your energy"},
                                          {"daily_question_history_sleep_start", "When you fell asleep"},
                                          {"daily_question_history_sleep_duration", "How long you slept"}};

// The monthly scheme colours single answers, while the yearly one colours monthly means. The
// yearly graph is drawn without answers, so its scheme must be one that works from the value.
struct PeriodGraph {
  BarColourScheme monthly, yearly;
  float max_value;
  bool dot_mode;
};
// max_value is the highest answer index, not the number of answers: 4 for five answers, 11 for the
// twelve sleep start times, which are drawn as dots.
constexpr PeriodGraph kPeriodGraphs[] = {{BarColourScheme::Mood, BarColourScheme::Score, 4, false},
                                         {BarColourScheme::Mood, BarColourScheme::Score, 4, false},
                                         {BarColourScheme::Mood, BarColourScheme::Score, 4, false},
                                         {BarColourScheme::None, BarColourScheme::None, 11, true},
                                         {BarColourScheme::SleepDuration, BarColourScheme::SleepDurationAverage, 4, false}};

template <class T>
T* Piece(eng::Node* node, size_t i) {
  eng::Node* part = PartOf(node, i);
  return part ? part->Get<T>() : nullptr;
}

// The last day of the month, inclusive. It relies on month_start being the 1st: 1 February goes to
// 1 March and back one day to 28 or 29 February.
eng::DateTime MonthEnd(const eng::DateTime& month_start) { return month_start.AddMonths(1).AddDays(-1); }

// Both kinds of graph keep their title in part 0. Just the period variable is replaced; the
// title's own text is left alone.
void SetTitle(eng::Node* graph, const std::string& period) {
  if (auto* title = Piece<LocalizedTextParagraph>(graph, 0)) {
    title->inline_variables = {ParagraphInlineVariableObject(0, {InlineVariableObject("{period}", period)})};
    title->BuildInlineVariableIndex();
    title->RefreshLocalization();
  }
}

}  // namespace

// Rotates the names to the culture's first weekday. With firstDayOfWeek 1 the columns take entries
// 1 to 6 and then 0, because (1 + 6) % 7 wraps round.
void DailyQuestionsBoxScript::DrawWeekdayHeaders() {
  const eng::culture::CultureInfo& culture = eng::culture::Current();
  for (size_t i = 0; i < day_of_the_Week_texts.size(); ++i)
    if (eng::ui::Text* t = day_of_the_Week_texts[i].get())
      t->SetText(culture.abbreviatedDayNames[(static_cast<size_t>(culture.firstDayOfWeek) + i) % 7]);
}

// Shows the history panel for question q and fills it. Stepping the period, switching between
// month and year and the quick refresh all come back through here, so it has to be repeatable. An
// invalid q leaves the view as it is.
void DailyQuestionsBoxScript::OpenDailyQuestionsHistoryView(int q) {
  if (q < 0 || q >= kQuestionCount) return;
  historyQuestionIndex = q;
  ShowOnly({closeButtonForHistoryView.get(), dailyQuestionsHistoryViewPanel.get(), calendarPanelParallaxBackground.get()},
           {closeButtonForAll.get(), dailyQuestionsMainViewPanel.get(), mainPanelParallaxBackground.get(),
            closeButtonForSingleDate.get(), dailyQuestionsOlderQuestionPanel.get(), singleDateParallaxBackground.get()});
  // Cells are created until there are 42 and reused from then on; later calls just refill them.
  if (eng::Node* prototype = calendarSingleButtonPrototype.get(); prototype && prototype->parent())
    while (calendarDayCells.size() < kGridCells) {
      eng::Node& cell = eng::Instantiate(*prototype, prototype->parent());
      cell.SetActive(true);
      calendarDayCells.emplace_back(&cell);
    }
  if (calendar_month_year_text)
    calendar_month_year_text->SetText(calendarYearlyView
                                          ? std::to_string(calendarYear)
                                          : eng::culture::Format(calendarMonthStart, eng::culture::Pattern("yMMMM")));
  const eng::DateTime gridStart = CalendarGridStart(calendarMonthStart, eng::culture::Current().firstDayOfWeek);
  // Runs for both views, unlike the day cells, which are skipped when the yearly view hides the
  // calendar.
  DrawHistoryPeriod(q, gridStart);
  if (auto* header = calendar_panel_header_localizedTextComp.get()) {
    header->LocalizationKeys = {kHistoryHeaders[q].key};
    header->OriginalEnglishTexts = {kHistoryHeaders[q].english};
    header->RefreshLocalization();
  }
  if (calendarViewPart) calendarViewPart->SetActive(!calendarYearlyView);
  if (!calendarYearlyView) DrawCalendarCells(q, gridStart);
  // Requested at the end, after graphs and calendar parts have been switched on or off.
  if (calendarPanelMoodGraphsVerticalLayoutRefresh) calendarPanelMoodGraphsVerticalLayoutRefresh->SetDirty();
}

// Collects the answers of the month or year, draws the bar graph from them and passes them on for
// the shares. The month gives one bar per day, the year twelve bars of monthly means.
void DailyQuestionsBoxScript::DrawHistoryPeriod(int q, const eng::DateTime&) {
  std::vector<int> periodAnswers;
  std::vector<float> means;
  if (calendarYearlyView) {
    for (int m = 1; m <= 12; ++m) {
      const eng::DateTime start(calendarYear, m, 1);
      const std::vector<int> month = GetAnswersForDays(q, start, MonthEnd(start));
      float sum = 0;
      int count = 0;
      // Days without an answer are negative and count in neither the sum nor the divisor: 2, -1
      // and 4 average to 3, not to 5/3.
      for (int a : month)
        if (a >= 0) sum += static_cast<float>(a), ++count;
      // A month without answers becomes -1, which the bar drawer turns into an empty bar or a
      // hidden dot.
      means.push_back(count ? sum / static_cast<float>(count) : -1.f);
      // The year's single answers are kept beside the means, because the shares are taken over
      // days and not over months.
      periodAnswers.insert(periodAnswers.end(), month.begin(), month.end());
    }
  } else {
    periodAnswers = GetAnswersForDays(q, calendarMonthStart, MonthEnd(calendarMonthStart));
  }
  // The graphs of the other questions are switched off here, so one left on by an earlier question
  // does not remain visible.
  for (int other = 0; other < kQuestionCount; ++other) {
    const bool shown = other == q;
    if (eng::Node* g = calendarPanelGraphs[static_cast<size_t>(other)].get()) g->SetActive(shown);
    if (eng::Node* g = calendarPanelAverageGraphs[static_cast<size_t>(other)].get()) g->SetActive(shown);
  }
  eng::Node* graph = calendarPanelGraphs[static_cast<size_t>(q)].get();
  eng::Node* prototype = PartOf(graph, 1);
  const PeriodGraph& look = kPeriodGraphs[q];
  if (prototype && prototype->parent()) {
    // Month and year share one pool per question. Switching from a year to a 31-day month adds 19
    // bars to the existing 12.
    const std::string key = "calendar_" + std::to_string(q);
    if (calendarYearlyView)
      DrawAnswerBarGraph(key, *prototype->parent(), *prototype, nullptr, look.max_value, look.yearly, look.dot_mode,
                         &means, nullptr, -1);
    else
      DrawAnswerBarGraph(key, *prototype->parent(), *prototype, &periodAnswers, look.max_value, look.monthly,
                         look.dot_mode, nullptr, nullptr, -1);
  }
  const std::string period = calendarYearlyView ? std::to_string(calendarYear)
                                                : eng::culture::Format(calendarMonthStart, eng::culture::Pattern("yMMM"));
  SetTitle(graph, period);
  SetTitle(calendarPanelAverageGraphs[static_cast<size_t>(q)].get(), period);
  // Free players get both titles and the bar graph, but the share rows are not filled for them.
  if (IsPremium()) DrawHistoryAverage(q, periodAnswers);
}

// Fills the share rows the way DrawShareGraph does, with bars relative to the largest share and
// labels giving the real percentage. Here part 0 is the title, so rows, gauge and icon sit one
// part further on.
void DailyQuestionsBoxScript::DrawHistoryAverage(int q, const std::vector<int>& period_answers) {
  eng::Node* graph = calendarPanelAverageGraphs[static_cast<size_t>(q)].get();
  if (!graph) return;
  const int maxAnswer = AnswerCount(q) - 1;
  const std::vector<float> shares = GetAnswerShares(period_answers, maxAnswer);
  float top = 0;
  for (float s : shares) top = std::max(top, s);
  for (int k = 0; k <= maxAnswer; ++k) {
    // Questions 0, 1 and 4 are listed from the highest answer down: answer 0 goes to part 5 and
    // answer 4 to part 1. The others run upwards, with answer 0 in part 1.
    const size_t row = static_cast<size_t>(q == 0 || q == 1 || q == 4 ? 5 - k : k + 1);
    eng::Node* rowNode = PartOf(graph, row);
    const float s = shares[static_cast<size_t>(k)];
    // A period without any answers has a largest share of 0; the bars are then emptied instead of
    // dividing by it.
    if (auto* fill = Piece<eng::ui::Image>(rowNode, 0)) fill->SetFillAmount(top > 0 ? s / top : 0);
    if (q != 3)
      if (auto* text = Piece<eng::ui::Text>(rowNode, 1))
        text->SetText(std::to_string(RoundHalfEven(static_cast<double>(s) * 100)) + kPercentSuffix);
  }
  if (q != 2) return;
  // The average energy answer as a fraction of 4. Shares of 0.5 each on answers 1 and 3 give (0.5
  // + 1.5) / 4 = 0.5.
  const float g = (shares[1] + 2 * shares[2] + 3 * shares[3] + 4 * shares[4]) / 4;
  auto* gauge = Piece<eng::ui::Image>(graph, 6);
  auto* icon = Piece<eng::ui::Image>(graph, 7);
  if (gauge) gauge->SetFillAmount(g);
  // Truncated to one of the levels 0 to 8: a mean of 0.75 gives 6, and 0.6 gives 4 (4.8 cut off).
  // Exactly 1 gives 8, which is why 8 is allowed below.
  const int m = static_cast<int>(8 * g);
  if (m < 0 || m > 8) return;
  if (icon) {
    icon->sprite = energySprite[static_cast<size_t>(EnergyLevelSprite(m))];
    icon->color = EnergyLevelColour(m);
  }
  if (gauge) gauge->color = EnergyLevelColour(m);
}

void DailyQuestionsBoxScript::DrawCalendarCells(int q, const eng::DateTime& gridStart) {
  // The end date is inclusive, hence 41 days after the start for 42 cells.
  const std::vector<int> grid = GetAnswersForDays(q, gridStart, gridStart.AddDays(kGridCells - 1));
  static constexpr int kEnergySprites[] = {0, 2, 3, 5, 7};
  const eng::Color grey{200 / 255.f, 200 / 255.f, 200 / 255.f, 1};
  // The handlers stay on the buttons after this call, so they hold a reference that is tested on
  // click instead of a bare this.
  eng::Ref<DailyQuestionsBoxScript> self(this);
  for (size_t i = 0; i < calendarDayCells.size() && i < grid.size(); ++i) {
    eng::Node* cell = calendarDayCells[i].get();
    if (!cell) continue;
    const eng::DateTime date = gridStart.AddDays(static_cast<double>(i));
    const int a = grid[i];
    if (auto* button = cell->Get<eng::ui::Button>()) {
      // Cells are reused for other months and questions. Without clearing, a click would also open
      // the dates of earlier drawings.
      button->onClick.Clear();
      button->onClick.Add([self, date] {
        if (DailyQuestionsBoxScript* box = self.get()) box->OpenOlderDateAnswers(date);
      });
    }
    if (auto* day = Piece<eng::ui::Text>(cell, 0)) day->SetText(std::to_string(date.Day()));
    // Days of the neighbouring months are dimmed to half but keep their answers and stay
    // clickable. The year is compared too, so the same month of another year would not pass as
    // current.
    if (auto* group = cell->Get<eng::ui::OpacityGroup>())
      group->SetAlpha(date.Month() == calendarMonthStart.Month() && date.Year() == calendarMonthStart.Year() ? 1 : 0.5f);
    eng::Node* imageNode = PartOf(cell, 1);
    eng::Node* textNode = PartOf(cell, 2);
    auto* image = imageNode ? imageNode->Get<eng::ui::Image>() : nullptr;
    auto* text = textNode ? textNode->Get<eng::ui::Text>() : nullptr;
    // Guards the sprite and label lookups below; the -1 of a day without an answer fails here.
    const bool answered = a >= 0 && a < AnswerCount(q);
    if (q <= 2) {
      // The same cell serves all questions, so the picture questions hide the text and the sleep
      // questions hide the picture; otherwise the previous question's content would remain.
      if (textNode) textNode->SetActive(false);
      if (imageNode) imageNode->SetActive(answered);
      if (image && answered) {
        image->sprite = q == 2 ? energySprite[static_cast<size_t>(kEnergySprites[a])] : happinessSprite[static_cast<size_t>(a)];
        image->color = AnswerColour(a);
      }
      continue;
    }
    if (imageNode) imageNode->SetActive(false);
    if (textNode) textNode->SetActive(answered);
    // The old text may stay in place, since its node has just been hidden.
    if (!text || !answered) continue;
    if (q == 3) {
      text->SetText(SleepStartLabel(a, TwelveHourDisplay()));
      text->color = grey;
    } else {
      text->SetText(SleepDurationLabel(a));
      text->color = a == 0 ? AnswerColour(0) : a == 1 ? AnswerColour(1) : grey;
    }
  }
}

// Moves by a year or a month, depending on the view. The two positions are separate, so stepping
// through years leaves the month view where it was. AddMonths carries over the year's end, from
// December to January.
void DailyQuestionsBoxScript::NextMonthButton(bool to_next_month) {
  const int step = to_next_month ? 1 : -1;
  if (calendarYearlyView)
    calendarYear += step;
  else
    calendarMonthStart = calendarMonthStart.AddMonths(step);
  OpenDailyQuestionsHistoryView(historyQuestionIndex);
}

void DailyQuestionsBoxScript::SetYearlyViewOnCalendar(bool to_yearly_view) {
  // Yearly view is for premium players, and a refused request changes neither the buttons nor the
  // view. Going back to the monthly view is open to everyone.
  if (to_yearly_view && !IsPremium()) return;
  auto colour = [](eng::Node* button, bool selected) {
    // The selected button is light (244) with dark text (10); the other is dark (60) with light
    // text (244).
    const float bg = selected ? 244 : 60, fg = selected ? 10 : 244;
    if (auto* image = Piece<eng::ui::Image>(button, 0)) image->color = {bg / 255, bg / 255, bg / 255, 1};
    if (auto* label = Piece<eng::ui::Text>(button, 1)) label->color = {fg / 255, fg / 255, fg / 255, 1};
  };
  colour(yearlyViewButton.get(), to_yearly_view);
  colour(monthlyViewButton.get(), !to_yearly_view);
  // Set before reopening, because the history view reads this flag to decide what to draw.
  calendarYearlyView = to_yearly_view;
  OpenDailyQuestionsHistoryView(historyQuestionIndex);
}

// Opens the answers of one day, or a dialog explaining why that day cannot be opened. In the two
// refused cases the function returns before olderQuestionDate or the visible panels change.
void DailyQuestionsBoxScript::OpenOlderDateAnswers(const eng::DateTime& date) {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  using Row = TolvernWarningManager_TextObject;
  // Decided from whole days between the local date and the clicked one, together with the premium
  // state at the moment of the click.
  const OlderDateAccess access = OlderDateAccessFor(WholeDaysBetween(LocalNow(), date), IsPremium());
  if (access == OlderDateAccess::NeedsPremium) {
    if (!dialogs) return;
    // The hub is known to exist here, since dialogs could not have been found without it. The
    // button in the dialog is pressed later, so it gets a reference it can test.
    eng::Ref<MainScript> h(hub);
    WarningRows rows;
    rows.emplace_back(Row(TextType::HeaderText, "Older days are for premium players", "daily_question_older_premium_header"));
    rows.emplace_back(Row(TextType::NormalText, "With premium you can look back at and answer every past day.",
                          "daily_question_older_premium_text"));
    rows.emplace_back(Row(TextType::WhiteButton, "About premium", "daily_question_older_premium_more", {},
                          [h] {
                            if (MainScript* m = h.get(); m && m->marketManagerScript)
                              m->marketManagerScript->ShowInfoAboutCurrentUserPremium();
                          },
                          true));
    rows.emplace_back(Row(TextType::GrayButton, kDismissText, kDismissKey, {}, {}, true));
    dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
    return;
  }
  if (access == OlderDateAccess::OutOfReach) {
    if (!dialogs) return;
    WarningRows rows;
    rows.emplace_back(Row(TextType::HeaderText, "This day is not open yet", "daily_question_date_closed_header"));
    rows.emplace_back(Row(TextType::NormalText, "You can answer a day once it has come.", "daily_question_date_closed_text"));
    rows.emplace_back(Row(TextType::GrayButton, kDismissText, kDismissKey, {}, {}, true));
    dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
    return;
  }
  // Date and flag are set together: FastRefreshHistoryPanel uses the date only once the flag says
  // that one has been chosen.
  olderQuestionDate = date;
  singleDateOpened_ = true;
  ShowOnly({closeButtonForSingleDate.get(), dailyQuestionsOlderQuestionPanel.get(), singleDateParallaxBackground.get()},
           {closeButtonForAll.get(), closeButtonForHistoryView.get(), dailyQuestionsMainViewPanel.get(),
            dailyQuestionsHistoryViewPanel.get(), mainPanelParallaxBackground.get(), calendarPanelParallaxBackground.get()});
  if (singleDatePanelDateText) singleDatePanelDateText->SetText(eng::culture::ShortDate(date));
  PlayerData* data = Data();
  for (int q = 0; q < kQuestionCount; ++q) {
    const DailyQuestionAnswerObject* found = FindAnswer(q, date);
    // Called for questions without an answer as well, with -1, so a highlight from the previously
    // opened date does not remain.
    HighlightAnswerButtons(q, found ? found->answer_index : -1, true);
    // A saved answer decides which hours are shown: 6 to 11 pass true, 0 to 5 pass false. Without
    // one, the opposite of the stored day-hours setting is used, and missing player data counts as
    // the setting being off, which gives true.
    if (q == 3)
      ShowSleepStartHours(found ? found->answer_index > 5 : !(data && data->daily_question_sleep_start_time_show_day_hours),
                          false);
  }
}

void DailyQuestionsBoxScript::FastRefreshHistoryPanel() {
  OpenDailyQuestionsHistoryView(historyQuestionIndex);
  // Today's answers are redrawn when the last opened date is at most one day from today in either
  // direction: a difference of 1 redraws, 2 does not. The flag is tested first because the date
  // means nothing before a day has been opened.
  if (singleDateOpened_ && std::abs(WholeDaysBetween(LocalNow(), olderQuestionDate)) < 2) RedrawTodayAnswers();
}

}  // namespace sheep
