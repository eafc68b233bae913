// The answers: one saved per question and question day, optimistic on the
// device and saved at the server, and the whole set reloaded whenever the
// device's save counter and the server's differ.
#include <charconv>
#include <cstdint>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_questions_box_script.h"
#include "engine/core/log.h"
#include "protocol/daily_questions.h"

namespace sheep {

namespace {

namespace wire = protocol::daily_questions;

// Only the ticks of the two dates are compared, so the time of day plays no part.
bool SameDate(const eng::DateTime& a, const eng::DateTime& b) { return a.Date().ticks() == b.Date().ticks(); }

// The calendar date alone, as ParseServerDateTime reads it back.
std::string DateText(const eng::DateTime& date) { return date.ToIso8601().substr(0, 10); }

// The whole text must be one int: empty text, "12x", " 7", "+5" or a number beyond the int range
// give none.
std::optional<int> Int32(const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

void DailyQuestionsBoxScript::EnsureAnswerLists() {
  PlayerData* data = Data();
  if (!data) return;
  for (int q = 0; q < daily_questions::kQuestionCount; ++q) data->dailyQuestionAnswers[q];  // adds a missing list
}

// Empties each list but keeps its map entry, so a later lookup by question still finds a list.
void DailyQuestionsBoxScript::ClearAnswerLists() {
  PlayerData* data = Data();
  if (!data) return;
  for (int q = 0; q < daily_questions::kQuestionCount; ++q) data->dailyQuestionAnswers[q].clear();
}

// The pointer leads into the stored list, so it holds only until that list is added to, cleared or
// erased from. Null means either no player data or no record.
const DailyQuestionAnswerObject* DailyQuestionsBoxScript::FindAnswer(int question_index, const eng::DateTime& date) const {
  PlayerData* data = Data();
  if (!data) return nullptr;
  auto it = data->dailyQuestionAnswers.find(question_index);
  if (it == data->dailyQuestionAnswers.end()) return nullptr;
  for (const DailyQuestionAnswerObject& record : it->second)
    if (record.question_index == question_index && SameDate(record.local_datetime, date)) return &record;
  return nullptr;
}

// Gives one slot per day from `from` to `to`, both ends included, with -1 for a day without an
// answer. From 1 March 00:00 to 3 March 00:00, n is 2 and there are three slots. The division
// truncates toward zero, so the result is empty only when `to` lies at least a whole day before
// `from`. Without player data the slots are still there, all -1.
std::vector<int> DailyQuestionsBoxScript::GetAnswersForDays(int question_index, const eng::DateTime& from,
                                                            const eng::DateTime& to) const {
  std::vector<int> out;
  const int64_t n = (to.ticks() - from.ticks()) / eng::DateTime::kTicksPerDay;
  if (n < 0) return out;
  out.assign(static_cast<size_t>(n + 1), -1);
  PlayerData* data = Data();
  if (!data) return out;
  auto it = data->dailyQuestionAnswers.find(question_index);
  if (it == data->dailyQuestionAnswers.end()) return out;
  // One pass over the records: each lands on its day, the first one of a day wins.
  const int64_t first = from.Date().ticks() / eng::DateTime::kTicksPerDay;
  for (const DailyQuestionAnswerObject& record : it->second) {
    if (record.question_index != question_index) continue;
    // Both sides are whole day numbers, so the record's time of day falls away: 3 March 15:00
    // against a first day of 1 March gives k = 2.
    const int64_t k = record.local_datetime.ticks() / eng::DateTime::kTicksPerDay - first;
    if (k < 0 || k > n) continue;
    int& slot = out[static_cast<size_t>(k)];
    if (slot == -1) slot = record.answer_index;
  }
  return out;
}

// Values outside 0..max_answer are left out of the total as well, so days without an answer (-1)
// do not lower the shares. With max_answer 4, the answers {-1, 2, 2, 4} give a total of 3 and
// shares of 0, 0, 2/3, 0 and 1/3.
std::vector<float> DailyQuestionsBoxScript::GetAnswerShares(const std::vector<int>& answers, int max_answer) {
  std::vector<float> shares(static_cast<size_t>(std::max(0, max_answer + 1)), 0.f);
  int total = 0;
  for (int v : answers) {
    if (v < 0 || v > max_answer) continue;
    shares[static_cast<size_t>(v)] += 1;
    ++total;
  }
  // With nothing counted the shares stay 0 and no division by zero takes place.
  if (total > 0)
    for (float& s : shares) s /= static_cast<float>(total);
  return shares;
}

// Checks the input and highlights the button at once, then leaves the list change and the server
// call to SaveAnswerRoutine. Missing player data or a question outside 0..4 ends it silently.
void DailyQuestionsBoxScript::AnswerDailyQuestionCall(int question_index, int answer_index, bool for_old_date) {
  PlayerData* data = Data();
  if (!data || question_index < 0 || question_index >= daily_questions::kQuestionCount) return;
  // The date is copied here and passed on by value, so moving to another date while the save is
  // under way does not change which day is saved.
  const eng::DateTime date = for_old_date ? olderQuestionDate : questionDate;
  // The client never saves for a day after the question day: the server would refuse it.
  if (date.Date() > daily_questions::QuestionDay(LocalNow()).Date()) {
    eng::Log::Warn("daily question: no answer for a date after the question day");
    return;
  }
  HighlightAnswerButtons(question_index, answer_index, for_old_date);
  StartRoutine(SaveAnswerRoutine(question_index, answer_index, date, for_old_date), "AnswerDailyQuestionCall");
}

// Changes the device's list first and redraws, then posts. A failed post is undone; a successful
// one is checked against the save counter, which decides whether the whole set must be loaded
// again.
eng::Task<> DailyQuestionsBoxScript::SaveAnswerRoutine(int question_index, int answer_index, eng::DateTime date,
                                                       bool for_old_date) {
  MainScript* hub = mainscript.get();
  PlayerData* data = Data();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!data || !account) co_return;
  auto& list = data->dailyQuestionAnswers[question_index];
  // Stays empty when the date had no record yet, which tells the undo below to erase the new
  // record instead of restoring a value.
  std::optional<int> earlier;
  if (DailyQuestionAnswerObject* found = const_cast<DailyQuestionAnswerObject*>(FindAnswer(question_index, date))) {
    earlier = found->answer_index;
    found->answer_index = answer_index;
  } else {
    // The first field stays empty for a record made on the device; a reloaded record carries the
    // server's date text there.
    list.emplace_back(std::nullopt, date, question_index, answer_index);
  }
  DailyQuestionsPanelReEnabled();

  FormFields form{{wire::kFieldQuestionIndex, std::to_string(question_index)},
                  {wire::kFieldAnswerIndex, std::to_string(answer_index)},
                  {wire::kFieldAnswerDate, DateText(date)}};
  ModularApiCallOptions options{.show_internal_and_request_errors = true, .wait_if_no_user_data = true};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kAnswerPath,
                                              std::move(form), options, call_policy::kFetch);
  // The hub may have gone during the wait, so it is tested again before anything is changed or
  // drawn.
  if (!mainscript) co_return;
  if (!r.answered() || r.errorAnswer()) {
    // Undo only what this call did: an earlier answer of that date comes back.
    auto& again = data->dailyQuestionAnswers[question_index];
    // The record is searched for again by question and date because a reload during the wait may
    // have cleared and refilled the list. If it is no longer there, nothing is undone.
    for (auto it = again.begin(); it != again.end(); ++it) {
      if (it->question_index != question_index || it->local_datetime.Date() != date.Date()) continue;
      if (earlier)
        it->answer_index = *earlier;
      else
        again.erase(it);
      // Erasing makes the iterator invalid, so the loop must end here.
      break;
    }
    // -1 stands for no answer when the date had none before this call.
    HighlightAnswerButtons(question_index, earlier.value_or(-1), for_old_date);
    CheckIfSavedAnswersSameAsServer();
    DailyQuestionsPanelReEnabled();
    co_return;
  }
  std::optional<std::string> text = r.Value(wire::kSaveCounterKey);
  // A missing or unreadable counter becomes none and so leads to the full reload below.
  std::optional<int> counter = text ? Int32(*text) : std::nullopt;
  // A counter exactly one higher is explained by this save alone. With 7 on the device, a reply of
  // 8 is taken over; a reply of 9 means the device lacks some other change, so all answers are
  // fetched.
  if (counter && *counter == data->daily_question_answers_save_counter + 1)
    data->daily_question_answers_save_counter = *counter;
  else
    BulkFetchAllSavedAnswersFromServer();
}

void DailyQuestionsBoxScript::BulkFetchAllSavedAnswersFromServer() {
  StartRoutine(BulkFetchRoutine(), "BulkFetchAllSavedAnswersFromServer");
}

eng::Task<> DailyQuestionsBoxScript::BulkFetchRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  ModularApiCallOptions options{.wait_if_no_user_data = true};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kAllAnswersPath, {},
                                              options, call_policy::kFetch);
  // Player data is looked up only after the wait. A failed call leaves lists and counters as they
  // were, and the views are still redrawn.
  PlayerData* data = Data();
  if (!data) co_return;
  const eng::json::Json* doc = r.ok() ? r.Doc() : nullptr;
  if (doc) ApplyReloadedAnswers(*doc);
  RedrawTodayAnswers();
  DailyQuestionsPanelReEnabled();
}

// Replaces the whole set instead of merging. A missing or null list is taken as no answers and
// empties the device's lists.
void DailyQuestionsBoxScript::ApplyReloadedAnswers(const eng::json::Json& doc) {
  PlayerData* data = Data();
  auto records = doc.find("daily_question_answers");
  const bool listed = records != doc.end() && !records->is_null();
  // A list of another kind is a malformed reply: lists and counters stay.
  if (!data || (listed && !records->is_array())) return;
  ClearAnswerLists();
  if (listed)
    for (const eng::json::Json& item : *records) {
      DailyQuestionBulkAnswerDataObject::Record record;
      // Set through the reader's callback, so a record with a misfit is dropped even when the read
      // itself returns true.
      bool misfit = false;
      // A record that does not read, or names no question, is dropped.
      if (!item.is_object() || !eng::json::ReadLenient(item, record, [&](const std::string&) { misfit = true; }) ||
          misfit || record.question_index < 0 || record.question_index >= daily_questions::kQuestionCount)
        continue;
      eng::DateTime when;
      if (!record.local_date.empty()) when = ParseServerDateTime(record.local_date);
      data->dailyQuestionAnswers[record.question_index].emplace_back(record.local_date, when, record.question_index,
                                                                    record.answer_index);
    }
  const auto at = doc.find(wire::kSaveCounterKey);
  // A missing or non-integer counter is taken as 0.
  const int counter = at != doc.end() && at->is_number_integer() ? at->get<int>() : 0;
  data->daily_question_answers_save_counter = counter;
  // Both copies get the same counter; otherwise CheckIfSavedAnswersSameAsServer would see a
  // difference and fetch again.
  if (AppUserObject_user* user = ServerUser()) user->daily_question_answers_save_counter = counter;
}

// Compares counters only, not the answers themselves. Without player data or a server user there
// is nothing to compare, and no fetch starts.
void DailyQuestionsBoxScript::CheckIfSavedAnswersSameAsServer() {
  PlayerData* data = Data();
  AppUserObject_user* user = ServerUser();
  if (data && user && data->daily_question_answers_save_counter != user->daily_question_answers_save_counter)
    BulkFetchAllSavedAnswersFromServer();
}

}  // namespace sheep
