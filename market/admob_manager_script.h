#pragma once
// The ads client's manager: the start-up (sign-in, age and consent steps,
// then the ads client), the banner and the privacy reset
// (admob_startup.cpp), and the rewarded ads with their claims
// (admob_rewarded_ads.cpp). The account layer runs its start step again
// after every full user check, so consent and the ads client follow the
// signed-in player.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app_user_object.h"
#include "engine/async/task.h"
#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "engine/base/json_fields.h"
#include "engine/native/ads_client.h"
#include "engine/native/consent_client.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/graphic.h"
#include "market/market_records.h"
#include "ui/dialog_labels.h"

namespace sheep {

class MainScript;
class ShowCountdownTextScript;
struct PlayerData;

// The rules call's answer.
struct CurrencyAdRewardsRefreshInfoCallResult {
  std::vector<CurrencyAdRewardsStaticInfo> currecy_ad_rewards_info;
  std::vector<UserCurrencyAdRewardClaimInfo> user_claims_info;
  AppUserObject_currencyInfo user_currency_info;
};
ENG_JSON_FIELDS(CurrencyAdRewardsRefreshInfoCallResult, currecy_ad_rewards_info, user_claims_info, user_currency_info)

// The buttons of one currency in the market's ads area.
struct AdRewardButtonObject {
  std::string currency_name;
  eng::Ref<eng::Node> gift_button_transform;  // optional
  eng::Ref<eng::Node> ad_button_transform;
  eng::Ref<eng::Node> countdown_transform;
  eng::Ref<ShowCountdownTextScript> countdown_script;
  eng::Ref<eng::ui::Text> amount_text;
};

class AdmobManagerScript : public eng::Component {
 public:
  // ---- Start-up, consent and banner (admob_startup.cpp) ----
  static constexpr const char* kTestRewardedUnitId = "ca-app-pub-3940256099942544/5224354917";
  static constexpr const char* kTestBannerUnitId = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* kTestAdsOnText = "Test ads: on";
  static constexpr const char* kTestAdsOffText = "Test ads: off";
  static constexpr const char* kPrivacyResetBannerText = "Your privacy choices for ads will be asked again.";
  static constexpr const char* kPrivacyResetBannerKey = "ads_privacy_reset_banner";
  static constexpr const char* kPrivacyResetBannerIcon = "icons/privacy";
  static constexpr const char* kScalingRootPrefix = "ScaleRoot";
  static constexpr float kReferenceScreenHeight = 1440;

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> underAge18AskPanel;
  eng::Ref<eng::ui::Text> developerSettings_registerForTestAds_Text;
  std::string admobAdUnitID_banner_android_production = "ca-app-pub-7381946215240613/3154070290";
  std::string admobAdUnitID_banner_ios_production = "ca-app-pub-7381946215240613/8431905521";
  bool logging = false;

  // 0 undetermined, 1 under 18, -1 not under 18, -2 consent not required here.
  int under_age_18_state = 0;
  bool consentFormsChecked = false;
  bool admobInitialized = false;
  bool testing_mode = false;
  bool showPrivacyOptionsOnNextUpdate = false;
  std::shared_ptr<eng::BannerView> bannerView;
  std::optional<eng::AdRequest> bannerRequest;
  float lastBannerHeightPixels = 0;
  float lastBannerScale = 0;

  // Run when the component starts and again by the account layer after a
  // fresh sign-in.
  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  void CloseUnderAge18AskPanel(bool under_18);
  void TriggerResetConsentFormAndAdSettingsForUser();
  void CreateBannerAtBottomAuto();
  void CreateBannerAtBottomCustomPixels();
  void RegisterForTestAds_Toggle();
  void DeveloperSettingForceGeography(int geography_state);
  void DeveloperSettingResetAdmobPrivacy();

  void DetermineUnderAge18State();
  void ShowUnderAge18AskPanel();
  void RequestConsentInfoUpdate();
  void OnConsentInfoUpdated(eng::ConsentFormError error);
  void OnAdsInitialized();
  void CreateBanner(eng::AdPosition placement, bool reuse);
  float GetBannerScale() const;
  void OnBannerLoaded();
  // The age in whole years on `today` of someone born on `birthday`; the
  // birthday counts from its (month, day) on. None without a usable birthday.
  static std::optional<int> AgeOn(const std::string& birthday, eng::DateTime today);
  // ---- end of start-up, consent and banner ----

  // ---- Rewarded ads and ad rewards (admob_rewarded_ads.cpp) ----
  static constexpr const char* kAmountSeparator = " ";
  static constexpr const char* kStoredTimeFormatNote = "ISO 8601, UTC";
  static constexpr const char* kNotReadyHeader = "Ads are not ready";
  static constexpr const char* kNotReadyHeaderKey = "ads_not_ready_header";
  static constexpr const char* kNotReadyText = "Ads cannot be shown right now. Please try again later.";
  static constexpr const char* kNotReadyTextKey = "ads_not_ready_text";
  static constexpr const char* kCloseButton = "Close";
  static constexpr const char* kCloseButtonKey = dialog_labels::kClose.key;
  static constexpr const char* kCloseEarlyTitle = "Close the ad?";
  static constexpr const char* kCloseEarlyMessage = "You will not get the reward if you close the ad now.";
  static constexpr const char* kCloseEarlyConfirm = "Close";
  static constexpr const char* kCloseEarlyCancel = "Keep watching";
  static constexpr float kRulesThrottleSeconds = 10;
  static constexpr float kPoolRemovalGraceSeconds = 5;
  static constexpr float kAdWaitSeconds = 7;
  static constexpr int kPoolSize = 2;

  // Set in the scene.
  std::map<std::string, std::string> admobAdUnitID_rewardedAds_android_production_listforservers;
  std::map<std::string, std::string> admobAdUnitID_rewardedAds_ios_production_listforservers;
  std::vector<AdRewardButtonObject> AdRewardButtonObjectsList;
  eng::Ref<eng::Node> foreground_image;

  int current_available_gift_count = 0;
  int current_available_ad_count = 0;
  std::map<std::string, std::vector<std::shared_ptr<eng::RewardedAd>>> rewardedAdPool;
  float lastRewardedAdLoadTime = 0;
  float lastRewardStaticRefreshTime = -1000;
  std::shared_ptr<eng::RewardedAd> currentRewardedAd;
  bool adButtonsWired = false;

  void RefreshRewardadAdsStaticDataFromAppServer();
  void CheckAdButtonStates();
  void StartAdRewardClaimForCurrencyType(const std::string& currency_name);
  void ClaimAdRewardClaimForCurrencyTypeCall(int currency_type_id, eng::Decimal amount);
  void CloseRewardedAdEarly();
  void ConfirmCloseRewardedAdEarly();
  void RefillRewardedAdPool();
  void LoadRewardedAd(const std::string& serverKey);
  // The amount of the claim after `claimed` claims; none when the rules list no amount.
  static std::optional<int> RewardAmount(const CurrencyAdRewardsStaticInfo& rules, int claimed);
  // ---- end of rewarded ads and ad rewards ----

 private:
  eng::Task<> AdsStartupRoutine();
  eng::Task<> ResetConsentRoutine();
  void InitializeAdsClient();
  void AfterConsentForm(eng::ConsentFormError error);
  void RequestConsentUpdateWith(const eng::ConsentRequestParameters& parameters);

  eng::Task<> RefreshRulesCall();
  eng::Task<> WaitForRulesMaps();
  eng::Task<> ShowRewardedAdRoutine(int index, eng::Decimal amount);
  eng::Task<> ClaimAfterRewardRoutine(int index, eng::Decimal amount);
  eng::Task<> ClaimCall(int index, eng::Decimal amount);
  void WireAdButtons();
  void DrawButtonSet(const AdRewardButtonObject& set, const std::string& key, int& gifts, int& ads);
  std::shared_ptr<eng::RewardedAd> TakeShowableAd(const std::string& key, bool removeStale);
  bool RulesMapsReady() const;
  void Note(const std::string& text) const;
  PlayerData* Data() const;

  eng::RoutineHandle startup_, reset_, waitForMaps_;
  uint64_t nextAdRequest_ = 1;
};

}  // namespace sheep
