/*
 * Saves the caller's two privacy flags for the daily questions and reads them back. SaveSettings
 * answers the route and FindDailyQuestionSettings hands the flags to callers in the server, while
 * daily_question_routes.cpp looks at the same stored record directly.
 */
#include "server/daily_settings_routes.h"

#include <utility>

#include "protocol/daily_settings.h"
#include "server/app_route_helpers.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace daily = protocol::daily_settings;

// daily_question_routes.cpp repeats this name and the next to find the flags, so a change here has
// to be made there too.
constexpr const char* kSectionKey = "daily_settings_routes";
constexpr const char* kUsersName = "users";

// "true" or "false"; anything else is refused rather than read as false.
std::optional<bool> Flag(const Request& request, const char* name) {
  std::string text = request.Field(name);
  if (text == daily::kTrue) return true;
  if (text == daily::kFalse) return false;
  return std::nullopt;
}

Reply SaveSettings(State& state, const Request& request, const RoadCaller& caller) {
  std::optional<bool> keepOut = Flag(request, daily::kFieldKeepAnswersOutOfGlobalData);
  std::optional<bool> hide = Flag(request, daily::kFieldHideAnswersFromFriends);
  // Both are required because the record below is written as a whole; a request with only one
  // readable flag leaves the stored pair untouched.
  if (!keepOut || !hide) return ErrorAnswer(400, daily::kCodeInvalidSettings, "both flags must be true or false");
  bool kept = state.Update([&](Records& doc) {
    doc.At(kSectionKey, kUsersName, caller.user_id) = {{daily::kFieldKeepAnswersOutOfGlobalData, *keepOut},
                                                            {daily::kFieldHideAnswersFromFriends, *hide}};
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply({{protocol::kSuccessPath, protocol::kSuccessMarker}});
}

}  // namespace

void RegisterDailySettingsRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  State& state = server.state();
  AddSignedInAppRoute(server, gate, daily::kSettingsPath,
                      [&state](const Request& r, const RoadCaller& c) { return SaveSettings(state, r, c); });
}

// Empty when the user has no settings record, which differs from a saved pair of false flags.
// Within a record, a missing flag reads as false.
std::optional<DailyQuestionSettings> FindDailyQuestionSettings(const State& state, const std::string& userId) {
  std::optional<DailyQuestionSettings> found;
  state.Read([&](const Records& doc) {
    const json* record = doc.Find(kSectionKey, kUsersName, userId);
    if (!record || !record->is_object()) return;
    found.emplace();
    found->keep_answers_out_of_global_daily_questions_data =
        record->value(daily::kFieldKeepAnswersOutOfGlobalData, false);
    found->hide_daily_question_answers_from_friends = record->value(daily::kFieldHideAnswersFromFriends, false);
  });
  return found;
}

}  // namespace sheep::server
