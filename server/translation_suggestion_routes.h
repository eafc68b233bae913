#pragma once
// Translation suggestions (website, signed in): each accepted suggestion is
// kept under the caller's user id, in the order received.
#include <memory>
#include <string>
#include <vector>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

// Routes go through `gate` when one is given (control scripts, at-most-once rule).
void RegisterTranslationSuggestionRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr);

struct TranslationSuggestion {
  std::string localization_key, english_text, current_translation, language, suggested_text, object_path, source,
      description;
};
// The suggestions a user has sent (tests, tools), oldest first.
std::vector<TranslationSuggestion> TranslationSuggestionsOf(const State& state, const std::string& userId);

}  // namespace sheep::server
