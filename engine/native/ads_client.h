#pragma once
// The platform's mobile ads client: initialization, rewarded ads with
// server-side verification options, shown with a reward callback and
// full-screen opened, closed and failed events, and adaptive banner views.
// Callbacks may arrive off the main thread, as the platform's do.
//
// Server-side verification: before the network rewards the player it posts a
// signed callback (user id, custom data, callback id, ad unit, time, and the
// hex HMAC-SHA256 under the verification key) to the verification address of
// its settings, as an ad network calls the app's server.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/transport.h"

namespace eng {

struct AdsSettings {
  std::string verificationKey;
  std::string verificationUrl;  // empty: the network verifies nothing
};
// The settings of a JSON file {"ad_verification_key": "...", "verification_url":
// "..."}: what the file leaves out keeps `defaults`. None, with `error` set,
// when the file cannot be read, is not such a document or names an empty key.
std::optional<AdsSettings> ReadAdsSettings(const std::filesystem::path& file, const AdsSettings& defaults,
                                           std::string* error);

struct ServerSideVerificationOptions {
  std::string userId;
  std::string customData;
};
struct AdRequest {
  uint64_t serial = 0;  // a new request each time
};
struct AdReward {
  std::string type;
  double amount = 0;
};
struct AdSize {
  int widthPixels = 0, heightPixels = 0;
};
enum class AdPosition { Bottom, Custom };

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual bool CanShowAd() const = 0;
  virtual void SetServerSideVerificationOptions(ServerSideVerificationOptions options) = 0;
  virtual void Show(std::function<void(AdReward)> onReward) = 0;
  virtual void Destroy() = 0;
  // Set before Show; they run where the event arrives.
  std::function<void()> OnAdFullScreenContentOpened, OnAdFullScreenContentClosed;
  std::function<void(std::string)> OnAdFullScreenContentFailed;
};

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual std::string ResponseInfo() const = 0;
  virtual float GetHeightInPixels() const = 0;
  virtual float GetWidthInPixels() const = 0;
  virtual void Destroy() = 0;
  std::function<void()> OnBannerAdLoaded;
  std::function<void(std::string)> OnBannerAdLoadFailed;
};

using RewardedAdLoaded = std::function<void(std::shared_ptr<RewardedAd> ad, std::string error)>;

class AdsClient {
 public:
  virtual ~AdsClient() = default;
  virtual void Initialize(std::function<void()> done) = 0;
  virtual void LoadRewardedAd(const std::string& adUnitId, const AdRequest& request, RewardedAdLoaded loaded) = 0;
  // The adaptive size anchored to the current orientation at this width.
  virtual AdSize AdaptiveBannerSize(int widthPixels) const = 0;
  virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position, int x = 0, int y = 0) = 0;
};

// The stand-in the app runs with and tests script. Made with std::make_shared.
class ScriptedAdsClient : public AdsClient, public std::enable_shared_from_this<ScriptedAdsClient> {
 public:
  enum class Show { Reward, CloseWithoutReward, FailToShow, RewardWithoutVerification };

  // `verifier` posts the verification callbacks (none: rewards go unverified).
  explicit ScriptedAdsClient(AdsSettings settings = {}, std::shared_ptr<Transport> verifier = {});

  void Initialize(std::function<void()> done) override;
  void LoadRewardedAd(const std::string& adUnitId, const AdRequest& request, RewardedAdLoaded loaded) override;
  AdSize AdaptiveBannerSize(int widthPixels) const override;
  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position, int x,
                                               int y) override;

  // Script.
  bool answerInitialize = true;  // false: initialization never reports completion
  bool fillRewardedAds = true;   // false: loads answer "no fill"
  std::deque<Show> nextShows;    // then Reward
  std::string bannerLoadError;
  bool callbacksOnWorkerThread = false;
  AdReward reportedReward{"reward", 1};

  // Record.
  struct BannerRecord {
    std::string adUnitId;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    int x = 0, y = 0;
    std::vector<uint64_t> loads;  // request serials
    bool destroyed = false;
  };
  struct ShownAd {
    std::string adUnitId;
    ServerSideVerificationOptions verification;
  };
  int initializations() const { return initializations_; }
  const std::vector<std::string>& rewardedLoads() const { return rewardedLoads_; }
  const std::vector<ShownAd>& shownAds() const { return shownAds_; }
  const std::vector<std::shared_ptr<BannerRecord>>& banners() const { return banners_; }
  // The verification callbacks posted, each as its form.
  const std::vector<NameValues>& verificationsPosted() const { return verifications_; }
  const AdsSettings& settings() const { return settings_; }

  // For the ads: how a shown ad ends.
  Show TakeShow();
  void Deliver(std::function<void()> callback) const;
  void RecordShown(ShownAd ad) { shownAds_.push_back(std::move(ad)); }
  // Posts the signed callback; `then` runs when the post has ended, however.
  void PostVerification(const std::string& adUnitId, const ServerSideVerificationOptions& options,
                        std::function<void()> then);

 private:
  AdsSettings settings_;
  std::shared_ptr<Transport> verifier_;
  int initializations_ = 0;
  uint64_t nextRequest_ = 1;
  std::vector<std::string> rewardedLoads_;
  std::vector<ShownAd> shownAds_;
  std::vector<std::shared_ptr<BannerRecord>> banners_;
  std::vector<NameValues> verifications_;
};

// The registered ads client, or a scripted one of the running engine.
std::shared_ptr<AdsClient> SystemAdsClient();

}  // namespace eng
