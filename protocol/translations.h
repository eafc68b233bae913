#pragma once
// The translations call, answered by every website and application server:
// texts for keys the app's sheets lack. Like general info it carries no
// tokens; the one-time code of common.h stands in for them.
#include "protocol/common.h"

namespace protocol::translations {

inline constexpr const char* kTranslationsPath = "/localization/translations";
using protocol::kFieldOneTimeCode;
// The language the texts are wanted in.
using protocol::kFieldLanguage;
// The keys wanted, as a JSON list of texts.
inline constexpr const char* kFieldKeys = "keys";
// A keys field that is not a JSON list of texts.
inline constexpr const char* kCodeInvalidKeys = "invalid_keys";

// Answer: {"localization_language": LANGUAGE, "localized_text": {KEY: TEXT, ...}},
// holding only the keys the server has a text for.
inline constexpr const char* kAnswerLanguage = "localization_language";
inline constexpr const char* kAnswerTexts = "localized_text";

}  // namespace protocol::translations
