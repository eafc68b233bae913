#pragma once
// Starts the localization with the game's own data: the start language, the
// language page, the flags, the worded durations of countdowns, and the texts
// the server supplies for keys the sheets lack.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/base/date_time.h"
#include "engine/core/object.h"
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "ui/localization_manager.h"

namespace sheep {

class AppCallResult;
class MainScript;

class LocalizationStartHelper : public eng::Component, public LocalizationServerTexts {
 public:
  static constexpr size_t kLanguageCount = 25;
  // The languages offered, in page order: entry 1 Turkish, entry 2 English, entry 5 Chinese.
  static const std::array<const char*, kLanguageCount>& LanguageList();
  // The platform's names of the two Chinese scripts; both start the app in Chinese.
  static constexpr const char* kSystemChineseSimplified = "ChineseSimplified";
  static constexpr const char* kSystemChineseTraditional = "ChineseTraditional";

  // Keys of the unit abbreviations and the texts used when a key has none.
  static constexpr const char* kDaysAbbreviationKey = "time_days_abbreviation";
  static constexpr const char* kHoursAbbreviationKey = "time_hours_abbreviation";
  static constexpr const char* kMinutesAbbreviationKey = "time_minutes_abbreviation";
  static constexpr const char* kSecondsAbbreviationKey = "time_seconds_abbreviation";
  static constexpr const char* kDaysAbbreviationFallback = "d";
  static constexpr const char* kHoursAbbreviationFallback = "h";
  static constexpr const char* kMinutesAbbreviationFallback = "m";
  static constexpr const char* kSecondsAbbreviationFallback = "s";
  // The minutes count written when seconds are hidden and less than a minute is left.
  static constexpr const char* kSomeSecondsLeftCount = "<1";
  static constexpr const char* kNothingLeftCount = "0";
  static constexpr const char* kShortFormSeparator = ":";

  // Names of the language button template's children.
  static constexpr const char* kButtonFlagName = "Flag";
  static constexpr const char* kButtonLanguageName = "LanguageName";
  static constexpr const char* kButtonNativeName = "NativeName";
  // Where the flags are, below the app's resources: this folder, then the lower-case language name.
  static constexpr const char* kFlagFolder = "flags/";

  // Scene configuration.
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::ui::Text> NativeLanguageNames;
  std::vector<eng::Ref<eng::ui::Image>> changeFlagImages;
  eng::Ref<eng::Node> chooseLanguageButtonPrototype;
  eng::Ref<eng::Node> chooseLanguageGrid;
  eng::Ref<eng::Node> chooseLanguageViewportContentTransform;
  std::string languagePageNativeLanguageNameRichTags;

  std::optional<std::string> localized_DaysAbbreviation, localized_HoursAbbreviation, localized_MinutesAbbreviation,
      localized_SecondsAbbreviation;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnRectSizeChanged() override;
  void VisitRefs(eng::RefVisitor& v) override;

  void ApplyStartLanguage();
  void CacheTimeUnitAbbreviations();
  void PopulateLanguageChoosePage();
  void UpdateFlagImages();
  // The flag of a language of the list; none for any other name.
  static std::shared_ptr<const eng::ui::Sprite> GetLanguageFlagSprite(const std::string& language);

  // `until` given (not DateTime::Min()): the seconds from the server-corrected now to it.
  std::string FormatDurationText(double seconds, int maxPortions, bool showDays, bool showSeconds,
                                 eng::DateTime until = eng::DateTime::Min());
  std::string FormatDurationTextShort(double seconds, int maxPortions, eng::DateTime until = eng::DateTime::Min());
  std::optional<std::string> ServerText(const std::string& language, const std::string& key) override;
  void RequestMissingTranslation(const std::string& key, eng::Node* context) override;
  void ResetOnAirDictionary();

  bool pageBuilt() const { return pageBuilt_; }
  bool fetchRunning() const { return fetchRunning_; }
  // How long a key the server failed `askCount` times is not asked for again.
  static double NullTranslationWaitSeconds(int askCount);

 private:
  // Registers with the store and reads the sheets, once, whichever of the hub's
  // creation and this one runs first.
  void RegisterWithStore();
  void AddMissingLanguageTables();
  void FitLanguagePageHeight();
  double RemainingSeconds(double seconds, eng::DateTime until) const;
  eng::Task<> FetchOnAirTranslations();
  // Stores the answer's texts and refreshes the objects that waited for them;
  // the batch's keys left without a text are noted as failed.
  void ApplyOnAirAnswer(const AppCallResult& answer, const std::vector<std::string>& requestKeys);
  void NoteFailedKeys(const std::vector<std::string>& requestKeys);
  void StartFetch();

  InstanceFlag registered_;
  bool pageBuilt_ = false;
  bool abbreviationsRead_ = false;
  std::vector<std::string> runFailedKeys_;
  std::map<std::string, std::vector<eng::Ref<eng::Node>>> pendingKeys_;
  eng::RoutineHandle fetchRoutine_;
  bool fetchRunning_ = false;
  bool fetchStarted_ = false;
  float lastFetchStart_ = 0;
  eng::ListenerId firstListener_ = 0;
  std::weak_ptr<LocalizationStore> firstStore_;
  LanguageChangedSubscription flagsSubscription_;
};

}  // namespace sheep
