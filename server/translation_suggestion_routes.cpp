#include "server/translation_suggestion_routes.h"

#include <utility>

#include "protocol/translation_suggestions.h"
#include "server/app_route_helpers.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace suggestions = protocol::translation_suggestions;

constexpr const char* kSectionKey = "translation_suggestion_routes";
constexpr const char* kUsersName = "users";

// Wire field of each record member, in one place for writing and reading.
struct FieldOfRecord {
  const char* wire;
  std::string TranslationSuggestion::*member;
};
constexpr FieldOfRecord kFields[] = {
    {suggestions::kFieldLocalizationKey, &TranslationSuggestion::localization_key},
    {suggestions::kFieldEnglishText, &TranslationSuggestion::english_text},
    {suggestions::kFieldCurrentTranslation, &TranslationSuggestion::current_translation},
    {suggestions::kFieldLanguage, &TranslationSuggestion::language},
    {suggestions::kFieldSuggestedText, &TranslationSuggestion::suggested_text},
    {suggestions::kFieldObjectPath, &TranslationSuggestion::object_path},
    {suggestions::kFieldSource, &TranslationSuggestion::source},
    {suggestions::kFieldDescription, &TranslationSuggestion::description},
};

Reply KeepSuggestion(State& state, const Request& request, const RoadCaller& caller) {
  json record = json::object();
  for (const FieldOfRecord& f : kFields) record[f.wire] = request.Field(f.wire);
  for (const char* needed : {suggestions::kFieldLocalizationKey, suggestions::kFieldLanguage,
                             suggestions::kFieldSuggestedText})
    if (record[needed].get<std::string>().empty())
      return ErrorAnswer(400, suggestions::kCodeInvalidSuggestion, "key, language and suggestion are needed");
  bool kept = state.Update([&](Records& doc) {
    json& list = doc.At(kSectionKey, kUsersName, caller.user_id);
    if (!list.is_array()) list = json::array();
    list.push_back(record);
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply({{protocol::kSuccessPath, protocol::kSuccessMarker}});
}

}  // namespace

void RegisterTranslationSuggestionRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  State& state = server.state();
  CallerHandler keep = [&state](const Request& r, const RoadCaller& c) { return KeepSuggestion(state, r, c); };
  server.AddWebsiteRoute(suggestions::kSuggestionPath,
                         SignedInHandler(state, gate, LocalServer::Kind::Website, std::move(keep)),
                         RouteOptions{.postOnly = true});
}

std::vector<TranslationSuggestion> TranslationSuggestionsOf(const State& state, const std::string& userId) {
  std::vector<TranslationSuggestion> out;
  state.Read([&](const Records& doc) {
    const json* list = doc.Find(kSectionKey, kUsersName, userId);
    if (!list || !list->is_array()) return;
    for (const json& record : *list) {
      TranslationSuggestion& s = out.emplace_back();
      for (const FieldOfRecord& f : kFields) s.*f.member = record.value(f.wire, std::string());
    }
  });
  return out;
}

}  // namespace sheep::server
