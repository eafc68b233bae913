#include "core/main_script.h"

#include <chrono>
#include <cmath>

#include "core/own_site.h"
#include "core/google_sign_in_script.h"
#include "core/webview_manager_script.h"
#include "core/save_system.h"
#include "core/secure_store_keys_script.h"
#include "core/user_base_functions_script.h"
#include "ui/display_notification_manager.h"
#include "ui/localization_manager.h"
#include "ui/localization_start_helper.h"
#include "barn_audio/audio_player_manager.h"
#include "engine/base/uri.h"
#include "engine/core/log.h"
#include "engine/native/browser.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/net/web_request.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/set_shown.h"

namespace sheep {

const std::vector<std::string>& MainScript::OwnDomains() {
  static const std::vector<std::string> d{"tolvern.com", "tolvern.app", "pellowvarne.com", "sheepflock.app"};
  return d;
}

const std::vector<std::string>& MainScript::ParentalAllowedPathPrefixes() {
  // The web view's start page is one of them.
  static const std::vector<std::string> p{"/app", "/privacy", "/terms", "/support", "/about"};
  return p;
}

bool MainScript::PassesParentalPathRule(const std::string& path) {
  if (path.rfind(kParentalExcludedPathPrefix, 0) == 0) return false;
  for (const std::string& prefix : ParentalAllowedPathPrefixes())
    if (path.rfind(prefix, 0) == 0) return true;
  return false;
}

void MainScript::VisitRefs(eng::RefVisitor& v) {
  for (eng::RefBase* r : std::initializer_list<eng::RefBase*>{
           &secureStoreKeysScript, &userBaseScript, &localizationStartHelper, &googleSignInScript,
           &webviewManagerScript, &displaynotificationmanager, &tolvernWarningManager, &inputInfoScript,
           &deviceScreenSizeManager, &translationsSuggestionManager, &otherAppSettingsScript,
           &gameClientBasicScript, &admobManagerScript, &marketManagerScript, &dailyQuestionsBoxScript,
           &dailyObjectivesManagerScript, &gamePlayManagerScript, &leaguesManagerScript, &farmManagerScript,
           &jumpingAreaManagerScript, &decorationsManagerScript, &lightBulbCabinetScript, &tutorialManagerScript,
           &sheepsInventoryManagerScript, &audioCommonSoundEffectsScript, &audioPlayerManagerScript, &mainCamera,
           &MainUICanvas, &SignInPanelTransform, &MainPanelTransform, &TopPanelTransform, &SettingsPanelTransform,
           &MarketPanelTransform, &MusicPanelTransform, &ItemInventoryPanelTransform,
           &DailyQuestionsPanelTransform, &FarmCertStarsPanelTransform, &DecorationMovePanelBoxTransform,
           &BuyRoadPanelBoxTransform, &LightBulbCabinetHolderTransform, &LeagueTiersPanelTransform,
           &TutorialScreenTransform, &GameEndingScreenTransform, &GamePlayUITransform, &barnSheepsPanelTransform,
           &signInPanelSocialButtons_android, &signInPanelSocialButtons_ios})
    v(*r);
}

void MainScript::Note(const std::string& text) const {
  // The hub's own trace; runtime output is off, so this reaches capture sinks and the log file.
  eng::Log::Info("hub: " + text);
}

std::string MainScript::SaveKey() const {
  if (useCustomSaveKey_ && secureStoreKeysScript) return secureStoreKeysScript->saveDataCustomEncryptionKey;
  return {};
}

PlayerData MainScript::LoadOrCreatePlayerData() {
  std::optional<PlayerData> loaded;
  // Either copy: a missing primary must not hide the backup, or the fourth save writes defaults over it.
  bool hadSave = SaveSystem::AnyCopyExists(kSaveFileName);
  if (hadSave) {
    loaded = SaveSystem::Load<PlayerData>(kSaveFileName, SaveKey());
  } else {
    Note("no save file; starting from defaults");
    loaded = PlayerData(false);
  }
  if (!loaded || !loaded->check_for_uncorrupted_save) {
    Note(loaded ? "save not marked uncorrupted; starting from defaults" : "save unreadable; starting from defaults");
    // Keep the unreadable copies so the defaults do not overwrite the only ones.
    if (hadSave) {
      int moved = SaveSystem::KeepUnreadableAside(kSaveFileName);
      Note("kept " + std::to_string(moved) + " unreadable save copies aside");
    }
    return PlayerData(false);
  }
  if (hadSave) Note("save loaded (was_signed_in " + std::string(loaded->was_signed_in ? "true" : "false") + ")");
  return std::move(*loaded);
}

void MainScript::Awake() {
  eng::Log::SetEnabled(false);
  SetTargetFrameRateToDisplay();

  if (secureStoreKeysScript) {
    secureStoreKeysScript->InitializeKeyStore();
    if (secureStoreKeysScript->initialized && !secureStoreKeysScript->saveDataCustomEncryptionKey.empty())
      useCustomSaveKey_ = true;
  } else {
    Note("no key store in the scene; the built-in save passphrase applies");
  }

  // One pending save covers both the loaded data and defaults that replace it.
  SetPlayerData(LoadOrCreatePlayerData());

  auto t0 = std::chrono::steady_clock::now();
  FillMissingDictionaries(playerData_);
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  Note("missing maps filled in " + std::to_string(ms) + " ms");

  if (localizationStartHelper)
    localizationStartHelper->ApplyStartLanguage();
  else
    Note("no language start helper in the scene; start language not applied");
  if (audioPlayerManagerScript)
    audioPlayerManagerScript->ApplySavedVolumeLevels();
  else
    Note("no music player in the scene; volume levels not applied");
}

void MainScript::Start() {
  periodicSave_ = StartRoutine(PeriodicSaveRoutine(), "PeriodicSaveRoutine");
  ShowMainPanelsOrSignIn();
  StartRoutine(CorrectInstallTimeRoutine(), "CorrectInstallTimeRoutine");
  if (auto entry = eng::Natives::Get<eng::AppLinkEntry>()) {
    eng::Ref<MainScript> self(this);
    appLinkListener_ = entry->opened.Add([self](const std::string& link) {
      if (MainScript* hub = self.get()) hub->OnAppLinkOpened(link);
    });
  }
}

void MainScript::OnDestroy() {
  if (auto entry = eng::Natives::Get<eng::AppLinkEntry>()) entry->opened.Remove(appLinkListener_);
}

void MainScript::OnAppLinkOpened(const std::string& link) {
  // Only our own scheme leads back into the app; anything else is not ours to act on.
  if (app_custom_link.empty() || !link.starts_with(app_custom_link)) {
    Note("a link of another scheme reached the app; ignored");
    return;
  }
  Note("back in the app through its own link");
  AppLinkOpened.Invoke(link);
}

void MainScript::OnFocus(bool focused) {
  if (!focused) SavePlayerDataNow();
}

void MainScript::SetPlayerData(PlayerData data) {
  playerData_ = std::move(data);
  RequestSave();
}

void MainScript::RequestSave() {
  if (saveRequested_) return;
  saveRequested_ = true;
  StartRoutine(DelayedSaveRoutine(), "DelayedSaveRoutine");
}

void MainScript::SavePlayerDataNow() {
  try {
    if (!SaveSystem::Save(playerData_, kSaveFileName, SaveKey())) Note("save failed; the previous file stays");
  } catch (const std::exception& e) {
    Note(std::string("save failed: ") + e.what());
  }
}

eng::Task<> MainScript::PeriodicSaveRoutine() {
  for (;;) {
    co_await eng::Seconds{5};
    SavePlayerDataNow();
  }
}

eng::Task<> MainScript::DelayedSaveRoutine() {
  co_await eng::Seconds{0.5};
  saveRequested_ = false;
  SavePlayerDataNow();
}

eng::Task<> MainScript::CorrectInstallTimeRoutine() {
  if (playerData_.appInstallTimeIsCorrectedFromServerTime) co_return;
  co_await eng::Until{[this] { return IsServerTimeKnown(); }};
  playerData_.appInstallTime = GetServerCorrectedNow();
  playerData_.appInstallTimeIsCorrectedFromServerTime = true;
}

namespace {
}  // namespace

void MainScript::ShowMainPanelsOrSignIn(const std::string& reason) {
  if (!playerData_.was_signed_in && reason != kSignedInReason) {
    ShowSignInPanel();
    return;
  }
  SetShown(SignInPanelTransform, false);
  SetShown(MainPanelTransform, true);
  SetShown(TopPanelTransform, true);
  Note("main panels shown");
}

void MainScript::ShowSignInPanel() {
  SetShown(SignInPanelTransform, true);
  SetShown(signInPanelSocialButtons_android, true);
  SetShown(signInPanelSocialButtons_ios, false);
  for (auto* p : {&MainPanelTransform, &TopPanelTransform, &SettingsPanelTransform, &MarketPanelTransform,
                  &MusicPanelTransform, &ItemInventoryPanelTransform, &DailyQuestionsPanelTransform,
                  &FarmCertStarsPanelTransform, &DecorationMovePanelBoxTransform, &BuyRoadPanelBoxTransform,
                  &LightBulbCabinetHolderTransform, &LeagueTiersPanelTransform, &TutorialScreenTransform,
                  &GameEndingScreenTransform, &GamePlayUITransform, &barnSheepsPanelTransform})
    SetShown(*p, false);
  Note("sign-in panel shown");
}

void MainScript::DataFullReset() { StartReset(false, false); }
void MainScript::DataUserReset() { StartReset(true, false); }
void MainScript::DataUserResetKeepSignIn() { StartReset(true, true); }

void MainScript::StartReset(bool keepSettings, bool keepSignIn) {
  // Two reset dialogs answered one after the other must not run two resets.
  if (resetRoutine_.Running()) {
    Note("a data reset is already running; this one is ignored");
    return;
  }
  resetRoutine_ = StartRoutine(DataResetRoutine(keepSettings, keepSignIn), "DataResetRoutine");
}

eng::Task<> MainScript::DataResetRoutine(bool keepSettings, bool keepSignIn) {
  if (DisplayNotificationManager* banners = displaynotificationmanager.get())
    banners->OpenLoadingBox(true);
  else
    Note("no banner manager in the scene; loading box not shown");
  eng::Web::ClearCookies();
  LocalizationManager::ClearLanguageChangedHandlers();
  if (!keepSignIn) {
    if (GoogleSignInScript* google = googleSignInScript.get())
      google->GoogleSignOut();  // logs and swallows its own errors
    else
      Note("no Google sign-in in the scene; nothing to sign out");
    if (UserBaseFunctionsScript* account = userBaseScript.get()) {
      try {
        account->SignOut();
      } catch (const std::exception& e) {
        Note(std::string("account sign-out failed, ignored: ") + e.what());
      }
    } else {
      Note("no account layer in the scene; nothing to sign out");
    }
    playerData_.guestRefreshToken.reset();
    playerData_.allow_ever_using_firebase_sign_in = false;
    playerData_.was_signed_in = false;
    playerData_.was_signed_in_with_firebase = false;
    playerData_.was_signed_in_as_guest = false;
    co_await AwaitWebviewSignOut();
  }
  playerData_.ResetToDefaults(keepSettings, keepSignIn);
  if (keepSettings && playerData_.under_age_18_state_from_consent_screen == 1)
    playerData_.under_age_18_state_from_consent_screen = 0;
  co_await eng::Seconds{1};
  SavePlayerDataNow();
  co_await eng::Seconds{2};
  eng::World::Current().LoadScene(eng::World::Current().ActiveScene());
}

eng::Task<> MainScript::AwaitWebviewSignOut() {
  WebviewManagerScript* webview = webviewManagerScript.get();
  if (webview) {
    try {
      webview->SignOutOnWebview(false);
    } catch (const std::exception& e) {
      Note(std::string("web view sign-out failed, ignored: ") + e.what());
    }
  } else {
    Note("no web view in the scene; its sign-out is not awaited");
  }
  double noted = eng::Time::time();
  co_await eng::Seconds{1};
  eng::Ref<WebviewManagerScript> view(webview);
  eng::Until signedOut{[view, noted] {
    WebviewManagerScript* w = view.get();
    return !w || w->signOutCompleted || w->deviceNotSupported ||
           eng::Time::time() - noted >= kWebviewSignOutWaitSeconds;
  }};
  co_await signedOut;
}

eng::DateTime MainScript::GetServerCorrectedNow() const {
  // Until the account layer reports a server time, the device's clock serves;
  // after that, the server's time plus the real time since it arrived, so a
  // change of the device clock does not move it.
  if (const UserBaseFunctionsScript* account = userBaseScript.get()) {
    eng::DateTime server = account->GetServerDateTime();
    if (server != eng::DateTime::Min()) {
      double elapsed =
          eng::Time::realtimeSinceStartup() - account->local_real_time_since_startup_when_datetime_from_server_updated;
      return server.AddSeconds(elapsed).WithKind(eng::DateTime::Kind::Utc);
    }
  }
  return eng::Time::DeviceUtcNow();
}

int64_t MainScript::GetServerCorrectedUnixMs() const { return GetServerCorrectedNow().ToUnixMs(); }

bool MainScript::IsServerTimeKnown() const {
  const UserBaseFunctionsScript* account = userBaseScript.get();
  return account && account->GetServerDateTime() != eng::DateTime::Min();
}

eng::DateTime MainScript::GetDateForNoonBoundary(eng::DateTime t) {
  return t.Hour() < 12 ? t.Date() : t.Date().AddDays(1);
}

std::string MainScript::ReplaceUrlPlaceholders(std::string link) const {
  auto replace = [&link](const std::string& what, const std::string& with) {
    for (size_t at = link.find(what); at != std::string::npos; at = link.find(what, at + with.size()))
      link.replace(at, what.size(), with);
  };
  // The main website: the account layer's first default address.
  const UserBaseFunctionsScript* account = userBaseScript.get();
  const std::vector<std::string>& websites =
      account ? account->websiteurl_array_default : websiteserverurl_array_predifined_live;
  replace(kWebsitePlaceholder, websites.empty() ? std::string() : websites.front());
  replace(kAppLinkPlaceholder, app_custom_link);
  replace(kAppIdPlaceholder, appid);
  return link;
}

void MainScript::ButtonOpenURL(const std::string& original, bool redirect_to_browser) {
  std::string link = ReplaceUrlPlaceholders(original);
  auto uri = eng::Uri::Parse(link);
  if (!uri) Note("link cannot be parsed; treated as not own");
  bool own = IsOwnSite(link, OwnDomains());

  if (ParentalBlocksWebPages()) {
    if (!uri) {
      Note("link cannot be parsed for the parental check; going on");
    } else if (!PassesParentalPathRule(uri->path)) {
      ShowParentalBlock();
      return;
    }
  }

  WebviewManagerScript* webview = webviewManagerScript.get();
  if (own && playerData_.was_signed_in && webview && !webview->deviceNotSupported && !redirect_to_browser) {
    webview->WebviewGoToURLAndOpen(link);
    return;
  }
  eng::OpenInBrowser(link);
}

bool MainScript::ParentalBlocksWebPages() const {
  // An empty settings list means the defaults (no block).
  const auto& user = playerData_.user;
  if (!user || user->user_settings.empty()) return false;
  return user->user_settings.front().parental_setting_no_web_pages;
}

void MainScript::ShowParentalBlock() {
  TolvernWarningManager* dialogs = tolvernWarningManager.get();
  if (!dialogs) {
    Note("link blocked by the parental setting; no dialog builder in the scene to say so");
    return;
  }
  Note("link blocked by the parental setting");
  dialogs->OpenPresetWarning(kParentalBlockPreset);
}

void MainScript::SetChosenLanguage(const std::string& language) {
  LocalizationManager::SetLanguage(language);
  playerData_.language = language;
  playerData_.languagechoosen = true;
  playerData_.last_used_language_sent_to_tolvern_server = false;
  playerData_.last_used_language_sent_to_app_server = false;
}

void MainScript::SetTargetFrameRateToDisplay() {
  eng::DeviceInfo d = eng::Device();
  double ratio = d.refreshDenominator ? static_cast<double>(d.refreshNumerator) / d.refreshDenominator : 60.0;
  float narrowed = static_cast<float>(ratio);
  int fps = static_cast<int>(std::nearbyint(narrowed));  // ties to even under the default rounding mode
  if (fps <= 0) fps = 60;
  if (auto* e = eng::Engine::Current()) e->SetTargetFrameRate(fps);
  Note("target frame rate " + std::to_string(fps));
}

}  // namespace sheep
