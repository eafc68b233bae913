#pragma once
// The daily questions at the application server (signed in): save one
// answer, reload all of them, and the comparison with all players, the
// player's country and friends.
#include "protocol/common.h"

namespace protocol::daily_questions {

inline constexpr int kQuestionCount = 5;
// Answers per question: moods, energy and duration 0..4, sleep start 0..11.
inline constexpr int AnswerCount(int question) { return question == 3 ? 12 : 5; }

inline constexpr const char* kAnswerPath = "/daily_questions/answer";
inline constexpr const char* kAllAnswersPath = "/daily_questions/all_answers";
inline constexpr const char* kGlobalAnswersPath = "/daily_questions/global_answers";

inline constexpr const char* kFieldQuestionIndex = "question_index";
inline constexpr const char* kFieldAnswerIndex = "answer_index";
// The answer's calendar date, "yyyy-MM-dd".
inline constexpr const char* kFieldAnswerDate = "answer_date";
// The two-letter region of the player's culture.
inline constexpr const char* kFieldRegion = "region";

// The save's reply: the new save counter.
inline constexpr const char* kSaveCounterKey = "daily_question_answers_save_counter";

inline constexpr const char* kCodeInvalidQuestion = "invalid_question_index";
inline constexpr const char* kCodeInvalidAnswer = "invalid_answer_index";
inline constexpr const char* kCodeInvalidDate = "invalid_answer_date";
// A date after the caller's question day (today, by the caller's latest zone).
inline constexpr const char* kCodeFutureDate = "answer_date_in_future";

}  // namespace protocol::daily_questions
