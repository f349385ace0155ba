/*
 * Loads and shows ads through two process-wide services and passes the result of a rewarded video
 * on through the preferences store. Awake attaches the service pump to the scene and runs StartUp,
 * which claims the singleton, connects the log handlers and sends the first requests. The show
 * operations then ask the services whether an ad is ready at the moment of the call. Banner and
 * interstitial are owned here and replaced on each request, while the display service's rewarded
 * video is shared and only borrowed.
 */
#include "game/ads/ads_manager.hpp"

#include <sstream>

#include "adservices_sample_ids.hpp"
#include "engine/core/runtime.hpp"
#include "game/ads/reward_keys.hpp"
#include "kerbside_ad_ids.hpp"
#include "packages/adservices/display_service.hpp"
#include "packages/adservices/hub.hpp"
#include "packages/adservices/video_service.hpp"

using adservices::AdPosition;
using adservices::AdRequest;
using adservices::AdSize;
using adservices::BannerView;
using adservices::DisplayService;
using adservices::InterstitialAd;
using adservices::RewardBasedVideoAd;
using adservices::ShowResult;
using adservices::VideoService;

engine::Ref<AdsManager> AdsManager::_instance;

AdsManager::AdsManager()
    : CorviAppID(kerbside_ad_ids::kAppId),
      BannerIDAndroid(kerbside_ad_ids::kBannerId),
      IntestetialIDAndroid(kerbside_ad_ids::kInterstitialId),
      RewardedvideoIDAndroid(kerbside_ad_ids::kRewardedVideoId),
      VeltoID(kerbside_ad_ids::kVideoGameId),
      AutoloadBanner(kerbside_ad_ids::kAutoloadBanner),
      CorviTestAds(kerbside_ad_ids::kDisplayTestAds),
      VeltoTestAds(kerbside_ad_ids::kVideoTestAds) {}

// Defined here because the header only declares the banner and interstitial types, and unique_ptr
// needs the complete types to delete them.
AdsManager::~AdsManager() = default;

void AdsManager::Awake() {
  // The services answer from the frame loop of whichever scene is running.
  adservices::ServicePump::attach(scene());
  // Starting up here and not only in Start makes the singleton available before the first frame.
  StartUp();
}

void AdsManager::Start() {
  StartUp();
}

void AdsManager::StartUp() {
  _instance = engine::Ref<AdsManager>(this);
  // The second run (just before the first frame) only claims the singleton
  // again: initialising, attaching handlers and requesting a second time
  // would log every rewarded-video event twice and load every ad twice.
  if (started_up_) return;
  started_up_ = true;

  // The app id is chosen once for each facade, whereas the unit ids are chosen again at every
  // request. CorviTestAds therefore has to be set before the facade wakes, or the two could come
  // from different sets.
  const std::string appId = CorviTestAds ? adservices::sample::kAppId : CorviAppID;
  DisplayService::set_ios_app_pause_on_background(true);
  DisplayService::initialize(appId);

  // The rewarded-video object outlives this facade; the handlers go with it.
  rewardBasedVideo = &RewardBasedVideoAd::instance();
  // The lambdas hold a bare this, so each connection carries the life token. Without it, an event
  // after a scene change would call into a destroyed facade.
  const auto me = life_token();
  rewardBasedVideo->on_loaded.connect([this] { HandleRewardBasedVideoLoaded(); }, me);
  rewardBasedVideo->on_failed_to_load.connect(
      [this](const std::string& m) { HandleRewardBasedVideoFailedToLoad(m); }, me);
  rewardBasedVideo->on_opening.connect([this] { HandleRewardBasedVideoOpened(); }, me);
  rewardBasedVideo->on_started.connect([this] { HandleRewardBasedVideoStarted(); }, me);
  rewardBasedVideo->on_rewarded.connect(
      [this](const adservices::Reward& r) { HandleRewardBasedVideoRewarded(r); }, me);
  rewardBasedVideo->on_closed.connect([this] { HandleRewardBasedVideoClosed(); }, me);
  rewardBasedVideo->on_left_application.connect([this] { HandleRewardBasedVideoLeftApplication(); },
                                                me);

  // The requests go last, when the handlers are connected, so that no result of the first loads is
  // missed.
  requestads();
}

void AdsManager::OnDestroy() {
  // Nobody could hide a banner whose facade is gone.
  HideBanner();
  // The rewarded video is not destroyed with the interstitial, because the next facade uses the
  // same object.
  if (interstitial) interstitial->destroy();
  interstitial.reset();
}

void AdsManager::requestads() {
  // Only the banner waits, for three seconds; the other requests go out at once. With
  // AutoloadBanner off, no banner appears until someone calls ShowBanner.
  if (AutoloadBanner) schedule("ShowBanner", 3.0, [this] { ShowBanner(); });
  RequestInterstitial();
  RequestRewardBasedVideo();
  RequestVeltoAds();
}

// Banner, interstitial and rewarded video share this request, so a change here reaches all three.
// The video service uses none of it.
AdRequest AdsManager::CreateAdRequest() const {
  AdRequest request;
  // Both devices are listed whatever CorviTestAds says, so requests with the configured ids carry
  // them too.
  request.test_devices = {adservices::sample::kSimulatorDevice, kerbside_ad_ids::kTestDeviceId};
  request.keywords = {"game"};
  request.gender = adservices::Gender::Male;
  request.birthday = adservices::Date{1985, 1, 1};
  request.tag_for_child_directed_treatment = false;
  request.extras["color_bg"] = "9B30FF";
  return request;
}

void AdsManager::ShowBanner() {
  const std::string unitId = CorviTestAds ? adservices::sample::kBannerId : BannerIDAndroid;
  // The old banner is taken down before the new one is made, so repeated calls replace it and
  // never stack two.
  if (bannerView) bannerView->destroy();
  bannerView = std::make_unique<BannerView>(unitId, AdSize::banner(), AdPosition::TopLeft);
  const auto me = life_token();
  bannerView->on_loaded.connect([this] { HandleAdLoaded(); }, me);
  bannerView->on_failed_to_load.connect([this](const std::string& m) { HandleAdFailedToLoad(m); },
                                        me);
  bannerView->on_opening.connect([this] { HandleAdOpened(); }, me);
  bannerView->on_closed.connect([this] { HandleAdClosed(); }, me);
  bannerView->on_left_application.connect([this] { HandleAdLeftApplication(); }, me);
  bannerView->load(CreateAdRequest());
}

void AdsManager::Showbanner() {
  ShowBanner();
}

// Without a banner this does nothing, so it can be called repeatedly. Afterwards bannerView is
// null.
void AdsManager::HideBanner() {
  if (bannerView) bannerView->destroy();
  bannerView.reset();
}

void AdsManager::RequestInterstitial() {
  const std::string unitId =
      CorviTestAds ? adservices::sample::kInterstitialId : IntestetialIDAndroid;
  if (interstitial) interstitial->destroy();
  interstitial = std::make_unique<InterstitialAd>(unitId);
  const auto me = life_token();
  interstitial->on_loaded.connect([this] { HandleInterstitialLoaded(); }, me);
  interstitial->on_failed_to_load.connect(
      [this](const std::string& m) { HandleInterstitialFailedToLoad(m); }, me);
  interstitial->on_opening.connect([this] { HandleInterstitialOpened(); }, me);
  interstitial->on_closed.connect([this] { HandleInterstitialClosed(); }, me);
  interstitial->on_left_application.connect([this] { HandleInterstitialLeftApplication(); }, me);
  interstitial->load(CreateAdRequest());
}

void AdsManager::RequestRewardBasedVideo() {
  const std::string unitId =
      CorviTestAds ? adservices::sample::kRewardedVideoId : RewardedvideoIDAndroid;
  // StartUp has normally set the pointer; this covers a call that comes before it.
  if (!rewardBasedVideo) rewardBasedVideo = &RewardBasedVideoAd::instance();
  // The shared object is not built for one unit, so the unit id travels with each load.
  rewardBasedVideo->load(CreateAdRequest(), unitId);
}

void AdsManager::RequestVeltoAds() {
  // The service starts once per process. When a later scene brings another facade, its VeltoID and
  // VeltoTestAds have no effect.
  if (!VideoService::is_initialized()) VideoService::initialize(VeltoID, VeltoTestAds);
}

void AdsManager::ShowInterstitial() {
  if (interstitial && interstitial->is_loaded()) interstitial->show();
  // This replaces the object while its ad may still be on screen; the ad stays up and its closing
  // is still logged. Of two quick calls, the first shows the loaded ad and starts a new load, and
  // the second finds that load unfinished, shows nothing and starts another.
  RequestInterstitial();
}

// Unlike ShowInterstitial, this requests nothing afterwards; another load takes a call to
// RequestRewardBasedVideo.
void AdsManager::ShowRewardBasedVideo() {
  if (rewardBasedVideo && rewardBasedVideo->is_loaded())
    rewardBasedVideo->show();
  else
    engine::log("Reward based video ad is not ready yet");
}

void AdsManager::ShowveltoAds() {
  engine::log("hello");
  if (VideoService::is_ready())
    VideoService::show();
  else
    RequestVeltoAds();
}

void AdsManager::ShowVeltoRewardedvideo() {
  // Readiness is asked for the rewarded placement by name, since is_ready() without an argument
  // speaks for the default one.
  if (VideoService::is_ready(kerbside_ad_ids::kRewardedPlacement)) {
    adservices::ShowOptions options;
    options.result_callback = &AdsManager::HandleShowResult;
    VideoService::show(kerbside_ad_ids::kRewardedPlacement, options);
    engine::log("rewardready");
  } else {
    // No callback will come when nothing is shown, so the outcome is written at once and the
    // pollers find it at their next look.
    engine::prefs().set_int(reward_keys::kRewardVideo, reward_keys::kNotShown);
    engine::log("rewardnotready");
  }
}

void AdsManager::HandleShowResult(ShowResult result) {
  // A result can arrive when the runtime is already gone, and then there is no preferences store
  // to write to.
  if (!engine::Runtime::exists()) return;
  switch (result) {
    case ShowResult::Finished:
      engine::prefs().set_int(reward_keys::kRewardVideo, reward_keys::kWatched);
      break;
    case ShowResult::Failed:
      engine::prefs().set_int(reward_keys::kRewardVideo, reward_keys::kNotShown);
      break;
    // The key keeps its earlier value, so with 0 in it the pollers have nothing to act on: no
    // reward and no notice.
    case ShowResult::Skipped:
      break;
  }
}

// None of these handlers changes state. The show operations ask is_loaded() themselves, so they do
// not depend on an event having arrived.
void AdsManager::HandleAdLoaded() {
  engine::log("HandleAdLoaded event received");
}
void AdsManager::HandleAdFailedToLoad(const std::string& message) {
  // The logged name differs from the method's, so search the log for HandleFailedToReceiveAd.
  engine::log("HandleFailedToReceiveAd event received with message: " + message);
}
void AdsManager::HandleAdOpened() {
  engine::log("HandleAdOpened event received");
}
void AdsManager::HandleAdClosed() {
  engine::log("HandleAdClosed event received");
}
void AdsManager::HandleAdLeftApplication() {
  engine::log("HandleAdLeftApplication event received");
}
void AdsManager::HandleInterstitialLoaded() {
  engine::log("HandleInterstitialLoaded event received");
}
void AdsManager::HandleInterstitialFailedToLoad(const std::string& message) {
  engine::log("HandleInterstitialFailedToLoad event received with message: " + message);
}
void AdsManager::HandleInterstitialOpened() {
  engine::log("HandleInterstitialOpened event received");
}
void AdsManager::HandleInterstitialClosed() {
  engine::log("HandleInterstitialClosed event received");
}
void AdsManager::HandleInterstitialLeftApplication() {
  engine::log("HandleInterstitialLeftApplication event received");
}
void AdsManager::HandleRewardBasedVideoLoaded() {
  engine::log("HandleRewardBasedVideoLoaded event received");
}
void AdsManager::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
  engine::log("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
}
void AdsManager::HandleRewardBasedVideoOpened() {
  engine::log("HandleRewardBasedVideoOpened event received");
}
void AdsManager::HandleRewardBasedVideoStarted() {
  engine::log("HandleRewardBasedVideoStarted event received");
}
void AdsManager::HandleRewardBasedVideoClosed() {
  engine::log("HandleRewardBasedVideoClosed event received");
}
void AdsManager::HandleRewardBasedVideoRewarded(const adservices::Reward& reward) {
  // The stream writes ten as "10", which the log line needs; std::to_string would turn a
  // floating-point ten into "10.000000".
  std::ostringstream amount;
  amount << reward.amount;
  engine::log("HandleRewardBasedVideoRewarded event received for " + amount.str() + " " +
              reward.type);
}
void AdsManager::HandleRewardBasedVideoLeftApplication() {
  engine::log("HandleRewardBasedVideoLeftApplication event received");
}
