#pragma once
// A player's suggestion for a better translation of one text (website,
// signed in). The server keeps it for the translators and answers success.
#include "protocol/common.h"

namespace protocol::translation_suggestions {

inline constexpr const char* kSuggestionPath = "/localization/suggestions";
inline constexpr const char* kFieldLocalizationKey = "localization_key";
inline constexpr const char* kFieldEnglishText = "english_text";
inline constexpr const char* kFieldCurrentTranslation = "current_translation";
inline constexpr const char* kFieldLanguage = "language";
inline constexpr const char* kFieldSuggestedText = "suggested_text";
inline constexpr const char* kFieldObjectPath = "object_path";
// Where in the app the suggestion was made.
inline constexpr const char* kFieldSource = "source";
inline constexpr const char* kSourceInAppTool = "in_app_suggestion_tool";
inline constexpr const char* kFieldDescription = "description";
// No key, language or suggested text.
inline constexpr const char* kCodeInvalidSuggestion = "invalid_suggestion";

}  // namespace protocol::translation_suggestions
