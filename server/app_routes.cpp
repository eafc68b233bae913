/*
 * Serves the calls a client makes while starting up: the website's user check, the general info on
 * both servers, the app's first call and the reactivation of a deleted app account. All of them
 * work on one section of the state, with "users" keyed by user id, "app_accounts" by user and app,
 * and "general" for versions and maintenance. Handlers copy what they need inside a state change
 * or read and build the answer afterwards. The functions at the end give other routes and tools
 * access to the same records.
 */
#include "server/app_routes.h"

#include <optional>
#include <string_view>
#include <utility>

#include "engine/base/date_time.h"
#include "protocol/application.h"
#include "protocol/website.h"
#include "server/app_route_helpers.h"
#include "server/barn_routes.h"
#include "server/cert_routes.h"
#include "server/clock.h"
#include "server/daily_question_routes.h"
#include "server/daily_objectives.h"
#include "server/decoration_routes.h"
#include "server/farm_state.h"
#include "server/game_session_routes.h"
#include "server/light_bulb_cabinet_routes.h"
#include "server/maintenance_routes.h"
#include "server/market_offer_routes.h"
#include "server/purchase_routes.h"
#include "server/road_batch_routes.h"
#include "server/special_gift_routes.h"
#include "server/supporter_routes.h"
#include "server/tokens.h"
#include "server/music_routes.h"
#include "server/premium_gift_routes.h"
#include "server/trash_routes.h"
#include "server/web_pages_routes.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace website = protocol::website;
namespace application = protocol::application;

constexpr const char* kSectionKey = "app_routes";
// The user check's uid: this prefix, then the user id.
constexpr const char* kWebsiteUidPrefix = "w-";
// Amounts a new app account starts with.
constexpr const char* kStartCash = "500";
// Amounts are kept as text because AppUserAnswer reads them with Text; a stored number would be
// shown as "0".
constexpr const char* kStartGems = "20";

std::string Iso(int64_t ms) { return eng::DateTime::FromUnixMs(ms).ToIso8601(); }

// One user has a separate account per app: user "g12" and app "farm" give "g12|farm".
// AppAccountRecordIn builds the same key, so what other routes credit is what FirstCall serves.
std::string AccountKey(const std::string& userId, const std::string& appId) { return userId + "|" + appId; }

// Missing members and members of another type read as empty, which the callers take as "not set".
// A null record works too, since find() on a json that is no object gives end().
std::string Text(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t WholeNumber(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// UserCheck sends exactly these values; nothing from the user's record is merged in.
json UserSettingsDefaults() {
  return {{"everyone_can_find_me", "yes"},
          {"profile_name_privacy", "everyone"},
          {"birthday_privacy", "nobody"},
          {"account_creation_day_privacy", "everyone"},
          {"profile_picture_privacy", "everyone"},
          {"tolvern_level_and_point_privacy", "everyone"},
          {"achievements_privacy", "everyone"},
          {"used_apps_and_games_privacy", "friends"},
          {"vip_status_privacy", "everyone"},
          {"you_can_link_warning_shown", "no"},
          {"parental_setting_no_purchases", false},
          {"parental_setting_no_other_users", false},
          {"parental_setting_no_web_pages", false},
          {"parental_setting_no_rewarded_ads", false},
          {"parental_setting_set_under_18", false},
          {"username_profanity_state", 0},
          {"full_name_profanity_state", 0},
          {"visible_name_profanity_state", 0},
          {"profile_photo_profanity_state", 0}};
}

Reply UserCheck(State& state, const Request& request, const RoadCaller& caller, int64_t now) {
  std::string appId = request.Field(protocol::kFieldAppId);
  // A substring search, so the item is found wherever it stands in the field, also among others.
  bool wantsAppInfo = request.Field(website::kFieldInclude).find(website::kIncludeItem) != std::string::npos;
  bool wantsWebviewKey = request.Field(website::kFieldWebviewKeyRequest) == website::kWebviewKeyRequestValue;
  // Made before the change because two places need it: KeepWebviewKey inside the change and the
  // answer, which is where the client receives the key itself.
  std::string webviewKey = wantsWebviewKey ? RandomHex(website::kWebviewKeyPrefix, 24) : "";

  json user;
  bool firstCheck = false;
  std::string problem;
  json appAccount;
  bool kept = state.Update([&](Records& doc) {
    json& record = doc.At(kSectionKey, "users", caller.user_id);
    if (!record.is_object()) record = json::object();
    problem = Text(record, "problem_code");
    // Leaves before `checked_before` is set, so a user stopped by a problem code is still welcomed
    // as new at the first check that succeeds.
    if (!problem.empty()) return;
    // Read before the next line sets the flag. The first check gives the welcome result, later
    // ones the greeting.
    firstCheck = !record.value("checked_before", false);
    record["checked_before"] = true;
    if (!record.contains("time_created")) record["time_created"] = Iso(now);
    if (request.Has(website::kFieldLanguage)) record["language"] = request.Field(website::kFieldLanguage);
    // Copied for the answer, which is built after the change, when the reference into the state
    // should no longer be used.
    user = record;
    // Only a digest is kept: the web-view sign-in compares against it.
    if (wantsWebviewKey) KeepWebviewKey(doc, caller.user_id, webviewKey);
    // Find and not At, because this check only looks; the app account is created by FirstCall.
    if (const json* account = doc.Find(kSectionKey, "app_accounts", AccountKey(caller.user_id, appId)))
      appAccount = *account;
  });
  if (!kept) return NotKeptAnswer();
  if (!problem.empty()) return ErrorAnswer(409, problem, "this account needs attention");

  // Members the record lacks go out as empty text or 0, so the client finds the same fields for a
  // user nobody has described yet. The explicit json::array keeps the settings a list with one
  // object in it.
  json answer = {{"uid", kWebsiteUidPrefix + caller.user_id},
                 {"user_id", caller.user_id},
                 {"user_name", Text(user, "user_name")},
                 {"full_name", Text(user, "full_name")},
                 {"visible_name", Text(user, "visible_name")},
                 {"user_name_tag", Text(user, "user_name_tag")},
                 {"visible_name_tied", Text(user, "visible_name_tied")},
                 {"birthday", Text(user, "birthday")},
                 {"country_id", WholeNumber(user, "country_id")},
                 {"admin_level", WholeNumber(user, "admin_level")},
                 {"points_info", {{"level_str", Text(user, "level_str")}, {"points_str", Text(user, "points_str")}}},
                 {"state", Text(user, "state")},
                 {"user_result", firstCheck ? website::WelcomeUserResult : website::GreetUserResult},
                 {"time_created", Text(user, "time_created")},
                 {"user_settings", json::array({UserSettingsDefaults()})}};
  if (wantsWebviewKey) answer["webview_secret_key"] = webviewKey;
  // Before the first call for this app id there is no account, and the item is left out even if it
  // was asked for.
  if (wantsAppInfo && appAccount.is_object()) {
    answer[website::kIncludeItem] = {{"time_last_login", Text(appAccount, "time_last_login")},
                               {"state", Text(appAccount, "state")},
                               {"app_id", appId},
                               {"time_started", Text(appAccount, "time_started")}};
  }
  return JsonReply(answer);
}

bool CodeFits(const AppRouteOptions& options, const std::string& code, int64_t nowMs) {
  return OneTimeCodeFits(options.oneTimeCodeSecret, options.oneTimeCodeStepSeconds, code, nowMs);
}

Reply GeneralInfoAnswer(const State& state, const AppRouteOptions& options, const Request& request, int64_t now) {
  // This call has no signed-in caller, so the one-time code is what it asks for, checked before
  // the state is read.
  if (!CodeFits(options, request.Field(protocol::kFieldOneTimeCode), now))
    return ErrorAnswer(403, protocol::kCodeInvalidOneTimeCode, "the one-time code does not fit the time");
  json info;
  json extraMaintenance;
  state.Read([&](const Records& doc) {
    // `info` stays null when nothing was stored; the lines below cope with that and then answer no
    // versions.
    if (const json* stored = doc.Find(kSectionKey, "general", "info")) info = *stored;
    extraMaintenance = MaintenanceEntries(doc);
  });
  // Starts as an object so that the answer holds {} and not null when neither version is set.
  json versions = json::object();
  if (!Text(info, "required_version").empty()) versions["required"] = Text(info, "required_version");
  if (!Text(info, "suggested_version").empty()) versions["suggested"] = Text(info, "suggested_version");
  // value() throws on anything but an object, hence the check. A stored value that is no list is
  // replaced next, because push_back would throw on it.
  json maintenance = info.is_object() ? info.value("maintenance_info", json::array()) : json::array();
  if (!maintenance.is_array()) maintenance = json::array();
  // Stored entries come first, then those of MaintenanceEntries; a null or empty result adds
  // nothing.
  for (json& entry : extraMaintenance) maintenance.push_back(std::move(entry));
  return JsonReply({{protocol::kServerTimePath, now}, {"app_versions", versions}, {"maintenance_info", maintenance}});
}

// Needs an object, since value() throws otherwise; FirstCall makes sure of that. Currencies
// without an amount show as "0", so a new account has cash "500", gem "20" and "0" for the other
// three.
json AppUserAnswer(const std::string& userId, const json& account) {
  json currencies = account.value("currencies", json::object());
  auto amount = [&](const char* key) { return Text(currencies, key).empty() ? "0" : Text(currencies, key); };
  return {{"pellowvarne_user",
           {{"user_id", userId},
            {"time_started", Text(account, "time_started")},
            {"time_last_login", Text(account, "time_last_login")}}},
          {"user_currency_info",
           {{"cash", amount("cash")},
            {"gem", amount("gem")},
            {"simple_screw", amount("simple_screw")},
            {"light_bulb", amount("light_bulb")},
            {"wooden_plank", amount("wooden_plank")}}},
          {"allow_in_app_purchases_for_user", true}};
}

Reply FirstCall(State& state, const Request& request, const RoadCaller& caller, int64_t now) {
  std::string key = AccountKey(caller.user_id, request.Field(protocol::kFieldAppId));
  bool deleted = false;
  json account;
  json farmFields = json::object();
  bool kept = state.Update([&](Records& doc) {
    json& record = doc.At(kSectionKey, "app_accounts", key);
    // The start amounts are given only when no record exists yet, so calling again does not refill
    // them.
    if (!record.is_object()) {
      record = {{"state", ""},
                {"time_started", Iso(now)},
                {"currencies", {{"cash", kStartCash}, {"gem", kStartGems}}}};
    }
    // A deleted account is left as it is: no login time, no language and no fields from the
    // features below.
    if (Text(record, "state") == protocol::DeletedAccountState) {
      deleted = true;
      return;
    }
    record["time_last_login"] = Iso(now);
    if (request.Has(application::kFieldLanguage)) record["language"] = request.Field(application::kFieldLanguage);
    // Taken before the calls below, so what they change in the record does not show in this copy;
    // they report through farmFields.
    account = record;
    farmFields = json::object();
    AddFarmFieldsToAppUser(doc, caller.user_id, farmFields);
    AddCertFieldsToAppUser(doc, caller.user_id, farmFields);
    AddRoadBatchFieldsToAppUser(doc, caller.user_id, farmFields);  // after the stars, which it reads
    AddDecorationFieldsToAppUser(doc, caller.user_id, farmFields);
    // Some of these calls take the record itself and others look up their data by user. `record`
    // is used down to the last one, so none of them may remove the app account.
    AddLightBulbCabinetFieldsToAppUser(record, farmFields);
    AddTrashFieldsToAppUser(doc, caller.user_id, farmFields);
    AddGameScoreFieldsToAppUser(doc, caller.user_id, now, farmFields);
    AddDailyQuestionFieldsToAppUser(doc, caller.user_id, farmFields);
    AddDailyObjectivesFieldsToAppUser(doc, caller.user_id, farmFields);
    AddMusicFieldsToAppUser(record, farmFields);
    // Must run before the next call, which reads the same record and would otherwise still see the
    // lapsed period.
    EndLapsedPremium(record, now);  // a period that ran out is served as the last ended subscription
    AddPurchaseFieldsToAppUser(record, farmFields);  // premium state and whether the account may buy
    AddBarnFieldsToAppUser(doc, caller.user_id, farmFields);  // the barn's two save counters
    AddPremiumGiftFieldsToAppUser(record, farmFields);
    AddMarketOfferFieldsToAppUser(doc, caller.user_id, now, farmFields);
    AddSupporterFieldsToAppUser(record, farmFields);
    AddGiftFieldsToAppUser(record, farmFields);
  });
  if (!kept) return NotKeptAnswer();
  if (deleted) return ErrorAnswer(403, application::AppAccountDeletedErrorCode, "the app account was deleted");
  json answer = AppUserAnswer(caller.user_id, account);
  // merge_patch merges nested objects, so a feature can add to "user_currency_info" without
  // dropping the amounts already there. An equal key is overwritten, and a null would remove the
  // key from the answer.
  answer.merge_patch(farmFields);  // the farm's and the scores' save counters, table versions and wipe date
  return JsonReply(answer);
}

Reply Reactivate(State& state, const Request& request, const RoadCaller& caller) {
  std::string key = AccountKey(caller.user_id, request.Field(protocol::kFieldAppId));
  bool kept = state.Update([&](Records& doc) {
    // Looks first, so that reactivating an unknown account does not create one, and a state other
    // than deleted is kept. The answer is success in those cases too, so repeating the call does
    // no harm. The rest of the record, currencies included, is untouched, and FirstCall then
    // serves it again.
    const json* found = doc.Find(kSectionKey, "app_accounts", key);
    if (found && found->is_object() && Text(*found, "state") == protocol::DeletedAccountState)
      doc.At(kSectionKey, "app_accounts", key)["state"] = "";
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply({{protocol::kSuccessPath, protocol::kSuccessMarker}});
}

}  // namespace

void RegisterAppRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, AppRouteOptions options) {
  // Filled in before the options become constant, so the handlers can call nowMs without checking
  // it.
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto shared = std::make_shared<const AppRouteOptions>(std::move(options));
  State& state = server.state();
  using Kind = LocalServer::Kind;
  // Without a gate the handler is registered as it is.
  auto through = [gate](Kind kind, Handler handler) { return gate ? gate->Guard(kind, std::move(handler)) : handler; };
  // The caller is checked before the gate looks for a kept answer.
  auto signedIn = [gate, &state](Kind kind, CallerHandler handler) {
    return SignedInHandler(state, gate, kind, std::move(handler));
  };
  constexpr RouteOptions kChanges{.postOnly = true};

  server.AddWebsiteRoute(website::kUserCheckPath,
                         signedIn(Kind::Website,
                                  [&state, shared](const Request& r, const RoadCaller& c) {
                                    return UserCheck(state, r, c, shared->nowMs());
                                  }),
                         kChanges);
  auto generalInfo = [&state, shared](const Request& r) {
    return GeneralInfoAnswer(state, *shared, r, shared->nowMs());
  };
  // The same handler serves both servers but is guarded under each server's own kind. It changes
  // nothing, so it is not limited to POST.
  server.AddWebsiteRoute(protocol::kGeneralInfoPath, through(Kind::Website, generalInfo));
  server.AddAppRoute(protocol::kGeneralInfoPath, through(Kind::App, generalInfo));
  server.AddAppRoute(application::kFirstCallPath,
                     signedIn(Kind::App,
                              [&state, shared](const Request& r, const RoadCaller& c) {
                                return FirstCall(state, r, c, shared->nowMs());
                              }),
                     kChanges);
  server.AddWebsiteRoute(website::kReactivationPath,
                         signedIn(Kind::Website,
                                  [&state](const Request& r, const RoadCaller& c) { return Reactivate(state, r, c); }),
                         kChanges);
}

// Gives the bare slot, which need not hold an object yet; WebsiteUserRecord below makes sure it
// does. The reference points into the state, so use it only inside the change that supplied `doc`.
json& UserRecordIn(Records& doc, const std::string& userId) { return doc.At(kSectionKey, "users", userId); }

// Callers must check for an object before adding members, as TakeReward does.
json& AppAccountRecordIn(Records& doc, const std::string& userId, const std::string& appId) {
  return doc.At(kSectionKey, "app_accounts", AccountKey(userId, appId));
}

// Sets only the fields named here; `checked_before`, `time_created` and `language` stay. A
// non-empty problem code makes the user's next check answer 409, and an empty one lifts that.
void SetWebsiteUser(State& state, const std::string& userId, const WebsiteUser& user) {
  state.Update([&](Records& doc) {
    json& record = doc.At(kSectionKey, "users", userId);
    if (!record.is_object()) record = json::object();
    record["user_name"] = user.user_name;
    record["full_name"] = user.full_name;
    record["visible_name"] = user.visible_name;
    record["state"] = user.state;
    record["problem_code"] = user.problem_code;
    record["user_name_tag"] = user.user_name_tag;
    record["visible_name_tied"] = user.visible_name_tied;
    record["birthday"] = user.birthday;
    record["level_str"] = user.level_str;
    record["points_str"] = user.points_str;
    record["country_id"] = user.country_id;
    record["admin_level"] = user.admin_level;
  });
}

json& WebsiteUserRecord(Records& doc, const std::string& userId) {
  json& record = doc.At(kSectionKey, "users", userId);
  if (!record.is_object()) record = json::object();
  return record;
}

// An account first created here holds only its state. FirstCall then finds an existing record and
// adds no start amounts.
void SetAppAccountState(State& state, const std::string& userId, const std::string& appId,
                        const std::string& accountState) {
  state.Update([&](Records& doc) {
    json& record = doc.At(kSectionKey, "app_accounts", AccountKey(userId, appId));
    if (!record.is_object()) record = json::object();
    record["state"] = accountState;
  });
}

// Empty both for an account in its normal state and for one that does not exist.
std::string AppAccountState(const State& state, const std::string& userId, const std::string& appId) {
  std::string result;
  state.Read([&](const Records& doc) {
    if (const json* record = doc.Find(kSectionKey, "app_accounts", AccountKey(userId, appId)))
      result = Text(*record, "state");
  });
  return result;
}

// Replaces the whole entry: a version left empty in `info` clears the stored one and then
// disappears from the general info answer.
void SetGeneralInfo(State& state, const GeneralInfo& info) {
  state.Update([&](Records& doc) {
    doc.At(kSectionKey, "general", "info") = {{"required_version", info.required_version},
                                       {"suggested_version", info.suggested_version},
                                       {"maintenance_info", info.maintenance_info}};
  });
}

}  // namespace sheep::server
