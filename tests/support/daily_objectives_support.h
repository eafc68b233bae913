#pragma once
// One objective of the list, as the tests write them.
#include <cstdint>

#include "daily/daily_records.h"

namespace testing_support {

inline sheep::DailyObjectivesListObject Obj(int id, int type, int category, int64_t current, int64_t target,
                                            bool collected = false, int secondary = 0) {
  sheep::DailyObjectivesListObject o;
  o.objective_id = id;
  o.objective_type = type;
  o.time_category = category;
  o.current_score = current;
  o.target_score = target;
  o.collected = collected;
  o.secondary_type = secondary;
  return o;
}

}  // namespace testing_support
