// Ads start-up: the age step (birthday, parental setting, the ask panel and
// its stored answer), the consent update with or without the under-age tag,
// the ads client after consent, the privacy reset, the developer actions and
// the banner.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/base/date_time.h"
#include "engine/native/device_info.h"
#include "market/admob_test_scene.h"

namespace {

using sheep::AdmobManagerScript;
using testing_support::AdsSceneTest;

class AdsStartupTest : public AdsSceneTest {
 protected:
  const std::vector<eng::ConsentRequestParameters>& Updates() { return standIns.consent->updates(); }
};

TEST(AdsAgeTest, AgeComparesMonthAndDayOfTheBirthday) {
  struct Case {
    const char* birthday;
    eng::DateTime today;
    std::optional<int> age;
  };
  // The age is the difference in years, less one while the birthday's month and day are still
  // ahead. For 2010-06-30 the difference in 2027 is 17, so 29 June gives 16 and 30 June gives 17.
  // An empty or unreadable birthday gives no age at all, not zero.
  const Case cases[] = {
      {"2010-06-30", eng::DateTime(2027, 6, 29), 16},
      {"2010-06-30", eng::DateTime(2027, 6, 30), 17},
      {"2008-02-29", eng::DateTime(2026, 2, 28), 17},  // no 29 February this year: not yet
      {"2008-02-29", eng::DateTime(2026, 3, 1), 18},
      {"", eng::DateTime(2026, 3, 1), std::nullopt},
      {"not a date", eng::DateTime(2026, 3, 1), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdmobManagerScript::AgeOn(c.birthday, c.today), c.age) << c.birthday << " on " << c.today.ToIso8601();
}

TEST_F(AdsStartupTest, TheAgeStepDecidesTheTagOrWaitsForTheAskPanel) {
  struct Case {
    const char* what;
    bool notRequired;
    const char* birthday;
    bool parental;
    // The stored answer is 1 for under 18, -1 for not under 18 and 0 for never answered. The state
    // uses the same values and adds -2 for consent not required. A state of 0 goes with the open
    // ask panel.
    int8_t stored;
    int state;
    bool panel;
  };
  const Case cases[] = {
      {"consent not required", true, "", false, 0, -2, false},
      {"born 2010-06-30, today 2027-06-29", false, "2010-06-30", false, 0, 1, false},
      {"parental setting over 30 years", false, "1996-01-01", true, 0, 1, false},
      {"stored answer under 18", false, "", false, 1, 1, false},
      {"no birthday, stored answer not under 18", false, "", false, -1, -1, false},
      {"adult birthday", false, "1990-05-05", false, 0, -1, false},
      {"no birthday, never answered", false, "", false, 0, 0, true},
  };
  // On this day someone born on 2010-06-30 is still 16. Someone born in 1996 is 31, so in that
  // case only the parental setting can give the state 1.
  clock->SetDeviceUtcMs(eng::DateTime(2027, 6, 29, 12, 0, 0, eng::DateTime::Kind::Utc).ToUnixMs());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one scene, so the state, the panel, the remembered consent and the stored
    // answer are all set afresh. This has to be done before SignIn, which calls Start.
    ads().under_age_18_state = 0;
    ads().underAge18AskPanel->SetActive(false);
    standIns.consent->Remember(c.notRequired ? eng::ConsentStatus::NotRequired : eng::ConsentStatus::Unknown);
    data().under_age_18_state_from_consent_screen = c.stored;
    SignIn(c.birthday, c.parental);  // the start-up's age step runs at once
    engine->Step(2);
    EXPECT_EQ(ads().under_age_18_state, c.state);
    EXPECT_EQ(ads().underAge18AskPanel->activeSelf(), c.panel);
  }
}

TEST_F(AdsStartupTest, AMinorIsTaggedThenTheConsentFormLeadsToTheAdsClientAndItsPool) {
  clock->SetDeviceUtcMs(eng::DateTime(2027, 6, 29, 12, 0, 0, eng::DateTime::Kind::Utc).ToUnixMs());
  SignIn("2010-06-30");
  // Twelve frames are enough for the whole chain checked below: the tagged update, the consent
  // form, the ads client's start and the pool's loads.
  engine->Step(12);
  ASSERT_EQ(Updates().size(), 1u);
  EXPECT_TRUE(Updates()[0].tagForUnderAgeOfConsent);
  EXPECT_FALSE(Updates()[0].debugSettings.has_value());
  EXPECT_EQ(standIns.consent->consentFormsShown(), 1);
  EXPECT_TRUE(ads().admobInitialized);
  // BuildAdsScene maps the first app server to this unit, and the fixture signs in on that same
  // server. The two loads match the two ads the pool ends up with.
  EXPECT_EQ(standIns.ads->rewardedLoads(), (std::vector<std::string>{"unit-for-app1", "unit-for-app1"}));
  EXPECT_EQ(ads().rewardedAdPool[kApp].size(), 2u);
}

TEST_F(AdsStartupTest, NotRequiredRequestsTheUpdateUntaggedAndShowsNoPanel) {
  standIns.consent->Remember(eng::ConsentStatus::NotRequired);
  standIns.consent->consentRequiredInRegion = false;
  SignIn("2012-01-01");  // a minor's birthday does not matter where consent is not required
  engine->Step(12);
  EXPECT_EQ(ads().under_age_18_state, -2);
  EXPECT_FALSE(ads().underAge18AskPanel->activeSelf());
  ASSERT_EQ(Updates().size(), 1u);
  EXPECT_FALSE(Updates()[0].tagForUnderAgeOfConsent);
  EXPECT_EQ(standIns.consent->consentFormsShown(), 0);
  EXPECT_TRUE(ads().admobInitialized);
}

TEST_F(AdsStartupTest, TheAskPanelHoldsTheStartUpUntilAnsweredAndTheAnswerIsKept) {
  SignIn("");
  // A full second passes without an answer, so the empty update list shows that the start-up is
  // waiting and not just slow.
  engine->RunFor(1);
  EXPECT_TRUE(ads().underAge18AskPanel->activeSelf());
  EXPECT_TRUE(Updates().empty());
  EXPECT_FALSE(ads().admobInitialized);

  // Passing true is the answer under 18. It is stored as 1, and the update that follows carries
  // the under-age tag.
  ads().CloseUnderAge18AskPanel(true);
  engine->Step(12);
  EXPECT_EQ(data().under_age_18_state_from_consent_screen, 1);
  EXPECT_FALSE(ads().underAge18AskPanel->activeSelf());
  ASSERT_FALSE(Updates().empty());
  EXPECT_TRUE(Updates()[0].tagForUnderAgeOfConsent);
  EXPECT_TRUE(ads().admobInitialized);
}

TEST_F(AdsStartupTest, ConsentErrorsLeaveTheAdsClientOffAndTheNotReadyDialogOpens) {
  standIns.consent->updateError = "network down";
  SignIn("1990-01-01");
  engine->Step(12);
  EXPECT_EQ(Updates().size(), 1u);
  EXPECT_EQ(standIns.consent->consentFormsShown(), 0);
  EXPECT_FALSE(ads().admobInitialized);
  EXPECT_EQ(standIns.ads->initializations(), 0);

  // Without the update error the second run can get past the update, and the form error is then
  // what stops it. The reset is used here to set that second run going.
  standIns.consent->updateError.clear();
  standIns.consent->formError = "form broke";
  ads().DeveloperSettingResetAdmobPrivacy();
  engine->Step(12);
  EXPECT_EQ(standIns.consent->resets(), 1);
  EXPECT_FALSE(ads().admobInitialized) << "a form error initializes nothing";
}

TEST_F(AdsStartupTest, ThePrivacyResetShowsThePrivacyFormThenTheConsentPath) {
  StartAdsWithoutConsent();
  ASSERT_TRUE(ads().admobInitialized);
  // The error makes the form fail, yet the path is expected to go on: the flag is cleared and the
  // consent check still completes.
  standIns.consent->formError = "privacy form broke";
  ads().TriggerResetConsentFormAndAdSettingsForUser();
  engine->Step(12);
  EXPECT_EQ(standIns.consent->privacyFormsShown(), 1);
  EXPECT_FALSE(ads().showPrivacyOptionsOnNextUpdate);
  // One update comes from the start-up and one from the reset.
  EXPECT_EQ(Updates().size(), 2u);
  EXPECT_TRUE(ads().consentFormsChecked);
}

TEST_F(AdsStartupTest, ForcedGeographyAndTheTestAdsToggle) {
  StartAdsWithoutConsent();
  const size_t before = Updates().size();
  // Values 1 and 2 each pick a region. The 7 stands for a number outside those two, which gives
  // Disabled but still sends debug settings with the request.
  const std::pair<int, eng::DebugGeography> cases[] = {
      {1, eng::DebugGeography::EEA}, {2, eng::DebugGeography::Other}, {7, eng::DebugGeography::Disabled}};
  for (const auto& [g, expected] : cases) {
    ads().DeveloperSettingForceGeography(g);
    engine->Step(3);
    // The reference is taken anew in each round, because a vector that grows can move its elements
    // and leave an older reference dangling.
    const auto& last = Updates().back();
    ASSERT_TRUE(last.debugSettings.has_value()) << g;
    EXPECT_EQ(last.debugSettings->geography, expected) << g;
    EXPECT_FALSE(last.tagForUnderAgeOfConsent);
  }
  EXPECT_EQ(Updates().size(), before + 3);

  ads().RegisterForTestAds_Toggle();
  EXPECT_TRUE(ads().testing_mode);
  EXPECT_TRUE(data().admobTestingMode);
  // This server has no entry in the scene's unit list. With testing mode on, the load is expected
  // to use the test unit all the same.
  ads().LoadRewardedAd("https://unknown.test");
  EXPECT_EQ(standIns.ads->rewardedLoads().back(), AdmobManagerScript::kTestRewardedUnitId);
}

TEST_F(AdsStartupTest, ABannerAtTheBottomIsPlacedOnceAtTheComputedPositionReusingItsRequest) {
  StartAdsWithoutConsent();
  ads().CreateBannerAtBottomAuto();
  engine->Step(4);
  const auto& banners = standIns.ads->banners();
  ASSERT_EQ(banners.size(), 2u) << "bottom, then once at the computed position";
  EXPECT_EQ(banners[0]->position, eng::AdPosition::Bottom);
  EXPECT_TRUE(banners[0]->destroyed);
  EXPECT_EQ(banners[1]->position, eng::AdPosition::Custom);
  EXPECT_EQ(banners[1]->loads, banners[0]->loads) << "the stored request is reused";
  const eng::DeviceInfo device = eng::Device();
  const float height = static_cast<float>(banners[0]->size.heightPixels);
  const float scale = static_cast<float>(device.screenHeight) / 1440.0f;
  // The position is minus the screen height in scaled units plus half the banner's height. As the
  // scale is the screen height over 1440, the first part comes to about -1440 on any screen, so a
  // banner 100 pixels high would land at -1390. The value is rounded to the nearest whole number,
  // not cut off.
  EXPECT_EQ(banners[1]->y, static_cast<int>(std::nearbyint(-(static_cast<double>(device.screenHeight) / scale) + height * 0.5)));
  EXPECT_EQ(banners[1]->adUnitId, ads().admobAdUnitID_banner_android_production);
  EXPECT_EQ(ads().lastBannerHeightPixels, height);
}

}  // namespace
