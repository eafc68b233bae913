// Day, sleep and overall scores of the last 30 days, and the extra
// analytics: for each answer of another question, this question's average
// answer over the last month and the last year.
#include <cstdio>

#include "core/player_data.h"
#include "daily/daily_questions_box_script.h"
#include "engine/runtime/engine.h"
#include "ui/easy_find_in_parent.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace {

// One comparison offered by an extra-analytics button: the question whose answers form the
// categories.
struct OtherQuestion {
  int question;
  // True pairs each day's own answer with the other question's answer from the day before.
  bool previousDay;
};
// By question and variable button.
constexpr OtherQuestion kOther[5][4] = {
    {{1, false}, {2, false}, {3, false}, {4, false}},
    {{0, true}, {2, true}, {3, false}, {4, false}},
    {{0, false}, {1, false}, {3, false}, {4, false}},
    {{0, true}, {1, false}, {2, true}, {4, false}},
    {{0, true}, {1, false}, {2, true}, {3, false}},
};

// Ties a score function to the text and fill image that show it. Member pointers let one constant
// table serve whichever box is being drawn.
struct ScoreKind {
  float (*compute)(int, int, int, int, int);
  eng::Ref<eng::ui::Text> DailyQuestionsBoxScript::*text;
  eng::Ref<eng::ui::Image> DailyQuestionsBoxScript::*fill;
};
// The order matters: the scores arrays in DrawScoreSummary use the same positions, and its graphs
// pick day as 1 and sleep as 2.
const ScoreKind kKinds[] = {
    {daily_questions::ComputeOverallScore, &DailyQuestionsBoxScript::overallScoreNumberText,
     &DailyQuestionsBoxScript::overallScoreFillImage},
    {daily_questions::ComputeDayScore, &DailyQuestionsBoxScript::dayScoreNumberText,
     &DailyQuestionsBoxScript::dayScoreFillImage},
    {daily_questions::ComputeSleepScore, &DailyQuestionsBoxScript::sleepScoreNumberText,
     &DailyQuestionsBoxScript::sleepScoreFillImage},
};

// Limits the value to 0 to 5 and prints two decimals, so 3.456 becomes "3.46" and the longest text
// easily fits the buffer.
std::string ScoreText(float average) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(std::clamp(average, 0.f, 5.f)));
  return buffer;
}

// Per category of the other answer: the average of this question's answer, -1 without any.
std::vector<float> CategoryAverages(const std::vector<int>& own, const std::vector<int>& other, int categories) {
  std::vector<float> sums(static_cast<size_t>(categories), 0), counts(static_cast<size_t>(categories), 0);
  // Entries are paired by position, so the caller must line the two lists up day by day. Extra
  // entries in the longer list are ignored.
  for (size_t i = 0; i < own.size() && i < other.size(); ++i) {
    // A day counts only if both questions were answered; the upper check keeps an unexpected
    // answer from writing past the arrays.
    if (own[i] < 0 || other[i] < 0 || other[i] >= categories) continue;
    sums[static_cast<size_t>(other[i])] += static_cast<float>(own[i]);
    counts[static_cast<size_t>(other[i])] += 1;
  }
  // With own answers 4, 2, -1, other answers 0, 0, 1 and three categories, the result is 3, -1,
  // -1. The -1 keeps an empty category apart from a true average of 0.
  for (size_t c = 0; c < sums.size(); ++c) sums[c] = counts[c] > 0 ? sums[c] / counts[c] : -1;
  return sums;
}

}  // namespace

void DailyQuestionsBoxScript::DrawScoreSummary() {
  // Without premium no scores or analytics are drawn, but the layouts are still marked for a
  // refresh.
  if (!IsPremium()) {
    for (ExtraAnalytics& e : extraAnalytics)
      if (e.GraphGridLayoutRefresh) e.GraphGridLayoutRefresh->SetDirty();
    return;
  }
  const eng::DateTime t = daily_questions::QuestionDay(LocalNow());
  std::array<std::vector<int>, 5> answers;
  // Both end days are included, giving the 30 entries per question that the day loop below
  // indexes.
  for (int q = 0; q < daily_questions::kQuestionCount; ++q) answers[static_cast<size_t>(q)] = GetAnswersForDays(q, t.AddDays(-29), t);
  std::array<std::vector<float>, 3> scores;
  for (size_t day = 0; day < 30; ++day) {
    int a[5];
    bool any = false;
    // The assignment inside the test fills a[q] for all five questions. Since |= does not stop
    // early, later answers are still read after the first answered one.
    for (size_t q = 0; q < 5; ++q) any |= (a[q] = answers[q][day]) >= 0;
    // A partly answered day is still scored, with -1 passed for the questions left open. A day
    // without answers gets -1, which the average below leaves out.
    for (size_t k = 0; k < 3; ++k) scores[k].push_back(any ? kKinds[k].compute(a[0], a[1], a[2], a[3], a[4]) : -1.f);
  }
  for (size_t k = 0; k < 3; ++k) {
    float sum = 0;
    int count = 0;
    for (float s : scores[k])
      if (s >= 0) sum += s, ++count;
    // An average of 0 is a score too: only a period without answered days has none.
    const float average = count > 0 ? sum / static_cast<float>(count) : 0;
    if (eng::ui::Text* text = (this->*kKinds[k].text).get()) text->SetText(count > 0 ? ScoreText(average) : kScorePlaceholder);
    if (eng::ui::Image* fill = (this->*kKinds[k].fill).get()) {
      // The bar is the share of the top score 5, so an average of 3.5 fills 0.7. The colour is
      // then taken from the resulting fill.
      fill->SetFillAmount(count == 0 || average < 0 ? 0 : std::min(average, 5.f) / 5);
      fill->color = daily_questions::ScoreGradient(fill->fillAmount());
    }
  }
  struct Graph {
    eng::Node* prototype;
    size_t kind;
    const char* key;
  };
  // These graphs hand over ready scores instead of answers, hence the null answer list and the
  // maximum of 5.
  for (const Graph& g : {Graph{mainPanelDayQualityHistoryGraph_AnswerPrototype.get(), 1, "day_quality"},
                         Graph{mainPanelSleepQualityHistoryGraph_AnswerPrototype.get(), 2, "sleep_quality"}})
    if (g.prototype && g.prototype->parent())
      DrawAnswerBarGraph(g.key, *g.prototype->parent(), *g.prototype, nullptr, 5, BarColourScheme::Score, false,
                         &scores[g.kind], nullptr, -1);
  // Staggered starts spread out the work of the five routines, each of which collects a month and
  // a year of answers for two questions.
  static constexpr float kDelays[] = {0.01f, 0.06f, 0.11f, 0.16f, 0.21f};
  for (int q = 0; q < daily_questions::kQuestionCount; ++q)
    StartExtraAnalytics(q, extraAnalyticsStartVariables[static_cast<size_t>(q)], kDelays[q]);
}

void DailyQuestionsBoxScript::WireExtraAnalyticsButtons() {
  eng::Ref<DailyQuestionsBoxScript> self(this);
  for (int q = 0; q < daily_questions::kQuestionCount; ++q) {
    auto& buttons = extraAnalytics[static_cast<size_t>(q)].VariableButtons;
    for (size_t i = 0; i < buttons.size(); ++i) {
      eng::ui::Button* button = buttons[i] ? buttons[i]->Get<eng::ui::Button>() : nullptr;
      if (!button) continue;
      // Set-up comes here on every opening, and without clearing, each click would start the
      // drawing several times over.
      button->onClick.Clear();
      button->onClick.Add([self, q, i] {
        // The question and button position are captured by value. The zero delay still gives the
        // one-frame wait in DrawExtraAnalyticsRoutine.
        if (DailyQuestionsBoxScript* box = self.get()) box->StartExtraAnalytics(q, static_cast<int>(i), 0);
      });
    }
  }
}

eng::RoutineHandle DailyQuestionsBoxScript::StartExtraAnalytics(int question, int variable, float delay) {
  return StartRoutine(DrawExtraAnalyticsRoutine(question, variable, delay), "DrawExtraAnalyticsRoutine");
}

eng::Task<> DailyQuestionsBoxScript::DrawExtraAnalyticsRoutine(int q, int v, float delay) {
  if (delay > 0)
    co_await eng::Seconds{delay};
  else
    co_await eng::NextFrame{};
  // Both values index fixed tables below, so anything out of range ends the routine before a
  // button is recoloured.
  if (q < 0 || q >= daily_questions::kQuestionCount || v < 0 || v > 3) co_return;
  ExtraAnalytics& e = extraAnalytics[static_cast<size_t>(q)];
  const eng::DateTime t = daily_questions::QuestionDay(LocalNow());
  std::string label;
  for (size_t i = 0; i < e.VariableButtons.size(); ++i) {
    EasyFindInParent* parts = e.VariableButtons[i] ? e.VariableButtons[i]->Get<EasyFindInParent>() : nullptr;
    if (!parts) continue;
    const bool chosen = static_cast<int>(i) == v;
    eng::ui::Image* image = parts->Part(0) ? parts->Part(0)->Get<eng::ui::Image>() : nullptr;
    eng::ui::Text* text = parts->Part(1) ? parts->Part(1)->Get<eng::ui::Text>() : nullptr;
    const float bg = chosen ? 244 : 60, fg = chosen ? 10 : 244;
    if (image) image->color = {bg / 255, bg / 255, bg / 255, 1};
    if (text) text->color = {fg / 255, fg / 255, fg / 255, 1};
    // The chosen button's own text becomes the caption of both graphs. If that button has no text,
    // the captions are emptied.
    if (chosen && text) label = text->text();
  }
  if (e.monthVariableText) e.monthVariableText->SetText(label);
  if (e.yearVariableText) e.yearVariableText->SetText(label);
  const OtherQuestion other = kOther[q][v];
  const int categories = daily_questions::AnswerCount(other.question);
  // Starts a day after the same date last year: for 15 March the range begins on 16 March, so that
  // date is not counted twice.
  const eng::DateTime yearFrom = t.AddMonths(-12).AddDays(1);
  // Moves both ends of the other question's range, which keeps the lists equally long. For
  // question 1 with button 0, the answer of the 10th is paired with question 0's answer of the
  // 9th.
  const int shift = other.previousDay ? -1 : 0;
  const std::vector<int> monthOwn = GetAnswersForDays(q, t.AddDays(-29), t);
  const std::vector<int> yearOwn = GetAnswersForDays(q, yearFrom, t);
  const std::vector<int> monthOther = GetAnswersForDays(other.question, t.AddDays(-29 + shift), t.AddDays(shift));
  const std::vector<int> yearOther = GetAnswersForDays(other.question, yearFrom.AddDays(shift), t.AddDays(shift));
  const std::vector<float> month = CategoryAverages(monthOwn, monthOther, categories);
  const std::vector<float> year = CategoryAverages(yearOwn, yearOther, categories);
  std::vector<std::string> labels;
  // Sleep-start categories are hours, so they get texts in the player's hour form; for other
  // questions no labels are passed.
  if (other.question == 3)
    for (int a = 0; a < 12; ++a) labels.push_back(daily_questions::SleepStartLabel(a, TwelveHourDisplay()));
  // The height scale follows the question being averaged, not the one supplying the categories: a
  // sleep-start average can reach 11, the others 4.
  const float max = q == 3 ? 11 : 4;
  const std::vector<std::string>* shown = other.question == 3 ? &labels : nullptr;
  const int labelChild = other.question == 3 ? 2 : -1;
  const std::string key = "extra_" + std::to_string(q);
  if (eng::Node* p = e.monthAverageAnswerPrototype.get(); p && p->parent())
    DrawAnswerBarGraph(key + "_month", *p->parent(), *p, nullptr, max, BarColourScheme::None, true, &month, shown, labelChild);
  if (eng::Node* p = e.yearAverageAnswerPrototype.get(); p && p->parent())
    DrawAnswerBarGraph(key + "_year", *p->parent(), *p, nullptr, max, BarColourScheme::None, true, &year, shown, labelChild);
  // Marked last, once both graphs have been drawn, so that the layout takes in the new bars.
  if (e.GraphGridLayoutRefresh) e.GraphGridLayoutRefresh->SetDirty();
}

}  // namespace sheep
