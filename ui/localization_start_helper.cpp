/*
 * Picks the start language, fills the language page and the flag images, formats durations with
 * localized unit abbreviations, and fetches from the server the texts the sheets lack. The
 * component registers with the localization store before the sheets are read, so that lookups can
 * reach it through ServerText and RequestMissingTranslation. A missing key goes into pendingKeys_,
 * one fetch at a time sends the waiting keys, and the answer lands in the player data before the
 * objects that asked are refreshed. Keys left without a text are recorded there too and wait
 * longer after repeated asks. The player data is reached through the hub in mainscript; while that
 * is unset, server texts and their requests are skipped.
 */
#include "ui/localization_start_helper.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/base/json_fields.h"
#include "engine/core/log.h"
#include "engine/gfx/image.h"
#include "engine/native/device_info.h"
#include "engine/platform/assets.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/layout.h"
#include "protocol/translations.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {

namespace {

namespace translations = protocol::translations;

void Note(const std::string& text) { eng::Log::Info("localization: " + text); }

// When the zone conversion yields nothing, the UTC reading itself is returned marked as local, so
// callers always have a time to store and compare.
eng::DateTime LocalNow() {
  eng::DateTime utc = eng::Time::DeviceUtcNow();
  return eng::ToZone(utc, eng::Time::TimeZone()).value_or(utc.WithKind(eng::DateTime::Kind::Local));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes, hence the cast to unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A flag from the app's pictures, as the scene's other pictures load; without
// the file it is still named, and drawn as a placeholder.
std::shared_ptr<const eng::ui::Sprite> LoadFlag(const std::string& language) {
  std::string address = LocalizationStartHelper::kFlagFolder + Lower(language) + ".png";
  if (eng::assets::SpriteLoadResult loaded = eng::assets::LoadSpriteNow(address); loaded.ok()) return loaded.sprite;
  auto sprite = std::make_shared<eng::ui::Sprite>();
  sprite->name = Lower(language);
  sprite->path = address;
  return sprite;
}

// Empty lines are kept, because PopulateLanguageChoosePage pairs line i with language i and a
// dropped line would shift the names after it. "a\r\n\r\nb" gives "a", "" and "b"; an empty text
// gives one empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t at = text.find('\n', start);
    std::string line = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// Yields null when the parent, the named node or the component is absent, so a template may lack
// any of its parts.
template <class T>
T* In(eng::Node* parent, const char* name) {
  eng::Node* n = parent ? parent->Find(name) : nullptr;
  return n ? n->Get<T>() : nullptr;
}

// The units of a duration; hours count past a day unless days are split off.
struct Units {
  int64_t D = 0, H = 0, M = 0, S = 0;
};

// Works from the total downwards and reduces minutes and hours last, since the larger units are
// derived from the unreduced values. 93784 seconds give S 4, M 1563, H 26 and D 1; M then becomes
// 3, and H becomes 2 if days are split off or stays 26 if not.
Units Split(double seconds, bool hoursWithinDay) {
  // Out-of-range or broken inputs read as nothing left rather than overflowing.
  double a = std::isfinite(seconds) ? std::floor(std::fabs(seconds)) : 0;
  int64_t total = a < 9.0e15 ? static_cast<int64_t>(a) : 0;
  Units u;
  u.S = total % 60;
  u.M = total / 60;
  u.H = u.M / 60;
  u.D = u.H / 24;
  u.M %= 60;
  if (hoursWithinDay) u.H %= 24;
  return u;
}

}  // namespace

// The order matters: ApplyStartLanguage takes Chinese by its index 4, and the lines of
// NativeLanguageNames are matched to the entries by position. A new language belongs at the end,
// together with its line there.
const std::array<const char*, LocalizationStartHelper::kLanguageCount>& LocalizationStartHelper::LanguageList() {
  static const std::array<const char*, kLanguageCount> list{
      "Turkish", "English",   "German",  "French",    "Chinese",   "Spanish",   "Italian", "Portuguese", "Russian",
      "Japanese", "Korean",   "Arabic",  "Dutch",     "Polish",    "Swedish",   "Norwegian", "Danish",   "Finnish",
      "Greek",   "Czech",     "Hungarian", "Romanian", "Ukrainian", "Indonesian", "Vietnamese"};
  return list;
}

// A language outside the list yields null before the table is touched. This can happen, as the
// start language may be whatever name the system reports.
std::shared_ptr<const eng::ui::Sprite> LocalizationStartHelper::GetLanguageFlagSprite(const std::string& language) {
  // Loaded once a run; the flags of the list are all the table holds.
  struct Flags {
    std::map<std::string, std::shared_ptr<const eng::ui::Sprite>> byLanguage;
  };
  const auto& list = LanguageList();
  if (std::find(list.begin(), list.end(), language) == list.end()) return nullptr;
  auto& flags = eng::RunState<Flags>().byLanguage;
  auto it = flags.find(language);
  if (it == flags.end()) it = flags.emplace(language, LoadFlag(language)).first;
  return it->second;
}

// ---- life cycle ----------------------------------------------------------------

void LocalizationStartHelper::RegisterWithStore() {
  // Both Awake and ApplyStartLanguage come through here, in either order. Read sets the base
  // language, so a second pass would throw away a start language already applied.
  if (registered_) return;
  registered_ = true;
  // Registered before Read, because Read raises the language events and a lookup made by their
  // handlers may already need the server's texts.
  LocalizationManager::SetStartComponent(this);
  LocalizationManager::Read();
}

void LocalizationStartHelper::Awake() { RegisterWithStore(); }

void LocalizationStartHelper::Start() {
  CacheTimeUnitAbbreviations();
  eng::Ref<LocalizationStartHelper> self(this);
  firstStore_ = LocalizationManager::CurrentStore();
  // Uses the first of the three events, so that the abbreviations are in the new language by the
  // time LanguageChanged handlers format durations. The handler holds a reference that it checks
  // on each call, as the event can outlive this component.
  firstListener_ = LocalizationManager::LanguageChangedFirst().Add([self] {
    if (LocalizationStartHelper* h = self.get()) h->CacheTimeUnitAbbreviations();
  });
  flagsSubscription_.Add(*this, &LocalizationStartHelper::UpdateFlagImages);
  // The language may have been set before the subscription existed, so the images are brought up
  // to date once by hand.
  UpdateFlagImages();
}

// CurrentStore needs a running engine, so Engine::Current is tested ahead of it. The flags
// subscription needs no such test, as it remembers its own store.
void LocalizationStartHelper::OnDestroy() {
  // Only on the store it subscribed on: another store's ids are not ours.
  if (std::shared_ptr<LocalizationStore> store = firstStore_.lock();
      store && eng::Engine::Current() && store == LocalizationManager::CurrentStore())
    LocalizationManager::LanguageChangedFirst().Remove(firstListener_);
  flagsSubscription_.Remove();
}

void LocalizationStartHelper::OnRectSizeChanged() {
  // The column count depends on the grid's width, so a resize can change the height needed. Before
  // the page is built there is nothing to fit, and building it does the first fit.
  if (pageBuilt_) FitLanguagePageHeight();
}

void LocalizationStartHelper::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(NativeLanguageNames);
  for (auto& image : changeFlagImages) v(image);
  v(chooseLanguageButtonPrototype);
  v(chooseLanguageGrid);
  v(chooseLanguageViewportContentTransform);
}

// ---- start language and flags ----------------------------------------------------

void LocalizationStartHelper::AddMissingLanguageTables() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  // try_emplace leaves a table that already has texts untouched. The tables must exist beforehand,
  // because ApplyOnAirAnswer drops an answer whose language has none.
  for (const char* language : LanguageList()) hub->GetPlayerData().onAirLocalizationDictionary.try_emplace(language);
}

void LocalizationStartHelper::ApplyStartLanguage() {
  RegisterWithStore();  // the sheets set the base language, so they come first
  MainScript* hub = mainscript.get();
  if (!hub) {
    Note("no hub set; the start language stays " + LocalizationManager::Language());
    return;
  }
  AddMissingLanguageTables();
  PlayerData& data = hub->GetPlayerData();
  // A choice counts only when both the flag and the name are there. Otherwise the system language
  // is taken, and since languagechoosen is not set here, the next start follows the system again
  // unless a choice has been made by then.
  if (data.languagechoosen && data.language) {
    LocalizationManager::SetLanguage(*data.language);
    Note("start language (chosen) " + *data.language);
    return;
  }
  data.last_used_language_sent_to_tolvern_server = false;
  data.last_used_language_sent_to_app_server = false;
  const std::string system = eng::Device().systemLanguage;
  LocalizationManager::SetLanguage(system);
  Note("start language (system) " + system);
  // The system reports two Chinese variants while the list offers one, so both are mapped to it.
  // Without this, neither the flag nor the server's table would be found under the system's name.
  if (system == kSystemChineseSimplified || system == kSystemChineseTraditional)
    LocalizationManager::SetLanguage(LanguageList()[4]);
  // Read back from the store rather than copied from the system name, so the mapped Chinese name
  // is what gets saved.
  data.language = LocalizationManager::Language();
}

void LocalizationStartHelper::UpdateFlagImages() {
  std::shared_ptr<const eng::ui::Sprite> flag = GetLanguageFlagSprite(LocalizationManager::Language());
  for (auto& ref : changeFlagImages) {
    if (eng::ui::Image* image = ref.get()) {
      image->preserveAspect = true;
      image->sprite = flag;
    }
  }
}

// ---- language page ---------------------------------------------------------------

void LocalizationStartHelper::PopulateLanguageChoosePage() {
  // The buttons are made once; a repeated call only fits the height, or the grid would fill with
  // duplicates.
  if (pageBuilt_) {
    FitLanguagePageHeight();
    return;
  }
  eng::Node* templ = chooseLanguageButtonPrototype.get();
  eng::Node* grid = chooseLanguageGrid.get();
  if (!templ || !grid) {
    Note("language page: no button template or grid in the scene");
    return;
  }
  std::vector<std::string> natives = SplitLines(NativeLanguageNames ? NativeLanguageNames->text() : std::string());
  auto* flag = In<eng::ui::Image>(templ, kButtonFlagName);
  auto* name = In<eng::ui::Text>(templ, kButtonLanguageName);
  auto* native = In<eng::ui::Text>(templ, kButtonNativeName);
  const auto& list = LanguageList();
  for (size_t i = 0; i < list.size(); ++i) {
    // The texts and the flag are written into the template itself before it is cloned, so each
    // clone starts with its own language. The template keeps the values of the last one.
    if (flag) flag->sprite = GetLanguageFlagSprite(list[i]);
    if (name) name->SetText(list[i]);
    // A language without a line in the native names still gets its button, with just the rich text
    // tags in that place.
    if (native) native->SetText(languagePageNativeLanguageNameRichTags + (i < natives.size() ? natives[i] : ""));
    eng::Node& clone = eng::Instantiate(*templ, grid);
    if (auto* button = clone.Get<eng::ui::Button>()) {
      // The click comes long after this loop, so the handler keeps its own copy of the name and a
      // checked reference to the hub.
      eng::Ref<MainScript> hub = mainscript;
      std::string language = list[i];
      button->onClick.Add([hub, language] {
        if (MainScript* h = hub.get()) h->SetChosenLanguage(language);
      });
    }
    // Makes the button show even if the template is kept inactive.
    clone.SetActive(true);
  }
  FitLanguagePageHeight();
  // Set only at the end, so a call that found no template or grid can be repeated later with
  // success.
  pageBuilt_ = true;
}

void LocalizationStartHelper::FitLanguagePageHeight() {
  eng::Node* grid = chooseLanguageGrid.get();
  eng::Node* content = chooseLanguageViewportContentTransform.get();
  auto* layout = grid ? grid->Get<eng::ui::GridLayout>() : nullptr;
  if (!layout || !grid->rect() || !content || !content->rect()) return;
  const float w = grid->rect()->rect().width;
  const eng::ui::Padding& p = layout->padding;
  const double step = layout->spacing.x + layout->cellSize.x;
  // n columns take n cells and n - 1 gaps, so one gap is added to the inner width before dividing
  // by cell plus gap. With cells of 100, gaps of 10 and an inner width of 320, 330 / 110 gives 3.
  // The tiny addition keeps rounding from turning an exact fit into one column less.
  double raw = step > 0 ? (layout->spacing.x + (w - p.left - p.right) + 0.00001) / step : 1;
  // A grid too narrow for one cell still lays out one column.
  int columns = std::isfinite(raw) ? static_cast<int>(std::clamp(std::floor(raw), 1.0, 1e6)) : 1;
  // Rounds up, so a partly filled last row counts: 25 languages in 3 columns need 9 rows, with 8
  // gaps between them in the height below.
  int rows = static_cast<int>((kLanguageCount + columns - 1) / columns);
  float height = layout->cellSize.y * rows + layout->spacing.y * (rows - 1) + p.top + p.bottom;
  eng::RectTransform& rect = *content->rect();
  rect.SetSizeDelta({rect.sizeDelta().x, height});
}

// ---- durations -------------------------------------------------------------------

void LocalizationStartHelper::CacheTimeUnitAbbreviations() {
  // Ties each cached field to its key and fallback through a member pointer, so one loop fills
  // them all and a new unit needs only a new row.
  struct Unit {
    std::optional<std::string> LocalizationStartHelper::*field;
    const char* key;
    const char* fallback;
  };
  static constexpr Unit units[] = {
      {&LocalizationStartHelper::localized_DaysAbbreviation, kDaysAbbreviationKey, kDaysAbbreviationFallback},
      {&LocalizationStartHelper::localized_HoursAbbreviation, kHoursAbbreviationKey, kHoursAbbreviationFallback},
      {&LocalizationStartHelper::localized_MinutesAbbreviation, kMinutesAbbreviationKey,
       kMinutesAbbreviationFallback},
      {&LocalizationStartHelper::localized_SecondsAbbreviation, kSecondsAbbreviationKey,
       kSecondsAbbreviationFallback}};
  // Localize can return none, in which case the fixed fallback is stored; after this loop the four
  // fields hold a value.
  for (const Unit& u : units) this->*u.field = LocalizationManager::Localize(u.key).value_or(u.fallback);
  abbreviationsRead_ = true;
}

double LocalizationStartHelper::RemainingSeconds(double seconds, eng::DateTime until) const {
  // DateTime::Min stands for "no deadline": the given seconds are used as they are. Any other
  // value replaces them.
  if (until == eng::DateTime::Min()) return seconds;
  MainScript* hub = mainscript.get();
  // The server-corrected clock keeps a countdown right on a device whose clock is off; the
  // device's own time serves only while there is no hub.
  eng::DateTime now = hub ? hub->GetServerCorrectedNow() : eng::Time::DeviceUtcNow();
  return std::floor(static_cast<double>((until - now).count()) / eng::DateTime::kTicksPerSecond);
}

// maxPortions limits how many units are shown, starting from the largest that is not zero. With
// abbreviations d, h, m and s, 93784 seconds with days and seconds shown read "1d", "1d 2h", "1d
// 2h 3m" and "1d 2h 3m 4s" for 1 to 4 portions. Without days, two portions read "26h 3m". A limit
// outside 1 to 4 gives an empty text.
std::string LocalizationStartHelper::FormatDurationText(double seconds, int maxPortions, bool showDays,
                                                        bool showSeconds, eng::DateTime until) {
  if (!abbreviationsRead_) CacheTimeUnitAbbreviations();
  const Units u = Split(RemainingSeconds(seconds, until), showDays);
  const std::string dA = localized_DaysAbbreviation.value_or(""), hA = localized_HoursAbbreviation.value_or("");
  const std::string mA = localized_MinutesAbbreviation.value_or(""), sA = localized_SecondsAbbreviation.value_or("");
  auto d = [&] { return std::to_string(u.D) + dA; };
  auto h = [&] { return std::to_string(u.H) + hA; };
  auto m = [&] { return std::to_string(u.M) + mA; };
  auto s = [&] { return std::to_string(u.S) + sA; };
  // Reached below one minute. With seconds hidden, the text is still given in minutes, using one
  // of two fixed counts, so that a few seconds left can be told from nothing left.
  auto secondsEnding = [&] {
    if (showSeconds) return s();
    return std::string(u.S > 0 ? kSomeSecondsLeftCount : kNothingLeftCount) + mA;
  };
  const bool days = u.D >= 1 && showDays;
  // Each size falls through to the smaller one's rules from the named rule on.
  auto fromMinutes = [&] {
    if (u.M >= 1 && showSeconds) return m() + " " + s();
    if (u.M >= 1) return m();
    return secondsEnding();
  };
  auto fromHours = [&] {
    if (u.H >= 1 && showSeconds) return h() + " " + m() + " " + s();
    if (u.H >= 1) return h() + " " + m();
    return fromMinutes();
  };
  switch (maxPortions) {
    case 1:
      if (days) return d();
      if (u.H >= 1) return h();
      if (u.M >= 1) return m();
      return secondsEnding();
    case 2:
      if (days) return d() + " " + h();
      // Not left to fromHours, which would add the seconds as a third portion.
      if (u.H >= 1) return h() + " " + m();
      return fromMinutes();
    case 3:
      if (days) return d() + " " + h() + " " + m();
      return fromHours();
    case 4:
      if (days && showSeconds) return d() + " " + h() + " " + m() + " " + s();
      if (days) return d() + " " + h() + " " + m();
      return fromHours();
    default:
      return {};
  }
}

std::string LocalizationStartHelper::FormatDurationTextShort(double seconds, int maxPortions, eng::DateTime until) {
  // Days are always split off here, so the hours stay below 24.
  const Units u = Split(RemainingSeconds(seconds, until), true);
  if (maxPortions < 1 || maxPortions > 4) return {};
  const int64_t fields[] = {u.D, u.H, u.M, u.S};
  std::string out;
  // Takes the last maxPortions fields, zeros included: 93784 seconds with 3 portions give 02, 03
  // and 04. The range check above keeps the index within the array. Two digits are a minimum
  // width, so 123 days print in full.
  for (size_t i = 4 - static_cast<size_t>(maxPortions); i < 4; ++i) {
    char number[24];
    std::snprintf(number, sizeof number, "%02lld", static_cast<long long>(fields[i]));
    if (!out.empty()) out += kShortFormSeparator;
    out += number;
  }
  return out;
}

// ---- server texts ----------------------------------------------------------------

std::optional<std::string> LocalizationStartHelper::ServerText(const std::string& language, const std::string& key) {
  // A stored but empty text counts as none, so the caller goes on to its next fallback.
  MainScript* hub = mainscript.get();
  if (!hub) return std::nullopt;
  const auto& dictionary = hub->GetPlayerData().onAirLocalizationDictionary;
  auto table = dictionary.find(language);
  if (table == dictionary.end()) return std::nullopt;
  auto it = table->second.find(key);
  if (it == table->second.end() || it->second.text.empty()) return std::nullopt;
  return it->second.text;
}

// The wait grows with the number of fruitless asks: after the third to fifth it is an hour, after
// the sixth to tenth a day. A count below 1 means no wait.
double LocalizationStartHelper::NullTranslationWaitSeconds(int askCount) {
  constexpr double minute = 60, hour = 3600, day = 86400;
  if (askCount < 1) return 0;
  if (askCount == 1) return 2 * minute;
  if (askCount == 2) return 10 * minute;
  if (askCount <= 5) return hour;
  if (askCount <= 10) return day;
  if (askCount <= 20) return 3 * day;
  return 14 * day;
}

void LocalizationStartHelper::RequestMissingTranslation(const std::string& key, eng::Node* context) {
  // A key that failed in this run is not asked for again until ResetOnAirDictionary clears the
  // list. The check on the player data below covers failures from earlier runs.
  if (std::find(runFailedKeys_.begin(), runFailedKeys_.end(), key) != runFailedKeys_.end()) return;
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const auto& failed = hub->GetPlayerData().returnedNullTranslationObjectsList;
  if (auto it = failed.find(key); it != failed.end()) {
    // A key asked for twice, last at 12:00, is refused until 12:10. Both sides of the comparison
    // are device local times.
    eng::DateTime askAgainFrom = it->second.last_ask_time.AddSeconds(NullTranslationWaitSeconds(it->second.ask_count));
    if (LocalNow() < askAgainFrom) return;
  }
  // The entry is made even when no object is given, so the key is still requested; there is then
  // just nothing to refresh. While a fetch runs, the key joins it if its key list is not built
  // yet, or else waits for a later one.
  pendingKeys_[key].emplace_back(context);
  if (!fetchRunning_) StartFetch();
}

void LocalizationStartHelper::StartFetch() {
  fetchRoutine_ = StartRoutine(FetchOnAirTranslations(), "FetchOnAirTranslations");
  // Read from the routine instead of being set to true, so one that is already over does not block
  // later fetches.
  fetchRunning_ = fetchRoutine_.Running();
}

eng::Task<> LocalizationStartHelper::FetchOnAirTranslations() {
  // A short pause gathers the keys that a freshly shown screen asks for in quick succession into
  // one request.
  eng::Seconds settle{0.1};
  co_await settle;
  // Keeps at least half a second between the starts of two requests, also when one follows
  // directly on another.
  eng::Until spaced{[this] {
    return !fetchStarted_ || static_cast<float>(eng::Time::realtimeSinceStartup()) > lastFetchStart_ + 0.5f;
  }};
  co_await spaced;
  fetchStarted_ = true;
  lastFetchStart_ = static_cast<float>(eng::Time::realtimeSinceStartup());
  // A reset may have emptied the list during the waits above.
  if (pendingKeys_.empty()) {
    fetchRunning_ = false;
    co_return;
  }
  eng::Ref<MainScript> hubRef = mainscript;
  auto account = [hubRef]() -> UserBaseFunctionsScript* {
    MainScript* hub = hubRef.get();
    return hub ? hub->userBaseScript.get() : nullptr;
  };
  // The call carries a one-time code, so it waits until the account has one. Keys asked for
  // meanwhile still join this batch, as the list is built afterwards.
  eng::Until codeReady{[account] { return account() && account()->totp_for_first_call.has_value(); }};
  co_await codeReady;

  MainScript* hub = hubRef.get();
  if (!hub || !account()) {
    fetchRunning_ = false;
    co_return;
  }
  // This copy fixes what the batch asked for. Keys that arrive while the call is under way are not
  // in it and so are not counted as failed by its answer.
  std::vector<std::string> requestKeys;
  for (const auto& [key, objects] : pendingKeys_) requestKeys.push_back(key);
  FormFields form{
      {protocol::kFieldOneTimeCode, account()->totp_for_first_call->CodeAt(eng::Time::DeviceUtcMs() / 1000)},
      {protocol::kFieldAppId, hub->appid},
      {protocol::kFieldAppVisibility, hub->app_visibility_code},
      {protocol::kFieldAppVersion, eng::Device().appVersion},
      {translations::kFieldLanguage, hub->GetPlayerData().language.value_or(LocalizationManager::Language())},
      {translations::kFieldKeys, nlohmann::json(requestKeys).dump()}};
  std::string keysText;
  for (const std::string& key : requestKeys) keysText += (keysText.empty() ? "" : ", ") + key;
  Note("asking the server for " + keysText);
  ModularApiCallOptions options{.without_auth = true, .wait_if_no_user_data = true};
  eng::Task<AppCallResult> call = account()->AppCall(UserBaseFunctionsScript::ServerTypeAny,
                                                     translations::kTranslationsPath, std::move(form), options);
  AppCallResult r = co_await std::move(call);

  const bool success = r.ok();
  if (success)
    ApplyOnAirAnswer(r, requestKeys);
  else
    Note("no usable answer for the missing texts; they are asked for with the next batch");
  // Cleared before StartFetch, which sets the flag for the new routine; the other way round would
  // allow two fetches at once. After a failed call the keys stay pending but nothing restarts
  // here, so a broken connection is not retried in a tight loop.
  fetchRunning_ = false;
  // Keys asked for while the request was under way go at once.
  if (success && !pendingKeys_.empty()) StartFetch();
}

void LocalizationStartHelper::ApplyOnAirAnswer(const AppCallResult& answer,
                                               const std::vector<std::string>& requestKeys) {
  MainScript* hub = mainscript.get();
  std::optional<OnAirLocalizationCallResult> read = hub ? answer.Read<OnAirLocalizationCallResult>() : std::nullopt;
  if (!read) {
    // A success whose body is no JSON (a captive portal's page) names no texts: its keys wait like
    // keys the server lacks, or every batch would ask for them again at once.
    Note("the translations answer is not readable; its keys wait before they are asked for again");
    NoteFailedKeys(requestKeys);
    return;
  }
  OnAirLocalizationCallResult& texts = *read;
  Note("the server sent " + std::to_string(texts.localized_text.size()) + " texts");
  auto& dictionary = hub->GetPlayerData().onAirLocalizationDictionary;
  auto table = dictionary.find(texts.localization_language);
  if (table == dictionary.end()) {
    // Tables exist for the offered languages only; such texts would never be looked up.
    Note("the answer's language " + texts.localization_language + " is not offered; its texts are not kept");
    texts.localized_text.clear();
  }
  // Objects are collected first and refreshed after the loop, when the whole answer is stored. One
  // that waited for several of the keys is listed, and so refreshed, once.
  std::vector<LocalizedText*> singles;
  std::vector<LocalizedTextParagraph*> paragraphs;
  const eng::DateTime now = LocalNow();
  for (const auto& [key, text] : texts.localized_text) {
    table->second[key] = OnAirLocalizationObject(now, text);
    Note("server text " + key + ": " + text);
    // Removing the answered keys here is what lets NoteFailedKeys tell them from those the server
    // left out.
    auto pending = pendingKeys_.find(key);
    if (pending == pendingKeys_.end()) continue;
    for (const eng::Ref<eng::Node>& ref : pending->second) {
      eng::Node* n = ref.get();
      if (!n) continue;
      if (auto* single = n->Get<LocalizedText>()) {
        if (std::find(singles.begin(), singles.end(), single) == singles.end()) singles.push_back(single);
      } else if (auto* paragraph = n->Get<LocalizedTextParagraph>()) {
        if (std::find(paragraphs.begin(), paragraphs.end(), paragraph) == paragraphs.end())
          paragraphs.push_back(paragraph);
      }
    }
    pendingKeys_.erase(pending);
  }
  // Held by reference: a refresh may destroy another object of the list.
  std::vector<eng::Ref<LocalizedText>> singleRefs(singles.begin(), singles.end());
  std::vector<eng::Ref<LocalizedTextParagraph>> paragraphRefs(paragraphs.begin(), paragraphs.end());
  for (auto& ref : singleRefs)
    if (LocalizedText* t = ref.get()) t->RefreshLocalization();
  for (auto& ref : paragraphRefs)
    if (LocalizedTextParagraph* p = ref.get()) p->RefreshLocalization();
  NoteFailedKeys(requestKeys);
}

// Of the batch, only keys still pending count as failed. If three were asked for and two answered,
// the third alone is recorded.
void LocalizationStartHelper::NoteFailedKeys(const std::vector<std::string>& requestKeys) {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  auto& failed = hub->GetPlayerData().returnedNullTranslationObjectsList;
  const eng::DateTime now = LocalNow();
  for (const std::string& key : requestKeys) {
    auto pending = pendingKeys_.find(key);
    if (pending == pendingKeys_.end()) continue;
    if (std::find(runFailedKeys_.begin(), runFailedKeys_.end(), key) == runFailedKeys_.end())
      runFailedKeys_.push_back(key);
    // A key new to the list starts with a count of 1; a known one gets the new time and one more
    // ask, which lengthens its next wait.
    auto [it, added] = failed.try_emplace(key, now, 1);
    if (!added) {
      it->second.last_ask_time = now;
      it->second.ask_count += 1;
    }
    // Without this, FetchOnAirTranslations would find keys left after its success and start the
    // next request for them at once.
    pendingKeys_.erase(pending);
  }
}

// Forgets texts and failures alike, so any key may be asked for again without a wait. Keys of a
// batch under way are no longer pending either, so its answer will not mark them as failed.
void LocalizationStartHelper::ResetOnAirDictionary() {
  pendingKeys_.clear();
  runFailedKeys_.clear();
  if (MainScript* hub = mainscript.get()) {
    hub->GetPlayerData().onAirLocalizationDictionary.clear();
    hub->GetPlayerData().returnedNullTranslationObjectsList.clear();
  }
  // Comes after the clearing, which removed the language tables along with their texts; without
  // them later answers would be dropped.
  AddMissingLanguageTables();
}

}  // namespace sheep
