/*
 * Saves daily question answers and builds the comparison between players. SaveAnswer keeps one
 * list per user, AllAnswers returns the caller's list as it stands, and GlobalAnswers reads the
 * lists of all players. For that, RecentAnswers reduces a list to one answer per question within a
 * date window, and Shares and FriendRows turn the results into percentages and rows. The friend
 * lists come from SetDailyQuestionFriends, the privacy flags from the records of the settings
 * routes. Dates are stored and compared as yyyy-MM-dd text, which sorts in date order.
 */
#include "server/daily_question_routes.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "engine/base/date_time.h"
#include "protocol/daily_questions.h"
#include "protocol/daily_settings.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::daily_questions;
namespace settings = protocol::daily_settings;

constexpr const char* kSectionKey = "daily_question_routes";
constexpr const char* kAnswersName = "answers";
constexpr const char* kFriendsName = "friends";
constexpr const char* kCounterKey = "daily_question_answers_save_counter";
constexpr const char* kListKey = "answers";
// Where daily_settings_routes keeps the privacy flags.
constexpr const char* kSettingsSectionKey = "daily_settings_routes";
// This name and the one above must match kSectionKey and kUsersName in daily_settings_routes.cpp;
// otherwise Flag would find no record and treat every player as sharing.
constexpr const char* kSettingsUsersName = "users";

int Counter(const json* record) {
  if (!record || !record->is_object()) return 0;
  auto it = record->find(kCounterKey);
  return it != record->end() && it->is_number_integer() ? it->get<int>() : 0;
}

// "yyyy-MM-dd" of a real date, else none.
std::optional<eng::DateTime> CalendarDate(const std::string& text) {
  // The shape test keeps out ISO text that carries a time part before the parser sees it, so only
  // the ten-character form goes further.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::optional<eng::DateTime> parsed = eng::DateTime::ParseIso8601(text);
  if (!parsed || parsed->Year() < 2000) return std::nullopt;
  return parsed;
}

std::string DateText(const eng::DateTime& date) { return date.ToIso8601().substr(0, 10); }

// The latest local date anywhere on earth now: zones run up to 14 hours ahead of UTC.
eng::DateTime LatestLocalDate(int64_t nowMs) {
  // At 09:59 UTC on the 5th the sum is 23:59 and the date stays the 5th; from 10:00 UTC on it is
  // the 6th.
  return eng::DateTime::FromUnixMs(nowMs).AddSeconds(14 * 3600).Date().WithKind(eng::DateTime::Kind::Unspecified);
}

// The answer is checked after the question because AnswerCount needs a question index already
// known to be in range. The clock only limits dates ahead: an answer for an older day, back to the
// year 2000, is still saved.
Reply SaveAnswer(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  std::optional<int> question = WholeNumber(request.Field(wire::kFieldQuestionIndex));
  if (!question || *question < 0 || *question >= wire::kQuestionCount)
    return ErrorAnswer(400, wire::kCodeInvalidQuestion, "the question index is out of range");
  std::optional<int> answer = WholeNumber(request.Field(wire::kFieldAnswerIndex));
  if (!answer || *answer < 0 || *answer >= wire::AnswerCount(*question))
    return ErrorAnswer(400, wire::kCodeInvalidAnswer, "the answer index is out of range");
  std::optional<eng::DateTime> date = CalendarDate(request.Field(wire::kFieldAnswerDate));
  if (!date) return ErrorAnswer(400, wire::kCodeInvalidDate, "the answer date is not a calendar date");
  if (*date > LatestLocalDate(nowMs))
    return ErrorAnswer(400, wire::kCodeFutureDate, "the answer date is after the question day");
  const std::string dateText = DateText(*date);
  int counter = 0;
  bool kept = state.Update([&](Records& doc) {
    json& record = doc.At(kSectionKey, kAnswersName, caller.user_id);
    if (!record.is_object()) record = {{kCounterKey, 0}, {kListKey, json::array()}};
    json& list = record[kListKey];
    // Question and date together identify an entry: a second answer for the same day replaces the
    // first, while another day adds an entry.
    auto same = std::find_if(list.begin(), list.end(), [&](const json& a) {
      return a.value("question_index", -1) == *question && a.value("local_date", "") == dateText;
    });
    if (same != list.end())
      (*same)["answer_index"] = *answer;
    else
      list.push_back({{"local_date", dateText}, {"question_index", *question}, {"answer_index", *answer}});
    // Counts saves, not entries: sending the same answer again with the counter at 4 still stores
    // 5.
    counter = Counter(&record) + 1;
    record[kCounterKey] = counter;
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply({{wire::kSaveCounterKey, counter}});
}

Reply AllAnswers(State& state, const RoadCaller& caller) {
  // These defaults stand when the user has no record yet, so the client gets an empty list and
  // counter 0 and no error.
  json answer = {{"daily_question_answers", json::array()}, {kCounterKey, 0}};
  state.Read([&](const Records& doc) {
    const json* record = doc.Find(kSectionKey, kAnswersName, caller.user_id);
    if (!record || !record->is_object()) return;
    answer[kCounterKey] = Counter(record);
    if (auto it = record->find(kListKey); it != record->end() && it->is_array()) answer["daily_question_answers"] = *it;
  });
  return JsonReply(answer);
}

// One player's answers of the recent days, newest date per question.
using DayAnswers = std::array<int, wire::kQuestionCount>;
// Slot q holds the answer to question q, or -1 where none falls in the window. Both ends of the
// window count. With a question answered on the 4th and on the 5th, the 5th wins whatever the
// order in the list.
DayAnswers RecentAnswers(const json& record, const std::string& fromDate, const std::string& toDate) {
  DayAnswers out;
  out.fill(-1);
  std::array<std::string, wire::kQuestionCount> dates;
  auto it = record.find(kListKey);
  if (it == record.end() || !it->is_array()) return out;
  for (const json& a : *it) {
    if (!a.is_object()) continue;
    const int q = a.value("question_index", -1);
    const std::string d = a.value("local_date", "");
    if (q < 0 || q >= wire::kQuestionCount || d < fromDate || d > toDate || d < dates[static_cast<size_t>(q)])
      continue;
    dates[static_cast<size_t>(q)] = d;
    out[static_cast<size_t>(q)] = a.value("answer_index", -1);
  }
  return out;
}

// No stored settings means false, so a player who never saved any is counted in the shares and
// shown to friends.
bool Flag(const Records& doc, const std::string& userId, const char* name) {
  const json* flags = doc.Find(kSettingsSectionKey, kSettingsUsersName, userId);
  return flags && flags->is_object() && flags->value(name, false);
}

int CountryOf(const Records& doc, const std::string& userId) {
  const json* user = doc.Find("app_routes", "users", userId);
  if (!user || !user->is_object()) return 0;
  auto it = user->find("country_id");
  return it != user->end() && it->is_number_integer() ? it->get<int>() : 0;
}

// Shares in per cent of every (question, answer) pair, each pair once.
json Shares(const std::vector<DayAnswers>& players) {
  json out = json::array();
  for (int q = 0; q < wire::kQuestionCount; ++q) {
    std::vector<int> counts(static_cast<size_t>(wire::AnswerCount(q)), 0);
    int total = 0;
    for (const DayAnswers& p : players) {
      const int a = p[static_cast<size_t>(q)];
      if (a < 0 || a >= wire::AnswerCount(q)) continue;
      ++counts[static_cast<size_t>(a)];
      ++total;
    }
    // Answers 0, 0, 1 and -1 from four players make total 3 and shares of about 66.7 and 33.3.
    // Pairs nobody chose are still listed with 0, and a question without answers gets 0
    // throughout, which avoids a division by zero.
    for (int a = 0; a < wire::AnswerCount(q); ++a)
      out.push_back({{"question_index", q},
                     {"answer_index", a},
                     {"percentage", total ? 100.0 * counts[static_cast<size_t>(a)] / total : 0.0}});
  }
  return out;
}

// A friend who hides answers gets no row at all, while one without recent answers gets a row of
// -1. The flag for global data plays no part here, so a player kept out of the shares can still
// appear to friends.
json FriendRows(const Records& doc, const std::string& userId, const std::string& from, const std::string& to) {
  json rows = json::array();
  const json* friends = doc.Find(kSectionKey, kFriendsName, userId);
  if (!friends || !friends->is_array()) return rows;
  for (const json& f : *friends) {
    const std::string id = f.value("user_id", "");
    if (id.empty() || Flag(doc, id, settings::kFieldHideAnswersFromFriends)) continue;
    const json* record = doc.Find(kSectionKey, kAnswersName, id);
    DayAnswers answers = RecentAnswers(record && record->is_object() ? *record : json::object(), from, to);
    json row = {{"user_id", id},
                {"profile_name", f.value("profile_name", "")},
                {"photo_url", f.value("photo_url", "")},
                {"public_profile_url", f.value("public_profile_url", "")}};
    for (int q = 0; q < wire::kQuestionCount; ++q)
      row["question_" + std::to_string(q) + "_answer"] = answers[static_cast<size_t>(q)];
    rows.push_back(std::move(row));
  }
  return rows;
}

Reply GlobalAnswers(State& state, const RoadCaller& caller, int64_t nowMs) {
  // "Today" differs by zone: the last two local days any player may be in.
  const eng::DateTime latest = LatestLocalDate(nowMs);
  // RecentAnswers includes both ends, so three dates count. At 11:00 UTC on the 5th they are the
  // 4th, 5th and 6th; a clock 12 hours behind UTC still shows the 4th then.
  const std::string to = DateText(latest), from = DateText(latest.AddDays(-2));
  json answer;
  state.Read([&](const Records& doc) {
    const int country = CountryOf(doc, caller.user_id);
    std::vector<DayAnswers> all, local;
    doc.Each(kSectionKey, kAnswersName, [&](const std::string& id, const json& record) {
      // Tested before either list is filled, so the player is missing from the country shares too.
      // The caller gets no exception.
      if (!record.is_object() || Flag(doc, id, settings::kFieldKeepAnswersOutOfGlobalData)) return;
      DayAnswers answers = RecentAnswers(record, from, to);
      all.push_back(answers);
      // Country 0 means none; without the first test, all players lacking a country would be
      // compared as one group.
      if (country != 0 && CountryOf(doc, id) == country) local.push_back(answers);
    });
    answer = {{"daily_question_answers_global", Shares(all)},
              {"daily_question_answers_for_country", Shares(local)},
              {"daily_question_answers_for_country_name", ""},
              {"daily_question_answers_for_country_id", country ? std::to_string(country) : ""},
              {"daily_question_answers_for_country_localization_key",
               country ? "country_name_" + std::to_string(country) : ""},
              {"daily_question_answers_of_friends", FriendRows(doc, caller.user_id, from, to)}};
  });
  return JsonReply(answer);
}

}  // namespace

void RegisterDailyQuestionRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                                 DailyQuestionRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  State& state = server.state();
  auto now = options.nowMs;
  AddSignedInAppRoute(server, gate, wire::kAnswerPath,
                      [&state, now](const Request& r, const RoadCaller& c) { return SaveAnswer(state, r, c, now()); });
  AddSignedInAppRoute(server, gate, wire::kAllAnswersPath,
                      [&state](const Request&, const RoadCaller& c) { return AllAnswers(state, c); });
  AddSignedInAppRoute(server, gate, wire::kGlobalAnswersPath,
                      [&state, now](const Request&, const RoadCaller& c) { return GlobalAnswers(state, c, now()); });
}

// Users without records get all three fields as well, with 0 and false, whereas the objectives'
// counterpart adds nothing for them.
void AddDailyQuestionFieldsToAppUser(const Records& doc, const std::string& userId, json& appUser) {
  appUser["pellowvarne_user"][kCounterKey] = Counter(doc.Find(kSectionKey, kAnswersName, userId));
  const json* flags = doc.Find(kSettingsSectionKey, kSettingsUsersName, userId);
  appUser["pellowvarne_user"][settings::kFieldKeepAnswersOutOfGlobalData] =
      flags && flags->is_object() && flags->value(settings::kFieldKeepAnswersOutOfGlobalData, false);
  appUser["pellowvarne_user"][settings::kFieldHideAnswersFromFriends] =
      flags && flags->is_object() && flags->value(settings::kFieldHideAnswersFromFriends, false);
}

// Replaces the whole list, so an empty vector clears it. Only this user's side is written; the
// friends' own lists stay as they are.
bool SetDailyQuestionFriends(State& state, const std::string& userId, const std::vector<DailyQuestionFriend>& friends) {
  json list = json::array();
  for (const DailyQuestionFriend& f : friends)
    list.push_back({{"user_id", f.user_id},
                    {"profile_name", f.profile_name},
                    {"photo_url", f.photo_url},
                    {"public_profile_url", f.public_profile_url}});
  return state.Update([&](Records& doc) { doc.At(kSectionKey, kFriendsName, userId) = list; });
}

bool SetDailyQuestionCountry(State& state, const std::string& userId, int countryId) {
  // CountryOf looks for a field of this name and takes 0 as no country.
  return state.Update([&](Records& doc) { WebsiteUserRecord(doc, userId)["country_id"] = countryId; });
}

}  // namespace sheep::server
