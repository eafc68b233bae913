#include "engine/native/ads_client.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "engine/base/crypto.h"
#include "engine/base/json_fields.h"
#include "engine/native/consent_client.h"
#include "engine/native/natives.h"
#include "engine/native/settings_file.h"
#include "engine/runtime/engine.h"
#include "protocol/ads.h"

namespace eng {
namespace {

namespace wire = protocol::ads;

// Ids of the network's own requests, apart from the engine's.
std::atomic<uint64_t> g_verificationRequest{uint64_t{1} << 62};

class ScriptedRewardedAd : public RewardedAd, public std::enable_shared_from_this<ScriptedRewardedAd> {
 public:
  ScriptedRewardedAd(std::weak_ptr<ScriptedAdsClient> client, std::string adUnitId)
      : client_(std::move(client)), adUnitId_(std::move(adUnitId)) {}

  bool CanShowAd() const override { return !shown_ && !destroyed_; }
  void SetServerSideVerificationOptions(ServerSideVerificationOptions options) override {
    verification_ = std::move(options);
  }
  void Destroy() override { destroyed_ = true; }

  void Show(std::function<void(AdReward)> onReward) override {
    auto client = client_.lock();
    if (!client) return;
    if (!CanShowAd()) {
      Raise(client, OnAdFullScreenContentFailed, "the ad cannot be shown");
      return;
    }
    shown_ = true;
    client->RecordShown({adUnitId_, verification_});
    const ScriptedAdsClient::Show outcome = client->TakeShow();
    if (outcome == ScriptedAdsClient::Show::FailToShow) {
      Raise(client, OnAdFullScreenContentFailed, "the ad failed to show");
      return;
    }
    Raise(client, OnAdFullScreenContentOpened);
    if (outcome == ScriptedAdsClient::Show::CloseWithoutReward) {
      Raise(client, OnAdFullScreenContentClosed);
      return;
    }
    auto reward = [self = shared_from_this(), client = client_, onReward = std::move(onReward)] {
      auto c = client.lock();
      if (!c) return;
      const AdReward r = c->reportedReward;
      if (onReward) c->Deliver([onReward, r] { onReward(r); });
      self->Raise(c, self->OnAdFullScreenContentClosed);
    };
    const bool verify = outcome == ScriptedAdsClient::Show::Reward && !verification_.userId.empty();
    if (verify) client->PostVerification(adUnitId_, verification_, std::move(reward));
    else reward();
  }

 private:
  void Raise(const std::shared_ptr<ScriptedAdsClient>& client, const std::function<void()>& event) {
    if (event) client->Deliver(event);
  }
  void Raise(const std::shared_ptr<ScriptedAdsClient>& client, const std::function<void(std::string)>& event,
             std::string error) {
    if (event) client->Deliver([event, error] { event(error); });
  }

  std::weak_ptr<ScriptedAdsClient> client_;
  std::string adUnitId_;
  ServerSideVerificationOptions verification_;
  bool shown_ = false, destroyed_ = false;
};

class ScriptedBannerView : public BannerView {
 public:
  ScriptedBannerView(std::weak_ptr<ScriptedAdsClient> client, std::shared_ptr<ScriptedAdsClient::BannerRecord> record)
      : client_(std::move(client)), record_(std::move(record)) {}

  void LoadAd(const AdRequest& request) override {
    auto client = client_.lock();
    if (!client || record_->destroyed) return;
    record_->loads.push_back(request.serial);
    const std::string error = client->bannerLoadError;
    if (!error.empty()) {
      if (auto failed = OnBannerAdLoadFailed) client->Deliver([failed, error] { failed(error); });
      return;
    }
    if (auto loaded = OnBannerAdLoaded) client->Deliver(loaded);
  }
  std::string ResponseInfo() const override { return "scripted banner for " + record_->adUnitId; }
  float GetHeightInPixels() const override { return static_cast<float>(record_->size.heightPixels); }
  float GetWidthInPixels() const override { return static_cast<float>(record_->size.widthPixels); }
  void Destroy() override { record_->destroyed = true; }

 private:
  std::weak_ptr<ScriptedAdsClient> client_;
  std::shared_ptr<ScriptedAdsClient::BannerRecord> record_;
};

struct FallbackAds {
  std::shared_ptr<ScriptedAdsClient> client = std::make_shared<ScriptedAdsClient>();
};

}  // namespace

std::optional<AdsSettings> ReadAdsSettings(const std::filesystem::path& file, const AdsSettings& defaults,
                                           std::string* error) {
  auto fail = [&](std::string why) -> std::optional<AdsSettings> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::optional<json::Json> object = ReadSettingsObject(file, error);
  if (!object) return std::nullopt;
  AdsSettings settings = defaults;
  settings.verificationKey = SettingsText(*object, wire::kSettingsVerificationKey, defaults.verificationKey);
  settings.verificationUrl = SettingsText(*object, wire::kSettingsVerificationUrl, defaults.verificationUrl);
  if (settings.verificationKey.empty()) return fail(file.string() + ": the ad verification key is empty");
  return settings;
}

ScriptedAdsClient::ScriptedAdsClient(AdsSettings settings, std::shared_ptr<Transport> verifier)
    : settings_(std::move(settings)), verifier_(std::move(verifier)) {}

void ScriptedAdsClient::Deliver(std::function<void()> callback) const {
  DeliverNativeCallback(callbacksOnWorkerThread, std::move(callback));
}

void ScriptedAdsClient::Initialize(std::function<void()> done) {
  ++initializations_;
  if (answerInitialize && done) Deliver(std::move(done));
}

void ScriptedAdsClient::LoadRewardedAd(const std::string& adUnitId, const AdRequest& /*request*/,
                                       RewardedAdLoaded loaded) {
  rewardedLoads_.push_back(adUnitId);
  if (!loaded) return;
  if (!fillRewardedAds) {
    Deliver([loaded] { loaded(nullptr, "no fill"); });
    return;
  }
  auto ad = std::make_shared<ScriptedRewardedAd>(weak_from_this(), adUnitId);
  Deliver([loaded, ad] { loaded(ad, ""); });
}

AdSize ScriptedAdsClient::AdaptiveBannerSize(int widthPixels) const {
  // About 50 of 320 at any width, as an adaptive banner on a phone.
  return {widthPixels, static_cast<int>(std::lround(widthPixels * 50.0 / 320.0))};
}

std::shared_ptr<BannerView> ScriptedAdsClient::CreateBannerView(const std::string& adUnitId, AdSize size,
                                                                AdPosition position, int x, int y) {
  auto record = std::make_shared<BannerRecord>(BannerRecord{adUnitId, size, position, x, y, {}, false});
  banners_.push_back(record);
  return std::make_shared<ScriptedBannerView>(weak_from_this(), std::move(record));
}

ScriptedAdsClient::Show ScriptedAdsClient::TakeShow() {
  if (nextShows.empty()) return Show::Reward;
  const Show s = nextShows.front();
  nextShows.pop_front();
  return s;
}

void ScriptedAdsClient::PostVerification(const std::string& adUnitId, const ServerSideVerificationOptions& options,
                                         std::function<void()> then) {
  if (!verifier_ || settings_.verificationUrl.empty()) {
    then();
    return;
  }
  const std::string callbackId = "ssv-" + crypto::HexEncode(crypto::RandomBytes(12));
  const int64_t timestamp = Time::DeviceUtcNow().ToUnixMs();
  const std::string signature = crypto::HexEncode(crypto::HmacSha256(
      settings_.verificationKey,
      wire::VerificationMessage(options.userId, options.customData, callbackId, adUnitId, timestamp)));
  HttpRequest request;
  request.id = g_verificationRequest++;
  request.method = "POST";
  request.url = settings_.verificationUrl;
  request.form = {{wire::kFieldVerifyUserId, options.userId},
                  {wire::kFieldVerifyCustomData, options.customData},
                  {wire::kFieldVerifyCallbackId, callbackId},
                  {wire::kFieldVerifyAdUnit, adUnitId},
                  {wire::kFieldVerifyTimestampMs, std::to_string(timestamp)},
                  {wire::kFieldVerifySignature, signature}};
  verifications_.push_back(request.form);
  // The network rewards once its call to the app's server has ended, whatever
  // that server said: the server decides what the reward is worth.
  verifier_->Start(request, [then = std::move(then)](HttpResponse) { then(); });
}

std::shared_ptr<AdsClient> SystemAdsClient() {
  if (auto c = Natives::Get<AdsClient>()) return c;
  return RunState<FallbackAds>().client;
}

}  // namespace eng
