// The ads and consent stand-ins: settings files, the signed verification
// callback the network posts before it rewards, and callbacks that arrive
// off the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/async/main_thread.h"
#include "engine/base/crypto.h"
#include "engine/native/ads_client.h"
#include "engine/native/consent_client.h"
#include "protocol/ads.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"

namespace {

namespace wire = protocol::ads;

class AdsStandInsTest : public testing_support::EngineTest {};

// Gives the value of the first field with that name. The marker for an absent field differs from
// an empty value, and std::stoll throws on it, so a missing timestamp fails the test loudly.
std::string FormValue(const eng::NameValues& form, const char* name) {
  for (const auto& [k, v] : form)
    if (k == name) return v;
  return "<none>";
}

TEST_F(AdsStandInsTest, SettingsFilesKeepTheDefaultsTheyLeaveOut) {
  const std::filesystem::path dir = engine->dataFolder();
  const eng::AdsSettings defaults{"default-key", "https://app1.test/app/ads/verify"};
  // Holds the key but no address, so the address has to come from the defaults.
  std::ofstream(dir / "key_only.json") << R"({"ad_verification_key":"from-file"})";
  std::ofstream(dir / "empty_key.json") << R"({"ad_verification_key":""})";
  std::ofstream(dir / "not_json.json") << "ads";
  // A null error pointer is accepted here; the failing reads below pass a string and expect it to
  // be filled.
  auto read = eng::ReadAdsSettings(dir / "key_only.json", defaults, nullptr);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->verificationKey, "from-file");
  EXPECT_EQ(read->verificationUrl, defaults.verificationUrl);
  // An empty key, text that is not JSON and an absent file each fail outright instead of falling
  // back to the defaults.
  for (const char* bad : {"empty_key.json", "not_json.json", "missing.json"}) {
    std::string error;
    EXPECT_FALSE(eng::ReadAdsSettings(dir / bad, defaults, &error).has_value()) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST_F(AdsStandInsTest, AVerifiedRewardIsPostedSignedAndRewardedOnlyAfterThePost) {
  auto verifier = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
  // The half-second delay opens a gap between the post and its answer, in which the reward must
  // not yet have been given.
  verifier->On("POST", "*").Reply(200, R"({"result":"success"})").After(0.5);
  auto ads = std::make_shared<eng::ScriptedAdsClient>(eng::AdsSettings{"k1", "https://app1.test/verify"}, verifier);
  // One outcome for each Show call, in order: the first ad posts a verification, the second
  // rewards without one.
  ads->nextShows = {eng::ScriptedAdsClient::Show::Reward, eng::ScriptedAdsClient::Show::RewardWithoutVerification};
  std::shared_ptr<eng::RewardedAd> loaded;
  ads->LoadRewardedAd("unit-1", {}, [&](std::shared_ptr<eng::RewardedAd> ad, std::string) { loaded = ad; });
  engine->Step();
  ASSERT_TRUE(loaded && loaded->CanShowAd());
  int rewards = 0, closed = 0;
  loaded->OnAdFullScreenContentClosed = [&] { ++closed; };
  // The user id and custom data must be set before Show, since they go into the signed post.
  loaded->SetServerSideVerificationOptions({"u1", wire::CustomData("app.id", 1)});
  loaded->Show([&](eng::AdReward) { ++rewards; });
  engine->Step(3);
  // An ad can be shown once; the second half of the test loads a new one.
  EXPECT_FALSE(loaded->CanShowAd());
  EXPECT_EQ(rewards, 0) << "not before the network's call to the server ended";
  ASSERT_EQ(ads->verificationsPosted().size(), 1u);
  const eng::NameValues& form = ads->verificationsPosted()[0];
  // The message is rebuilt from the values the test knows, while the callback id and timestamp are
  // read from the form because the client makes them. The custom data is written out in full,
  // which also pins the format CustomData produces.
  const std::string message = wire::VerificationMessage(
      "u1", "app=app.id;currency=1;", FormValue(form, wire::kFieldVerifyCallbackId), "unit-1",
      std::stoll(FormValue(form, wire::kFieldVerifyTimestampMs)));
  EXPECT_EQ(FormValue(form, wire::kFieldVerifySignature), eng::crypto::HexEncode(eng::crypto::HmacSha256("k1", message)));
  // Running 0.6 seconds passes the 0.5 second delay. The poll then lets the transport deliver its
  // answer, and the steps carry it to the reward callback.
  engine->RunFor(0.6);
  verifier->Poll();
  engine->Step(2);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(closed, 1);

  std::shared_ptr<eng::RewardedAd> second;
  ads->LoadRewardedAd("unit-1", {}, [&](std::shared_ptr<eng::RewardedAd> ad, std::string) { second = ad; });
  engine->Step();
  second->SetServerSideVerificationOptions({"u1", "x"});
  second->Show([&](eng::AdReward) { ++rewards; });
  // Two steps are enough this time, since there is no answer to wait for.
  engine->Step(2);
  EXPECT_EQ(rewards, 2);
  EXPECT_EQ(ads->verificationsPosted().size(), 1u) << "the scripted network skipped its call";
}

TEST_F(AdsStandInsTest, CallbacksOnTheClientsThreadReachTheMainThreadOnlyThroughThePost) {
  auto consent = std::make_shared<eng::ScriptedConsentClient>();
  consent->callbacksOnWorkerThread = true;
  // Starts as true, so reading false later proves that the callback ran and ran off the main
  // thread. It is atomic because another thread writes it.
  std::atomic<bool> onMain{true};
  bool handled = false;
  consent->RequestConsentInfoUpdate({}, [&](eng::ConsentFormError) {
    onMain = eng::MainThread::IsMain();
    // The plain bool is safe to share because the posted function runs in a step on the main
    // thread, where the test also reads it.
    eng::MainThread::Post([&] { handled = true; });
  });
  EXPECT_FALSE(onMain.load());
  EXPECT_FALSE(handled);
  engine->Step();
  EXPECT_TRUE(handled);
  // The update finds that consent is required but does not grant it. Ads may be requested once the
  // form has been shown.
  EXPECT_EQ(consent->Status(), eng::ConsentStatus::Required);
  EXPECT_FALSE(consent->CanRequestAds());
  consent->LoadAndShowConsentFormIfRequired({});
  EXPECT_TRUE(consent->CanRequestAds());
  EXPECT_EQ(consent->consentFormsShown(), 1);
}

}  // namespace
