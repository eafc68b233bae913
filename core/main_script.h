#pragma once
// The application hub: reachable by every component, owns the player data for
// the run, loads it at creation, saves it periodically, on request, on focus
// loss and after a data reset, and decides between the sign-in panel and the
// main panels.
#include <memory>
#include <string>
#include <vector>

#include "core/player_data.h"
#include "engine/async/task.h"
#include "engine/base/date_time.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "protocol/common.h"

namespace sheep {

class SecureStoreKeysScript;
class AudioPlayerManager;
class UserBaseFunctionsScript;
class LocalizationStartHelper;
class DisplayNotificationManager;
class TolvernWarningManager;
class GoogleSignInScript;
class WebviewManagerScript;
class GameClientBasicScript;
class TranslationsSuggestionManager;
class OtherAppSettingsScript;
class InputInfoScript;
class DeviceScreenSizeManager;
class GamePlayManagerScript;
class LeaguesManagerScript;
class FarmManagerScript;
class MarketManagerScript;
class JumpingAreaManagerScript;
class TutorialManagerScript;
class AudioCommonSoundEffectsScript;
class DecorationsManagerScript;
class LightBulbCabinetScript;
class AdmobManagerScript;
class DailyQuestionsBoxScript;
class DailyObjectivesManagerScript;
class SheepsInventoryManagerScript;

class MainScript : public eng::Component {
 public:
  // Texts of the build.
  static constexpr const char* kSaveFileName = "playerdata";
  static constexpr const char* kSignedInReason = "signed_in";
  static constexpr const char* kWebsitePlaceholder = "{website}";
  static constexpr const char* kAppLinkPlaceholder = "{applink}";
  static constexpr const char* kAppIdPlaceholder = "{appid}";
  static constexpr const char* kHostLabelSeparator = ".";
  static constexpr const char* kParentalBlockPreset = "parental_block";
  static const std::vector<std::string>& OwnDomains();
  static const std::vector<std::string>& ParentalAllowedPathPrefixes();
  static constexpr const char* kParentalExcludedPathPrefix = "/support/chat";
  // With the parental setting on, only these paths may be shown.
  static bool PassesParentalPathRule(const std::string& path);
  static constexpr double kWebviewSignOutWaitSeconds = 5;

  // References set in the scene. Those whose component is not in the scene
  // stay empty and the hub skips them with a log line.
  eng::Ref<SecureStoreKeysScript> secureStoreKeysScript;
  eng::Ref<UserBaseFunctionsScript> userBaseScript;
  eng::Ref<LocalizationStartHelper> localizationStartHelper;
  eng::Ref<DisplayNotificationManager> displaynotificationmanager;
  eng::Ref<TolvernWarningManager> tolvernWarningManager;
  eng::Ref<GoogleSignInScript> googleSignInScript;
  eng::Ref<WebviewManagerScript> webviewManagerScript;
  eng::Ref<TranslationsSuggestionManager> translationsSuggestionManager;
  eng::Ref<OtherAppSettingsScript> otherAppSettingsScript;
  eng::Ref<InputInfoScript> inputInfoScript;
  eng::Ref<DeviceScreenSizeManager> deviceScreenSizeManager;
  eng::Ref<MarketManagerScript> marketManagerScript;
  eng::Ref<AdmobManagerScript> admobManagerScript;
  eng::Ref<DailyQuestionsBoxScript> dailyQuestionsBoxScript;
  eng::Ref<DailyObjectivesManagerScript> dailyObjectivesManagerScript;
  eng::Ref<SheepsInventoryManagerScript> sheepsInventoryManagerScript;
  eng::Ref<LightBulbCabinetScript> lightBulbCabinetScript;
  eng::Ref<DecorationsManagerScript> decorationsManagerScript;
  eng::Ref<LeaguesManagerScript> leaguesManagerScript;
  eng::Ref<GamePlayManagerScript> gamePlayManagerScript;
  eng::Ref<FarmManagerScript> farmManagerScript;
  eng::Ref<JumpingAreaManagerScript> jumpingAreaManagerScript;
  eng::Ref<TutorialManagerScript> tutorialManagerScript;
  eng::Ref<AudioCommonSoundEffectsScript> audioCommonSoundEffectsScript;
  eng::Ref<AudioPlayerManager> audioPlayerManagerScript;
  eng::Ref<GameClientBasicScript> gameClientBasicScript;
  eng::Ref<eng::Node> mainCamera, MainUICanvas;

  // Top-level panels.
  eng::Ref<eng::Node> SignInPanelTransform, MainPanelTransform, TopPanelTransform, SettingsPanelTransform,
      MarketPanelTransform, MusicPanelTransform, ItemInventoryPanelTransform, DailyQuestionsPanelTransform,
      FarmCertStarsPanelTransform, DecorationMovePanelBoxTransform, BuyRoadPanelBoxTransform,
      LightBulbCabinetHolderTransform, LeagueTiersPanelTransform, TutorialScreenTransform,
      GameEndingScreenTransform, GamePlayUITransform, barnSheepsPanelTransform, signInPanelSocialButtons_android,
      signInPanelSocialButtons_ios;

  // Configuration texts of the build.
  std::string appid = protocol::kClientAppId;
  std::string app_visibility_code = "public";
  std::string app_custom_link = "sheepflock://app";
  std::vector<std::string> websiteserverurl_array_predifined_live;
  std::vector<std::string> appserverurl_array_predifined_live;

  bool logging = false;

  void Awake() override;
  void Start() override;
  void OnFocus(bool focused) override;
  void OnDestroy() override;
  void VisitRefs(eng::RefVisitor& v) override;

  PlayerData& GetPlayerData() { return playerData_; }
  void SetPlayerData(PlayerData data);
  void RequestSave();
  // Writes now; a failure is logged and the run goes on.
  void SavePlayerDataNow();

  void ShowMainPanelsOrSignIn(const std::string& reason = {});
  void ShowSignInPanel();

  void DataFullReset();
  void DataUserReset();
  void DataUserResetKeepSignIn();

  eng::DateTime GetServerCorrectedNow() const;
  int64_t GetServerCorrectedUnixMs() const;
  bool IsServerTimeKnown() const;
  static eng::DateTime GetDateForNoonBoundary(eng::DateTime t);

  void ButtonOpenURL(const std::string& link) { ButtonOpenURL(link, false); }
  void ButtonOpenURL(const std::string& link, bool redirect_to_browser);
  // The website, app-link and app-id placeholders, in that order, wherever they stand.
  std::string ReplaceUrlPlaceholders(std::string link) const;
  // The app's link entry: a link of the app's own scheme that brought the
  // player back (from the browser). Raised on the main thread; the link
  // carries no sign-in data, it only says the player is back.
  eng::Signal<std::string> AppLinkOpened;
  void OnAppLinkOpened(const std::string& link);
  void SetChosenLanguage(const std::string& language);
  void SetTargetFrameRateToDisplay();

  bool useCustomSaveKey() const { return useCustomSaveKey_; }
  bool saveRequested() const { return saveRequested_; }

  // The player's first settings record forbids web pages.
  bool ParentalBlocksWebPages() const;
  void ShowParentalBlock();

 private:
  std::string SaveKey() const;
  PlayerData LoadOrCreatePlayerData();
  eng::Task<> PeriodicSaveRoutine();
  eng::Task<> DelayedSaveRoutine();
  eng::Task<> CorrectInstallTimeRoutine();
  void StartReset(bool keepSettings, bool keepSignIn);
  eng::Task<> DataResetRoutine(bool keepSettings, bool keepSignIn);
  eng::Task<> AwaitWebviewSignOut();
  void Note(const std::string& text) const;

  PlayerData playerData_;
  bool useCustomSaveKey_ = false;
  bool saveRequested_ = false;
  eng::RoutineHandle periodicSave_;
  eng::RoutineHandle resetRoutine_;
  eng::ListenerId appLinkListener_ = 0;
};

}  // namespace sheep
