// The general-info poll: no tokens, a one-time code instead; its answer sets
// the server clock, tells the required and suggested app versions and carries
// the maintenance entries. Neither the code nor the secret is logged.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/client_secrets_settings.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/random.h"
#include "engine/core/log.h"
#include "engine/native/browser.h"
#include "engine/native/device_info.h"
#include "engine/runtime/engine.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {

using namespace account_calls;

namespace {

// An app version of two parts gets this third one.
constexpr const char* kVersionFiller = "0";
// 9999-12-31 in Unix ms: server times beyond it are not times.
constexpr int64_t kLatestUnixMs = 253'402'300'799'999;
constexpr const char* kStorePageLink = "https://play.google.com/store/apps/details?id=";

// Dialog texts.
constexpr const char* kVersionPlaceholder = "{app_version}";
constexpr const char* kRequiredPlaceholder = "{required_version}";
constexpr const char* kSuggestedPlaceholder = "{suggested_version}";
constexpr const char* kRequiredHeader = "Update required";
constexpr const char* kRequiredHeaderKey = "update_required_header";
constexpr const char* kRequiredText =
    "Version {app_version} can no longer play. Please update to version {required_version} or later.";
constexpr const char* kRequiredTextKey = "update_required_text";
constexpr const char* kRequiredNote = "Your flock and your progress stay as they are.";
constexpr const char* kRequiredNoteKey = "update_required_note";
constexpr const char* kSuggestedHeader = "Update available";
constexpr const char* kSuggestedHeaderKey = "update_suggested_header";
constexpr const char* kSuggestedText = "You play version {app_version}. Version {suggested_version} is ready for you.";
constexpr const char* kSuggestedTextKey = "update_suggested_text";
constexpr const char* kSuggestedNote = "Update now for the newest sheep and fixes.";
constexpr const char* kSuggestedNoteKey = "update_suggested_note";
constexpr const char* kUpdateButton = "Update";
constexpr const char* kUpdateButtonKey = "update_button";
constexpr const char* kLaterButton = "Not now";
constexpr const char* kLaterButtonKey = "dialog_button_not_now";

struct Version {
  int64_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const Version&) const = default;
};

int64_t WholeNumberOr0(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// Missing parts count as 0, as do parts that are not whole numbers.
Version ParseVersion(std::string_view text, bool appOwn) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (appOwn && parts.size() == 2) parts.push_back(kVersionFiller);
  Version v;
  int64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (size_t i = 0; i < 3 && i < parts.size(); ++i) *fields[i] = WholeNumberOr0(parts[i]);
  return v;
}

}  // namespace

void UserBaseFunctionsScript::CreateOneTimeCodeGenerator() { totp_for_first_call.emplace(ClientSecretsSettings::Load()); }

eng::Task<> UserBaseFunctionsScript::GeneralInfoRoutine() {
  MainScript* hub = mainscript.get();
  if (!hub) {
    Note("general info: no hub set; not polled");
    co_return;
  }
  if (!totp_for_first_call) CreateOneTimeCodeGenerator();
  std::string code = totp_for_first_call->CodeAt(eng::Time::DeviceUtcMs() / 1000);
  float t0 = static_cast<float>(eng::Time::realtimeSinceStartup());

  // Every configured address, also those that maintenance excludes.
  std::vector<std::string> servers = hub->websiteserverurl_array_predifined_live;
  servers.insert(servers.end(), hub->appserverurl_array_predifined_live.begin(),
                 hub->appserverurl_array_predifined_live.end());
  size_t index = servers.empty() ? 0 : static_cast<size_t>(eng::GameRandom().Range(0, 2)) % servers.size();

  eng::NameValues form{{kFieldOneTimeCode, code}};
  for (auto& field : AppFields(*hub)) form.push_back(std::move(field));
  ServerCallPolicy policy{.label = "general info", .servers = std::move(servers), .first = index,
                          .path = kGeneralInfoPath};
  ServerCallOutcome sent = co_await PostInTurn(std::move(policy), std::move(form));
  std::string answer = sent.answered ? std::move(sent.response.body) : std::string();
  if (answer.empty()) {
    Note("general info: no answer; the server clock keeps its value");
    co_return;
  }

  // The answer arrived about half the round trip after the server wrote its time.
  int64_t serverMs = WholeNumberOr0(GetJsonValueByPath(answer, kServerTimePath).value_or(""));
  if (serverMs != 0 && std::llabs(serverMs) <= kLatestUnixMs) {
    float halfTripMs = (static_cast<float>(eng::Time::realtimeSinceStartup()) - t0) * 0.5f * 1000.0f;
    SetServerClock(serverMs + static_cast<int64_t>(std::nearbyint(halfTripMs)));
  } else {
    if (serverMs != 0) Note("general info: the server time is out of range");
    SetServerClock(eng::Time::DeviceUtcMs());
  }
  Note("general info: server clock " + std::to_string(unix_time_when_started) + " ms at real time " +
       std::to_string(local_real_time_since_startup_when_datetime_from_server_updated) + " s");

  std::string appVersion = eng::Device().appVersion;
  Version app = ParseVersion(appVersion, true);
  auto required = GetJsonValueByPath(answer, kRequiredVersionPath);
  if (required && !required->empty() && app < ParseVersion(*required, false)) {
    Note("general info: app version " + appVersion + " is below the required " + *required);
    OpenUpdateDialog(true, appVersion, *required);
  }
  auto suggested = GetJsonValueByPath(answer, kSuggestedVersionPath);
  if (suggested && !suggested->empty() && app < ParseVersion(*suggested, false)) {
    PlayerData* data = Data();
    if (data && data->ignored_suggested_app_version && *data->ignored_suggested_app_version == *suggested)
      Note("general info: suggested version " + *suggested + " was ignored by the player");
    else
      OpenUpdateDialog(false, appVersion, *suggested);
  }

  GeneralInfoFromTolvernAppsResult info;
  if (!ReadServerAnswer(answer, info)) {
    Note("general info: the answer is not a JSON object; the maintenance entries stay as they were");
    co_return;
  }
  current_maintenance_info = std::move(info.maintenance_info);
  ApplyMaintenanceInfo();

  if (!websiteApiConnectionsWorking) {
    websiteApiConnectionsWorking = true;
    RetryFailedRequestsFor(ServerTypeWebsite);
    if (!maintenanceErrorShown) connectionErrorShown = false;
  }
}

void UserBaseFunctionsScript::OpenUpdateDialog(bool required, const std::string& appVersion,
                                               const std::string& serverVersion) {
  const char* what = required ? "update-required" : "update-suggested";
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) {
    Note(std::string("no dialog builder in the scene; ") + what + " dialog not shown");
    return;
  }
  using Row = TolvernWarningManager_TextObject;
  std::vector<InlineVariableObject> variables{{kVersionPlaceholder, appVersion},
                                              {required ? kRequiredPlaceholder : kSuggestedPlaceholder, serverVersion}};
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, required ? kRequiredHeader : kSuggestedHeader,
                        required ? kRequiredHeaderKey : kSuggestedHeaderKey));
  Row text(TextType::NormalText, required ? kRequiredText : kSuggestedText,
           required ? kRequiredTextKey : kSuggestedTextKey);
  text.inlineVariables = {ParagraphInlineVariableObject(0, variables)};
  rows.emplace_back(std::move(text));
  rows.emplace_back(Row(TextType::NormalText, required ? kRequiredNote : kSuggestedNote,
                        required ? kRequiredNoteKey : kSuggestedNoteKey));
  std::string storePage = kStorePageLink + hub->appid;
  // The required update has no way out: its button leaves the dialog open.
  rows.emplace_back(Row(TextType::WhiteButton, kUpdateButton, kUpdateButtonKey, {},
                        [storePage] { eng::OpenInBrowser(storePage); }, !required));
  if (!required) {
    eng::Ref<MainScript> hubRef = hub;
    std::string ignored = serverVersion;
    rows.emplace_back(Row(TextType::GrayButton, kLaterButton, kLaterButtonKey, {},
                          [hubRef, ignored] {
                            if (MainScript* h = hubRef.get()) h->GetPlayerData().ignored_suggested_app_version = ignored;
                          },
                          true));
  }
  Note(std::string(what) + " dialog shown");
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

}  // namespace sheep
