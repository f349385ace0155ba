#pragma once
// The one place where the game talks to its two advertising services: the
// display service (banner, interstitial, its own rewarded video) and the video
// service (full-screen videos by named placement). It asks for ads at
// start-up, shows them on demand and reports the outcome of a rewarded video
// by writing "rewardvdo" into the preferences store, which the reward pollers
// read on later frames (the rewarded-video dialog and the gameplay
// controller).
//
// Callers decide when an ad is wanted; the facade never checks connectivity.
// Reach it through the singleton, which reads null when no facade lives:
//
//   if (AdsManager* ads = AdsManager::Instance()) ads->ShowInterstitial();

#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace adservices {
class BannerView;
class InterstitialAd;
class RewardBasedVideoAd;
struct AdRequest;
struct Reward;
enum class ShowResult;
}  // namespace adservices

class AdsManager : public engine::Component {
 public:
  // The ids default to the build's advertising settings; a scene may set
  // others before the facade wakes.
  AdsManager();
  ~AdsManager() override;

  std::string CorviAppID;
  std::string BannerIDAndroid;
  std::string IntestetialIDAndroid;
  std::string RewardedvideoIDAndroid;
  std::string VeltoID;
  bool AutoloadBanner = false;
  // Use the display service's published sample ids instead of the four above.
  bool CorviTestAds = false;
  bool VeltoTestAds = false;

  std::unique_ptr<adservices::BannerView> bannerView;
  std::unique_ptr<adservices::InterstitialAd> interstitial;
  // The display service's process-wide rewarded-video object.
  adservices::RewardBasedVideoAd* rewardBasedVideo = nullptr;

  // The most recently started facade; null once it is destroyed.
  static engine::Ref<AdsManager> _instance;
  static AdsManager* Instance() { return _instance.get(); }

  // Start-up runs when the object is created and again just before its
  // first frame.
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void requestads();
  // Shows the loaded interstitial, if any, and always requests a fresh one.
  void ShowInterstitial();
  // A skippable video of the video service's default placement, no reward.
  void ShowveltoAds();
  // The rewarded placement; its outcome lands in "rewardvdo" (1 watched,
  // 2 not ready or failed, a skip writes nothing).
  void ShowVeltoRewardedvideo();
  // The display service's rewarded video; its reward is only logged.
  void ShowRewardBasedVideo();
  void ShowBanner();
  void Showbanner();
  void HideBanner();

  // Internal steps of start-up and of the show operations.
  void RequestInterstitial();
  void RequestRewardBasedVideo();
  void RequestVeltoAds();
  adservices::AdRequest CreateAdRequest() const;

  // The video service's result callback. It touches no facade state, so a
  // result that arrives after the asking scene is gone is still recorded.
  static void HandleShowResult(adservices::ShowResult result);

  // Display-service events: each writes one log line.
  void HandleAdLoaded();
  void HandleAdFailedToLoad(const std::string& message);
  void HandleAdOpened();
  void HandleAdClosed();
  void HandleAdLeftApplication();
  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad(const std::string& message);
  void HandleInterstitialOpened();
  void HandleInterstitialClosed();
  void HandleInterstitialLeftApplication();
  void HandleRewardBasedVideoLoaded();
  void HandleRewardBasedVideoFailedToLoad(const std::string& message);
  void HandleRewardBasedVideoOpened();
  void HandleRewardBasedVideoStarted();
  void HandleRewardBasedVideoClosed();
  void HandleRewardBasedVideoRewarded(const adservices::Reward& reward);
  void HandleRewardBasedVideoLeftApplication();

 private:
  void StartUp();
  bool started_up_ = false;
};
