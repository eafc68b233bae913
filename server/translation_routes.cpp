#include "server/translation_routes.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "protocol/translations.h"
#include "server/clock.h"
#include "server/state.h"
#include "server/tokens.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace translations = protocol::translations;

constexpr const char* kSectionKey = "translation_routes";
constexpr const char* kTextsName = "texts";

// What the stand-in knows before a test or a prepared state sets other texts:
// the countdown units in two languages the app's sheets leave to the server.
const json& BuiltInTexts() {
  static const json texts = {
      {"Turkish",
       {{"time_days_abbreviation", "g"},
        {"time_hours_abbreviation", "sa"},
        {"time_minutes_abbreviation", "dk"},
        {"time_seconds_abbreviation", "sn"}}},
      {"German",
       {{"time_days_abbreviation", "T"},
        {"time_hours_abbreviation", "Std"},
        {"time_minutes_abbreviation", "Min"},
        {"time_seconds_abbreviation", "Sek"}}}};
  return texts;
}

// The text a table holds for a key, or none.
const json* TextIn(const json* table, const std::string& key) {
  if (!table || !table->is_object()) return nullptr;
  auto it = table->find(key);
  return it != table->end() && it->is_string() ? &*it : nullptr;
}

bool CodeFits(const TranslationRouteOptions& options, const std::string& code, int64_t nowMs) {
  return OneTimeCodeFits(options.oneTimeCodeSecret, options.oneTimeCodeStepSeconds, code, nowMs);
}

Reply TranslationsAnswer(const State& state, const TranslationRouteOptions& options, const Request& request) {
  if (!CodeFits(options, request.Field(protocol::kFieldOneTimeCode), options.nowMs()))
    return ErrorAnswer(403, protocol::kCodeInvalidOneTimeCode, "the one-time code does not fit the time");
  json keys = json::parse(request.Field(translations::kFieldKeys), nullptr, false);
  bool listOfTexts = keys.is_array();
  if (listOfTexts)
    for (const json& key : keys) listOfTexts = listOfTexts && key.is_string();
  if (!listOfTexts) return ErrorAnswer(400, translations::kCodeInvalidKeys, "the keys are not a list of texts");

  const std::string language = request.Field(protocol::kFieldLanguage);
  json texts = json::object();
  state.Read([&](const Records& doc) {
    const json* kept = doc.Find(kSectionKey, kTextsName, language);
    auto builtIn = BuiltInTexts().find(language);
    const json* fixed = builtIn != BuiltInTexts().end() ? &*builtIn : nullptr;
    for (const json& key : keys) {
      const std::string name = key.get<std::string>();
      if (const json* text = TextIn(kept, name) ? TextIn(kept, name) : TextIn(fixed, name)) texts[name] = *text;
    }
  });
  return JsonReply({{translations::kAnswerLanguage, language}, {translations::kAnswerTexts, texts}});
}

}  // namespace

void RegisterTranslationRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, TranslationRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto shared = std::make_shared<const TranslationRouteOptions>(std::move(options));
  State& state = server.state();
  using Kind = LocalServer::Kind;
  auto through = [gate](Kind kind, Handler handler) { return gate ? gate->Guard(kind, std::move(handler)) : handler; };
  auto answer = [&state, shared](const Request& r) { return TranslationsAnswer(state, *shared, r); };
  server.AddWebsiteRoute(translations::kTranslationsPath, through(Kind::Website, answer));
  server.AddAppRoute(translations::kTranslationsPath, through(Kind::App, answer));
}

bool SetTranslations(State& state, const std::string& language, const std::map<std::string, std::string>& texts) {
  return state.Update([&](Records& doc) {
    json& table = doc.At(kSectionKey, kTextsName, language);
    if (!table.is_object()) table = json::object();
    for (const auto& [key, text] : texts) table[key] = text;
  });
}

}  // namespace sheep::server
