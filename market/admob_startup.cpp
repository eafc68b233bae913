// Ads start-up: after the sign-in, the age step (the birthday, the parental
// setting or the ask panel) and the consent step, the ads client is
// initialized and the rewarded-ad pool filled. Also the banner, the privacy
// reset for the player and the developer settings' ads actions.
#include <cmath>
#include <utility>

#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/async/main_thread.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/runtime/engine.h"
#include "market/admob_manager_script.h"
#include "ui/display_notification_manager.h"

namespace sheep {

namespace {

// The pause, in seconds, between the first showing of the ask panel and the second one in
// ShowAskPanelAgain.
constexpr float kAskPanelAgainSeconds = 0.01f;

void SetLabel(eng::ui::Text* text, const char* value) {
  if (text) text->SetText(value);
}

// Shows the ask panel a second time after the short wait, but only while under_age_18_state is
// still 0. An answer given in between has made it 1 or -1, and the closed panel must not reopen.
// The component is looked up again after the wait because it may be gone by then.
eng::Task<> ShowAskPanelAgain(eng::Ref<AdmobManagerScript> self) {
  co_await eng::Seconds{kAskPanelAgainSeconds};
  if (AdmobManagerScript* ads = self.get(); ads && ads->under_age_18_state == 0) ads->ShowUnderAge18AskPanel();
}

}  // namespace

void AdmobManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(underAge18AskPanel);
  v(developerSettings_registerForTestAds_Text);
  v(foreground_image);
  // Taken by reference, so the visitor gets the refs held in the list itself and not those of a
  // copy.
  for (AdRewardButtonObject& set : AdRewardButtonObjectsList) {
    v(set.gift_button_transform);
    v(set.ad_button_transform);
    v(set.countdown_transform);
    v(set.countdown_script);
    v(set.amount_text);
  }
}

// Null as long as there is no main script. Callers test the result each time instead of keeping
// the pointer across a wait.
PlayerData* AdmobManagerScript::Data() const {
  MainScript* hub = mainscript.get();
  return hub ? &hub->GetPlayerData() : nullptr;
}

void AdmobManagerScript::Note(const std::string& text) const {
  if (logging) eng::Log::Info("ads: " + text);
}

void AdmobManagerScript::Start() {
  lastRewardStaticRefreshTime = -1000;
  RefreshRewardadAdsStaticDataFromAppServer();
  if (PlayerData* data = Data()) testing_mode = data->admobTestingMode;
  // The label is touched only when test ads are on; otherwise it keeps the text it already has.
  if (testing_mode) SetLabel(developerSettings_registerForTestAds_Text.get(), kTestAdsOnText);
  // Run again after a sign-in: the earlier wait is replaced, not doubled.
  StopRoutine(startup_);
  startup_ = StartRoutine(AdsStartupRoutine(), "AdsStartupRoutine");
}

// Waits for two things in turn: the sign-in, since the age step reads the user's data, and then a
// non-zero under_age_18_state. That state may be set at once by DetermineUnderAge18State or much
// later by the player's answer in CloseUnderAge18AskPanel. The consent request comes last because
// it carries the age result.
eng::Task<> AdmobManagerScript::AdsStartupRoutine() {
  co_await eng::Until{[this] {
    PlayerData* data = Data();
    return data && data->was_signed_in;
  }};
  DetermineUnderAge18State();
  co_await eng::Until{[this] { return under_age_18_state != 0; }};
  RequestConsentInfoUpdate();
}

// Full years between the birthday and today, or nullopt when the birthday is empty, unreadable or
// not later than the minimum date. Born on 29 February 2008, a player is 2026 - 2008 = 18 less 1,
// so 17, on 28 February 2026, and 18 on 1 March.
std::optional<int> AdmobManagerScript::AgeOn(const std::string& birthday, eng::DateTime today) {
  if (birthday.empty()) return std::nullopt;
  std::optional<eng::DateTime> born = eng::DateTime::ParseIso8601(birthday);
  if (!born || *born <= eng::DateTime::Min()) return std::nullopt;
  int age = today.Year() - born->Year();
  // (month, day) against (month, day): no date is built for a 29 February.
  if (today.Month() < born->Month() || (today.Month() == born->Month() && today.Day() < born->Day())) --age;
  return age;
}

// Sets under_age_18_state: 1 for under 18, -1 for not under 18, -2 when consent is not required.
// It stays 0 while the answer is open, and the routines wait for it to leave 0.
void AdmobManagerScript::DetermineUnderAge18State() {
  if (eng::SystemConsentClient()->Status() == eng::ConsentStatus::NotRequired) {
    under_age_18_state = -2;
    return;
  }
  MainScript* hub = mainscript.get();
  PlayerData* data = Data();
  if (!hub || !data) return;
  const std::optional<GetUserResultObject>& user = data->user;
  const std::optional<int> age = user ? AgeOn(user->birthday, hub->GetServerCorrectedNow()) : std::nullopt;
  const int stored = data->under_age_18_state_from_consent_screen;
  const bool parental =
      user && !user->user_settings.empty() && user->user_settings.front().parental_setting_set_under_18;
  // One sign of being under 18 is enough and outweighs the others: a stored answer of -1 with a
  // birthday that gives 16 still ends as 1.
  if (stored == 1 || (age && *age < 18) || parental) {
    under_age_18_state = 1;
    return;
  }
  // A stored 1 has been dealt with above, so this is a player with no usable birthday and no
  // stored answer. The state is left alone here; CloseUnderAge18AskPanel sets it later.
  if (!age && stored != -1) {
    ShowUnderAge18AskPanel();
    StartRoutine(ShowAskPanelAgain(this), "ShowUnderAge18AskPanelAgain");
    return;
  }
  // Reached with a known age of 18 or more, or with no age but a stored answer of -1.
  under_age_18_state = -1;
}

void AdmobManagerScript::ShowUnderAge18AskPanel() {
  if (eng::Node* panel = underAge18AskPanel.get()) panel->SetActive(true);
  else eng::Log::Error("ads: no under-18 ask panel in the scene");
}

// Takes the player's answer. It goes both to the player data, where later age steps find it as the
// stored answer, and to under_age_18_state, which releases a routine waiting on it.
void AdmobManagerScript::CloseUnderAge18AskPanel(bool under_18) {
  if (PlayerData* data = Data()) data->under_age_18_state_from_consent_screen = under_18 ? 1 : -1;
  // Kept at once, so a player who leaves right after answering is not asked again.
  if (MainScript* hub = mainscript.get()) hub->RequestSave();
  under_age_18_state = under_18 ? 1 : -1;
  if (eng::Node* panel = underAge18AskPanel.get()) panel->SetActive(false);
  if (!consentFormsChecked) RequestConsentInfoUpdate();
}

void AdmobManagerScript::RequestConsentInfoUpdate() {
  PlayerData* data = Data();
  if (!data || !data->was_signed_in) return;
  // Only state 1 sets the under-age tag; -1 and -2 both send it as false.
  RequestConsentUpdateWith({.tagForUnderAgeOfConsent = under_age_18_state == 1});
  // Marks that an update was asked for, not that it succeeded. Both reset paths clear it.
  consentFormsChecked = true;
}

void AdmobManagerScript::RequestConsentUpdateWith(const eng::ConsentRequestParameters& parameters) {
  Note(std::string("consent update requested") + (parameters.tagForUnderAgeOfConsent ? " (under age)" : ""));
  eng::Ref<AdmobManagerScript> self = this;
  eng::SystemConsentClient()->RequestConsentInfoUpdate(parameters, [self](eng::ConsentFormError error) {
    // The result is handled on the main thread, and the component is looked up there, since it may
    // have been destroyed while the request was under way. The other consent and ads callbacks
    // follow the same pattern.
    eng::MainThread::Post([self, error] {
      if (AdmobManagerScript* ads = self.get()) ads->OnConsentInfoUpdated(error);
    });
  });
}

void AdmobManagerScript::OnConsentInfoUpdated(eng::ConsentFormError error) {
  // A failed update ends the chain here. showPrivacyOptionsOnNextUpdate is not yet cleared, so a
  // requested options form is shown after the next update that succeeds.
  if (error) {
    eng::Log::Warn("ads: consent update failed: " + *error);
    return;
  }
  eng::Ref<AdmobManagerScript> self = this;
  auto consent = eng::SystemConsentClient();
  if (showPrivacyOptionsOnNextUpdate) {
    // Cleared before the form is shown. If the form fails, the callback calls OnConsentInfoUpdated
    // again, which must then take the ordinary consent form below and not try the options form
    // once more.
    showPrivacyOptionsOnNextUpdate = false;
    consent->ShowPrivacyOptionsForm([self](eng::ConsentFormError formError) {
      eng::MainThread::Post([self, formError] {
        AdmobManagerScript* ads = self.get();
        if (!ads) return;
        if (!formError) return ads->AfterConsentForm(std::nullopt);
        eng::Log::Warn("ads: privacy options form failed: " + *formError);
        ads->OnConsentInfoUpdated(std::nullopt);
      });
    });
    return;
  }
  consent->LoadAndShowConsentFormIfRequired([self](eng::ConsentFormError formError) {
    eng::MainThread::Post([self, formError] {
      if (AdmobManagerScript* ads = self.get()) ads->AfterConsentForm(formError);
    });
  });
}

void AdmobManagerScript::AfterConsentForm(eng::ConsentFormError error) {
  if (error) {
    eng::Log::Warn("ads: consent form failed: " + *error);
    return;
  }
  // The ads client is initialized only after the consent client allows ad requests, whichever of
  // the two forms led here.
  if (eng::SystemConsentClient()->CanRequestAds()) InitializeAdsClient();
  else Note("consent does not allow ads");
}

void AdmobManagerScript::InitializeAdsClient() {
  eng::Ref<AdmobManagerScript> self = this;
  eng::SystemAdsClient()->Initialize([self] {
    eng::MainThread::Post([self] {
      if (AdmobManagerScript* ads = self.get()) ads->OnAdsInitialized();
    });
  });
}

void AdmobManagerScript::OnAdsInitialized() {
  admobInitialized = true;
  Note("ads client initialized");
  RefillRewardedAdPool();
}

void AdmobManagerScript::TriggerResetConsentFormAndAdSettingsForUser() {
  MainScript* hub = mainscript.get();
  if (DisplayNotificationManager* banners = hub ? hub->displaynotificationmanager.get() : nullptr)
    banners->OpenNewNotification(kPrivacyResetBannerIcon, "", kPrivacyResetBannerText, "", kPrivacyResetBannerKey);
  // A second press replaces a reset that is still waiting for the player's answer. The reset runs
  // even when the banner could not be shown.
  StopRoutine(reset_);
  reset_ = StartRoutine(ResetConsentRoutine(), "ResetConsentRoutine");
}

eng::Task<> AdmobManagerScript::ResetConsentRoutine() {
  // The state must be 0 before the age step, or the wait below would pass at once on the old
  // result. The stored answer in the player data is kept, so the panel appears only if nothing
  // there settles the age.
  under_age_18_state = 0;
  consentFormsChecked = false;
  showPrivacyOptionsOnNextUpdate = true;
  DetermineUnderAge18State();
  co_await eng::Until{[this] { return under_age_18_state != 0; }};
  RequestConsentInfoUpdate();
}

void AdmobManagerScript::RegisterForTestAds_Toggle() {
  testing_mode = !testing_mode;
  // Kept in the player data, from which Start reads it back. A banner already on screen is
  // unchanged; the next CreateBanner picks the unit by the new mode.
  if (PlayerData* data = Data()) data->admobTestingMode = testing_mode;
  SetLabel(developerSettings_registerForTestAds_Text.get(), testing_mode ? kTestAdsOnText : kTestAdsOffText);
}

void AdmobManagerScript::DeveloperSettingForceGeography(int geography_state) {
  const eng::DebugGeography geography = geography_state == 1   ? eng::DebugGeography::EEA
                                        : geography_state == 2 ? eng::DebugGeography::Other
                                                               : eng::DebugGeography::Disabled;
  // Goes straight to the request, without the sign-in check of RequestConsentInfoUpdate.
  RequestConsentUpdateWith({.debugSettings = eng::ConsentDebugSettings{.geography = geography}});
}

void AdmobManagerScript::DeveloperSettingResetAdmobPrivacy() {
  eng::SystemConsentClient()->Reset();
  under_age_18_state = 0;
  consentFormsChecked = false;
  // The old routine is stopped first, so a start-up still waiting does not run beside the new one.
  StopRoutine(startup_);
  startup_ = StartRoutine(AdsStartupRoutine(), "AdsStartupRoutine");
}

void AdmobManagerScript::CreateBannerAtBottomAuto() { CreateBanner(eng::AdPosition::Bottom, false); }
void AdmobManagerScript::CreateBannerAtBottomCustomPixels() { CreateBanner(eng::AdPosition::Custom, false); }

// Replaces the current banner. With reuse the previous ad request is loaded again; otherwise, or
// if there is none yet, a new numbered request is made.
void AdmobManagerScript::CreateBanner(eng::AdPosition placement, bool reuse) {
  if (bannerView) {
    bannerView->Destroy();
    bannerView.reset();
  }
  auto ads = eng::SystemAdsClient();
  const eng::DeviceInfo device = eng::Device();
  const eng::AdSize size = ads->AdaptiveBannerSize(device.screenWidth);
  const std::string unit = testing_mode ? kTestBannerUnitId : admobAdUnitID_banner_android_production;
  int y = 0;
  if (placement == eng::AdPosition::Custom) {
    // Rounded to nearest, halves to the even one (the default rounding mode).
    y = static_cast<int>(std::nearbyint(-(static_cast<double>(device.screenHeight) / GetBannerScale()) +
                                        static_cast<double>(lastBannerHeightPixels) * 0.5));
  }
  bannerView = ads->CreateBannerView(unit, size, placement, 0, y);
  eng::Ref<AdmobManagerScript> self = this;
  // Weak, because the view holds this callback: a shared pointer in it would make the view keep
  // itself alive.
  std::weak_ptr<eng::BannerView> view = bannerView;
  bannerView->OnBannerAdLoaded = [self, view] {
    eng::MainThread::Post([self, view] {
      AdmobManagerScript* ads = self.get();
      // A banner replaced meanwhile reports for nothing.
      if (ads && ads->bannerView && ads->bannerView == view.lock()) ads->OnBannerLoaded();
    });
  };
  bannerView->OnBannerAdLoadFailed = [](std::string error) {
    eng::MainThread::Post([error] { eng::Log::Warn("ads: banner failed to load: " + error); });
  };
  if (!reuse || !bannerRequest) bannerRequest = eng::AdRequest{nextAdRequest_++};
  bannerView->LoadAd(*bannerRequest);
}

// Screen height over the reference height, unless a root node with the scaling prefix exists; then
// its y scale is used, and the last such root wins.
float AdmobManagerScript::GetBannerScale() const {
  float scale = static_cast<float>(eng::Device().screenHeight) / kReferenceScreenHeight;
  if (eng::Engine* engine = eng::Engine::Current())
    for (eng::Node* root : engine->world().Roots())
      if (root && root->name.starts_with(kScalingRootPrefix)) scale = root->transform().localScale().y;
  return scale;
}

void AdmobManagerScript::OnBannerLoaded() {
  const float height = bannerView->GetHeightInPixels();
  const float scale = GetBannerScale();
  Note("banner loaded: " + bannerView->ResponseInfo() + ", " + std::to_string(height) + " x " +
       std::to_string(bannerView->GetWidthInPixels()) + " px, scale " + std::to_string(scale));
  // This ends the rebuild cycle. The first load with new measurements stores them and builds a
  // custom-placed banner; when that one loads with the same height and scale, nothing more is
  // done.
  if (lastBannerHeightPixels == height && lastBannerScale == scale) return;
  // Stored before CreateBanner, which reads the height to work out y.
  lastBannerHeightPixels = height;
  lastBannerScale = scale;
  CreateBanner(eng::AdPosition::Custom, true);
}

}  // namespace sheep
