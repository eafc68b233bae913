#pragma once
// The market scene with the ads manager: the under-18 ask panel, the ad
// cover, one button set each for gems and cash, and the ads, consent and
// alert stand-ins registered before the scene starts.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/native/ads_client.h"
#include "engine/native/consent_client.h"
#include "engine/native/native_alert.h"
#include "engine/native/natives.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "market/admob_manager_script.h"
#include "market/market_test_scene.h"
#include "protocol/ads.h"
#include "ui/show_countdown_text_script.h"

namespace testing_support {

// The ads client starts out null because each fixture builds it with its own settings, and it has
// to be set before Register. The pointers are shared, so a change made through this struct also
// reaches the registered objects.
struct AdsStandIns {
  std::shared_ptr<eng::ScriptedConsentClient> consent = std::make_shared<eng::ScriptedConsentClient>();
  std::shared_ptr<eng::ScriptedAdsClient> ads;
  std::shared_ptr<eng::ScriptedNativeAlert> alert = std::make_shared<eng::ScriptedNativeAlert>();
  void Register() const {
    eng::Natives::Set<eng::ConsentClient>(consent);
    eng::Natives::Set<eng::AdsClient>(ads);
    eng::Natives::Set<eng::NativeAlert>(alert);
  }
};

// BuildMarketScene has to run first, because the Hub and Canvas roots found after it are used
// without a null check. Only the listed currencies get buttons, so rules for another one have
// nothing to show.
inline void BuildAdsScene(eng::SceneBuilder& b, std::vector<std::string> websites, std::vector<std::string> apps,
                          const std::vector<std::string>& currencies = {"gem", "cash"}) {
  // Copied here because the list is moved away on the next line. With no app servers the ad unit
  // is filed under an empty address.
  const std::string firstApp = apps.empty() ? "" : apps.front();
  BuildMarketScene(b, std::move(websites), std::move(apps));
  sheep::MainScript& hub = *b.world().FindRoot("Hub")->Get<sheep::MainScript>();
  eng::Node& canvas = *b.world().FindRoot("Canvas");
  auto& ads = sheep::AddManager(b.Object("Ads"), hub, &sheep::MainScript::admobManagerScript);
  ads.underAge18AskPanel = &b.Ui("UnderAge18AskPanel", &canvas, false);
  ads.foreground_image = &b.Ui("AdCover", &canvas, false);
  ads.admobAdUnitID_rewardedAds_android_production_listforservers = {{firstApp, "unit-for-app1"}};
  for (const std::string& c : currencies) {
    sheep::AdRewardButtonObject set;
    set.currency_name = c;
    eng::Node& gift = b.Ui(c + "Gift", &canvas);
    gift.Add<eng::ui::Button>();
    eng::Node& ad = b.Ui(c + "Ad", &canvas);
    ad.Add<eng::ui::Button>();
    eng::Node& countdown = b.Ui(c + "Countdown", &canvas);
    countdown.Add<eng::ui::Text>();
    auto& script = countdown.Add<sheep::ShowCountdownTextScript>();
    script.mainscript = &hub;
    set.gift_button_transform = &gift;
    set.ad_button_transform = &ad;
    set.countdown_transform = &countdown;
    set.countdown_script = &script;
    set.amount_text = &b.Ui(c + "Amount", &canvas).Add<eng::ui::Text>();
    ads.AdRewardButtonObjectsList.push_back(std::move(set));
  }
}

// Rules of one currency as the server writes them.
inline std::string RulesJson(const std::string& currency, int times, const std::string& amounts, bool free,
                             int minutes = 240) {
  // The amounts go in as ready JSON, such as [5,10], and are not quoted or checked. The type_id is
  // 1 whatever the currency, so it cannot tell gem from cash.
  return std::string(R"({"currency_name":")") + currency + R"(","type_id":1,"frequency_minutes":)" +
         std::to_string(minutes) + R"(,"collectable_times":)" + std::to_string(times) +
         R"(,"collectable_amounts":)" + amounts + R"(,"first_one_free":)" + (free ? "true" : "false") + "}";
}
// An empty next time describes a period without an end, which is what a currency not yet claimed
// has. The user id matches the one that SignIn gives the player.
inline std::string ClaimJson(const std::string& currency, int claimed, const std::string& next = "",
                             const std::string& last = "") {
  return std::string(R"({"currency_name":")") + currency + R"(","claimed_in_time_anchor_period":)" +
         std::to_string(claimed) + R"(,"last_time_anchor_time":")" + last + R"(","next_time_anchor_time":")" + next +
         R"(","user_id":"u1"})";
}
inline std::string RulesAnswer(const std::vector<std::string>& rules, const std::vector<std::string>& claims) {
  // Puts a comma before each entry but the first, so an empty list still gives a valid empty
  // array.
  auto join = [](const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : ",") + s;
    return out;
  };
  return R"({"currecy_ad_rewards_info":[)" + join(rules) + R"(],"user_claims_info":[)" + join(claims) +
         R"(],"user_currency_info":{}})";
}

// The ads scene on a scripted transport; the player signs in with SignIn.
class AdsSceneTest : public EngineTest {
 protected:
  static constexpr const char* kApp = "https://app1.test";

  void SetUp() override {
    standIns.ads = std::make_shared<eng::ScriptedAdsClient>();
    eng::World::RegisterScene("AdsSceneTest", [this](eng::SceneBuilder& b) {
      standIns.Register();
      BuildAdsScene(b, {"https://web1.test"}, {kApp});
    });
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("AdsSceneTest");
    engine->Step();
    account().appserverurl = kApp;
  }
  void TearDown() override { eng::Natives::Clear(); }

  // The player signs in; the age step then reads this user record.
  void SignIn(const std::string& birthday = "", bool parental = false) {
    SignInGuestWithFreshToken(data(), account());
    sheep::GetUserResultObject user;
    user.uid = "w-u1";
    user.user_id = "u1";
    user.birthday = birthday;
    // Relies on a new user object already holding one settings entry, as front() on an empty list
    // is undefined.
    user.user_settings.front().parental_setting_set_under_18 = parental;
    data().user = user;
    data().appUser = sheep::AppUserObject{};
    // As the account layer does after a fresh sign-in.
    ads().Start();
  }
  // Signed in where consent is not required: the ads client starts.
  void StartAdsWithoutConsent() {
    standIns.consent->Remember(eng::ConsentStatus::NotRequired);
    standIns.consent->consentRequiredInRegion = false;
    SignIn("1990-01-01");
    engine->Step(12);
  }

  // Looked up on each call and not stored, so the helpers below also work on the new world after a
  // restart.
  sheep::MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<sheep::MainScript>(); }
  sheep::UserBaseFunctionsScript& account() { return *hub().userBaseScript; }
  sheep::AdmobManagerScript& ads() { return *hub().admobManagerScript; }
  sheep::TolvernWarningManager& dialogs() { return *hub().tolvernWarningManager; }
  sheep::PlayerData& data() { return hub().GetPlayerData(); }
  // Throws for a currency without buttons, so a misspelt name ends the test with a clear message
  // instead of reading some other set.
  const sheep::AdRewardButtonObject& Set(const std::string& c) {
    for (const auto& s : ads().AdRewardButtonObjectsList)
      if (s.currency_name == c) return s;
    throw std::runtime_error("no button set for " + c);
  }
  // "gift", "ad" or "countdown": what the set shows.
  std::string Shows(const std::string& c) {
    // Parts shown together are joined with a plus sign, so a set that shows both gift and ad gives
    // "gift+ad" and fails a comparison with either. A set that shows nothing gives an empty
    // string.
    const auto& s = Set(c);
    std::string out;
    if (s.gift_button_transform->activeSelf()) out += "gift";
    if (s.ad_button_transform->activeSelf()) out += out.empty() ? "ad" : "+ad";
    if (s.countdown_transform->activeSelf()) out += out.empty() ? "countdown" : "+countdown";
    return out;
  }
  // Compares only the end of the address, so requests to any server count, whatever their answer
  // was.
  size_t Sent(const char* path) const {
    size_t n = 0;
    for (auto& r : net->sent()) n += r.url.ends_with(path) ? 1 : 0;
    return n;
  }
  bool LoadingBoxOpen() { return hub().displaynotificationmanager->loadingBox->activeSelf(); }

  AdsStandIns standIns;
  std::shared_ptr<eng::ScriptedTransport> net;
};

}  // namespace testing_support
