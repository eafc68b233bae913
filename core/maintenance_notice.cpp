// The maintenance entries put to use: servers under maintenance leave the
// usable lists of the request road, the current servers are chosen again, the
// banner tells when a kind has no server left, and the entries shown now fill
// the settings panel's notice block in a short or a full view.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "ui/set_shown.h"
#include "engine/base/date_time.h"
#include "engine/base/random.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/ui/controls.h"
#include "protocol/maintenance.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localization_start_helper.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {

namespace {

namespace kinds = protocol::maintenance;
using Entry = GeneralInfo_MaintenanceInfo;

constexpr double kReapplySeconds = 60;
// A maintenance this close ahead already takes its server out of use.
constexpr double kExclusionLeadSeconds = 25 * 60;
constexpr size_t kShortViewEntries = 2;

// Segments of the notice: key, English text, and the tags around them.
constexpr const char* kHeadingText = "Server notices";
constexpr const char* kHeadingKey = "maintenance_notice_heading";
constexpr const char* kMoreEntriesText = "...and {count} more";
constexpr const char* kMoreEntriesKey = "maintenance_notice_more_entries";
constexpr const char* kMoreEntriesPlaceholder = "{count}";
constexpr const char* kShowAllText = "Tap to see all details.";
constexpr const char* kShowAllKey = "maintenance_notice_show_all";
constexpr const char* kShowLessText = "Tap to show less.";
constexpr const char* kShowLessKey = "maintenance_notice_show_less";
constexpr const char* kServerLineText = "Server:";
constexpr const char* kServerLineKey = "maintenance_notice_server_line";

constexpr const char* kHeadingTags[] = {"<b><size=110%>", "</size></b>\n"};
constexpr const char* kBold = "<b>";
constexpr const char* kBoldEnd = "</b>";
constexpr const char* kLineEnd = "\n";
constexpr const char* kHintTags[] = {"<size=80%><i>", "</i></size>"};
constexpr const char* kMoreTags[] = {"<i>", "</i>\n"};
constexpr const char* kServerLineTags[] = {"<size=85%>", "</size>\n"};
constexpr const char* kServerIdOpen = " (no. ";
constexpr const char* kServerIdClose = ")";
constexpr const char* kColourEnd = "</b></color>";
constexpr const char* kPlannedColour = "<color=#D98218><b>";
constexpr const char* kUrgentColour = "<color=#C8323C><b>";
constexpr const char* kCriticalWarningColour = "<color=#C8323C><b>";
constexpr const char* kWarningColour = "<color=#2F78C4><b>";

// Remaining times: prefix, the worded duration, suffix.
constexpr const char* kStartsInPrefix = " (starts in ";
constexpr const char* kEndsInPrefix = " (ends in ";
constexpr const char* kUntilPrefix = " (for another ";
constexpr const char* kTimeSuffix = ")";
// Periods of the full view, in the device's local time.
constexpr const char* kPlannedFrom = " (planned from ";
constexpr const char* kPlannedTo = " to ";
constexpr const char* kPlannedClose = ")";
constexpr const char* kPeriodLead = " (from ";
constexpr const char* kRunningMiddle = " until ";
constexpr const char* kEndedMiddle = " to ";
constexpr const char* kEndedClose = ", ended)";

bool IsSet(eng::DateTime t) { return t != eng::DateTime::Min(); }
double SecondsFrom(eng::DateTime from, eng::DateTime to) {
  return static_cast<double>((to - from).count()) / eng::DateTime::kTicksPerSecond;
}
bool IsMaintenanceKind(const Entry& e) {
  return e.maintenance_type == kinds::kTypePlanned || e.maintenance_type == kinds::kTypeUrgent;
}

struct EntryTimes {
  eng::DateTime maintenanceStart, maintenanceEnd, warningStart, warningEnd;
  explicit EntryTimes(const Entry& e)
      : maintenanceStart(ParseServerDateTime(e.maintenance_start_time)),
        maintenanceEnd(ParseServerDateTime(e.maintenance_end_time)),
        warningStart(ParseServerDateTime(e.warning_start_time)),
        warningEnd(ParseServerDateTime(e.warning_end_time)) {}
  bool PeriodUsable() const { return IsSet(maintenanceStart) && IsSet(maintenanceEnd); }
};

bool ExcludesItsServer(const Entry& e, const EntryTimes& t, eng::DateTime now) {
  return e.discourage_clients && !e.resolved && IsMaintenanceKind(e) && IsSet(t.maintenanceStart) &&
         t.maintenanceStart <= now.AddSeconds(kExclusionLeadSeconds) && IsSet(t.maintenanceEnd) &&
         t.maintenanceEnd > now;
}

bool IsShownNow(const Entry& e, const EntryTimes& t, eng::DateTime now) {
  return e.warning_visible && !e.resolved && IsSet(t.warningStart) && t.warningStart <= now && IsSet(t.warningEnd) &&
         t.warningEnd >= now;
}

void RemoveServer(std::vector<std::string>& addresses, const std::string& domain) {
  if (domain.empty()) return;
  for (const char* prefix : kinds::kAddressPrefixes) std::erase(addresses, prefix + domain);
}

// The current server stays while it is usable; else a usable one at random; else none.
void KeepOrChoose(const std::vector<std::string>& usable, std::string& current) {
  if (usable.empty()) {
    current.clear();
  } else if (std::find(usable.begin(), usable.end(), current) == usable.end()) {
    current = usable[static_cast<size_t>(eng::GameRandom().Range(0, static_cast<int>(usable.size())))];
  }
}

std::string Joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& item : list) out += (out.empty() ? "" : ", ") + item;
  return out.empty() ? "none" : out;
}

// At most two units, for a scene without the language start helper.
std::string PlainDuration(double seconds) {
  long minutes = std::max(0L, static_cast<long>(seconds / 60));
  long days = minutes / 1440, hours = minutes / 60 % 24, rest = minutes % 60;
  if (days > 0) return std::to_string(days) + " d " + std::to_string(hours) + " h";
  if (hours > 0) return std::to_string(hours) + " h " + std::to_string(rest) + " min";
  return std::to_string(rest) + " min";
}

// A server date-time as the device's local wall time.
std::string LocalDateText(eng::DateTime utc) {
  eng::DateTime local = eng::ToZone(utc, eng::Time::TimeZone()).value_or(utc);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.Year(), local.Month(), local.Day(),
                local.Hour(), local.Minute());
  return text;
}

// Writes the notice's segments into its paragraph.
class NoticeWriter {
 public:
  NoticeWriter(LocalizedTextParagraph& paragraph, MainScript* hub, eng::DateTime now)
      : p_(paragraph), hub_(hub), now_(now) {
    p_.LocalizationKeys.clear();
    p_.OriginalEnglishTexts.clear();
    p_.add_rich_text_tags.clear();
    p_.inline_variables.clear();
  }

  void Add(const std::string& key, const std::string& english, const std::string& startTag = {},
           const std::string& endTag = {}, std::vector<InlineVariableObject> variables = {}) {
    int index = static_cast<int>(p_.LocalizationKeys.size());
    p_.LocalizationKeys.push_back(key);
    p_.OriginalEnglishTexts.push_back(english);
    if (!startTag.empty() || !endTag.empty()) p_.add_rich_text_tags.emplace_back(index, startTag, endTag);
    if (!variables.empty()) p_.inline_variables.emplace_back(index, std::move(variables));
  }
  void Kind(const Entry& e, const std::string& startTag, const std::string& endTag) {
    Add(e.maintenance_type_localization_key, e.maintenance_type_text, startTag, endTag);
  }
  void Title(const Entry& e, const std::string& startTag, const std::string& endTag) {
    Add(e.title_localization_key, e.title, startTag, endTag);
  }

  std::string RemainingTime(const char* prefix, eng::DateTime to) const {
    double seconds = std::max(0.0, SecondsFrom(now_, to));
    std::string duration;
    if (LocalizationStartHelper* helper = hub_ ? hub_->localizationStartHelper.get() : nullptr) {
      duration = helper->FormatDurationText(seconds, 2, true, false, to);
    } else {
      eng::Log::Info("account: maintenance notice: no language start helper; remaining time written plainly");
      duration = PlainDuration(seconds);
    }
    return prefix + duration + kTimeSuffix;
  }
  std::string Period(const EntryTimes& t) const {
    std::string from = LocalDateText(t.maintenanceStart), to = LocalDateText(t.maintenanceEnd);
    if (now_ < t.maintenanceStart) return kPlannedFrom + from + kPlannedTo + to + kPlannedClose;
    bool running = now_ < t.maintenanceEnd;
    return kPeriodLead + from + (running ? kRunningMiddle : kEndedMiddle) + to + (running ? kTimeSuffix : kEndedClose);
  }
  eng::DateTime now() const { return now_; }

 private:
  LocalizedTextParagraph& p_;
  MainScript* hub_;
  eng::DateTime now_;
};

void WriteShortView(NoticeWriter& w, const std::vector<Entry>& entries) {
  for (size_t i = 0; i < entries.size() && i < kShortViewEntries; ++i) {
    const Entry& e = entries[i];
    EntryTimes t(e);
    if (IsMaintenanceKind(e) && t.PeriodUsable()) {
      bool before = w.now() < t.maintenanceStart;
      std::string left = before ? w.RemainingTime(kStartsInPrefix, t.maintenanceStart)
                                : w.RemainingTime(kEndsInPrefix, t.maintenanceEnd);
      w.Kind(e, kBold, kBoldEnd + left + kLineEnd);
    } else if (IsMaintenanceKind(e)) {
      w.Kind(e, kBold, std::string(kBoldEnd) + kLineEnd);
    } else {
      w.Kind(e, kBold, std::string(kBoldEnd) + ": ");
      w.Title(e, {}, kLineEnd);
    }
  }
  if (entries.size() > kShortViewEntries)
    w.Add(kMoreEntriesKey, kMoreEntriesText, kMoreTags[0], kMoreTags[1],
          {{kMoreEntriesPlaceholder, std::to_string(entries.size() - kShortViewEntries)}});
  w.Add(kShowAllKey, kShowAllText, kHintTags[0], kHintTags[1]);
}

void WriteFullEntry(NoticeWriter& w, const Entry& e) {
  EntryTimes t(e);
  if (IsMaintenanceKind(e)) {
    const char* colour = e.maintenance_type == kinds::kTypePlanned ? kPlannedColour : kUrgentColour;
    w.Kind(e, colour, kColourEnd + (t.PeriodUsable() ? w.Period(t) : std::string()) + kLineEnd);
  } else {
    const char* colour = e.maintenance_type == kinds::kTypeCriticalWarning ? kCriticalWarningColour : kWarningColour;
    w.Kind(e, colour, kColourEnd + w.RemainingTime(kUntilPrefix, t.warningEnd) + kLineEnd);
  }
  if (!e.title.empty()) w.Title(e, kBold, std::string(kBoldEnd) + kLineEnd);
  if (!e.explanation.empty()) w.Add(e.explanation_localization_key, e.explanation, {}, kLineEnd);
  w.Add(kServerLineKey, kServerLineText, kServerLineTags[0],
        " " + e.server_name_text + kServerIdOpen + e.maintenance_id + kServerIdClose + kServerLineTags[1]);
  w.Add({}, {}, {}, kLineEnd);  // the gap before the next entry
}

void WriteFullView(NoticeWriter& w, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) WriteFullEntry(w, e);
  w.Add(kShowLessKey, kShowLessText, kHintTags[0], kHintTags[1]);
}

}  // namespace

void UserBaseFunctionsScript::ApplyMaintenanceInfo() {
  if (!maintenanceReapplyRoutine.Running())
    maintenanceReapplyRoutine = StartRoutine(MaintenanceReapplyLoop(), "MaintenanceReapplyRoutine");

  MainScript* hub = mainscript.get();
  eng::DateTime now = hub ? hub->GetServerCorrectedNow() : eng::Time::DeviceUtcNow();
  std::vector<std::string> websites = websiteurl_array_default, apps = appserverurl_array_default;
  std::vector<Entry> shown;
  for (const Entry& entry : current_maintenance_info) {
    EntryTimes times(entry);
    if (ExcludesItsServer(entry, times, now)) {
      RemoveServer(websites, entry.server_domain);
      RemoveServer(apps, entry.server_domain);
    }
    if (IsShownNow(entry, times, now)) shown.push_back(entry);
  }
  websiteurl_array = std::move(websites);
  appserverurl_array = std::move(apps);
  Note("usable website servers: " + Joined(websiteurl_array));
  Note("usable app servers: " + Joined(appserverurl_array));
  KeepOrChoose(websiteurl_array, websiteurl);
  KeepOrChoose(appserverurl_array, appserverurl);

  UpdateNoServersNotice();
  current_maintenance_info_with_warnings = std::move(shown);
  ShowMaintenanceNotice();
}

eng::Task<> UserBaseFunctionsScript::MaintenanceReapplyLoop() {
  for (;;) {
    co_await eng::Seconds{kReapplySeconds};
    ApplyMaintenanceInfo();
  }
}

void UserBaseFunctionsScript::UpdateNoServersNotice() {
  const bool alreadyShown = maintenanceErrorShown;
  const bool kindWithoutServer = websiteurl_array.empty() || appserverurl_array.empty();
  if (!alreadyShown && kindWithoutServer) {
    ShowServersUnavailableBanner();
    connectionErrorShown = maintenanceErrorShown = true;
  } else if (!kindWithoutServer && alreadyShown) {
    connectionErrorShown = maintenanceErrorShown = false;
  }
}

bool UserBaseFunctionsScript::HasUnseenMaintenanceEntries() const {
  const PlayerData* data = Data();
  for (const Entry& entry : current_maintenance_info_with_warnings) {
    std::optional<int> id = ParseWholeNumber(entry.maintenance_id);
    if (!id) continue;
    if (!data || std::find(data->seenMaintenanceInfoIds.begin(), data->seenMaintenanceInfoIds.end(), *id) ==
                     data->seenMaintenanceInfoIds.end())
      return true;
  }
  return false;
}

void UserBaseFunctionsScript::ShowMaintenanceNotice() {
  if (current_maintenance_info_with_warnings.empty()) {
    SetShown(maintenance_icon_on_setting_button, false);
    SetShown(maintenance_icon_idle_on_setting_button, false);
    SetShown(maintenance_info_panel_in_settings, false);
    return;
  }
  const bool unseen = HasUnseenMaintenanceEntries();
  SetShown(maintenance_info_panel_in_settings, true);
  SetShown(maintenance_icon_on_setting_button, unseen);
  SetShown(maintenance_icon_idle_on_setting_button, !unseen);
  // New entries open in full; otherwise the view the player chose last.
  FillMaintenanceNotice(!unseen && maintenanceNoticeView != 2);
}

void UserBaseFunctionsScript::FillMaintenanceNotice(bool short_view) {
  eng::Node* block = maintenance_info_panel_in_settings.get();
  auto* parts = block ? block->Get<EasyFindInParent>() : nullptr;
  eng::Node* textObject = parts ? parts->Part(0) : nullptr;
  auto* paragraph = textObject ? textObject->Get<LocalizedTextParagraph>() : nullptr;
  if (!paragraph) {
    Note("maintenance notice: no notice block with its paragraph in the scene; not filled");
    return;
  }
  maintenanceNoticeView = short_view ? 1 : 2;
  MainScript* hub = mainscript.get();
  NoticeWriter writer(*paragraph, hub, hub ? hub->GetServerCorrectedNow() : eng::Time::DeviceUtcNow());
  writer.Add(kHeadingKey, kHeadingText, kHeadingTags[0], kHeadingTags[1]);
  if (short_view)
    WriteShortView(writer, current_maintenance_info_with_warnings);
  else
    WriteFullView(writer, current_maintenance_info_with_warnings);

  if (auto* button = block->Get<eng::ui::Button>()) {
    eng::Ref<UserBaseFunctionsScript> self = this;
    button->onClick.Clear();
    button->onClick.Add([self, short_view] {
      if (UserBaseFunctionsScript* account = self.get()) account->FillMaintenanceNotice(!short_view);
    });
  } else {
    Note("maintenance notice: the notice block has no button; it cannot switch views");
  }
  paragraph->RefreshLocalization();
}

}  // namespace sheep
