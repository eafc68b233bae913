#pragma once
// The daily question's privacy settings (application server, signed in): the
// caller's two flags, kept by user id. Both flags come in every call.
#include <memory>
#include <optional>
#include <string>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

// Routes go through `gate` when one is given (control scripts, at-most-once rule).
void RegisterDailySettingsRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr);

struct DailyQuestionSettings {
  bool keep_answers_out_of_global_daily_questions_data = false;
  bool hide_daily_question_answers_from_friends = false;
};
// The flags a user last saved (tests, tools); none before the first save.
std::optional<DailyQuestionSettings> FindDailyQuestionSettings(const State& state, const std::string& userId);

}  // namespace sheep::server
