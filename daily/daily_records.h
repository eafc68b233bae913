#pragma once
// Daily question and objectives records that the player data holds; kept whole
// as JSON until the daily subsystem gives them their own fields.
#include "engine/base/json_fields.h"

namespace sheep {

using DailyQuestionAnswerObject = eng::json::Json;
using GlobalDailyAnswersCallResult = eng::json::Json;
using DailyObjectivesListResult = eng::json::Json;

}  // namespace sheep
