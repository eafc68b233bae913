#pragma once
// Records of the texts the server supplies for keys the sheets lack, as the
// player data keeps them and as the server answers.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/base/date_time.h"
#include "engine/base/json_fields.h"

namespace sheep {

// One server text; `save_time` is device local and kept for the record only.
struct OnAirLocalizationObject {
  eng::DateTime save_time;
  std::string text;

  OnAirLocalizationObject() = default;
  OnAirLocalizationObject(eng::DateTime save_time_, std::string text_)
      : save_time(save_time_), text(std::move(text_)) {}
};
ENG_JSON_FIELDS(OnAirLocalizationObject, save_time, text)

// A key the server did not translate: when it was last asked (device local) and how often.
struct ReturnedNullTranslationObject {
  eng::DateTime last_ask_time;
  int32_t ask_count = 0;

  ReturnedNullTranslationObject() = default;
  ReturnedNullTranslationObject(eng::DateTime last_ask_time_, int32_t ask_count_)
      : last_ask_time(last_ask_time_), ask_count(ask_count_) {}
};
ENG_JSON_FIELDS(ReturnedNullTranslationObject, last_ask_time, ask_count)

// The translations call's answer.
struct OnAirLocalizationCallResult {
  std::string localization_language;
  std::map<std::string, std::string> localized_text;
};
ENG_JSON_FIELDS(OnAirLocalizationCallResult, localization_language, localized_text)

}  // namespace sheep
