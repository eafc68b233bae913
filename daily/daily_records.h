#pragma once
// Daily question and objectives records that the player data holds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/base/json_fields.h"

namespace sheep {

// ---- daily questions --------------------------------------------------------

// One saved answer. `local_date` is the date text the server sent (none for a
// record made on the device); `local_datetime` is what the device compares,
// by its date part only.
struct DailyQuestionAnswerObject {
  std::optional<std::string> local_date;
  eng::DateTime local_datetime;
  int question_index = 0;
  int answer_index = 0;

  DailyQuestionAnswerObject() = default;
  DailyQuestionAnswerObject(std::optional<std::string> local_date, eng::DateTime local_datetime, int question_index,
                            int answer_index)
      : local_date(std::move(local_date)),
        local_datetime(local_datetime),
        question_index(question_index),
        answer_index(answer_index) {}
};
ENG_JSON_FIELDS(DailyQuestionAnswerObject, local_date, local_datetime, question_index, answer_index)

// The reload's answer; each record's date is filled on the device.
struct DailyQuestionBulkAnswerDataObject {
  struct Record {
    std::string local_date;
    int question_index = 0;
    int answer_index = 0;
  };
  std::vector<Record> daily_question_answers;
  int daily_question_answers_save_counter = 0;
};
ENG_JSON_FIELDS(DailyQuestionBulkAnswerDataObject::Record, local_date, question_index, answer_index)
ENG_JSON_FIELDS(DailyQuestionBulkAnswerDataObject, daily_question_answers, daily_question_answers_save_counter)

// The share of one answer among the answers to its question, 0 to 100.
struct GlobalDailyAnswerObject {
  int question_index = 0;
  int answer_index = 0;
  float percentage = 0;
};
ENG_JSON_FIELDS(GlobalDailyAnswerObject, question_index, answer_index, percentage)

// A friend's answers of today; a value outside its question's scale is no answer.
struct FriendDailyAnswerObject {
  std::string user_id;
  std::string profile_name;
  std::string photo_url;
  std::string public_profile_url;
  int question_0_answer = -1;
  int question_1_answer = -1;
  int question_2_answer = -1;
  int question_3_answer = -1;
  int question_4_answer = -1;

  int Answer(int question) const {
    switch (question) {
      case 0: return question_0_answer;
      case 1: return question_1_answer;
      case 2: return question_2_answer;
      case 3: return question_3_answer;
      case 4: return question_4_answer;
      default: return -1;
    }
  }
};
ENG_JSON_FIELDS(FriendDailyAnswerObject, user_id, profile_name, photo_url, public_profile_url, question_0_answer,
                question_1_answer, question_2_answer, question_3_answer, question_4_answer)

// The comparison: all players, the player's country and the friends.
struct GlobalDailyAnswersCallResult {
  std::vector<GlobalDailyAnswerObject> daily_question_answers_global;
  std::vector<GlobalDailyAnswerObject> daily_question_answers_for_country;
  std::string daily_question_answers_for_country_name;
  std::string daily_question_answers_for_country_id;
  std::string daily_question_answers_for_country_localization_key;
  std::vector<FriendDailyAnswerObject> daily_question_answers_of_friends;
};
ENG_JSON_FIELDS(GlobalDailyAnswersCallResult, daily_question_answers_global, daily_question_answers_for_country,
                daily_question_answers_for_country_name, daily_question_answers_for_country_id,
                daily_question_answers_for_country_localization_key, daily_question_answers_of_friends)

// ---- daily and weekly objectives ---------------------------------------------

struct DailyObjectivesListObject {
  int objective_id = 0;
  int objective_type = 0;
  int secondary_type = 0;
  int time_category = 0;  // 0 daily, 1 weekly; any other value is in neither list
  int given_days_to_complete = 0;
  int64_t current_score = 0;
  int64_t target_score = 0;
  std::string start_date;
  bool collected = false;
};
ENG_JSON_FIELDS(DailyObjectivesListObject, objective_id, objective_type, secondary_type, time_category,
                given_days_to_complete, current_score, target_score, start_date, collected)

struct DailyObjectivesListResult_RewardInfo {
  std::string name;   // currency key
  std::string count;  // decimal text
};
ENG_JSON_FIELDS(DailyObjectivesListResult_RewardInfo, name, count)

struct DailyObjectivesListResult {
  int daily_objectives_state_save_counter = 0;
  std::vector<DailyObjectivesListObject> daily_objectives_list;
  std::vector<DailyObjectivesListResult_RewardInfo> per_daily_objective_rewards;
  std::vector<DailyObjectivesListResult_RewardInfo> per_weekly_objective_rewards;
  std::vector<DailyObjectivesListResult_RewardInfo> all_daily_objectives_completed_rewards;
};
ENG_JSON_FIELDS(DailyObjectivesListResult, daily_objectives_state_save_counter, daily_objectives_list,
                per_daily_objective_rewards, per_weekly_objective_rewards, all_daily_objectives_completed_rewards)

// ---- end of daily and weekly objectives ---------------------------------------

}  // namespace sheep
